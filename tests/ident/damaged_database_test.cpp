// A damaged sensor database met by the identification of a connected ECU: the
// fitter is told what is wrong with the database, not that the ECU is foreign.
#include "link_bench.h"

#include "platform/database.h"
#include "platform/files.h"
#include "shell/language.h"

#include <QFile>

using namespace gasecu;
using namespace gasecu::test;
namespace fs = std::filesystem;

namespace {

// A file that cannot be read comes back as an empty array, the same as a file of 0 bytes.
QByteArray Leggo(const fs::path& p)
{
    return readFileWhole(p).value_or(QByteArray());
}

// Changes the file through a connection of the test's own.
void Modifico(const fs::path& file, const QStringList& sql)
{
    // A failed ASSERT leaves only this function, not the test that called it. The connection is a
    // local, so it is gone before the bench starts to connect.
    auto db = Database::open(file, false);
    ASSERT_TRUE(db);
    for (const QString& s : sql)
        ASSERT_TRUE(db->exec(s)) << s.toStdString();
}

// One way of spoiling the file and what the fitter must then read. A null nominato skips the check
// for a column or value, since damage to the whole file has none to name.
struct CasoDanno {
    const char* nome;
    std::function<void(const fs::path&)> danno;
    const char* chiave; // the database's message expected
    const char* nominato = nullptr; // besides the file: the column and value told
};

} // namespace

// Each case spoils the database first, then connects, so the identification is the first to meet
// the damage.
TEST(DamagedDatabase, IdentificationShowsTheDatabasesOwnMessageNamingTheFileAndLeavesItAsItWas)
{
    const CasoDanno casi[] = {
        {"truncated inside the header",
         [](const fs::path& f) { writeFileWhole(f, Leggo(f).left(60)); }, "ERRORE_DANNEGGIATO"},
        {"random bytes",
         [](const fs::path& f) {
             // The bytes are computed, not drawn, so each run sees the same file: byte 0 is 13,
             // byte 1 is 7932 % 251 = 151.
             QByteArray b(8192, '\0');
             for (int i = 0; i < b.size(); ++i)
                 b[i] = char((i * 7919 + 13) % 251);
             writeFileWhole(f, b);
         },
         "ERRORE_DANNEGGIATO"},
        {"garbage over the schema page",
         [](const fs::path& f) {
             QByteArray b = Leggo(f);
             // Bytes 0 to 99, the SQLite header, stay as they were and the 3996 after them become
             // 0xA5, so the damage begins where the schema page's content does.
             b.replace(100, 4096 - 100, QByteArray(4096 - 100, '\xA5'));
             writeFileWhole(f, b);
         },
         "ERRORE_DANNEGGIATO"},
        {"table ECU without Tipo",
         [](const fs::path& f) {
             Modifico(f, {"ALTER TABLE ECU DROP COLUMN Tipo"});
         },
         "ERRORE_STRUTTURA"},
        {"table ECU missing", [](const fs::path& f) { Modifico(f, {"DROP TABLE ECU"}); }, "ERRORE_STRUTTURA"},
        {"table ECU emptied", [](const fs::path& f) { Modifico(f, {"DELETE FROM ECU", "VACUUM"}); },
         "ERRORE_NESSUNA_CENTRALINA"},
        {"0 bytes", [](const fs::path& f) { writeFileWhole(f, QByteArray()); }, "ERRORE_FILE_VUOTO"},
        {"ECU type NULL", [](const fs::path& f) { Modifico(f, {"UPDATE ECU SET Tipo = NULL"}); }, "ERRORE_VALORE",
         "Tipo"},
        {"ECU type a blob", [](const fs::path& f) { Modifico(f, {"UPDATE ECU SET Tipo = x'00FF'"}); },
         "ERRORE_VALORE", "Tipo"},
        {"capability as text", [](const fs::path& f) { Modifico(f, {"UPDATE ECU SET LockHard = 'sure'"}); },
         "ERRORE_VALORE", "\"sure\""},
        {"cylinders NULL", [](const fs::path& f) { Modifico(f, {"UPDATE ECU SET N_Cilindri = NULL"}); },
         "ERRORE_VALORE", "N_Cilindri"},
    };
    for (const CasoDanno& c : casi) {
        SCOPED_TRACE(c.nome);
        BancoCollegamento b("QKS");
        const char* datiSpediti = std::getenv("GASECU_DATA_DIR");
        // The message is compared with the shipped words, so the language file must be in the
        // program folder. Without options copy_file fails on an existing target, so the folder
        // must not hold one yet.
        fs::copy_file(fs::path(datiSpediti ? datiSpediti : "data") / "ENGLISH.LFG", CartellaProgramma / "ENGLISH.LFG");
        LinguaCorrente = QStringLiteral("ENGLISH");
        const fs::path file = CartellaProgramma / "SENSORI" / NomiFileEdizione.NomeDatabaseSensori.toStdString();
        c.danno(file);
        // Taken after the damage and before the connection: the comparison at the end shows that
        // the identification neither repaired nor rewrote the file.
        const QByteArray prima = Leggo(file);

        b.avvio();
        // The link itself comes up; it is only the ECU that ends as not supported.
        ASSERT_TRUE(b.connesso());
        EXPECT_FALSE(ConfigurazioneCentralina.Supportata);
        ASSERT_EQ(b.finestra.messaggi.size(), 1u);
        const QString testo = b.finestra.messaggi[0].testo;
        const QString atteso = LeggoTestoLingua(QStringLiteral("DATABASE_SENSORI"), QLatin1String(c.chiave));
        // An empty text would make the startsWith below true for whatever message was shown.
        ASSERT_FALSE(atteso.isEmpty());
        // The words are compared only up to the first placeholder, because the message shown has
        // it filled in. With no % in the text indexOf gives -1, and left(-1) keeps the whole
        // string.
        EXPECT_TRUE(testo.startsWith(atteso.left(atteso.indexOf(QLatin1Char('%'))))) << testo.toStdString();
        EXPECT_TRUE(testo.contains(QString::fromStdString(file.string()))) << testo.toStdString();
        if (c.nominato) {
            EXPECT_TRUE(testo.contains(QString::fromUtf8(c.nominato))) << testo.toStdString();
        }
        EXPECT_EQ(ConfigurazioneCentralina.ErroreDatabase, testo);
        EXPECT_EQ(Leggo(file), prima);
        EXPECT_EQ(b.conta({0x10, 0x86, 0x03}), 0); // no session with an ECU that could not be looked up
        LinguaCorrente.clear();
    }
}
