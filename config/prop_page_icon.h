// The three overlay icon pages: one design, instantiated for hard links,
// junctions and symbolic links. Each decides whether its overlay is shown,
// its priority, and an optional custom icon file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "config/property_page.h"
#include "config/restart_flag.h"
#include "settings/tnv_settings.h"

namespace tnv::config {

// What tells the three pages apart.
struct IconPageDesign {
  int m_TemplateId;
  std::u16string_view m_Title;         // text marker
  int m_BaseId;                        // control ids are relative to it
  std::u16string_view m_OverlayCheck;  // text marker of the overlay check box
  std::uint32_t m_OverlayOffBit;       // "gFlags" bit, set = overlay off
  std::u16string_view m_PriorityValue;
  std::u16string_view m_IconValue;
  int m_BuiltInIcon;                   // icon resource id
};

extern const IconPageDesign kHardlinkIconPage;
extern const IconPageDesign kJunctionIconPage;
extern const IconPageDesign kSymlinkIconPage;

// What the preview shows: the page's built-in icon or an icon file.
struct PreviewSource {
  int m_BuiltInIcon = 0;  // non-zero: this icon resource
  std::u16string m_Path;  // otherwise: this file
  bool operator==(const PreviewSource&) const = default;
};

inline constexpr int kPreviewLoadPixels = 256;
inline constexpr int kPreviewDrawPixels = 128;
inline constexpr std::size_t kPriorityFieldUnits = 15;

// Parses the priority field as "%d" does: optional white space and sign,
// then decimal digits ("12abc" gives 12). False when no number is there.
bool ParsePriority(std::u16string_view text, std::uint32_t& value);

class PropPageIcon : public PropertyPage {
 public:
  PropPageIcon(const IconPageDesign& design, SettingsStore& store, RestartFlag& restart)
      : m_Design(design), m_Store(store), m_Restart(restart) {}

  const IconPageDesign& Design() const { return m_Design; }
  std::u16string_view TitleMarker() const override { return m_Design.m_Title; }
  int TemplateId() const override { return m_Design.m_TemplateId; }

  // Command handlers. The view passes the fields' current texts along.
  void OnOverlayClicked();
  void OnPriorityFocusLost(std::u16string_view text);
  void OnPathFocusLost(std::u16string_view text);
  void OnBrowseChosen(std::u16string_view path);  // not called when the user cancels
  void OnCustomIconClicked(std::u16string_view pathText);
  // The fields' texts as the user typed them, for OK.
  void SetPriorityText(std::u16string_view text) { m_PriorityText = text; }
  void SetPathText(std::u16string_view text) { m_PathText = text; }

  // What the controls show.
  bool OverlayChecked() const { return !m_OverlayOff; }
  bool CustomIconChecked() const { return m_CustomIcon; }
  bool OverlayControlsEnabled() const { return !m_OverlayOff; }  // b+1..b+5, b+7
  bool PathControlsEnabled() const { return m_PathEnabled; }     // b+6, b+8
  const std::u16string& PriorityText() const { return m_PriorityText; }
  const std::u16string& PathText() const { return m_PathText; }
  const PreviewSource& Preview() const { return m_Preview; }
  // Counts UpdatePreview calls, so a view redraws only when it changed.
  std::uint32_t PreviewGeneration() const { return m_PreviewGeneration; }

 protected:
  void OnInitialise() override;
  void OnOk() override;

 private:
  void UpdatePreview(std::u16string_view path);
  void Changed();

  const IconPageDesign& m_Design;
  SettingsStore& m_Store;
  RestartFlag& m_Restart;
  bool m_OverlayOff = false;
  std::u16string m_PriorityText;
  std::u16string m_PathText;
  bool m_CustomIcon = false;
  bool m_PathEnabled = false;
  PreviewSource m_Preview;
  std::uint32_t m_PreviewGeneration = 0;
};

class PropPageIconHardlink final : public PropPageIcon {
 public:
  PropPageIconHardlink(SettingsStore& store, RestartFlag& restart) : PropPageIcon(kHardlinkIconPage, store, restart) {}
};
class PropPageIconJunction final : public PropPageIcon {
 public:
  PropPageIconJunction(SettingsStore& store, RestartFlag& restart) : PropPageIcon(kJunctionIconPage, store, restart) {}
};
class PropPageIconSymlink final : public PropPageIcon {
 public:
  PropPageIconSymlink(SettingsStore& store, RestartFlag& restart) : PropPageIcon(kSymlinkIconPage, store, restart) {}
};

}  // namespace tnv::config
