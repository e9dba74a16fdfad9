// The menu's plain rules: accelerator letters, the option column split, the
// button states, the reset of the menu and the file-mode column.
#include "home_fixture.h"
#include "link/core/prova.h"
#include "home/menu_enabling.h"
#include "shell/editions.h"
#include "shell/menu_state.h"

namespace gasecu::test {
namespace {

// Feeds tables of inputs to the menu's calculation functions and compares the plain values they
// return. Functions that take only an index read the rest from globals, so a case first fills
// StatoMenu, or FlagEdizione where the edition matters, and then calls. Order inside a case
// counts, because some calls also write StatoMenu.FunzioneCorrente and later lines build on what
// earlier ones left set.
TEST(TastoRapido, LetteraDopoLUltimaECommerciale)
{
    // The rows fit one rule: take the character after the last ampersand that still has one behind
    // it, in upper case. "A&b&c" gives C, "Dati&" gives nothing, and "x&&" gives the second
    // ampersand. A doubled ampersand is not an escape, so "&&Test" still yields T.
    const struct {
        const char* testo;
        const char* lettera;
    } casi[] = {
        {"&Diagnosi", "D"}, {"A&b&c", "C"}, {"Dati&", ""}, {"Senza", ""}, {"&&Test", "T"},
        {"x&&", "&"},       {"", ""},       {"Un &tre", "T"},
    };
    for (const auto& c : casi)
        EXPECT_EQ(EstraggoTastoRapido(QString::fromUtf8(c.testo)), QString::fromUtf8(c.lettera)) << c.testo;
}

class ColonnaTest : public ::testing::Test {
protected:
    // StatoMenu is a global, so each case starts from an empty record; resetting after
    // InizializzoColoriMenu instead would wipe anything that call stores there.
    void SetUp() override
    {
        StatoMenu = {};
        InizializzoColoriMenu();
    }
    void TearDown() override { StatoMenu = {}; }
    // Left and right column counts of a function's laid-out options.
    static std::pair<int, int> colonne(const ColonnaOpzioni& c)
    {
        // Entries without a place are skipped, and any column other than 0 counts as right.
        int sx = 0, dx = 0;
        for (const auto& p : c.posti)
            if (p.posto)
                (p.colonna == 0 ? sx : dx)++;
        return {sx, dx};
    }
};

TEST_F(ColonnaTest, TaraturaDivideLeVisibiliConLaMetaMaggioreASinistra)
{
    // An odd option goes left: 13 visible split as 7 and 6, and a single one leaves the right
    // column empty.
    const struct {
        int visibili, sinistra, destra;
    } casi[] = {{13, 7, 6}, {12, 6, 6}, {2, 1, 1}, {1, 1, 0}, {0, 0, 0}, {5, 3, 2}};
    for (const auto& c : casi) {
        // All 14 flags are rewritten on each pass, so nothing visible carries over from the row
        // before.
        for (int i = 0; i < 14; ++i)
            StatoMenu.Funzioni[1].Opzioni[i].Visibile = i < c.visibili;
        const ColonnaOpzioni col = CalcoloColonnaOpzioni(1);
        EXPECT_EQ(colonne(col), std::make_pair(c.sinistra, c.destra)) << c.visibili << " visible";
        // One option per side, both in row 1: rows count from 1 and start again in the right
        // column.
        if (c.visibili == 2) {
            EXPECT_EQ(col.posti[0].riga, 1);
            EXPECT_EQ(col.posti[1].riga, 1);
        }
    }
}

TEST_F(ColonnaTest, NascosteNellaTaraturaNonLascianoBuchiNelleAltreSi)
{
    for (auto& o : StatoMenu.Funzioni[1].Opzioni)
        o.Visibile = true;
    StatoMenu.Funzioni[1].Opzioni[13].Visibile = false;
    StatoMenu.Funzioni[1].Opzioni[2].Visibile = false; // 12 visible: 6 + 6
    const ColonnaOpzioni t = CalcoloColonnaOpzioni(1);
    EXPECT_FALSE(t.posti[2].posto);
    EXPECT_EQ(t.posti[3].colonna, 0);
    EXPECT_EQ(t.posti[3].riga, 3); // moved up into the gap
    // Options 0, 1, 3, 4, 5 and 6 fill the six left places, so option 7 opens the right column.
    EXPECT_EQ(t.posti[7].colonna, 1);
    EXPECT_EQ(t.posti[7].riga, 1);

    // utilities: 0..4 left and 5..9 right whatever is hidden
    StatoMenu.Funzioni[3].Opzioni[1].Visibile = false;
    const ColonnaOpzioni u = CalcoloColonnaOpzioni(3);
    EXPECT_EQ(u.s, 4);
    // Unlike function 1, a hidden option here keeps its place, which is why option 2 stays in row
    // 3.
    EXPECT_TRUE(u.posti[1].posto);
    EXPECT_EQ(u.posti[2].riga, 3);
    EXPECT_EQ(u.posti[5].colonna, 1);
    EXPECT_EQ(u.posti[5].riga, 1);
    EXPECT_FALSE(u.posti[10].posto);

    EXPECT_EQ(CalcoloColonnaOpzioni(0).s, 0);
    EXPECT_EQ(CalcoloColonnaOpzioni(2).s, 1);
    // An index below or above the valid functions yields a layout with nothing placed.
    EXPECT_EQ(colonne(CalcoloColonnaOpzioni(-1)), std::make_pair(0, 0));
    EXPECT_EQ(colonne(CalcoloColonnaOpzioni(99)), std::make_pair(0, 0));
    // programming's two options share the row at M + A / 2
    EXPECT_DOUBLE_EQ(CentroRiga(600, 0, 1), 6 + 588 / 2.0);
}

TEST_F(ColonnaTest, StatiDeiTastiFunzioneEDellUscita)
{
    // Only function 2 is disabled, so hovering it shows that disabled wins over highlighted.
    for (int i = 0; i < 4; ++i)
        StatoMenu.Funzioni[i].Abilitata = i != 2;
    StatoMenu.FunzioneCorrente = 1;
    StatiFunzioni s = CalcoloEvidenzioFunzioni(2); // hovering the disabled one
    EXPECT_EQ(s.funzioni[2], TastoDisabilitato);
    EXPECT_EQ(s.funzioni[1], TastoSelezionato);
    EXPECT_EQ(s.funzioni[0], TastoNormale);
    EXPECT_EQ(CalcoloEvidenzioFunzioni(1).funzioni[1], TastoSelezionato); // current stays pressed
    EXPECT_EQ(CalcoloEvidenzioFunzioni(0).funzioni[0], TastoEvidenziato);
    EXPECT_EQ(CalcoloEvidenzioFunzioni(FunzioneUscita).uscita, TastoEvidenziato);
    StatoMenu.FunzioneCorrente = FunzioneUscita;
    EXPECT_EQ(CalcoloEvidenzioFunzioni(FunzioneUscita).uscita, TastoSelezionato);
    // FunzioneUscita is still current here, yet exit returns to normal once the pointer is off it;
    // an ordinary current function stays selected, as function 1 did above.
    EXPECT_EQ(CalcoloEvidenzioFunzioni(-1).uscita, TastoNormale);

    // the bar drops a current function that lost its flag
    StatoMenu.FunzioneCorrente = 2;
    // This call is not a pure read: it resets FunzioneCorrente to -1, so the next check has to
    // follow it.
    EXPECT_EQ(StatiBarraFunzioni()[2], TastoDisabilitato);
    EXPECT_EQ(StatoMenu.FunzioneCorrente, -1);
}

TEST_F(ColonnaTest, StatiDelleOpzioni)
{
    StatoMenu.FunzioneCorrente = 2;
    StatoMenu.OpzioneCorrente = 1;
    auto& o = StatoMenu.Funzioni[2].Opzioni;
    o[0].Abilitata = true;
    o[1].Abilitata = true;
    o[3].Abilitata = false;
    // A state of -1 means the button is not to be repainted; other values name the state to show.
    StatiOpzioni s = CalcoloEvidenzioOpzioni(3);
    EXPECT_EQ(s.stato[3], -1); // hovering a disabled option leaves it as painted
    EXPECT_EQ(s.stato[1], -1); // the current option is left as it is
    EXPECT_EQ(s.stato[0], TastoNormale);
    EXPECT_EQ(s.stato[2], TastoDisabilitato);
    EXPECT_TRUE(s.nascosta[4]);
    EXPECT_FALSE(s.nascosta[3]);
    // The current option gets a state only while hovered; otherwise it reports -1 as above.
    EXPECT_EQ(CalcoloEvidenzioOpzioni(1).stato[1], TastoSelezionato);
    EXPECT_EQ(CalcoloEvidenzioOpzioni(0).stato[0], TastoEvidenziato);
    StatoMenu.FunzioneCorrente = -1;
    // With no current function there are no options to highlight, so the result is marked
    // inactive.
    EXPECT_FALSE(CalcoloEvidenzioOpzioni(0).attivo);
}

TEST(AspettoMenu, ModelliECaratteriSeguonoLaPrecedenzaDelleEdizioni)
{
    // Picture suffix and font are decided separately. KITHLK or VESTOL beats QU for the suffix,
    // while Arial depends on QU alone: the last row has _HLK pictures with the default font.
    const struct {
        bool hlk, vestol, qu;
        const char* parte;
        const char* carattere;
    } casi[] = {
        {false, false, false, "_VTR", "Ms Sans Serif"}, {true, false, true, "_HLK", "Arial"},
        {false, true, true, "_Vestol", "Arial"},        {false, false, true, "_QU", "Arial"},
        {true, false, false, "_HLK", "Ms Sans Serif"},
    };
    for (const auto& c : casi) {
        AzzeroEdizione();
        FlagEdizione.KITHLK = c.hlk;
        FlagEdizione.VESTOL = c.vestol;
        FlagEdizione.QU = c.qu;
        EXPECT_EQ(ParteEdizioneTasti(), QString::fromLatin1(c.parte));
        EXPECT_EQ(NomeCarattereMenu(), QString::fromLatin1(c.carattere));
    }
    // The last row leaves KITHLK set, which would turn the _VTR names below into _HLK.
    AzzeroEdizione();
    EXPECT_EQ(NomeModelloTasto(true, TastoSelezionato), "TastoMainDown_VTR");
    EXPECT_EQ(NomeModelloTasto(false, TastoEvidenziato), "TastoSecondarioSel_VTR");
    EXPECT_EQ(NomeModelloTasto(false, 4), "");
    // every picture the painter can ask for is shipped
    const std::filesystem::path menu = std::filesystem::path(qgetenv("GASECU_DATA_DIR").toStdString()) / "pictures" / "menu";
    // Four editions, two button kinds and four states make 32 files, such as
    // TastoMainDown_VTR.svg.
    for (const char* parte : {"_VTR", "_HLK", "_Vestol", "_QU"})
        for (const char* tipo : {"TastoMain", "TastoSecondario"})
            for (const char* stato : {"", "Down", "Disable", "Sel"})
                EXPECT_TRUE(std::filesystem::exists(menu / (std::string(tipo) + stato + parte + ".svg"))) << tipo << stato << parte;
}

using AbilitazioneMenuTest = HomeTest;

TEST_F(AbilitazioneMenuTest, AzzeramentoPerModoFileEdizioneECodiceCentralina)
{
    // In file mode function 1 is on and function 2 follows RVM. Outside it the first three are on,
    // even with an empty code, but 41814001 turns them off.
    const struct {
        bool modoFile, rvm;
        const char* codice;
        std::array<bool, 4> attivi;
    } casi[] = {
        {true, false, "41240001", {false, true, false, false}}, // utilities keeps its state (false)
        {true, true, "41240001", {false, true, true, false}},
        {false, false, "41814001", {false, false, false, false}},
        {false, false, "", {true, true, true, false}},
        {false, false, "41240001", {true, true, true, false}},
    };
    for (const auto& c : casi) {
        // Entry 3 comes out as it went in, so this seed decides its expected value; for the
        // others, a true can only come from the call.
        TastiFunzioneAttivi = {false, false, false, false};
        FlagEdizione.RVM = c.rvm;
        s.impostoModoFile(c.modoFile);
        s.codice = QString::fromLatin1(c.codice);
        // From here on every value is set away from its reset state, so the checks after the call
        // prove it was cleared. OpzioneCorrente is the exception and must survive as 3.
        s.impostoMappeLette(true);
        prova::Stato().CollegamentoAttivo = true;
        CodicePagina = 7;
        StatoMenu.FunzioneCorrente = 2;
        StatoMenu.OpzioneCorrente = 3;
        StatoMenu.PagineModificate.fill(true);
        AbilitoFunzioniMenu();
        EXPECT_EQ(TastiFunzioneAttivi, c.attivi) << c.codice << " file mode " << c.modoFile;
        EXPECT_EQ(StatoMenu.FunzioneCorrente, -1);
        EXPECT_EQ(StatoMenu.OpzioneCorrente, 3);
        EXPECT_EQ(CodicePagina, 0);
        EXPECT_FALSE(CollegamentoAttivo());
        EXPECT_FALSE(s.mappeLette());
        for (bool m : StatoMenu.PagineModificate)
            EXPECT_FALSE(m);
    }
}

TEST_F(AbilitazioneMenuTest, ColonnaModoFile)
{
    // The same array is passed to every call, so each call has to overwrite what the previous
    // function left in it.
    std::array<VoceColonnaFile, 14> v;
    StatoMenu.PagineModificate[3] = true;
    StatoMenu.PagineModificate[11] = true;
    ASSERT_TRUE(PreparoColonnaModoFile(1, v));
    EXPECT_EQ(StatoMenu.FunzioneCorrente, 1);
    EXPECT_FALSE(v[11].mostrata); // reshaping only in the WN and RVM editions
    // Page 11 is marked modified, but an entry that is not shown gets no tick.
    EXPECT_FALSE(v[11].spunto);
    EXPECT_TRUE(v[3].spunto);
    EXPECT_FALSE(v[4].spunto);
    EXPECT_TRUE(v[12].mostrata && v[12].attiva);
    EXPECT_FALSE(v[13].mostrata); // no text
    FlagEdizione.WN = true;
    PreparoColonnaModoFile(1, v);
    EXPECT_TRUE(v[11].mostrata && v[11].attiva && v[11].spunto);

    PreparoColonnaModoFile(2, v);
    for (int i = 0; i < 14; ++i) {
        EXPECT_EQ(v[i].mostrata, i <= 3) << i;
        EXPECT_EQ(v[i].attiva, i == 2) << i;
        // Pages 3 and 11 are still marked modified, yet function 2 shows no ticks.
        EXPECT_FALSE(v[i].spunto);
    }
    PreparoColonnaModoFile(3, v);
    for (int i = 0; i < 14; ++i) {
        EXPECT_EQ(v[i].mostrata, i <= 9) << i;
        EXPECT_EQ(v[i].attiva, i <= 9 && i != 4) << i;
    }
    // A refused index returns false and leaves the current function alone, whereas an accepted one
    // becomes current.
    StatoMenu.FunzioneCorrente = 3;
    EXPECT_FALSE(PreparoColonnaModoFile(0, v));
    EXPECT_FALSE(PreparoColonnaModoFile(4, v));
    EXPECT_EQ(StatoMenu.FunzioneCorrente, 3);
}

} // namespace
} // namespace gasecu::test
