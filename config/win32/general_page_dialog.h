// The General page's view: template 131 over PropPageGeneral.
#pragma once

#include "config/prop_page_general.h"
#include "config/win32/page_dialog.h"

namespace tnv::config::win32 {

// Clicks go to the page logic first, and the controls are then redrawn from its state, so the
// logic holds the truth.
class GeneralPageDialog final : public PageDialog {
 public:
  explicit GeneralPageDialog(PropPageGeneral& page) : m_Page(page) {}
  PropertyPage& Page() override { return m_Page; }

 protected:
  void OnInitDialog() override;
  bool OnCommand(int controlId, int notification) override;

 private:
  void ShowState();

  // Not owned: the page must outlive this dialog.
  PropPageGeneral& m_Page;
};

}  // namespace tnv::config::win32
