#include "tools/tnv/scan_command.h"

#include <cstdio>
#include <string>
#include <utility>

#include "engine/model/file_info_container.h"
#include "engine/plan/prepare.h"
#include "links/link_target.h"
#include "platform/console_output.h"
#include "platform/file.h"
#include "platform/file_attributes.h"
#include "platform/terminal_progress.h"
#include "platform/text.h"
#include "platform/utf16_writer.h"
#include "report/copy_statistics.h"
#include "report/path_name_status.h"
#include "tools/tnv/error_text.h"
#include "tools/tnv/json_text.h"
#include "tools/tnv/operand_walk.h"
#include "tools/tnv/scan_options.h"
#include "tools/tnv/usage_error.h"

namespace tnv::tool {

namespace {

constexpr int kExitOk = 0;
constexpr int kExitWalkFailures = 1;
constexpr int kExitUsage = 2;

// The options of a backup-mode smart copy job, as the shell extension writes
// them: relative symbolic links, backup mode (the helper walks), and the
// outer links as asked.
JobOptions ScanJobOptions(bool unroll, bool splice) {
  JobOptions o;
  o.m_RelativeSymlinks = true;
  o.m_BackupMode = true;
  if (unroll) {
    o.m_OuterLinks = splice ? OuterLinkHandling::UnrollSpliceRest : OuterLinkHandling::Unroll;
  } else if (splice) {
    o.m_OuterLinks = OuterLinkHandling::Splice;
  }
  return o;
}

void AppendNumber(std::string& out, const char* name, std::uint64_t value) {
  out += ",\"";
  out += name;
  out += "\":";
  out += std::to_string(value);
}

// Standard output gets large blocks, not a write per entry.
class StdoutBuffer {
 public:
  ~StdoutBuffer() { Flush(); }
  std::string& Text() { return m_Text; }
  void MaybeFlush() {
    if (m_Text.size() > (1u << 20)) Flush();
  }
  void Flush() {
    std::fwrite(m_Text.data(), 1, m_Text.size(), stdout);
    m_Text.clear();
  }

 private:
  std::string m_Text;
};

// The attribute bits a script asks about, by name.
void AppendAttributeWords(std::string& out, std::uint32_t attributes) {
  static const std::pair<std::uint32_t, const char*> kWords[] = {
      {kAttrReadOnly, "readOnly"},       {kAttrHidden, "hidden"},         {kAttrSystem, "system"},
      {kAttrDirectory, "directory"},     {kAttrArchive, "archive"},       {kAttrSpecialFile, "special"},
      {kAttrNormal, "normal"},           {kAttrSparse, "sparse"},         {kAttrReparsePoint, "reparsePoint"},
      {kAttrCompressed, "compressed"},   {kAttrEncrypted, "encrypted"}};
  out += ",\"attributeNames\":[";
  bool first = true;
  for (const auto& [bit, word] : kWords) {
    if ((attributes & bit) == 0) continue;
    if (!first) out += ',';
    first = false;
    out += '"';
    out += word;
    out += '"';
  }
  out += ']';
}

// A link's target text: what the walk kept, else read from the link itself
// (a backup-mode walk leaves the reading to the copy). Empty when none.
// `kind`, when asked for, is the link's kind as read from the link.
std::u16string LinkTargetText(const FileInfo& e, LinkKind* kind = nullptr) {
  if (e.HasTarget() && kind == nullptr) return std::u16string(e.Target());
  std::u16string target;
  const bool link = (e.m_Attributes & kAttrReparsePoint) != 0;
  const LinkKind read = link ? ReadLinkTarget(e.m_Path.View(), &target) : LinkKind::None;
  if (kind != nullptr) *kind = read;
  return e.HasTarget() ? std::u16string(e.Target()) : target;
}

void PrintJson(const FileInfoContainer& c, const FailureList& failures, const CopyStatistics& statistics,
               ErrorCode walked) {
  StdoutBuffer out;
  std::uint64_t group = 0;
  for (std::size_t i = 0; i < c.m_Entries.size(); ++i) {
    const FileInfo* e = c.m_Entries[i];
    const bool isFile = i >= c.m_LinkStart && i < c.m_DirStart;
    if (isFile && (i == c.m_LinkStart || c.m_Entries[i - 1]->m_FileIndex != e->m_FileIndex ||
                   c.m_Entries[i - 1]->m_VolumeSerial != e->m_VolumeSerial))
      ++group;
    std::string& t = out.Text();
    t += "{\"path\":";
    AppendJsonString(t, e->m_Path.View());
    AppendNumber(t, "attributes", e->m_Attributes);
    AppendAttributeWords(t, e->m_Attributes);
    if (isFile) {
      AppendNumber(t, "fileIndex", e->m_FileIndex);
      AppendNumber(t, "volumeSerial", e->m_VolumeSerial);
      AppendNumber(t, "size", e->m_FileSize);
      AppendNumber(t, "linkCount", e->LinkCount());
      AppendNumber(t, "group", group);
      t += ",\"target\":null";
    } else {
      t += ",\"fileIndex\":null,\"volumeSerial\":null,\"size\":null,\"linkCount\":null,\"group\":null,\"target\":";
      const std::u16string target = LinkTargetText(*e);
      if (!target.empty())
        AppendJsonString(t, target);
      else
        t += "null";
    }
    t += "}\n";
    out.MaybeFlush();
  }
  for (const PathNameStatus& f : failures) {
    std::string& t = out.Text();
    t += "{\"failure\":{\"path\":";
    AppendJsonString(t, f.m_Path);
    AppendNumber(t, "error", f.m_Error);
    AppendNumber(t, "kind", f.m_Kind);
    t += "}}\n";
  }
  std::string& t = out.Text();
  // The walk's result first: 0 when it went through, else what stopped it
  // (3 a missing source, 1235 cancelled, 1282 the stack budget).
  t += "{\"statistics\":{\"walkResult\":" + std::to_string(walked);
  AppendNumber(t, "folders", statistics.Get(Counter::FoldersTotal));
  AppendNumber(t, "files", statistics.Get(Counter::FilesTotal));
  AppendNumber(t, "filesFailed", statistics.Get(Counter::FilesFailed));
  AppendNumber(t, "bytes", statistics.Get(Counter::BytesTotal));
  AppendNumber(t, "symlinks", statistics.Get(Counter::SymlinksTotal));
  AppendNumber(t, "junctions", statistics.Get(Counter::JunctionsTotal));
  AppendNumber(t, "mountPoints", statistics.Get(Counter::MountPointsTotal));
  AppendNumber(t, "otherReparsePoints", statistics.Get(Counter::ReparseTotal));
  AppendNumber(t, "hardLinkGroups", group);
  t += ",\"counters\":[";
  for (std::size_t i = 0; i < kCounterCount; ++i) {
    if (i != 0) t += ',';
    t += std::to_string(statistics.Get(static_cast<Counter>(i)));
  }
  t += "]}}\n";
}

// The scan for a person at a terminal: one UTF-8 line per entry, each link
// with its target and each file with its size and hard-link group, then a
// summary in the units of the progress display. Control characters of names
// show as "?", so that a name cannot steer the terminal.
void PrintLines(const FileInfoContainer& c, const CopyStatistics& statistics) {
  auto shown = [](std::u16string_view text) {
    std::u16string safe(text);
    for (char16_t& unit : safe)
      if (unit < 0x20 || unit == 0x7F) unit = u'?';
    return Utf16ToUtf8(safe);
  };
  StdoutBuffer out;
  // The files of one hard-link group lie side by side after Prepare.
  auto sameFile = [&c](std::size_t a, std::size_t b) {
    return c.m_Entries[a]->m_FileIndex == c.m_Entries[b]->m_FileIndex &&
           c.m_Entries[a]->m_VolumeSerial == c.m_Entries[b]->m_VolumeSerial;
  };
  std::uint64_t groups = 0;
  for (std::size_t i = 0; i < c.m_Entries.size(); ++i) {
    const FileInfo* e = c.m_Entries[i];
    const bool isFile = i >= c.m_LinkStart && i < c.m_DirStart;
    std::string& t = out.Text();
    if (isFile) {
      t += "f  " + shown(e->m_Path.View()) + "  " + platform::FormatBytesForPeople(e->m_FileSize);
      const bool withPrevious = i > c.m_LinkStart && sameFile(i - 1, i);
      const bool withNext = i + 1 < c.m_DirStart && sameFile(i, i + 1);
      if (withNext && !withPrevious) ++groups;
      if (withNext || withPrevious) t += "  hard-link group " + std::to_string(groups);
    } else if ((e->m_Attributes & kAttrReparsePoint) != 0) {
      LinkKind kind = LinkKind::SymbolicLink;
      const std::u16string target = LinkTargetText(*e, &kind);
      t += kind == LinkKind::Junction ? "j  " : kind == LinkKind::MountPoint ? "m  " : "l  ";
      t += shown(e->m_Path.View()) + " -> " + (target.empty() ? std::string("?") : shown(target));
    } else {
      t += "d  " + shown(e->m_Path.View());
    }
    t += '\n';
    out.MaybeFlush();
  }
  std::string& t = out.Text();
  t += std::to_string(statistics.Get(Counter::FoldersTotal)) + " folders, " +
       std::to_string(statistics.Get(Counter::FilesTotal)) + " files (" +
       platform::FormatBytesForPeople(statistics.Get(Counter::BytesTotal)) + "), " +
       std::to_string(statistics.Get(Counter::SymlinksTotal)) + " symbolic links, " +
       std::to_string(statistics.Get(Counter::JunctionsTotal)) + " junctions, " +
       std::to_string(statistics.Get(Counter::MountPointsTotal)) + " mount points; " + std::to_string(groups) +
       " hard-link groups\n";
}

}  // namespace

int RunScan(const std::vector<std::string>& args) {
  ScanOptions options;
  std::string error;
  if (!ParseScanOptions(args, options, error)) {
    return UsageError("tnv scan", error);
  }
  if (options.m_Help) {
    std::fputs(kScanUsage, stdout);
    return kExitOk;
  }

  FileInfoContainer container;
  container.m_Options = ScanJobOptions(options.m_Unroll, options.m_Splice);
  if (!BuildPathFilter(options.m_Filters, container.m_Filter, error)) {
    std::fprintf(stderr, "tnv scan: %s\n", error.c_str());
    return kExitUsage;
  }
  CopyStatistics statistics;
  FailureList failures;
  ErrorCode walked = kErrGenFailure;
  if (!WalkOperands("tnv scan", options.m_Sources, container, statistics, failures, walked)) return kExitWalkFailures;
  ProgressCounters estimate;
  (void)Prepare(container, kOpSmartCopy, statistics, &estimate);  // a fresh container: it always prepares

  if (options.m_Json) {
    PrintJson(container, failures, statistics, walked);
  } else if (!options.m_Job && platform::StandardOutputIsTerminal()) {
    // A person reads a terminal; a file or a pipe gets the job that
    // scripts and the helper read.
    PrintLines(container, statistics);
  } else {
    Utf16Writer writer(platform::FileHandle(1), Utf16Writer::Form::Binary);
    // A name a job cannot carry (a Linux name may hold a double quote) is
    // left out with a failure line; the rest is written.
    const ErrorCode written = container.WriteJob(writer, &failures);
    const ErrorCode flushed = writer.Flush();
    const ErrorCode failed = written != kErrSuccess ? written : flushed;
    // A reader that has gone (a pipe into head) ends the output; that is no
    // failure of the scan.
    if (failed != kErrSuccess && failed != kErrBrokenPipe) {
      std::fprintf(stderr, "tnv scan: cannot write the job: %s\n", ErrorText(failed).c_str());
      return kExitWalkFailures;
    }
  }
  std::fflush(stdout);
  if (walked != kErrSuccess) std::fprintf(stderr, "tnv scan: the walk stopped: %s\n", ErrorText(walked).c_str());
  for (const PathNameStatus& f : failures)
    std::fprintf(stderr, "tnv scan: %s: %s (kind %u)\n", Utf16ToUtf8(f.m_Path).c_str(), ErrorText(f.m_Error).c_str(), f.m_Kind);
  return walked == kErrSuccess && failures.empty() ? kExitOk : kExitWalkFailures;
}

}  // namespace tnv::tool
