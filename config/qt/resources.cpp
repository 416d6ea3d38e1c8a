// The embedded icons. A static library's resources must be registered by
// hand, or the linker drops them.
#include <QtGlobal>

#include "config/qt/resources.h"

static void RegisterTnvConfigResources() { Q_INIT_RESOURCE(resources); }

namespace tnv::config::qt {

void InitResources() {
  static const bool registered = (RegisterTnvConfigResources(), true);
  (void)registered;
}

}  // namespace tnv::config::qt
