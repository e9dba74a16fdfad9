// The RPM page's block and the sensor calibrations give the ECU the bytes it
// sent when nothing was edited.
#include "../support/round_trip.h"

#include "pages/rpm/rpm_continuations.h"
#include "pages/rpm/rpm_params.h"
#include "pages/rpm/sensor_calibration.h"
#include "shell/pages.h"

using namespace gasecu;
using namespace gasecu::test;

TEST(RoundTrip, EveryRpmAndSensorBlockWrittenFromItsValuesAsReadGivesBackItsBytes)
{
    std::vector<int> c8{1, 1, 1, 1, 1};
    c8.insert(c8.end(), 10, 2);
    c8.insert(c8.end(), {1, 2, 1, 2, 2});
    const std::vector<int> taratura{2, 2, 2, 1, 1, 1, 2, 2, 2, 2};
    // A point of 0 is no calibration: it is read as the sensor's default point.
    auto puntiPredefiniti = [](int minimo, int spento) {
        return [=](Bytes b) {
            for (auto [pos, v] : {std::pair{11, minimo}, std::pair{15, spento}})
                if (b[std::size_t(pos)] == 0 && b[std::size_t(pos) + 1] == 0) {
                    b[std::size_t(pos)] = std::uint8_t(v & 0xFF);
                    b[std::size_t(pos) + 1] = std::uint8_t(v >> 8);
                }
            return b;
        };
    };
    OgniBloccoScrittoComeLetto({
        {"C8", 0xC8, CodiceDi(Pagina::T_Giri), codicegiri::Lettura, c8, [] { return DatiBloccoC8(true); },
         [](Bytes b) { return b; },
         [](Bytes& b) {
             // The open-window share is a list of 13 (0 to 12), the safety share an index of 6.
             b[7] = std::uint8_t(b[7] % 13);
             b[8] = 0;
             b[15] = std::uint8_t(b[15] % 6);
             b[16] = 0;
         }},
        {"D9", 0xD9, CodiceDi(Pagina::T_MAP), codicemap::Lettura, taratura,
         [] { return DatiBloccoTaratura(Sensore::MAP); }, puntiPredefiniti(350, 1000), [](Bytes&) {}, {}, &CodaScrittura},
        {"DA", 0xDA, CodiceDi(Pagina::T_PressBenz), codicepressione::Lettura, taratura,
         [] { return DatiBloccoTaratura(Sensore::PressBenz); }, puntiPredefiniti(3000, 4500), [](Bytes&) {}, {},
         &CodaScrittura},
    });
}
