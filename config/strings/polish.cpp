// Polish: language 1045.
#include "config/string_tables.h"

namespace tnv::config {
namespace {

// Letters such as ę and ł stand in the literals as themselves, so the compiler must read this file
// in the encoding it is saved in, or the texts come out garbled.
constexpr StringEntry kEntries[] = {
    {10000, u"Funkcje zdalne"},
    {10001, u"Inteligentne przenoszenie"},
    {10002, u"Bezwzględne"},
    {10003, u"Względne"},
    {10004, u"Tworzenie dowiązań symbolicznych"},
    {10005, u"Lokalizacja"},
    {10006, u"Wybierz język:"},
    {10007, u"Różne"},
    {10008, u"Przytnij"},
    {10009, u"Rozwiń"},
    {10010, u"Połącz"},
    {10011, u"Zewnętrzne połączenie/dowiązanie symboliczne"},
    {10012, u"Rejestrowanie"},
    {10013, u"Ogólne"},
    {10050, u"Ikona nakładki dowiązań twardych"},
    {10051, u"Priorytet ikony nakładki:"},
    {10052, u"Ikona"},
    {10053, u"Priorytet"},
    {10054, u"Własna ikona"},
    {10055, u"Przeglądaj…"},
    {10056, u"Ikona::Dowiązanie twarde"},
    {10057, u"Ikony nakładek wyświetla Eksplorator Windows: te ustawienia działają w systemie Windows."},
    {10060, u"Ikona nakładki połączeń"},
    {10061, u"Ikona::Połączenie"},
    {10070, u"Ikona nakładki dowiązań symbolicznych"},
    {10071, u"Ikona::Dowiązanie symboliczne"},
    {10083, u"Kopia zapasowa"},
    {10086, u"Tryb kopiowania"},
    {10100, u"Konfiguracja Tarnvell"},
    {10101, u"Wybierz podstronę"},
    {10102, u"&O programie"},
    {10103, u"OK"},
    {10104, u"Anuluj"},
    {10105, u"Zastosuj"},
};

}  // namespace

// Defining a table does not make it reachable: string_tables.cpp also declares it and lists its
// address in ProgramStrings, whose array size of 18 must grow with each added language. 1045 is
// 0x0415: primary language 21, sublanguage 1.
extern const StringTable kPolishTable{1045, kEntries};

}  // namespace tnv::config
