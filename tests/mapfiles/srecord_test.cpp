/*
 * Follows a map image through its conversion to an S-record file. ConvertoMappaInS19 takes the
 * image, a base name, a suffix and a date, and writes a header, 100 data lines and a closing line,
 * replacing an existing map only when the whole image is sound. ScrivoRecordS2 writes just the
 * data lines for a range of records, and CalcoloChecksumS19 ends a line. The results are checked
 * as text lines and again through LeggoS19, which shares no code with the writer, so that a
 * mistake in the writer cannot hide itself.
 */
#include "mapfiles/map_image.h"
#include "mapfiles/srecord.h"
#include "platform/files.h"
#include "srec_reader.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace gasecu;
using namespace gasecu::test;
namespace fs = std::filesystem;

TEST(SRecordChecksum, KnownRecords)
{
    // The checksum is the low byte of the sum, inverted. For 0A0E00000001FFFFFFFF the sum is
    // 0x415, its low byte 0x15, and 0xFF - 0x15 gives EA. No pairs sum to 0, hence FF.
    struct Caso {
        const char* coppie;
        const char* atteso;
    } casi[] = {
        {"03000000", "FC"},
        {"0500000000", "FA"},               // closing S8 line S80500000000FA
        {"0A0E00000001FFFFFFFF", "EA"},     // S20A0E00000001FFFFFFFFEA
        {"", "FF"},
        {"0a0e00000001ffffffff", "EA"},     // lower-case digits read the same
    };
    for (const Caso& c : casi)
        EXPECT_EQ(CalcoloChecksumS19(QString::fromLatin1(c.coppie)), QString::fromLatin1(c.atteso)) << c.coppie;
}

namespace {

// Joins records 1 to record, taking the text as given: a wrong length or bad characters pass
// through, which the failing cases rely on.
QByteArray Immagine(int record, const std::function<QByteArray(int)>& testo)
{
    QByteArray out;
    for (int n = 1; n <= record; ++n)
        out += testo(n) + "\r\n";
    return out;
}

// A whole image of "000000" records, some of them given.
QByteArray Intera(const std::map<int, QByteArray>& dati)
{
    return Immagine(RecordImmagineCompleta, [&](int n) {
        const auto it = dati.find(n);
        return it == dati.end() ? QByteArray("000000") : it->second;
    });
}

QList<QByteArray> Righe(const QByteArray& file)
{
    QList<QByteArray> r = file.split('\n');
    if (!r.isEmpty() && r.last().isEmpty())
        r.removeLast();
    for (QByteArray& x : r)
        if (x.endsWith('\r'))
            x.chop(1);
    return r;
}

// Looks for .AP anywhere in a name and in any case, so a numbered or lower-case work file is found
// too.
bool RestaFileLavoro(const fs::path& cartella)
{
    for (const auto& e : fs::directory_iterator(cartella)) {
        const QString n = QString::fromStdString(e.path().filename().string()).toUpper();
        if (n.contains(QLatin1String(".AP")))
            return true;
    }
    return false;
}

} // namespace

// The writer's cases: each image in, the result and the file's lines out. An
// old map of the same name stands beside each; it must be replaced on success
// and left as it was on failure, and no work file may remain either way.
TEST(SRecordUserMap, ConversionTable)
{
    // Its first line is no real header, so it cannot be mistaken for a map just written.
    const QByteArray vecchia = "S0OLD\r\nS804000000FB\r\n";
    // risultato is 0 for success, 15 for an image that is refused and 99 when there is no image
    // file. verifico is left empty for failures and must not be called then.
    struct Caso {
        const char* nome;
        QByteArray immagine;
        QDate data;
        int risultato;
        std::function<void(const QList<QByteArray>&)> verifico;
    };
    const QDate d14 = QDate(2011, 12, 14);
    // The header holds four 0 characters, the date as digit pairs (14 12 20 11) and five more 0
    // characters. -1 and 65535 both become FFFF, as only the low 16 bits are written; likewise
    // 70000 is 0x11170 and leaves 1170.
    const Caso casi[] = {
        {"values in two's complement, high byte first", Intera({{1, "000001"}, {2, "-00001"}, {3, "065535"}}), d14, 0,
         [](const QList<QByteArray>& r) {
             ASSERT_EQ(r.size(), 102);
             EXPECT_EQ(r[1].left(22), "S2540E00000001FFFFFFFF");
             EXPECT_EQ(r[101], "S804000000FB");
         }},
        {"header of 14 December 2011", Intera({}), d14, 0,
         [](const QList<QByteArray>& r) { EXPECT_EQ(r[0], "S010000030303030141220113030303030E8"); }},
        {"header of 5 March 2012", Intera({}), QDate(2012, 3, 5), 0,
         [](const QList<QByteArray>& r) { EXPECT_EQ(r[0], "S01000003030303005032012303030303005"); }},
        {"complete image", Immagine(4000, [](int n) { return TestoRecordMappa(n % 1000); }), d14, 0,
         [](const QList<QByteArray>& r) {
             ASSERT_EQ(r.size(), 102);
             // Each data line carries 40 records, or 80 bytes. Its count 0x54 is 84: three address
             // bytes, 80 of data and the checksum. The last line starts at 0xE0000 + 80 * 99 =
             // 0xE1EF0.
             for (int i = 0; i < 100; ++i) {
                 const QByteArray& s2 = r[i + 1];
                 EXPECT_EQ(s2.left(4), "S254") << i;
                 EXPECT_EQ(s2.mid(4, 6), QByteArray::number(0xE0000 + 80 * i, 16).toUpper().rightJustified(6, '0')) << i;
                 EXPECT_EQ(s2.size(), 4 + 6 + 160 + 2) << i;
             }
             EXPECT_EQ(r[1].mid(4, 6), "0E0000");
             EXPECT_EQ(r[100].mid(4, 6), "0E1EF0");
             EXPECT_EQ(r[101], "S804000000FB");
         }},
        // an image that is not whole never replaces the user's map
        {"an image cut at a record boundary", Immagine(41, [](int) { return QByteArray("000002"); }), d14, 15, {}},
        {"an image cut inside a record", Intera({}).chopped(3), d14, 15, {}},
        {"one record too many", Intera({}) + "000001\r\n", d14, 15, {}},
        {"empty image", "", d14, 15, {}},
        {"too wide a value keeps its low 16 bits", Intera({{1, "070000"}}), d14, 0,
         [](const QList<QByteArray>& r) { EXPECT_EQ(r[1].mid(10, 4), "1170"); }},
        // 26 bytes: three records by the length, one of them without its line end
        {"a record without its line end", "000005\r\n\r\n000007\r\n000008\r\n", d14, 15, {}},
        {"record with blanks", Intera({{2, "  12  "}}), d14, 15, {}},
        {"record with two minus signs", Intera({{4000, "--0001"}}), d14, 15, {}},
        {"skipped comment line leaves the image short", "*note\r\n000001\r\n", d14, 15, {}},
        {"no image at all", QByteArray(), d14, 99, {}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        QTemporaryDir dir;
        const fs::path cartella(dir.path().toStdString());
        const fs::path immagine = cartella / "OWLMAPPA.TMP";
        // Result 99 needs the file to be absent; an empty file is another case and gives 15.
        if (c.risultato != 99) {
            ASSERT_TRUE(writeFileWhole(immagine, c.immagine));
        }
        const fs::path base = cartella / "test";
        const fs::path mappa = cartella / "test.FFG";
        ASSERT_TRUE(writeFileWhole(mappa, vecchia));
        EXPECT_EQ(ConvertoMappaInS19(immagine, base, QStringLiteral(".FFG"), c.data), c.risultato);
        EXPECT_FALSE(RestaFileLavoro(cartella));
        const auto scritto = readFileWhole(mappa);
        ASSERT_TRUE(scritto.has_value());
        // After a failure the old map must be the same byte for byte, and there are no new lines
        // to look at.
        if (c.risultato != 0) {
            EXPECT_EQ(*scritto, vecchia);
            continue;
        }
        EXPECT_TRUE(scritto->endsWith("\r\n"));
        EXPECT_TRUE(LeggoS19(*scritto).errore.empty()) << LeggoS19(*scritto).errore;
        c.verifico(Righe(*scritto));
    }
}

// An existing map spelt in another case is the one replaced, not doubled.
TEST(SRecordUserMap, ReplacesTheMapWhateverItsCase)
{
    QTemporaryDir dir;
    const fs::path cartella(dir.path().toStdString());
    ASSERT_TRUE(writeFileWhole(cartella / "OWLMAPPA.TMP", Intera({})));
    ASSERT_TRUE(writeFileWhole(cartella / "Test.ffg", "old"));
    EXPECT_EQ(ConvertoMappaInS19(cartella / "OWLMAPPA.TMP", cartella / "test", ".FFG", QDate(2011, 12, 14)), 0);
    // Counts everything but the image, so a second map beside Test.ffg or a work file left behind
    // would make it more than 1. The old spelling of the name is kept.
    int file = 0;
    for (const auto& e : fs::directory_iterator(cartella))
        file += e.path().filename() != "OWLMAPPA.TMP";
    EXPECT_EQ(file, 1);
    EXPECT_TRUE(readFileWhole(cartella / "Test.ffg")->startsWith("S0"));
}

// Read back by the test's own reader: the data are the image's words in
// address order, high byte first, with no gap from 0xE0000.
TEST(SRecordUserMap, RoundTripThroughAnIndependentReader)
{
    QTemporaryDir dir;
    const fs::path cartella(dir.path().toStdString());
    std::vector<std::uint16_t> parole(4000);
    // The product wraps at 16 bits, which spreads the words over the whole range, above and below
    // 0x8000.
    for (std::size_t i = 0; i < parole.size(); ++i)
        parole[i] = std::uint16_t(i * 977 + 13);
    parole[5] = 0xFFFF;
    parole[6] = 0x8000;
    // Index 482 is record 483, where 0xFFFF is written as 065535; at index 5 it is written as
    // -00001. Both must come back as 0xFFFF.
    parole[482] = 0xFFFF; // unsigned record
    const QByteArray img = CreoImmagineMappa(parole);
    ASSERT_TRUE(writeFileWhole(cartella / "OWLMAPPA.TMP", img));
    ASSERT_EQ(ConvertoMappaInS19(cartella / "OWLMAPPA.TMP", cartella / "m", ".FJX", QDate(2026, 1, 2)), 0);
    const LetturaS19 s = LeggoS19(*readFileWhole(cartella / "m.FJX"));
    ASSERT_TRUE(s.errore.empty()) << s.errore;
    EXPECT_EQ(s.dataS0, QByteArray("0000") + QByteArray::fromHex("02012026") + "00000");
    ASSERT_EQ(s.tipi.front(), '0');
    ASSERT_EQ(s.tipi.back(), '8');
    // 8000 different addresses from 0xE0000 to 0xE1F3F, which is 0xE0000 + 7999, leave no room for
    // a gap.
    ASSERT_EQ(s.byte.size(), 8000u);
    EXPECT_EQ(s.byte.begin()->first, 0xE0000u);
    EXPECT_EQ(s.byte.rbegin()->first, 0xE1F3Fu);
    for (std::size_t i = 0; i < parole.size(); ++i) {
        // record 2 is written as 0 by every read
        const std::uint16_t w = i == 1 ? 0 : parole[i];
        const std::uint32_t a = 0xE0000 + std::uint32_t(2 * i);
        ASSERT_EQ(s.byte.at(a), w >> 8) << i;
        ASSERT_EQ(s.byte.at(a + 1), w & 0xFF) << i;
    }
}

TEST(SRecordUserMap, S2WriterConvertsTheRangeAskedFor)
{
    QTemporaryDir dir;
    const fs::path cartella(dir.path().toStdString());
    // The line starting with an asterisk is not counted as a record, so record 2 is 000002.
    ASSERT_TRUE(writeFileWhole(cartella / "img", "*head\r\n000001\r\n000002\r\n000003\r\n000004\r\n"));
    ASSERT_EQ(ScrivoRecordS2(cartella / "img", cartella / "out", 2, 3, 0x1234), 0);
    // The address given belongs to the first record converted, not to record 1. The count 08 is
    // three address bytes, four of data and the checksum.
    const QByteArray riga = "S208001234" "00020003";
    EXPECT_EQ(*readFileWhole(cartella / "out"), riga + CalcoloChecksumS19(QString::fromLatin1(riga.mid(2))).toLatin1() + "\r\n");
    // The image has four records, so a range that ends at 5 gives 1 and not a shorter result.
    EXPECT_EQ(ScrivoRecordS2(cartella / "img", cartella / "out", 1, 5, 0xE0000), 1);
}
