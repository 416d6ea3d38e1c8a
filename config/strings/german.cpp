// German: language 1031.
#include "config/string_tables.h"

namespace tnv::config {
namespace {

// 10056, 10061 and 10071 begin with the word of 10052, followed by two colons. The English table
// has the same shape, so a changed translation should keep the colons and use one word in all
// three.
constexpr StringEntry kEntries[] = {
    {10000, u"Remote-Funktionen"},
    {10001, u"Intelligent verschieben"},
    {10002, u"Absolut"},
    {10003, u"Relativ"},
    {10004, u"Symbolische Verknüpfungen erstellen"},
    {10005, u"Sprache"},
    {10006, u"Sprache auswählen:"},
    {10007, u"Verschiedenes"},
    {10008, u"Abschneiden"},
    {10009, u"Auflösen"},
    {10010, u"Verbinden"},
    {10011, u"Äußere Junction/symbolische Verknüpfung"},
    {10012, u"Protokollierung"},
    {10013, u"Allgemein"},
    {10050, u"Overlay-Symbol für Hardlinks"},
    {10051, u"Priorität des Overlay-Symbols:"},
    {10052, u"Symbol"},
    {10053, u"Priorität"},
    {10054, u"Eigenes Symbol"},
    {10055, u"Durchsuchen…"},
    {10056, u"Symbol::Hardlink"},
    {10057, u"Overlay-Symbole zeigt der Windows-Explorer: diese Einstellungen wirken unter Windows."},
    {10060, u"Overlay-Symbol für Junctions"},
    {10061, u"Symbol::Junction"},
    {10070, u"Overlay-Symbol für symbolische Verknüpfungen"},
    {10071, u"Symbol::Symbolische Verknüpfung"},
    {10083, u"Sicherung"},
    {10086, u"Kopiermodus"},
    {10100, u"Tarnvell-Konfiguration"},
    {10101, u"Unterseite auswählen"},
    {10102, u"&Info"},
    {10103, u"OK"},
    {10104, u"Abbrechen"},
    {10105, u"Übernehmen"},
};

}  // namespace

// Both the array and this object are constant-initialised, so the table is complete before any
// dynamic initialisation runs and can be read from there. 1031 is 0x0407: primary language 7,
// sublanguage 1.
extern const StringTable kGermanTable{1031, kEntries};

}  // namespace tnv::config
