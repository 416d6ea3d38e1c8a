// Sets bits of a container's option words, as a job that carried them would
// set them: the words are decoded into the container's options once more.
#pragma once

#include <cstdint>

#include "engine/model/file_info_container.h"

namespace tnv::test {

inline void AddJobFlags(FileInfoContainer& c, std::uint32_t flags, std::uint32_t flags2 = 0) {
  c.m_Options = JobOptions::Decode(c.m_Options.Flags() | flags, c.m_Options.Flags2() | flags2);
}

}  // namespace tnv::test
