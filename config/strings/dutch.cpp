// Dutch (stored under its primary language; no "Copy Mode" text): language 19.
#include "config/string_tables.h"

namespace tnv::config {
namespace {

// Find(10086) passes all 33 entries and returns an empty view, so code that shows this text must
// cope with an empty one.
constexpr StringEntry kEntries[] = {
    {10000, u"Externe functies"},
    {10001, u"Slim verplaatsen"},
    {10002, u"Absoluut"},
    {10003, u"Relatief"},
    {10004, u"Symbolische koppelingen maken"},
    {10005, u"Taal"},
    {10006, u"Kies uw taal:"},
    {10007, u"Overige"},
    {10008, u"Bijsnijden"},
    {10009, u"Uitrollen"},
    {10010, u"Verbinden"},
    {10011, u"Externe junction/symbolische koppeling"},
    {10012, u"Logboek"},
    {10013, u"Algemeen"},
    {10050, u"Overlaypictogram voor harde koppelingen"},
    {10051, u"Prioriteit van overlaypictogram:"},
    {10052, u"Pictogram"},
    {10053, u"Prioriteit"},
    {10054, u"Eigen pictogram"},
    {10055, u"Bladeren…"},
    {10056, u"Pictogram::Harde koppeling"},
    {10057, u"Overlaypictogrammen worden door Windows Verkenner getoond: deze instellingen werken onder Windows."},
    {10060, u"Overlaypictogram voor junctions"},
    {10061, u"Pictogram::Junction"},
    {10070, u"Overlaypictogram voor symbolische koppelingen"},
    {10071, u"Pictogram::Symbolische koppeling"},
    {10083, u"Back-up"},
    {10100, u"Tarnvell-configuratie"},
    {10101, u"Kies een subpagina"},
    {10102, u"&Info"},
    {10103, u"OK"},
    {10104, u"Annuleren"},
    {10105, u"Toepassen"},
};

}  // namespace

// 19 is 0x13, a primary language without a sublanguage. TableFor(1043), Dutch (Netherlands),
// therefore returns null. The low ten bits of 1043 are 19 (1043 - 1024), and only that value finds
// this table, so a caller holding a full language id has to reduce it first.
extern const StringTable kDutchTable{19, kEntries};

}  // namespace tnv::config
