// The changeover switch's command: one click, one command to the ECU, however
// often the fitter clicks while it is on its way.
#include "params/changeover_switch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gasecu {
namespace {

// c: a click, b: a live block that may send it, a: the ECU's acknowledgement.
struct Sequenza {
    const char* passi;
    const char* inviati; // per b: 1 sent, 0 not
};

class Commutatore : public ::testing::TestWithParam<Sequenza> {
protected:
    void SetUp() override { AzzeroCommutatore(); }
    void TearDown() override { AzzeroCommutatore(); }
};

TEST_P(Commutatore, UnComandoPerOgniClicNonGiaInViaggio)
{
    std::string inviati;
    for (const char* p = GetParam().passi; *p; ++p) {
        switch (*p) {
        case 'c':
            ChiedoCommutazione();
            break;
        case 'b':
            inviati += PrendoCommutazioneChiesta() ? '1' : '0';
            break;
        case 'a':
            AzzeroRichiestaCommutazione();
            break;
        }
    }
    EXPECT_EQ(inviati, GetParam().inviati) << GetParam().passi;
}

INSTANTIATE_TEST_SUITE_P(Clic, Commutatore,
                         ::testing::Values(Sequenza{"bcbb", "010"},          // one click, one send
                                           Sequenza{"ccbb", "10"},           // two clicks before the block: one
                                           Sequenza{"cbcbb", "100"},         // a click while in flight: none
                                           Sequenza{"cbcbabcb", "1001"},     // after the reply a click sends again
                                           Sequenza{"cbab", "10"}));         // the reply ends it

TEST(Commutatore_, IlReimpostoGlobaleLiberaGliIniettori)
{
    TrattengoIniettori(true);
    ChiedoCommutazione();
    AzzeroCommutatore();
    EXPECT_FALSE(IniettoriTrattenuti());
    EXPECT_EQ(StatoComandoCommutazione(), ComandoCommutazione::Nessuno);
}

} // namespace
} // namespace gasecu
