// Views mapped into a batch read what their files hold, wherever the batch
// lays them, and are given back together.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/address_space.h"
#include "platform/file.h"
#include "platform/mapped_view.h"
#include "platform/text.h"
#include "tests/support/test_support.h"

namespace tnv::platform {
namespace {

// A file opened and mapped whole, as duplicate merging holds it.
struct OpenedFile {
  FileHandle m_File;
  FileMapping m_Mapping;
  std::uint64_t m_Size = 0;
};

class ViewBatchTest : public ::testing::Test {
 protected:
  void Open(const std::string& name, const std::string& content, OpenedFile& out) {
    const std::string path = (m_Temp / name).string();
    test::WriteBytes(path, content);
    ASSERT_EQ(OpenFileForMapping(Utf8ToUtf16(path), out.m_File, out.m_Size), kErrSuccess);
    ASSERT_EQ(CreateReadOnlyMapping(out.m_File, out.m_Size, out.m_Mapping), kErrSuccess);
  }
  static std::string Bytes(const MappedView& view) {
    return std::string(reinterpret_cast<const char*>(view.Data()), view.Length());
  }
  static std::string Content(std::size_t length, char seed) {
    std::string s(length, '\0');
    for (std::size_t i = 0; i < length; ++i) s[i] = static_cast<char>(seed + static_cast<char>(i % 61));
    return s;
  }

  test::TempDir m_Temp;
  const std::size_t m_Page = QueryAddressSpace().m_AllocationGranularity;
};

TEST_F(ViewBatchTest, ViewsOfManyFilesReadTheirOwnBytesUntilTheBatchGivesThemBack) {
  const std::string one = Content(1, 'a');
  const std::string two = Content(m_Page + 5, 'b');
  const std::string three = Content(3 * m_Page, 'c');
  OpenedFile a, b, c;
  Open("a", one, a);
  Open("b", two, b);
  Open("c", three, c);
  ViewBatch batch;
  MappedView va, vb, vc, vcTail;
  ASSERT_EQ(batch.Map(a.m_Mapping, 0, 1, false, va), kErrSuccess);
  ASSERT_EQ(batch.Map(b.m_Mapping, 0, b.m_Size, true, vb), kErrSuccess);
  ASSERT_EQ(batch.Map(c.m_Mapping, 0, m_Page, false, vc), kErrSuccess);
  ASSERT_EQ(batch.Map(c.m_Mapping, m_Page, 2 * m_Page, true, vcTail), kErrSuccess);
  EXPECT_EQ(Bytes(va), one);
  EXPECT_EQ(Bytes(vb), two);
  EXPECT_EQ(Bytes(vc), three.substr(0, m_Page));
  EXPECT_EQ(Bytes(vcTail), three.substr(m_Page));
  FillView(vb);  // only a hint: the bytes stay what they are
  EXPECT_EQ(Bytes(vb), two);
  EXPECT_GE(batch.HeldBytes(), 1 + b.m_Size + c.m_Size);

  // A view of the batch only forgets its range; the batch gives it back.
  EXPECT_EQ(va.Unmap(), kErrSuccess);
  EXPECT_FALSE(va.IsMapped());
  EXPECT_EQ(batch.ReleaseAll(), kErrSuccess);
  EXPECT_EQ(batch.HeldBytes(), 0u);
  for (MappedView* view : {&vb, &vc, &vcTail}) EXPECT_EQ(view->Unmap(), kErrSuccess);

  // The batch serves again after it gave everything back.
  MappedView again;
  ASSERT_EQ(batch.Map(b.m_Mapping, m_Page, 5, false, again), kErrSuccess);
  EXPECT_EQ(Bytes(again), two.substr(m_Page));
}

// A view longer than the address space the batch takes at a time gets room
// of its own; a sparse file keeps the test small on disk.
TEST_F(ViewBatchTest, ViewLongerThanTheBatchsRoomIsMappedToo) {
  const std::string path = (m_Temp / "large").string();
  const std::uint64_t size = (80u << 20) + 3;
  {
    std::ofstream out(path, std::ios::binary);
    out.seekp(static_cast<std::streamoff>(size - 3));
    out.write("end", 3);
  }
  OpenedFile large, small;
  ASSERT_EQ(OpenFileForMapping(Utf8ToUtf16(path), large.m_File, large.m_Size), kErrSuccess);
  ASSERT_EQ(CreateReadOnlyMapping(large.m_File, large.m_Size, large.m_Mapping), kErrSuccess);
  Open("small", "xyz", small);
  ViewBatch batch;
  MappedView first, whole;
  ASSERT_EQ(batch.Map(small.m_Mapping, 0, 3, false, first), kErrSuccess);
  ASSERT_EQ(batch.Map(large.m_Mapping, 0, size, false, whole), kErrSuccess);
  EXPECT_EQ(std::memcmp(whole.Data() + size - 3, "end", 3), 0);
  EXPECT_EQ(whole.Data()[0], 0);
  EXPECT_EQ(Bytes(first), "xyz");
  EXPECT_EQ(batch.ReleaseAll(), kErrSuccess);
}

// Views of several megabytes, at offsets in and out of step with the large
// pages, after a small view that puts the batch's next address off step.
TEST_F(ViewBatchTest, LongViewsAtAnyOffsetReadTheirBytes) {
  const std::string content = Content(5u << 20, 'm');
  OpenedFile small, large;
  Open("small", "s", small);
  Open("large", content, large);
  ViewBatch batch;
  MappedView first, inStep, offStep;
  ASSERT_EQ(batch.Map(small.m_Mapping, 0, 1, false, first), kErrSuccess);
  ASSERT_EQ(batch.Map(large.m_Mapping, 2u << 20, 3u << 20, true, inStep), kErrSuccess);
  ASSERT_EQ(batch.Map(large.m_Mapping, m_Page, (3u << 20) + 7, true, offStep), kErrSuccess);
  EXPECT_EQ(Bytes(first), "s");
  EXPECT_TRUE(Bytes(inStep) == content.substr(2u << 20, 3u << 20));
  EXPECT_TRUE(Bytes(offStep) == content.substr(m_Page, (3u << 20) + 7));
  EXPECT_EQ(batch.ReleaseAll(), kErrSuccess);
}

TEST_F(ViewBatchTest, RangesPastTheMappingAreRefusedAsForASingleView) {
  OpenedFile f;
  Open("f", Content(m_Page + 10, 'x'), f);
  ViewBatch batch;
  MappedView view;
  EXPECT_EQ(batch.Map(f.m_Mapping, 0, f.m_Size + 1, false, view), kErrAccessDenied);
  EXPECT_EQ(batch.Map(f.m_Mapping, m_Page, 0, false, view), kErrAccessDenied);
  EXPECT_FALSE(view.IsMapped());
  EXPECT_EQ(batch.HeldBytes(), 0u);
  FileMapping closed;
  EXPECT_EQ(batch.Map(closed, 0, 1, false, view), kErrInvalidHandle);
}

}  // namespace
}  // namespace tnv::platform
