// Hard links of a clone made ahead on helper threads. A large clone spends
// nearly all its time in the file system's link call, one name after the
// other, and the names do not depend on each other: helper threads make them
// in parallel, chunk by chunk, while the worker goes through the range in its
// own order and only counts, logs and records what each link gave. The
// worker waits for a chunk a helper is still making, and makes a chunk no
// helper has taken yet itself, so it never waits for a helper that has not
// begun.
//
// Only entries whose answer cannot depend on the order in which the links
// are made are taken ahead: plain hard-link clones (not the symbolic-link
// clone, not a plan, not a group that the link-limit copy takes), below
// destination roots that all exist already and lie apart from each other (so
// no two entries share a destination name and no root is made on the way).
// All the names of one file are made by one thread in the worker's order, so
// that where the file system's link limit refuses some of them, it refuses
// the same ones; that needs file indexes that are identities, which a file
// on a foreign volume and a file numbered alone (link count 1, see
// NumberFilesAlone) do not have. Every other entry the worker handles
// itself, in its turn, exactly as without helpers.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/destination/destination_tree.h"
#include "engine/destination/entry_destination.h"
#include "engine/model/file_info_container.h"
#include "engine/plan/prepare.h"
#include "platform/error_codes.h"
#include "platform/worker_thread.h"

namespace tnv {

// Whether the clone copies `entry` once instead of linking it, because its
// source file cannot take that many more links (m_Flags bit 0x1000); the
// next m_GroupSize - 1 entries, its group, are then linked to the copy.
inline bool NeedsLinkLimitCopy(const FileInfoContainer& c, const FileInfo& entry) {
  return (c.m_Flags & kFlagFindFirstFileWalk) != 0 &&
         static_cast<std::uint64_t>(entry.LinkCount()) + entry.m_GroupSize > c.m_MaxLinks;
}

// Ranges shorter than this are cloned by the worker alone: starting helpers
// costs more than they would save.
inline constexpr std::size_t kLinkAheadMinimum = 2048;

class LinkAhead {
 public:
  // Starts the helpers for [first, last) when the range qualifies (see above)
  // and the machine has a processor to spare; `capacity` is the size of the
  // clone's path buffer. `minimum` is the shortest range worth helpers.
  LinkAhead(FileInfoContainer& c, EntryIterator first, EntryIterator last, std::size_t capacity,
            std::size_t minimum = kLinkAheadMinimum);
  ~LinkAhead();  // lets the helpers finish their chunks and joins them
  LinkAhead(const LinkAhead&) = delete;
  LinkAhead& operator=(const LinkAhead&) = delete;

  bool Active() const { return m_Chunks != 0; }

  // The answer of the link of the range's `index`-th entry, made ahead; none
  // when the worker makes that link itself. Indexes are asked for in
  // ascending order, on the worker's thread only.
  [[nodiscard]] std::optional<ErrorCode> Take(std::size_t index);

  // Helper threads started (0 when inactive or none could be started).
  std::size_t Helpers() const { return m_Threads.size(); }

 private:
  // The answer slot of an entry the worker handles itself.
  static constexpr ErrorCode kNotAhead = 0xFFFFFFFF;
  // A chunk ends at the first file after this many entries.
  static constexpr std::size_t kChunk = 256;

  bool Qualifies(std::size_t minimum);
  void Serve();                     // a helper's loop: takes chunks until none is left
  void MakeChunk(std::size_t chunk, EntryDestination& path);
  void EnsureDone(std::size_t chunk);

  const FileInfoContainer& m_C;
  DestinationTree& m_Tree;  // where the links are made
  const EntryIterator m_First;
  const std::size_t m_Count;
  const std::size_t m_Capacity;
  std::vector<std::uint8_t> m_Ahead;  // per entry: 1 when taken ahead; fixed before the helpers start
  std::vector<ErrorCode> m_Answers;   // per entry taken ahead: the link's answer, or kNotAhead
  std::vector<std::size_t> m_ChunkStart;  // first entry of each chunk, then the range's end
  std::size_t m_Chunks = 0;
  std::size_t m_Cursor = 0;  // the chunk of the entry the worker asked for last
  std::atomic<std::size_t> m_Next{0};  // the first chunk no one has taken
  std::unique_ptr<std::atomic<bool>[]> m_Done;
  bool m_CursorDone = false;  // the worker has seen that chunk done
  std::mutex m_Mutex;
  std::condition_variable m_ChunkDone;
  std::unique_ptr<EntryDestination> m_Own;  // the worker's path when it makes a chunk itself
  std::vector<std::unique_ptr<platform::WorkerThread>> m_Threads;
};

}  // namespace tnv
