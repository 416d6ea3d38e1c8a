// Turkish (no "Copy Mode" text): language 1055.
#include "config/string_tables.h"

namespace tnv::config {
namespace {

// There is no entry 10086 here: the ids go from 10083 straight to 10100. Code that reads this
// array must therefore search by id and cope with a miss; an index taken from another language's
// array would be off by one from 10100 on.
constexpr StringEntry kEntries[] = {
    {10000, u"Uzak özellikler"},
    {10001, u"Akıllı taşıma"},
    {10002, u"Mutlak"},
    {10003, u"Göreli"},
    {10004, u"Sembolik bağlantı oluşturma"},
    {10005, u"Yerelleştirme"},
    {10006, u"Dilinizi seçin:"},
    {10007, u"Çeşitli"},
    {10008, u"Kırp"},
    {10009, u"Aç"},
    {10010, u"Birleştir"},
    {10011, u"Dış bağlantı noktası/sembolik bağlantı"},
    {10012, u"Günlük kaydı"},
    {10013, u"Genel"},
    {10050, u"Sabit bağlantılar için kaplama simgesi"},
    {10051, u"Kaplama simgesi önceliği:"},
    {10052, u"Simge"},
    {10053, u"Öncelik"},
    {10054, u"Özel simge"},
    {10055, u"Gözat…"},
    {10056, u"Simge::Sabit bağlantı"},
    {10057, u"Yer paylaşımı simgelerini Windows Gezgini gösterir: bu ayarlar Windows'ta geçerlidir."},
    {10060, u"Bağlantı noktaları için kaplama simgesi"},
    {10061, u"Simge::Bağlantı noktası"},
    {10070, u"Sembolik bağlantılar için kaplama simgesi"},
    {10071, u"Simge::Sembolik bağlantı"},
    {10083, u"Yedekleme"},
    {10100, u"Tarnvell Yapılandırması"},
    {10101, u"Bir alt sayfa seçin"},
    {10102, u"&Hakkında"},
    {10103, u"Tamam"},
    {10104, u"İptal"},
    {10105, u"Uygula"},
};

}  // namespace

// extern gives the const external linkage, so that other files can name it. 1055 is 1 * 1024 + 31:
// sublanguage 1 of primary language 31.
extern const StringTable kTurkishTable{1055, kEntries};

}  // namespace tnv::config
