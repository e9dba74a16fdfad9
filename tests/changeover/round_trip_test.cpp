// The changeover and tank-level tables give the ECU the bytes it sent when
// nothing was edited.
#include "../support/round_trip.h"

#include "pages/changeover/changeover_continuations.h"
#include "pages/changeover/changeover_table.h"
#include "pages/changeover/tank_table.h"

using namespace gasecu;
using namespace gasecu::test;

TEST(RoundTrip, EveryChangeoverBlockWrittenFromItsValuesAsReadGivesBackItsBytes)
{
    std::vector<int> b6(8, 2);
    b6.insert(b6.end(), {1, 1, 1});
    OgniBloccoScrittoComeLetto({
        {"C3", 0xC3, 0, codicecommutazione::Lettura, std::vector<int>(26, 2), [] { return DatiBloccoC3(Valori::Letti); }},
        {"B6", 0xB6, 0, codiceserbatoio::Lettura, b6, [] { return DatiBloccoB6(false); },
         [](Bytes b) {
             // The builder writes ten fields: the sensor state byte stays the ECU's.
             b.pop_back();
             return b;
         }},
    });
}
