// An outer-link pattern of a job: a POSIX extended regular expression,
// matched without regard to case, that marks outer junctions and symbolic
// links to be reproduced at the destination pointing at their source target.
#pragma once

#include <memory>
#include <string_view>

namespace tnv {

class OuterPattern {
 public:
  OuterPattern();
  ~OuterPattern();
  OuterPattern(OuterPattern&&) noexcept;
  OuterPattern& operator=(OuterPattern&&) noexcept;
  OuterPattern(const OuterPattern&) = delete;
  OuterPattern& operator=(const OuterPattern&) = delete;

  // Compiles `text` (REG_EXTENDED | REG_ICASE). False when it does not
  // compile; `out` is then left empty.
  static bool Compile(std::u16string_view text, OuterPattern& out);

  bool IsCompiled() const { return m_Compiled != nullptr; }
  // Whether the pattern occurs anywhere in `path`.
  bool Matches(std::u16string_view path) const;

 private:
  struct Compiled;
  struct Free {
    void operator()(Compiled* compiled) const noexcept;
  };
  std::unique_ptr<Compiled, Free> m_Compiled;
};

}  // namespace tnv
