/*
 * Turns each recorded change into one printed line by cutting a prepared base off the item's path.
 * The constructor works out the bases once; Line then only reads them and needs no lock, while
 * Changed builds its text first and holds the mutex just for the printing. The display wrapper
 * passes control calls and the status query on to the system's display and drops the calls that
 * would draw.
 */
#include "tools/tnv/change_lines.h"

#include "links/path_forms.h"
#include "platform/console_output.h"
#include "platform/temp_folder.h"

namespace tnv::tool {
namespace {

constexpr char16_t kSeparator = platform::kPathSeparator;

// The size check keeps a path of separators alone from becoming empty: "/" stays "/", while "/a//"
// gives "/a".
std::u16string WithoutTrailingSeparators(std::u16string_view path) {
  while (path.size() > 1 && path.back() == kSeparator) path.remove_suffix(1);
  return std::u16string(path);
}

// The system's display with its drawing left out.
class UndrawnDisplay final : public platform::ProgressDialog {
 public:
  explicit UndrawnDisplay(std::unique_ptr<platform::ProgressDialog> inner) : m_Inner(std::move(inner)) {}
  void StartProgressDialog(std::uint32_t flags) override { m_Inner->StartProgressDialog(flags); }
  void StopProgressDialog() override { m_Inner->StopProgressDialog(); }
  void SetMode(std::uint32_t mode) override { m_Inner->SetMode(mode); }
  void SetOperation(std::uint32_t action) override { m_Inner->SetOperation(action); }
  void UpdateProgress(std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t,
                      std::uint64_t) override {}
  void UpdateLocations(std::u16string_view, std::u16string_view) override {}
  void ShowWindow() override {}
  bool MoveWindow(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override { return false; }
  std::uint32_t GetOperationStatus() override { return m_Inner->GetOperationStatus(); }

 private:
  std::unique_ptr<platform::ProgressDialog> m_Inner;
};

}  // namespace

ChangeLines::ChangeLines(const std::vector<std::u16string>& roots) : m_NamesLead(roots.size() > 1) {
  for (const std::u16string& root : roots) {
    std::u16string base = WithoutTrailingSeparators(WithoutLongPathPrefix(root));
    if (m_NamesLead) {
      const std::size_t cut = base.rfind(kSeparator);
      // With roots "/x/a" and "/x/b" both bases are "/x", so lines begin with "a/" or "b/". A root
      // directly under the top, "/a", keeps "/" as its base; a root without a separator gives an
      // empty base.
      base = cut == std::u16string::npos ? std::u16string() : base.substr(0, cut == 0 ? 1 : cut);
    }
    m_Bases.push_back(std::move(base));
  }
}

std::u16string ChangeLines::Line(const OutcomeRow& row, std::u16string_view path) const {
  path = WithoutLongPathPrefix(path);
  std::u16string line(row.m_Change);
  line += u' ';
  for (const std::u16string& base : m_Bases) {
    // An empty base would match the front of every path, so it is passed over.
    if (base.empty() || path.substr(0, base.size()) != base) continue;
    std::u16string_view rest = path.substr(base.size());
    if (rest.empty() && !m_NamesLead) return line + u".";  // the root itself
    // A base such as "/" already ends in the separator. For others the next character must be one,
    // or base "/a/b" would also claim "/a/bc".
    if (base.back() != kSeparator) {
      if (rest.empty() || rest.front() != kSeparator) continue;  // another name that begins alike
      rest.remove_prefix(1);
    }
    if (rest.empty()) continue;
    return line.append(rest);
  }
  // Outside every tree (a link re-aimed where it lies): the full path.
  return line.append(path);
}

void ChangeLines::Changed(const OutcomeRow& row, std::u16string_view path) const {
  std::u16string text = Line(row, path);
  text += u'\n';
  const std::lock_guard<std::mutex> lock(m_Write);
  platform::PrintToConsole(text);
}

std::unique_ptr<platform::ProgressDialog> UndrawnProgressDisplay() {
  std::unique_ptr<platform::ProgressDialog> inner = platform::CreateSystemProgressDialog();
  if (!inner) return nullptr;
  return std::make_unique<UndrawnDisplay>(std::move(inner));
}

}  // namespace tnv::tool
