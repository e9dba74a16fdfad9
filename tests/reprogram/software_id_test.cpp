/*
 * Checks how software ids are read from firmware files, compared with an ECU code and with each
 * other, and looked up in INI product lists. The helpers build S2 records and write input files
 * into a temporary folder, so the functions under test work on real files. Most tests walk a table
 * of cases, with a trace or message naming the row that failed. The catalogue cases build on the
 * simpler rules tested around them: version order and plain file names inside one folder.
 */
#include "mapfiles/srecord.h"
#include "platform/files.h"
#include "platform/ini_profile.h"
#include "reprogram/software_id.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace gasecu;
namespace fs = std::filesystem;

namespace {

// Gives the Latin-1 bytes as upper-case hex, two digits per character, so an 11-character id takes
// 22 digits.
QString codici(const QString& t) { return QString::fromLatin1(t.toLatin1().toHex().toUpper()); }

QString s2(const QString& indirizzo, const QString& dati)
{
    // The count byte covers three address bytes, the data and one checksum byte, hence the 4. Data
    // "0102" is 2 bytes, giving "06". The address must be six hex digits for this to hold, and the
    // data at most 251 bytes, or the count outgrows two digits.
    const QString corpo = QStringLiteral("%1").arg(dati.size() / 2 + 4, 2, 16, QLatin1Char('0')).toUpper() + indirizzo + dati;
    return QStringLiteral("S2") + corpo + CalcoloChecksumS19(corpo);
}

// Owns a temporary folder that is deleted with the object, so paths taken from it are valid only
// while it lives.
struct CartellaProdotti {
    QTemporaryDir dir;
    fs::path radice() const { return fs::path(dir.path().toStdString()); }
    fs::path scrivo(const QString& nome, const QStringList& righe) const
    {
        QByteArray b;
        for (const QString& r : righe)
            b += r.toLatin1() + "\r\n";
        const fs::path p = radice() / nome.toStdString();
        // EXPECT rather than ASSERT, because ASSERT macros return without a value and cannot be
        // used in a function that returns a path.
        EXPECT_TRUE(writeFileWhole(p, b));
        return p;
    }
};

} // namespace

TEST(NomeSoftware, LettoDaiFileDiSoftwareEDalleMappe)
{
    const QString id1 = "QKS01012001", id2 = "QKS02005001";
    // The data holds 4 bytes, the 11-byte first id, 5 zero bytes, the 11-byte second id and 1 more
    // byte. The ids therefore start at offsets 4 and 20, and the count is 32 + 4 = 36, or "24".
    const QString lunga = s2("0E0000", "00010002" + codici(id1) + "0000000000" + codici(id2) + "00");
    const QString corta = s2("0E0000", "00010002" + codici(id1)); // no second id
    struct Caso {
        const char* nome;
        QStringList righe;
        QString intestazione, primo, secondo;
    };
    const Caso casi[] = {
        {"software file", {codici(id1) + "0D0A", "0011"}, id1, "", ""},
        {"an S-record file has no header id", {"S00600004844521B", lunga}, "", id1, id2},
        {"map without a second id", {corta}, "", id1, ""},
        {"first S2 line at E0000 only", {s2("0E0010", "0102"), lunga, corta}, "", id1, id2},
        {"id field too short", {s2("0E0000", "00010002" + codici("QKS0101"))}, "", "", ""},
        {"lower-case address digits", {QString(lunga).replace(5, 5, "e0000")}, "", id1, id2},
    };
    CartellaProdotti c;
    for (const auto& k : casi) {
        SCOPED_TRACE(k.nome);
        // Every case rewrites the same F.TXT, so a result must come from the current rows and not
        // from an earlier read.
        const fs::path f = c.scrivo("F.TXT", k.righe);
        EXPECT_EQ(LeggoNomeSWDaIntestazione(f), k.intestazione);
        EXPECT_EQ(LeggoNomeSWDaS19(f), k.primo);
        EXPECT_EQ(LeggoSecondoNomeSWDaS19(QString::fromStdString(f.string())), k.secondo);
    }
    // A missing file or a blank name gives an empty id, the same answer as a file without one.
    const fs::path manca = c.radice() / "MANCA";
    EXPECT_EQ(LeggoNomeSWDaIntestazione(manca), "");
    EXPECT_EQ(LeggoNomeSWDaS19(manca), "");
    EXPECT_EQ(LeggoSecondoNomeSWDaS19(QString::fromStdString(manca.string())), "");
    EXPECT_EQ(LeggoSecondoNomeSWDaS19("  "), "");
}

TEST(NomeSoftware, CompatibilitaEVersioni)
{
    struct Compatibile {
        const char* id;
        const char* ecu;
        const char* atteso;
    };
    // Positions count from 1. ECU code 41260101 has "10" at 6-7, which matches "10" at 9-10 of
    // QKS01012101; with 41260000 the pair is "00" and the id is refused. Acceptance returns the id
    // itself, refusal an empty string, and a blank id comes back unchanged.
    const Compatibile compatibili[] = {
        {"QKS01012001", "41260001", "QKS01012001"}, // 6-7 "00" = 9-10 "00"; character 8 "1" wants a final "1"
        {"QKS01012000", "41260001", ""},
        {"QKS01012000", "41260000", "QKS01012000"}, // another character 8 leaves the last free
        {"QKS01012101", "41260000", ""},
        {"QKS01012101", "41260101", "QKS01012101"},
        {"   ", "41260001", "   "},
        {"", "41260001", ""},
    };
    for (const auto& c : compatibili)
        EXPECT_EQ(VerificoCompatibilitaSW(c.id, c.ecu), c.atteso) << c.id << " " << c.ecu;

    struct Versione {
        const char* riferimento;
        const char* candidato;
        bool atteso;
    };
    // The candidate passes when its characters 6-8 are not lower than the reference's: 013 and 012
    // pass against 012, 011 does not. A different prefix, a letter among those digits or an empty
    // id on either side gives false.
    const Versione versioni[] = {
        {"QKS01012001", "QKS01012001", true},  {"QKS01012001", "QKS01013001", true},
        {"QKS01012001", "QKS01011001", false}, {"QKS01012001", "QKA01013001", false},
        {"QKS01012001", "QKS01A13001", false}, {"QKS01A12001", "QKS01013001", false},
        {"", "QKS01013001", false},            {"QKS01012001", "", false},
    };
    for (const auto& v : versioni)
        EXPECT_EQ(ConfrontoVersioneSoftware(v.riferimento, v.candidato), v.atteso) << v.riferimento << " " << v.candidato;

    EXPECT_EQ(CodiceProdotto(QStringLiteral("41260121XYZ")), "41260121");
    // Eight characters are present, but the 0xFF ones make the code unusable, so the default is
    // returned.
    EXPECT_EQ(CodiceProdotto(QStringLiteral("4") + QString(6, QChar(0xFF)) + "1"), CodiceProdottoPredefinito);
}

TEST(ElencoProdotti, SoftwareStandardEVersioniNumerate)
{
    CartellaProdotti c;
    const fs::path elenco = c.radice() / "PRODOTTI_QKD.INI";
    ScrivoProfilo(elenco, "41260121", "STANDARD", "QKS01012001.HEX");
    ScrivoProfilo(elenco, "41260121", "VERSIONE_1", "QKS01013001.HEX");
    ScrivoProfilo(elenco, "41260121", "VERSIONE_2", "QKS01014001.HEX");
    ScrivoProfilo(elenco, "41260121", "VERSIONE_4", "QKS01016001.HEX"); // after a gap: not read
    // Only the first eight characters select the section, so the trailing EXTRA does no harm.
    const auto p = LeggoSoftwareProdotto(elenco, "41260121EXTRA");
    EXPECT_EQ(p.standard, "QKS01012001.HEX");
    EXPECT_EQ(p.versioni, QStringList({"QKS01013001.HEX", "QKS01014001.HEX"}));
    const auto nessuno = LeggoSoftwareProdotto(elenco, "99999999");
    EXPECT_TRUE(nessuno.standard.isEmpty());
    EXPECT_TRUE(nessuno.versioni.isEmpty());
}

TEST(ElencoProdotti, CatalogoQKA)
{
    struct Caso {
        const char* nome;
        std::vector<std::pair<const char*, const char*>> chiavi; // section RX427001
        const char* tipo;
        const char* id;
        bool soloNuovi;
        bool risultato;
        QStringList atteso;
    };
    // Numbered keys count only when the STD key exists, and they keep their numeric order rather
    // than version order. With soloNuovi and an ECU at 012, version 013 stays and 011 is dropped.
    // True can still come with an empty list, as when the standard key is absent.
    const Caso casi[] = {
        {"standard and numbered versions",
         {{"QKA01_STD", "QKA01012001.HEX"}, {"QKA01_1", "QKA01013001.HEX"}, {"QKA01_2", "QKA01011001.HEX"}},
         "QKA", "QKA01012001", false, true, {"QKA01012001.HEX", "QKA01013001.HEX", "QKA01011001.HEX"}},
        {"only versions not older than the ECU's",
         {{"QKA01_STD", "QKA01012001.HEX"}, {"QKA01_1", "QKA01013001.HEX"}, {"QKA01_2", "QKA01011001.HEX"}},
         "QKA", "QKA01012001", true, true, {"QKA01012001.HEX", "QKA01013001.HEX"}},
        {"no standard key: nothing even with numbered keys",
         {{"QKA01_1", "QKA01013001.HEX"}}, "QKA", "QKA01012001", false, true, {}},
        {"a missing file is skipped and the next number still read",
         {{"QKA01_STD", "QKA01012001.HEX"}, {"QKA01_1", "QKA01019001.HEX"}, {"QKA01_2", "QKA01013001.HEX"}},
         "QKA", "QKA01012001", false, true, {"QKA01012001.HEX", "QKA01013001.HEX"}},
        {"a name with a folder is never looked up",
         {{"QKA01_STD", "QKA01012001.HEX"}, {"QKA01_1", "../QKA01013001.HEX"}}, "QKA", "QKA01012001", false, true,
         {"QKA01012001.HEX"}},
        {"another ECU type leaves the list", {{"QKA01_STD", "QKA01012001.HEX"}}, "QKS", "QKA01012001", false, false,
         {"before"}},
        {"an id of another length empties it", {{"QKA01_STD", "QKA01012001.HEX"}}, "QKA", "QKA0101", false, false, {}},
    };
    for (const auto& k : casi) {
        SCOPED_TRACE(k.nome);
        // A new folder per case keeps INI keys of one case from leaking into the next.
        CartellaProdotti c;
        const fs::path software = c.radice() / "SOFTWARE";
        fs::create_directories(software);
        // One file is stored in lower case, while the expected list has the INI's upper-case
        // spelling: the lookup ignores case and the listed name is the one from the INI.
        for (const char* f : {"QKA01012001.HEX", "qka01013001.hex", "QKA01011001.HEX"})
            ASSERT_TRUE(writeFileWhole(software / f, "x"));
        // This file really exists at the place "../" points to, so its absence from the list
        // proves the name was rejected, not merely unfound.
        ASSERT_TRUE(writeFileWhole(c.radice() / "QKA01013001.HEX", "outside the folder"));
        const fs::path elenco = c.radice() / "PRODOTTI_QKD.INI";
        for (const auto& [chiave, valore] : k.chiavi)
            ScrivoProfilo(elenco, "RX427001", chiave, valore);
        // The starting entry shows whether the list was touched: it survives for another ECU type,
        // but is cleared when the id has the wrong length.
        QStringList elencoSW{"before"};
        EXPECT_EQ(CaricoElencoSoftwareQKA(elencoSW, elenco, software, k.tipo, k.id, k.soloNuovi), k.risultato);
        EXPECT_EQ(elencoSW, k.atteso);
    }
}

TEST(ElencoProdotti, NomiDiFileSoloSempliciNellaLoroCartella)
{
    CartellaProdotti c;
    const fs::path software = c.radice() / "SOFTWARE";
    fs::create_directories(software / "SUB");
    ASSERT_TRUE(writeFileWhole(software / "QKS01012001.HEX", "x"));
    ASSERT_TRUE(writeFileWhole(software / "SUB" / "A.HEX", "x"));
    ASSERT_TRUE(writeFileWhole(c.radice() / "FUORI.HEX", "x"));
    struct Caso {
        const char* nome;
        bool trovato;
    };
    // Case and surrounding spaces are ignored. FUORI.HEX and SUB/A.HEX exist on disk, so they fail
    // because of the path in the name; SUB fails because it is a folder.
    const Caso casi[] = {{"QKS01012001.HEX", true}, {"qks01012001.hex", true}, {" QKS01012001.HEX ", true},
                         {"../FUORI.HEX", false},   {"SUB/A.HEX", false},       {"SUB", false},
                         {"..", false},             {"", false},                {"MANCA.HEX", false}};
    for (const auto& k : casi) {
        const auto p = FileInCartella(software, k.nome);
        EXPECT_EQ(p.has_value(), k.trovato) << k.nome;
        // The result is empty for rejected names, so it may be dereferenced only after this check.
        if (p) {
            EXPECT_EQ(p->parent_path(), software);
        }
    }
}
