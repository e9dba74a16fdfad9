/*
 * Builds small folder trees on disk, has CreoElencoFile walk them and checks the flat list of
 * nodes it returns, where parent and child links are indices into that list. A second group checks
 * which roots and fuels each page asks for, and a third the names shown for the fuel folders. The
 * code under test reads global state (program folder, edition, language), so each test sets it
 * before the call and puts it back to empty afterwards; tests sharing this process must not run at
 * the same time.
 */
#include "mapfiles/map_tree.h"
#include "platform/files.h"
#include "shell/editions.h"
#include "shell/language.h"
#include "shell/program.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using namespace gasecu;
namespace fs = std::filesystem;

namespace {

// Makes a temporary folder the program folder for as long as the object lives. dir must stay
// declared before radice, which is built from its path. The destructor clears the global before
// dir removes the folder, so CartellaProgramma does not name a deleted one. It clears rather than
// restores, so two of these must not overlap.
struct CartellaTemporanea {
    QTemporaryDir dir;
    fs::path radice{dir.path().toStdString()};
    CartellaTemporanea() { CartellaProgramma = radice; }
    ~CartellaTemporanea() { CartellaProgramma.clear(); }
    void creo(std::initializer_list<const char*> cartelle)
    {
        for (const char* c : cartelle)
            ASSERT_TRUE(createFolders(radice / c));
    }
};

// Finds a node by its key, or gives nullptr. The pointer goes into a.Nodi, so it is good only
// while that tree lives unchanged.
const NodoAlbero* Nodo(const AlberoMappe& a, const QString& chiave)
{
    for (const NodoAlbero& n : a.Nodi)
        if (n.Chiave == chiave)
            return &n;
    return nullptr;
}

// Lists the nodes as key=path in the order of Nodi, so one comparison covers the numbering, the
// nesting and the order.
QStringList Chiavi(const AlberoMappe& a)
{
    QStringList c;
    for (const NodoAlbero& n : a.Nodi)
        c << n.Chiave + QLatin1Char('=') + n.percorsoCompleto();
    return c;
}

} // namespace

// The folder trees: fuel filter below a root, keys of two roots, logos by
// upper-case name, a folder found again in any case, names with "#" and "_".
TEST(MapTree, WalkTable)
{
    // One tree on disk, the request to walk it and the checks on the result. The request's values
    // are the first root, the second root, the flags for LPG, CNG and LIQUID, and the folder to
    // locate.
    struct Caso {
        const char* nome;
        std::initializer_list<const char*> cartelle;
        bool conLogoXyz;
        RichiestaAlbero richiesta;
        std::function<void(const AlberoMappe&)> verifico;
    };
    const Caso casi[] = {
        {"an empty second root gives one top node", {"USER_MAPS/LPG"}, false, {"USER_MAPS", "  ", true, true, false, ""},
         [](const AlberoMappe& a) {
             // A second root made only of blanks counts as none. A top node has -1 for its parent,
             // so Genitore must be tested before it is used as an index.
             ASSERT_EQ(a.Radici.size(), 1u);
             EXPECT_EQ(a.Nodi[0].Chiave, "C1");
             EXPECT_EQ(a.Nodi[0].Genitore, -1);
         }},
        {"lpg in lower case is the LPG branch, LPG2 is left out, deep CNG taken",
         {"USER_MAPS/lpg/A/B/CNG", "USER_MAPS/LPG2/X", "USER_MAPS/Other"}, false,
         {"USER_MAPS", "", true, false, false, ""},
         [](const AlberoMappe& a) {
             // A key is the parent's key, an underscore and the child's number. The fuel filter
             // acts only directly below a root: LPG2 and Other go, but the CNG folder under
             // lpg\A\B stays although the request leaves CNG out. Paths keep the spelling found on
             // disk.
             EXPECT_EQ(Chiavi(a), QStringList({"C1=USER_MAPS", "C1_1=USER_MAPS\\lpg", "C1_1_1=USER_MAPS\\lpg\\A",
                                               "C1_1_1_1=USER_MAPS\\lpg\\A\\B", "C1_1_1_1_1=USER_MAPS\\lpg\\A\\B\\CNG"}));
         }},
        {"two roots with a brand of the same name", {"VTR_MAPS/LPG/Fiat", "USER_MAPS/LPG/Fiat"}, false,
         {"VTR_MAPS", "USER_MAPS", true, true, false, ""},
         [](const AlberoMappe& a) {
             const NodoAlbero* uno = Nodo(a, "C1_1_1");
             const NodoAlbero* due = Nodo(a, "C2_1_1");
             ASSERT_TRUE(uno && due);
             EXPECT_EQ(uno->Testo, "Fiat");
             EXPECT_EQ(due->Testo, "Fiat");
             // Two steps up from a brand: first its fuel folder, then its root.
             EXPECT_EQ(a.Nodi[std::size_t(a.Nodi[std::size_t(uno->Genitore)].Genitore)].Chiave, "C1");
             EXPECT_EQ(a.Nodi[std::size_t(a.Nodi[std::size_t(due->Genitore)].Genitore)].Chiave, "C2");
             EXPECT_EQ(due->Percorso.parent_path().parent_path().filename(), "USER_MAPS");
         }},
        {"a brand Xyz takes the logo XYZ", {"USER_MAPS/LPG/Xyz", "USER_MAPS/LPG/Abc"}, true,
         {"USER_MAPS", "", true, true, false, ""},
         [](const AlberoMappe& a) {
             // Xyz is made first on disk but numbered second, after Abc: numbers follow the names,
             // not the order of creation.
             const NodoAlbero* xyz = Nodo(a, "C1_1_2");
             ASSERT_TRUE(xyz);
             EXPECT_EQ(xyz->Testo, "Xyz");
             // Immagine is the upper-case name, while Logo keeps the file name as it is on disk.
             EXPECT_EQ(xyz->Immagine, "XYZ");
             EXPECT_EQ(xyz->Logo.filename(), "xyz.bmp");
             EXPECT_TRUE(Nodo(a, "C1_1_1")->Immagine.isEmpty());
             EXPECT_TRUE(Nodo(a, "C1_1_1")->Logo.empty());
         }},
        {"the same brand without its logo loaded", {"USER_MAPS/LPG/Xyz"}, false, {"USER_MAPS", "", true, true, false, ""},
         [](const AlberoMappe& a) { EXPECT_TRUE(Nodo(a, "C1_1_1")->Immagine.isEmpty()); }},
        {"a lower-case folder to locate finds the brand", {"USER_MAPS/LPG/Fiat", "USER_MAPS/CNG/Fiat"}, false,
         {"USER_MAPS", "", true, true, false, " user_maps\\lpg\\fiat "},
         [](const AlberoMappe& a) {
             // The text to locate has blanks around it and lower-case letters. Two brands are
             // called Fiat, so the parent is checked too: the whole path must decide, not the last
             // name.
             ASSERT_GE(a.IndiceTrovato, 0);
             const NodoAlbero& n = a.Nodi[std::size_t(a.IndiceTrovato)];
             EXPECT_EQ(n.percorsoCompleto(), "USER_MAPS\\LPG\\Fiat");
             EXPECT_EQ(a.Nodi[std::size_t(n.Genitore)].Testo, "LPG");
         }},
        {"a folder to locate that matches nothing", {"USER_MAPS/LPG/Fiat"}, false,
         {"USER_MAPS", "", true, true, false, "USER_MAPS\\LPG\\Opel"},
         [](const AlberoMappe& a) { EXPECT_EQ(a.IndiceTrovato, -1); }},
        {"names with # and _", {"USER_MAPS/LPG/A#1_x", "USER_MAPS/LPG/B_2#"}, false,
         {"USER_MAPS", "", true, true, false, "USER_MAPS/LPG/B_2#"},
         [](const AlberoMappe& a) {
             EXPECT_EQ(Nodo(a, "C1_1_1")->Testo, "A#1_x");
             EXPECT_EQ(Nodo(a, "C1_1_2")->Testo, "B_2#");
             // Index 3 counts from the root: USER_MAPS is 0, LPG 1, A#1_x 2 and B_2# 3. The
             // request used forward slashes here and backslashes above; both match.
             EXPECT_EQ(a.IndiceTrovato, 3);
         }},
        {"children shown in name order, any case", {"USER_MAPS/LPG/b", "USER_MAPS/LPG/C", "USER_MAPS/LPG/a"}, false,
         {"USER_MAPS", "", true, true, false, ""},
         [](const AlberoMappe& a) {
             // A plain byte comparison would put C before a and b.
             const NodoAlbero& lpg = *Nodo(a, "C1_1");
             QStringList testi;
             for (int f : lpg.Figli)
                 testi << a.Nodi[std::size_t(f)].Testo;
             EXPECT_EQ(testi, QStringList({"a", "b", "C"}));
         }},
        {"a missing root still shows its node", {}, false, {"USER_MAPS", "", true, true, false, ""},
         [](const AlberoMappe& a) {
             ASSERT_EQ(a.Nodi.size(), 1u);
             EXPECT_EQ(a.Nodi[0].Testo, "USER_MAPS");
         }},
        {"the KITHLK tree leaves CNG out", {"USER_MAPS/LPG", "USER_MAPS/CNG/Fiat", "USER_MAPS/LIQUID"}, false,
         {"USER_MAPS", "", true, false, false, ""},
         [](const AlberoMappe& a) { EXPECT_EQ(Chiavi(a), QStringList({"C1=USER_MAPS", "C1_1=USER_MAPS\\LPG"})); }},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // A new folder for each case, so no tree sees the folders of the one before. It must exist
        // before the walk, which finds the roots below CartellaProgramma.
        CartellaTemporanea t;
        t.creo(c.cartelle);
        // Stays empty unless the case asks for the logo. The file must be written before
        // ElencoLoghiMarchi looks for it; two bytes are enough, as the test needs the name and not
        // a picture.
        std::vector<LogoMarchio> loghi;
        if (c.conLogoXyz) {
            ASSERT_TRUE(createFolders(t.radice / "MARK"));
            ASSERT_TRUE(writeFileWhole(t.radice / "MARK" / "xyz.bmp", "BM"));
            loghi = ElencoLoghiMarchi();
        }
        const AlberoMappe a = CreoElencoFile(c.richiesta, loghi);
        c.verifico(a);
        // no work list is left behind
        for (const char* f : {"ELENCO_OR.TXT", "ELENCO_D.TXT", "ELENCO_DEST.TXT"})
            EXPECT_FALSE(fs::exists(t.radice / f));
    }
}

// A link inside the tree pointing back up would make the walk endless.
TEST(MapTree, LinkBackUpIsNotFollowed)
{
    CartellaTemporanea t;
    t.creo({"USER_MAPS/LPG/A"});
    // Followed, the link would give LPG\A\loop\LPG\A\loop and so on. It must not appear as a node
    // either.
    fs::create_directory_symlink(t.radice / "USER_MAPS", t.radice / "USER_MAPS/LPG/A/loop");
    const AlberoMappe a = CreoElencoFile({"USER_MAPS", "", true, true, false, ""}, {});
    EXPECT_EQ(Chiavi(a), QStringList({"C1=USER_MAPS", "C1_1=USER_MAPS\\LPG", "C1_1_1=USER_MAPS\\LPG\\A"}));
}

// The trees of the pages agree with the edition and the ECU.
TEST(MapTree, WhatEachPageWalks)
{
    struct Caso {
        const char* nome;
        const char* edizione;
        // A function and not a ready request, because the answer depends on the edition and the
        // loop sets that just before the call.
        std::function<RichiestaAlbero()> albero;
        const char* prima;
        const char* seconda;
        bool lpg, cng;
    };
    // The word maps stands for the edition's own map folder. A guided save shows only the ECU's
    // fuel, even CNG under KITHLK; an unguided one ignores the ECU and follows the edition. For
    // programming, a locked ECU drops USER_MAPS as second root, except in RVM, which keeps it.
    const Caso casi[] = {
        {"user maps", "", [] { return AlberoMappeUtente(); }, "USER_MAPS", "", true, true},
        {"user maps, KITHLK", "KITHLK", [] { return AlberoMappeUtente(); }, "USER_MAPS", "", true, false},
        {"save, guided, LPG ECU", "KITHLK", [] { return AlberoSalvaMappa(true, false); }, "USER_MAPS", "", true, false},
        {"save, guided, CNG ECU", "KITHLK", [] { return AlberoSalvaMappa(true, true); }, "USER_MAPS", "", false, true},
        {"save, not guided", "", [] { return AlberoSalvaMappa(false, true); }, "USER_MAPS", "", true, true},
        {"save, not guided, KITHLK", "KITHLK", [] { return AlberoSalvaMappa(false, true); }, "USER_MAPS", "", true, false},
        {"wiring diagrams", "", [] { return AlberoSchemiElettrici(); }, "maps", "", false, true},
        {"wiring diagrams, RVM", "RVM", [] { return AlberoSchemiElettrici(); }, "maps", "", true, true},
        {"programming, RVM", "RVM", [] { return AlberoProgrammazione(true); }, "maps", "USER_MAPS", true, true},
        {"programming, DIAGV1", "DIAGV1", [] { return AlberoProgrammazione(false); }, "maps", "", true, true},
        {"programming, locked ECU", "KITHLK", [] { return AlberoProgrammazione(true); }, "maps", "", true, false},
        {"programming", "", [] { return AlberoProgrammazione(false); }, "maps", "USER_MAPS", true, true},
        {"programming, KITHLK", "KITHLK", [] { return AlberoProgrammazione(false); }, "maps", "USER_MAPS", true, false},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        LeggoEdizione(QString::fromLatin1(c.edizione));
        const RichiestaAlbero r = c.albero();
        // Read after LeggoEdizione, so that both sides use the folder name of the same edition.
        const QString mappe = NomiFileEdizione.CartellaMappe;
        EXPECT_EQ(r.PrimaRadice, QLatin1String(c.prima) == QLatin1String("maps") ? mappe : QString::fromLatin1(c.prima));
        EXPECT_EQ(r.SecondaRadice, QString::fromLatin1(c.seconda));
        EXPECT_EQ(r.ConLPG, c.lpg);
        EXPECT_EQ(r.ConCNG, c.cng);
        EXPECT_FALSE(r.ConLIQUID);
    }
    // The checks in the loop do not end the test when they fail, so the edition is put back for
    // the tests that follow.
    LeggoEdizione(QString());
}

// The fuel folders are named in the language shown, as the pages name the
// fuel; the folders on disk keep their names, and a brand called like a
// fuel deeper down is shown as it is.
TEST(MapTree, FuelFoldersShowTheLanguagesName)
{
    CartellaTemporanea t;
    t.creo({"USER_MAPS/LPG/CNG", "USER_MAPS/cng"});
    // GASECU_DATA_DIR must name the folder that holds the language files; a missing one stops the
    // test here with its name.
    for (const char* l : {"ENGLISH.LFG", "ITALIANO.LFG", "ESPANOL.LFG"})
        ASSERT_TRUE(fs::exists(fs::path(std::getenv("GASECU_DATA_DIR")) / l)) << l;
    struct Caso {
        const char* lingua;
        const char* lpg;
        const char* cng;
    };
    for (const Caso& c : {Caso{"ENGLISH", "LPG", "CNG"}, Caso{"ITALIANO", "GPL", "Metano"}, Caso{"ESPANOL", "GLP", "GNC"}}) {
        SCOPED_TRACE(c.lingua);
        // The language file goes into the temporary program folder before the language is chosen,
        // so the names come from the real files.
        fs::copy_file(fs::path(std::getenv("GASECU_DATA_DIR")) / (std::string(c.lingua) + ".LFG"),
                      t.radice / (std::string(c.lingua) + ".LFG"), fs::copy_options::overwrite_existing);
        LinguaCorrente = QString::fromLatin1(c.lingua);
        const AlberoMappe a = CreoElencoFile({"USER_MAPS", "", true, true, false, ""}, {});
        QStringList mostrati, suDisco;
        for (const NodoAlbero& n : a.Nodi) {
            mostrati << TestoNodoMostrato(n);
            suDisco << n.percorsoCompleto();
        }
        // The root is skipped. The order follows the names on disk and not those shown: in
        // Italian, Metano comes before GPL because cng sorts before LPG. The last CNG lies below
        // LPG, so it is not translated.
        EXPECT_EQ(mostrati.mid(1), QStringList({QString::fromUtf8(c.cng), QString::fromUtf8(c.lpg), "CNG"}));
        EXPECT_EQ(suDisco, QStringList({"USER_MAPS", "USER_MAPS\\cng", "USER_MAPS\\LPG", "USER_MAPS\\LPG\\CNG"}));
    }
    LinguaCorrente.clear();
}
