#include "platform/message_texts.h"

#include <vector>

#include "platform/file.h"
#include "platform/process.h"
#include "platform/text.h"

namespace tnv::platform {
namespace {

// A string table is a few kilobytes; anything far larger is not one.
constexpr std::uint64_t kMaxTableBytes = 4u << 20;

// Where a module's table is looked for: a name with a separator is the path
// itself; a bare name lies beside the running program (the build tree, or
// any folder the programs were copied to), else in the data folder of an
// installation, found from the program's own folder (so that a package
// installed under another prefix, or into a staging folder, finds it) and
// then at the folder configured at build time.
std::vector<std::u16string> ModuleTablePaths(std::u16string_view moduleName) {
  const std::u16string file = std::u16string(moduleName) + u".strings";
  if (moduleName.find(u'/') != std::u16string_view::npos) return {file};
  std::u16string folder = CurrentProgramPath();
  const std::size_t slash = folder.rfind(u'/');
  folder.resize(slash == std::u16string::npos ? 0 : slash + 1);
  std::vector<std::u16string> paths{folder + file};
#ifdef TNV_DATA_DIR_FROM_PROGRAM
  if (!folder.empty()) paths.push_back(folder + Utf8ToUtf16(TNV_DATA_DIR_FROM_PROGRAM) + u"/" + file);
#endif
#ifdef TNV_INSTALL_DATA_DIR
  paths.push_back(Utf8ToUtf16(TNV_INSTALL_DATA_DIR) + u"/" + file);
#endif
  return paths;
}

}  // namespace

std::unique_ptr<MessageModule> LoadMessageModule(std::u16string_view moduleName) {
  FileHandle file;
  bool opened = false;
  for (const std::u16string& path : ModuleTablePaths(moduleName)) {
    if (OpenFile(path, OpenMode::Read, file) == kErrSuccess) {
      opened = true;
      break;
    }
  }
  if (!opened) return nullptr;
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
