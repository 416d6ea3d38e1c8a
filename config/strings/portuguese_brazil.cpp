// Portuguese (Brazil): language 1046.
#include "config/string_tables.h"

namespace tnv::config {
namespace {

// The unnamed namespace gives the array internal linkage, so other language files can use the name
// kEntries too without a clash at link time. A text is tied to its id, not to its position: the
// ids rise with gaps, as from 10013 to 10050.
constexpr StringEntry kEntries[] = {
    {10000, u"Recursos remotos"},
    {10001, u"Mover inteligente"},
    {10002, u"Absoluto"},
    {10003, u"Relativo"},
    {10004, u"Criação de links simbólicos"},
    {10005, u"Idioma"},
    {10006, u"Selecione o idioma:"},
    {10007, u"Diversos"},
    {10008, u"Cortar"},
    {10009, u"Desdobrar"},
    {10010, u"Emendar"},
    {10011, u"Junção/link simbólico externo"},
    {10012, u"Registro em log"},
    {10013, u"Geral"},
    {10050, u"Ícone de sobreposição para hard links"},
    {10051, u"Prioridade do ícone de sobreposição:"},
    {10052, u"Ícone"},
    {10053, u"Prioridade"},
    {10054, u"Ícone personalizado"},
    {10055, u"Procurar…"},
    {10056, u"Ícone::Hard link"},
    {10057, u"Os ícones de sobreposição são exibidos pelo Explorador do Windows: estas configurações têm efeito no Windows."},
    {10060, u"Ícone de sobreposição para junções"},
    {10061, u"Ícone::Junção"},
    {10070, u"Ícone de sobreposição para links simbólicos"},
    {10071, u"Ícone::Link simbólico"},
    {10083, u"Backup"},
    {10086, u"Modo de cópia"},
    {10100, u"Configuração do Tarnvell"},
    {10101, u"Selecione uma subpágina"},
    {10102, u"&Sobre"},
    {10103, u"OK"},
    {10104, u"Cancelar"},
    {10105, u"Aplicar"},
};

}  // namespace

// A const at namespace scope is local to its file by default, so extern is what lets other files
// link to the table. 1046 is 1 * 1024 + 22: sublanguage 1 of primary language 22.
extern const StringTable kPortugueseBrazilTable{1046, kEntries};

}  // namespace tnv::config
