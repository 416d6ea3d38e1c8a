// Control and template ids of the pages, shared by the page logic and both
// views (the Qt forms name their widgets after them).
#pragma once

#include <cstdint>

namespace tnv::config::ids {

// Templates.
inline constexpr int kAboutDialog = 100;
inline constexpr int kPageSymlinkIcon = 130;
inline constexpr int kPageGeneral = 131;
inline constexpr int kPageHardlinkIcon = 132;
inline constexpr int kPageJunctionIcon = 133;

// Icons.
inline constexpr int kProgramIcon = 128;
inline constexpr int kHardlinkOverlayIcon = 135;
inline constexpr int kJunctionOverlayIcon = 141;
inline constexpr int kSymlinkOverlayIcon = 142;

// General page.
inline constexpr int kRemoteCapabilities = 1001;
inline constexpr int kSmartMove = 1002;
inline constexpr int kLanguageList = 1003;
inline constexpr int kAbsolute = 1004;
inline constexpr int kRelative = 1005;
inline constexpr int kLogging = 1006;
inline constexpr int kSymlinkCreationGroup = 1007;
inline constexpr int kCrop = 1072;
inline constexpr int kUnroll = 1073;
inline constexpr int kSplice = 1074;
inline constexpr int kBackup = 1076;
inline constexpr int kLocalisationGroup = 1077;
inline constexpr int kMiscellaneousGroup = 1078;
inline constexpr int kOuterGroup = 1079;
inline constexpr int kCopyModeGroup = 1080;

// Icon pages, relative to the page's base id.
inline constexpr int kOverlayCheck = 0;
inline constexpr int kPriorityField = 1;
inline constexpr int kPriorityLabel = 2;
inline constexpr int kPreview = 3;
inline constexpr int kIconGroup = 4;
inline constexpr int kPriorityGroup = 5;
inline constexpr int kBrowse = 6;
inline constexpr int kCustomIconCheck = 7;
inline constexpr int kPathField = 8;

// About dialog.
inline constexpr int kAboutVersionText = 102;

// Sheet.
inline constexpr int kCommandOk = 1;
inline constexpr int kCommandApply = 0x3021;
inline constexpr int kSystemCommandAbout = 16;

}  // namespace tnv::config::ids
