// The table fitted to the installation: availability by fitted devices and
// the sensor codes' limits from the sample sensor database.
#include "calibration_fixture.h"
#include "diagnostics/calibration_availability.h"

namespace gasecu::test {
namespace {

class ImpiantoTest : public CalibrazioneTest {
protected:
    // The ECU type is set before the table is built, because the build decides from it which codes
    // are foreseen. Both sample databases exist by then as well. A failed build is a fatal failure
    // here, so the test body does not run on a table that was never filled.
    void SetUp() override
    {
        CalibrazioneTest::SetUp();
        ConfigurazioneCentralina.TipoCentralina = QStringLiteral("QKX");
        creoDatabaseDiagnostica();
        creoDatabaseSensori();
        ASSERT_TRUE(InizializzoTabellaDiagnosi());
    }
    // Gives a reference into the global table, so a test can prepare an entry and later read what
    // AggiornoDiagnosiDaImpianto left in it. The code must be one that PuntatoreDiagnosi finds,
    // since its result is used directly as the index.
    VoceDiagnosi& voce(const char* codice) { return TabellaDiagnosi[std::size_t(PuntatoreDiagnosi(codice))]; }
    // A base installation for the ECU type chosen in SetUp; tests copy it and change the fields
    // they are about. Its 0x22 in parola4 holds bits 0x02 and 0x20, which leads to the standard
    // MAP row, while 0x02 alone leads to a look-up by calibration.
    static DatiImpianto impianto()
    {
        DatiImpianto d;
        d.tipoCentralina = QStringLiteral("QKX");
        d.codiceP1TGAS = 1;
        d.parola4 = 0x22; // MAP fitted, standard sensor
        d.tipoProdottoAcqua = 2;
        return d;
    }
};

// The numbers go into DatiImpianto unchanged. The two lists are samples, not the full outcome: a
// code named in neither is not checked.
struct CasoDisponibilita {
    const char* nome;
    double parola1, sorgenteGiri, parola3, parola4, cilindri;
    std::vector<const char*> disponibili, nonDisponibili;
};

class Disponibilita : public ImpiantoTest, public ::testing::WithParamInterface<CasoDisponibilita> {};

TEST_P(Disponibilita, DaiDispositiviMontati)
{
    const CasoDisponibilita& c = GetParam();
    DatiImpianto d = impianto();
    d.parola1 = c.parola1;
    d.sorgenteGiri = c.sorgenteGiri;
    d.parola3 = c.parola3;
    d.parola4 = c.parola4;
    d.cilindri = c.cilindri;
    AggiornoDiagnosiDaImpianto(d);
    for (const char* codice : c.disponibili)
        EXPECT_TRUE(voce(codice).Disponibile) << c.nome << ": " << codice;
    for (const char* codice : c.nonDisponibili)
        EXPECT_FALSE(voce(codice).Disponibile) << c.nome << ": " << codice;
}

// The cylinder codes run in two families of eight: P1201 to P1208, and P1263 to P1284 in steps of
// three. With 4 cylinders the last ones available are P1204 and P1272 (1263 + 3 * 3), and P1205
// and P1275 are off. With 12 the families simply end at P1208 and P1284. In the last case 0x20 in
// parola4 without 0x02 does not make P1105 available.
INSTANTIATE_TEST_SUITE_P(
    Casi, Disponibilita,
    ::testing::Values(
        CasoDisponibilita{"4 cylinders", 0, 1, 0, 0, 4,
                          {"P1201", "P1204", "P1263", "P1272", "P1335", "P1232"},
                          {"P1205", "P1208", "P1275", "P1284", "P1105", "P1120", "P1130", "P1150"}},
        CasoDisponibilita{"0 cylinders", 0, 0, 0, 0, 0, {"P1170"}, {"P1201", "P1263", "P1335"}},
        CasoDisponibilita{"12 cylinders", 0, 0, 0, 0, 12, {"P1201", "P1208", "P1263", "P1284"}, {"P1335"}},
        CasoDisponibilita{"devices fitted", 0, 2, 0x31, 0x02, 1, {"P1105", "P1120", "P1130", "P1150"}, {"P1202"}},
        CasoDisponibilita{"second probe only", 0, 2, 0x20, 0x20, 1, {"P1150"}, {"P1105", "P1120", "P1130"}}));

// Bit 0x10 in parola3 would make P1130 available, but a code that is not foreseen stays off
// whatever is fitted. P1170 depends on no fitted device, so the update must leave its flag as it
// finds it, here false.
TEST_F(ImpiantoTest, NonPrevistoRestaNonDisponibileEIFuoriTabellaNonCambiano)
{
    voce("P1130").Previsto = false;
    voce("P1170").Disponibile = false;
    DatiImpianto d = impianto();
    d.parola3 = 0x10;
    AggiornoDiagnosiDaImpianto(d);
    EXPECT_FALSE(voce("P1130").Disponibile);
    EXPECT_FALSE(voce("P1170").Disponibile);
}

// The turbo bit clears Abilitato but leaves P1232 available. The second call, without the bit,
// shows that the change goes one way: the update does not enable the code again, so only a rebuilt
// table could.
TEST_F(ImpiantoTest, TurboSpegneP1232UnaVoltaPerTutte)
{
    ASSERT_TRUE(voce("P1232").Abilitato);
    DatiImpianto d = impianto();
    d.parola1 = 0x01;
    AggiornoDiagnosiDaImpianto(d);
    EXPECT_TRUE(voce("P1232").Disponibile);
    EXPECT_FALSE(voce("P1232").Abilitato);
    d.parola1 = 0;
    AggiornoDiagnosiDaImpianto(d);
    EXPECT_FALSE(voce("P1232").Abilitato);
}

TEST_F(ImpiantoTest, SenzaDatabaseSensoriSoloLaDisponibilita)
{
    // Overwrites the good sensor database from SetUp with bytes that are no database, so opening
    // it fails while the diagnostic table is already built.
    scrivo(cartella / "SENSORI" / NomiFileEdizione.NomeDatabaseSensori.toStdString(), QByteArray(2048, 'z'));
    DatiImpianto d = impianto();
    d.cilindri = 2;
    const EsitoImpianto esito = AggiornoDiagnosiDaImpianto(d);
    EXPECT_FALSE(esito.databaseAperto);
    // Availability needs no sensor rows, so it is still worked out: 2 cylinders give P1202. The
    // limits keep the default 20.
    EXPECT_TRUE(voce("P1202").Disponibile);
    EXPECT_EQ(voce("P1190").Tarature[N1].Predefinito, 20);
    EXPECT_FALSE(DatabaseSensori.has_value());
}

// One look-up case: what is changed in the sample sensor rows, the
// installation, and the N1 default each sensor code ends with (20 = untouched).
struct CasoSensori {
    const char* nome;
    const char* sql;
    const char* tipo;
    double codiceP1TGAS, parola1, parola4, tipoProdotto;
    double p1190, p1180, p1105, p1115;
};

class LimitiSensori : public ImpiantoTest, public ::testing::WithParamInterface<CasoSensori> {};

TEST_P(LimitiSensori, DallaRigaDelSensoreMontato)
{
    const CasoSensori& c = GetParam();
    // Rewrites the sensor database with the case's changes before the update reads it. The
    // diagnostic table from SetUp is not rebuilt, which is why a code whose sensor is not found
    // still shows 20.
    creoDatabaseSensori(c.sql);
    DatiImpianto d = impianto();
    d.tipoCentralina = QString::fromLatin1(c.tipo);
    d.codiceP1TGAS = c.codiceP1TGAS;
    d.parola1 = c.parola1;
    d.parola4 = c.parola4;
    d.tipoProdottoAcqua = c.tipoProdotto;
    // These three values match the row in MapProva. They matter when parola4 asks for the MAP by
    // calibration; the cases with the standard sensor ignore them.
    d.offsetC = 400;
    d.amplificazione = 2;
    d.offsetF = 92;
    const EsitoImpianto esito = AggiornoDiagnosiDaImpianto(d);
    EXPECT_TRUE(esito.databaseAperto);
    EXPECT_EQ(voce("P1190").Tarature[N1].Predefinito, c.p1190) << c.nome;
    EXPECT_EQ(voce("P1180").Tarature[N1].Predefinito, c.p1180) << c.nome;
    EXPECT_EQ(voce("P1105").Tarature[N1].Predefinito, c.p1105) << c.nome;
    EXPECT_EQ(voce("P1115").Tarature[N1].Predefinito, c.p1115) << c.nome;
    // The update opens the sensor database for its own reading and must leave it closed, also when
    // a look-up found nothing.
    EXPECT_FALSE(DatabaseSensori.has_value()) << c.nome;
}

// A row the calibration look-up can find by its first three numbers, 400, 2 and 92. It is marked
// for LPG without turbo and is not the default row, and its N1 of 500 cannot be confused with the
// 410 and 411 of the sample rows.
constexpr const char* MapProva =
    "INSERT INTO MAP (NOME, OffsetC, Amplificazione, OffsetF, LPG_Aspirato, LPG_Turbo, GNV_Aspirato, GNV_Turbo, Predefinito,"
    " N1, N1_Min, N1_Max, Q1, Q1_Min, Q1_Max, N2, N2_Min, N2_Max, Q2, Q2_Min, Q2_Max, MinConvmV, MaxConvmV, MinFis, MinFis_Min,"
    " MinFis_Max, MaxFis, MaxFis_Min, MaxFis_Max) VALUES ('MAP test', 400, 2, 92, -1, 0, 0, 0, 0, 500, 1, 600, 3, 0, 9, 500,"
    " 1, 600, 3, 0, 9, 100, 4900, 10, 0, 20, 300, 200, 400);";

// Each sensor is looked up separately, so one failure leaves the others filled. For example, pair
// 7 names a pressure sensor that has no row, so P1190 stays 20 while P1180 still gets 411. One
// Null spoils the whole row: with Q1_Max missing, P1190 does not take N1 either. A MAP calibration
// that is not found ends at 410, not at 20. On F&G the water row follows parola4, since 0x33 and
// 0x22 differ with the same tipoProdotto.
INSTANTIATE_TEST_SUITE_P(
    Casi, LimitiSensori,
    ::testing::Values(
        CasoSensori{"standard rows", "", "QKX", 1, 0, 0x22, 2, 410, 410, 410, 411},
        CasoSensori{"TAP tables", "UPDATE P1_TAP SET N1 = 999; UPDATE MAP_TAP SET N1 = 998;", "QKA", 1, 0, 0x22, 2, 999, 410,
                    998, 411},
        CasoSensori{"no gas-temperature key", "", "QKX", 4, 0, 0x22, 2, 413, 20, 410, 411},
        CasoSensori{"no pressure key", "", "QKX", 5, 0, 0x22, 2, 20, 20, 410, 411},
        CasoSensori{"pair not found", "", "QKX", 99, 0, 0x22, 2, 20, 20, 410, 411},
        CasoSensori{"pressure sensor not found", "INSERT INTO P1_TGAS (Codice_PTS, SensP1, SensTGAS) VALUES (7, 'P1-ZZZ', 'TG-C03');",
                    "QKX", 7, 0, 0x22, 2, 20, 411, 410, 411},
        CasoSensori{"a Null characteristic", "UPDATE P1 SET Q1_Max = NULL WHERE CodiceProdotto = 'P1-A01';", "QKX", 1, 0, 0x22,
                    2, 20, 410, 410, 411},
        CasoSensori{"turbo standard MAP", "", "QKX", 1, 0x01, 0x22, 2, 410, 410, 411, 411},
        CasoSensori{"MAP by calibration", MapProva, "QKX", 1, 0, 0x02, 2, 410, 410, 500, 411},
        CasoSensori{"MAP calibration not found", "", "QKX", 1, 0, 0x02, 2, 410, 410, 410, 411},
        CasoSensori{"water by kind on F&G", "", "F&G", 1, 0, 0x33, 2, 410, 410, 410, 410},
        CasoSensori{"water kind without a row", "", "F&G", 1, 0, 0x22, 2, 410, 410, 410, 20},
        CasoSensori{"no water table", "DROP TABLE TEMPERATURA_ACQUA;", "QKX", 1, 0, 0x22, 2, 410, 410, 410, 20}));

TEST_F(ImpiantoTest, UnaTabellaMancanteSaltaSoloQuelSensore)
{
    // The schema upgrade on opening adds no column and never creates the water table.
    creoDatabaseSensori("ALTER TABLE P1 DROP COLUMN MinFis; DROP TABLE TEMPERATURA_ACQUA;");
    const EsitoImpianto esito = AggiornoDiagnosiDaImpianto(impianto());
    // A table that lacks a column is reported just like one that is missing, and the names come in
    // reading order.
    EXPECT_EQ(esito.tabelleIlleggibili, (QStringList{"P1", "TEMPERATURA_ACQUA"}));
    EXPECT_EQ(voce("P1190").Tarature[N1].Predefinito, 20);
    EXPECT_EQ(voce("P1180").Tarature[N1].Predefinito, 410);
    EXPECT_EQ(voce("P1105").Tarature[N1].Predefinito, 410);
    // The MAP row brings more than N1: limits and conversion values are copied from it too.
    EXPECT_EQ(voce("P1105").Tarature[MaxPhys].Massimo, 2600);
    EXPECT_EQ(voce("P1105").Tarature[MaxConvmV].Predefinito, 4750);
    EXPECT_FALSE(DatabaseSensori.has_value());
}

} // namespace
} // namespace gasecu::test
