// The shell extension module's string table, read from the module itself:
// loaded as a data file (no code of it runs), its RT_STRING blocks found per
// language with FindResourceExW.
#include "platform/message_texts.h"

#include <windows.h>

#include <map>
#include <mutex>

#include "platform/process.h"
#include "platform/win32/wide.h"

namespace tnv::platform {
namespace {

constexpr DWORD kMessageModuleLoadFlags = LOAD_LIBRARY_AS_DATAFILE | DONT_RESOLVE_DLL_REFERENCES;
static_assert(kMessageModuleLoadFlags == 3);

class ResourceModule final : public MessageModule {
 public:
  explicit ResourceModule(HMODULE module) : m_Module(module) {}
  ~ResourceModule() override { ::FreeLibrary(m_Module); }
  ResourceModule(const ResourceModule&) = delete;
  ResourceModule& operator=(const ResourceModule&) = delete;

  const std::u16string* FindStringBlock(std::uint32_t block, std::uint16_t language) const override {
    if (block == 0 || block > 0xFFFF) return nullptr;
    const HRSRC found = ::FindResourceExW(m_Module, MAKEINTRESOURCEW(6) /* RT_STRING */,
                                          MAKEINTRESOURCEW(static_cast<WORD>(block)), language);
    return Keep(found, {block, language});
  }

  const std::u16string* FindStringBlockAnyLanguage(std::uint32_t block) const override {
    if (block == 0 || block > 0xFFFF) return nullptr;
    const HRSRC found = ::FindResourceW(m_Module, MAKEINTRESOURCEW(static_cast<WORD>(block)), MAKEINTRESOURCEW(6));
    return Keep(found, {block, 0x10000u});
  }

 private:
  // The caller holds a pointer to the block: each block read is kept for the
  // module's life.
  const std::u16string* Keep(HRSRC found, std::pair<std::uint32_t, std::uint32_t> key) const {
    if (found == nullptr) return nullptr;
    const HGLOBAL loaded = ::LoadResource(m_Module, found);
    const void* bytes = loaded != nullptr ? ::LockResource(loaded) : nullptr;
    const DWORD size = ::SizeofResource(m_Module, found);
    if (bytes == nullptr) return nullptr;
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto& kept = m_Blocks[key];
    kept.assign(static_cast<const char16_t*>(bytes), size / sizeof(char16_t));
    return &kept;
  }

  HMODULE m_Module;
  mutable std::mutex m_Mutex;
  mutable std::map<std::pair<std::uint32_t, std::uint32_t>, std::u16string> m_Blocks;
};

}  // namespace

std::unique_ptr<MessageModule> LoadMessageModule(std::u16string_view moduleName) {
  std::u16string path;
  if (moduleName.find_first_of(u"\\/") == std::u16string_view::npos) {
    path = CurrentProgramPath();
    const std::size_t separator = path.find_last_of(u"\\/");
    path.resize(separator == std::u16string::npos ? 0 : separator + 1);
  }
  path += moduleName;
  // Data only: LOAD_LIBRARY_AS_DATAFILE | DONT_RESOLVE_DLL_REFERENCES (3), so
  // that no code of the module ever runs.
  const HMODULE module = ::LoadLibraryExW(win32::Wide(path).c_str(), nullptr, kMessageModuleLoadFlags);
  if (module == nullptr) return nullptr;
  return std::make_unique<ResourceModule>(module);
}

}  // namespace tnv::platform
