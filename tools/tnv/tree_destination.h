// Where each SOURCE of a tree command goes, by the rules a `cp` user knows,
// and the checks that refuse bad input before anything is changed.
#pragma once

#include <string>
#include <vector>

#include "tools/tnv/tree_options.h"

namespace tnv::tool {

// One source root and the destination root it is copied to, both absolute.
struct TreePair {
  std::u16string m_Source;
  std::u16string m_Destination;
};

// The pairs of a command line. copy, clone and move: an existing directory
// DEST receives each SOURCE under the SOURCE's own name; otherwise, with one
// SOURCE, DEST becomes the copy; -T always makes DEST the copy itself. mirror
// and backup are root to root (backup's destination is the VAULT; the dated
// folder inside it is chosen later).
//
// Refused, with a one-line message naming the path and the reason, and
// nothing changed: a missing SOURCE, a SOURCE that is no directory, a DEST (or
// VAULT) that exists and is no directory, a DEST whose parent folder is
// missing, SOURCE equal to DEST, DEST inside SOURCE, and for move and mirror
// SOURCE inside DEST (links resolved, so a link cannot hide any of them),
// for mirror a SOURCE that cannot be listed, and among several SOURCEs two
// that would land on the same DEST name and one inside another. A SOURCE that
// names the same directory as an earlier one is taken once, with a line for
// `warnings` (when given) saying so.
[[nodiscard]] bool ResolveTreePairs(const TreeOptions& options, std::vector<TreePair>& out, std::string& error,
                                    std::vector<std::string>* warnings = nullptr);

// Whether `path` is an existing directory (links followed).
bool IsExistingDirectory(std::u16string_view path);

// The last component of an absolute path.
std::u16string_view LastComponent(std::u16string_view path);

}  // namespace tnv::tool
