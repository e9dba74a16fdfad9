// What a page's save puts into a shared configuration record.
#include "params/config_records.h"

#include <gtest/gtest.h>

#include <optional>

namespace gasecu {
namespace {

using P = PaginaConfigurazione;

// One save of one record by one page. Three words go in: the image's, the page's present one and
// the one the page first read; the expected word is what the image should then hold.
struct Caso {
    const char* nome;
    P pagina;
    int record;
    // Empty when the image holds no number. There is then nothing to merge with, so even bits the
    // page does not own are taken: lambda's 0x70 is saved whole, bit 6 included.
    std::optional<double> salvato;
    double valore;
    std::optional<double> letto; // empty: the copy came from the ECU
    double atteso;
};

// The rows fit one rule: a bit comes from the page only if the page owns it and its value differs
// from the one read; the others stay the image's. With image 0x7C, page 0x30 and read 0x3C, the
// changed bits are 0x0C, both the installation's, so they are cleared and 0x70 results.
TEST(RecordConfigurazione, LaPaginaCambiaSoloIBitCheImpostaEHaCambiato)
{
    // The four numbers of a row are, in order, image, page, read and expected. They are filled by
    // position, so swapping two still compiles and tests something else.
    const Caso casi[] = {
        {"unchanged word keeps the image's", P::Impianto, 163, 0x50, 0x00, 0x00, 0x50},
        {"own changed bit set", P::Impianto, 163, 0x40, 0x80, 0x00, 0xC0},
        {"own changed bit cleared", P::Impianto, 163, 0x7C, 0x30, 0x3C, 0x70},
        {"bit 6, cleared as the installation loaded the image, is saved cleared", P::Impianto, 163, 0x4C, 0x0C, 0x4C,
         0x0C},
        {"bit 1 of 163 is the tank's", P::Impianto, 163, 0x02, 0x00, 0x02, 0x02},
        {"installation: water-sensor bit 6 of 164", P::Impianto, 164, 0x01, 0x41, 0x01, 0x41},
        {"installation: water-sensor bit 6 of 164 cleared", P::Impianto, 164, 0x43, 0x03, 0x43, 0x03},
        {"lambda: probe enables only", P::Lambda, 163, 0x80, 0x10 | 0x04, 0x00, 0x90},
        {"lambda: bit 6 cleared in memory stays in the image", P::Lambda, 163, 0x50, 0x10, 0x50, 0x50},
        {"lambda owns nothing of 164", P::Lambda, 164, 0x01, 0x03, 0x00, 0x01},
        {"RPM: injection type", P::Giri, 161, 0x02, 0x08, 0x00, 0x0A},
        {"RPM: other bits of its copy stay out", P::Giri, 161, 0x00, 0x0B, 0x00, 0x08},
        {"RPM owns nothing of 163", P::Giri, 163, 0x10, 0x30, 0x00, 0x10},
        {"tank: the electronic sensor chosen", P::Serbatoio, 163, 0x10, 0x12, 0x10, 0x12},
        {"tank: the resistive sensor chosen", P::Serbatoio, 163, 0x32, 0x30, 0x32, 0x30},
        {"tank: the sensor of its copy from the ECU", P::Serbatoio, 163, 0x10, 0x02, std::nullopt, 0x12},
        {"tank: the other bits of 163 stay the image's", P::Serbatoio, 163, 0x80, 0x32, 0x30, 0x82},
        {"tank passes 161 through", P::Serbatoio, 161, 0x02, 0x0F, 0x00, 0x02},
        {"tank passes 164 through", P::Serbatoio, 164, 0x03, 0x00, 0x03, 0x03},
        {"high byte of the image kept", P::Impianto, 164, 0x1200, 0x02, 0x00, 0x1202},
        {"no number stored: the page's word whole", P::Lambda, 163, std::nullopt, 0x70, 0x00, 0x70},
        {"copy from the ECU: every own bit", P::Lambda, 163, 0x00, 0x30, std::nullopt, 0x30},
        {"copy from the ECU: still only own bits", P::Lambda, 163, 0x40, 0x30, std::nullopt, 0x70},
        {"copy from the ECU: RPM keeps the image's 163", P::Giri, 163, 0x10, 0x20, std::nullopt, 0x10},
        {"not a shared record: the value as it is", P::Lambda, 260, 0x01, 0x08, 0x00, 0x08},
        // a bit the page read set and left set is another page's to clear
        {"lambda: its unchanged set bit leaves the image's cleared one", P::Lambda, 163, 0x00, 0x10, 0x10, 0x00},
        {"installation: its unchanged set bit of 164 leaves the image's cleared one", P::Impianto, 164, 0x01, 0x41,
         0x41, 0x01},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the row's name in
    // the message tells which one failed.
    for (const Caso& c : casi)
        EXPECT_EQ(RecordConfigurazione::daSalvare(c.pagina, c.record, c.salvato, c.valore, c.letto), c.atteso)
            << c.nome;
}

} // namespace
} // namespace gasecu
