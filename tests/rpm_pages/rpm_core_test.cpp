// The RPM block C8 and the two-point sensor calibrations without a window:
// wire bytes, injection-order words, gain and offset, map-image records.
#include "ident/configuration.h"
#include "link/core/prova.h"
#include "link/scheduler.h"
#include "mapfiles/map_image.h"
#include "pages/rpm/rpm_params.h"
#include "pages/rpm/sensor_calibration.h"
#include "params/records.h"
#include "platform/files.h"
#include "shell/menu_state.h"
#include "shell/navigation.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <random>

namespace gasecu::test {
namespace {

// Checks the conversions between page values and the two forms that leave the page: the bytes sent
// to the ECU and the records of the map image. A test puts values into the global field tables or
// the image file, runs a load, a calculation or a save, then compares fields, bytes, records and
// the changed state. Those tables, the ECU type and the menu state are global, so each test starts
// by zeroing the fields and writing a fresh image to its own temporary directory. The two-point
// calibration tests derive from the same fixture.
class BloccoGiri : public ::testing::Test {
protected:
    void SetUp() override
    {
        ImpostoDescrittori();
        // The current value and the value as read are zeroed together, so values left by an
        // earlier test neither leak in nor make a field look changed.
        for (int f = 1; f <= 20; ++f)
            CampoGiri(f).Valore = CampoGiri(f).ValoreLetto = 0;
        for (Sensore s : {Sensore::MAP, Sensore::PressBenz})
            for (int f = 1; f <= 10; ++f)
                CampoTaratura(s, f).Valore = CampoTaratura(s, f).ValoreLetto = 0;
        // The reply length sets the size of the block written back, two bytes shorter: 31 gives 29
        // bytes and 35 gives 33. Without the order fields the block is 26.
        ImmagineParametri.LunghezzaRispostaC8 = 31;
        ConfigurazioneCentralina.TipoCentralina = "QKS";
        file = std::filesystem::path(dir.path().toStdString()) / "OWLMAPPA.TMP";
        // 4000 zero records reach past the highest record used here, 3075, so a failing load or
        // save points to the code and not to a short file.
        ASSERT_TRUE(writeFileWhole(file, CreoImmagineMappa(std::vector<std::uint16_t>(4000, 0))));
    }
    void TearDown() override
    {
        // The ECU type selects units and defaults, and a save sets a menu flag; both are global
        // and would carry into the next test.
        ConfigurazioneCentralina.TipoCentralina.clear();
        StatoMenu = {};
    }
    // Sets the current value only. The value as read stays, which is what makes the field count as
    // changed.
    void imposto(int f, double v) { CampoGiri(f).Valore = v; }
    // The fallback lies outside the range of a 16-bit record, so a record that cannot be read
    // fails the comparison instead of passing as 0.
    double record(int n) { return LeggoRecordMappa(file, n).value_or(-99999); }
    void scrivoRecord(int n, double v)
    {
        // A fatal assertion leaves only this helper, not the test that called it; the test goes on
        // with the record unwritten.
        ASSERT_TRUE(ScrivoRecordMappa(file, n, TestoRecordMappa(static_cast<long long>(v))));
    }
    QTemporaryDir dir;
    std::filesystem::path file;
};

// One firing order and the two words expected from it. The order has eight places, with -1 in
// those not used.
struct CasoOrdine {
    const char* nome;
    int cilindri;
    std::array<int, 8> ordine;
    bool anticipo, semi;
    int parola1, parola2;
};

// The words hold two hex digits a cylinder, lowest first: the cylinder firing before it and the
// one firing after, counted from 0. For 1-3-4-2, 801 is 0x0321, so cylinder 1 has 1 and 2, meaning
// cylinders 2 and 3. The neutral words 0x1100 and 0x3322 give each cylinder its own number twice.
TEST_F(BloccoGiri, OrdineIniettoriDallOrdineDiAccensione)
{
    const CasoOrdine casi[] = {
        {"4 cylinders 1-3-4-2", 4, {1, 3, 4, 2, -1, -1, -1, -1}, true, false, 801, 4656},
        {"4 cylinders 1-2-4-3", 4, {1, 2, 4, 3, -1, -1, -1, -1}, true, false, 12306, 8451},
        {"3 cylinders 1-2-3", 3, {1, 2, 3, -1, -1, -1, -1, -1}, true, false, 8210, 1},
        {"advance off", 4, {1, 3, 4, 2, -1, -1, -1, -1}, false, false, 4352, 13090},
        {"semi-sequential", 4, {1, 3, 4, 2, -1, -1, -1, -1}, true, true, 4352, 13090},
        {"5 cylinders", 5, {1, 2, 4, 5, 3, -1, -1, -1}, true, false, 4352, 13090},
        // The ECU's order is not one of 1..n: the neutral words, never a table out of range.
        {"2 cylinders", 2, {1, 2, -1, -1, -1, -1, -1, -1}, true, false, 4352, 13090},
        {"cylinder 9 of 4", 4, {1, 9, 4, 2, -1, -1, -1, -1}, true, false, 4352, 13090},
        {"repeated cylinder", 4, {1, 1, 4, 2, -1, -1, -1, -1}, true, false, 4352, 13090},
        {"no order yet", 4, {-1, -1, -1, -1, -1, -1, -1, -1}, true, false, 4352, 13090},
    };
    for (const auto& c : casi) {
        // Nonzero values go in first, so the zeros checked below prove that the call clears the
        // last two words even when the order is refused.
        imposto(c8::OrdineIniettori3, 7);
        imposto(c8::OrdineIniettori4, 5);
        PreparoOrdineIniettori(c.cilindri, c.ordine, c.anticipo, c.semi);
        EXPECT_EQ(CampoGiri(c8::OrdineIniettori1).Valore, c.parola1) << c.nome;
        EXPECT_EQ(CampoGiri(c8::OrdineIniettori2).Valore, c.parola2) << c.nome;
        EXPECT_EQ(CampoGiri(c8::OrdineIniettori3).Valore, 0) << c.nome;
        EXPECT_EQ(CampoGiri(c8::OrdineIniettori4).Valore, 0) << c.nome;
    }
    // A block without order fields keeps its words.
    imposto(c8::OrdineIniettori1, 123);
    // -1 in the fourth word marks a block without order fields. The call must then leave the first
    // word at 123, although the order given is a good one.
    imposto(c8::OrdineIniettori4, -1);
    PreparoOrdineIniettori(4, {1, 3, 4, 2, -1, -1, -1, -1}, true, false);
    EXPECT_EQ(CampoGiri(c8::OrdineIniettori1).Valore, 123);
}

TEST_F(BloccoGiri, ConversioniSulFilo)
{
    // With flag 0 the period covers a whole cycle of two revolutions. At 6000 rpm that is 20 ms,
    // or 2500 ticks at 125 ticks a millisecond; flag 8 times one revolution, 10 ms, hence 1250.
    imposto(c8::FlagIniezione, 0);
    imposto(c8::TOnMinCutOff, 1.0);
    imposto(c8::GiriMaxAttendibilita, 6000);
    imposto(c8::PercWinTON, 25);
    imposto(c8::PercSafetyTOn, 12.5);
    imposto(c8::TOut_Safety, -1);
    imposto(c8::ImpulsiRPM, -1);
    // Drops the order fields from the block, which makes it 26 bytes instead of 29.
    imposto(c8::OrdineIniettori4, -1);
    Bytes d = DatiBloccoC8(false);
    ASSERT_EQ(d.size(), 26u) << "no order fields 17 and 18";
    EXPECT_EQ(d[4], 0xFF) << "-1 in one byte";
    EXPECT_EQ((Bytes{d[5], d[6]}), (Bytes{0xFF, 0xFF})) << "-1 in two bytes";
    EXPECT_EQ(d[9] + 256 * d[10], 125) << "1 ms in ticks";
    EXPECT_EQ(d[11] + 256 * d[12], 32) << "25 % x 1.28";
    EXPECT_EQ(d[13] + 256 * d[14], 2500) << "6000 rpm cycle-timed";
    // The share travels as the number of halvings of 100 %: 12.5 is 100 / 2^3, so 3 is sent. The
    // loop below checks the ends, 100 as 0 and 3.125 as 5.
    EXPECT_EQ(d[15] + 256 * d[16], 3);
    imposto(c8::FlagIniezione, 8);
    EXPECT_EQ(DatiBloccoC8(false)[13] + 256 * DatiBloccoC8(false)[14], 1250) << "revolution-timed halves the period";
    for (auto [perc, k] : {std::pair{100.0, 0}, {3.125, 5}, {50.0, 1}}) {
        imposto(c8::PercSafetyTOn, perc);
        EXPECT_EQ(DatiBloccoC8(false)[15], k) << perc;
    }
    imposto(c8::OrdineIniettori4, 0);
    EXPECT_EQ(DatiBloccoC8(false).size(), 29u);
    ImmagineParametri.LunghezzaRispostaC8 = 35;
    EXPECT_EQ(DatiBloccoC8(false).size(), 33u) << "the long block";
    // The write-back of the values read takes each field's value as read.
    CampoGiri(c8::TOut_Safety).ValoreLetto = 300;
    const Bytes letti = DatiBloccoC8(true);
    // Two-byte values go low byte first: 300 is sent as 0x2C, 0x01.
    EXPECT_EQ(letti[5] + 256 * letti[6], 300);
}

TEST_F(BloccoGiri, LaCoppiaDiScritturaParteDallaVoceZero)
{
    imposto(c8::OrdineIniettori4, -1);
    // Queues two writes under one code, the short CE request and then the C8 block, and makes the
    // first the current request.
    PreparoScritturaGiri(Valori::Correnti, codicegiri::Calibrazione);
    EXPECT_EQ(VoceInLista(Lista::Scrittura, 0).Messaggio, (Bytes{0x3B, 0xCE, 0x00}));
    // The 26 data bytes without order fields, plus the two bytes of service and local id.
    EXPECT_EQ(VoceInLista(Lista::Scrittura, 1).Messaggio.size(), 28u);
    EXPECT_EQ(VoceInLista(Lista::Scrittura, 0).Codice, 524);
    EXPECT_EQ(VoceInLista(Lista::Scrittura, 1).Codice, 524);
    // Code -1 marks the end of the list, so nothing follows the pair.
    EXPECT_EQ(VoceInLista(Lista::Scrittura, 2).Codice, -1);
    EXPECT_EQ(IndiceLista(Lista::Scrittura), 0);
    EXPECT_EQ(prova::RichiestaSingola().Messaggio, (Bytes{0x3B, 0xCE, 0x00}));
    // The queue and the current request are global and the fixture does not clear them; left full,
    // they would reach later tests.
    prova::CodaScrittura() = {};
    prova::RichiestaSingola() = {};
}

TEST_F(BloccoGiri, RecordDellImmagineMappa)
{
    struct Caso {
        int r376, r372;
        double percSafety, percWinDP;
    };
    // Record 376 is the number of halvings: 1 reads as 50 % and 4 as 6.25 %, while 0 and 5 fall
    // back to 12.5 %. Record 372 is limited to 0..12, so 15 reads as 12 and -2 as 0.
    for (const Caso& c : {Caso{0, 15, 12.5, 12}, Caso{5, -2, 12.5, 0}, Caso{1, 3, 50, 3}, Caso{4, 12, 6.25, 12}}) {
        scrivoRecord(376, c.r376);
        scrivoRecord(372, c.r372);
        ASSERT_TRUE(LeggoParametriGiriDaFile(file));
        EXPECT_EQ(CampoGiri(c8::PercSafetyTOn).Valore, c.percSafety) << c.r376;
        EXPECT_EQ(CampoGiri(c8::PercWinDP).Valore, c.percWinDP) << c.r372;
        // A value limited on loading also becomes the value as read, so opening a file does not by
        // itself ask for a save.
        EXPECT_FALSE(CampoGiri(c8::PercWinDP).cambiato());
    }
    // the injection window is kept in the file as its ECU form, 1.28 per cent
    for (const auto& [r374, percento] : {std::pair{32, 25.0}, std::pair{64, 50.0}, std::pair{128, 100.0}}) {
        scrivoRecord(374, r374);
        ASSERT_TRUE(LeggoParametriGiriDaFile(file));
        EXPECT_EQ(CampoGiri(c8::PercWinTON).Valore, percento) << r374;
        EXPECT_FALSE(CampoGiri(c8::PercWinTON).cambiato());
    }
    // Starts as true, so the false below must come from the load. The neutral pair 4352 and 13090
    // means advance off; one word differing by 1 is enough to read it as on.
    bool anticipo = true;
    scrivoRecord(377, 4352);
    scrivoRecord(378, 13090);
    ASSERT_TRUE(LeggoParametriGiriDaFile(file, &anticipo));
    EXPECT_FALSE(anticipo);
    scrivoRecord(378, 13091);
    ASSERT_TRUE(LeggoParametriGiriDaFile(file, &anticipo));
    EXPECT_TRUE(anticipo);
    EXPECT_FALSE(LeggoParametriGiriDaFile(file.parent_path() / "MISSING.TMP"));

    // Saving: the variator identifier packed two characters a record, the
    // order words only when the ECU has them, everything saved afterwards.
    scrivoRecord(16, 0x1234);
    imposto(c8::TOnMinCutOff, 2.0);
    CampoGiri(c8::OrdineIniettori1).Valore = CampoGiri(c8::OrdineIniettori1).ValoreLetto = 801;
    CampoGiri(c8::OrdineIniettori4).Valore = CampoGiri(c8::OrdineIniettori4).ValoreLetto = -1;
    ASSERT_TRUE(SalvoParametriGiriSuFile(file, "ABCDEFGHIJK", false).salvato);
    // The first character is the high byte: "AB" is 0x4142, or 16706. The eleventh, K, fills only
    // the high byte of record 16, whose low byte 0x34 must survive.
    EXPECT_EQ(record(11), 16706);
    EXPECT_EQ(record(12), 17220);
    EXPECT_EQ(record(15), 18762);
    EXPECT_EQ(record(16), 75 * 256 + 0x34);
    EXPECT_EQ(record(381), 250) << "ms to ticks";
    EXPECT_EQ(record(377), 4352) << "no order fields: not saved";
    EXPECT_FALSE(ControlloModificheGiri(QString()));
    EXPECT_TRUE(ControlloModificheGiri("ABCDEFGHIJK")) << "a chosen variator software counts as a change";
    EXPECT_TRUE(StatoMenu.MappeDaSalvare);
    // A short identifier is not written; the rest is.
    scrivoRecord(11, 0);
    ASSERT_TRUE(SalvoParametriGiriSuFile(file, "ABC", false).salvato);
    EXPECT_EQ(record(11), 0);
}

// The RPM-signal records come back from a load and a save as they were, the
// ones the page limits or rounds (shares, times, speed limit) too.
TEST_F(BloccoGiri, IRecordDelSegnaleGiriTornanoComeErano)
{
    // The fixed seed repeats the same values on each run, so a failing case can be reproduced.
    std::mt19937 caso(0xC8);
    std::uniform_int_distribution<int> parola(-32768, 32767);
    // The first three rounds fill all the records with 0, -1 or 32767, the rest with random words.
    for (int k = 0; k < 30; ++k) {
        std::map<int, int> valori;
        for (int rec = 370; rec <= 381; ++rec)
            valori[rec] = k < 3 ? std::array{0, -1, 32767}[std::size_t(k)] : parola(caso);
        for (const auto& [rec, v] : valori)
            scrivoRecord(rec, v);
        ASSERT_TRUE(LeggoParametriGiriDaFile(file));
        // Nothing was changed since the load, so the save must not write back the limited or
        // rounded form: a 372 of 32767 shows as 12 but has to stay 32767 in the file.
        ASSERT_TRUE(SalvoParametriGiriSuFile(file, QString(), false).salvato);
        for (const auto& [rec, v] : valori)
            EXPECT_EQ(record(rec), v) << "record " << rec << ", case " << k;
    }
}

TEST_F(BloccoGiri, UnFileRifiutatoNonCambiaNulla)
{
    imposto(c8::TOut_Safety, 777);
    // One whole record and a second cut short: neither a load nor a save may accept it.
    ASSERT_TRUE(writeFileWhole(file, QByteArray("000001\r\n00000")));
    EXPECT_FALSE(LeggoParametriGiriDaFile(file));
    EXPECT_EQ(CampoGiri(c8::TOut_Safety).Valore, 777);
    EXPECT_FALSE(SalvoParametriGiriSuFile(file, QString(), false).salvato);
    EXPECT_TRUE(CampoGiri(c8::TOut_Safety).cambiato()) << "nothing counts as saved";
    // A file holding the first records but not the last is not half-read.
    imposto(c8::FlagIniezione, 8);
    ASSERT_TRUE(writeFileWhole(file, CreoImmagineMappa(std::vector<std::uint16_t>(200, 0))));
    EXPECT_FALSE(LeggoParametriGiriDaFile(file));
    // The file holds zeros, so a load that applied records as it went would have turned this 8
    // into 0.
    EXPECT_EQ(CampoGiri(c8::FlagIniezione).Valore, 8) << "record 161 is in the file, 373 is not";
}

// ---- two-point calibrations -------------------------------------------------------

class Taratura : public BloccoGiri {
protected:
    // Two points, each an electrical reading with its physical value. Only current values are set,
    // so gain and offset stay as they were until calculated.
    void punti(Sensore s, double e1, double f1, double e2, double f2)
    {
        CampoTaratura(s, tar::ElMinimo).Valore = e1;
        CampoTaratura(s, tar::FisMinimo).Valore = f1;
        CampoTaratura(s, tar::ElSpento).Valore = e2;
        CampoTaratura(s, tar::FisSpento).Valore = f2;
    }
};

TEST_F(Taratura, GuadagnoEOffsetEBloccoD9)
{
    punti(Sensore::MAP, 100, 350, 900, 1000);
    CampoTaratura(Sensore::MAP, tar::Config163).Valore = 1;
    CampoTaratura(Sensore::MAP, tar::Config164).Valore = 0x22;
    CampoTaratura(Sensore::MAP, tar::Config161).Valore = 3;
    ASSERT_EQ(CalcoloGuadagnoOffset(Sensore::MAP), EsitoCalcolo::Calcolato);
    // Gain is the slope times 1024: 650 / 800 x 1024 = 832. The offset is the physical value at
    // reading 0, times 8: 350 - 100 x 832 / 1024 = 268.75, giving 2150.
    EXPECT_EQ(CampoTaratura(Sensore::MAP, tar::Amplificazione).Valore, 832);
    EXPECT_EQ(CampoTaratura(Sensore::MAP, tar::OffsetF).Valore, 2150);
    EXPECT_EQ(DatiBloccoTaratura(Sensore::MAP), (Bytes{0x00, 0x00, 0x40, 0x03, 0x66, 0x08, 0x01, 0x22, 0x03, 0x64, 0x00,
                                                       0x5E, 0x01, 0x84, 0x03, 0xE8, 0x03}));
    EXPECT_TRUE(TaraturaDisponibile(Sensore::MAP));
    // Only bit 0x02 differs from the value accepted above, so that bit decides whether the
    // calibration is offered.
    CampoTaratura(Sensore::MAP, tar::Config164).Valore = 0x20;
    EXPECT_FALSE(TaraturaDisponibile(Sensore::MAP));
}

TEST_F(Taratura, PressioneBenzinaDJXInDecimi)
{
    ConfigurazioneCentralina.TipoCentralina = "DJX";
    punti(Sensore::PressBenz, 100, 50, 600, 100);
    // On this ECU type the pressures count in tenths: 50 and 100 become 500 and 1000. The slope is
    // 500 / 500, hence 1024, and the offset (500 - 100) x 8 = 3200.
    ASSERT_EQ(CalcoloGuadagnoOffset(Sensore::PressBenz), EsitoCalcolo::Calcolato);
    EXPECT_EQ(CampoTaratura(Sensore::PressBenz, tar::Amplificazione).Valore, 1024);
    EXPECT_EQ(CampoTaratura(Sensore::PressBenz, tar::OffsetF).Valore, 3200);
    const Bytes d = DatiBloccoTaratura(Sensore::PressBenz);
    EXPECT_EQ(d[11] + 256 * d[12], 500);
    EXPECT_EQ(d[15] + 256 * d[16], 1000);
}

TEST_F(Taratura, PuntiUgualiOFuoriCampoLascianoIlGuadagno)
{
    CampoTaratura(Sensore::MAP, tar::Amplificazione).Valore = 500;
    CampoTaratura(Sensore::MAP, tar::OffsetF).Valore = 10;
    // Equal electrical readings would divide by zero; the calculation reports it and leaves the
    // earlier gain in place.
    punti(Sensore::MAP, 300, 350, 300, 1000);
    EXPECT_EQ(CalcoloGuadagnoOffset(Sensore::MAP), EsitoCalcolo::PuntiUguali);
    EXPECT_EQ(CampoTaratura(Sensore::MAP, tar::Amplificazione).Valore, 500);
    // 650 mbar over one count: 665600, which 16 bits cannot carry.
    punti(Sensore::MAP, 300, 350, 301, 1000);
    EXPECT_EQ(CalcoloGuadagnoOffset(Sensore::MAP), EsitoCalcolo::FuoriCampo);
    EXPECT_EQ(CampoTaratura(Sensore::MAP, tar::Amplificazione).Valore, 500);
    EXPECT_EQ(CampoTaratura(Sensore::MAP, tar::OffsetF).Valore, 10);
}

TEST_F(Taratura, ImmagineMappaConPredefinitiECambi)
{
    // Physical points stored as 0 read as the defaults.
    EXPECT_TRUE(CaricoTaraturaDaFile(Sensore::MAP, file));
    EXPECT_EQ(CampoTaratura(Sensore::MAP, tar::FisMinimo).Valore, 350);
    EXPECT_EQ(CampoTaratura(Sensore::MAP, tar::FisSpento).Valore, 1000);
    EXPECT_TRUE(CaricoTaraturaDaFile(Sensore::PressBenz, file));
    EXPECT_EQ(CampoTaratura(Sensore::PressBenz, tar::FisMinimo).Valore, 3000);
    // The defaults depend on the ECU type, so it has to be set before the load: the same zero
    // records now give 100 where the other type's defaults are in the thousands.
    ConfigurazioneCentralina.TipoCentralina = "DJX";
    EXPECT_TRUE(CaricoTaraturaDaFile(Sensore::PressBenz, file));
    EXPECT_EQ(CampoTaratura(Sensore::PressBenz, tar::FisSpento).Valore, 100);

    scrivoRecord(3075, 16);
    scrivoRecord(164, 0x122);
    int tipo = 0;
    ConfigurazioneCentralina.TipoCentralina = "QKS";
    ASSERT_TRUE(CaricoTaraturaDaFile(Sensore::MAP, file, &tipo));
    EXPECT_EQ(tipo, 16);
    EXPECT_EQ(CampoTaratura(Sensore::MAP, tar::Config164).Valore, 0x22) << "low byte only";
    EXPECT_FALSE(ControlloModificheTaratura(Sensore::MAP));
    CampoTaratura(Sensore::MAP, tar::Config163).Valore = 9;
    EXPECT_FALSE(ControlloModificheTaratura(Sensore::MAP)) << "configuration bytes are not compared";
    punti(Sensore::MAP, 120, 350, 880, 1000);
    EXPECT_TRUE(ControlloModificheTaratura(Sensore::MAP));
    ASSERT_TRUE(SalvoTaraturaSuFile(Sensore::MAP, file));
    EXPECT_FALSE(ControlloModificheTaratura(Sensore::MAP));
    EXPECT_EQ(record(408), 120);
    EXPECT_EQ(record(409), 880);
    EXPECT_EQ(record(410), 350);
    EXPECT_EQ(record(411), 1000);
    // The field was set to 9 above, yet the record keeps the 0 of the file.
    EXPECT_EQ(record(163), 0) << "configuration bytes are never saved";

    // DJX petrol pressure: the capture speeds and the points in tenths.
    ConfigurazioneCentralina.TipoCentralina = "DJX";
    punti(Sensore::PressBenz, 100, 50.5, 600, 100);
    GiriMinimo.Valore = 850;
    ASSERT_TRUE(SalvoTaraturaSuFile(Sensore::PressBenz, file));
    EXPECT_EQ(record(406), 850);
    // 50.5 is stored as 505, so the tenth is not lost in a whole-number record.
    EXPECT_EQ(record(414), 505);
    EXPECT_EQ(record(415), 1000);
    EXPECT_FALSE(SalvoTaraturaSuFile(Sensore::PressBenz, file.parent_path() / "MISSING.TMP"));
}

} // namespace
} // namespace gasecu::test
