/*
 * Checks the Windows-1252 conversion in both directions, then how decodeTextFile picks between
 * UTF-8 and that code page for a file's bytes.
 */
#include "platform/text_codec.h"

#include <gtest/gtest.h>

using namespace gasecu;

TEST(Windows1252, EveryByteRoundTrips)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    const QString text = fromWindows1252(all);
    // One character per byte, so that no byte, zero included, is dropped or merged.
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(toWindows1252(text), all);
}

TEST(Windows1252, HighRangeMapsToItsCharacters)
{
    // 0x81 has no assigned character in the code page and keeps its own number, as 0x7F and the
    // bytes from 0xA0 up do.
    const struct {
        unsigned char byte;
        char16_t unicode;
    } cases[] = {
        {0x80, u'\u20AC'}, {0x85, u'\u2026'}, {0x8A, u'\u0160'}, {0x92, u'\u2019'}, {0x96, u'\u2013'},
        {0x99, u'\u2122'}, {0x9F, u'\u0178'}, {0x81, u'\u0081'}, {0xA0, u'\u00A0'}, {0xE9, u'\u00E9'},
        {0xFF, u'\u00FF'}, {0x7F, u'\u007F'},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fromWindows1252(QByteArray(1, static_cast<char>(c.byte))), QString(QChar(c.unicode))) << int(c.byte);
        EXPECT_EQ(toWindows1252(QString(QChar(c.unicode))), QByteArray(1, static_cast<char>(c.byte))) << int(c.byte);
    }
}

TEST(Windows1252, CharactersOutsideTheCodePageBecomeQuestionMarks)
{
    // The last character is two UTF-16 units in the QString yet must give one mark, so a surrogate
    // pair counts once.
    EXPECT_EQ(toWindows1252(QString::fromUtf8("a\xE2\x82\xACz\xCE\xA9\xF0\x9F\x98\x80")), QByteArray("a\x80z??"));
}

TEST(TextFile, Utf8WhenValidElseWindows1252)
{
    EXPECT_EQ(decodeTextFile("caf\xC3\xA9"), QString::fromUtf8("caf\xC3\xA9"));
    EXPECT_EQ(decodeTextFile("caf\xE9"), QString::fromUtf8("caf\xC3\xA9"));
    EXPECT_EQ(decodeTextFile("\xEF\xBB\xBFok"), QString("ok"));
    // One bad sequence anywhere makes the whole file Windows-1252.
    EXPECT_EQ(decodeTextFile("\xC3\xA9 \x80"), QString::fromUtf8("\xC3\x83\xC2\xA9 \xE2\x82\xAC"));
    EXPECT_EQ(decodeTextFile(""), QString());
}
