// Pause points for the tests of cancellation: a test stops a worker at a
// named point, cancels the run (a signal, a key, the dialog) while it is
// known to be there, and so checks what a cancel at that point leaves
// behind without depending on timing.
//
// Built into the programs only when TNV_TEST_HOOKS is defined (the CMake
// option of the same name, which the test presets set; a build that is
// installed or packaged has it off); otherwise the calls cost nothing and do
// nothing.
#pragma once

#include <functional>
#include <string_view>

namespace tnv::platform {

// True when the build has the pause points.
bool TestPausePointsBuiltIn();

// When the environment variable TNV_TEST_PAUSE is "<point>:<marker file>"
// with this `point`: writes the marker file (never over an existing file or
// through a link) and waits until `released` answers true, asking every 5 ms,
// at most two minutes. Otherwise returns at once.
void TestPausePoint(std::string_view point, const std::function<bool()>& released);

}  // namespace tnv::platform
