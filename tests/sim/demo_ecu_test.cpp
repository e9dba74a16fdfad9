// The simulator program's ECU: its blocks agree with one engine, its memory
// holds values an ECU could hold, and its flash can be written out whole.
#include "link_services/key_functions.h"
#include "sim/demo_ecu.h"

#include "../support/children.h"
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace gasecu;
using namespace gasecu::sim;

namespace {

int Parola(const Bytes& b, std::size_t at) { return b[at] | (b[at + 1] << 8); }

class Demo : public ::testing::Test {
protected:
    void avvio(AvvioMotore a = {})
    {
        ecu = std::make_unique<SimEcu>();
        InstallModel(*ecu, *FindEcuModel("QKS"));
        ecu->requireWakeup = false;
        ecu->setSender([this](const Bytes& b, int, double) { sent.push_back(b); });
        centralina = std::make_unique<CentralinaDimostrativa>(*ecu, *FindEcuModel("QKS"), a);
        ASSERT_EQ(ask({0x81}), (Bytes{0xC1, 0xEF, 0x8F}));
    }
    // The reply's data to one request at the current time; the clock then moves 250 ms.
    Bytes ask(const Bytes& data)
    {
        sent.clear();
        for (std::uint8_t b : makeFrame(0x91, 0xF1, data)) {
            ecu->onByte(b, 10400, now);
            now += 1000;
        }
        now += 250'000;
        if (sent.empty())
            return {};
        const Bytes& r = sent.front();
        return Bytes(r.begin() + 3, r.end() - 1);
    }
    void aspetto(double s)
    {
        // The engine moves on each request; ask the status block now and then.
        for (double t = 0; t < s; t += 0.5) {
            ask({0x21, 0xA7});
            now += 250'000;
        }
    }

    std::unique_ptr<SimEcu> ecu;
    std::unique_ptr<CentralinaDimostrativa> centralina;
    std::vector<Bytes> sent;
    std::int64_t now = 1'000'000;
};

} // namespace

// Each block the pages read tells the same engine: the status word, the
// speed of A1, A4 and C7, the fuel state and the fault count.
TEST_F(Demo, OgniBloccoRaccontaLoStessoMotore)
{
    struct Caso {
        const char* avvio;
        int statoMotore;  // word 0 of A7
        int giriMin, giriMax;
        int alimentazione; // STATOALIM
        int commutatore;   // bit 0 of STATOCOM
        int iniettoriGas;  // word 5 of A7
    };
    const Caso casi[] = {
        {"stopped,steady", MotoreFermo, 0, 0, AlimFermo, 1, 0},
        {"cranking,steady", MotoreInAvviamento, 150, 350, AlimBenzina, 1, 0},
        {"idle,steady", MotoreAcceso, 700, 900, AlimGas, 1, 0x0F},
        {"idle,petrol,steady", MotoreAcceso, 700, 900, AlimBenzina, 0, 0},
        {"revving,steady", MotoreAcceso, 2500, 3100, AlimGas, 1, 0x0F},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.avvio);
        avvio(*LeggoAvvioMotore(c.avvio));
        const Bytes a7 = ask({0x21, 0xA7});
        ASSERT_EQ(a7.size(), 9u);
        EXPECT_EQ(a7[2], c.statoMotore);
        EXPECT_EQ(a7[3] & 1, c.commutatore);
        EXPECT_EQ(a7[4], c.alimentazione);
        EXPECT_EQ(a7[7], c.iniettoriGas);
        EXPECT_EQ(a7[8], 3) << "the three stored faults";
        const Bytes a1 = ask({0x21, 0xA1});
        ASSERT_GE(a1.size(), 45u);
        EXPECT_EQ(a1[5] & 1, c.commutatore);
        EXPECT_EQ(a1[6], c.alimentazione);
        const int giri = Parola(a1, 23);
        EXPECT_GE(giri, c.giriMin);
        EXPECT_LE(giri, c.giriMax);
        EXPECT_EQ(a1[40], 3) << "the live page counts the same faults";
        const Bytes a4 = ask({0x21, 0xA4});
        EXPECT_NEAR(Parola(a4, 2), giri, 60);
        EXPECT_EQ(Parola(a4, 4), c.statoMotore == MotoreFermo ? 0xFFFF : 120) << "4 impulses a cycle over 30 injections";
        const Bytes c7 = ask({0x21, 0xC7});
        EXPECT_NEAR(Parola(c7, 6), giri, 60);
        // the VSR page's block: after 61 AA, speed, MAP, cell, faults, states, cylinders, injectors
        const Bytes aa = ask({0x21, 0xAA});
        ASSERT_EQ(aa.size(), 35u);
        EXPECT_NEAR(Parola(aa, 2), giri, 60);
        EXPECT_EQ(aa[8], 3) << "the VSR page counts the same faults";
        EXPECT_EQ(aa[9] & 1, c.commutatore);
        EXPECT_EQ(aa[10], c.alimentazione);
        EXPECT_EQ(aa[12], c.iniettoriGas);
        EXPECT_EQ(ask({0x3E}), (Bytes{0x7E, 3}));
        const Bytes cs = ask({0x21, 0xCE});
        ASSERT_EQ(cs.size(), 6u);
        EXPECT_EQ(cs[2], c.statoMotore);
        // A running engine swings its probe; a stopped one has none.
        int basso = 10000, alto = -10000;
        for (int i = 0; i < 12; ++i) {
            const Bytes a = ask({0x21, 0xA1});
            const int l = std::int16_t(Parola(a, 25));
            basso = std::min(basso, l);
            alto = std::max(alto, l);
        }
        if (c.statoMotore == MotoreAcceso) {
            EXPECT_LT(basso, 200);
            EXPECT_GT(alto, 700);
        } else {
            EXPECT_LT(alto - basso, 100);
        }
    }
}

// The usage counters of every model's identification tell one engine too:
// the working time on gas is a part of the total working time.
TEST(ContatoriDemo, IlTempoAGasStaNelTempoTotale)
{
    for (const EcuModel& m : EcuModels()) {
        SCOPED_TRACE(m.type);
        SimEcu ecu;
        InstallModel(ecu, m);
        ecu.requireWakeup = false;
        Bytes risposta;
        ecu.setSender([&](const Bytes& b, int, double) { risposta = Bytes(b.begin() + 3, b.end() - 1); });
        std::int64_t ora = 1'000'000;
        for (const Bytes& richiesta : {Bytes{0x81}, Bytes{0x1A, 0x80}}) {
            for (std::uint8_t b : makeFrame(0x91, 0xF1, richiesta)) {
                ecu.onByte(b, 10400, ora);
                ora += 1000;
            }
            ora += 250'000;
        }
        if (risposta.size() < 96)
            continue; // a reply without the minute counters
        auto minuti = [&](std::size_t da) {
            return std::uint32_t(risposta[da - 1]) << 24 | std::uint32_t(risposta[da]) << 16
                | std::uint32_t(risposta[da + 1]) << 8 | risposta[da + 2];
        };
        EXPECT_LE(minuti(89), minuti(93)) << "gas " << minuti(89) << " min, total " << minuti(93) << " min";
    }
}

// The changeover command moves the fuel: petrol at once, gas after the
// ECU's changeover; clearing the faults empties every count.
TEST_F(Demo, ComandiDellaCentralinaCambianoIlMotore)
{
    avvio(*LeggoAvvioMotore("idle,steady"));
    EXPECT_EQ(ask({0x3B, 0xCE, 0x00}), (Bytes{0x7B, 0xCE}));
    Bytes a1 = ask({0x21, 0xA1});
    EXPECT_EQ(a1[6], AlimBenzina);
    EXPECT_EQ(Parola(a1, 21), 0) << "no gas injected on petrol";
    EXPECT_EQ(ask({0x3B, 0xCE, 0x01}), (Bytes{0x7B, 0xCE}));
    EXPECT_EQ(ask({0x21, 0xA1})[6], AlimCommutazione);
    aspetto(3);
    a1 = ask({0x21, 0xA1});
    EXPECT_EQ(a1[6], AlimGas);
    EXPECT_GT(Parola(a1, 21), 0);

    EXPECT_EQ(ask({0x14, 0xFF, 0x00}), (Bytes{0x54, 0xFF, 0x00}));
    EXPECT_EQ(ask({0x21, 0xA7})[8], 0);
    EXPECT_EQ(ask({0x21, 0xA1})[40], 0);
    EXPECT_EQ(ask({0x3E}), (Bytes{0x7E, 0}));
}

// A cranking engine starts and idles; left to itself it is then held at revs
// (the demonstration's fitter), idles again, is switched off and starts
// again; a cold one on gas runs on petrol until it is warm.
TEST_F(Demo, IlMotoreSiAvviaVaAGiriSiFermaERiparte)
{
    avvio(*LeggoAvvioMotore("cranking,cold"));
    EXPECT_EQ(ask({0x21, 0xA7})[2], MotoreInAvviamento);
    aspetto(3);
    EXPECT_EQ(ask({0x21, 0xA7})[2], MotoreAcceso);
    EXPECT_EQ(ask({0x21, 0xA1})[6], AlimBenzina) << "cold: on petrol";
    aspetto(25);
    EXPECT_GT(Parola(ask({0x21, 0xA1}), 23), 2000) << "held at revs";
    aspetto(40);
    Bytes a1 = ask({0x21, 0xA1});
    EXPECT_LT(Parola(a1, 23), 1000) << "back at idle";
    EXPECT_EQ(a1[6], AlimGas) << "warm: changed over";
    aspetto(20);
    a1 = ask({0x21, 0xA1});
    EXPECT_EQ(ask({0x21, 0xA7})[2], MotoreFermo) << "switched off";
    EXPECT_EQ(Parola(a1, 23), 0);
    EXPECT_EQ(a1[6], AlimFermo);
    aspetto(16);
    EXPECT_EQ(ask({0x21, 0xA7})[2], MotoreAcceso) << "started again";
}

// While a calibration holds the idle (modes 80 and 81) the engine neither
// revs nor stops.
TEST_F(Demo, IlMinimoTenutoNonAccelera)
{
    avvio();
    EXPECT_EQ(ask({0x3B, 0xCE, 0x81}), (Bytes{0x7B, 0xCE}));
    for (int i = 0; i < 240; ++i) {
        const Bytes a7 = ask({0x21, 0xA7});
        ASSERT_EQ(a7[2], MotoreAcceso) << i;
        ASSERT_LT(Parola(ask({0x21, 0xA4}), 2), 1000) << i;
    }
}

// Out of a session the ECU hears only the start of communication: no block
// is read or written, the transients' D7 and D8 alike.
TEST_F(Demo, FuoriSessioneRispondeSoloLAvvio)
{
    avvio();
    const Bytes d7 = ask({0x21, 0xD7}), d8 = ask({0x21, 0xD8});
    ASSERT_GT(d8.size(), 2u);
    auto scrittura = [](std::uint8_t lid, const Bytes& letto) {
        Bytes w{0x3B, lid};
        w.insert(w.end(), letto.begin() + 2, letto.end());
        return w;
    };
    now += 6'000'000; // the tester has been silent longer than the session lasts
    const std::vector<Bytes> richieste{scrittura(0xD8, d8), scrittura(0xD7, d7), {0x3B, 0xD1, 0, 0, 0, 0, 0, 0, 0, 0},
                                       {0x3B, 0xC9, 1, 2, 3}, {0x21, 0xA8},  {0x21, 0xA1}, {0x21, 0xA7},
                                       {0x21, 0xD0}, {0x3B, 0xCE, 0x80}, {0x3E}, {0x21, 0xB8}};
    for (const Bytes& r : richieste)
        EXPECT_TRUE(ask(r).empty()) << "request " << int(r[0]) << " " << (r.size() > 1 ? int(r[1]) : -1);
    EXPECT_EQ(centralina->automappatura.modo, 0) << "the mode write was not heard";
    EXPECT_EQ(ask({0x81}), (Bytes{0xC1, 0xEF, 0x8F}));
    EXPECT_EQ(ask(scrittura(0xD8, d8)), (Bytes{0x7B, 0xD8})) << "in a session again";
}

namespace {
// Fields of block A8 (after 61 A8).
constexpr std::size_t A8Alim = 4, A8TempoBenzina = 9, A8Correttori = 28;
double TempoA8(const Bytes& a8) { return Parola(a8, A8TempoBenzina) * 0.008; }
} // namespace

// In the calibration modes the petrol ECU's closed loop answers the model
// written: on gas its petrol time settles where the model gives the gas the
// engine needs, and moves with a new offset; on petrol it is the engine's.
// The block's fuel state is the engine's, down to a stop.
TEST_F(Demo, NeiModiDiTaraturaIlTempoBenzinaRispondeAlModelloScritto)
{
    avvio(*LeggoAvvioMotore("idle,steady"));
    const auto& a = centralina->automappatura;
    const double necessario = a.mVero * a.tempoBenzina + a.qVero;
    ASSERT_EQ(ask({0x3B, 0xCE, 0x80}), (Bytes{0x7B, 0xCE}));
    Bytes a8 = ask({0x21, 0xA8});
    EXPECT_EQ(a8[2], 1) << "mapping mode";
    EXPECT_EQ(a8[A8Alim], AlimBenzina);
    EXPECT_NEAR(TempoA8(a8), a.tempoBenzina, 0.008);
    ASSERT_EQ(ask({0x3B, 0xCE, 0x81}), (Bytes{0x7B, 0xCE}));
    aspetto(3);
    a8 = ask({0x21, 0xA8});
    EXPECT_EQ(a8[A8Alim], AlimGas);
    EXPECT_NEAR(a.guadagno() * TempoA8(a8) + a.offset(), necessario, 0.01);

    // A new offset, written as the page writes it: the loop follows it.
    const Bytes letto = ask({0x21, 0xD0});
    ASSERT_EQ(letto.size(), 30u);
    Bytes d0(letto.begin() + 2, letto.end());
    const std::int32_t q = std::lround(-0.9 * 1024);
    for (int i = 0; i < 4; ++i)
        d0[std::size_t(4 + i)] = std::uint8_t(std::uint32_t(q) >> (8 * i));
    Bytes w{0x3B, 0xD0};
    w.insert(w.end(), d0.begin(), d0.begin() + 12);
    w.push_back(d0[16]);
    w.push_back(d0[17]);
    w.insert(w.end(), d0.begin() + 19, d0.begin() + 27);
    ASSERT_EQ(ask(w), (Bytes{0x7B, 0xD0}));
    EXPECT_NEAR(a.offset(), -0.9, 0.001);
    a8 = ask({0x21, 0xA8});
    EXPECT_NEAR(TempoA8(a8), (necessario + 0.9) / a.guadagno(), 0.008);

    centralina->motore.spengo();
    EXPECT_EQ(ask({0x21, 0xA8})[A8Alim], AlimFermo) << "the stop reaches the mapping's block";
}

// The fuel trims of A8, in and out of the calibration modes, are the ones the
// car's OBD line gives (PIDs 07 and 06 of bank 1; no bank 2).
TEST_F(Demo, ICorrettoriDiA8SonoQuelliDellOBD)
{
    avvio(*LeggoAvvioMotore("idle,steady"));
    const std::uint8_t lungo = centralina->car.valori.at(0x07).at(0), breve = centralina->car.valori.at(0x06).at(0);
    EXPECT_EQ(lungo, 124) << "-3.1 %";
    EXPECT_EQ(breve, 130) << "+1.6 %";
    for (const Bytes& modo : {Bytes{0x3B, 0xCE, 0x01}, Bytes{0x3B, 0xCE, 0x81}}) {
        ask(modo);
        const Bytes a8 = ask({0x21, 0xA8});
        ASSERT_GT(a8.size(), A8Correttori + 3);
        EXPECT_EQ(Bytes(a8.begin() + A8Correttori, a8.begin() + A8Correttori + 4), (Bytes{lungo, breve, 128, 128}))
            << "mode " << int(modo[2]);
    }
}

// The deformation maps' axes: B9 and B8 rise and are the sample map's.
TEST_F(Demo, GliAssiDellaDeformazioneSalgonoComeNellaMappa)
{
    avvio();
    const std::vector<std::uint16_t> mappa = MappaCampione(*FindEcuModel("QKS"));
    const Bytes b9 = ask({0x21, 0xB9}), b8 = ask({0x21, 0xB8});
    ASSERT_EQ(b9.size(), 2u + 34);
    ASSERT_EQ(b8.size(), 2u + 32);
    for (int i = 0; i < 17; ++i) {
        EXPECT_EQ(Parola(b9, std::size_t(2 + 2 * i)), mappa[std::size_t(993 + i - 1)]) << "rpm " << i;
        if (i > 0) {
            EXPECT_GT(Parola(b9, std::size_t(2 + 2 * i)), Parola(b9, std::size_t(2 * i)));
        }
    }
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(Parola(b8, std::size_t(2 + 2 * i)), mappa[std::size_t(1010 + i - 1)]) << "MAP " << i;
        if (i > 0) {
            EXPECT_GT(Parola(b8, std::size_t(2 + 2 * i)), Parola(b8, std::size_t(2 * i)));
        }
    }
    EXPECT_GT(mappa[1026 - 1], mappa[1025 - 1]) << "the map's 17th MAP break point, not on the wire";
}

// A calibration that ends gives the engine its idle back: it idles its whole
// idle time before it revs or stops, so the calibration's last pass still
// finds it running.
TEST_F(Demo, DopoIlMinimoTenutoIlMotoreRestaAlMinimo)
{
    avvio();
    aspetto(70); // past the revs, in the idle that ends with a stop
    ASSERT_EQ(ask({0x21, 0xA7})[2], MotoreAcceso);
    EXPECT_EQ(ask({0x3B, 0xCE, 0x81}), (Bytes{0x7B, 0xCE}));
    aspetto(30);
    EXPECT_EQ(ask({0x3B, 0xCE, 0x01}), (Bytes{0x7B, 0xCE}));
    for (int i = 0; i < 20; ++i) {
        const Bytes a7 = ask({0x21, 0xA7});
        ASSERT_EQ(a7[2], MotoreAcceso) << i;
        ASSERT_LT(Parola(ask({0x21, 0xA4}), 2), 1000) << i;
    }
}

// The map memory: rising axes in block B4 and in the map, the VSR set in range.
TEST_F(Demo, LaMemoriaTieneValoriDaCentralina)
{
    avvio();
    const Bytes b4 = ask({0x21, 0xB4});
    ASSERT_EQ(b4.size(), 70u);
    std::vector<std::uint16_t> mappa;
    for (std::uint32_t a = MemoriaEcu::BaseMappa; a < MemoriaEcu::BaseMappa + 8000; a += 100) {
        const Bytes r = ask({0x21, 0xF0, std::uint8_t(a & 0xFF), std::uint8_t((a >> 8) & 0xFF), std::uint8_t(a >> 16), 0x32});
        ASSERT_EQ(r.size(), 102u);
        for (std::size_t i = 2; i < r.size(); i += 2)
            mappa.push_back(std::uint16_t(Parola(r, i)));
    }
    ASSERT_EQ(mappa.size(), 4000u);
    const auto record = [&mappa](int n) { return int(std::int16_t(mappa[std::size_t(n - 1)])); };
    for (int i = 1; i < 17; ++i) {
        EXPECT_GT(Parola(b4, 2 + 2 * i), Parola(b4, 2 * i)) << "rpm break point " << i;
        EXPECT_GT(Parola(b4, 36 + 2 * i), Parola(b4, 34 + 2 * i)) << "MAP break point " << i;
        EXPECT_EQ(record(3124 + i), Parola(b4, 2 + 2 * i));
        EXPECT_EQ(record(3141 + i), Parola(b4, 36 + 2 * i));
    }
    EXPECT_GE(record(3349), 0);
    EXPECT_LE(record(3349), 100) << "the VSR correction is a percentage";
    for (int k = 0; k < 32; ++k)
        EXPECT_LE(record(3366 + k), 128) << "petrol shares at most 100 %";
    EXPECT_LT(record(3347), record(3348));
}

// A record two blocks carry is one memory: written through either block, the
// other reads it back.
TEST_F(Demo, UnRecordDiDueBlocchiEUnaMemoriaSola)
{
    avvio();
    struct Caso {
        std::uint8_t scritto, letto;
        std::size_t da, a; // the words' first byte in the written and in the read block's data
    };
    // C5 fields 12 to 14 are D9 fields 1 to 3
    for (const Caso& c : {Caso{0xD9, 0xC5, 0, 16}, Caso{0xC5, 0xD9, 16, 0}}) {
        SCOPED_TRACE(::testing::Message() << std::hex << int(c.scritto) << " written, " << int(c.letto) << " read");
        Bytes dati = ask({0x21, c.scritto});
        ASSERT_GE(dati.size(), c.da + 8);
        dati.erase(dati.begin(), dati.begin() + 2);
        for (std::size_t i = 0; i < 6; ++i)
            dati[c.da + i] = std::uint8_t(0x31 * (i + 1) + c.scritto);
        Bytes scrittura{0x3B, c.scritto};
        scrittura.insert(scrittura.end(), dati.begin(), dati.end());
        ASSERT_EQ(ask(scrittura), (Bytes{0x7B, c.scritto}));
        const Bytes letto = ask({0x21, c.letto});
        ASSERT_GE(letto.size(), c.a + 8);
        EXPECT_EQ(Bytes(letto.begin() + std::ptrdiff_t(c.a + 2), letto.begin() + std::ptrdiff_t(c.a + 8)),
                  Bytes(dati.begin() + std::ptrdiff_t(c.da), dati.begin() + std::ptrdiff_t(c.da + 6)));
    }
}

// Bytes set in a block (the simulator's --block) are what it answers, in the
// block that shares them too; a block not held, or bytes past its end, change nothing.
TEST_F(Demo, IByteImpostatiSonoQuelliCheIlBloccoRisponde)
{
    avvio();
    ASSERT_TRUE(centralina->memoria.impostoByte(0xC5, 16, {0x00, 0x80}));
    const Bytes c5 = ask({0x21, 0xC5});
    ASSERT_GE(c5.size(), 20u);
    EXPECT_EQ(Bytes(c5.begin() + 18, c5.begin() + 20), (Bytes{0x00, 0x80}));
    const Bytes d9 = ask({0x21, 0xD9});
    ASSERT_GE(d9.size(), 4u);
    EXPECT_EQ(Bytes(d9.begin() + 2, d9.begin() + 4), (Bytes{0x00, 0x80})) << "D9's field 1 is C5's 12";
    const Bytes prima = *centralina->memoria.blocco(0xC5);
    EXPECT_FALSE(centralina->memoria.impostoByte(0xC5, prima.size() - 1, {0x01, 0x02}));
    EXPECT_FALSE(centralina->memoria.impostoByte(0x42, 0, {0x01}));
    EXPECT_EQ(*centralina->memoria.blocco(0xC5), prima);
}

// A map programmed through the flash services is in the flash image as its
// S-record file says; the rest of the image is erased or the old content.
TEST_F(Demo, UnaMappaProgrammataSiRileggeDallImmagineDellaFlash)
{
    avvio();
    const std::filesystem::path file = std::filesystem::path(GASECU_SHARE_DIR) / "START_MAPS" / "LPG" / "41260001" / "STANDARD" / "START.FFG";
    std::ifstream in(file);
    ASSERT_TRUE(in) << file;
    std::vector<std::string> righe;
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        righe.push_back(l);
    }
    const auto attesa = FlashFromSRecords(righe);
    ASSERT_FALSE(attesa.empty());

    const Bytes seme = ask({0x27, 0x01});
    ASSERT_EQ(seme.size(), 6u);
    const Chiave k = CalcoloChiave({seme[2], seme[3], seme[4], seme[5]}, false);
    ASSERT_EQ(ask({0x27, 0x02, k[0], k[1], k[2], k[3]}), (Bytes{0x67, 0x02}));
    ASSERT_EQ(ask({0x31, 0x02, 0x0E, 0x00, 0x00, 0x0E, 0x3F, 0xF0}), (Bytes{0x71, 0x02, 0x00}));
    ASSERT_EQ(ask({0x34, 0x0E, 0x00, 0x00, 0x00, 0x0E, 0x3F, 0xF0}), (Bytes{0x74, 0xFF}));
    for (const std::string& l : righe) {
        if (l.size() < 4)
            continue;
        Bytes req{0x36, std::uint8_t(l[0]), std::uint8_t(l[1])};
        for (std::size_t i = 2; i + 1 < l.size(); i += 2)
            req.push_back(std::uint8_t(std::stoul(l.substr(i, 2), nullptr, 16)));
        ASSERT_EQ(ask(req), (Bytes{0x76})) << l;
    }
    ASSERT_EQ(ask({0x37}), (Bytes{0x77}));

    const auto dump = std::filesystem::path(::testing::TempDir()) / "gasecu_flash.bin";
    std::string errore;
    ASSERT_TRUE(centralina->scrivoImmagineFlash(dump, &errore)) << errore;
    std::ifstream bin(dump, std::ios::binary);
    const Bytes immagine((std::istreambuf_iterator<char>(bin)), std::istreambuf_iterator<char>());
    ASSERT_EQ(immagine.size(), std::size_t(FineFlash - InizioFlash));
    for (const auto& [a, v] : attesa)
        ASSERT_EQ(immagine[a - InizioFlash], v) << std::hex << a;
    EXPECT_EQ(immagine[0x3FF0 + 0x10], 0xFF) << "past the erased map area nothing was written";
    std::filesystem::remove(dump);
}

// The simulator program writes its flash when it is told to end.
TEST(ProgrammaSimulatore, ScriveLaFlashQuandoRiceveSigterm)
{
    const auto dump = std::filesystem::path(::testing::TempDir()) / "gasecu_sim_dump.bin";
    std::filesystem::remove(dump);
    int uscita[2];
    ASSERT_EQ(::pipe(uscita), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(uscita[1], STDOUT_FILENO);
        ::close(uscita[0]);
        const std::string f = dump.string();
        ::execl(GASECU_SIM_PROGRAM, "gasecu-sim", "--model", "QKS", "--dump-flash", f.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(uscita[1]);
    // The first line is the terminal's path: the simulator is serving.
    const auto riga = test::LeggoRiga(uscita[0], std::chrono::seconds(60));
    EXPECT_TRUE(riga && riga->rfind("/dev/", 0) == 0) << "the simulator's first line: " << riga.value_or("<none within 60 s>");
    ::kill(pid, SIGTERM);
    const auto stato = test::AttendoFiglio(pid, std::chrono::seconds(60));
    ::close(uscita[0]);
    ASSERT_TRUE(stato) << "the simulator did not end within 60 s of SIGTERM";
    ASSERT_TRUE(WIFEXITED(*stato));
    EXPECT_EQ(WEXITSTATUS(*stato), 0);
    std::ifstream bin(dump, std::ios::binary);
    ASSERT_TRUE(bin);
    const Bytes immagine((std::istreambuf_iterator<char>(bin)), std::istreambuf_iterator<char>());
    ASSERT_EQ(immagine.size(), std::size_t(FineFlash - InizioFlash));
    const auto campione = MappaCampione(*FindEcuModel("QKS"));
    for (std::size_t i = 0; i < campione.size(); ++i) {
        ASSERT_EQ(immagine[2 * i], campione[i] >> 8) << i;
        ASSERT_EQ(immagine[2 * i + 1], campione[i] & 0xFF) << i;
    }
    EXPECT_EQ(immagine.back(), 0xFF);
    std::filesystem::remove(dump);
}
