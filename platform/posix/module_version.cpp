#include "platform/module_version.h"

namespace tnv::platform {

ErrorCode ReadModuleVersion(std::u16string_view module, ModuleVersionInfo& out) {
  (void)module;  // ELF programs have no version resource
  out = ModuleVersionInfo{};
  return kErrNotSupported;
}

}  // namespace tnv::platform
