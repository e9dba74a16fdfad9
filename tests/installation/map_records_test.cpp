// The installation's records of the map image: what a load makes of them,
// what a save writes, and the values derived from the engine data.
#include "mapfiles/map_image.h"
#include "pages/installation/installation_map.h"
#include "ident/identification.h"
#include "pages/installation/installation_params.h"
#include "params/builders.h"
#include "platform/files.h"
#include "shell/conversions.h"
#include "sensordb/sensor_database.h"
#include "shell/editions.h"
#include "shell/menu_state.h"
#include "shell/navigation.h"
#include "shell/program.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

namespace gasecu::impianto {
namespace {

// A full image with the given record texts (six characters each), "000000" elsewhere.
QByteArray Immagine(const std::map<int, QByteArray>& testi)
{
    // Each record takes eight bytes, six characters and CR LF. A shorter text is padded with
    // blanks on the right and a longer one cut, so the length depends on the record count alone.
    // Record numbers start at 1.
    QByteArray dati;
    for (int n = 1; n <= RecordImmagineCompleta; ++n) {
        const auto it = testi.find(n);
        dati += (it == testi.end() ? QByteArray("000000") : it->second.leftJustified(6, ' ', true)) + "\r\n";
    }
    return dati;
}

QByteArray Testo(long long v) { return TestoRecordMappa(v); }

// The parameters, the ECU identification and the menu state are reached as globals and outlive a
// test. The fixture puts them back to a known start before each test and keeps the map image in a
// temporary folder of its own.
class RecordMappa : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cartella.isValid());
        CartellaProgramma = std::filesystem::path(cartella.path().toStdString());
        LeggoEdizione(QString());
        AzzeroValoriParametri();
        ImpostoDescrittori();
        ConfigurazioneCentralina = {};
        ConfigurazioneCentralina.TipoCentralina = QStringLiteral("QKS");
        IdentificazioneCentralina = {};
        AzzeroProceduraGuidata();
        StatoMenu.MappeDaSalvare = false;
        ModoFile = false;
        PresenzaDebimetro() = 0;
        // Only the path is set here. The file comes into being with scrivo, and the test of the
        // missing file relies on that.
        file = CartellaProgramma / "OWLMAPPA.TMP";
    }
    void TearDown() override
    {
        AzzeroProceduraGuidata();
        ConfigurazioneCentralina = {};
        IdentificazioneCentralina = {};
        CartellaProgramma.clear();
    }
    void scrivo(const std::map<int, QByteArray>& testi) { ASSERT_TRUE(writeFileWhole(file, Immagine(testi))); }
    // A failed read becomes -99999, outside the signed word range, so it matches no expected
    // value.
    double record(int n) { return LeggoRecordMappa(file, n).value_or(-99999); }
    // Every record outside `tranne` is still "000000".
    void soloCambiati(const std::set<int>& tranne)
    {
        // The check reads the file again, not the values in memory. A record rewritten with 0
        // cannot be told from an untouched one. ADD_FAILURE does not stop the loop, so one run
        // lists all the stray records.
        const ImmagineMappaInMemoria r(*LeggoFileImmagineMappa(file));
        for (int n = 1; n <= RecordImmagineCompleta; ++n)
            if (!tranne.count(n) && r.leggo(n) != 0)
                ADD_FAILURE() << "record " << n << " = " << r.leggo(n);
    }

    QTemporaryDir cartella;
    std::filesystem::path file;
};

TEST_F(RecordMappa, IlCaricamentoLeggeIRecordComeLaTabellaDice)
{
    // The first texts try the parsing itself: leading zeros, a minus sign, blanks around a number
    // and letters. The others carry values whose scale or bits the load has to take apart.
    scrivo({{161, "000123"},
            {164, "-00012"},
            {166, " 1600 "},
            {3124, "abc"},
            {3125, "001000"},
            {417, "x"},
            {418, Testo(1024)},
            {162, Testo(3)},
            {163, Testo(76)},
            {317, Testo(197)},
            {245, Testo(250)},
            {311, Testo(1500)},
            {190, Testo(0x010F)},
            {309, Testo(2)},
            {304, Testo(4)}});
    ASSERT_TRUE(LeggoParametriImpiantoDaFile(file));
    EXPECT_EQ(ConfigurazioneImpianto().Valore, 123);
    EXPECT_EQ(ConfigurazioneSensori().Valore, -12);
    EXPECT_EQ(CilindrataMotore().Valore, 0) << "blanks make a record 0";
    EXPECT_EQ(PuntiGiri()[0].Valore, 0);
    // 500 is halfway between the points in records 3124 and 3125: the letters in 3124 count as 0,
    // and 3125 holds 1000.
    EXPECT_EQ(LimitiGiri()[0].Valore, 500);
    // The corrections are percentages kept in 1024ths, so 1024 in record 418 shows as 100. The
    // letter in 417 gives -1 here, where the letters in 3124 gave 0.
    EXPECT_EQ(CorrezioniOL()[0].Valore, -1);
    EXPECT_EQ(CorrezioniOL()[1].Valore, 100);
    EXPECT_EQ(TipoSegnaleGiri().Valore, 0);
    EXPECT_EQ(ConfigurazioneDispositivi().ValoreLetto, 76);
    // 76 is 64 + 8 + 4. The load drops bit 6 from the working value and leaves 12, while
    // ValoreLetto keeps the 76 found in the file.
    EXPECT_EQ(ConfigurazioneDispositivi().Valore, 12);
    // 197 is 3 x 64 + 5: the 5 comes out in BitDebimetro, and the type is 0. Further down 133,
    // which is 2 x 64 + 5, gives type 2.
    EXPECT_EQ(BitDebimetro(), 5);
    EXPECT_EQ(TipoDebimetro().Valore, 0);
    // Parameter 15 is record 245, that is 230 + 15. Times are stored in ticks of 125 to the
    // millisecond, so 250 shows as 2.
    EXPECT_EQ(ParametroIniettore(15).Valore, 2);
    // Record 311 holds thousandths: 1500 is 1.5.
    EXPECT_DOUBLE_EQ(DatoCalTPS0().Valore, 1.5);
    EXPECT_EQ(ParolaOL().Valore, 7);
    EXPECT_EQ(AbilitaStrategiaOL().Valore, 1);
    EXPECT_EQ(AbilitaTempAria().Valore, 1);
    // Start-and-stop is bit 1 of record 309, so the stored 2 reads as 1.
    EXPECT_EQ(AbilitazioneStartStop().Valore, 1);
    EXPECT_DOUBLE_EQ(CoefficienteC1().Valore, 4.0 / 1024);
    EXPECT_TRUE(PresenzaPhi());
    // The copy matches the value after bit 6 is cleared, 12 and not 76.
    EXPECT_EQ(CopiaConfigurazioneDispositivi().Valore, 12);

    // Moving forward in the guided set-up also clears the pump and petrol-pressure bits.
    StatoProceduraGuidata.ProceduraGuidata = true;
    // Of the 12 left once bit 6 is gone, the forward step also takes away bits 2 and 3 (4 + 8),
    // hence the 0 expected below.
    StatoProceduraGuidata.AvantiGuidato = true;
    scrivo({{163, Testo(76)}, {317, Testo(133)}});
    ASSERT_TRUE(LeggoParametriImpiantoDaFile(file));
    EXPECT_EQ(ConfigurazioneDispositivi().Valore, 0);
    EXPECT_EQ(TipoDebimetro().Valore, 2);
}

TEST_F(RecordMappa, SenzaFileNienteCambia)
{
    NumeroCilindri().Valore = NumeroCilindri().ValoreLetto = 4;
    EXPECT_FALSE(LeggoParametriImpiantoDaFile(file));
    EXPECT_EQ(NumeroCilindri().Valore, 4);
    // A missing file is no error for the save: ok stays true and scritto tells that nothing was
    // written. A damaged file, tested further down, makes ok false instead.
    const EsitoSalvataggioImpianto e = SalvoDatiImpianto(file, true, true);
    EXPECT_TRUE(e.ok);
    EXPECT_FALSE(e.scritto);
    EXPECT_FALSE(StatoMenu.MappeDaSalvare);
}

TEST_F(RecordMappa, IlSalvataggioScriveIRecordEPoiIValoriLetti)
{
    // 263 is 0x107. With start-and-stop off the save clears bit 1 and keeps only the low byte:
    // 0x07 becomes 5. The 100 in 3124 is there to be seen replaced by 9999.
    scrivo({{309, Testo(263)}, {3124, Testo(100)}});
    ASSERT_TRUE(LeggoParametriImpiantoDaFile(file));
    PresenzaDebimetro() = 1;
    TipoCommutatore().Valore = 49;
    CilindrataMotore().Valore = 1600;
    NumeroCilindri().Valore = 4;
    AbilitazioneStartStop().Valore = 0;
    ParametroIniettore(15).Valore = 2;
    WarmUpInjector().Valore = 15;
    IdentificazioneCentralina.VersioneSoftware = 6;
    // Limit i of the revs goes to record 3125 + i and limit i of the MAP to 3142 + i. The last MAP
    // limit, 200 + 50 x 15 = 950, therefore ends in 3157.
    for (std::size_t i = 0; i < 16; ++i) {
        LimitiGiri()[i].Valore = 800 + 400 * double(i);
        LimitiMAP()[i].Valore = 200 + 50 * double(i);
    }
    const EsitoSalvataggioImpianto e = SalvoDatiImpianto(file, true, false);
    ASSERT_TRUE(e.ok) << e.messaggio.toStdString();
    EXPECT_TRUE(e.scritto);
    EXPECT_EQ(record(165), 48) << "the switch's own bit is not kept";
    // ValoreLetto takes the working value, 49, and not the 48 that went into the record. That is
    // why cambiato() is false after a save.
    EXPECT_EQ(TipoCommutatore().ValoreLetto, 49);
    EXPECT_EQ(record(309), 5);
    EXPECT_EQ(record(166), 1600);
    EXPECT_EQ(record(245), 250);
    EXPECT_EQ(record(229), 15);
    EXPECT_EQ(record(3124), 9999) << "software above 5 keeps the centres";
    EXPECT_EQ(record(3125), 800);
    EXPECT_EQ(record(3157), 950);
    EXPECT_EQ(record(313), 67) << "an empty TPS record gets the aspirated value";
    EXPECT_EQ(record(1010), 0) << "the deformation axis only in the guided set-up";
    EXPECT_TRUE(StatoMenu.MappeDaSalvare);
    EXPECT_FALSE(CilindrataMotore().cambiato());
    EXPECT_FALSE(LimitiGiri()[3].cambiato());

    // With the start-and-stop on, bit 1 is set and the others kept.
    scrivo({{309, Testo(5)}});
    AbilitazioneStartStop().Valore = 1;
    ASSERT_TRUE(SalvoDatiImpianto(file, false, false).ok);
    EXPECT_EQ(record(309), 7);
}

// Bit 6 of 163, cleared by the load, is saved cleared; the water-sensor bit 6
// of 164 goes to the file as the page set it.
TEST_F(RecordMappa, IlBit6Di163SiSalvaAzzeratoQuelloDi164ComeLaPaginaLoHa)
{
    for (const bool modoFile : {false, true}) {
        SCOPED_TRACE(modoFile ? "file mode" : "with the ECU");
        ModoFile = modoFile;
        scrivo({{163, Testo(76)}, {164, Testo(0x01)}});
        ASSERT_TRUE(LeggoParametriImpiantoDaFile(file));
        // 0x41 is bit 6 plus bit 0. The second save, with 0x01, finds bit 6 already set in the
        // file and must clear it, so the record follows the page and is not merged with its old
        // content.
        ConfigurazioneSensori().Valore = 0x41;
        ASSERT_TRUE(SalvoDatiImpianto(file, false, false).ok);
        EXPECT_EQ(record(163), 12);
        EXPECT_EQ(record(164), 0x41);
        ConfigurazioneSensori().Valore = 0x01;
        ASSERT_TRUE(SalvoDatiImpianto(file, false, false).ok);
        EXPECT_EQ(record(164), 0x01);
    }
    // TearDown leaves ModoFile alone, so the test puts it back itself.
    ModoFile = false;
}

TEST_F(RecordMappa, IlTipoSenzaSensoreAcquaInMappaNonLoTocca)
{
    for (const char* tipo : {"DJX", "C31MY07"}) {
        ConfigurazioneCentralina.TipoCentralina = QString::fromLatin1(tipo);
        scrivo({});
        IndiceSensoreAcqua().Valore = 3;
        VTAcqua(0).Valore = 7;
        ASSERT_TRUE(SalvoDatiImpianto(file, false, false).ok);
        EXPECT_EQ(record(209), 0) << tipo;
        EXPECT_EQ(record(65), 0) << tipo;
    }
    // The file is the one left by the last pass, with record 65 still 0, and the values 3 and 7
    // are still in memory. This save is therefore what puts them in 316 and 65.
    ConfigurazioneCentralina.TipoCentralina = QStringLiteral("F&G");
    ASSERT_TRUE(SalvoDatiImpianto(file, false, false).ok);
    EXPECT_EQ(record(316), 3);
    EXPECT_EQ(record(65), 7);
}

// The demo's save with the displacement 1600 -> 1800, worked by hand: Kd 8.4
// (D0 field 10), 4 cylinders, C2 from the fuel's default. With the default 1.0:
// C1 = 1e-5 x 8.4 x 1800 / 4 - 1 / 950 = 0.0378 - 0.0010526 = 0.0367474,
// 37.63 in 1024ths -> 38. A default of 100 gives C1 = 0.0378 - 0.1052632 =
// -0.0674632 (-69.08 -> -69, 0xFFBB) and 102400 for C2, which no signed word
// holds: it was sent as 0x9000 (-28). C2 stops at 32767 / 1024 instead.
TEST_F(RecordMappa, IlC2DelDatabaseStaNellaParolaDelBloccoCC)
{
    // r305 and r304 are C2 and C1 in 1024ths, rounded. For -100, C2 stops at -32 and C1 is 0.0378
    // + 0.0336842 = 0.0714842, or 73.2, stored as 73.
    struct Caso {
        double predefinito;
        double c2;
        long long r305, r304;
        double c1;
    } casi[] = {
        {1.0, 1.0, 1024, 38, 0.0378 - 1.0 / 950},
        {100, 32767.0 / 1024, 32767, 4, 0.0378 - 32767.0 / 1024 / 950},
        {-100, -32.0, -32768, 73, 0.0378 + 32.0 / 950},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.predefinito);
        ASSERT_TRUE(AproDatabaseSensori(CartellaProgramma, NomiFileEdizione.NomeDatabaseSensori));
        // Clearing the table first leaves one row per pass, so the default of the previous case
        // cannot be picked up.
        ASSERT_TRUE(DatabaseSensori->exec(QStringLiteral("DELETE FROM C2_DEFAULT")));
        ASSERT_TRUE(DatabaseSensori->exec(
            QStringLiteral("INSERT INTO C2_DEFAULT (Carburante, Valore) VALUES ('LPG', %1)").arg(c.predefinito)));
        ChiudoDatabaseSensori();
        // Records 283 and 284 stay 0, the case in which C2 is taken from the fuel's default.
        scrivo({});
        ImmagineMappaInMemoria r(*LeggoFileImmagineMappa(file));
        DatoCalTPS0().Valore = 8.4;
        CilindrataMotore().Valore = 1800;
        NumeroCilindri().Valore = 4;
        ASSERT_TRUE(RicalcoloValoriDerivati(r, false));
        EXPECT_DOUBLE_EQ(CoefficienteC2().Valore, c.c2);
        EXPECT_NEAR(CoefficienteC1().Valore, c.c1, 1e-9);
        EXPECT_EQ(r.leggo(305), c.r305);
        EXPECT_EQ(r.leggo(304), c.r304);
        // what block CC carries of them
        const Bytes cc = DatiBloccoCC(true);
        // The block carries each word low byte first, C1 in bytes 3 and 4 and C2 in 5 and 6. The
        // conversion to signed is needed because the joined bytes run from 0 to 65535, and -32768
        // arrives as 32768.
        EXPECT_EQ(ConvertoInConSegno16(cc[5] + 256.0 * cc[6]), c.r305);
        EXPECT_EQ(ConvertoInConSegno16(cc[3] + 256.0 * cc[4]), c.r304);
    }
}

// The injector records and Phi come back from a load and a save as they were,
// the times in ticks included (313 ticks show as 2.50 ms), with edge and
// seeded random values.
TEST_F(RecordMappa, IRecordDegliIniettoriTornanoComeErano)
{
    // The fixed seed gives the same sequence of numbers on every run with the same standard
    // library, so a failing case can be repeated.
    std::mt19937 caso(230);
    std::uniform_int_distribution<int> parola(-32768, 32767);
    std::vector<std::map<int, long long>> casi;
    // 313 ticks are 2.504 ms. Going back from the 2.50 shown would give 312.5, so the exact count
    // survives only if the save uses the ticks as read.
    for (long long bordo : {0LL, 313LL, 32767LL, -32768LL, -1LL}) {
        std::map<int, long long> c;
        for (int rec = 229; rec <= 250; ++rec)
            c[rec] = bordo;
        c[308] = bordo;
        casi.push_back(c);
    }
    for (int k = 0; k < 20; ++k) {
        std::map<int, long long> c;
        for (int rec = 229; rec <= 250; ++rec)
            c[rec] = parola(caso);
        c[229] = std::abs(c[229]) % 61; // WarmUpInjector is a whole number 0 to 60
        c[308] = parola(caso);
        casi.push_back(c);
    }
    for (const auto& c : casi) {
        std::map<int, QByteArray> testi;
        for (const auto& [rec, v] : c)
            testi[rec] = Testo(v);
        scrivo(testi);
        // Nothing is edited between the load and the save, so any difference in the records comes
        // from the conversion there and back.
        ASSERT_TRUE(LeggoParametriImpiantoDaFile(file));
        ASSERT_TRUE(SalvoDatiImpianto(file, false, false).ok);
        for (const auto& [rec, v] : c)
            EXPECT_EQ(record(rec), v) << "record " << rec;
    }
    // Phi read from the ECU in ticks goes to record 308 in ticks.
    scrivo({});
    ASSERT_TRUE(LeggoParametriImpiantoDaFile(file));
    Phi().Valore = Phi().ValoreLetto = 8; // 1000 ticks, as block C6 reads them
    // 1001 ticks are remembered together with the value 8 they show as. Since Phi still holds 8 at
    // the save, the record gets 1001 and not 8 x 125 = 1000.
    RicordoGrezzo(Phi(), 1001, 8);
    ASSERT_TRUE(SalvoDatiImpianto(file, false, false).ok);
    EXPECT_EQ(record(308), 1001);
}

TEST_F(RecordMappa, IlRicalcoloDaC1C2EDalleCorrezioni)
{
    // 283 is the high word and 284 the low word, taken as unsigned, of C2 in 1024ths, held to a
    // signed word. For -1 and -32700 the sum is -65536 + 32836 = -32700. For 1 and 0 it is 65536,
    // which stops at 32767.
    struct Caso {
        long long r283, r284;
        double c2;
        long long r305;
    } casi[] = {{0, 2048, 2, 2048}, {1, 0, 32767.0 / 1024, 32767}, {-1, -32700, -32700.0 / 1024, -32700}, {-2, 0, -32, -32768}};
    for (const Caso& c : casi) {
        scrivo({{283, Testo(c.r283)}, {284, Testo(c.r284)}, {311, Testo(1500)}});
        ImmagineMappaInMemoria r(*LeggoFileImmagineMappa(file));
        ASSERT_TRUE(LeggoParametriImpiantoDaFile(file));
        // These are set after the load, which would otherwise replace them with what the records
        // hold.
        CilindrataMotore().Valore = 1600;
        NumeroCilindri().Valore = 4;
        ASSERT_TRUE(RicalcoloValoriDerivati(r, false));
        EXPECT_DOUBLE_EQ(CoefficienteC2().Valore, c.c2) << c.r283 << " " << c.r284;
        EXPECT_EQ(r.leggo(305), c.r305) << c.r283 << " " << c.r284;
    }
    // 1.5 x 1600 / 4 / 100000 - 2 / 950
    scrivo({{284, Testo(2048)}, {304, Testo(77)}, {190, Testo(0x010F)}});
    ImmagineMappaInMemoria r(*LeggoFileImmagineMappa(file));
    DatoCalTPS0().Valore = 1.5;
    CilindrataMotore().Valore = 1600;
    NumeroCilindri().Valore = 4;
    AbilitaStrategiaOL().Valore = 1;
    ASSERT_TRUE(RicalcoloValoriDerivati(r, true));
    EXPECT_NEAR(CoefficienteC1().Valore, 0.0038947, 1e-7);
    // 0.0038947 x 1024 is 3.99, rounded to 4, in place of the 77 written above.
    EXPECT_EQ(r.leggo(304), 4);
    // 0x010F has bits 0 to 3 and bit 8 set. Only bits 1 and 2 remain, which makes 6.
    EXPECT_EQ(r.leggo(190), 6);
    EXPECT_EQ(AbilitaStrategiaOL().Valore, 0);

    // No cylinders: C1 and its record stay.
    ImmagineMappaInMemoria z(*LeggoFileImmagineMappa(file));
    NumeroCilindri().Valore = 0;
    CoefficienteC1().Valore = 0.5;
    ASSERT_TRUE(RicalcoloValoriDerivati(z, false));
    EXPECT_EQ(CoefficienteC1().Valore, 0.5);
    EXPECT_EQ(z.leggo(304), 77);
}

TEST_F(RecordMappa, LeCorrezioniEIlC2VengonoDalCarburante)
{
    ASSERT_TRUE(AproDatabaseSensori(CartellaProgramma, NomiFileEdizione.NomeDatabaseSensori));
    ASSERT_TRUE(DatabaseSensori->exec(QStringLiteral("DELETE FROM C2_DEFAULT")));
    // Both fuels get a row with different numbers, so a wrong choice of fuel shows in C2 and in
    // the first correction. The other correction columns are left null.
    ASSERT_TRUE(DatabaseSensori->exec(QStringLiteral("INSERT INTO C2_DEFAULT (Carburante, Valore, CorrOL_1) VALUES ('LPG', 3, 50), ('CNG', 4, 60)")));
    ChiudoDatabaseSensori();
    scrivo({});
    ConfigurazioneImpianto().Valore = 2; // CNG
    NumeroCilindri().Valore = 4;
    ImmagineMappaInMemoria r(*LeggoFileImmagineMappa(file));
    ASSERT_TRUE(RicalcoloValoriDerivati(r, false));
    EXPECT_EQ(CoefficienteC2().Valore, 4);
    EXPECT_EQ(CorrezioniOL()[0].Valore, 60);
    // 60 percent in 1024ths is 614.4, stored as 614.
    EXPECT_EQ(r.leggo(417), 614);
    EXPECT_EQ(r.leggo(418), 0) << "an empty column writes nothing";
}

TEST_F(RecordMappa, IlRecord313SegueIlTurbo)
{
    // An empty record is filled with 100 for turbo or 67 for aspirated. A value already there, 80,
    // stays while the turbo setting is as read. It is replaced when that setting changes or in the
    // guided set-up.
    struct Caso {
        long long prima;
        int turbo, turboLetto;
        bool guidata;
        long long dopo;
    } casi[] = {{0, 1, 1, false, 100}, {0, 0, 0, false, 67}, {80, 0, 0, false, 80}, {80, 1, 0, false, 100}, {80, 0, 0, true, 67}};
    for (const Caso& c : casi) {
        scrivo({{313, Testo(c.prima)}});
        ImmagineMappaInMemoria r(*LeggoFileImmagineMappa(file));
        ConfigurazioneImpianto().Valore = c.turbo;
        ConfigurazioneImpianto().ValoreLetto = c.turboLetto;
        StatoProceduraGuidata.ProceduraGuidata = c.guidata;
        ASSERT_TRUE(ScrivoRecord313(r));
        EXPECT_EQ(r.leggo(313), c.dopo) << c.prima << " " << c.turbo << c.turboLetto << c.guidata;
    }
}

TEST_F(RecordMappa, UnFileGuastoVieneRifiutatoSenzaToccareNiente)
{
    QByteArray corto = Immagine({});
    // One hundred whole records of eight bytes are taken off, so those that remain are well formed
    // and only their number is wrong.
    corto.chop(8 * 100);
    ASSERT_TRUE(writeFileWhole(file, corto));
    CilindrataMotore().Valore = 1600;
    const EsitoSalvataggioImpianto e = SalvoDatiImpianto(file, true, true);
    EXPECT_FALSE(e.ok);
    // The displacement was read as 0 and set to 1600. It must still count as changed, or the edit
    // would look saved when the file was refused.
    EXPECT_TRUE(CilindrataMotore().cambiato()) << "the values as read follow only a written file";
    EXPECT_EQ(readFileWhole(file).value(), corto);
    EXPECT_FALSE(StatoMenu.MappeDaSalvare);
}

TEST_F(RecordMappa, NelSetUpGuidatoLasseMAPVaAncheNelleDeformazioni)
{
    scrivo({});
    StatoProceduraGuidata.ProceduraGuidata = true;
    NumeroCilindri().Valore = 4;
    for (std::size_t i = 0; i < 16; ++i)
        LimitiMAP()[i].Valore = 300 + 40 * double(i);
    IdentificazioneCentralina.VersioneSoftware = 13;
    ASSERT_TRUE(SalvoDatiImpianto(file, true, false).ok);
    EXPECT_EQ(record(1010), 9999);
    // The last limit is 300 + 40 x 15 = 900. The deformation axis has the 9999 in 1010 and the
    // sixteen limits in 1011 to 1026.
    EXPECT_EQ(record(1026), 900);
    EXPECT_FALSE(StatoMenu.MappeDaSalvare) << "the guided set-up saves the map itself";
    // The records allowed to differ are the two MAP axes, 1010 to 1026 and 3141 to 3157, the 9999
    // in 3124, and 313, 304 and 167. The rev limits are not set in this test, so their records
    // 3125 to 3140 are expected to stay 0.
    soloCambiati({1010, 1011, 1012, 1013, 1014, 1015, 1016, 1017, 1018, 1019, 1020, 1021, 1022, 1023, 1024, 1025, 1026,
                  3124, 3141, 3142, 3143, 3144, 3145, 3146, 3147, 3148, 3149, 3150, 3151, 3152, 3153, 3154, 3155, 3156, 3157,
                  313, 304, 167});
}

} // namespace
} // namespace gasecu::impianto
