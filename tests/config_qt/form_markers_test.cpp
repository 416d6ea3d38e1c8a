// Every text marker in every form (and in the Windows view's resource
// script), and every marker the pages set in code, has a text in every
// language's table; the two documented gaps (no "Copy
// Mode" in Dutch and Turkish) show the English text.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>

#include <set>
#include <string>

#include "config/config_program.h"
#include "config/multi_language.h"
#include "config/prop_page_icon.h"
#include "config/qt/qt_text.h"
#include "config/string_tables.h"
#include "platform/text.h"

namespace tnv::config {
namespace {

// Gathers the text markers from the form files, the Windows resource script and the captions held
// in code, then looks each one up in each language table. The files are read from the source tree
// whose path was set at build time, not from a built program. Each marker keeps the name of its
// source, so a failure can say where a missing id is used. The list is built anew for each table.
struct Marker {
  std::string m_Where;
  std::u16string m_Text;
};

std::vector<Marker> AllMarkers() {
  std::vector<Marker> markers;
  const QDir forms(QStringLiteral(TNV_SOURCE_DIR "/config/qt/forms"));
  for (const QString& name : forms.entryList({QStringLiteral("*.ui")}, QDir::Files, QDir::Name)) {
    QFile file(forms.filePath(name));
    if (!file.open(QIODevice::ReadOnly)) continue;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
      if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QStringLiteral("string")) {
        // Reading the element's text also moves the reader to its end tag. Plain strings are left
        // out, as they need no table entry.
        const std::u16string text = qt::FromQString(xml.readElementText());
        if (IsTextMarker(text)) markers.push_back({name.toStdString(), text});
      }
    }
  }
  // The Windows view's templates: every quoted marker of the script.
  QFile script(QStringLiteral(TNV_SOURCE_DIR "/config/win32/TnvConfig.rc"));
  if (script.open(QIODevice::ReadOnly)) {
    const QString text = QString::fromUtf8(script.readAll());
    const QString prefix = QStringLiteral("\"#MLG#");
    // Searching on from at + 1 steps past the quote just found, so the loop comes to an end.
    for (qsizetype at = text.indexOf(prefix); at >= 0; at = text.indexOf(prefix, at + 1)) {
      const qsizetype end = text.indexOf(QLatin1Char('"'), at + 1);
      // For "#MLG#10013" found at 0, the closing quote is at 11, so ten characters are taken. The
      // prefix without its quote is five long, and the digits start there.
      const QString marker = text.mid(at + 1, end - at - 1);
      bool number = false;
      (void)marker.mid(prefix.size() - 1).toUInt(&number);  // "#MLG#<id>" in a comment is no marker
      // A missing closing quote gives -1 and fails the first condition.
      if (end > at && number) markers.push_back({"TnvConfig.rc", qt::FromQString(marker)});
    }
  }
  for (const IconPageDesign* design : {&kHardlinkIconPage, &kJunctionIconPage, &kSymlinkIconPage}) {
    markers.push_back({"icon page design", std::u16string(design->m_Title)});
    markers.push_back({"icon page design", std::u16string(design->m_OverlayCheck)});
  }
  for (std::u16string_view caption : {kSheetCaption, kEmptyPageText, kAboutEntry, kOkButton, kCancelButton, kApplyButton})
    markers.push_back({"sheet", std::u16string(caption)});
  return markers;
}

TEST(FormMarkers, TheFormsCarryMarkersOnly) {
  const std::vector<Marker> markers = AllMarkers();
  std::set<std::string> forms;
  for (const Marker& marker : markers) forms.insert(marker.m_Where);
  EXPECT_TRUE(forms.count("general_page.ui"));
  EXPECT_TRUE(forms.count("icon_page.ui"));
  EXPECT_TRUE(forms.count("TnvConfig.rc"));
  // An empty or short list would let the table test pass without checking much.
  EXPECT_GE(markers.size(), 30u);
}

class MarkersInEveryTable : public ::testing::TestWithParam<const StringTable*> {};

TEST_P(MarkersInEveryTable, EveryMarkerHasAText) {
  const StringTable& table = *GetParam();
  CMultiLanguage language;
  language.SetLanguage(table.m_Language);
  for (const Marker& marker : AllMarkers()) {
    const std::uint32_t id = MarkerId(marker.m_Text);
    const bool documentedGap = id == 10086 && (table.m_Language == 19 || table.m_Language == 1055);
    if (documentedGap) {
      EXPECT_EQ(U8(language.TranslateText(marker.m_Text)), "Copy Mode");
      continue;
    }
    // Asks the table itself: TranslateText would answer a missing string with the English one and
    // hide the gap.
    EXPECT_FALSE(table.Find(id).empty()) << U8(marker.m_Text) << " in " << marker.m_Where;
  }
}

INSTANTIATE_TEST_SUITE_P(AllTables, MarkersInEveryTable, ::testing::ValuesIn(ProgramStrings().m_Tables),
                         [](const auto& param) { return "Language" + std::to_string(param.param->m_Language); });

}  // namespace
}  // namespace tnv::config
