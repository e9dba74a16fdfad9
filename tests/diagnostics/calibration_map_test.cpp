// The calibration loaded from and saved into the map image: which records a
// save changes, the reference copy, the changed flag, the bit correctors.
#include "calibration_fixture.h"

#include "shell/conversions.h"

#include <set>
#include <unistd.h>

namespace gasecu::test {
namespace {

// A map image with an installation and a calibration whose shown forms do
// not round-trip: P1105's MinConv (1000 counts = 610 mV), P1120's MinFis
// (raw 1500 = 21.05), P1115's MinFis (raw 600 = 78.6 degrees), parameter 25
// (101 steps = 20.2 s), parameter 31 (1001 ticks = 8.008 ms).
const std::map<int, long long> MappaProva = {
    {161, 0x00}, {162, 1}, {163, 0x31}, {164, 0x23}, {167, 4},   {119, 1},    {120, 1},    {121, 1},
    {481, 0x103B}, {482, 0x8001}, {483, 0x0004}, {487, 0x1000}, {513, 20},  {514, 18},   {705, 1000}, {753, 8000},
    {802, 600},  {803, 1500}, {897, 700},  {919, 12},  {921, 101}, {928, 1001}, {925, 3},    {125, 0},
    {126, 1000}, {127, 80},  {840, 2000}, {113, 12}, {114, 345}, {115, 6},
};

class MappaTest : public CalibrazioneTest {
protected:
    void SetUp() override
    {
        CalibrazioneTest::SetUp();
        creoDatabaseSensori();
    }
    // The edition comes first because the database names depend on NomiFileEdizione, and the map
    // is on disk before apro loads it. No reference copy is removed here: one left by an earlier
    // preparo in the same test still counts.
    void preparo(const char* edizione, const char* tipo)
    {
        LeggoEdizione(QString::fromLatin1(edizione));
        ConfigurazioneCentralina.TipoCentralina = QString::fromLatin1(tipo);
        creoDatabaseDiagnostica();
        creoDatabaseSensori();
        scrivo(fileMappa(), immagine(MappaProva));
        apro();
    }
    // The page's opening: build, then load.
    void apro()
    {
        ASSERT_TRUE(InizializzoTabellaDiagnosi());
        const EsitoCalibrazione e = PrendoDatiFile();
        ASSERT_TRUE(e.ok) << e.dettaglio.toStdString();
    }

public:
    // Public because the step lambdas reach it through a MappaTest reference, which protected
    // access from a derived test class would not allow. The index is not checked here, so the code
    // has to be one the table knows.
    VoceDiagnosi& voce(const char* codice) { return TabellaDiagnosi[std::size_t(PuntatoreDiagnosi(codice))]; }

protected:
    // Records whose 8 bytes differ.
    static std::set<int> recordCambiati(const QByteArray& prima, const QByteArray& dopo)
    {
        std::set<int> r;
        // Assumes images of equal length: records beyond the end of prima are not looked at.
        // Record n covers bytes (n - 1) x 8 to n x 8 - 1, so record 481 is bytes 3840 to 3847.
        for (int n = 1; n <= int(prima.size() / 8); ++n)
            if (prima.mid((n - 1) * 8, 8) != dopo.mid((n - 1) * 8, 8))
                r.insert(n);
        return r;
    }
};

struct CasoSalvataggio {
    const char* edizione;
    const char* tipo;
};

class Salvataggio : public MappaTest, public ::testing::WithParamInterface<CasoSalvataggio> {};

// A save must touch only the records of edited fields. The shown text loses precision, so writing
// every field back would spoil others: P1105's 1000 counts show as 610 mV, and 610 x 4096 / 2500 =
// 999.4 would come back as 999.
TEST_P(Salvataggio, CambianoSoloIRecordModificati)
{
    preparo(GetParam().edizione, GetParam().tipo);
    EXPECT_EQ(leggo(fileRiferimento()), leggo(fileMappa()));
    const QByteArray prima = leggo(fileMappa());
    EXPECT_EQ(voce("P1105").Tarature[MinConvmV].Valore, "     610");
    EXPECT_EQ(voce("P1120").Tarature[MinPhys].Valore, "      21");
    EXPECT_EQ(voce("P1115").Tarature[MinPhys].Valore, "      79");
    // 101 steps of 0.2 s are 20.2 s, shown as 20; written back, 20 s would be 100 steps, not 101.
    EXPECT_EQ(ParametriAggiuntivi[25].Valore, 20);
    EXPECT_EQ(ParametriAggiuntivi[31].Valore, 8);

    // 0x103B without bit 3 (8) is 0x1033, so the other enables in the word stay as they were.
    voce("P1130").Abilitazione.Valore = 0;           // record 481 bit 3
    voce("P1105").Tarature[N1].Valore = "      25";  // record 513
    voce("P1201").Buzzer.Valore = 0;                 // record 487 bit 12
    voce("P1191").SpiaCheck.Valore = 1;              // record 492 bit 15
    voce("P1190").Tarature[MaxConvmV].Valore = "    2500"; // record 764: 4096 counts
    ParametriAggiuntivi[23].Valore = 40;             // record 919
    ParametriAggiuntivi[28].Valore = 3;              // record 924: 15 steps
    const EsitoCalibrazione e = SalvoTarature();
    ASSERT_TRUE(e.ok) << e.dettaglio.toStdString();

    const QByteArray dopo = leggo(fileMappa());
    // Seven edits give exactly seven records: 705, 802, 803, 921 and 928, whose shown values are
    // rounded, must be missing from the set.
    EXPECT_EQ(recordCambiati(prima, dopo), (std::set<int>{481, 487, 492, 513, 764, 919, 924}));
    EXPECT_EQ(record(dopo, 481), 0x1033);
    EXPECT_EQ(record(dopo, 487), 0);
    EXPECT_EQ(record(dopo, 492), 0x8000);
    EXPECT_EQ(record(dopo, 513), 25);
    EXPECT_EQ(record(dopo, 764), 4096);
    EXPECT_EQ(record(dopo, 919), 40);
    EXPECT_EQ(record(dopo, 924), 15);
    EXPECT_TRUE(DiagnosiModificata);
    EXPECT_EQ(leggo(fileRiferimento()), prima); // the reference copy is never written again
}

INSTANTIATE_TEST_SUITE_P(Casi, Salvataggio,
                         ::testing::Values(CasoSalvataggio{"", "QKA"}, CasoSalvataggio{"RVM", "QKA"},
                                           CasoSalvataggio{"", "C31MY07"}, CasoSalvataggio{"VESTOL", "HLK"},
                                           CasoSalvataggio{"RVM", "F&G"}, CasoSalvataggio{"QU", "DJX"}));

TEST_F(MappaTest, ImpiantoLettoDallImmagineEApplicato)
{
    preparo("", "QKX");
    // C5[i] comes from record 161 + i, so index 6 is record 167 and index 3 is record 164.
    EXPECT_EQ(ImmagineParametri.C5[6].Valore, 4);
    EXPECT_EQ(ImmagineParametri.C5[3].ValoreLetto, 0x23);
    // the pressure sensor's records, value and value as read alike
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ImmagineParametri.SensorePressione[i].Valore, (std::array{12, 345, 6}[std::size_t(i)])) << i;
        EXPECT_EQ(ImmagineParametri.SensorePressione[i].ValoreLetto, ImmagineParametri.SensorePressione[i].Valore) << i;
    }
    EXPECT_TRUE(voce("P1204").Disponibile);
    EXPECT_FALSE(voce("P1205").Disponibile);
    EXPECT_TRUE(voce("P1335").Disponibile);
    EXPECT_TRUE(voce("P1115").Disponibile);
    EXPECT_EQ(voce("P1105").Tarature[N1].Predefinito, 410); // the standard MAP row
    EXPECT_EQ(voce("P1105").Abilitazione.Valore, 1);
    EXPECT_EQ(voce("P1602").Abilitazione.Valore, 1);
    EXPECT_EQ(voce("P1150").Abilitazione.Valore, 1);
    EXPECT_EQ(voce("P1150").Abilitazione.ValoreRiferimento, 1);
    EXPECT_EQ(voce("P1120").Abilitazione.Valore, 0);
    EXPECT_EQ(voce("P1205").Abilitazione.Valore, 1);
    EXPECT_EQ(voce("P1191").Abilitazione.Valore, 0);
    EXPECT_EQ(voce("P1201").Buzzer.Valore, 1);
}

TEST_F(MappaTest, SensoreAcquaSenzaIlBitStandardNonPrevisto)
{
    // P1115 is foreseen here when record 164 has bit 0 set and bit 6 clear: 0x23 (32 + 2 + 1)
    // passes, while 65 (64 + 1) fails although bit 0 is set.
    const std::pair<long long, bool> casi[] = {{1, true}, {65, false}, {0, false}, {0x23, true}};
    for (const auto& [r164, previsto] : casi) {
        std::map<int, long long> m = MappaProva;
        m[164] = r164;
        ConfigurazioneCentralina.TipoCentralina = QStringLiteral("QKA");
        creoDatabaseDiagnostica();
        scrivo(fileMappa(), immagine(m));
        apro();
        EXPECT_EQ(voce("P1115").Previsto, previsto) << r164;
        EXPECT_EQ(voce("P1115").Disponibile, previsto) << r164;
        // Without this the next case would load against the reference copy made from the previous
        // map, since a readable copy that already exists is kept.
        std::filesystem::remove(fileRiferimento());
    }
}

TEST_F(MappaTest, SalvareSenzaModificheNonToccaIlFile)
{
    preparo("RVM", "QKA");
    const QByteArray prima = leggo(fileMappa());
    ASSERT_TRUE(SalvoTarature().ok);
    EXPECT_EQ(leggo(fileMappa()), prima);
    EXPECT_FALSE(DiagnosiModificata);
}

TEST_F(MappaTest, SensoreP1608DalleCaratteristicheDellaMappa)
{
    // Record 840 is P1608's MinPhys (801 + 39): physical 2000 with offset 0,
    // gain 1000, base 10 shows (2000 - 10) / 1000 x 5000 x 43 / 33 mV.
    preparo("", "QKA");
    EXPECT_EQ(voce("P1608").Tarature[MinPhys].Valore, "   12965");
    // 13000 x 33 / 43 / 5000 x 1000 + 10 is about 2005.3, stored as 2005.
    voce("P1608").Tarature[MinPhys].Valore = "   13000";
    ASSERT_TRUE(SalvoTarature().ok);
    EXPECT_EQ(record(leggo(fileMappa()), 840), 2005);

    std::map<int, long long> m = MappaProva;
    // With a gain of 0 the formula would divide by zero; the limit shows as 0 instead.
    m[126] = 0;
    scrivo(fileMappa(), immagine(m));
    apro();
    EXPECT_EQ(voce("P1608").Tarature[MinPhys].Valore, "       0");
}

// A failed load is all or nothing: the value typed before it stays in the table and no reference
// copy is made.
TEST_F(MappaTest, CaricamentoImpossibileNonCambiaLaTabella)
{
    ConfigurazioneCentralina.TipoCentralina = QStringLiteral("QKA");
    creoDatabaseDiagnostica();
    ASSERT_TRUE(InizializzoTabellaDiagnosi());
    voce("P1105").Tarature[N1].Valore = "       7";
    QByteArray senzaFineRiga = immagine(MappaProva);
    // Byte 7 is the line feed closing record 1, so the digits of each record are still sound and
    // only the line end is wrong.
    senzaFineRiga[7] = 'x';
    const std::pair<const char*, std::optional<QByteArray>> casi[] = {
        {"missing", std::nullopt},
        {"record without its line end", senzaFineRiga},
        {"too short for the calibration", immagine(MappaProva, 900)},
    };
    for (const auto& [nome, contenuto] : casi) {
        std::filesystem::remove(fileMappa());
        if (contenuto)
            scrivo(fileMappa(), *contenuto);
        const EsitoCalibrazione e = PrendoDatiFile();
        EXPECT_FALSE(e.ok) << nome;
        EXPECT_FALSE(e.messaggio.isEmpty()) << nome;
        EXPECT_EQ(voce("P1105").Tarature[N1].Valore, "       7") << nome;
        EXPECT_FALSE(std::filesystem::exists(fileRiferimento())) << nome;
    }
}

TEST_F(MappaTest, UnaCopiaDiRiferimentoIlleggibileSiRifaDallaMappa)
{
    ConfigurazioneCentralina.TipoCentralina = QStringLiteral("QKA");
    creoDatabaseDiagnostica();
    scrivo(fileMappa(), immagine(MappaProva));
    // Six characters with no line end are not a whole record, so the copy is unreadable and the
    // load replaces it with the map. The reference enable is then 1, from bit 3 of 0x103B.
    scrivo(fileRiferimento(), "000001");
    apro();
    EXPECT_EQ(leggo(fileRiferimento()), leggo(fileMappa()));
    EXPECT_EQ(voce("P1130").Abilitazione.ValoreRiferimento, 1);
}

// One field that does not fit stops the whole save: P1130's edit is good by itself, yet it is
// neither written nor counted as read, so ControlloCambiamenti still reports it.
TEST_F(MappaTest, SalvataggioFallitoNonScriveNienteENonCambiaIlFlag)
{
    preparo("RVM", "QKA");
    const QByteArray prima = leggo(fileMappa());
    voce("P1130").Abilitazione.Valore = 0;
    voce("P1201").Tarature[MinPhys].Valore = "  999999"; // no range: only the record's width refuses it
    DiagnosiModificata = false;
    const EsitoCalibrazione e = SalvoTarature();
    EXPECT_FALSE(e.ok);
    EXPECT_FALSE(e.messaggio.isEmpty());
    EXPECT_EQ(leggo(fileMappa()), prima);
    EXPECT_FALSE(DiagnosiModificata);
    EXPECT_EQ(voce("P1130").Abilitazione.ValoreLetto, 1);
    EXPECT_TRUE(ControlloCambiamenti());

    // Root may write in spite of the permission bits, so the check means something only for other
    // users. Removing write permission from a folder does not stop an existing file from being
    // overwritten in place; the failure expected here depends on the save needing a new entry in
    // the folder.
    if (::geteuid() != 0) { // a folder that cannot be written to
        voce("P1201").Tarature[MinPhys].Valore = "       0";
        std::filesystem::permissions(cartella, std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
        // EXPECT and not ASSERT, so the permission is given back even when this fails; the later
        // save and the removal of the folder need it.
        EXPECT_FALSE(SalvoTarature().ok);
        std::filesystem::permissions(cartella, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
        EXPECT_EQ(leggo(fileMappa()), prima);
        EXPECT_FALSE(DiagnosiModificata);
        // The edit to P1130 survived both failures, so this save has something to write and raises
        // the flag.
        EXPECT_TRUE(SalvoTarature().ok);
        EXPECT_TRUE(DiagnosiModificata);
    }
}

// A changed-flag scenario: steps run in order, each an edit then a save, with
// the page reopened (build and load) where asked.
struct Passo {
    bool riapro;
    std::function<void(MappaTest&)> modifica;
    bool modificata;
};

// The enables are compared with the reference copy, the other values with the last load. In the
// second scenario N1 of P1130 is saved as 30 and the page reopened; once P1150 is on again the
// flag clears, though the map still differs from the reference in that N1.
TEST_F(MappaTest, DiagnosiModificataControIlRiferimentoEControLUltimoCaricamento)
{
    auto abilito = [](const char* codice, int v) {
        return [=](MappaTest& t) { t.voce(codice).Abilitazione.Valore = std::uint8_t(v); };
    };
    const std::vector<std::pair<const char*, std::vector<Passo>>> scenari = {
        {"enable off, then on again",
         {{false, abilito("P1105", 0), true}, {true, abilito("P1105", 1), false}}},
        {"a value saved once no longer counts",
         {{false,
           [](MappaTest& t) {
               t.voce("P1130").Tarature[N1].Valore = "      30";
               t.voce("P1150").Abilitazione.Valore = 0;
           },
           true},
          {true, abilito("P1150", 1), false}}},
        {"an option against the last load", {{false, [](MappaTest& t) { t.voce("P1202").SpiaCheck.Valore = 1; }, true}}},
        {"an enabled parameter", {{false, [](MappaTest&) { ParametriAggiuntivi[1].Valore = 800; }, true}}},
        {"enable value 2 clears the bit", {{false, abilito("P1602", 2), true}}},
    };
    for (const auto& [nome, passi] : scenari) {
        std::filesystem::remove(fileRiferimento());
        preparo("RVM", "QKA");
        for (const Passo& p : passi) {
            if (p.riapro)
                apro();
            p.modifica(*this);
            ASSERT_TRUE(SalvoTarature().ok) << nome;
            EXPECT_EQ(DiagnosiModificata, p.modificata) << nome;
        }
    }
    // Reads the map left by the last scenario, so the case with enable value 2 has to stay at the
    // end of the list.
    EXPECT_EQ(int(record(leggo(fileMappa()), 481)) & 0x10, 0); // P1602 (bit 4) with enable value 2
}

struct CasoCambiamento {
    const char* nome;
    std::function<void(MappaTest&)> modifica;
    bool cambiato;
};

// Numbers are compared, not text: P1105's N1 is 20 in record 513, so typing 20 without padding is
// no change. Edits to a disabled or unavailable code, or to a parameter that is not enabled, do
// not count. RipristinoValoriLetti must then bring back the values as read, so that the check
// turns false.
TEST_F(MappaTest, ControlloCambiamenti)
{
    const CasoCambiamento casi[] = {
        {"nothing", [](MappaTest&) {}, false},
        {"enable switched", [](MappaTest& t) { t.voce("P1105").Abilitazione.Valore = 0; }, true},
        {"value of an enabled code", [](MappaTest& t) { t.voce("P1105").Tarature[Q1].Valore = "12"; }, true},
        {"same number, other spacing", [](MappaTest& t) { t.voce("P1105").Tarature[N1].Valore = "20"; }, false},
        {"value of a disabled code", [](MappaTest& t) { t.voce("P1120").Tarature[N1].Valore = "      99"; }, false},
        {"code not available", [](MappaTest& t) { t.voce("P1205").Abilitazione.Valore = 0; }, false},
        {"option of an enabled code", [](MappaTest& t) { t.voce("P1201").Ricommutazione.Valore = 1; }, true},
        {"enabled parameter", [](MappaTest&) { ParametriAggiuntivi[23].Valore = 11; }, true},
        {"parameter not enabled", [](MappaTest&) { ParametriAggiuntivi[2].Valore = 11; }, false},
    };
    preparo("", "QKX");
    for (const auto& c : casi) {
        apro();
        c.modifica(*this);
        EXPECT_EQ(ControlloCambiamenti(), c.cambiato) << c.nome;
        RipristinoValoriLetti();
        EXPECT_FALSE(ControlloCambiamenti()) << c.nome;
    }
}

// selettore is used only when rec483 is false: 0 picks the first probe, 1 the second. modoFile
// skips both the foreseen flag and the version check.
struct CasoCorrettore {
    const char* nome;
    bool rec483;
    int selettore;
    long long prima;
    bool previsto, modoFile;
    int versione;
    long long dopo;
};

// A corrector clears one bit when the code is foreseen and the version is at least its minimum,
// here 5. From 65535, clearing bit 5 gives 65503 and clearing bit 3 gives 65527; in record 483,
// clearing bit 2 turns 7 into 3.
TEST_F(MappaTest, CorrettoriDeiBitDiAbilitazione)
{
    const CasoCorrettore casi[] = {
        {"second probe", false, 1, 65535, true, false, 5, 65503},
        {"version too low", false, 1, 65535, true, false, 4, 65535},
        {"not foreseen", false, 1, 65535, false, false, 9, 65535},
        {"file mode", false, 1, 65535, false, true, 0, 65503},
        {"first probe", false, 0, 65535, true, false, 5, 65527},
        {"bit already clear", false, 0, 0, true, false, 5, 0},
        {"rpm signal", true, 0, 7, true, false, 5, 3},
        {"rpm signal not counting", true, 0, 7, true, false, 3, 7},
    };
    for (const auto& c : casi) {
        InizializzoTabellaDiagnosi();
        for (const char* codice : {"P1130", "P1150", "P1335"}) {
            voce(codice).Previsto = c.previsto;
            voce(codice).VersioneMinima = 5;
        }
        const int r = c.rec483 ? 483 : 481;
        // The 1234 in the next record would reveal a write that runs past record r; 600 records
        // are enough to hold 481 to 484.
        const QByteArray prima = immagine({{r, c.prima}, {r + 1, 1234}}, 600);
        ImmagineMappaInMemoria corretta(prima);
        if (c.rec483)
            CorreggoBitDiagnosiRec483(corretta, c.modoFile, c.versione);
        else
            CorreggoBitDiagnosiRec481(corretta, c.selettore, c.modoFile, c.versione);
        const QByteArray& m = corretta.dati();
        EXPECT_EQ(record(m, r), c.dopo) << c.nome;
        EXPECT_EQ(m.size(), prima.size()) << c.nome;
        EXPECT_EQ(m.mid(r * 8), prima.mid(r * 8)) << c.nome;
    }
}

// A temperature limit of P1115 or P1180 and additional parameter 5 are one
// kind of word: every word reads one value under each of them and goes back as
// itself; a negative word, which no sensor gives, reads below -273, outside
// every range of these fields, instead of folding onto a positive one.
TEST(TemperatureDellaMappa, OgniParolaUnaLetturaERitornaSeStessa)
{
    // The value -1 is also the mark for parameter 5 in Campo, so the names asked for here must be
    // codes that CodiceDiagnosi knows.
    auto indice = [](const char* codice) {
        for (int k = 0; k < NumeroCodiciDiagnosi; ++k)
            if (QLatin1String(CodiceDiagnosi(k)) == QLatin1String(codice))
                return k;
        return -1;
    };
    struct Campo {
        const char* nome;
        int codice, taratura; // codice -1: additional parameter 5
    };
    const Campo campi[] = {
        {"P1115 MinPhys", indice("P1115"), MinPhys}, {"P1115 MaxPhys", indice("P1115"), MaxPhys},
        {"P1180 MinPhys", indice("P1180"), MinPhys}, {"P1180 MaxPhys", indice("P1180"), MaxPhys},
        {"parameter 5", -1, 0},
    };
    for (int parola = 0; parola <= 0xFFFF; ++parola) {
        // Words from 0x8000 up become negative: 0xFDA3 is 64931, and 64931 - 65536 = -605.
        const double record = ConvertoInConSegno16(parola); // as the map record holds it
        const double parametro5 = DaMemorizzatoAggiuntivo(5, record);
        for (const Campo& c : campi) {
            const double v = c.codice < 0 ? parametro5 : DaMemorizzatoTaratura(c.codice, c.taratura, record);
            const double indietro = c.codice < 0 ? InMemorizzatoAggiuntivo(5, v) : InMemorizzatoTaratura(c.codice, c.taratura, v);
            ASSERT_EQ(v, parametro5) << c.nome << ", word " << parola;
            ASSERT_EQ(ArrotondoLontanoDaZero(indietro), record) << c.nome << ", word " << parola << " reads " << v;
            ASSERT_EQ(record < 0, v < -273.0) << c.nome << ", word " << parola << " reads " << v;
        }
    }
}

// FDA3 in P1115's lower limit shows as parameter 5 shows it, and a limit typed
// below -273 is saved as the negative word it reads from, not as its positive.
TEST_F(MappaTest, UnLimiteDiTemperaturaNegativoSiLeggeComeIlParametro5)
{
    preparo("", "QKA");
    std::map<int, long long> m = MappaProva;
    m[802] = -605; // P1115's MinFis
    m[901] = -605; // additional parameter 5
    scrivo(fileMappa(), immagine(m));
    std::filesystem::remove(fileRiferimento());
    apro();
    EXPECT_EQ(voce("P1115").Tarature[MinPhys].Valore, "    -630");
    EXPECT_EQ(ParametriAggiuntivi[5].Valore, -630);
    voce("P1115").Tarature[MinPhys].Valore = "    -632";
    const EsitoCalibrazione e = SalvoTarature();
    ASSERT_TRUE(e.ok) << e.dettaglio.toStdString();
    // -632 is stored as the word -606; parameter 5 was not edited and keeps its -605.
    EXPECT_EQ(record(leggo(fileMappa()), 802), -606);
    EXPECT_EQ(record(leggo(fileMappa()), 901), -605);
}

// Each record is six characters and a line end. A word may be anywhere from -32768 to 65535, so
// both signed and unsigned forms fit. Text that is not a number and a record past the end read as
// 0, and a refused write leaves the bytes alone.
TEST(ParolaRecord, LetturaEScrittura)
{
    QByteArray dati = "000123\r\n-00012\r\n00A123\r\n065535\r\n";
    ImmagineMappaInMemoria m(dati);
    EXPECT_EQ(m.leggo(1), 123);
    EXPECT_EQ(m.leggo(2), -12);
    EXPECT_EQ(m.leggo(3), 0);
    EXPECT_EQ(m.leggo(4), 65535);
    EXPECT_EQ(m.leggo(5), 0); // past the end
    EXPECT_FALSE(ScrivoParolaRecord(m, 1, 65536));
    EXPECT_FALSE(ScrivoParolaRecord(m, 1, -32769));
    EXPECT_FALSE(ScrivoParolaRecord(m, 5, 1));
    EXPECT_EQ(m.dati(), dati);
    EXPECT_TRUE(ScrivoParolaRecord(m, 2, -32768));
    // A half rounds away from zero: 122.5 gives 123, the number record 1 already had, where
    // cutting off or rounding half to even would give 122.
    EXPECT_TRUE(ScrivoParolaRecord(m, 1, 122.5));
    EXPECT_EQ(m.dati(), QByteArray("000123\r\n-32768\r\n00A123\r\n065535\r\n"));
}

} // namespace
} // namespace gasecu::test
