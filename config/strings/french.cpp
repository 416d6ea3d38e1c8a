// French (stored under its primary language): language 12.
#include "config/string_tables.h"

namespace tnv::config {
namespace {

// The & may stand inside a text: in 10102 it makes P, not the first letter, the shortcut on a Qt
// button. Accented letters such as é take one UTF-16 unit, and ToQString passes the units on
// unchanged.
constexpr StringEntry kEntries[] = {
    {10000, u"Fonctions distantes"},
    {10001, u"Déplacement intelligent"},
    {10002, u"Absolu"},
    {10003, u"Relatif"},
    {10004, u"Création de liens symboliques"},
    {10005, u"Langue"},
    {10006, u"Choisissez votre langue :"},
    {10007, u"Divers"},
    {10008, u"Rogner"},
    {10009, u"Dérouler"},
    {10010, u"Raccorder"},
    {10011, u"Jonction/lien symbolique externe"},
    {10012, u"Journalisation"},
    {10013, u"Général"},
    {10050, u"Icône de superposition des liens physiques"},
    {10051, u"Priorité de l'icône de superposition :"},
    {10052, u"Icône"},
    {10053, u"Priorité"},
    {10054, u"Icône personnalisée"},
    {10055, u"Parcourir…"},
    {10056, u"Icône::Lien physique"},
    {10057, u"Les icônes de superposition sont affichées par l'Explorateur Windows : ces réglages s'appliquent sous Windows."},
    {10060, u"Icône de superposition des jonctions"},
    {10061, u"Icône::Jonction"},
    {10070, u"Icône de superposition des liens symboliques"},
    {10071, u"Icône::Lien symbolique"},
    {10083, u"Sauvegarde"},
    {10086, u"Mode de copie"},
    {10100, u"Configuration de Tarnvell"},
    {10101, u"Choisissez une sous-page"},
    {10102, u"À &propos"},
    {10103, u"OK"},
    {10104, u"Annuler"},
    {10105, u"Appliquer"},
};

}  // namespace

// 12 is the primary language shared by 1036 (France, 1024 + 12) and 3084 (Canada, 3072 + 12).
// TableFor does no such reduction itself, so either full id finds nothing here.
extern const StringTable kFrenchTable{12, kEntries};

}  // namespace tnv::config
