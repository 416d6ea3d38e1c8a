// Spanish: language 3082.
#include "config/string_tables.h"

namespace tnv::config {
namespace {

// The array is constexpr at namespace scope, so it exists for the whole run and the table built
// from it below can refer to it at any time. The u prefix makes the texts UTF-16, and the accented
// letters stand in the source directly, so the file's encoding must survive editing.
constexpr StringEntry kEntries[] = {
    {10000, u"Funciones remotas"},
    {10001, u"Mover inteligente"},
    {10002, u"Absoluto"},
    {10003, u"Relativo"},
    {10004, u"Creación de vínculos simbólicos"},
    {10005, u"Idioma"},
    {10006, u"Seleccione el idioma:"},
    {10007, u"Varios"},
    {10008, u"Recortar"},
    {10009, u"Desplegar"},
    {10010, u"Empalmar"},
    {10011, u"Unión/vínculo simbólico externo"},
    {10012, u"Registro"},
    {10013, u"General"},
    {10050, u"Icono superpuesto para vínculos físicos"},
    {10051, u"Prioridad del icono superpuesto:"},
    {10052, u"Icono"},
    {10053, u"Prioridad"},
    {10054, u"Icono personalizado"},
    {10055, u"Examinar…"},
    {10056, u"Icono::Vínculo físico"},
    {10057, u"Los iconos superpuestos los muestra el Explorador de Windows: esta configuración se aplica en Windows."},
    {10060, u"Icono superpuesto para uniones"},
    {10061, u"Icono::Unión"},
    {10070, u"Icono superpuesto para vínculos simbólicos"},
    {10071, u"Icono::Vínculo simbólico"},
    {10083, u"Copia de seguridad"},
    {10086, u"Modo de copia"},
    {10100, u"Configuración de Tarnvell"},
    {10101, u"Seleccione una subpágina"},
    {10102, u"&Acerca de"},
    {10103, u"Aceptar"},
    {10104, u"Cancelar"},
    {10105, u"Aplicar"},
};

}  // namespace

// extern overrides the internal linkage a const would have here. The id is 3 * 1024 + 10 = 3082:
// sublanguage 3 of primary language 10, not sublanguage 1, which would give 1034.
extern const StringTable kSpanishTable{3082, kEntries};

}  // namespace tnv::config
