// Wine runs the Windows build in CI. It implements files, hard links, the
// registry, directory queries, processes and console programs faithfully, but
// fakes or lacks symbolic links, junctions, mount points, named streams, EAs,
// sparse ranges, compression, encryption, creation times and security
// descriptors: tests of those skip under Wine (they run on real Windows).
#pragma once

namespace tnv::test {

// True when this Windows program runs under Wine (ntdll exports
// wine_get_version there); always false on other platforms.
bool RunningUnderWine();

}  // namespace tnv::test

// Skips the current test under Wine, naming what Wine does not do faithfully.
#define TNV_SKIP_UNDER_WINE(what)                                           \
  do {                                                                      \
    if (::tnv::test::RunningUnderWine()) GTEST_SKIP() << "Wine fakes " << (what); \
  } while (0)
