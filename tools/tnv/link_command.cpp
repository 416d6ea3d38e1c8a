/*
 * Runs both the link and the relink command: one parser sorts options from operands, checks them
 * against the kind of link, and hands the paths to the function that makes or replaces that kind.
 * Either way the outcome comes back as a result code with the path to blame, from which the
 * message and exit status are formed. The operand order differs between the two commands and
 * between kinds, so the helpers map the two paths to each engine call.
 */
#include "tools/tnv/link_command.h"

#include <cstdio>
#include <string>

#include "engine/links/replace_link.h"
#include "links/hardlink.h"
#include "links/junction.h"
#include "links/symlink.h"
#include "platform/directory_walk.h"
#include "platform/text.h"
#include "settings/tnv_settings.h"
#include "tools/tnv/error_text.h"
#include "tools/tnv/usage_error.h"

namespace tnv::tool {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;

const char kLinkUsage[] =
    "usage: tnv link hard EXISTING NEWNAME\n"
    "       tnv link symbolic [--relative] [--directory|--file] TARGET LINK\n"
    "       tnv link junction TARGET JUNCTION\n"
    "       tnv link mount PATH_ON_VOLUME DIRECTORY\n"
    "       tnv link unmount DIRECTORY\n"
    "\n"
    "Makes one link, in the order of ln: what the link leads to first, then the new\n"
    "name.\n"
    "  hard       NEWNAME becomes another name of the file EXISTING\n"
    "  symbolic   LINK becomes a symbolic link to TARGET, stored as given; with\n"
    "             --relative the target is stored relative to LINK's folder\n"
    "             (--directory or --file choose the Windows flavour; by default\n"
    "             it follows what TARGET is)\n"
    "  junction   JUNCTION becomes a junction to the directory TARGET (on Linux a\n"
    "             link \"/./TARGET\" that every tool follows)\n"
    "  mount      the root of the volume PATH_ON_VOLUME lies on is mounted at the\n"
    "             empty DIRECTORY (a bind mount, as root)\n"
    "  unmount    the mount point DIRECTORY is unmounted and removed\n"
    "\n"
    "Exit status: 0 when the link was made (or a hard link was already there),\n"
    "1 when it was not (the message says why), 2 on a usage error.\n";

const char kRelinkUsage[] =
    "usage: tnv relink symbolic [--relative] [--directory|--file] LINK NEWTARGET\n"
    "       tnv relink junction JUNCTION NEWTARGET\n"
    "       tnv relink mount PATH_ON_VOLUME DIRECTORY\n"
    "\n"
    "Replaces an existing link by one to a new target, at the same place. With\n"
    "backup mode set in the settings the old link is first moved aside under a\n"
    "dated name, and its owner, permissions and times are carried over to the new\n"
    "one.\n"
    "  symbolic   the symbolic link LINK now leads to NEWTARGET\n"
    "  junction   the junction JUNCTION now leads to the directory NEWTARGET\n"
    "  mount      the mount point DIRECTORY now shows the volume PATH_ON_VOLUME\n"
    "             lies on (as root)\n"
    "\n"
    "Exit status: 0 when the link was replaced, 1 when not, 2 on a usage error.\n";

// Chooses the flavour of a symbolic link when no option did. A target that is missing or cannot be
// read gives false, so the link is made as one to a file.
bool TargetIsDirectory(const std::u16string& link, const std::u16string& target) {
  std::u16string probe = target;
  // A leading '/' or a drive such as "C:" marks the target as complete; it is then probed as
  // given.
  if (!target.empty() && target[0] != u'/' && !(target.size() > 1 && target[1] == u':')) {
    // A relative target is read from the link's folder.
    const std::size_t cut = link.find_last_of(u"/\\");
    // Link "a/b/l" with target "../t" is probed as "a/b/../t"; a link without any folder part is
    // probed from ".".
    probe = (cut == std::u16string::npos ? std::u16string(u".") : link.substr(0, cut)) + u"/" + target;
  }
  platform::ItemStatus status;
  return platform::StatusOfPath(probe, /*follow=*/true, status) == kErrSuccess &&
         (status.m_Attributes & kAttrDirectory) != 0;
}

// The calling user's backup mode. The settings are read for every link
// command, as the helper reads them for every record (a first read copies
// the machine's settings to the user).
bool UserBackupMode() {
  SettingsStore store(SettingsProgram::Helper);
  store.SelectRoot(u"");
  (void)store.ReadTnvSettings();  // always 0: missing settings read as defaults
  return (store.Settings().gFlags & GF_BACKUP_MODE) != 0;
}

// One link made or replaced, and the path a failure names.
struct LinkChange {
  ErrorCode m_Result = kErrSuccess;
  std::u16string m_Subject;
};

// `a` and `b` are the operands in the order of ln: what the link leads to,
// then the link.
LinkChange MakeLink(const std::string& kind, const std::u16string& a, const std::u16string& b, bool relative,
                    int flavour) {
  // The engine calls differ in order: the hard link takes the existing file first, the junction
  // takes the link first. Swapping them would compile, as both are strings.
  if (kind == "hard") return {CreateHardlink(a, b), b};
  if (kind == "junction") return {CreateJunction(b, a), b};
  if (kind == "mount") return {CreateMountPoint(a, b), b};
  if (kind == "unmount") return {RemoveMountPoint(a), a};
  // What is left is a symbolic link; the caller has already refused unknown kinds. An explicit
  // flavour of 1 or 2 settles the matter without looking at the disk.
  const bool directory = flavour == 1 || (flavour == 0 && TargetIsDirectory(b, a));
  const std::uint32_t mode = directory ? kSymlinkDirectory : 0;
  if (relative) return {CreateSymlinkFromFullPaths(b, a, mode | kSymlinkRelative), b};
  // The call gets a local copy, and the operand itself is kept for the message.
  std::u16string link = b;
  return {CreateSymlink(link, a, mode), b};
}

// `a` is the link, `b` its new target (for a mount point: the volume's path,
// then the mount point).
LinkChange ReplaceLink(const std::string& kind, const std::u16string& a, const std::u16string& b, bool relative,
                       int flavour, bool backupMode) {
  if (kind == "junction") return {ReplaceJunction(a, b, backupMode), a};
  // Mount keeps the volume path first in relink too, so here the place that changes is b, whereas
  // for the other kinds it is a.
  if (kind == "mount") return {ReplaceMountPoint(a, b, backupMode), b};
  // The link is a here and b in MakeLink, so the arguments of the probe are the other way round.
  const bool directory = flavour == 1 || (flavour == 0 && TargetIsDirectory(a, b));
  // Bit 1 stands for a directory and bit 2 for a relative target, so both together give 3.
  const std::uint32_t mode = (directory ? 1u : 0u) | (relative ? 2u : 0u);
  return {ReplaceSymlink(a, b, mode, backupMode), a};
}

}  // namespace

int RunLinkCommand(const std::vector<std::string>& args, bool replace) {
  const char* usage = replace ? kRelinkUsage : kLinkUsage;
  const char* name = replace ? "tnv relink" : "tnv link";
  std::vector<std::string> operands;
  bool relative = false, help = false;
  int flavour = 0;  // 0 as the target is, 1 directory, 2 file
  // Options may stand anywhere among the operands, and the last of --directory and --file wins.
  // There is no "--" marker, so a path that begins with '-' has to be written like "./-x"; a lone
  // "-" is an operand.
  for (const std::string& arg : args) {
    if (arg == "--relative") relative = true;
    else if (arg == "--directory") flavour = 1;
    else if (arg == "--file") flavour = 2;
    else if (arg == "--help" || arg == "-h") help = true;
    else if (arg.size() > 1 && arg[0] == '-') {
      return UsageError(name, "unknown option " + arg);
    } else operands.push_back(arg);
  }
  // Help is answered before the operands are checked, but an unknown option has already ended the
  // loop with an error.
  if (help) {
    std::fputs(usage, stdout);
    return kExitOk;
  }
  if (operands.empty()) {
    return UsageError(name, "say which kind of link");
  }
  const std::string kind = operands[0];
  // The count includes the word for the kind: unmount takes one path, the others two.
  const std::size_t wanted = (!replace && kind == "unmount") ? 2 : 3;
  const bool symbolic = kind == "symbolic";
  // Hard links and unmounting exist for link alone; relink reports them as unknown kinds.
  const bool known = symbolic || kind == "junction" || kind == "mount" || (!replace && (kind == "hard" || kind == "unmount"));
  // Once this passes, operands[1] exists, and operands[2] too unless the kind is unmount. The
  // message names the first rule broken: kind, then count, then options that need a symbolic link.
  if (!known || operands.size() != wanted || ((relative || flavour != 0) && !symbolic)) {
    return UsageError(name, !known                     ? "unknown kind of link '" + kind + "'"
                            : operands.size() != wanted ? std::string("wrong number of paths")
                                                        : std::string("--relative, --directory and --file are for symbolic links"));
  }

  const std::u16string a = Utf8ToUtf16(operands[1]);
  const std::u16string b = wanted == 3 ? Utf8ToUtf16(operands[2]) : std::u16string();
  // Read for both commands, though only a replacement uses the value.
  const bool backupMode = UserBackupMode();
  const LinkChange change =
      replace ? ReplaceLink(kind, a, b, relative, flavour, backupMode) : MakeLink(kind, a, b, relative, flavour);
  if (change.m_Result == kErrSuccess) return kExitOk;
  // A hard link that is already there is what was asked for, so this is told on standard error but
  // counts as success.
  if (!replace && kind == "hard" && change.m_Result == kErrAlreadyExists) {
    std::fprintf(stderr, "%s: '%s' is already a name of '%s'\n", name, operands[2].c_str(), operands[1].c_str());
    return kExitOk;
  }
  // The path comes from the change and not from a fixed operand: a failed relink mount names the
  // mount point, a failed relink symbolic the link.
  std::fprintf(stderr, "%s %s: '%s': %s\n", name, kind.c_str(), Utf16ToUtf8(change.m_Subject).c_str(),
               ErrorText(change.m_Result).c_str());
  return kExitFailed;
}

}  // namespace tnv::tool
