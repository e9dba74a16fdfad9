#include "mapfiles/srecord.h"

#include <gtest/gtest.h>

using namespace gasecu;

TEST(SRecordChecksum, KnownRecords)
{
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
