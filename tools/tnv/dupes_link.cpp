/*
 * Merges each set in place, volume by volume, and reports every step. LinkDupeSets picks a keeper
 * for each volume, asks WalkedTrees for the tree that holds a name, and replaces that name through
 * this tree by a link to the keeper. A failed name is reported and counted, and the loop goes on
 * with the next one. The files kept apart and the summary follow after all links. A dry run takes
 * the same path without looking up a tree or replacing anything, so its lines and totals assume
 * that every link would succeed.
 */
#include "tools/tnv/dupes_link.h"

#include <cstdio>
#include <map>
#include <memory>

#include "engine/destination/destination_tree.h"
#include "engine/dupes/link_in_place.h"
#include "engine/model/file_info.h"
#include "engine/model/path_contains.h"
#include "links/path_forms.h"
#include "platform/text.h"
#include "tools/tnv/error_text.h"
#include "tools/tnv/json_text.h"

namespace tnv::tool {
namespace {

std::string Plain(std::u16string_view path) { return Utf16ToUtf8(WithoutLongPathPrefix(path)); }

void Write(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

// The walked trees, each a destination tree of its own, so that every change
// reaches its name from the tree the user named, one folder at a time.
class WalkedTrees {
 public:
  explicit WalkedTrees(const std::vector<std::u16string>& roots) {
    for (const std::u16string& root : roots) m_Trees.emplace_back(root, MakeDiskTreeAt(root));
  }
  // The tree that holds `path` (the innermost, when one tree lies in another).
  DestinationTree* Holding(std::u16string_view path) {
    // With roots "/a" and "/a/b", the path "/a/b/f" lies in both, and the longer root, 4
    // characters against 2, wins. The result is null when no root holds the path; otherwise it
    // belongs to this object and must not outlive it.
    DestinationTree* found = nullptr;
    std::size_t longest = 0;
    for (auto& [root, tree] : m_Trees) {
      if (PathContains(path, root).has_value() && root.size() >= longest) {
        found = tree.get();
        longest = root.size();
      }
    }
    return found;
  }

 private:
  std::vector<std::pair<std::u16string, std::unique_ptr<DestinationTree>>> m_Trees;
};

// Borrows both names from the sets, so it is good only while they live.
struct LinkLine {
  const std::u16string* m_Name;
  const std::u16string* m_Keep;
};

void PrintLink(const LinkLine& line, bool dryRun, bool json) {
  std::string out;
  if (json) {
    out = "{\"link\":";
    AppendJsonString(out, WithoutLongPathPrefix(*line.m_Name));
    out += ",\"to\":";
    AppendJsonString(out, WithoutLongPathPrefix(*line.m_Keep));
    // The dryRun key appears only in a dry run; a reader of real links must not expect it.
    out += dryRun ? ",\"dryRun\":true}\n" : "}\n";
  } else {
    out = std::string(dryRun ? "would link " : "linked ") + Plain(*line.m_Name) + " => " + Plain(*line.m_Keep) + "\n";
  }
  Write(out);
}

void PrintKeptApart(const KeptApart& apart, bool json) {
  std::string out;
  if (json) {
    out = "{\"notMerged\":";
    AppendJsonString(out, WithoutLongPathPrefix(apart.m_Path));
    out += ",\"other\":";
    AppendJsonString(out, WithoutLongPathPrefix(apart.m_Other));
    out += ",\"reason\":";
    // The reason is kept as UTF-8 text, while the JSON writer takes UTF-16.
    AppendJsonString(out, Utf8ToUtf16(apart.m_Reason));
    out += "}\n";
  } else {
    out = "not merged: " + Plain(apart.m_Path) + " (equal to " + Plain(apart.m_Other) + ", but " + apart.m_Reason +
          ")\n";
  }
  Write(out);
}

void PrintSummary(const LinkTotals& t, bool dryRun, bool json) {
  std::string out;
  if (json) {
    out = "{\"summary\":{\"dryRun\":" + std::string(dryRun ? "true" : "false") +
          ",\"setsMerged\":" + std::to_string(t.m_SetsMerged) + ",\"namesLinked\":" + std::to_string(t.m_NamesLinked) +
          ",\"bytesSaved\":" + std::to_string(t.m_BytesSaved) + ",\"notMerged\":" + std::to_string(t.m_NotMerged) +
          ",\"failed\":" + std::to_string(t.m_Failed) + "}}\n";
  } else {
    out = std::string(dryRun ? "would merge " : "merged ") + std::to_string(t.m_SetsMerged) + " set" +
          (t.m_SetsMerged == 1 ? "" : "s") + ", " + std::to_string(t.m_NamesLinked) + " name" +
          (t.m_NamesLinked == 1 ? "" : "s") + (dryRun ? " would be linked" : " linked") + ", " +
          (dryRun ? "would save " : "saved ") + HumanBytes(t.m_BytesSaved) + " (" + std::to_string(t.m_BytesSaved) +
          " bytes)";
    // The text form leaves out zero counts; the JSON form always has every key.
    if (t.m_NotMerged != 0) out += "; " + std::to_string(t.m_NotMerged) + " not merged";
    if (t.m_Failed != 0) out += "; " + std::to_string(t.m_Failed) + " failed";
    out += "\n";
  }
  Write(out);
}

}  // namespace

std::string HumanBytes(std::uint64_t bytes) {
  static const char* const kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  if (bytes < 1024) return std::to_string(bytes) + " B";
  double value = static_cast<double>(bytes);
  std::size_t unit = 0;
  // 1572864 bytes are divided twice, to 1536 and then 1.5, and give "1.5 MiB". The bound on unit
  // stops at EiB, which is enough since a 64-bit count stays within 16 EiB.
  while (value >= 1024.0 && unit + 1 < std::size(kUnits)) {
    value /= 1024.0;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
  return text;
}

LinkTotals LinkDupeSets(const std::vector<DupeSet>& sets, const std::vector<KeptApart>& keptApart,
                        const std::vector<std::u16string>& roots, bool dryRun, bool json) {
  LinkTotals totals;
  WalkedTrees trees(roots);
  for (const DupeSet& set : sets) {
    // Hard links stay on their volume: the first file of the set on each
    // volume keeps its inode, the others become names of it.
    std::map<std::uint32_t, const DupeFile*> keeperOf;
    bool merged = false;
    for (const DupeFile& file : set.m_Files) {
      if (file.m_VolumeSerial == kForeignVolumeSerial) continue;  // a volume without hard links
      // emplace leaves an existing entry alone, so the first file met on a volume stays its
      // keeper. Files are sorted by first name, which makes the choice repeatable.
      const auto [keeper, first] = keeperOf.emplace(file.m_VolumeSerial, &file);
      if (first) continue;
      const std::u16string& keep = keeper->second->m_Names.front();
      std::size_t linked = 0;
      for (const std::u16string& name : file.m_Names) {
        // A dry run leaves this at success, so each name is printed and counted as if linked.
        ErrorCode result = kErrSuccess;
        if (!dryRun) {
          DestinationTree* tree = trees.Holding(name);
          result = tree != nullptr ? ReplaceByHardLink(*tree, keep, name, file.m_FileIndex) : kErrPathNotFound;
        }
        // kErrAlreadyExists is neither linked nor failed: nothing is printed, but the name is
        // missing from linked, so its file does not count as saved.
        if (result == kErrSuccess) {
          PrintLink(LinkLine{&name, &keep}, dryRun, json);
          ++linked;
        } else if (result != kErrAlreadyExists) {
          std::fflush(stdout);
          std::fprintf(stderr, "tnv dupes: cannot link %s to %s: %s\n", Plain(name).c_str(), Plain(keep).c_str(),
                       ErrorText(result).c_str());
          ++totals.m_Failed;
        }
      }
      // Take 100-byte files on one volume: the keeper, one with names b1 and b2, and one with name
      // c1. If only b2 fails, two names are linked, one failed, and 100 bytes are saved, from c1
      // alone.
      totals.m_NamesLinked += linked;
      if (linked != 0) merged = true;
      // The file's space is free only once none of its names is left.
      if (linked == file.m_Names.size()) totals.m_BytesSaved += set.m_Size;
    }
    if (merged) ++totals.m_SetsMerged;
  }
  for (const KeptApart& apart : keptApart) PrintKeptApart(apart, json);
  totals.m_NotMerged = keptApart.size();
  PrintSummary(totals, dryRun, json);
  return totals;
}

}  // namespace tnv::tool
