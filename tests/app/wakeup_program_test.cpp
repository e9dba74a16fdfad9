// The fast initialisation through a silence of the ECU, in the whole program:
// each attempt's wake-up pattern is timed off the loop, so the loop goes on
// through it, while the line still sees the pattern and StartCommunication at
// their moments, and the frames keep their order; no attempt reads the
// settings files again.
#include "program_fixture.h"

#include "link/core/prova.h"
#include "pages/link/link_settings_page.h"
#include "platform/ini_profile.h"
#include "shell/settings.h"

using namespace gasecu;
using gasecu::test::Programma;

namespace {

// A frame the tester wrote: when its first byte started, and its data part.
struct TramaScritta {
    std::int64_t inizio;
    Bytes dati;
};
std::vector<TramaScritta> TrameDelTester(const SimulatedLine& line)
{
    std::vector<SimulatedLine::WireByte> b;
    for (const auto& w : line.wire())
        if (w.fromTester)
            b.push_back(w);
    std::vector<TramaScritta> out;
    std::size_t i = 0;
    while (i < b.size()) {
        const std::size_t n = (b[i].byte & 0x7F) + 4u;
        if ((b[i].byte & 0x80) && i + n <= b.size()) {
            TramaScritta t{b[i].atMicros - SimulatedLine::byteMicros(b[i].baud), {}};
            for (std::size_t k = i + 3; k + 1 < i + n; ++k)
                t.dati.push_back(b[k].byte);
            out.push_back(std::move(t));
            i += n;
        } else {
            out.push_back({b[i].atMicros - SimulatedLine::byteMicros(b[i].baud), {b[i].byte}});
            ++i;
        }
    }
    return out;
}

constexpr std::int64_t UnitaSveglia = 1'000'000 / 37; // the pattern's unit, 27.03 ms
const Bytes AvvioComunicazione{0x81};

class SvegliaNelSilenzio : public Programma {
protected:
    bool sessione() const
    {
        return CollegamentoAttivo() && !AttesaSessione() && PossoInviare();
    }
    void collego()
    {
        QTest::keyClick(home, Qt::Key_F2);
        ASSERT_TRUE(finoA([&] { return sessione(); }, 8000));
        attendo(1000);
    }
    int avvii() const
    {
        int n = 0;
        for (const auto& t : TrameDelTester(line))
            n += t.dati == AvvioComunicazione;
        return n;
    }
};

} // namespace

TEST_F(SvegliaNelSilenzio, IlLoopGiraDuranteLaSvegliaELaLineaLaVedeAlSuoMomento)
{
    avvio(modello("QKS"));
    if (HasFatalFailure())
        return;
    collego();
    if (HasFatalFailure())
        return;

    // a 1 ms timer of the loop: its ticks are the loop going on
    std::vector<std::int64_t> giri;
    auto sonda = loop.createTimer();
    sonda->setInterval(1);
    sonda->setHandler([&] { giri.push_back(loop.monotonicMicros()); });
    sonda->setEnabled(true);

    line.clearRecords();
    ecu->setMute(true);
    attendo(10000);
    ecu->setMute(false);
    ASSERT_TRUE(finoA([&] { return sessione(); }, 8000));
    attendo(500);
    sonda->setEnabled(false);

    const auto trame = TrameDelTester(line);
    const auto& rotture = line.breakEvents();
    int tentativi = 0;
    auto girano = [&](std::int64_t da, std::int64_t a) {
        return std::any_of(giri.begin(), giri.end(), [&](std::int64_t t) { return t > da && t < a; });
    };
    for (const TramaScritta& t : trame) {
        if (t.dati != AvvioComunicazione)
            continue;
        ++tentativi;
        // the last two edges before it: low for one unit from its start, high for one more
        auto dopo = std::find_if(rotture.begin(), rotture.end(), [&](const auto& e) { return e.atMicros > t.inizio; });
        ASSERT_GE(dopo - rotture.begin(), 2) << "StartCommunication " << tentativi << " without a wake-up before it";
        const auto& basso = *(dopo - 2);
        const auto& alto = *(dopo - 1);
        ASSERT_TRUE(basso.on && !alto.on) << "attempt " << tentativi;
        EXPECT_EQ(alto.atMicros - basso.atMicros, UnitaSveglia) << "attempt " << tentativi;
        EXPECT_EQ(t.inizio - basso.atMicros, 2 * UnitaSveglia) << "attempt " << tentativi;
        // nothing else on the line from the break to StartCommunication
        for (const TramaScritta& altra : trame)
            EXPECT_FALSE(altra.inizio >= basso.atMicros && altra.inizio < t.inizio) << "attempt " << tentativi;
        EXPECT_TRUE(girano(basso.atMicros, alto.atMicros)) << "the loop stood still while the line was low, attempt "
                                                           << tentativi;
        EXPECT_TRUE(girano(alto.atMicros, t.inizio)) << "the loop stood still while the line was high, attempt "
                                                     << tentativi;
    }
    EXPECT_GE(tentativi, 8) << "StartCommunication attempts through 10 s of silence";
    EXPECT_EQ(loop.longestHandlerWaitMicros(), 0) << "a handler waited in place";

    // the frames in their order: the polls left unanswered, StartCommunication
    // attempts, then the relink as ever
    std::vector<Bytes> dati;
    for (const TramaScritta& t : trame)
        dati.push_back(t.dati);
    std::size_t i = 0;
    while (i < dati.size() && dati[i] == Bytes{0x3E})
        ++i;
    const std::size_t primo = i;
    while (i < dati.size() && dati[i] == AvvioComunicazione)
        ++i;
    EXPECT_EQ(int(i - primo), tentativi);
    const std::vector<Bytes> riaggancio{{0x3E}, {0x1A, 0x80}, {0x10, 0x86, 0x03}};
    ASSERT_GE(dati.size(), i + riaggancio.size());
    EXPECT_EQ(std::vector<Bytes>(dati.begin() + long(i), dati.begin() + long(i + riaggancio.size())), riaggancio);
}

// The settings files are read by the first attempt of a link start: an edit
// behind the program's back waits for the next start, the program's own save
// counts at the next attempt.
TEST_F(SvegliaNelSilenzio, ITentativiNonRileggonoLeImpostazioni)
{
    avvio(modello("QKS"));
    if (HasFatalFailure())
        return;
    collego();
    if (HasFatalFailure())
        return;
    line.clearRecords();
    ecu->setMute(true);
    ASSERT_TRUE(finoA([&] { return avvii() >= 1; }, 5000));

    // another port in the file: the attempts of this start keep the port they read
    ASSERT_TRUE(ScrivoProfilo(FileImpostazioni(), QStringLiteral("SERIALE"), QStringLiteral("PORTA"), QStringLiteral("COM9")));
    const int prima = avvii();
    attendo(3000);
    EXPECT_GE(avvii() - prima, 3) << "an attempt read the port again";
    EXPECT_TRUE(prova::Stato().ErrorePorta.empty()) << prova::Stato().ErrorePorta;

    // the settings page's save: the next attempt opens the port saved
    ValoriPar5Baud v;
    v.porta = QStringLiteral("9");
    v.baud = int(VociBaud.indexOf(QStringLiteral("38400")));
    v.box = TestiPar5Baud(Parametri5Baud());
    v.tipoAgg = true;
    ASSERT_TRUE(SalvoPar5Baud(v));
    // an attempt under way ends on the port it opened
    const int salvati = avvii() + (prova::AggancioVeloceInCorso() ? 1 : 0);
    attendo(2000);
    EXPECT_EQ(avvii(), salvati) << "StartCommunication went out on the port saved before";
    EXPECT_FALSE(prova::Stato().ErrorePorta.empty());
}
