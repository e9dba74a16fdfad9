// The changeover table (C3), the tank-level table (B6) and block CD: their
// conversions, wire forms and map-image records.
#include "link/scheduler.h"
#include "link/core/prova.h"
#include "mapfiles/map_image.h"
#include "pages/changeover/changeover_continuations.h"
#include "pages/changeover/changeover_table.h"
#include "pages/changeover/injector_mask.h"
#include "pages/changeover/tank_table.h"
#include "params/decoder.h"
#include "params/records.h"
#include "platform/files.h"
#include "sensordb/sensor_database.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

namespace gasecu::test {
namespace {

// Checks the changeover and tank-level conversions by setting values in the global
// ImmagineParametri and comparing them with block bytes, queued messages and map-image records.
// The fixture clears that shared state before each test and gives it a private folder for one
// image file. ECU replies enter through the block interpreter and the continuation it returns,
// while images go through the load and save calls. Expected numbers are written out by hand or
// taken from the file before loading, so a rounding change shows up here.
auto& tab() { return ImmagineParametri.TabellaCommutazione; }
auto& punti() { return ImmagineParametri.TabellaSerbatoio; }

// googletest builds a fresh fixture for each test, so the folder is new each time, but the
// parameter tables, the link state and SensoreSerbatoio are globals that SetUp has to reset.
class Tabelle : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Several tests rely on these zeros: the as-read B6 block is expected to be 18 zero bytes,
        // and a failed save must leave ValoreLetto at 0.
        AzzeroValoriParametri();
        AzzeroDescrittoriParametri();
        AzzeroStatoCollegamento();
        SensoreSerbatoio = {};
        // C3 reaches the table through the changeover page's row.
        RegistroSeguitiCommutazione();
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs without
        // its folder.
        ASSERT_TRUE(dir.isValid());
        // Only the path is set; the file exists once immagine() has written it.
        file = std::filesystem::path(dir.path().toStdString()) / "OWLMAPPA.TMP";
    }
    // Tests switch CollegamentoAttivo on and queue messages, so the link state is cleared again
    // for whatever runs next in the same process.
    void TearDown() override { AzzeroStatoCollegamento(); }
    // A map image of `n` records, each holding `valore` unless given.
    void immagine(std::map<int, std::int16_t> valori, int n = RecordImmagineCompleta)
    {
        // Records not listed hold 0. Records count from 1, so record 201 goes to parole[200]; keys
        // must lie in 1..n, as nothing checks them.
        std::vector<std::uint16_t> parole(std::size_t(n), 0);
        for (auto [r, v] : valori)
            parole[std::size_t(r - 1)] = std::uint16_t(v);
        // ASSERT_TRUE leaves only this helper: the calling test goes on after a failed write.
        ASSERT_TRUE(writeFileWhole(file, CreoImmagineMappa(parole)));
    }
    QByteArray record(int n)
    {
        // Opened anew on each call, so the bytes are those on disk after the last save.
        QFile f(QString::fromStdString(file.string()));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        // A record is eight bytes, six characters and CR LF, so record 201 starts at byte 1600.
        return f.readAll().mid((n - 1) * 8, 8);
    }
    QTemporaryDir dir;
    std::filesystem::path file;
};

// ---- C3 -------------------------------------------------------------------

struct Conversione {
    // Also used as IndiceMassimoCommutazione, which makes this row the last word of the block.
    int riga;
    double grezzo;   // as read
    double mostrato; // shown
    double scritto;  // the display value written back
    // Expected word in the block, after the unrounded result has gone to a whole number.
    double grezzoScritto;
};

TEST_F(Tabelle, OgniRegolaDiConversioneNeiDueSensi)
{
    // Reading rounds what is shown and writing rounds the word, so the two directions have
    // separate expectations. Row 19: 1250 ticks * 8 us = 10 ms. Row 20: 33 * 1024 / 100 = 337.92,
    // written as 338. Row 13: 9.6 litres * 740 = 7104.
    const Conversione casi[] = {
        {1, 524, -4.9, -5.0, 524},   // temperature: -4.859 shows -4.9; -5.0 writes 523.86 -> 524
        {19, 1250, 10, 10, 1250},    // ticks of 8 us
        {19, 100, 1, 10, 1250},      // 0.8 ms shows as a whole ms
        {20, 512, 50, 33, 338},      // share of 1024: 337.92 -> 338
        {20, 1024, 100, 40, 410},    // the slider at 40: 409.6 -> 410
        {13, 74, 0.1, 9.6, 7104},    // litres
        {3, 50, 10, 10, 50},         // fifths of a second
        {0, 12, 12, 12, 12},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.riga);
        EXPECT_DOUBLE_EQ(ValoreCommutazioneDaGrezzo(c.grezzo, c.riga), c.mostrato);
        prova::Stato().CollegamentoAttivo = true;
        // The block ends at this row: row 19 gives 2 * 20 = 40 bytes, with its word in bytes 38
        // and 39, low byte first (1250 is E2 04).
        ImmagineParametri.IndiceMassimoCommutazione = c.riga;
        tab()[c.riga].Valore = c.scritto;
        const Bytes d = DatiBloccoC3(Valori::Correnti);
        ASSERT_EQ(d.size(), std::size_t(2 * (c.riga + 1)));
        EXPECT_EQ(d[std::size_t(2 * c.riga)] | (d[std::size_t(2 * c.riga + 1)] << 8), int(c.grezzoScritto));
    }
}

// Builds a reply of 2 + 2 * righe bytes: the header, then one word per row, low byte first. Rows
// missing from the map are 0. A value such as 40000 keeps its 16 bits, since the bytes are masked
// out of an int.
Bytes RispostaC3(int righe, std::map<int, int> grezzi)
{
    Bytes r{0x61, 0xC3};
    for (int i = 0; i < righe; ++i) {
        const int v = grezzi.count(i) ? grezzi[i] : 0;
        r.push_back(std::uint8_t(v & 0xFF));
        r.push_back(std::uint8_t((v >> 8) & 0xFF));
    }
    return r;
}

// All four values of each row start at 7, so a zero in rows 19..25 proves that the short reply
// cleared them.
TEST_F(Tabelle, UnaRispostaDiDicianoveRigheAccorciaIlBloccoScritto)
{
    for (auto& p : tab())
        p.Valore = p.ValoreLetto = p.ValoreCopia = p.ValoreMemorizzato = 7;
    prova::ImpostoCodice(400);
    // InterpretoBloccoParametri returns a continuation, and the table is checked only after
    // EseguoSeguito has run it. The continuation is found through the registration made in SetUp.
    EseguoSeguito(InterpretoBloccoParametri(RispostaC3(19, {{0, 12}, {18, 150}})));
    EXPECT_EQ(ImmagineParametri.IndiceMassimoCommutazione, 18);
    EXPECT_EQ(tab()[0].Valore, 12);
    EXPECT_EQ(tab()[18].ValoreLetto, 150);
    for (int i = 19; i < 26; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tab()[i].Valore, 0);
        EXPECT_EQ(tab()[i].ValoreLetto, 0);
        EXPECT_EQ(tab()[i].ValoreCopia, 0);
        EXPECT_EQ(tab()[i].ValoreMemorizzato, 0);
    }
    prova::Stato().CollegamentoAttivo = true;
    MandoParametriCommutazione(codicecommutazione::Tabella, Valori::Correnti, 0, Invio::Avvio);
    // Two header bytes plus 19 rows of two bytes; a full table of 26 rows would give 2 + 52.
    EXPECT_EQ(VoceInLista(Lista::Scrittura, 0).Messaggio.size(), 2u + 38u);
    EXPECT_EQ(prova::RichiestaSingola().Codice, 402);
    EXPECT_EQ(VoceInLista(Lista::Scrittura, 1).Codice, -1);
}

// Read as signed, 40000 would become -25536. The second reply holds bit 15 alone, 32768, which
// must come back in bytes 46 and 47 (row 23 times two) as 00 80.
TEST_F(Tabelle, LaParolaDeiLedSiLeggeSenzaSegnoEIlBit15Resta)
{
    prova::ImpostoCodice(400);
    EseguoSeguito(InterpretoBloccoParametri(RispostaC3(26, {{23, 40000}})));
    EXPECT_EQ(tab()[23].Valore, 40000);
    prova::ImpostoCodice(400);
    EseguoSeguito(InterpretoBloccoParametri(RispostaC3(26, {{23, 32768}, {1, 600}})));
    EXPECT_EQ(tab()[23].Valore, 32768);
    EXPECT_EQ(tab()[1].Valore, 78.6);
    const Bytes d = DatiBloccoC3(Valori::Correnti);
    EXPECT_EQ(d[46], 0x00);
    EXPECT_EQ(d[47], 0x80);
}

// The link is left down by SetUp. A message and a code placed in slot 0 beforehand show that the
// call neither overwrites nor clears the queue.
TEST_F(Tabelle, ConIlCollegamentoGiuNonSiAccodaNulla)
{
    prova::CodaScrittura().Messaggio[0] = {0x3B, 0x99};
    prova::CodaScrittura().Codice[0] = 17;
    MandoParametriCommutazione(codicecommutazione::Tabella, Valori::Correnti, 0, Invio::Avvio);
    EXPECT_EQ(VoceInLista(Lista::Scrittura, 0).Messaggio, (Bytes{0x3B, 0x99}));
    EXPECT_EQ(VoceInLista(Lista::Scrittura, 0).Codice, 17);
    EXPECT_TRUE(prova::RichiestaSingola().Messaggio.empty());
}

TEST_F(Tabelle, CommutazioneDallImmagineEDiNuovoNellImmagine)
{
    // Record order is not row order: row 19 is in 383, but row 20 is in 385 and row 21 in 384. Row
    // 23 is in 332, where -25536 is the signed form of 40000.
    immagine({{201, 12}, {202, 600}, {383, 1250}, {385, 512}, {332, -25536}, {3350, 0x80}, {3359, 64}});
    ASSERT_TRUE(CaricoCommutazioneDaFile(file));
    EXPECT_EQ(tab()[0].Valore, 12);
    EXPECT_EQ(tab()[1].Valore, 78.6);
    EXPECT_EQ(tab()[1].ValoreMemorizzato, 78.6);
    EXPECT_EQ(tab()[19].Valore, 10);
    EXPECT_EQ(tab()[20].Valore, 50);
    EXPECT_EQ(tab()[23].Valore, 40000) << "the LED word holds its bits";
    ASSERT_TRUE(LeggoCompensazioneDaFile(file));
    EXPECT_EQ(FlagVSR().Valore, 0x80);
    EXPECT_EQ(DCInjGMax().Valore, 50);

    tab()[21].Valore = 10;
    tab()[0].Valore = -12;
    DCInjGMax().Valore = 33;
    ImmagineParametri.IndiceMassimoCommutazione = 25;
    // With true, FlagVSR and DCInjGMax are saved too; with false their records stay as they are,
    // as the short-table test shows.
    ASSERT_TRUE(SalvoCommutazioneSuFile(file, true));
    EXPECT_EQ(record(384), QByteArray("001250\r\n"));
    EXPECT_EQ(record(201), QByteArray("-00012\r\n"));
    // The LED word shows as 40000 but goes back to its signed text. The minus sign takes one of
    // the six characters, leaving five digits.
    EXPECT_EQ(record(332), QByteArray("-25536\r\n"));
    EXPECT_EQ(record(3359), QByteArray("000042\r\n"));
    EXPECT_EQ(tab()[21].ValoreLetto, 10);
    EXPECT_EQ(DCInjGMax().ValoreLetto, 33);
    // every row saved, the last one too, reads as saved
    for (int r = 0; r <= 25; ++r)
        EXPECT_EQ(tab()[std::size_t(r)].ValoreLetto, tab()[std::size_t(r)].Valore) << "row " << r;
}

// Loaded and saved with nothing edited, every changeover record comes back as it
// was, the rows shown rounded (temperatures, fifths, ticks, percentages) too.
TEST_F(Tabelle, IRecordDellaCommutazioneTornanoComeErano)
{
    // A fixed seed gives the same words on every run, so a reported case number can be repeated.
    std::mt19937 caso(0xC3);
    std::uniform_int_distribution<int> parola(-32768, 32767);
    for (int k = 0; k < 30; ++k) {
        std::map<int, std::int16_t> valori;
        // Cases 0 to 2 fill every row with 0, -1 or 32767; the other 27 draw each row from the
        // whole signed 16-bit range.
        for (int i = 0; i < RigheCommutazione; ++i)
            valori[RecordCommutazione(i)] = std::int16_t(k < 3 ? std::array{0, -1, 32767}[std::size_t(k)] : parola(caso));
        immagine(valori);
        // Taken before the load, since the save rewrites the same file.
        const auto prima = LeggoFileImmagineMappa(file);
        ASSERT_TRUE(CaricoCommutazioneDaFile(file));
        // Rows beyond this index are not saved, so it must point at the last row for every record
        // to be tested. Saving from the shown value would fail: 100 ticks show as 1 ms, which
        // converts back to 125.
        ImmagineParametri.IndiceMassimoCommutazione = RigheCommutazione - 1;
        ASSERT_TRUE(SalvoCommutazioneSuFile(file, false));
        for (const auto& [r, v] : valori)
            EXPECT_EQ(record(r), prima->mid((r - 1) * 8, 8)) << "record " << r << ", case " << k;
    }
}

// The table ends at row 18, so the 10 set in row 19 must not reach record 383, which keeps its 7.
// With false as second argument, the 0x80 in FlagVSR leaves record 3350 at 5.
TEST_F(Tabelle, UnaTabellaCortaSalvaSoloLeSueRigheESenzaVSRNienteD3)
{
    immagine({{383, 7}, {3350, 5}});
    ImmagineParametri.IndiceMassimoCommutazione = 18;
    tab()[19].Valore = 10;
    FlagVSR().Valore = 0x80;
    tab()[18].Valore = 150;
    ASSERT_TRUE(SalvoCommutazioneSuFile(file, false));
    EXPECT_EQ(record(383), QByteArray("000007\r\n"));
    EXPECT_EQ(record(3350), QByteArray("000005\r\n"));
    EXPECT_EQ(tab()[18].ValoreLetto, 150) << "the short table's last row reads as saved";
}

// Load and save both fail when a needed record lies past the end. The save must then change
// neither the file nor ValoreLetto. A file that does not exist is a different case: the save
// succeeds and creates nothing.
TEST_F(Tabelle, UnImmagineCortaNonSiLeggeOltreLaFineENonSiAllunga)
{
    immagine({{201, 12}}, 300); // rows 19..22 lie in records 383..386
    EXPECT_FALSE(CaricoCommutazioneDaFile(file));
    const auto prima = LeggoFileImmagineMappa(file);
    tab()[19].Valore = 10;
    EXPECT_FALSE(SalvoCommutazioneSuFile(file, false));
    EXPECT_EQ(LeggoFileImmagineMappa(file), prima) << "a failed save leaves the file as it was";
    EXPECT_EQ(tab()[19].ValoreLetto, 0);
    std::filesystem::remove(file);
    EXPECT_TRUE(SalvoCommutazioneSuFile(file, false)) << "no map image: nothing to save";
    EXPECT_FALSE(std::filesystem::exists(file));
}

// ---- tank level -----------------------------------------------------------

void Linea(double e0, double e1, double p1)
{
    // Sets the line used by both conversions: raw = e0 + (e1 - e0) * percent / p1, with the empty
    // point fixed at 0 %.
    punti()[0].Grezzo.Valore = e0;
    punti()[1].Grezzo.Valore = e1;
    punti()[0].Percentuale.Valore = 0;
    punti()[1].Percentuale.Valore = p1;
}

TEST_F(Tabelle, LaLineaDiTaraturaNeiDueSensi)
{
    Linea(45, 990, 80);
    EXPECT_EQ(ConvertoLivelloInGrezzo(45), 577);
    EXPECT_EQ(ConvertoLivelloInPercentuale(577), 45);
    EXPECT_EQ(ConvertoLivelloInPercentuale(10), 0) << "below empty: 0, not a negative percent";
    EXPECT_EQ(ConvertoLivelloInPercentuale(4000), 0) << "beyond 255 %";
    Linea(900, 100, 100);
    EXPECT_EQ(ConvertoLivelloInGrezzo(50), 500);
    Linea(0, 1, 2); // 1.25 -> 1, 0.75 -> 1 : halves and fractions as the ECU rounds them
    EXPECT_EQ(ConvertoLivelloInGrezzo(1.25), 1);
    EXPECT_EQ(ConvertoLivelloInGrezzo(1), 0) << "0.5 goes to the even neighbour";
    // Equal points leave no slope to divide by, so the percentage is 0. A full point at 0 %
    // likewise has no raw value, and the result is -1.
    Linea(500, 500, 100);
    EXPECT_EQ(ConvertoLivelloInPercentuale(600), 0);
    Linea(100, 900, 0);
    EXPECT_EQ(ConvertoLivelloInGrezzo(50), -1);
}

// Full is 100 when bit 2 is set without bit 4. With 2 and 16 together the mode decides: 100
// normally, 80 in file mode. With neither 2 nor 4 it is 80.
TEST_F(Tabelle, IlPienoVale80O100SecondoIBitDellImpianto)
{
    struct Caso {
        int bit;
        bool modoFile;
        double pieno;
    } casi[] = {{2 | 4, false, 80}, {2, false, 100}, {2 | 16, false, 100}, {2 | 16, true, 80}, {0, false, 80}};
    for (const auto& c : casi) {
        SCOPED_TRACE(c.bit);
        // Starts away from 0, so the check sees the empty point being reset.
        punti()[0].Percentuale.Valore = 5;
        ImpostoPercentualiSerbatoio(c.bit, c.modoFile);
        EXPECT_EQ(punti()[0].Percentuale.Valore, 0);
        EXPECT_EQ(punti()[1].Percentuale.Valore, c.pieno);
    }
}

// The block holds raw words for the two end points (990 is DE 03), percentages for the five
// thresholds, the time as a signed word (-2 is FE FF) and two configuration bytes. The plant
// configuration, 0x56, is not among the 18 bytes.
TEST_F(Tabelle, IlBloccoB6ScrittoPortaElettriciDegliEstremiEPercentualiDelleSoglie)
{
    Linea(45, 990, 80);
    const double soglie[5] = {7, 26, 45, 63, 85};
    for (int i = 0; i < 5; ++i)
        punti()[2 + i].Percentuale.Valore = soglie[i];
    // Thresholds are set as percentages, and their raw values follow only after this call: the
    // third, 45 %, becomes 577.
    RicalcoloElettriciSerbatoio();
    EXPECT_EQ(punti()[4].Grezzo.Valore, 577);
    TempoSerbatoio().Valore = -2;
    ConfigSensoreSerbatoio().Valore = 0x12;
    ConfigAggiuntivaSerbatoio().Valore = 0x34;
    ConfigImpiantoSerbatoio().Valore = 0x56;
    EXPECT_EQ(DatiBloccoB6(true), (Bytes{45, 0, 0xDE, 3, 7, 0, 26, 0, 45, 0, 63, 0, 85, 0, 0xFE, 0xFF, 0x12, 0x34}));
    // Only the current values were set above, so the as-read ones are still the zeros from SetUp.
    EXPECT_EQ(DatiBloccoB6(false), Bytes(18, 0)) << "the values as read";
}

// The option number is not stored as such: option 2 turns 0x41 into 0x43 and option 0 turns it
// back, with 0x40 kept. Sensor 2 has its own default set; with sensor 1 the plant bits choose, 2
// giving set 1 and 6 giving set 0.
TEST_F(Tabelle, SensoreEInsiemePredefinitoSecondoLaTabella)
{
    ConfigSensoreSerbatoio().Valore = 0x41;
    ApplicoSensoreSerbatoio(2);
    EXPECT_EQ(OpzioneSensoreSerbatoio(), 2);
    EXPECT_EQ(SensoreSerbatoio.CoeffA.Valore, -4128);
    EXPECT_EQ(ConfigSensoreSerbatoio().Valore, 0x43);
    EXPECT_EQ(SetPredefinitoSerbatoio(), 2);
    ApplicoSensoreSerbatoio(0);
    EXPECT_EQ(ConfigSensoreSerbatoio().Valore, 0x41);
    EXPECT_EQ(SensoreSerbatoio.CoeffA.Valore, -4128) << "resistive keeps the coefficients";
    ApplicoSensoreSerbatoio(1);
    EXPECT_EQ(OpzioneSensoreSerbatoio(), 1);
    EXPECT_EQ(SensoreSerbatoio.CoeffB.Valore, -2426);
    ConfigImpiantoSerbatoio().Valore = 2;
    EXPECT_EQ(SetPredefinitoSerbatoio(), 1);
    ConfigImpiantoSerbatoio().Valore = 6;
    EXPECT_EQ(SetPredefinitoSerbatoio(), 0);
}

TEST_F(Tabelle, UnaColonnaNullDelDatabaseTieneIlValorePredefinito)
{
    const std::filesystem::path cartella(dir.path().toStdString());
    ASSERT_TRUE(AproDatabaseSensori(cartella, "SENSORI.MDB"));
    // Emptied first, so the inserted row for fuel 1 is the only one and fuel 0 has none.
    // Liv_Min_Percentuale is left out of the column list, which makes it Null like Liv_3.
    DatabaseSensori->query(QStringLiteral("DELETE FROM SERBATOIO"));
    DatabaseSensori->query(QStringLiteral("INSERT INTO SERBATOIO (Carburante, Liv_Min_Elettrico, Liv_Max_Elettrico, "
                                          "Liv_Max_Percentuale, Liv_1, Liv_2, Liv_3, Liv_4, Liv_5, Tempo) "
                                          "VALUES (1, 60, 1000, 100, 21, 41, NULL, 81, 99, 5)"));
    EXPECT_TRUE(ApplicoSetPredefinitoSerbatoio(1));
    EXPECT_EQ(punti()[0].Grezzo.Valore, 60);
    EXPECT_EQ(punti()[0].Percentuale.Valore, 0) << "Liv_Min_Percentuale Null";
    EXPECT_EQ(punti()[2].Percentuale.Valore, 21);
    EXPECT_EQ(punti()[4].Percentuale.Valore, 60) << "Liv_3 Null: the built-in CNG value";
    EXPECT_EQ(punti()[6].Percentuale.Valore, 99);
    EXPECT_EQ(TempoSerbatoio().Valore, 5);
    // False reports that no row was found, yet the built-in values are applied all the same,
    // replacing the 1000 and 99 from the previous call.
    EXPECT_FALSE(ApplicoSetPredefinitoSerbatoio(0)) << "no row: the built-in LPG set";
    EXPECT_EQ(punti()[1].Grezzo.Valore, 990);
    EXPECT_EQ(punti()[6].Percentuale.Valore, 85);
    // DatabaseSensori is global and was opened on this test's temporary folder, which goes away
    // with the fixture.
    ChiudoDatabaseSensori();
}

// The image holds percentages for the thresholds, and loading computes their raw values, as read
// and current: record 364 with 45 % gives 577. After a save the as-read value follows the edited
// one.
TEST_F(Tabelle, SerbatoioDallImmagineEDiNuovoNellImmagine)
{
    immagine({{367, 45}, {368, 990}, {362, 7}, {363, 26}, {364, 45}, {365, 63}, {366, 85}, {161, 6}, {163, 2},
              {361, 1}, {356, 13096}, {357, -2426}, {360, 9}});
    ASSERT_TRUE(LeggoParametriSerbatoioDaFile(file, false));
    EXPECT_EQ(punti()[1].Percentuale.Valore, 80);
    EXPECT_EQ(punti()[4].Grezzo.Valore, 577);
    EXPECT_EQ(punti()[4].Grezzo.ValoreLetto, 577);
    EXPECT_EQ(OpzioneSensoreSerbatoio(), 1);
    EXPECT_EQ(TempoSerbatoio().ValoreLetto, 9);
    punti()[6].Percentuale.Valore = 90;
    SensoreSerbatoio.CoeffB.Valore = -1;
    ASSERT_TRUE(SalvoParametriSerbatoioSuFile(file));
    EXPECT_EQ(record(366), QByteArray("000090\r\n"));
    EXPECT_EQ(record(357), QByteArray("-00001\r\n"));
    EXPECT_EQ(punti()[6].Percentuale.ValoreLetto, 90);

    // Both points at 500 give no line, so the full point drops to 0 % and the threshold's raw
    // value to -1, even though record 362 holds 7.
    immagine({{367, 500}, {368, 500}, {362, 7}});
    ASSERT_TRUE(LeggoParametriSerbatoioDaFile(file, false));
    EXPECT_EQ(punti()[0].Percentuale.Valore, 0);
    EXPECT_EQ(punti()[1].Percentuale.Valore, 0) << "a degenerate line";
    EXPECT_EQ(punti()[2].Grezzo.Valore, -1);
    EXPECT_FALSE(LeggoParametriSerbatoioDaFile(file.parent_path() / "NONE.TMP", false));
}

// ---- CD -------------------------------------------------------------------

TEST_F(Tabelle, LaMascheraStaInUnByte)
{
    // One bit per injector: 3 gives binary 111, or 7. Counts above 8 stop at 255, and a negative
    // count gives 0.
    EXPECT_EQ(MascheraTuttiIniettori(3), 7);
    EXPECT_EQ(MascheraTuttiIniettori(8), 255);
    EXPECT_EQ(MascheraTuttiIniettori(12), 255);
    EXPECT_EQ(MascheraTuttiIniettori(-1), 0);
    EXPECT_EQ(RichiestaCD(0x0F, 3), (Bytes{0x3B, 0xCD, 0x0F, 3}));
    // Pair 0 is bits 0 and 3 (1 + 8 = 9), pair 1 is bits 1 and 2 (2 + 4 = 6). With two injectors
    // bit 3 does not exist, so pair 0 gives 1. Switching a pair off clears only its own bits: 15
    // without 6 is 9.
    EXPECT_EQ(MascheraCoppiaC31(0, 0, true, 4), 9);
    EXPECT_EQ(MascheraCoppiaC31(0, 0, true, 2), 1);
    EXPECT_EQ(MascheraCoppiaC31(15, 1, false, 4), 9);
    EXPECT_EQ(MascheraCoppiaC31(15, 0, false, 4), 6);
    EXPECT_EQ(MascheraCoppiaC31(0, 1, true, 4), 6);
}

} // namespace
} // namespace gasecu::test
