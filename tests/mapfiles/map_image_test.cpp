/*
 * Pins down the text form of a map image, in which a record is six characters and CR LF and
 * records count from 1. ValoreParolaMappa turns a word into a number, signed or unsigned by its
 * record, and TestoRecordMappa writes it; ValoreTestoRecord goes back. The file tests put an image
 * in a temporary folder and read or overwrite single records, because a damaged image must be
 * refused before a byte of it changes.
 */
#include "mapfiles/map_image.h"
#include "platform/files.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace gasecu;

TEST(MapImage, RecordTextsBySignedness)
{
    struct Caso {
        int record;
        std::uint16_t parola;
        const char* testo;
    };
    // The same word reads differently by record: 0xFFFF is -1 in record 100 but 65535 in record
    // 481.
    for (const Caso& k : {Caso{1, 0x0001, "000001"}, Caso{100, 0xFFFF, "-00001"}, Caso{481, 0xFFFF, "065535"},
                          Caso{492, 0x8000, "032768"}, Caso{100, 0x8000, "-32768"}, Caso{100, 0x8001, "-32767"},
                          Caso{493, 0x7FFF, "032767"}}) {
        SCOPED_TRACE(k.record);
        EXPECT_EQ(TestoRecordMappa(ValoreParolaMappa(k.record, k.parola)), QByteArray(k.testo));
        EXPECT_EQ(ValoreTestoRecord(k.testo), double(ValoreParolaMappa(k.record, k.parola)));
    }
    // Text that is no clean number gives 0, not an error.
    EXPECT_EQ(ValoreTestoRecord("  12  "), 0);
    EXPECT_EQ(ValoreTestoRecord("--0001"), 0);
    // The second word, 6, comes out as 000000: record 2 is written as 0 whatever the word.
    const QByteArray img = CreoImmagineMappa({5, 6, 7});
    EXPECT_EQ(img, QByteArray("000005\r\n000000\r\n000007\r\n"));
}

TEST(MapImage, CorruptFileRefusedAndRecordWriteKeepsTheRest)
{
    QTemporaryDir dir;
    const auto file = std::filesystem::path(dir.path().toStdString()) / "OWLMAPPA.TMP";
    ASSERT_TRUE(writeFileWhole(file, QByteArray("000005\r\n00000")));
    QString errore;
    EXPECT_FALSE(LeggoFileImmagineMappa(file, &errore).has_value());
    EXPECT_FALSE(LeggoRecordMappa(file, 1).has_value());
    EXPECT_FALSE(ScrivoRecordMappa(file, 1, "000123"));
    ASSERT_TRUE(writeFileWhole(file, CreoImmagineMappa({5, 6, 7})));
    ASSERT_TRUE(ScrivoRecordMappa(file, 3, "000123"));
    EXPECT_EQ(*readFileWhole(file), QByteArray("000005\r\n000000\r\n000123\r\n"));
    EXPECT_EQ(LeggoRecordMappa(file, 3), std::optional<double>(123));
    EXPECT_FALSE(LeggoRecordMappa(file, 4).has_value());
}

TEST(MapImage, ValueTooLongForSixCharactersIsRefused)
{
    // A cut text would read back as another number.
    EXPECT_THROW(TestoRecordMappa(1000001), std::out_of_range);
    // The minus sign takes one of the six places, so the range is -99999 to 999999.
    EXPECT_THROW(TestoRecordMappa(-100000), std::out_of_range);
    EXPECT_EQ(TestoRecordMappa(999999), QByteArray("999999"));
    EXPECT_EQ(TestoRecordMappa(-99999), QByteArray("-99999"));
}

// A file whose records are eight bytes long but not each six digits and CR LF
// is refused whole: read on, "1234567\n" would give the record "123456".
TEST(MapImage, ARecordWithoutItsCrLfIsRefused)
{
    QTemporaryDir dir;
    const auto file = std::filesystem::path(dir.path().toStdString()) / "OWLMAPPA.TMP";
    // Each case is 16 bytes long, so a check of the length alone would let it pass.
    const struct {
        const char* nome;
        QByteArray dati;
    } casi[] = {
        {"seven digits and LF", QByteArray("000005\r\n1234567\n")},
        {"LF in place of CR", QByteArray("000005\r\n123456\n\n")},
        {"CR in place of LF", QByteArray("000005\r\n123456\r\r")},
        {"last record", QByteArray("000005\r\n000006 \n")},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        ASSERT_TRUE(writeFileWhole(file, c.dati));
        QString errore;
        EXPECT_FALSE(LeggoFileImmagineMappa(file, &errore).has_value());
        EXPECT_FALSE(errore.isEmpty());
        EXPECT_FALSE(LeggoRecordMappa(file, 2).has_value());
        // Record 1 is sound, yet writing it is refused because of the damage in record 2.
        EXPECT_FALSE(ScrivoRecordMappa(file, 1, "000123"));
        EXPECT_EQ(*readFileWhole(file), c.dati) << "left as it was";
    }
}
