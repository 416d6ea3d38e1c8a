#include "engine/model/path_filter.h"

#include <cstddef>

namespace tnv {
namespace {

// The pattern and the text in one view each; the text's separator is turned
// into '/' as the matcher reads it, so the path needs no copy.
struct Matcher {
  std::u16string_view m_Text;
  char16_t m_Separator;

  char16_t At(std::size_t i) const { return m_Text[i] == m_Separator ? u'/' : m_Text[i]; }
};

enum class Match { Yes, No, AbortAll, AbortToDoubleStar };

// The class "[...]" at p[0] against `c`; `end` gets the index after the
// closing ']'. False in `closed` when the class never closes (the pattern
// then matches nothing, as in rsync).
bool ClassMatches(std::u16string_view p, std::size_t start, char16_t c, std::size_t& end, bool& closed) {
  std::size_t i = start + 1;
  bool negated = false;
  if (i < p.size() && (p[i] == u'!' || p[i] == u'^')) {
    negated = true;
    ++i;
  }
  bool matched = false;
  bool first = true;
  while (i < p.size() && (first || p[i] != u']')) {
    first = false;
    char16_t low = p[i];
    if (low == u'\\' && i + 1 < p.size()) low = p[++i];
    char16_t high = low;
    if (i + 2 < p.size() && p[i + 1] == u'-' && p[i + 2] != u']') {
      high = p[i + 2];
      i += 2;
    }
    if (low <= c && c <= high) matched = true;
    ++i;
  }
  closed = i < p.size();
  end = i + 1;
  return matched != negated;
}

// rsync's wildcard matcher over p[pi...] and the text from ti on: "*" stops
// at '/', "**" does not, and a failure that a single '*' cannot mend gives
// up the whole attempt (which keeps it linear for the common patterns).
Match Wild(std::u16string_view p, std::size_t pi, const Matcher& t, std::size_t ti) {
  for (; pi < p.size(); ++pi, ++ti) {
    const char16_t pc = p[pi];
    if (ti >= t.m_Text.size() && pc != u'*') return Match::AbortAll;
    switch (pc) {
      case u'\\':
        if (pi + 1 < p.size()) ++pi;
        if (t.At(ti) != p[pi]) return Match::No;
        break;
      case u'?':
        if (t.At(ti) == u'/') return Match::No;
        break;
      case u'*': {
        bool doubled = false;
        while (pi + 1 < p.size() && p[pi + 1] == u'*') {
          doubled = true;
          ++pi;
        }
        ++pi;
        if (pi == p.size()) {
          // A trailing "*" matches only within the last component.
          if (!doubled)
            for (std::size_t i = ti; i < t.m_Text.size(); ++i)
              if (t.At(i) == u'/') return Match::No;
          return Match::Yes;
        }
        for (;; ++ti) {
          const Match m = Wild(p, pi, t, ti);
          if (m != Match::No && (!doubled || m != Match::AbortToDoubleStar)) return m;
          if (ti >= t.m_Text.size()) break;
          if (!doubled && t.At(ti) == u'/') return Match::AbortToDoubleStar;
        }
        return Match::AbortAll;
      }
      case u'[': {
        std::size_t end = 0;
        bool closed = false;
        const char16_t c = t.At(ti);
        const bool in = ClassMatches(p, pi, c, end, closed);
        if (!closed) return Match::AbortAll;
        if (!in || c == u'/') return Match::No;
        pi = end - 1;
        break;
      }
      default:
        if (t.At(ti) != pc) return Match::No;
        break;
    }
  }
  return ti == t.m_Text.size() ? Match::Yes : Match::No;
}

bool WildMatches(std::u16string_view pattern, std::u16string_view text, char16_t separator) {
  return Wild(pattern, 0, Matcher{text, separator}, 0) == Match::Yes;
}

std::u16string_view Trimmed(std::u16string_view line) {
  // Line ends of a file written on Windows.
  while (!line.empty() && (line.back() == u'\r' || line.back() == u'\n')) line.remove_suffix(1);
  return line;
}

}  // namespace

void PathFilter::Add(std::u16string_view pattern, bool include) {
  Rule rule;
  rule.m_Include = include;
  if (!pattern.empty() && pattern.back() == u'/') {
    rule.m_FoldersOnly = true;
    while (!pattern.empty() && pattern.back() == u'/') pattern.remove_suffix(1);
  }
  if (!pattern.empty() && pattern.front() == u'/') {
    rule.m_Anchored = true;
    while (!pattern.empty() && pattern.front() == u'/') pattern.remove_prefix(1);
  }
  rule.m_WholePath = rule.m_Anchored || pattern.find(u'/') != std::u16string_view::npos ||
                     pattern.find(u"**") != std::u16string_view::npos;
  rule.m_Pattern.assign(pattern);
  m_Rules.push_back(std::move(rule));
}

void PathFilter::AddLine(std::u16string_view line, bool include) {
  line = Trimmed(line);
  if (line.empty() || line.front() == u';' || line.front() == u'#') return;
  if (line.size() >= 2 && line[1] == u' ' && (line[0] == u'+' || line[0] == u'-')) {
    Add(line.substr(2), line[0] == u'+');
    return;
  }
  Add(line, include);
}

FilterVerdict PathFilter::Decide(std::u16string_view path, bool isFolder, char16_t separator) const {
  const std::size_t lastSeparator = path.rfind(separator);
  const std::u16string_view name =
      lastSeparator == std::u16string_view::npos ? path : path.substr(lastSeparator + 1);
  for (const Rule& rule : m_Rules) {
    if (rule.m_FoldersOnly && !isFolder) continue;
    bool matched = false;
    if (!rule.m_WholePath) {
      matched = WildMatches(rule.m_Pattern, name, separator);
    } else if (rule.m_Anchored) {
      matched = WildMatches(rule.m_Pattern, path, separator);
    } else {
      // Any trailing part of the path that begins at a component boundary.
      for (std::size_t from = 0; !matched;) {
        matched = WildMatches(rule.m_Pattern, path.substr(from), separator);
        const std::size_t next = path.find(separator, from);
        if (next == std::u16string_view::npos) break;
        from = next + 1;
      }
    }
    if (matched) return rule.m_Include ? FilterVerdict::Keep : FilterVerdict::Exclude;
  }
  return FilterVerdict::Keep;
}

}  // namespace tnv
