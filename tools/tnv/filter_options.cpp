/*
 * Collects filter options from a command line and later turns them into one path filter. The first
 * step only records each pattern or file name in the order given; pattern files are opened in the
 * second step, so a missing file shows up there and not while parsing. Both steps keep the order,
 * because the first matching rule decides.
 */
#include "tools/tnv/filter_options.h"

#include <string_view>

#include "platform/file.h"
#include "platform/text.h"
#include "tools/tnv/error_text.h"

namespace tnv::tool {
namespace {

// The lines of a pattern file, as UTF-8 text.
[[nodiscard]] bool ReadPatternFile(const std::string& name, std::string& text, std::string& error) {
  // A read that succeeds with zero bytes marks the end of the file and leaves the result a
  // success. An error in opening or in any read falls through to the one message below.
  platform::FileHandle file;
  ErrorCode result = platform::OpenFile(Utf8ToUtf16(name), platform::OpenMode::Read, file);
  char buffer[65536];
  std::size_t got = 0;
  while (result == kErrSuccess) {
    result = file.Read(buffer, sizeof buffer, got);
    if (result != kErrSuccess || got == 0) break;
    text.append(buffer, got);
  }
  if (result == kErrSuccess) return true;
  error = "cannot read the pattern file '" + name + "': " + ErrorText(result);
  return false;
}

}  // namespace

bool TakeFilterOption(const std::vector<std::string>& args, std::size_t& i, bool deleteExcluded,
                      FilterOptions& out, std::string& error) {
  // This reference stays on the option itself when i moves on to its value.
  const std::string& arg = args[i];
  if (deleteExcluded && arg == "--delete-excluded") {
    out.m_DeleteExcluded = true;
    return true;
  }
  struct Kind {
    std::string_view m_Name;
    bool m_Include;
    bool m_FromFile;
  };
  static constexpr Kind kKinds[] = {{"--exclude", false, false},
                                    {"--include", true, false},
                                    {"--exclude-from", false, true},
                                    {"--include-from", true, true}};
  for (const Kind& kind : kKinds) {
    const std::string_view a(arg);
    // A prefix test alone is not enough: "--exclude-from" also begins with "--exclude", so what
    // follows the name decides below.
    if (a.substr(0, kind.m_Name.size()) != kind.m_Name) continue;
    const std::string_view rest = a.substr(kind.m_Name.size());
    std::string value;
    if (rest.empty()) {
      // True with an error means the option was recognised but is unusable, which keeps the caller
      // from trying it as something else.
      if (i + 1 >= args.size()) {
        error = "option " + arg + " needs a value";
        return true;
      }
      value = args[++i];
    } else if (rest.front() == '=') {
      // Only the first '=' separates, so "--exclude=a=b" gives the pattern "a=b".
      value = std::string(rest.substr(1));
    } else {
      continue;  // "--exclude-from" is not "--exclude" with a value
    }
    if (value.empty()) {
      error = std::string(kind.m_Name) + (kind.m_FromFile ? " needs a file name" : " needs a non-empty pattern");
      return true;
    }
    out.m_Sources.push_back(FilterOptions::Source{kind.m_Include, kind.m_FromFile, std::move(value)});
    return true;
  }
  return false;
}

bool BuildPathFilter(const FilterOptions& options, std::shared_ptr<const PathFilter>& out, std::string& error) {
  // The result stays null until every source was read, so a failure never hands out half a filter.
  // Empty() looks at the sources alone, so --delete-excluded by itself builds no filter.
  out.reset();
  if (options.Empty()) return true;
  auto filter = std::make_shared<PathFilter>();
  for (const FilterOptions::Source& source : options.m_Sources) {
    if (!source.m_FromFile) {
      filter->Add(Utf8ToUtf16(source.m_Text), source.m_Include);
      continue;
    }
    std::string text;
    if (!ReadPatternFile(source.m_Text, text, error)) return false;
    std::size_t begin = 0;
    // "a\nb" and "a\nb\n" both give two lines, while a blank line in the middle is passed on as an
    // empty one.
    while (begin < text.size()) {
      std::size_t end = text.find('\n', begin);
      if (end == std::string::npos) end = text.size();
      filter->AddLine(Utf8ToUtf16(std::string_view(text).substr(begin, end - begin)), source.m_Include);
      begin = end + 1;
    }
  }
  out = std::move(filter);
  return true;
}

}  // namespace tnv::tool
