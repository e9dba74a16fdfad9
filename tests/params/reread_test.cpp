// The copies "as read" kept across a lost link: the page that fell reads its
// blocks again, and once its reads end the copies of its entry come back, the
// memorised values with them; another page, or a page gone, gets nothing back.
#include "params/reread.h"

#include "link/relink.h"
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
        ++RiletturaDopoCaduta.conto;
        RiletturaDopoCaduta.pagina = CodicePagina;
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
    // once given back, a later end of reads gives nothing again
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

} // namespace
} // namespace gasecu
