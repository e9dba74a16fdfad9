// A channel's raw value shows the same on the live page's block and on the
// transients page's block: the channel's codec decides its sign, whichever
// block carries it.
#include "live/channel_table.h"
#include "live/requested_channels.h"
#include "live/sample.h"
#include "pages/transients/transients_live.h"
#include "params/channels.h"
#include "platform/serial_port.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace gasecu {
namespace {

constexpr std::array<long, 3> Grezzi = {0x7FFF, 0x8000, 0xFFFF};

// One channel of each kind and what the three raw values show as.
struct Tipo {
    const char* nome;
    int canale;
    std::array<double, 3> atteso;
};

// a negative raw keeps its sign through the square
double gradi(double x) { return (x < 0 ? -x * x : x * x) / 1024 - 273; }
double percento(double x) { return (x - 1024) / 1024 * 100; }
double ms(double x) { return x * 8 / 1000; }

const Tipo Tipi[] = {
    {"signed", can::MAP, {32767, -32768, -1}},
    {"signed petrol pressure", can::PRESSBENZINA, {32767, -32768, -1}},
    {"raw", can::GIRI, {32767, 32768, 65535}},
    // a temperature, a percentage and a time read their word as signed
    // (a negative temperature raw reads below -273, outside every range)
    {"temperature", can::TEMPERATURAH2O, {gradi(0x7FFF), gradi(-32768), gradi(-1)}},
    {"percentage", can::CORREZPERC, {percento(0x7FFF), percento(-32768), percento(-1)}},
    {"ticks", can::TONINJB, {ms(0x7FFF), ms(-32768), ms(-1)}},
};

// Every kind's channel, 2 bytes each, all holding the same raw value.
Bytes blocco(std::uint8_t localId, long grezzo)
{
    Bytes r{0x61, localId};
    for (std::size_t i = 0; i < std::size(Tipi); ++i) {
        r.push_back(std::uint8_t(grezzo & 0xFF));
        r.push_back(std::uint8_t(grezzo >> 8));
    }
    return r;
}

void listaDeiTipi()
{
    ListaCanaliRichiesti.fill({});
    for (std::size_t k = 0; k < std::size(Tipi); ++k)
        ListaCanaliRichiesti[k] = {std::int16_t(Tipi[k].canale), 0};
    PreparoIndiciCanali();
}

std::vector<QString> slot()
{
    std::vector<QString> v;
    for (std::size_t k = 0; k < std::size(Tipi); ++k)
        v.push_back(Campione[0].ValoreCanale[k]);
    return v;
}

class CodecCanali : public ::testing::Test {
protected:
    void SetUp() override
    {
        CaricoTabellaCanali();
        AzzeroCanaliRichiesti();
        AzzeroCampione();
        for (const Tipo& t : Tipi)
            ASSERT_EQ(LarghezzaCanale(t.canale), 2) << t.nome;
    }
    void TearDown() override { AzzeroCanaliRichiesti(); }
};

TEST_F(CodecCanali, EveryBlockShowsARawValueFrom0x8000AsItsChannelsCodecSays)
{
    for (std::size_t g = 0; g < Grezzi.size(); ++g) {
        listaDeiTipi();
        InterpretoListaCanali(blocco(0xA1, Grezzi[g]));
        const std::vector<QString> vivo = slot();
        AzzeroCampione();
        DecodificoBloccoTransitori(blocco(0xA3, Grezzi[g]), ContestoVivoTransitori{});
        const std::vector<QString> transitori = slot();
        for (std::size_t k = 0; k < std::size(Tipi); ++k) {
            const Tipo& t = Tipi[k];
            const QString atteso = TestoSlot(t.atteso[g], FormatoCanale(t.canale));
            SCOPED_TRACE(::testing::Message() << t.nome << ", raw 0x" << std::hex << Grezzi[g]);
            EXPECT_EQ(DecodificoCanale(t.canale, double(Grezzi[g])), t.atteso[g]);
            EXPECT_EQ(vivo[k], atteso) << "live page";
            EXPECT_EQ(transitori[k], atteso) << "transients page";
        }
    }
}

} // namespace
} // namespace gasecu
