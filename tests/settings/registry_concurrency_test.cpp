// Several processes writing one hive at once: nothing is lost and no reader
// ever sees part of a value.
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "platform/registry.h"
#include "tests/settings/registry_test_env.h"

namespace tnv::test {
namespace {

using platform::RegistryAccess;
using platform::RegistryHive;
using platform::RegistryKey;
using platform::RegistryView;


// Starts one child process per body; all begin together when the pipe closes.
// Returns the exit codes.
std::vector<int> RunTogether(const std::vector<std::function<int()>>& bodies) {
  // The pipe is a starting gate: nobody writes to it. Each child closes its own write end and
  // blocks in read, which gives 0 (end of file) only once the last write end, the parent's, is
  // closed after the fork loop.
  int gate[2];
  // The empty result never equals the callers' vector of one zero per body, so a failed pipe fails
  // the test.
  if (::pipe(gate) != 0) return {};
  std::vector<pid_t> children;
  for (const auto& body : bodies) {
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(gate[1]);
      char byte;
      while (::read(gate[0], &byte, 1) < 0 && errno == EINTR) {
      }
      ::_exit(body());
    }
    children.push_back(child);
  }
  ::close(gate[0]);
  ::close(gate[1]);
  std::vector<int> codes;
  // Waiting in fork order keeps codes[i] the result of bodies[i].
  for (pid_t child : children) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal has no exit code; -1 can't be mistaken for a code a body
    // returned.
    codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  }
  return codes;
}

// Each process and index gives a name of its own, so writers never overwrite one another and a
// missing value is a lost write.
std::u16string ValueName(int process, int index) {
  return U16(Numbered(Numbered("p", process) + "_", index));
}

using RegistryConcurrency = RegistryTestEnv;

TEST_F(RegistryConcurrency, ManyWritersIntoAHiveThatDoesNotExistYetLoseNothing) {
  constexpr int kProcesses = 8;
  constexpr int kValues = 15;
  std::vector<std::function<int()>> bodies;
  for (int p = 0; p < kProcesses; ++p) {
    // A failed EXPECT in a forked child would be recorded in the child's memory alone, so bodies
    // report by exit code: 10 for the create, 11 for the write.
    bodies.push_back([p] {
      for (int i = 0; i < kValues; ++i) {
        // A fresh create each time: hive file, tables and key are made by
        // whichever process comes first.
        RegistryKey key;
        if (platform::CreateRegistryKey(RegistryHive::CurrentUser, kKey, RegistryView::Default, key) != 0) return 10;
        if (key.SetDwordValue(ValueName(p, i), static_cast<std::uint32_t>(p * 1000 + i)) != 0) return 11;
      }
      return 0;
    });
  }
  const std::vector<int> codes = RunTogether(bodies);
  EXPECT_EQ(codes, std::vector<int>(kProcesses, 0));

  RegistryKey key;
  ASSERT_EQ(platform::OpenRegistryKey(RegistryHive::CurrentUser, kKey, RegistryAccess::Read, RegistryView::Default,
                                      key),
            0u);
  std::vector<platform::RegistryValue> values;
  ASSERT_EQ(key.EnumerateValues(values), 0u);
  // 8 processes with 15 values each make 120.
  EXPECT_EQ(values.size(), static_cast<std::size_t>(kProcesses * kValues));
  for (int p = 0; p < kProcesses; ++p) {
    for (int i = 0; i < kValues; ++i) {
      // The number tells who wrote it: process 3, index 7 stores 3007.
      EXPECT_EQ(Get(RegistryHive::CurrentUser, kKey, ValueName(p, i)).Dword(), static_cast<std::uint32_t>(p * 1000 + i));
    }
  }
}

TEST_F(RegistryConcurrency, ReadersSeeOneWholeValueOrTheOther) {
  const std::u16string shortText = u"short";
  const std::u16string longText(8000, u'L');
  // Written before the fork, since the bodies open the key without creating it and readers need a
  // value from their first query.
  PutString(RegistryHive::CurrentUser, kKey, u"Text", shortText);

  // The stored form of a string: low byte first, then two zero bytes. "short" gives 12 bytes, the
  // long text 16002.
  auto bytesOf = [](const std::u16string& text) {
    std::vector<std::uint8_t> bytes;
    for (char16_t c : text) {
      bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
      bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    bytes.insert(bytes.end(), {0, 0});
    return bytes;
  };
  const std::vector<std::uint8_t> shortBytes = bytesOf(shortText);
  const std::vector<std::uint8_t> longBytes = bytesOf(longText);

  std::vector<std::function<int()>> bodies;
  for (int w = 0; w < 2; ++w) {
    bodies.push_back([&, w] {
      RegistryKey key;
      if (platform::OpenRegistryKey(RegistryHive::CurrentUser, kKey, RegistryAccess::ReadWrite,
                                    RegistryView::Default, key) != 0)
        return 10;
      for (int i = 0; i < 30; ++i) {
        // The writers run in opposite phase: at i = 0 writer 0 stores the long text and writer 1
        // the short one, then they swap on each pass.
        if (key.SetStringValue(u"Text", (i + w) % 2 == 0 ? longText : shortText) != 0) return 11;
      }
      return 0;
    });
  }
  for (int r = 0; r < 3; ++r) {
    bodies.push_back([&] {
      RegistryKey key;
      if (platform::OpenRegistryKey(RegistryHive::CurrentUser, kKey, RegistryAccess::Read, RegistryView::Default,
                                    key) != 0)
        return 20;
      std::vector<std::uint8_t> buffer(longBytes.size());
      for (int i = 0; i < 150; ++i) {
        std::uint32_t type = 0;
        // QueryValue takes the capacity in size and leaves the value's length there, so it is set
        // afresh on each pass; otherwise a short read would leave room for just 12 bytes.
        auto size = static_cast<std::uint32_t>(buffer.size());
        if (key.QueryValue(u"Text", type, buffer.data(), size) != 0 || type != platform::kRegSz) return 21;
        // Only the first size bytes belong to this read; the rest may be left from a longer one.
        const std::vector<std::uint8_t> got(buffer.begin(), buffer.begin() + size);
        if (got != shortBytes && got != longBytes) return 22;
      }
      return 0;
    });
  }
  EXPECT_EQ(RunTogether(bodies), std::vector<int>(bodies.size(), 0));
}

}  // namespace
}  // namespace tnv::test
