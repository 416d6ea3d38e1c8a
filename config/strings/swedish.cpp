// Swedish (stored under its primary language): language 29.
#include "config/string_tables.h"

namespace tnv::config {
namespace {

// Entries pair a numeric id with its text, so a wrong id shows a wrong label without any compile
// error. The double colon in 10056, 10061 and 10071 is part of the text and stands in the same
// entries of the other languages.
constexpr StringEntry kEntries[] = {
    {10000, u"Fjärrfunktioner"},
    {10001, u"Smart flytt"},
    {10002, u"Absolut"},
    {10003, u"Relativ"},
    {10004, u"Skapa symboliska länkar"},
    {10005, u"Språk"},
    {10006, u"Välj språk:"},
    {10007, u"Övrigt"},
    {10008, u"Beskär"},
    {10009, u"Veckla ut"},
    {10010, u"Skarva"},
    {10011, u"Yttre korsning/symbolisk länk"},
    {10012, u"Loggning"},
    {10013, u"Allmänt"},
    {10050, u"Överläggsikon för hårda länkar"},
    {10051, u"Prioritet för överläggsikon:"},
    {10052, u"Ikon"},
    {10053, u"Prioritet"},
    {10054, u"Egen ikon"},
    {10055, u"Bläddra…"},
    {10056, u"Ikon::Hård länk"},
    {10057, u"Överläggsikoner visas av Utforskaren i Windows: inställningarna gäller i Windows."},
    {10060, u"Överläggsikon för korsningar"},
    {10061, u"Ikon::Korsning"},
    {10070, u"Överläggsikon för symboliska länkar"},
    {10071, u"Ikon::Symbolisk länk"},
    {10083, u"Säkerhetskopiering"},
    {10086, u"Kopieringsläge"},
    {10100, u"Tarnvell-inställningar"},
    {10101, u"Välj en undersida"},
    {10102, u"&Om"},
    {10103, u"OK"},
    {10104, u"Avbryt"},
    {10105, u"Verkställ"},
};

}  // namespace

// 29 is a bare primary language with sublanguage 0. The full id for Sweden is 1 * 1024 + 29 =
// 1053, so a plain comparison of 1053 with this id fails; only its low ten bits (1053 & 0x3FF =
// 29) match.
extern const StringTable kSwedishTable{29, kEntries};

}  // namespace tnv::config
