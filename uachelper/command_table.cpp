// The command table: one line per letter. A command implemented elsewhere
// adds its header above and its line below.
#include "uachelper/command.h"
#include "uachelper/commands.h"

namespace tnv {
namespace {

constexpr bool kSetsResult = true;
constexpr bool kKeepsResult = false;

const CommandEntry kCommands[] = {
    {u'k', &CommandRemoveDirectory, kSetsResult},
    {u'z', &CommandRestartExplorer, kKeepsResult},
};

}  // namespace

std::span<const CommandEntry> CommandTable() { return kCommands; }

}  // namespace tnv
