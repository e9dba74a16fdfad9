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

class CopieLette : public ::testing::TestWithParam<Caso> {
protected:
    void SetUp() override
    {
        ScartoCopieLette();
        CodicePagina = CodiceDi(Pagina::TranRil);
    }
    void TearDown() override
    {
        ScartoCopieLette();
        CodicePagina = 0;
        AzzeroValoriParametri();
    }
};

TEST_P(CopieLette, TornanoSoloAllaPaginaCheLeHaLette)
{
    const Caso& c = GetParam();
    Parametro& p = *OgniParametro().front();
    // as read on entry, and memorised by the fitter
    p.ValoreLetto = 10;
    p.GrezzoLetto = 100;
    p.ValoreMemorizzato = 12;
    // the link falls on the page: its first block after the fall keeps them
    ++RiletturaDopoCaduta.conto;
    RiletturaDopoCaduta.pagina = CodicePagina;
    TengoCopieLette();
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

} // namespace
} // namespace gasecu
