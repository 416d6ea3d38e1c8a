// Italian: language 1040.
#include "config/string_tables.h"

namespace tnv::config {
namespace {

// The u prefix is required: m_Text is a view of char16_t, and a plain literal would not convert to
// it. The view takes its length from the literal's terminator, so a text must not contain a null
// character.
constexpr StringEntry kEntries[] = {
    {10000, u"Funzioni remote"},
    {10001, u"Spostamento intelligente"},
    {10002, u"Assoluto"},
    {10003, u"Relativo"},
    {10004, u"Creazione collegamenti simbolici"},
    {10005, u"Lingua"},
    {10006, u"Seleziona la lingua:"},
    {10007, u"Varie"},
    {10008, u"Ritaglia"},
    {10009, u"Espandi"},
    {10010, u"Congiungi"},
    {10011, u"Giunzione/collegamento simbolico esterno"},
    {10012, u"Registrazione"},
    {10013, u"Generale"},
    {10050, u"Icona sovrapposta per collegamenti fisici"},
    {10051, u"Priorità dell'icona sovrapposta:"},
    {10052, u"Icona"},
    {10053, u"Priorità"},
    {10054, u"Icona personalizzata"},
    {10055, u"Sfoglia…"},
    {10056, u"Icona::Collegamento fisico"},
    {10057, u"Le icone in sovrimpressione sono mostrate da Esplora risorse di Windows: queste impostazioni hanno effetto su Windows."},
    {10060, u"Icona sovrapposta per giunzioni"},
    {10061, u"Icona::Giunzione"},
    {10070, u"Icona sovrapposta per collegamenti simbolici"},
    {10071, u"Icona::Collegamento simbolico"},
    {10083, u"Backup"},
    {10086, u"Modalità di copia"},
    {10100, u"Configurazione di Tarnvell"},
    {10101, u"Seleziona una sottopagina"},
    {10102, u"&Informazioni"},
    {10103, u"OK"},
    {10104, u"Annulla"},
    {10105, u"Applica"},
};

}  // namespace

// The span takes its length from the array, so entries can come and go without a count to update.
// 1040 is 0x0410: primary language 16 plus 1024 for sublanguage 1.
extern const StringTable kItalianTable{1040, kEntries};

}  // namespace tnv::config
