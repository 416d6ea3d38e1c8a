// The command line of tnv's tree commands: copy, clone, mirror, backup, move.
// One option has one meaning across the commands that take it; what a command
// does not take is a usage error there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/tnv/filter_options.h"

namespace tnv::tool {

enum class TreeCommand { Copy, Clone, Mirror, Backup, Move };

// What becomes of a junction or symbolic link that points out of the trees.
enum class OuterLinks { Crop, Splice, Unroll };

// What becomes of a mount point inside a SOURCE tree.
enum class MountPoints { Descend, LeaveOut, Replicate };

// Windows tools read the helper's UTF-16 log; Linux tools read UTF-8.
#ifdef _WIN32
inline constexpr bool kLogUtf16ByDefault = true;
#else
inline constexpr bool kLogUtf16ByDefault = false;
#endif

struct TreeOptions {
  TreeCommand m_Command = TreeCommand::Copy;
  // Unset means: as the user's settings say.
  std::optional<OuterLinks> m_Outer;
  std::vector<std::string> m_SplicePatterns;
  // As cp -a and rsync -a: the mounted tree is copied as folders and files.
  MountPoints m_Mounts = MountPoints::Descend;
  std::optional<bool> m_AbsoluteLinks;
  std::optional<bool> m_BackupMode;
  bool m_MergeDuplicates = false;
  bool m_NoXattrs = false;
  bool m_NoOwner = false;
  bool m_NoAcls = false;
  bool m_Symbolic = false;         // clone: symbolic links instead of hard links
  bool m_TargetIsCopy = false;     // -T: DEST is the copy itself
  bool m_Json = false;
  bool m_Quiet = false;
  bool m_DryRun = false;
  bool m_Help = false;
  std::optional<unsigned> m_Keep;  // backup: keep the newest N
  std::optional<unsigned> m_Threads;  // copy, move: content copy threads
  std::optional<std::uint64_t> m_MaxDelete;  // mirror: remove nothing when more would go
  std::string m_LogFile;  // "-": standard output
  // The log in the helper's own form (UTF-16LE, byte-order mark, CR LF)
  // rather than UTF-8 text with LF, which Linux tools read.
  bool m_LogUtf16 = kLogUtf16ByDefault;
  std::string m_ArgumentFile;
  FilterOptions m_Filters;
  std::vector<std::string> m_Sources;
  std::string m_Destination;
  // -v, --itemize: a line per item the run changed, on standard output.
  bool m_Itemize = false;
};

// Parses the arguments after the command's name. False with `error` set on a
// usage error (the message names the option or argument at fault).
[[nodiscard]] bool ParseTreeOptions(TreeCommand command, const std::vector<std::string>& args,
                                    TreeOptions& out, std::string& error);

// The command's name as typed, and its --help text.
const char* TreeCommandName(TreeCommand command);
const char* TreeCommandUsage(TreeCommand command);

}  // namespace tnv::tool
