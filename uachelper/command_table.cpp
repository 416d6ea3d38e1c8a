// The command table: one line per letter. A command implemented elsewhere
// adds its header above and its line below.
#include "uachelper/command.h"
#include "uachelper/commands.h"
#include "uachelper/driver_commands.h"
#include "uachelper/link_commands.h"
#include "uachelper/replace_commands.h"

namespace tnv {
namespace {

// Names for the two values of m_SetsResult, so that a row of the table can be read without looking
// up what a bare true or false means there.
constexpr bool kSetsResult = true;
// CommandSmartCopy and its like return 0 whatever their driver reports; if they set the result,
// they would turn an earlier command's error into success.
constexpr bool kKeepsResult = false;

// Case matters: 'D' stores the link target as given, 'd' a relative one. FindCommand stops at the
// first match, so a second row with the same letter would never be reached.
const CommandEntry kCommands[] = {
    {u'D', &CommandCreateDirectorySymlink, kSetsResult},
    {u'E', &CommandReplaceDirectorySymlink, kSetsResult},
    {u'F', &CommandCreateFileSymlink, kSetsResult},
    {u'G', &CommandReplaceFileSymlink, kSetsResult},
    {u'd', &CommandCreateRelativeDirectorySymlink, kSetsResult},
    {u'e', &CommandReplaceRelativeDirectorySymlink, kSetsResult},
    {u'f', &CommandCreateRelativeFileSymlink, kSetsResult},
    {u'g', &CommandReplaceRelativeFileSymlink, kSetsResult},
    {u'h', &CommandCreateHardlink, kSetsResult},
    {u'j', &CommandCreateJunction, kSetsResult},
    {u'k', &CommandRemoveDirectory, kSetsResult},
    {u'l', &CommandReplaceJunction, kSetsResult},
    {u'm', &CommandCreateMountPoint, kSetsResult},
    {u'n', &CommandDeleteMountPoint, kSetsResult},
    {u'o', &CommandReplaceMountPoint, kSetsResult},
    {u'r', &CommandSmartMove, kKeepsResult},
    {u's', &CommandSmartCopy, kKeepsResult},
    {u't', &CommandSmartClone, kKeepsResult},
    {u'v', &CommandTempvault, kKeepsResult},
    {u'w', &CommandMirror, kKeepsResult},
    {u'z', &CommandRestartExplorer, kKeepsResult},
};

}  // namespace

// The span views a static array, so entry pointers that FindCommand takes from it stay valid for
// the whole run.
std::span<const CommandEntry> CommandTable() { return kCommands; }

}  // namespace tnv
