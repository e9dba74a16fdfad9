// The installation page's blocks give the ECU the bytes it sent when nothing
// was edited, Phi included where the ECU has it.
#include "../support/round_trip.h"

#include "pages/installation/installation_blocks.h"

using namespace gasecu;
using namespace gasecu::test;

TEST(RoundTrip, EveryInstallationBlockWrittenFromItsValuesAsReadGivesBackItsBytes)
{
    std::vector<int> c5{1, 1, 1, 1, 1, 2, 1};
    c5.insert(c5.end(), 10, 2);
    c5.insert(c5.end(), {1, 1, 1, 2, 2});
    OgniBloccoScrittoComeLetto({
        {"C5", 0xC5, 10, impianto::CodiceLettura, c5, [] { return impianto::DatiBloccoC5(true); },
         [](Bytes b) {
             // The flow-meter type 3 is read as 2 (bits 7-6 of byte 20) and goes back so.
             if ((b[30] & 0xC0) == 0xC0)
                 b[30] = std::uint8_t(0x80 | (b[30] & 0x3F));
             return b;
         }},
        {"C6 with Phi", 0xC6, 10, impianto::CodiceLettura, std::vector<int>(22, 2), [] { return impianto::DatiBloccoC6(true); }},
        {"C6 without Phi", 0xC6, 10, impianto::CodiceLettura, std::vector<int>(21, 2), [] { return impianto::DatiBloccoC6(true); }},
        {"B4", 0xB4, 10, impianto::CodiceLettura, std::vector<int>(34, 2), [] { return impianto::DatiBloccoB4(true); },
         [](Bytes b) {
             // The write ends with 34 bytes 0xFF that the reply does not carry.
             b.insert(b.end(), 34, 0xFF);
             return b;
         }},
    });
}
