// English (United States): language 1033.
#include "config/string_tables.h"

namespace tnv::config {
namespace {

// A new text needs its id here and the same id in the other tables. Find compares the entries one
// by one, so neither the ascending order nor the gaps, such as the one from 10013 to 10050, matter
// to the lookup.
constexpr StringEntry kEntries[] = {
    {10000, u"Remote Capabilities"},
    {10001, u"Smart Move"},
    {10002, u"Absolute"},
    {10003, u"Relative"},
    {10004, u"Symbolic Link Creation"},
    {10005, u"Localisation"},
    {10006, u"Select your language:"},
    {10007, u"Miscellaneous"},
    {10008, u"Crop"},
    {10009, u"Unroll"},
    {10010, u"Splice"},
    {10011, u"Outer Junction/Symbolic Link"},
    {10012, u"Logging"},
    {10013, u"General"},
    {10050, u"Overlay icon for Hardlinks"},
    {10051, u"Priority for overlay icon:"},
    {10052, u"Icon"},
    {10053, u"Priority"},
    {10054, u"Custom icon"},
    {10055, u"Browse…"},
    {10056, u"Icon::Hardlink"},
    {10057, u"Overlay icons are shown by Windows Explorer: these settings take effect on Windows."},
    {10060, u"Overlay icon for Junctions"},
    {10061, u"Icon::Junction"},
    {10070, u"Overlay icon for Symbolic Links"},
    {10071, u"Icon::Symbolic Link"},
    {10083, u"Backup"},
    {10086, u"Copy Mode"},
    {10100, u"Tarnvell Configuration"},
    {10101, u"Select a sub-page"},
    {10102, u"&About"},
    {10103, u"OK"},
    {10104, u"Cancel"},
    {10105, u"Apply"},
};

}  // namespace

// The number has to equal kLanguageEnglish, which the header defines separately; if they differed,
// TableFor(kLanguageEnglish) would return null.
extern const StringTable kEnglishTable{1033, kEntries};

}  // namespace tnv::config
