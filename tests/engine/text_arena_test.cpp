#include "engine/model/text_arena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/model/entry_text.h"
#include "engine/model/file_info_container.h"
#include "engine/plan/prepare.h"

namespace tnv {
namespace {

std::u16string TextNumber(std::size_t i) {
  std::u16string text = u"/tree/";
  text.append(i % 50, u'x');
  for (std::size_t n = i; n != 0; n /= 10) text.push_back(static_cast<char16_t>(u'0' + n % 10));
  return text;
}

// Texts spread over many blocks all stay what they were, NUL-terminated and
// aligned so that a handle's tag bit stays free.
TEST(TextArena, TextsStayValidAcrossBlocks) {
  TextArena arena;
  std::vector<char16_t*> placed;
  for (std::size_t i = 0; i < 20000; ++i) placed.push_back(arena.Copy(TextNumber(i)));
  for (std::size_t i = 0; i < placed.size(); ++i) {
    const std::u16string expected = TextNumber(i);
    ASSERT_EQ(EntryText::ViewOf(placed[i]), expected) << i;
    EXPECT_EQ(placed[i][expected.size()], u'\0');
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(placed[i]) % 4, 0u);
  }
  EXPECT_GT(arena.CapacityUnits(), 0u);
  arena.Release();
  EXPECT_EQ(arena.CapacityUnits(), 0u);
}

TEST(TextArena, EmptyTextIsNoneAndALongTextGetsItsOwnBlock) {
  TextArena arena;
  EXPECT_EQ(arena.Copy(u""), nullptr);
  const std::u16string small = u"/a";
  char16_t* before = arena.Copy(small);
  const std::u16string huge(300000, u'h');
  char16_t* big = arena.Copy(huge);
  char16_t* after = arena.Copy(small);
  EXPECT_EQ(EntryText::ViewOf(big), huge);
  EXPECT_EQ(EntryText::ViewOf(before), small);
  EXPECT_EQ(EntryText::ViewOf(after), small);
}

// A handle holding an arena text leaves it to the arena (the sanitizer build
// sees a wrong free) and takes a text of its own when assigned.
TEST(TextArena, HandleLeavesArenaTextsToTheArena) {
  TextArena arena;
  {
    EntryText text;
    text.Adopt(arena.Copy(u"/in/arena"));
    EXPECT_EQ(text.View(), u"/in/arena");
    text.Assign(u"/on/heap");
    EXPECT_EQ(text.View(), u"/on/heap");
    text.Adopt(arena.Copy(u"/again"));
    EXPECT_EQ(text.Size(), 6u);
  }
  EntryText::Free(arena.Copy(u"/freed/by/nobody"));
}

// Entries made with their path keep it beside them; renaming one (as Rebase
// does) and clearing the container free each text once.
TEST(TextArena, ContainerEntriesWithPathsIndexAndClear) {
  FileInfoContainer c;
  for (std::size_t i = 0; i < 3000; ++i) c.AddEntry(c.NewEntry(TextNumber(i)));
  c.m_Entries[7]->m_Path.Assign(u"/renamed");
  BuildPathIndex(c);
  EXPECT_EQ(FindByPath(c, TextNumber(2999)), c.m_Entries[2999]);
  EXPECT_EQ(FindByPath(c, u"/renamed"), c.m_Entries[7]);
  EXPECT_EQ(c.NewEntry(u"")->m_Path.Empty(), true);
  EXPECT_EQ(c.Clear(), 0);
  FileInfo* again = c.NewEntry(u"/after/clear");
  EXPECT_EQ(again->m_Path.View(), u"/after/clear");
}

}  // namespace
}  // namespace tnv
