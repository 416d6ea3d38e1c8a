// The content copier as a command, for bench/copy_file_bench.py to time
// against `cp --preserve=all`:
//   copy_file_bench file SOURCE DESTINATION   one file
//   copy_file_bench tree SOURCE DESTINATION   every file of a flat folder into
//                                             a new folder
// Flags as the tree copy passes them in backup mode (content, attributes,
// extended attributes, security and all three times), which is what
// `cp --preserve=all` keeps too.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/copy/copy_file_full.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kFlags = 0x01D1;

int CopyOne(const fs::path& from, const fs::path& to, tnv::SecurityBuffer& security) {
  tnv::FailureList errors;
  const tnv::ErrorCode result = tnv::CopyFileFull(tnv::Utf8ToUtf16(from.string()), tnv::Utf8ToUtf16(to.string()),
                                                  nullptr, nullptr, nullptr, kFlags, security, 0, errors);
  if (result != 0) {
    std::fprintf(stderr, "copy of %s failed: %u\n", from.c_str(), result);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s file|tree SOURCE DESTINATION\n", argv[0]);
    return 2;
  }
  tnv::SecurityBuffer security(tnv::kInitialSecurityBufferSize);
  const fs::path source = argv[2];
  const fs::path destination = argv[3];
  if (std::strcmp(argv[1], "file") == 0) return CopyOne(source, destination, security);
  std::error_code ec;
  fs::create_directory(destination, ec);
  if (ec) {
    std::fprintf(stderr, "cannot make %s\n", destination.c_str());
    return 1;
  }
  int failures = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(source))
    failures += CopyOne(entry.path(), destination / entry.path().filename(), security);
  tnv::FailureList errors;
  (void)tnv::CopyFileFull(tnv::Utf8ToUtf16(source.string()), tnv::Utf8ToUtf16(destination.string()), nullptr, nullptr,
                          nullptr, tnv::FCOPY_DIRECTORY | tnv::FCOPY_SECURITY | tnv::FCOPY_ANY_TIME, security, 0,
                          errors);  // the folder's own attributes and times, as cp keeps them
  return failures == 0 ? 0 : 1;
}
