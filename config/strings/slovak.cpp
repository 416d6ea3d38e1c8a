// Slovak: language 1051.
#include "config/string_tables.h"

namespace tnv::config {
namespace {

// The ids rise without duplicates; keep that when adding a text, and give it the id it has in the
// other languages. In 10102 the & is not shown as such but marks the O after it as the keyboard
// mnemonic, so it must stay in front of a letter.
constexpr StringEntry kEntries[] = {
    {10000, u"Vzdialené funkcie"},
    {10001, u"Inteligentný presun"},
    {10002, u"Absolútne"},
    {10003, u"Relatívne"},
    {10004, u"Vytváranie symbolických odkazov"},
    {10005, u"Lokalizácia"},
    {10006, u"Vyberte jazyk:"},
    {10007, u"Rôzne"},
    {10008, u"Orezať"},
    {10009, u"Rozvinúť"},
    {10010, u"Spojiť"},
    {10011, u"Vonkajšie spojenie/symbolický odkaz"},
    {10012, u"Protokolovanie"},
    {10013, u"Všeobecné"},
    {10050, u"Ikona prekrytia pevných odkazov"},
    {10051, u"Priorita ikony prekrytia:"},
    {10052, u"Ikona"},
    {10053, u"Priorita"},
    {10054, u"Vlastná ikona"},
    {10055, u"Prehľadávať…"},
    {10056, u"Ikona::Pevný odkaz"},
    {10057, u"Prekryvné ikony zobrazuje Prieskumník Windows: tieto nastavenia sa prejavia vo Windows."},
    {10060, u"Ikona prekrytia spojení"},
    {10061, u"Ikona::Spojenie"},
    {10070, u"Ikona prekrytia symbolických odkazov"},
    {10071, u"Ikona::Symbolický odkaz"},
    {10083, u"Zálohovanie"},
    {10086, u"Režim kopírovania"},
    {10100, u"Konfigurácia Tarnvell"},
    {10101, u"Vyberte podstránku"},
    {10102, u"&O programe"},
    {10103, u"OK"},
    {10104, u"Zrušiť"},
    {10105, u"Použiť"},
};

}  // namespace

// Without extern this const would be invisible to the linker outside this file. 1051 is 1 * 1024 +
// 27, which is sublanguage 1 of primary language 27.
extern const StringTable kSlovakTable{1051, kEntries};

}  // namespace tnv::config
