/*
 * Exercises a map image held in memory, where record n starts at byte (n - 1) * 8. Reading,
 * writing and opening share one sample of 47 bytes, whose last seven do not make a record. A
 * refused write must leave the bytes untouched, so the tests compare the whole image and not just
 * the record. Opening a file is stricter than building from bytes: the constructor takes the cut
 * sample, while apro refuses it.
 */
#include "mapfiles/map_record.h"
#include "platform/files.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <limits>

using namespace gasecu;

namespace {

// Five whole records and, at the end, a sixth cut short before its LF.
const QByteArray ImmagineProva = "000123\r\n-00012\r\n00A123\r\n  12  \r\n-00000\r\n000077\r";

// What the five readers give for one record. letto falls back to 0, while the optionals tell a
// missing record (all empty) from one whose text is no number (valore 0, numero empty).
struct CasoLettura {
    int record;
    bool presente;
    double letto;
    std::optional<double> valore, numero;
    std::optional<QString> testo;
};

} // namespace

TEST(MapRecord, ReadsWholeRecordsOnly)
{
    const ImmagineMappaInMemoria im(ImmagineProva);
    EXPECT_EQ(im.numeroRecord(), 5);
    const CasoLettura casi[] = {
        {-1, false, 0, std::nullopt, std::nullopt, std::nullopt},
        {0, false, 0, std::nullopt, std::nullopt, std::nullopt},
        {1, true, 123, 123, 123, QStringLiteral("123")},
        {2, true, -12, -12, -12, QStringLiteral("-12")},
        // not a clean whole number: a value of 0, but no number
        {3, true, 0, 0, std::nullopt, QString()},
        {4, true, 0, 0, std::nullopt, QString()},
        {5, true, 0, 0, 0, QStringLiteral("0")},
        // six characters there, but no line end: no record
        {6, false, 0, std::nullopt, std::nullopt, std::nullopt},
        {7, false, 0, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const CasoLettura& c : casi) {
        SCOPED_TRACE(c.record);
        EXPECT_EQ(im.ha(c.record), c.presente);
        EXPECT_EQ(im.leggo(c.record), c.letto);
        EXPECT_EQ(im.valore(c.record), c.valore);
        EXPECT_EQ(im.numero(c.record), c.numero);
        EXPECT_EQ(im.testo(c.record), c.testo);
    }
}

TEST(MapRecord, WritesOnlyWhatSixCharactersHoldInARecordThatIsThere)
{
    struct Caso {
        const char* nome;
        int record;
        double valore;
        const char* testo; // the record's text after it, nullptr: refused, nothing changed
    };
    // -0.5 is rounded to -1 before it is written. The bounds are uneven because the minus sign
    // takes one of the six characters.
    const Caso casi[] = {
        {"a value", 1, 42, "000042"},
        {"a negative value", 2, -7, "-00007"},
        {"a half away from zero", 2, -0.5, "-00001"},
        {"the largest", 1, 999999, "999999"},
        {"the smallest", 1, -99999, "-99999"},
        {"too large", 1, 1000000, nullptr},
        {"too small", 1, -100000, nullptr},
        {"not a number", 1, std::numeric_limits<double>::quiet_NaN(), nullptr},
        {"record 0", 0, 1, nullptr},
        {"the record cut short", 6, 1, nullptr},
        {"past the end", 7, 1, nullptr},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        ImmagineMappaInMemoria im(ImmagineProva);
        EXPECT_EQ(im.scrivo(c.record, c.valore), c.testo != nullptr);
        // Record 2 replaces bytes 8 to 13, so its CR LF at 14 and 15 stays. A refused case expects
        // the sample unchanged.
        QByteArray atteso = ImmagineProva;
        if (c.testo)
            atteso.replace((c.record - 1) * 8, 6, c.testo);
        EXPECT_EQ(im.dati(), atteso);
    }
}

TEST(MapRecord, TextWrittenAsItStandsWhenSixCharacters)
{
    ImmagineMappaInMemoria im(ImmagineProva);
    EXPECT_FALSE(im.scrivoTesto(1, "00001"));
    EXPECT_FALSE(im.scrivoTesto(1, "0000001"));
    EXPECT_FALSE(im.scrivoTesto(6, "000001"));
    EXPECT_EQ(im.dati(), ImmagineProva);
    // The characters need not be digits: 0x0001 is stored as given and then reads as 0.
    EXPECT_TRUE(im.scrivoTesto(3, "0x0001"));
    EXPECT_EQ(im.dati().mid(16, 8), QByteArray("0x0001\r\n"));
    EXPECT_EQ(im.leggo(3), 0);
}

TEST(MapRecord, OpensAMapImageFileOnly)
{
    QTemporaryDir dir;
    const auto file = std::filesystem::path(dir.path().toStdString()) / "OWLMAPPA.TMP";
    QString errore = QStringLiteral("untouched");
    EXPECT_FALSE(ImmagineMappaInMemoria::apro(file, &errore).has_value());
    EXPECT_EQ(errore, QStringLiteral("untouched")) << "a missing file is no error";
    ASSERT_TRUE(writeFileWhole(file, ImmagineProva));
    EXPECT_FALSE(ImmagineMappaInMemoria::apro(file, &errore).has_value());
    EXPECT_NE(errore, QStringLiteral("untouched"));
    // The first 40 bytes are five whole records. One of them is 00A123, so opening does not demand
    // that the records be numbers.
    ASSERT_TRUE(writeFileWhole(file, ImmagineProva.left(40)));
    const auto im = ImmagineMappaInMemoria::apro(file);
    ASSERT_TRUE(im.has_value());
    EXPECT_EQ(im->dati(), ImmagineProva.left(40));
}
