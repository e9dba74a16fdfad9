// The installation blocks as the ECU receives them and the change test.
#include "ident/configuration.h"
#include "link/core/prova.h"
#include "link/scheduler.h"
#include "pages/installation/installation_blocks.h"
#include "pages/installation/installation_params.h"

#include <gtest/gtest.h>

#include <functional>

namespace gasecu::impianto {
namespace {

// Checks blocks B4, C5 and C6 byte by byte as they are built from the installation parameters,
// then how they line up for sending and which edits count as a change. Parameters, unit
// configuration and write queue are global, so SetUp brings the parameters, configuration and
// presence flags to a known start before each test, and TearDown clears the configuration and the
// queue. The builders take their values from that state, so a test sets it first and builds
// afterwards.
class Blocchi : public ::testing::Test {
protected:
    void SetUp() override
    {
        AzzeroValoriParametri();
        ImpostoDescrittori();
        ConfigurazioneCentralina = {};
        PresenzaDebimetro() = 0;
        BitDebimetro() = 0;
        // The C6 test leaves this true and TearDown does not reset it; carried over, it would
        // lengthen a later C6 by two bytes.
        PresenzaPhi() = false;
    }
    void TearDown() override
    {
        ConfigurazioneCentralina = {};
        prova::CodaScrittura() = {};
    }
};

// The builder returns the data without the two leading bytes, hence the + 2. The flow meter adds
// one byte: DJX goes from 32 to 33.
TEST_F(Blocchi, C5HaLaLunghezzaDelTipoEDelDebimetro)
{
    struct Caso {
        const char* tipo;
        bool debimetro;
        std::size_t lunghezza; // with 3B and the local id
    } casi[] = {{"DJX", false, 32}, {"DJX", true, 33}, {"QKX", false, 36}, {"C31MY10", true, 37}, {"QKS", true, 37}};
    for (const Caso& c : casi) {
        ConfigurazioneCentralina.TipoCentralina = QString::fromLatin1(c.tipo);
        PresenzaDebimetro() = c.debimetro;
        EXPECT_EQ(DatiBloccoC5(false).size() + 2, c.lunghezza) << c.tipo << " " << c.debimetro;
    }
}

TEST_F(Blocchi, C5ScriveICampiInOrdineBassoPrima)
{
    ConfigurazioneCentralina.TipoCentralina = QStringLiteral("QKS");
    ConfigurazioneImpianto().Valore = 3;
    CilindrataMotore().Valore = 1600;
    NumeroCilindri().Valore = 4;
    OffsetCMAP().Valore = -1;
    SensoreP1TGAS().Valore = -1;
    PresenzaDebimetro() = 1;
    TipoDebimetro().Valore = 2;
    BitDebimetro() = 5;
    ConfigurazioneFonicaBobine().Valore = 0x0145;
    ConfigurazioneBobine().Valore = 3;
    // The values as read go out on a write-back.
    TipoCommutatore().ValoreLetto = 0x25;
    // With false the builder takes Valore, with true ValoreLetto; the last check rebuilds the
    // block to see the switch type as read.
    const Bytes d = DatiBloccoC5(false);
    // A wrong size stops the test here, because the checks below index up to d[34].
    ASSERT_EQ(d.size(), 35u);
    EXPECT_EQ(d[0], 3);
    EXPECT_EQ(d[5], 0x40);
    EXPECT_EQ(d[6], 0x06); // 1600 = 40 06
    EXPECT_EQ(d[7], 4);
    EXPECT_EQ(d[16], 0xFF);
    EXPECT_EQ(d[17], 0xFF); // OffsetCMAP -1 in two bytes
    EXPECT_EQ(d[29], 0xFF); // no P1 sensor
    EXPECT_EQ(d[30], 0x85); // 2 * 64 | 5
    EXPECT_EQ((Bytes{d[31], d[32], d[33], d[34]}), (Bytes{0x45, 0x01, 0x03, 0x00}));
    EXPECT_EQ(DatiBloccoC5(true)[4], 0x25);
}

// B4 holds 17 rpm words, 17 MAP words and 34 filler bytes: 34 + 34 + 34 + 2 = 104. The MAP words
// therefore start at byte 34, and the first rpm, 500 = 0x01F4, goes out as F4 01.
TEST_F(Blocchi, B4FinisceCon34ByteFFEC6ConverteITempiInTick)
{
    for (int i = 0; i < 17; ++i) {
        PuntiGiri()[std::size_t(i)].Valore = 500 + 100 * i;
        PuntiMAP()[std::size_t(i)].Valore = 200 + i;
    }
    const Bytes b4 = DatiBloccoB4(false);
    ASSERT_EQ(b4.size() + 2, 104u);
    EXPECT_EQ((Bytes{b4[0], b4[1]}), (Bytes{0xF4, 0x01}));
    EXPECT_EQ((Bytes{b4[34], b4[35]}), (Bytes{200, 0}));
    EXPECT_EQ(Bytes(b4.end() - 34, b4.end()), Bytes(34, 0xFF));

    QInjG().Valore = -1;
    // A tick is 8 us, so 2 / 0.008 = 250. In the values checked here, parameter n sits at byte 2n:
    // 15 at byte 30, 20 at byte 40.
    ParametroIniettore(15).Valore = 2;       // SpeedUpMax 2 ms = 250 ticks
    ParametroIniettore(20).ValoreLetto = 0.8; // DelayGasInjection as read: 100 ticks
    Phi().Valore = 7;
    Bytes c6 = DatiBloccoC6(false);
    ASSERT_EQ(c6.size() + 2, 44u) << "no Phi without its field in the last reply";
    EXPECT_EQ((Bytes{c6[2], c6[3]}), (Bytes{0xFF, 0xFF}));
    EXPECT_EQ((Bytes{c6[30], c6[31]}), (Bytes{250, 0}));
    // The flag, not the value of Phi, decides the length: Phi was already 7 above, yet its word
    // appears only now, taking 44 to 46.
    PresenzaPhi() = true;
    c6 = DatiBloccoC6(true);
    ASSERT_EQ(c6.size() + 2, 46u);
    EXPECT_EQ((Bytes{c6[40], c6[41]}), (Bytes{100, 0}));
}

// The second argument is the place in the write list. SoloCoda only fills that place; Avvio on the
// last builder starts sending from entry 0, not from the entry just added.
TEST_F(Blocchi, LaCodaSiAvviaSoloDallUltimoBuilder)
{
    PreparoScritturaImpiantoB4(Valori::Correnti, 0, Invio::SoloCoda, CodiceScrittura);
    PreparoScritturaImpiantoC5(Valori::Correnti, 1, Invio::SoloCoda, CodiceScrittura);
    EXPECT_EQ(prova::RichiestaSingola().Messaggio, Bytes{}) << "nothing sent before the last entry";
    PreparoScritturaIniettori(Valori::Correnti, 2, Invio::Avvio, CodiceScrittura);
    EXPECT_EQ(VoceInLista(Lista::Scrittura, 0).Messaggio[1], 0xB4);
    EXPECT_EQ(VoceInLista(Lista::Scrittura, 1).Messaggio[1], 0xC5);
    EXPECT_EQ(VoceInLista(Lista::Scrittura, 2).Messaggio[1], 0xC6);
    EXPECT_EQ(VoceInLista(Lista::Scrittura, 2).Codice, 421);
    // Code -1 marks the end of the list, right after the last block queued.
    EXPECT_EQ(VoceInLista(Lista::Scrittura, 3).Codice, -1);
    EXPECT_EQ(IndiceLista(Lista::Scrittura), 0);
    EXPECT_EQ(prova::RichiestaSingola().Messaggio, VoceInLista(Lista::Scrittura, 0).Messaggio);
    // TearDown does not clear the pending request, so it is emptied here, or it would still be
    // there for the next test.
    prova::RichiestaSingola() = {};
}

TEST_F(Blocchi, IlTestDelleModificheVedeOgniGruppo)
{
    struct Caso {
        const char* nome;
        const char* tipo;
        // A function, so that the edit runs after the reset in the loop and not while the table is
        // being built.
        std::function<void()> cambio;
        bool atteso;
    } casi[] = {
        {"nothing", "QKS", [] {}, false},
        {"cylinders", "DJX", [] { NumeroCilindri().Valore = 6; }, true},
        // The MAP sensor bits alone are a change also for database-group types.
        {"MAP sensor bits, database group", "QKS", [] { ConfigurazioneSensori().Valore = 2; }, true},
        {"water index, database group", "QKS", [] { IndiceSensoreAcqua().Valore = 1; }, true},
        {"water index, text group", "DJX", [] { IndiceSensoreAcqua().Valore = 1; }, false},
        {"OBD without the capability", "QKS", [] { TipoComunicazioneOBD().Valore = 16; }, false},
        {"start and stop without the flow-meter byte", "QKS", [] { AbilitazioneStartStop().Valore = 1; }, false},
        {"gas temperature curve", "QKS", [] { VOffsetTGAS(15).Valore = 3; }, true},
        {"injector warm-up", "QKS", [] { WarmUpInjector().Valore = 10; }, true},
        {"Phi without its field", "QKS", [] { Phi().Valore = 3; }, false},
        {"a limit", "QKS", [] { LimitiMAP()[15].Valore = 1100; }, true},
        {"break points only", "QKS", [] { PuntiGiri()[3].Valore = 1100; }, false},
        {"rpm signal type", "QKS", [] { TipoSegnaleGiri().Valore = 2; }, false},
    };
    for (const Caso& c : casi) {
        // The fixture resets once per test, not per row; without this call the cylinders edit
        // would still count in the rows that expect false. It also empties the unit type, so the
        // type is set after it.
        SetUp();
        ConfigurazioneCentralina.TipoCentralina = QString::fromLatin1(c.tipo);
        c.cambio();
        EXPECT_EQ(VerificoVariazioniImpianto(), c.atteso) << c.nome;
    }
    SetUp();
    CilindrataMotore().Valore = 1400;
    EXPECT_TRUE(ControlloModificheImpianto());
}

} // namespace
} // namespace gasecu::impianto
