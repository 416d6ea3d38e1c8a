// The running system's version, read once by the helper at start-up and kept
// for the link primitives, which choose a system call's behaviour by the
// major version.
#pragma once

#include <cstdint>
#include <string>

namespace tnv::platform {

struct OsVersionInfo {
  std::uint32_t m_MajorVersion = 0;
  std::uint32_t m_MinorVersion = 0;
  std::uint32_t m_BuildNumber = 0;
  std::uint32_t m_PlatformId = 0;
  std::u16string m_Description;  // the service-pack text; on Linux the kernel's name and release
};

// The version, queried on the first call and kept for the process.
//
// On Linux the numbers are those of the Windows release whose behaviour the
// backend provides (10.0, the NT platform): the readers ask "which system
// behaviour applies", and the Linux backend offers that of the newest
// supported system whatever the kernel's own numbering.
const OsVersionInfo& RunningOsVersion();

}  // namespace tnv::platform
