// Prepare on a million synthetic entries: the partitions, the hard-link sort
// and the work estimate of a smart copy.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

#include "engine/model/file_info_container.h"
#include "engine/plan/prepare.h"

namespace {

// 1,000,000 entries: 5% directories, 1% links, 2% unrolled links, the rest
// files of which a fifth are names of hard-link groups of 2 to 4 names.
std::unique_ptr<tnv::FileInfoContainer> MakeContainer(std::size_t count) {
  auto c = std::make_unique<tnv::FileInfoContainer>();
  std::mt19937_64 rng(42);
  std::u16string path = u"/bench/tree/";
  std::uint64_t groupIndex = 0;
  int groupLeft = 0;
  for (std::size_t i = 0; i < count; ++i) {
    tnv::FileInfo* e = c->NewEntry();
    path.resize(12);
    path += std::u16string(u"d") + static_cast<char16_t>(u'a' + i % 26) + u"/f";
    for (std::size_t v = i; v != 0; v /= 10) path += static_cast<char16_t>(u'0' + v % 10);
    e->m_Path.Assign(path);
    e->m_RootLength = 11;
    const unsigned kind = static_cast<unsigned>(rng() % 100);
    if (kind < 5) {
      e->m_Attributes = tnv::kAttrDirectory;
    } else if (kind < 6) {
      e->m_Attributes = tnv::kAttrReparsePoint;
    } else {
      e->m_Attributes = kind < 8 ? tnv::ATTR_UNROLLED : tnv::kAttrNormal;
      e->m_VolumeSerial = 0x1234;
      e->m_FileSize = rng() % 100000;
      if (groupLeft > 0) {
        e->m_FileIndex = groupIndex;
        --groupLeft;
      } else if (rng() % 100 < 8) {
        groupIndex = rng() % 100000000000ULL;
        e->m_FileIndex = groupIndex;
        groupLeft = static_cast<int>(1 + rng() % 3);
      } else {
        e->m_FileIndex = rng() % 100000000000ULL;
      }
    }
    c->AddEntry(e);
  }
  return c;
}

void BM_PrepareMillion(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto c = MakeContainer(1000000);
    tnv::CopyStatistics statistics;
    tnv::ProgressCounters estimate;
    state.ResumeTiming();
    benchmark::DoNotOptimize(tnv::Prepare(*c, tnv::kOpSmartCopy, statistics, &estimate));
    state.PauseTiming();
    c.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PrepareMillion)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
