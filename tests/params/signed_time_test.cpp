// The installation's signed time (the CC block's last field): a time before
// the reference is shown negative, not as a long positive one.
#include "params/records.h"

#include <gtest/gtest.h>

namespace gasecu {
namespace {

TEST(TempoConSegno, UnTempoNegativoRestaNegativo)
{
    ImpostoDescrittori();
    const Parametro& tempo = ImmagineParametri.CC[6];
    const double dieci = DecodificoCampo(tempo, 10);
    ASSERT_GT(dieci, 0);
    EXPECT_DOUBLE_EQ(DecodificoCampo(tempo, 0xFFF6), -dieci) << "-10 ticks on the wire";
    EXPECT_DOUBLE_EQ(DecodificoCampo(tempo, 0x7FFF), 32767 * dieci / 10) << "the largest positive time";
    EXPECT_LT(DecodificoCampo(tempo, 0x8000), 0) << "the most negative time";
    AzzeroDescrittoriParametri();
}

} // namespace
} // namespace gasecu
