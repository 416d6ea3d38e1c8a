// The overlay icon pages' view: one of the templates 132, 133, 130 over
// PropPageIcon, with the icon preview drawn by the page (an owner-drawn
// button).
#pragma once

#include "config/prop_page_icon.h"
#include "config/win32/page_dialog.h"

namespace tnv::config::win32 {

// An icon handle destroyed on every path.
class UniqueIcon {
 public:
  UniqueIcon() = default;
  explicit UniqueIcon(HICON icon) : m_Icon(icon) {}
  UniqueIcon(const UniqueIcon&) = delete;
  UniqueIcon& operator=(const UniqueIcon&) = delete;
  UniqueIcon& operator=(UniqueIcon&& other) noexcept {
    if (this != &other) {
      Reset();
      m_Icon = other.m_Icon;
      other.m_Icon = nullptr;
    }
    return *this;
  }
  ~UniqueIcon() { Reset(); }
  HICON Get() const { return m_Icon; }
  void Reset() {
    if (m_Icon != nullptr) ::DestroyIcon(m_Icon);
    m_Icon = nullptr;
  }

 private:
  HICON m_Icon = nullptr;
};

// One of the program's icon resources at `pixels` x `pixels`.
UniqueIcon LoadProgramIcon(int resourceId, int pixels);

class IconPageDialog final : public PageDialog {
 public:
  explicit IconPageDialog(PropPageIcon& page) : m_Page(page) {}
  PropertyPage& Page() override { return m_Page; }
  void BeforeApply() override;
  // Whether the preview holds an icon (a file that is no icon leaves it
  // empty).
  bool PreviewHasIcon() const { return m_Preview.Get() != nullptr; }

 protected:
  void OnInitDialog() override;
  bool OnCommand(int controlId, int notification) override;
  bool OnDrawItem(const DRAWITEMSTRUCT& item) override;

 private:
  int Id(int offset) const { return m_Page.Design().m_BaseId + offset; }
  void ShowState();
  void ShowPreview();
  void Browse();

  PropPageIcon& m_Page;
  UniqueIcon m_Preview;
  std::uint32_t m_ShownPreview = 0;
};

}  // namespace tnv::config::win32
