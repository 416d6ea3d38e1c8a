// The bodies of the multi-item records: read and checked whole before the
// command runs, handed to the command as exactly the text that was checked,
// and a damaged one (cut short anywhere, garbled, or asking for a tree to be
// mirrored onto its own ancestor) stops the file with 13 before anything of
// its record runs.
#include "uachelper/record_body.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/text.h"
#include "tests/uachelper/helper_registry_fixture.h"
#include "tests/uachelper/helper_test_support.h"
#include "uachelper/explorer_restart.h"
#include "uachelper/record_loop.h"

namespace tnv {
namespace {

using test::ArgRecord;

// What each body command was handed: its letter and the rest of its input.
struct HandedBody {
  char16_t m_Letter;
  std::u16string m_Text;
};

std::vector<HandedBody>& Handed() {
  static std::vector<HandedBody> handed;
  return handed;
}

template <char16_t Letter>
[[nodiscard]] ErrorCode TakeBody(CommandCall& call) {
  HandedBody body{Letter, {}};
  for (int unit = call.m_Args.Get(); unit != Utf16Reader::kEnd; unit = call.m_Args.Get())
    body.m_Text.push_back(static_cast<char16_t>(unit));
  Handed().push_back(std::move(body));
  return 0;
}

// The multi-item letters, each taking its body as text; they leave the
// result alone, as the drivers do.
const CommandEntry kBodyCommands[] = {
    {u'r', &TakeBody<u'r'>, false}, {u's', &TakeBody<u's'>, false}, {u't', &TakeBody<u't'>, false},
    {u'v', &TakeBody<u'v'>, false}, {u'w', &TakeBody<u'w'>, false},
};

// A job of one anchor with a directory, a file and a link below it.
std::u16string Job(std::u16string_view source, std::u16string_view destination) {
  const std::u16string s(source);
  const std::u16string root = Utf8ToUtf16(std::to_string(s.size()));
  return u"3\n" +                                                          //
         s + u"\"10," + root + u",0,1d9e1c4,a1b2c3d4\n" +                  //
         u"nul\"1d9e1c4,a1b2c3d4,1d9e1c4,a1b2c3d4\n" +                     //
         s + u"/f.txt\"20," + root + u",0,1d9e1c4,a1b2c3d4\n" +            //
         u"1a2b,5,1234abcd,1\n" +                                          //
         s + u"/l\"420," + root + u",0,1d9e1c4,a1b2c3d4\n" +               //
         u"f.txt\"0,0,0,0\n" +                                             //
         u"1\n" + s + u"\"" + std::u16string(destination) + u"\"0,0,0\n" +  //
         u"0\n1234abcd\n0\n0,0\n";
}

constexpr std::u16string_view kNoPlace = u"ffffffff,0,0,0\n";

// A sound body for each multi-item letter.
std::u16string SoundBody(char16_t letter) {
  switch (letter) {
    case u'w': return Job(u"/srv/a", u"/srv/b") + Job(u"/srv/b", u"/srv/a") + std::u16string(kNoPlace);
    case u'v':
      return Job(u"/srv/v/1", u"/srv/v/2") + std::u16string(kNoPlace) + Job(u"/srv/a", u"/srv/v/2") +
             u"/srv/v/2\n";
    default: return Job(u"/srv/a", u"/srv/b") + std::u16string(kNoPlace);
  }
}

std::u16string Record(char16_t letter) {
  return ArgRecord(letter, u"not used", u"not used", u"S-1-22-1-0") + SoundBody(letter);
}

class RecordBodyTest : public test::HelperRegistryTest {
 protected:
  void SetUp() override {
    HelperRegistryTest::SetUp();
    Handed().clear();
  }

  ErrorCode Run(std::u16string text) {
    Handed().clear();
    m_Context.m_Result = kInitialResult;  // each run is a helper run of its own
    ArgumentFile file{Utf16Reader(std::move(text))};
    return RunRecords(file, m_Context, kBodyCommands);
  }

  SettingsStore m_Store{SettingsProgram::Helper};
  test::ScriptedMessageBoxes m_Boxes;
  HelperContext m_Context{m_Store, m_Boxes, SystemProcesses()};
};

constexpr char16_t kLetters[] = {u'r', u's', u't', u'v', u'w'};

TEST_F(RecordBodyTest, EachCommandIsHandedExactlyItsCheckedBody) {
  for (const char16_t letter : kLetters) {
    // The next record follows right after the body.
    EXPECT_EQ(Run(Record(letter) + Record(u's')), kInitialResult);
    ASSERT_EQ(Handed().size(), 2u);
    EXPECT_EQ(Handed()[0].m_Letter, letter);
    EXPECT_EQ(Handed()[0].m_Text, SoundBody(letter));
    EXPECT_EQ(Handed()[1].m_Text, SoundBody(u's'));
  }
}

TEST_F(RecordBodyTest, CrLfBodiesRunAndHandTheirTextUnchanged) {
  std::u16string body = SoundBody(u'v');
  for (std::size_t at = body.find(u'\n'); at != std::u16string::npos; at = body.find(u'\n', at + 2))
    body.insert(at, 1, u'\r');
  EXPECT_EQ(Run(ArgRecord(u'v', u"-", u"-", u"S-1") + body), kInitialResult);
  ASSERT_EQ(Handed().size(), 1u);
  EXPECT_EQ(Handed()[0].m_Text, body);
}

// Every cut of a file of two sound records, at every unit: a cut inside the
// first record runs nothing; a cut right after it runs it alone; a cut inside
// the second runs the first and ends with 13.
TEST_F(RecordBodyTest, EveryCutRunsOnlyTheWholeRecordsBeforeIt) {
  std::size_t cuts = 0;
  for (const char16_t letter : kLetters) {
    const std::u16string first = Record(letter);
    const std::u16string whole = first + Record(letter);
    for (std::size_t cut = 0; cut < whole.size(); ++cut, ++cuts) {
      const ErrorCode result = Run(whole.substr(0, cut));
      const bool atBoundary = cut == 0 || cut == first.size();
      EXPECT_EQ(result, atBoundary ? kInitialResult : kErrInvalidData) << char(letter) << " cut at " << cut;
      EXPECT_EQ(Handed().size(), cut < first.size() ? 0u : 1u) << char(letter) << " cut at " << cut;
      if (HasFailure()) return;
    }
  }
  RecordProperty("cuts", static_cast<int>(cuts));
}

struct DamageCase {
  const char* m_Name;
  char16_t m_Letter;
  std::u16string m_Body;
};

class DamagedBodyTest : public RecordBodyTest, public testing::WithParamInterface<DamageCase> {};

// A sound record first: it has run when the damaged one stops the file.
TEST_P(DamagedBodyTest, StopsTheFileBeforeItsRecordRuns) {
  const std::u16string text =
      Record(u's') + ArgRecord(GetParam().m_Letter, u"-", u"-", u"S-1") + GetParam().m_Body + Record(u't');
  EXPECT_EQ(Run(text), kErrInvalidData);
  ASSERT_EQ(Handed().size(), 1u);
  EXPECT_EQ(Handed()[0].m_Letter, u's');
}

std::u16string With(std::u16string text, std::u16string_view from, std::u16string_view to) {
  const std::size_t at = text.find(from);
  if (at != std::u16string::npos) text.replace(at, from.size(), to);
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, DamagedBodyTest,
    testing::Values(
        DamageCase{"NoWindowLine", u's', Job(u"/srv/a", u"/srv/b")},
        DamageCase{"WindowLineOfThreeNumbers", u's', Job(u"/srv/a", u"/srv/b") + u"ffffffff,0,0\n"},
        DamageCase{"WindowLineWithSign", u's', Job(u"/srv/a", u"/srv/b") + u"-1,0,0,0\n"},
        DamageCase{"OneJobOfAMirror", u'w', Job(u"/srv/a", u"/srv/b") + std::u16string(kNoPlace)},
        DamageCase{"EntryCountTooHigh", u'r', With(SoundBody(u'r'), u"3\n", u"4\n")},
        DamageCase{"RelativeAnchor", u't', With(SoundBody(u't'), u"\"/srv/b\"", u"\"srv/b\"")},
        DamageCase{"TempvaultWithoutTarget", u'v', With(SoundBody(u'v'), u"/srv/v/2\n", u"")},
        DamageCase{"TempvaultWithoutSecondJob", u'v',
                   Job(u"/srv/v/1", u"/srv/v/2") + std::u16string(kNoPlace) + u"/srv/v/2\n"},
        DamageCase{"TempvaultTargetRelative", u'v', With(SoundBody(u'v'), u"/srv/v/2\n", u"v/2\n")},
        DamageCase{"TempvaultTargetEmpty", u'v', With(SoundBody(u'v'), u"/srv/v/2\n", u"\n")},
        DamageCase{"TempvaultTargetTooLong", u'v',
                   With(SoundBody(u'v'), u"/srv/v/2\n", u"/" + std::u16string(8191, u'x') + u"\n")},
        // A tree mirrored onto its own ancestor would be removed with the rest.
        DamageCase{"MirrorSourceInsideDestination", u'w',
                   Job(u"/srv/b/a", u"/srv/b") + Job(u"/srv/b", u"/srv/b/a") + std::u16string(kNoPlace)},
        DamageCase{"TempvaultSourceInsideTheNewBackup", u'v',
                   Job(u"/srv/v/1", u"/srv/v/2") + std::u16string(kNoPlace) + Job(u"/srv/v/2/a", u"/srv/v/2") +
                       u"/srv/v/2\n"}),
    [](const testing::TestParamInfo<DamageCase>& p) { return std::string(p.param.m_Name); });

// Only a source strictly inside its destination is refused: the same folder,
// or the destination inside the source, are left to the operations.
TEST_F(RecordBodyTest, AMirrorOntoItselfOrIntoItsOwnTreeIsNotRefusedHere) {
  for (const std::u16string& body :
       {Job(u"/srv/a", u"/srv/a") + Job(u"/srv/a", u"/srv/a") + std::u16string(kNoPlace),
        Job(u"/srv/a", u"/srv/a/b") + Job(u"/srv/a/b", u"/srv/a") + std::u16string(kNoPlace),
        Job(u"/srv/a2", u"/srv/a") + Job(u"/srv/a", u"/srv/a2") + std::u16string(kNoPlace)}) {
    EXPECT_EQ(Run(ArgRecord(u'w', u"-", u"-", u"S-1") + body), kInitialResult);
    EXPECT_EQ(Handed().size(), 1u);
  }
}

// Links are resolved: a destination named through a link to the source's
// parent still holds the source.
TEST_F(RecordBodyTest, ASourceInsideItsDestinationThroughALinkIsRefused) {
  namespace fs = std::filesystem;
  fs::create_directories(m_Dir / "d" / "s");
  fs::create_directory_symlink(m_Dir / "d", m_Dir / "alias");
  const std::u16string source = U16((m_Dir / "d" / "s").string());
  const std::u16string alias = U16((m_Dir / "alias").string());
  EXPECT_EQ(Run(ArgRecord(u'w', u"-", u"-", u"S-1") + Job(source, alias) + Job(alias, source) +
                std::u16string(kNoPlace)),
            kErrInvalidData);
  EXPECT_TRUE(Handed().empty());
  EXPECT_EQ(Run(ArgRecord(u'v', u"-", u"-", u"S-1") + Job(U16((m_Dir / "old").string()), alias) +
                std::u16string(kNoPlace) + Job(source, alias) + alias + u"\n"),
            kErrInvalidData);
  EXPECT_TRUE(Handed().empty());
}

TEST(ReadRecordBody, ALetterWithoutABodyReadsNothing) {
  Utf16Reader file(std::u16string(u"-k \"a\" \"b\"\n"));
  std::u16string text = u"left over";
  EXPECT_EQ(ReadRecordBody(file, u'k', text), BodyStatus::None);
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(file.Get(), u'-');
}

}  // namespace
}  // namespace tnv
