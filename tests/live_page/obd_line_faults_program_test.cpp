// The relayed-PID list through a line that fails: whatever the line does, the
// ECU is written only the lists the relay means, and keeps the fitter's.
#include "live_page_fixture.h"

#include "link/frames.h"
#include "obd/live_panel.h"
#include "obd/obd_state.h"

#include <set>
#include <sstream>

namespace gasecu::test {
namespace {

class ElencoOBDSullaLinea : public PaginaVivo {
protected:
    // The PIDs of a 3B DE write (its count first).
    static std::set<std::uint8_t> pid(const Bytes& scrittura)
    {
        std::set<std::uint8_t> s;
        if (scrittura.size() < 3)
            return s;
        for (std::size_t i = 0; i < scrittura[2] && 3 + i < scrittura.size(); ++i)
            s.insert(scrittura[3 + i]);
        return s;
    }
    static std::string testo(const std::vector<Bytes>& v)
    {
        std::ostringstream o;
        for (const Bytes& b : v) {
            for (std::size_t i = 0; i < std::min<std::size_t>(b.size(), 8); ++i)
                o << std::hex << int(b[i]) << ' ';
            o << "| ";
        }
        return o.str();
    }
    bool temporanea(const Bytes& s) const { return pid(s) == std::set<std::uint8_t>{0x13}; }
    // The program started and the live page opened, the fitter's list noted.
    void aproConLaScelta()
    {
        avvioProgramma();
        if (HasFatalFailure())
            return;
        scelta = std::set<std::uint8_t>(car.elenco.begin(), car.elenco.end());
        aproPagina();
    }
    // Then up to the temporary list of its OBD start reaching the ECU.
    void finoAllaListaTemporanea()
    {
        aproConLaScelta();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(loop.runUntil([&] { return !car.scritture.empty(); }, 8000));
        ASSERT_TRUE(temporanea(car.scritture.back())) << testo(car.scritture);
    }
    std::set<std::uint8_t> scelta; // the fitter's list
    // Every write the ECU took was the temporary list of the OBD start or the
    // fitter's list; no other write went to the ECU.
    void soloScrittureChieste(const std::set<std::uint8_t>& attesa)
    {
        for (const Bytes& s : car.scritture) {
            ASSERT_GE(s.size(), 3u);
            EXPECT_EQ(s[1], 0xDE) << testo(car.scritture);
            EXPECT_TRUE(temporanea(s) || pid(s) == attesa) << testo(car.scritture);
        }
        for (const Bytes& r : ecu->requests) {
            if (!r.empty() && (r[0] == 0x3B || r[0] == 0x3D || r[0] == 0x14 || r[0] == 0x31 || r[0] == 0x34)) {
                EXPECT_TRUE(r.size() >= 2 && r[0] == 0x3B && r[1] == 0xDE) << "a write nobody asked for: " << testo({r});
            }
        }
    }
};

// The link drops between the temporary list and the real one: the ECU is left
// with the temporary list, and once the link is back the page gives it the
// fitter's list again, never an empty one.
TEST_F(ElencoOBDSullaLinea, UnaCadutaTraLeDueScrittureRestituisceLaListaDelTecnico)
{
    finoAllaListaTemporanea();
    if (HasFatalFailure())
        return;
    // the special PIDs' read gets no answer: the link drops
    ecu->queueFault(sim::Fault(sim::Fault::Silence));
    ASSERT_TRUE(loop.runUntil([] { return !CollegamentoAttivo(); }, 5000));
    ASSERT_EQ(std::set<std::uint8_t>(car.elenco.begin(), car.elenco.end()), std::set<std::uint8_t>{0x13});
    // the link comes back by itself and the page starts its OBD again
    ASSERT_TRUE(loop.runUntil([] { return CollegamentoAttivo() && StatoOBD == FaseOBD::Valori; }, 30000))
        << testo(car.scritture);
    EXPECT_TRUE(RegistroPagine::istanza().caricata(Pagina::VisualDati));
    soloScrittureChieste(scelta);
    EXPECT_EQ(std::set<std::uint8_t>(car.elenco.begin(), car.elenco.end()), scelta) << testo(car.scritture);
    EXPECT_FALSE(RighePannelloOBD().empty());
}

// The line is cut right after the temporary list reached the ECU; the fitter
// leaves the page and quits. Started again on the same data folder, the
// program gives the ECU the fitter's list back by itself, not the default one.
TEST_F(ElencoOBDSullaLinea, UnaCadutaTraLeDueScrittureEUnRiavvioRestituisconoLaListaDelTecnico)
{
    finoAllaListaTemporanea();
    if (HasFatalFailure())
        return;
    line.setPeerDropRate(1.0); // the ECU hears, the program no longer does
    ASSERT_TRUE(loop.runUntil([] { return !CollegamentoAttivo(); }, 5000));
    ASSERT_EQ(std::set<std::uint8_t>(car.elenco.begin(), car.elenco.end()), std::set<std::uint8_t>{0x13});
    chiudo();
    loop.advance(500);

    // quit, the line mended, and start again on the same folder
    Programma::TearDown();
    esito = {};
    line.setPeerDropRate(0);
    avvio(modello("QKS"));
    if (HasFatalFailure())
        return;
    motore.installo(*ecu);
    car.installo(*ecu);
    QTest::keyClick(home, Qt::Key_F3);
    ASSERT_TRUE(loop.runUntil([] { return CollegamentoAttivo() && PossoInviare()
                                          && CodiceRichiesta == -1; },
                              8000));
    aproPagina();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(loop.runUntil([] { return StatoOBD == FaseOBD::Valori; }, 15000)) << testo(car.scritture);
    soloScrittureChieste(scelta);
    EXPECT_EQ(std::set<std::uint8_t>(car.elenco.begin(), car.elenco.end()), scelta) << testo(car.scritture);
    // the real list is back: a third start has nothing left to give back
    EXPECT_TRUE(LeggoProfilo(FileImpostazioni(), QStringLiteral("OBD"), QStringLiteral("ElencoSospeso"), QString()).isEmpty());
}

// The ECU still holds a temporary list left by an earlier run that ended
// before giving the real one back: nothing the fitter chose is known, and the
// page relays the default list rather than an empty one.
TEST_F(ElencoOBDSullaLinea, UnaListaTemporaneaLasciataDaPrimaDiventaQuellaPredefinita)
{
    avvioProgramma();
    if (HasFatalFailure())
        return;
    car.elenco = {0x13};
    aproPagina();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(loop.runUntil([] { return StatoOBD == FaseOBD::Valori; }, 15000)) << testo(car.scritture);
    for (const Bytes& w : car.scritture)
        EXPECT_FALSE(pid(w).empty()) << testo(car.scritture);
    ASSERT_FALSE(car.scritture.empty());
    EXPECT_FALSE(pid(car.scritture.back()).empty());
    EXPECT_FALSE(temporanea(car.scritture.back())) << testo(car.scritture);
    EXPECT_FALSE(RighePannelloOBD().empty());
}

// Minutes on the live page over a line that drops, corrupts or delays 1 % of
// its bytes: the link falls and comes back, and the ECU hears no write the
// fitter did not ask for; once the line is quiet the page relays the fitter's list.
class LineaDisturbata : public ElencoOBDSullaLinea, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(LineaDisturbata, NessunaScritturaCheIlTecnicoNonAbbiaChiesto)
{
    aproConLaScelta();
    if (HasFatalFailure())
        return;
    line.setNoise(0.01, GetParam());
    loop.advance(3 * 60000);
    EXPECT_GT(line.noisyBytes(), 50) << "the line was noisy";
    line.setNoise(0);
    if (RegistroPagine::istanza().caricata(Pagina::VisualDati))
        chiudo();
    // as the fitter does: back on the home page, the live page once the link is up
    ASSERT_TRUE(loop.runUntil([] { return CollegamentoAttivo() && PossoInviare(); }, 30000));
    aproPagina();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(loop.runUntil([] { return StatoOBD == FaseOBD::Valori; }, 20000)) << testo(car.scritture);
    soloScrittureChieste(scelta);
    EXPECT_EQ(std::set<std::uint8_t>(car.elenco.begin(), car.elenco.end()), scelta) << testo(car.scritture);
}

INSTANTIATE_TEST_SUITE_P(Semi, LineaDisturbata, ::testing::Values(7u, 11u));

} // namespace
} // namespace gasecu::test
