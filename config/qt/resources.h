#pragma once

namespace tnv::config::qt {

// Registers the program's embedded icons; safe to call more than once.
void InitResources();

}  // namespace tnv::config::qt
