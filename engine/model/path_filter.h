// The --exclude/--include rules of a run, in rsync's common pattern rules,
// decoded once and asked for every item the walk meets.
//
// A pattern without a '/' (other than a trailing one) and without "**"
// matches the final name component at any depth; any other pattern matches
// the path relative to the SOURCE root: from the root when it begins with a
// '/', otherwise any trailing part of the path that begins at a component
// boundary. A trailing '/' makes a rule match folders only. '*' matches
// within one component, "**" across components, '?' one character other
// than '/', "[...]" one character of a class ("[!...]" or "[^...]" one not
// in it); a backslash makes the next character literal. The first rule that
// matches decides; an item no rule matches is kept. Matching is exact in
// case.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tnv {

enum class FilterVerdict { Keep, Exclude };

class PathFilter {
 public:
  // Appends one rule; `pattern` is written with '/' as its separator.
  void Add(std::u16string_view pattern, bool include);
  // Appends the rules of one line of an exclude or include file: blank
  // lines and lines beginning with ';' or '#' are none, "+ PATTERN" includes
  // and "- PATTERN" excludes whatever `include` says; any other line is a
  // pattern of the kind `include` names.
  void AddLine(std::u16string_view line, bool include);

  bool Empty() const { return m_Rules.empty(); }

  // `path` is the item's path below the SOURCE root, its components joined
  // by `separator` (no leading separator).
  FilterVerdict Decide(std::u16string_view path, bool isFolder, char16_t separator = u'/') const;

 private:
  struct Rule {
    std::u16string m_Pattern;  // without a leading or trailing '/'
    bool m_Include = false;
    bool m_FoldersOnly = false;
    bool m_Anchored = false;
    bool m_WholePath = false;  // matched against the path, not its final name
  };
  std::vector<Rule> m_Rules;
};

}  // namespace tnv
