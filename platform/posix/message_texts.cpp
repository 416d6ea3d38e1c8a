#include "platform/message_texts.h"

#include "platform/file.h"
#include "platform/process.h"
#include "platform/text.h"

namespace tnv::platform {
namespace {

// A string table is a few kilobytes; anything far larger is not one.
constexpr std::uint64_t kMaxTableBytes = 4u << 20;

std::u16string ModuleTablePath(std::u16string_view moduleName) {
  std::u16string path;
  if (moduleName.find(u'/') == std::u16string_view::npos) {
    path = CurrentProgramPath();
    const std::size_t slash = path.rfind(u'/');
    path.resize(slash == std::u16string::npos ? 0 : slash + 1);
  }
  path += moduleName;
  path += u".strings";
  return path;
}

}  // namespace

std::unique_ptr<MessageModule> LoadMessageModule(std::u16string_view moduleName) {
  FileHandle file;
  if (OpenFile(ModuleTablePath(moduleName), OpenMode::Read, file) != kErrSuccess) return nullptr;
  std::uint64_t size = 0;
  if (file.Size(size) != kErrSuccess || size > kMaxTableBytes) return nullptr;
  std::string bytes;
  char chunk[16384];
  for (;;) {
    std::size_t got = 0;
    if (file.Read(chunk, sizeof(chunk), got) != kErrSuccess) return nullptr;
    if (got == 0) break;
    bytes.append(chunk, got);
    if (bytes.size() > kMaxTableBytes) return nullptr;
  }
  return StringTableModule::FromText(bytes);
}

}  // namespace tnv::platform
