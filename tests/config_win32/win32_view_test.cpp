// The Windows view on real windows: the templates of the program's resource
// script translated in every language, TranslateWindow on real controls
// (edit fields and combo boxes keep their texts), the version read from
// TnvConfig.exe's version resource, and the sheet as the program builds it.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "config/config_program.h"
#include "config/module_version.h"
#include "config/page_ids.h"
#include "config/program_version.h"
#include "config/win32/icon_page_dialog.h"
#include "config/win32/sheet_ids.h"
#include "config/win32/tnv_config_app.h"
#include "config/win32/win32_window_node.h"
#include "platform/text.h"
#include "platform/win32/wide.h"
#include "tests/support/wine.h"

namespace tnv::config::win32 {
namespace {

using platform::win32::FromWide;
using platform::win32::Wide;

// Answering TRUE to WM_INITDIALOG lets the dialog manager set the default focus; FALSE for every
// other message leaves it to the default dialog handling. Nothing is translated here, so a test
// sees the raw template until it calls TranslateDialog itself.
INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

std::u16string ClassOf(HWND window) {
  wchar_t name[256] = {};
  // GetClassNameW returns 0 on failure, which gives an empty string; the max keeps a negative
  // count from turning into a huge size.
  return FromWide(name, static_cast<std::size_t>(std::max(0, ::GetClassNameW(window, name, 256))));
}

BOOL CALLBACK Collect(HWND window, LPARAM windows) {
  reinterpret_cast<std::vector<HWND>*>(windows)->push_back(window);
  return TRUE;
}
// EnumChildWindows also descends into the children of children, so controls nested inside other
// controls are in the list too. Collect gets the vector through the LPARAM and returns TRUE to
// keep the enumeration going.
std::vector<HWND> AllChildren(HWND window) {
  std::vector<HWND> windows;
  ::EnumChildWindows(window, Collect, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

// Handles every message that has arrived, so posted closes take effect.
void Pump() {
  MSG message;
  // PeekMessageW returns at once when the queue is empty, where GetMessageW would block the test.
  // The null window takes the messages of every window of this thread.
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

// Wine creates no windows without an X display (and first waits some
// twenty seconds for a desktop that never comes): the tests that need
// windows skip then; scripts/test-windows runs them again on a virtual
// display.
bool WineWithoutDisplay() {
  // Without a buffer the call returns the size needed, including the terminating null, and 0 when
  // the variable does not exist. A DISPLAY that is set but empty therefore still counts as a
  // display.
  return test::RunningUnderWine() && ::GetEnvironmentVariableW(L"DISPLAY", nullptr, 0) == 0;
}

// A hidden top-level window for the page templates, which are child dialogs.
class Host {
 public:
  Host() {
    // Leaves m_Window null, which is what TNV_SKIP_WITHOUT_WINDOWS tests; a failed CreateWindowExW
    // ends in the same skip.
    if (WineWithoutDisplay()) return;
    m_Window = ::CreateWindowExW(0, L"Static", L"host", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr,
                                 ::GetModuleHandleW(nullptr), nullptr);
  }
  // Destroying the host also destroys its child and owned windows, so a dialog left behind by a
  // failed ASSERT goes with it.
  ~Host() {
    if (m_Window != nullptr) ::DestroyWindow(m_Window);
  }
  HWND Get() const { return m_Window; }
  // A dialog from the program's template `id`, owned by the host.
  HWND Dialog(int id) const {
    // The dialog is modeless and the call returns at once, with null if the template cannot be
    // loaded; callers assert on that before using it.
    return ::CreateDialogParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), m_Window, PlainDialogProc, 0);
  }

 private:
  HWND m_Window = nullptr;
};

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper
// function it would leave the helper and not the test.
#define TNV_SKIP_WITHOUT_WINDOWS(host)                                                     \
  do {                                                                                     \
    if ((host).Get() == nullptr) GTEST_SKIP() << "no windows can be created (no display)"; \
  } while (0)

// The language is state shared by the whole test program. The destructor sets English, not the
// language that was current before, so guards cannot be nested.
class LanguageGuard {
 public:
  explicit LanguageGuard(std::uint16_t language) { MultiLanguage().SetLanguage(language); }
  ~LanguageGuard() { MultiLanguage().SetLanguage(kLanguageEnglish); }
};

// Yields one test parameter per string table, so a newly added table is tested without a change
// here.
std::vector<std::uint16_t> TableLanguages() {
  std::vector<std::uint16_t> languages;
  for (const StringTable* table : ProgramStrings().m_Tables) languages.push_back(table->m_Language);
  return languages;
}

// Every marker of every template the program shows translated has a text in
// every language (a language without its own text shows the English one).
class TemplateMarkers : public ::testing::TestWithParam<std::uint16_t> {};

// Notes which windows hold a marker before the translation, then reads the same windows again
// afterwards. Each must then hold a text that is neither empty nor still a marker.
TEST_P(TemplateMarkers, EveryMarkerOfEveryTemplateBecomesAText) {
  static const int kTemplates[] = {ids::kPageGeneral, ids::kPageHardlinkIcon, ids::kPageJunctionIcon,
                                   ids::kPageSymlinkIcon, TNV_IDD_SHEET};
  const LanguageGuard language(GetParam());
  const Host host;
  TNV_SKIP_WITHOUT_WINDOWS(host);
  for (int id : kTemplates) {
    SCOPED_TRACE(id);
    HWND dialog = host.Dialog(id);
    ASSERT_NE(dialog, nullptr);
    std::vector<std::pair<HWND, std::u16string>> markers;
    // The dialog itself goes into the list because its caption can be a marker as well.
    markers.emplace_back(dialog, WindowText(dialog, 511));
    for (HWND child : AllChildren(dialog)) markers.emplace_back(child, WindowText(child, 511));
    // Windows without a marker are dropped, since a control that is empty by design would fail the
    // check for a text below.
    std::erase_if(markers, [](const auto& entry) { return !IsTextMarker(entry.second); });
    // Without this check a template that holds no markers would pass with nothing tested.
    EXPECT_FALSE(markers.empty());
    TranslateDialog(dialog);
    for (const auto& [window, marker] : markers) {
      const std::u16string text = WindowText(window, 511);
      EXPECT_FALSE(text.empty()) << U8(marker);
      EXPECT_FALSE(IsTextMarker(text)) << U8(marker);
    }
    ::DestroyWindow(dialog);
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, TemplateMarkers, ::testing::ValuesIn(TableLanguages()),
                         [](const ::testing::TestParamInfo<std::uint16_t>& row) {
                           // Test names may hold only letters, digits and underscores and must be
                           // unique, hence the plain number: 1031 gives "Language1031".
                           return "Language" + std::to_string(row.param);
                         });

class Win32View : public ::testing::Test {
 protected:
  void TearDown() override { MultiLanguage().SetLanguage(kLanguageEnglish); }
  // googletest builds a new fixture object for each test, so each test gets its own host window.
  Host m_Host;
};

TEST_F(Win32View, TranslateWindowLeavesEditFieldsAndComboBoxesAlone) {
  TNV_SKIP_WITHOUT_WINDOWS(m_Host);
  HWND page = m_Host.Dialog(ids::kPageGeneral);
  ASSERT_NE(page, nullptr);
  // User data that looks like a marker, and a marker written in lower case.
  HWND edit = ::CreateWindowExW(0, L"Edit", L"#MLG#10001", WS_CHILD, 0, 0, 50, 12, page, nullptr, nullptr, nullptr);
  // The check box carries the same number as the edit field, so the two differ in class and case.
  // It must become "Smart Move" while the edit field keeps its text, which shows that markers are
  // matched without regard to case.
  HWND lower = ::CreateWindowExW(0, L"Button", L"#mlg#10001", WS_CHILD | BS_AUTOCHECKBOX, 0, 0, 50, 12, page,
                                 nullptr, nullptr, nullptr);
  HWND list = ::GetDlgItem(page, ids::kLanguageList);
  ::SetWindowTextW(list, L"#MLG#10012");
  // If the template used another class here, the check on the list's text below would say nothing
  // about combo boxes.
  ASSERT_EQ(ClassOf(list), u"ComboBox");

  TranslateDialog(page);

  EXPECT_EQ(WindowText(edit, 511), u"#MLG#10001");
  EXPECT_EQ(WindowText(list, 511), u"#MLG#10012");
  EXPECT_EQ(WindowText(lower, 511), u"Smart Move");
  EXPECT_EQ(ItemText(page, ids::kSmartMove, 511), u"Smart Move");
  EXPECT_EQ(ItemText(page, ids::kLocalisationGroup, 511), u"Localisation");
  // The dialog's own caption is translated along with its controls.
  EXPECT_EQ(WindowText(page, 511), u"General");
  ::DestroyWindow(page);
}

TEST_F(Win32View, GermanTextsComeFromTheGermanTable) {
  TNV_SKIP_WITHOUT_WINDOWS(m_Host);
  // 1031 (0x0407) is the Windows language identifier for German. It is set before TranslateDialog,
  // which uses the language current at that moment.
  MultiLanguage().SetLanguage(1031);
  HWND page = m_Host.Dialog(ids::kPageGeneral);
  ASSERT_NE(page, nullptr);
  TranslateDialog(page);
  const std::u16string expected(MultiLanguage().TranslateText(u"#MLG#10012"));
  EXPECT_EQ(ItemText(page, ids::kLogging, 511), expected);
  // The expected text comes from the translator itself, so this check is needed to rule out that
  // both sides are merely the English text.
  EXPECT_NE(expected, u"Logging");
  ::DestroyWindow(page);
}

TEST_F(Win32View, TheVersionComesFromTnvConfigsVersionResource) {
  CModuleVersion version;
  // The version is read from the file of another executable, not from the running test. The fields
  // below mean nothing if this fails, hence the ASSERT.
  ASSERT_TRUE(version.GetFileVersionInfo(U16(TNV_EXE_TnvConfig)));
  EXPECT_EQ(version.m_Signature, kVersionSignature);
  // The shift binds tighter than the OR, so the first number lands in the high word and the second
  // in the low word: 2 and 3 would give 0x00020003.
  EXPECT_EQ(version.m_FileVersionMS, kProgramVersionMajor << 16 | kProgramVersionMinor);
  EXPECT_EQ(version.m_FileVersionLS, kProgramVersionPatch << 16 | kProgramVersionTweak);
  // 0x0409 is English (United States), and code page 1200 below is UTF-16.
  EXPECT_EQ(version.m_Language, 0x0409);
  EXPECT_EQ(version.m_CodePage, 1200);
  EXPECT_EQ(AboutVersionLine(U16(TNV_EXE_TnvConfig)),
            FormatVersionLine(version.m_FileVersionMS, version.m_FileVersionLS));
}

TEST_F(Win32View, AModuleWithoutVersionKeepsTheTemplateText) {
  // The helper carries a manifest but no version resource.
  EXPECT_EQ(AboutVersionLine(U16(TNV_EXE_TnvUacHelper)), kAboutTemplateVersion);
  // A file that does not exist ends in the same fallback text as a module without the resource.
  EXPECT_EQ(AboutVersionLine(u"NoSuchModule.exe"), kAboutTemplateVersion);
}

TEST_F(Win32View, TheBuiltInOverlayIconsLoadAt256Pixels) {
  for (int id : {ids::kHardlinkOverlayIcon, ids::kJunctionOverlayIcon, ids::kSymlinkOverlayIcon}) {
    const UniqueIcon icon = LoadProgramIcon(id, kPreviewLoadPixels);
    ASSERT_NE(icon.Get(), nullptr) << id;
    ICONINFO info{};
    ASSERT_TRUE(::GetIconInfo(icon.Get(), &info));
    // A black-and-white icon has no colour bitmap, only a mask of double height. The width is
    // right in both cases, so only the width is compared.
    BITMAP bitmap{};
    ::GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof(bitmap), &bitmap);
    EXPECT_EQ(bitmap.bmWidth, kPreviewLoadPixels) << id;
    // GetIconInfo creates these bitmaps for the caller; destroying the icon does not free them.
    if (info.hbmColor) ::DeleteObject(info.hbmColor);
    if (info.hbmMask) ::DeleteObject(info.hbmMask);
  }
}

// The sheet as TnvConfig builds it, run without its modal loop.
class Win32Sheet : public ::testing::Test {
 protected:
  void SetUp() override {
    // The probe only finds out whether windows can be created. A skip or a failed ASSERT in SetUp
    // keeps the test body from running, so the tests may rely on m_Window.
    const Host probe;
    TNV_SKIP_WITHOUT_WINDOWS(probe);
    m_App.InitInstance();
    // Set after InitInstance and before Create, so the sheet is built in English whatever language
    // InitInstance left current.
    MultiLanguage().SetLanguage(kLanguageEnglish);
    m_Window = m_App.Sheet().Create();
    ASSERT_NE(m_Window, nullptr);
    Pump();
  }
  void TearDown() override { MultiLanguage().SetLanguage(kLanguageEnglish); }

  HWND Tree() const { return ::GetDlgItem(m_Window, TNV_IDC_PAGE_TREE); }
  // Hides the namespace's function of the same name inside the fixture, which is why the tests
  // below call config::win32::ItemText in full.
  std::string ItemText(HTREEITEM item) const {
    wchar_t text[256] = {};
    TVITEMW data{};
    data.mask = TVIF_TEXT;
    data.hItem = item;
    data.pszText = text;
    data.cchTextMax = 256;
    TreeView_GetItem(Tree(), &data);
    return U8(FromWide(text));
  }
  // Walks the siblings from `item` on and recurses into children, which appear in brackets after
  // their parent. A node "Icon" with children "Hardlink" and "Junction" gives "Icon (Hardlink,
  // Junction)"; a null item gives an empty string.
  std::string Describe(HTREEITEM item) const {
    std::string text;
    for (; item != nullptr; item = TreeView_GetNextSibling(Tree(), item)) {
      if (!text.empty()) text += ", ";
      text += ItemText(item);
      if (HTREEITEM child = TreeView_GetChild(Tree(), item)) text += " (" + Describe(child) + ")";
    }
    return text;
  }

  CTnvConfigApp m_App;
  HWND m_Window = nullptr;
};

TEST_F(Win32Sheet, TheTreeShowsGeneralAndIconWithItsPages) {
  // The Junction page depends on a setting of the machine the test runs on, so the expected tree
  // is chosen from the settings the program loaded.
  const bool junctionPage = (m_App.Program().Store().Settings().gFlags & GF_JUNCTION_OFF) == 0;
  EXPECT_EQ(Describe(TreeView_GetRoot(Tree())), junctionPage ? "General, Icon (Hardlink, Junction, Symbolic Link)"
                                                              : "General, Icon (Hardlink, Symbolic Link)");
  HTREEITEM icon = TreeView_GetNextSibling(Tree(), TreeView_GetRoot(Tree()));
  EXPECT_TRUE(TreeView_GetItemState(Tree(), icon, TVIS_EXPANDED) & TVIS_EXPANDED);
  EXPECT_EQ(U8(WindowText(m_Window, 511)), "Tarnvell Configuration");
  // The first page is shown at once, translated.
  PageDialog* general = m_App.Sheet().PageWindow(0);
  ASSERT_NE(general, nullptr);
  // IsWindowVisible also requires every parent to be visible, so this proves that the sheet itself
  // is shown.
  EXPECT_TRUE(::IsWindowVisible(general->Window()));
  EXPECT_EQ(U8(config::win32::ItemText(general->Window(), ids::kSmartMove, 511)), "Smart Move");
  EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(general->Window(), ids::kSymlinkCreationGroup)));
  EXPECT_EQ(::SendDlgItemMessageW(general->Window(), ids::kLanguageList, CB_GETCOUNT, 0, 0), 17);
}

TEST_F(Win32Sheet, ANodeWithoutAPageShowsTheEmptyPageText) {
  HTREEITEM icon = TreeView_GetNextSibling(Tree(), TreeView_GetRoot(Tree()));
  // The tree sends its selection notification before this call returns, so no Pump is needed
  // before the checks.
  TreeView_SelectItem(Tree(), icon);
  HWND empty = ::GetDlgItem(m_Window, TNV_IDC_EMPTY_PAGE);
  EXPECT_TRUE(::IsWindowVisible(empty));
  EXPECT_EQ(U8(WindowText(empty, 511)), "Select a sub-page");
  EXPECT_FALSE(::IsWindowVisible(m_App.Sheet().PageWindow(0)->Window()));
}

TEST_F(Win32Sheet, AnIconPageIsCreatedWhenSelectedAndShowsItsPreview) {
  // Page windows are created on first selection; until then the slot is null.
  EXPECT_EQ(m_App.Sheet().PageWindow(1), nullptr);
  m_App.Sheet().SelectPage(1);
  // The cast gives null both for a missing page and for one of another type, so one ASSERT covers
  // both.
  auto* page = dynamic_cast<IconPageDialog*>(m_App.Sheet().PageWindow(1));
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(::IsWindowVisible(page->Window()));
  EXPECT_EQ(U8(config::win32::ItemText(page->Window(), 1008, 511)), "Overlay icon for Hardlinks");
  // The button's identifier is kBrowse added to 1008, the identifier used on the line above. The
  // escaped bytes are the UTF-8 form of the ellipsis character.
  EXPECT_EQ(U8(config::win32::ItemText(page->Window(), 1008 + ids::kBrowse, 511)), "Browse\xE2\x80\xA6");
  EXPECT_TRUE(page->PreviewHasIcon());
}

TEST_F(Win32Sheet, TheSystemMenuEndsWithTheAboutEntry) {
  // FALSE returns the window's own copy of the menu; TRUE would reset it to the default and lose
  // the added entry.
  HMENU menu = ::GetSystemMenu(m_Window, FALSE);
  ASSERT_NE(menu, nullptr);
  const int count = ::GetMenuItemCount(menu);
  // Keeps the positions count - 1 and count - 2 used below from becoming negative.
  ASSERT_GE(count, 2);
  EXPECT_EQ(::GetMenuItemID(menu, count - 1), static_cast<UINT>(ids::kSystemCommandAbout));
  wchar_t text[64] = {};
  ::GetMenuStringW(menu, static_cast<UINT>(count - 1), text, 64, MF_BYPOSITION);
  EXPECT_EQ(U8(FromWide(text)), "&About");
  MENUITEMINFOW separator{};
  separator.cbSize = sizeof(separator);
  separator.fMask = MIIM_FTYPE;
  // TRUE makes the second argument a position; a separator is found by its place, not by an
  // identifier.
  ASSERT_TRUE(::GetMenuItemInfoW(menu, static_cast<UINT>(count - 2), TRUE, &separator));
  EXPECT_TRUE(separator.fType & MFT_SEPARATOR);
}

TEST_F(Win32Sheet, TheSheetHasAFixedSize) {
  // WS_THICKFRAME gives a window its sizing border, so without it and the maximize box the user
  // can neither drag nor maximize the sheet.
  const LONG_PTR style = ::GetWindowLongPtrW(m_Window, GWL_STYLE);
  EXPECT_FALSE(style & WS_THICKFRAME);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
}

TEST_F(Win32Sheet, ApplyIsEnabledByAChangeAndCancelClosesTheSheet) {
  HWND apply = ::GetDlgItem(m_Window, TNV_IDC_APPLY);
  // The starting state matters: without it the check after the click could pass on a button that
  // was enabled all along.
  EXPECT_FALSE(::IsWindowEnabled(apply));
  // A click on "Logging" marks the page modified.
  ::SendMessageW(::GetDlgItem(m_App.Sheet().PageWindow(0)->Window(), ids::kLogging), BM_CLICK, 0, 0);
  EXPECT_TRUE(::IsWindowEnabled(apply));
  EXPECT_TRUE(m_App.Program().General().IsModified());
  // Cancel stores nothing and ends the sheet.
  ::PostMessageW(m_Window, WM_CLOSE, 0, 0);
  // The close was only posted, so it takes effect here. Afterwards the sheet object must have
  // dropped its handle and the window itself must be gone.
  Pump();
  EXPECT_EQ(m_App.Sheet().Window(), nullptr);
  EXPECT_FALSE(::IsWindow(m_Window));
}

}  // namespace
}  // namespace tnv::config::win32
