// Czech: language 1029.
#include "config/string_tables.h"

namespace tnv::config {
namespace {

// The unnamed namespace keeps the array local to this file, so the language files can all use the
// name kEntries without a clash at link time. Find stops at the first entry with a matching id, so
// a second entry with the same id would never be read.
constexpr StringEntry kEntries[] = {
    {10000, u"Vzdálené funkce"},
    {10001, u"Chytré přesunutí"},
    {10002, u"Absolutní"},
    {10003, u"Relativní"},
    {10004, u"Vytváření symbolických odkazů"},
    {10005, u"Lokalizace"},
    {10006, u"Vyberte jazyk:"},
    {10007, u"Různé"},
    {10008, u"Oříznout"},
    {10009, u"Rozbalit"},
    {10010, u"Spojit"},
    {10011, u"Vnější spojení/symbolický odkaz"},
    {10012, u"Protokolování"},
    {10013, u"Obecné"},
    {10050, u"Překryvná ikona pevných odkazů"},
    {10051, u"Priorita překryvné ikony:"},
    {10052, u"Ikona"},
    {10053, u"Priorita"},
    {10054, u"Vlastní ikona"},
    {10055, u"Procházet…"},
    {10056, u"Ikona::Pevný odkaz"},
    {10057, u"Překryvné ikony zobrazuje Průzkumník Windows: tato nastavení se projeví ve Windows."},
    {10060, u"Překryvná ikona spojení"},
    {10061, u"Ikona::Spojení"},
    {10070, u"Překryvná ikona symbolických odkazů"},
    {10071, u"Ikona::Symbolický odkaz"},
    {10083, u"Zálohování"},
    {10086, u"Režim kopírování"},
    {10100, u"Nastavení Tarnvell"},
    {10101, u"Vyberte podstránku"},
    {10102, u"&O programu"},
    {10103, u"OK"},
    {10104, u"Storno"},
    {10105, u"Použít"},
};

}  // namespace

extern const StringTable kCzechTable{1029, kEntries};

}  // namespace tnv::config
