// The copies "as read" kept across a lost link: the page that fell reads its
// blocks again, and once its reads end the copies of its entry come back, the
// memorised values with them; another page, or a page gone, gets nothing back.
#include "params/reread.h"

#include "link/core/prova.h"
#include "params/ports.h"
#include "shell/navigation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace gasecu {
namespace {

struct Caso {
    const char* nome;
    Pagina rimessaPer;  // the page whose reads end
    bool scartata;      // the page was unloaded in between
    bool tornano;
};

// The parameter image on an open page, clean before and after.
template <class C, Pagina P>
class SullaPagina : public ::testing::TestWithParam<C> {
protected:
    void SetUp() override
    {
        ScartoCopieLette();
        CodicePagina = CodiceDi(P);
    }
    void TearDown() override
    {
        ScartoCopieLette();
        CodicePagina = 0;
        AzzeroValoriParametri();
    }
    // the link falls on the page: its first block after the fall keeps the copies
    static void cade()
    {
        ++prova::RiletturaDopoCaduta().conto;
        prova::RiletturaDopoCaduta().pagina = CodicePagina;
        TengoCopieLette();
    }
};

class CopieLette : public SullaPagina<Caso, Pagina::TranRil> {};

TEST_P(CopieLette, TornanoSoloAllaPaginaCheLeHaLette)
{
    const Caso& c = GetParam();
    Parametro& p = *OgniParametro().front();
    // as read on entry, and memorised by the fitter
    p.ValoreLetto = 10;
    p.GrezzoLetto = 100;
    p.ValoreMemorizzato = 12;
    cade();
    // the re-read stores what the ECU holds now
    p.ValoreLetto = p.ValoreMemorizzato = 15;
    p.GrezzoLetto = 150;
    TengoCopieLette(); // a second block of the same re-read keeps the first copies
    if (c.scartata)
        ScartoCopieLette();
    RimettoCopieLette(c.rimessaPer);
    if (c.tornano) {
        EXPECT_EQ(p.ValoreLetto, 10);
        EXPECT_EQ(p.GrezzoLetto, 100);
        EXPECT_EQ(p.ValoreMemorizzato, 12) << "Restore gives the ECU's value, not the memorised one";
    } else {
        EXPECT_EQ(p.ValoreLetto, 15);
        EXPECT_EQ(p.GrezzoLetto, 150);
        EXPECT_EQ(p.ValoreMemorizzato, 15);
    }
    // once given back, a later end of reads gives nothing again, nor takes
    // copies a block read with no new fall
    p.ValoreLetto = 20;
    TengoCopieLette();
    p.ValoreLetto = 25;
    RimettoCopieLette(c.rimessaPer);
    EXPECT_EQ(p.ValoreLetto, 25);
    p.ValoreLetto = 20;
    RimettoCopieLette(c.rimessaPer);
    EXPECT_EQ(p.ValoreLetto, 20);
}

INSTANTIATE_TEST_SUITE_P(Rilettura, CopieLette,
                         ::testing::Values(Caso{"TheSamePage", Pagina::TranRil, false, true},
                                           Caso{"AnotherPage", Pagina::Serbatoio, false, false},
                                           Caso{"PageUnloaded", Pagina::TranRil, true, false}),
                         [](const auto& i) { return std::string(i.param.nome); });

// Each record at the end of the re-read: one the fitter left as read takes
// what the ECU holds now as its value and as what was read (leaving asks
// nothing for it); one he changed keeps its entry copies, and on a page that
// writes its edits only on the way out, the value he gave it, since the ECU
// never had it.
struct CasoRecord {
    const char* nome;
    ScritturaModifiche modifiche;
    double allaCaduta;  // the value at the fall (read on entry: 1600)
    double inCentralina; // what the re-read stores
    double valore, letto; // afterwards
    double grezzo;
};

class RecordRiletto : public SullaPagina<CasoRecord, Pagina::T_Impianto> {};

TEST_P(RecordRiletto, ValoreELettoDopoLaRilettura)
{
    const CasoRecord& c = GetParam();
    Parametro& p = *OgniParametro().front();
    p.ValoreLetto = 1600;
    p.GrezzoLetto = 1600;
    p.ValoreDelGrezzo = 1600;
    p.Valore = c.allaCaduta;
    cade();
    p.Valore = p.ValoreLetto = p.GrezzoLetto = p.ValoreDelGrezzo = c.inCentralina;
    RimettoCopieLette(Pagina::T_Impianto, c.modifiche);
    EXPECT_EQ(p.Valore, c.valore);
    EXPECT_EQ(p.ValoreLetto, c.letto);
    EXPECT_EQ(p.GrezzoLetto, c.grezzo);
    EXPECT_EQ(p.cambiato(), c.valore != c.letto);
}

INSTANTIATE_TEST_SUITE_P(
    Rilettura, RecordRiletto,
    ::testing::Values(
        CasoRecord{"UntouchedTakesTheEcusNewValue", ScritturaModifiche::AllUscita, 1600, 2000, 2000, 2000, 2000},
        CasoRecord{"UntouchedTakesTheEcusNewValueOnAFieldPage", ScritturaModifiche::AlCampo, 1600, 2000, 2000, 2000, 2000},
        CasoRecord{"AnEditKeptForTheWayOutStays", ScritturaModifiche::AllUscita, 1800, 1600, 1800, 1600, 1600},
        CasoRecord{"AnEditWrittenShowsWhatTheEcuHolds", ScritturaModifiche::AlCampo, 1800, 1800, 1800, 1600, 1600}),
    [](const auto& i) { return std::string(i.param.nome); });

// A record across a re-read that a second fall cuts short, and one the
// fitter memorised apart from what was read: the copies are those of the
// entry, not what the first re-read stored, and the memorised value stays his.
struct CasoCadute {
    const char* nome;
    double valore, letto, memorizzato; // at the first fall (read on entry: letto)
    double inCentralina;               // what each re-read stores
    int cadute;
    double lettoDopo, memorizzatoDopo;
};

class DueCadute : public SullaPagina<CasoCadute, Pagina::T_Impianto> {};

TEST_P(DueCadute, LeCopieSonoQuelleDellIngresso)
{
    const CasoCadute& c = GetParam();
    Parametro& p = *OgniParametro().front();
    p.Valore = c.valore;
    p.ValoreLetto = p.GrezzoLetto = p.ValoreDelGrezzo = c.letto;
    p.ValoreMemorizzato = c.memorizzato;
    for (int n = 0; n < c.cadute; ++n) {
        cade();
        // the re-read's first block stored, then the link falls again
        p.Valore = p.ValoreLetto = p.GrezzoLetto = p.ValoreDelGrezzo = p.ValoreMemorizzato = c.inCentralina;
    }
    RimettoCopieLette(Pagina::T_Impianto, ScritturaModifiche::AlCampo);
    EXPECT_EQ(p.Valore, c.inCentralina);
    EXPECT_EQ(p.ValoreLetto, c.lettoDopo);
    EXPECT_EQ(p.ValoreMemorizzato, c.memorizzatoDopo);
    EXPECT_EQ(p.cambiato(), c.lettoDopo != c.inCentralina) << "leaving asks for an edit, and only for one";
}

INSTANTIATE_TEST_SUITE_P(
    Rilettura, DueCadute,
    ::testing::Values(
        // written as its field was left: the ECU holds it, it is still an edit
        CasoCadute{"AnEditAcrossTwoFalls", 1800, 1600, 1600, 1800, 2, 1600, 1600},
        CasoCadute{"AnEditAcrossOneFall", 1800, 1600, 1600, 1800, 1, 1600, 1600},
        // as read, with a value memorised apart from it: the ECU's new value, his memorised one
        CasoCadute{"UntouchedKeepsTheMemorisedValue", 1600, 1600, 1700, 2000, 1, 2000, 1700},
        CasoCadute{"UntouchedKeepsTheMemorisedValueAcrossTwoFalls", 1600, 1600, 1700, 2000, 2, 2000, 1700},
        CasoCadute{"UntouchedAndMemorisedAsRead", 1600, 1600, 1600, 2000, 1, 2000, 2000}),
    [](const auto& i) { return std::string(i.param.nome); });

// The page's way of writing its edits comes from the loaded page itself: an
// edit held for the way out gets its value back, one written at its field
// shows what the ECU holds; a page not loaded counts as the second.
struct PaginaAllUscita : PortaParametri {
    ScritturaModifiche scritturaModifiche() const override { return ScritturaModifiche::AllUscita; }
    void abilito(bool) override {}
    void bloccoMemorizzato(std::uint8_t) override {}
    void lettureFinite() override {}
    void scritturaFinita(int) override {}
};

class ModoDellaPagina : public SullaPagina<bool, Pagina::T_Impianto> {};

TEST_P(ModoDellaPagina, LaPaginaCaricataDiceComeScrive)
{
    const bool caricata = GetParam();
    PaginaAllUscita porta;
    PortePagina<PortaParametri>::installo(Pagina::T_Impianto, caricata ? &porta : nullptr);
    Parametro& p = *OgniParametro().front();
    p.ValoreLetto = p.GrezzoLetto = p.ValoreDelGrezzo = 1600;
    p.Valore = 1800;
    cade();
    p.Valore = p.ValoreLetto = p.GrezzoLetto = p.ValoreDelGrezzo = 1600; // the ECU never had the edit
    RimettoCopieLette(Pagina::T_Impianto);
    PortePagina<PortaParametri>::rimuovo(Pagina::T_Impianto);
    EXPECT_EQ(p.Valore, caricata ? 1800 : 1600);
    EXPECT_EQ(p.ValoreLetto, 1600);
}

INSTANTIATE_TEST_SUITE_P(Rilettura, ModoDellaPagina, ::testing::Bool(),
                         [](const auto& i) { return i.param ? "EditsOnTheWayOut" : "NotLoaded"; });

} // namespace
} // namespace gasecu
