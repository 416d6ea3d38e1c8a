/*
 * Holds the logic behind the three overlay icon pages; what differs between them comes from an
 * IconPageDesign. OnInitialise reads the flag bit, priority and icon path from the settings, and
 * the handlers then change only members, so nothing reaches the store before OnOk. Each handler
 * calls Changed, which marks the page modified and sets the restart flag. The preview is state
 * too: UpdatePreview picks its source and raises a counter by which a view notices the change.
 */
#include "config/prop_page_icon.h"

#include <limits>

#include "config/page_ids.h"
#include "config/settings_key.h"
#include "platform/links.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "settings/registry_values.h"

namespace tnv::config {

using platform::RegistryAccess;
using platform::RegistryKey;
using platform::RegistryView;

// The extern declarations in the header give these const objects external linkage. A page keeps a
// reference to its design, not a copy.
const IconPageDesign kHardlinkIconPage{ids::kPageHardlinkIcon, u"#MLG#10056", 1008, u"#MLG#10050",
                                       GF_HARDLINK_OVERLAY_OFF, u"HardlinkOverlayPrio", u"Hardlink Icon",
                                       ids::kHardlinkOverlayIcon};
const IconPageDesign kJunctionIconPage{ids::kPageJunctionIcon, u"#MLG#10061", 1030, u"#MLG#10060",
                                       GF_JUNCTION_OVERLAY_OFF, u"JunctionOverlayPrio", u"Junction Icon",
                                       ids::kJunctionOverlayIcon};
const IconPageDesign kSymlinkIconPage{ids::kPageSymlinkIcon, u"#MLG#10071", 1050, u"#MLG#10070",
                                      GF_SYMLINK_OVERLAY_OFF, u"SymboliclinkOverlayPrio", u"SymbolicLink Icon",
                                      ids::kSymlinkOverlayIcon};

// Works in 64 bits and clamps at the end, so long input can't overflow: "99999999999" gives
// 2147483647 and "-5" gives 0xFFFFFFFB. Without a digit, as in "" or "-", it returns false and
// leaves value untouched.
bool ParsePriority(std::u16string_view text, std::uint32_t& value) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  const std::size_t digits = i;
  std::int64_t number = 0;
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  // Once number has passed kLimit, further digits are still consumed but no longer added. The
  // largest possible result, 21474836489, fits easily in 64 bits.
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
    if (number <= kLimit) number = number * 10 + (text[i] - u'0');
  if (i == digits) return false;
  // Out-of-range numbers are held at the ends of the 32-bit range.
  number = negative ? -std::min(number, kLimit) : std::min(number, kLimit - 1);
  value = static_cast<std::uint32_t>(static_cast<std::int32_t>(number));
  return true;
}

void PropPageIcon::OnInitialise() {
  bool off = false;
  (void)m_Store.GFlagBit(m_Design.m_OverlayOffBit, &off, false);  // a missing key leaves the overlay on
  m_OverlayOff = off;

  // Stays 0 when the key can't be opened, so the field then shows "0".
  std::uint32_t priority = 0;
  RegistryKey key;
  const RegistryRoot& root = m_Store.Root();
  if (platform::OpenRegistryKey(root.m_Hive, root.m_SubKey, RegistryAccess::Read, RegistryView::Default, key) ==
      kErrSuccess)
    settings_values::ReadDwordValue(key, m_Design.m_PriorityValue, priority);
  m_PriorityText.clear();
  AppendDecimal(m_PriorityText, priority);

  char16_t buffer[kRegistryTextUnits] = {};
  (void)m_Store.TnvStringValue(m_Design.m_IconValue, buffer);  // a missing value leaves it empty
  m_PathText.assign(buffer, BoundedLength(buffer, kRegistryTextUnits));
  // No separate setting records the check box: a stored path is what makes it checked, which is
  // why OnOk deletes the value when the box is off.
  if (!m_PathText.empty()) m_CustomIcon = true;
  m_PathEnabled = !m_OverlayOff && m_CustomIcon;
  UpdatePreview(m_PathText);
}

// Falls back to the built-in icon unless there is a path, the custom icon is chosen and the
// overlay is on. Callers must therefore set m_CustomIcon and m_OverlayOff first. The generation
// rises even if the source stays the same.
void PropPageIcon::UpdatePreview(std::u16string_view path) {
  if (path.empty() || !m_CustomIcon || m_OverlayOff)
    m_Preview = PreviewSource{m_Design.m_BuiltInIcon, {}};
  else
    m_Preview = PreviewSource{0, std::u16string(path)};
  ++m_PreviewGeneration;
}

void PropPageIcon::Changed() {
  SetModified();
  m_Restart.Set();
}

void PropPageIcon::OnOverlayClicked() {
  m_OverlayOff = !m_OverlayOff;
  m_PathEnabled = m_CustomIcon && !m_OverlayOff;
  Changed();  // the preview stays as it is
}

void PropPageIcon::OnPriorityFocusLost(std::u16string_view text) {
  m_PriorityText = text;
  Changed();  // also when nothing was typed
}

// A path that NameExists rejects is kept as the field's text, but the preview goes on showing its
// previous source.
void PropPageIcon::OnPathFocusLost(std::u16string_view text) {
  m_PathText = text.substr(0, kRegistryTextUnits);
  if (platform::NameExists(m_PathText)) UpdatePreview(m_PathText);
  Changed();
}

void PropPageIcon::OnBrowseChosen(std::u16string_view path) {
  m_PathText = path.substr(0, kRegistryTextUnits);
  if (platform::NameExists(m_PathText)) UpdatePreview(m_PathText);
  Changed();
}

void PropPageIcon::OnCustomIconClicked(std::u16string_view pathText) {
  // Must be toggled before UpdatePreview, which reads it.
  m_CustomIcon = !m_CustomIcon;
  m_PathEnabled = m_CustomIcon;
  Changed();
  if (m_CustomIcon) {
    m_PathText = pathText.substr(0, kRegistryTextUnits);
    if (platform::NameExists(m_PathText)) UpdatePreview(m_PathText);
  } else {
    // Shows the built-in icon again; m_PathText is left alone, so the typed path isn't lost.
    UpdatePreview(u"");
  }
}

void PropPageIcon::OnOk() {
  // The custom icon's path always goes under HKEY_CURRENT_USER; the other
  // values under the root, which TnvConfig never moves from there.
  (void)EnsureSettingsKey(m_Store.Root());  // a failure shows in the writes below, which are ignored too
  (void)m_Store.GFlagBit(m_Design.m_OverlayOffBit, nullptr, m_OverlayOff);  // results ignored, as on every page
  const RegistryRoot& root = m_Store.Root();
  std::uint32_t priority = 0;
  // Text without a number skips the write, and the priority stored before remains.
  if (ParsePriority(std::u16string_view(m_PriorityText).substr(0, kPriorityFieldUnits), priority)) {
    RegistryKey key;
    if (platform::OpenRegistryKey(root.m_Hive, root.m_SubKey, RegistryAccess::ReadWrite, RegistryView::Default,
                                  key) == kErrSuccess)
      (void)key.SetDwordValue(m_Design.m_PriorityValue, priority);
  }
  if (m_CustomIcon) {
    // Cut one unit short of the buffer, so that the zero-filled buffer keeps a terminator after
    // the copy.
    const std::u16string path = m_PathText.substr(0, kRegistryTextUnits - 1);
    // An empty or rejected path writes nothing and keeps the icon value stored earlier.
    if (!path.empty() && platform::NameExists(path)) {
      char16_t buffer[kRegistryTextUnits] = {};
      path.copy(buffer, path.size());
      (void)m_Store.TnvStringValue(m_Design.m_IconValue, buffer);
      UpdatePreview(path);
    }
  } else {
    RegistryKey key;
    if (platform::OpenRegistryKey(root.m_Hive, root.m_SubKey, RegistryAccess::ReadWrite, RegistryView::Default,
                                  key) == kErrSuccess)
      (void)key.DeleteValue(m_Design.m_IconValue);
  }
}

}  // namespace tnv::config
