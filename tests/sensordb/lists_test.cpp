/*
 * Runs the lookups that fill the coil, injector and pressure/temperature sensor lists, and those
 * that find an ECU type's rows, against a database file on disk. Some tests start from installed
 * sample rows, others from no file or an unreadable one. A test that alters rows does so over a
 * connection of its own, closed by its block before the lookup opens the file. The sensor lookups
 * open and close the database themselves, so the tests check that the shared DatabaseSensori is
 * empty afterwards; the ECU lookup instead needs its tables prepared first. What the user is told
 * is read back from finestra.messaggi.
 */
#include "sensordb/sensor_lists.h"
#include "sensordb_fixture.h"

#include <cmath>

namespace gasecu::test {
namespace {

// The sensor tables the families' rows name (ident/capabilities.cpp).
constexpr FamigliaSensori MY07{"C31MY07", "P1"}, MY10{"C31MY07", "P1_TAP"}, QKD{"QKD", "P1"},
    QKDTAP{"QKD", "P1_TAP"}, DJX{"DJX", "P1"}, HLK{"HLK", "P1"};

// For tests that expect rows. Those that need no file, or a broken one, use SensoriTest directly.
class CampioneTest : public SensoriTest {
protected:
    void SetUp() override
    {
        SensoriTest::SetUp();
        installoCampione();
    }
};

// Keeps the order of the list, so comparing the result checks the sorting as well as the content.
QStringList testi(const std::vector<VoceLista>& lista)
{
    QStringList t;
    for (const VoceLista& v : lista)
        t << v.testo;
    return t;
}

TEST_F(CampioneTest, EveryEcuTypeIsFoundByItsCode)
{
    const std::pair<const char*, const char*> tipi[] = {
        {"41207001", "C31MY07"}, {"41210001", "C31MY10"}, {"41230001", "DJX"}, {"41240001", "F&G"}, {"41250001", "HLK"},
        {"41260001", "QKS"},     {"41270001", "QKA"},     {"41280001", "QKN"}, {"41290001", "QKX"},
    };
    // LeggoDatiTipoCentralina reads tables that stay open between calls, so they are prepared once
    // before the loop and closed after it.
    ASSERT_TRUE(PreparoTabelleCentraline(CartellaProgramma, NomiFileEdizione.NomeDatabaseSensori));
    for (const auto& [codice, tipo] : tipi) {
        SCOPED_TRACE(codice);
        const DatiTipoCentralina d = LeggoDatiTipoCentralina(codice);
        ASSERT_TRUE(d.ecu);
        ASSERT_TRUE(d.proceduraGuidata);
        EXPECT_EQ(d.ecu->valore("tipo").toString(), QString(tipo));
        // The same field is asked for as VSR and then as Vsr: field names are matched without
        // regard to case.
        EXPECT_TRUE(d.ecu->haCampo("VSR"));
        EXPECT_NE(d.ecu->valore("Vsr").toInt(), 0);
        EXPECT_EQ(d.ecu->valore("LockHard").toInt(), 0);
        EXPECT_FALSE(d.proceduraGuidata->valore("Map").isNull());
    }
    EXPECT_FALSE(LeggoDatiTipoCentralina("41299999").ecu);
    // The code must be treated as plain data. Pasted into the statement, its quote would end the
    // text and the OR would match a row, so ecu would be set.
    EXPECT_FALSE(LeggoDatiTipoCentralina("41207001' OR '1'='1").ecu);
    // Closing empties DatabaseCentraline, and a lookup after that finds nothing instead of opening
    // the tables again.
    ChiudoTabelleCentraline();
    EXPECT_FALSE(DatabaseCentraline);
    EXPECT_FALSE(LeggoDatiTipoCentralina("41207001").ecu);
}

TEST_F(CampioneTest, EverySampleTableHasRows)
{
    Database db = apro(fileSensori());
    std::vector<QString> tabelle;
    for (const Tabella& t : TabelleDatabaseSensori)
        tabelle.push_back(t.nome);
    tabelle.push_back("TEMPERATURA_ACQUA");
    for (const QString& t : tabelle)
        EXPECT_GT(conto(db, QStringLiteral("SELECT count(*) FROM %1").arg(t)), 0) << t.toStdString();
}

TEST_F(CampioneTest, CoilListInIdOrderSkippingIncompleteRows)
{
    {
        Database db = apro(fileSensori());
        // Of these three rows only ID 5 may appear: a NULL value or a NULL description drops the
        // row, while an empty description is kept. With the four sample rows that makes five, and
        // ID 5 comes last with value 8.
        ASSERT_TRUE(db.exec("INSERT INTO BOBINE (ID, Descrizione_interfaccia, Valore) VALUES (0, 'no value', NULL), (9, NULL, 7), (5, '', 8)"));
    }
    const std::vector<VoceLista> lista = RiempioListaBobine();
    EXPECT_FALSE(DatabaseSensori);
    ASSERT_EQ(lista.size(), 5u);
    EXPECT_EQ(testi(lista), (QStringList{"Standard coil", "Coil with 1k2 pull-up", "Coil with 470 ohm load", "Open collector output", ""}));
    EXPECT_EQ(lista[2].valore, 2);
    EXPECT_EQ(lista[4].valore, 8);
}

TEST_F(CampioneTest, InjectorListByFuelAndGroup)
{
    const QStringList lpg0{"alpha jet", "Keihin type A", "Rail Horizon 2 ohm"};
    const QStringList lpg1{"Liquid LPG injector", "Liquid LPG injector HP"};
    const QStringList cng0{"CNG high flow"}; // group 1 of CNG
    struct Caso {
        double configurazione;
        QStringList attesi;
    };
    // The number picks both the fuel and the group: 0 and 20 give the same LPG list, 4 the liquid
    // one, 6 and 18 two different CNG lists. 4.4 gives the list of 4, so a fraction does not lead
    // to another one.
    const Caso casi[] = {
        {0, lpg0}, {4, lpg1}, {20, lpg0}, {6, cng0}, {18, {"Keihin CNG", "Rail Horizon CNG"}}, {4.4, lpg1},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.configurazione);
        std::vector<QString> lista = RiempioListaIniettori(c.configurazione);
        // The order ignores case: "alpha jet" stands before "Keihin type A", where a plain
        // character comparison would put the lower-case name last.
        EXPECT_EQ(QStringList(lista.begin(), lista.end()), c.attesi);
        EXPECT_FALSE(DatabaseSensori);
    }
}

TEST_F(CampioneTest, P1TgasListBySelectorAndEcuType)
{
    struct Caso {
        double selettore;
        const char* tipo;
        FamigliaSensori famiglia;
        QStringList attesi;
    };
    const Caso casi[] = {
        {0, "C31MY07", MY07, {"pts-d differential", "PTS-A 2.5 bar", "PTS-E temperature only"}},
        {1, "QKS", QKDTAP, {"PTS-A 2.5 bar", "PTS-B 3.5 bar turbo", "pts-d differential", "PTS-E temperature only", "PTS-F liquid"}},
        {0, "HLK", HLK, {"PTS-A 2.5 bar", "pts-d differential", "PTS-E temperature only"}},
        {2, "QKX", QKD, {"PTS-A 2.5 bar", "PTS-C CNG 4 bar", "pts-d differential", "PTS-E temperature only"}},
        {3, "DJX", DJX, {"PTS-A 2.5 bar", "PTS-B 3.5 bar turbo", "PTS-C CNG 4 bar", "pts-d differential", "PTS-E temperature only"}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.tipo);
        const std::vector<VoceLista> lista = PrendoP1TGAS(c.selettore, c.famiglia);
        QStringList attesi = c.attesi;
        // The expected names are not written in list order, so they are sorted here as the lookup
        // must sort them, ignoring case: "pts-d differential" falls between "PTS-C CNG 4 bar" and
        // "PTS-E temperature only".
        std::sort(attesi.begin(), attesi.end(), [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        EXPECT_EQ(testi(lista), attesi);
        EXPECT_FALSE(DatabaseSensori);
    }
    EXPECT_EQ(PrendoP1TGAS(0, QKDTAP).front().valore, 1);
    // Nothing has been reported so far, so the single message counted below can only come from the
    // call without a family.
    EXPECT_TRUE(finestra.messaggi.empty());

    // no family: an ECU type the table of families does not hold
    EXPECT_TRUE(PrendoP1TGAS(0, std::nullopt).empty());
    EXPECT_FALSE(DatabaseSensori);
    ASSERT_EQ(finestra.messaggi.size(), 1u);
    // The language file keeps no blanks around a text.
    EXPECT_EQ(finestra.messaggi[0].testo, "ERROR : Undefined value in PRENDOP1TGAS");
    EXPECT_EQ(finestra.messaggi[0].titolo, "Title");
}

TEST_F(CampioneTest, DefaultSensorOfTheEcuType)
{
    EXPECT_EQ(PrendoP1TGASPredefinito(0, "QKS"), 1);
    EXPECT_EQ(PrendoP1TGASPredefinito(1, "F&G"), 2);
    EXPECT_EQ(PrendoP1TGASPredefinito(3, "HLK"), 3);
    // An unknown type gives -1, the same answer as a known type whose default is NULL.
    EXPECT_EQ(PrendoP1TGASPredefinito(0, "XYZ"), -1);
    {
        Database db = apro(fileSensori());
        // Selector 1 reads LPG_Turbo, so clearing that one column for DJX turns its answer into
        // -1.
        ASSERT_TRUE(db.exec("UPDATE P1_TGAS_DEFAULT SET LPG_Turbo = NULL WHERE Tipo = 'DJX'"));
    }
    EXPECT_EQ(PrendoP1TGASPredefinito(1, "DJX"), -1);
    EXPECT_FALSE(DatabaseSensori);
}

TEST_F(CampioneTest, SensorCharacteristicFromTheTablesOfTheEcuType)
{
    // Code 1: both elements; QKS reads the pressure element from P1_TAP, QKX from P1.
    DatiSensoreP1TGAS tap = PrendoDatiSensoriP1TGAS(1, QKDTAP);
    DatiSensoreP1TGAS p1 = PrendoDatiSensoriP1TGAS(1, QKD);
    // Both parts are optional. The assertion stops the test before the lines below dereference one
    // that is empty.
    ASSERT_TRUE(tap.pressione && p1.pressione && tap.curva && p1.curva);
    EXPECT_DOUBLE_EQ(p1.pressione->offsetC, 512.0);
    EXPECT_DOUBLE_EQ(tap.pressione->offsetC, 520.0);
    EXPECT_DOUBLE_EQ(p1.pressione->saturazione, 2500.0);
    EXPECT_FALSE(p1.pressione->differenziale);
    EXPECT_DOUBLE_EQ(tap.pressione->amplificazione, 1331.0);
    // The arrays count from 0 and the columns from 1: vt[0] is VT_1 and slope[15] is Slope_16.
    EXPECT_DOUBLE_EQ(*p1.curva->vt[0], 250.0);
    EXPECT_DOUBLE_EQ(*p1.curva->slope[15], 200.0);
    EXPECT_DOUBLE_EQ(*p1.curva->vOffset[15], 755.0);

    // Code 4 has a pressure element only and code 5 further down a temperature curve only; the
    // absent part stays empty and the other is still filled.
    const DatiSensoreP1TGAS soloPressione = PrendoDatiSensoriP1TGAS(4, MY10);
    ASSERT_TRUE(soloPressione.pressione);
    EXPECT_TRUE(soloPressione.pressione->differenziale);
    EXPECT_FALSE(soloPressione.curva);

    const DatiSensoreP1TGAS soloCurva = PrendoDatiSensoriP1TGAS(5, DJX);
    EXPECT_FALSE(soloCurva.pressione);
    EXPECT_TRUE(soloCurva.curva);

    // -1 is what PrendoP1TGASPredefinito returns when there is no default, so passing it on must
    // give two empty parts.
    const DatiSensoreP1TGAS nessuno = PrendoDatiSensoriP1TGAS(-1, QKDTAP);
    EXPECT_FALSE(nessuno.pressione || nessuno.curva);
    EXPECT_FALSE(DatabaseSensori);
}

// The sensor values go into the ECU's 16-bit whole-number fields and the map
// image's whole-number records as they stand: a fraction would be rounded on
// the way out and every installation read back would differ from the database.
TEST_F(CampioneTest, SensorValuesFitTheFieldsTheyAreLoadedInto)
{
    struct Colonne {
        const char* tabella;
        QStringList colonne;
        double minimo, massimo;
    };
    // Builds the 48 curve columns, VT_1 to VT_16, then the Slope_ and VOffset_ ones. They are held
    // to 0..65535, the other columns to -32767..32767.
    QStringList curva;
    for (const char* nome : {"VT_", "Slope_", "VOffset_"})
        for (int n = 1; n <= 16; ++n)
            curva << QStringLiteral("%1%2").arg(QLatin1String(nome)).arg(n);
    const QStringList pressione{"OffsetC", "Amplificazione", "OffsetF", "P1Saturazione"};
    const QStringList map{"OffsetC", "Amplificazione", "OffsetF"};
    const Colonne casi[] = {
        {"P1", pressione, -32767, 32767},     {"P1_TAP", pressione, -32767, 32767}, {"MAP", map, -32767, 32767},
        {"MAP_TAP", map, -32767, 32767},      {"TEMPERATURA_GAS", curva, 0, 65535},
    };
    Database db = apro(fileSensori());
    for (const Colonne& c : casi) {
        QSqlQuery q = db.query(QStringLiteral("SELECT %1 FROM %2").arg(c.colonne.join(", "), QLatin1String(c.tabella)));
        int righe = 0;
        while (q.next()) {
            ++righe;
            for (int i = 0; i < c.colonne.size(); ++i) {
                // A NULL reads as 0 and passes; the check is about stored numbers.
                const double v = q.value(i).toDouble();
                EXPECT_TRUE(v == std::floor(v) && v >= c.minimo && v <= c.massimo)
                    << c.tabella << "." << c.colonne[i].toStdString() << " = " << v;
            }
        }
        // Without this an empty table would pass, since the loop above would have checked nothing.
        EXPECT_GT(righe, 0) << c.tabella;
    }
}

TEST_F(CampioneTest, IncompleteElementsChangeNothing)
{
    {
        Database db = apro(fileSensori());
        // The two gaps act differently: a missing saturation drops the whole pressure element,
        // while a missing VT_3 leaves the curve in place with only vt[2] empty.
        ASSERT_TRUE(db.exec("UPDATE P1 SET P1Saturazione = NULL WHERE CodiceProdotto = 'P1-A01'"));
        ASSERT_TRUE(db.exec("UPDATE TEMPERATURA_GAS SET VT_3 = NULL WHERE CodiceProdotto = 'TG-A01'"));
    }
    const DatiSensoreP1TGAS d = PrendoDatiSensoriP1TGAS(1, HLK);
    EXPECT_FALSE(d.pressione);
    ASSERT_TRUE(d.curva);
    EXPECT_FALSE(d.curva->vt[2]);
    EXPECT_TRUE(d.curva->vt[3]);
}

// No file exists at the start: the lookups create it, return empty results or -1, and leave it on
// disk.
TEST_F(SensoriTest, ListsOfANewEmptyDatabaseAreEmptyAndItIsClosed)
{
    EXPECT_TRUE(RiempioListaBobine().empty());
    EXPECT_TRUE(RiempioListaIniettori(6).empty());
    EXPECT_TRUE(PrendoP1TGAS(0, QKDTAP).empty());
    EXPECT_EQ(PrendoP1TGASPredefinito(0, "QKS"), -1);
    EXPECT_FALSE(PrendoDatiSensoriP1TGAS(1, QKDTAP).pressione);
    EXPECT_FALSE(DatabaseSensori);
    EXPECT_TRUE(fs::exists(fileSensori()));
}

TEST_F(SensoriTest, ListsOfAnUnusableDatabaseAreEmptyAndTheUserIsToldOnce)
{
    // These bytes do not begin with an SQLite header, so the file cannot be opened as a database.
    // Two lookups fail on it but only one message is expected, and the file must keep its content.
    scrivoFile(fileSensori(), QByteArray(3000, 'x'));
    EXPECT_TRUE(RiempioListaBobine().empty());
    EXPECT_TRUE(PrendoP1TGAS(0, QKDTAP).empty());
    ASSERT_EQ(finestra.messaggi.size(), 1u);
    EXPECT_EQ(finestra.messaggi[0].testo, "db damaged\n" + QString::fromStdString(fileSensori().string()));
    EXPECT_FALSE(DatabaseSensori);
    EXPECT_EQ(leggoFile(fileSensori()), QByteArray(3000, 'x'));
}

} // namespace
} // namespace gasecu::test
