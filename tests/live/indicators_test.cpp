/*
 * Checks how stored channel values turn into what the pages show: the changeover picture, the
 * colours of sign, value and state cells, and the words beside a state number. The fixture gives
 * English texts, an empty channel list and an empty sample. The picture tests request their
 * channels first and write them afterwards, because a value has a slot only while its channel is
 * in the list; the colour and text tests pass their input straight to the function.
 */
#include "live_fixture.h"

#include "live/indicators.h"

namespace gasecu::test {
namespace {

using Indicatori = StatoVivoPulito;

// Keeps the picture indexes in call order, so one repaint too many shows up even when the last
// picture is right.
struct Immagine : VistaCommutatore {
    std::vector<int> mostrate;
    void mostroImmagine(int i) override { mostrate.push_back(i); }
};

TEST_F(Indicatori, ChangeoverPictureByStateAndFeed)
{
    struct Caso {
        bool com, alim; // requested
        const char* statoCom;
        const char* statoAlim;
        bool mantengo;
        int atteso;
    };
    // The expected index adds 1 for an odd changeover state, 2 for feed 12 and 4 for feed 200, so
    // state 3 with feed 12 gives 1 + 2 = 3. Feed 69 brings both feed bits, 2 + 4 = 6 with the even
    // state 2. Feed 13 brings 4, or 6 with mantengo, hence 5 against 7. Feeds 256, -1 and 19.5 add
    // nothing. A lost changeover state gives 0 even with feed 200.
    const Caso casi[] = {
        {false, true, "", "12", false, 0},
        {true, false, "3", "", false, 1},
        {true, true, "3", "--------", false, 1},
        {true, true, "3", "12", false, 3},
        {true, true, "3", "13", true, 7},
        {true, true, "3", "13", false, 5},
        {true, true, "2", "69", false, 6},
        {true, true, "1", "256", false, 1},
        {true, true, "0", "-1", false, 0},
        {true, true, "0", "19.5", false, 0},
        {true, true, "2.5", "200", false, 4}, // 2.5 rounds to even: bit 0 clear
        {true, true, "--------", "200", false, 0},
    };
    for (const auto& c : casi) {
        if (c.com && c.alim)
            ImpostoCanaliRichiesti({{can::STATOCOM, 1}, {can::STATOALIM, 1}});
        else if (c.com)
            ImpostoCanaliRichiesti({{can::STATOCOM, 1}});
        else
            ImpostoCanaliRichiesti({{can::STATOALIM, 1}});
        ScrivoValoreCanale(can::STATOCOM, QString::fromLatin1(c.statoCom));
        ScrivoValoreCanale(can::STATOALIM, QString::fromLatin1(c.statoAlim));
        EXPECT_EQ(IndiceStatoCommutatore(c.mantengo), c.atteso) << c.statoCom << " " << c.statoAlim;
    }
}

TEST_F(Indicatori, PictureRepaintsOnlyWhenAStateChanges)
{
    ImpostoCanaliRichiesti({{can::STATOCOM, 1}, {can::STATOALIM, 1}});
    Immagine img;
    auto campione = [&](const char* com, const char* alim) {
        ScrivoValoreCanale(can::STATOCOM, QString::fromLatin1(com));
        ScrivoValoreCanale(can::STATOALIM, QString::fromLatin1(alim));
        AggiornoCommutatore(img);
    };
    campione("       1", "     200");
    campione("1", "200");        // the same numbers in other blanks
    campione("       1", "--------"); // a lost value counts as zero
    campione("       1", "       0");
    campione("       0", "       0");
    // Five samples, three pictures: 1 with 200 is 1 + 4 = 5, the lost feed leaves 1, and the real
    // zero after it equals the zero already remembered, so nothing is drawn until the changeover
    // state itself changes.
    EXPECT_EQ(img.mostrate, (std::vector<int>{5, 1, 2}));
}

TEST_F(Indicatori, Colours)
{
    struct Segno {
        const char* testo;
        Colori atteso;
    };
    const Colori rosso{colore::Rosso, colore::Bianco}, blu{colore::Blu, colore::Bianco}, bianco{colore::Bianco, colore::Nero};
    // Comma and point both work as decimal mark, and text that is no number takes the neutral
    // colours of zero.
    for (const auto& c : {Segno{"0,0", bianco}, Segno{"abc", bianco}, Segno{"-0,5", blu}, Segno{"0,1", rosso},
                          Segno{"0.1", rosso}, Segno{"--------", bianco}})
        EXPECT_EQ(ColoroEtichettaSegno(QString::fromLatin1(c.testo)), c.atteso) << c.testo;

    struct Alimentazione {
        double valore;
        Colori atteso;
    };
    const Colori dato{0x123456, 0x654321};
    const Colori verde{colore::Verde, colore::Nero}, rossoN{colore::Rosso, colore::Nero}, giallo{colore::Giallo, colore::Nero};
    // The values sit at band edges: 21 is coloured while 21.5 keeps the colours passed in, and 214
    // is coloured while 215 is not.
    for (const auto& c : {Alimentazione{21, rossoN}, Alimentazione{21.5, dato}, Alimentazione{0, rossoN},
                          Alimentazione{64, giallo}, Alimentazione{77, giallo}, Alimentazione{192, verde},
                          Alimentazione{198, verde}, Alimentazione{200, dato}, Alimentazione{208, rossoN},
                          Alimentazione{214, rossoN}, Alimentazione{215, dato}})
        EXPECT_EQ(ColoroCellaValore(c.valore, dato), c.atteso) << c.valore;

    EXPECT_EQ(ColoroCellaStato(1), colore::Rosso);
    EXPECT_EQ(ColoroCellaStato(3), colore::Verde);
    EXPECT_EQ(ColoroCellaStato(2), colore::Giallo);
}

// A state the fitter reads keeps its number and says beside it what it means,
// in the language of the page; a number of no known meaning stays bare.
TEST_F(Indicatori, StatesSayWhatTheyMean)
{
    // The dash is outside Latin-1, so these literals are read as UTF-8. Leading blanks go, as "
    // 5" shows, and 72 stays bare between 71 and 73.
    const struct {
        const char* valore;
        const char* atteso;
    } alimentazione[] = {
        {"0", "0 \u2013 petrol"},   {"   5", "5 \u2013 petrol"}, {"21", "21 \u2013 petrol"},
        {"16", "16 \u2013 petrol"}, {"70", "70 \u2013 petrol"}, {"71", "71 \u2013 petrol"},
        {"73", "73 \u2013 petrol"}, {"72", "72"},              {"192", "192 \u2013 gas"},
        {"255", "255 \u2013 gas"},  {"22", "22"},              {"191", "191"},
        {"256", "256"},             {"-1", "-1"},              {"12.5", "12.5"},
        {"--------", "--------"},
    };
    for (const auto& c : alimentazione)
        EXPECT_EQ(TestoStatoAlimentazione(QString::fromUtf8(c.valore)), QString::fromUtf8(c.atteso)) << c.valore;
    EXPECT_EQ(TestoStatoAutomappatura(QStringLiteral("1")), QStringLiteral("1 \u2013 active"));
    EXPECT_EQ(TestoStatoAutomappatura(QStringLiteral("  3")), QStringLiteral("3 \u2013 not active"));
    EXPECT_EQ(TestoStatoAutomappatura(QStringLiteral("--------")), QStringLiteral("--------"));
    // No table reload follows: the words come from the language current at the call.
    LinguaCorrente = QStringLiteral("ITALIANO");
    EXPECT_EQ(TestoStatoAlimentazione(QStringLiteral("192")), QStringLiteral("192 \u2013 gas"));
    EXPECT_EQ(TestoStatoAlimentazione(QStringLiteral("5")), QStringLiteral("5 \u2013 benzina"));
    LinguaCorrente = QStringLiteral("ESPANOL");
    EXPECT_EQ(TestoStatoAlimentazione(QStringLiteral("16")), QStringLiteral("16 \u2013 gasolina"));
    EXPECT_EQ(TestoStatoAutomappatura(QStringLiteral("1")), QStringLiteral("1 \u2013 activo"));
}

} // namespace
} // namespace gasecu::test
