// The main window maximised by the window manager on a 1024 x 768 screen,
// with and without a panel of the desktop taking part of it: the window
// stands in the room left, frame and status line included.
#include "tests/xserver/keyboard_fixture.h"

#include <optional>

namespace gasecu::test {
namespace {

struct Schermo {
    const char* nome;
    int pannello = 0; // its height, 0 for none
    bool sopra = false;
    bool dopo = false; // the panel comes once the window is maximised
};
void PrintTo(const Schermo& s, std::ostream* o) { *o << s.nome; }

class FinestraSulloSchermo : public Tastiera, public ::testing::WithParamInterface<Schermo> {};

TEST_P(FinestraSulloSchermo, MassimizzataStaNellAreaCheIlDesktopLascia)
{
    ASSERT_TRUE(GestoreFinestreX()) << "runs under a window manager";
    std::optional<PannelloX> pannello;
    const QRect tutto = AreaDiLavoroX();
    const auto metto = [&] {
        pannello.emplace(GetParam().pannello, GetParam().sopra);
        ASSERT_TRUE(attendo([&] { return AreaDiLavoroX() != tutto; }, 5000, 5000)) << "the panel takes no room";
    };
    if (GetParam().pannello > 0 && !GetParam().dopo)
        metto();
    if (HasFatalFailure())
        return;
    avvioSulServer("QKS");
    if (HasFatalFailure())
        return;
    finestra->mostroMassimizzata();
    ASSERT_TRUE(attendoMassimizzata()) << "not maximised by the window manager";
    if (GetParam().dopo) {
        metto();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(attendoMassimizzata()) << "not maximised again";
    }
    const QRect area = AreaDiLavoroX();
    const QRect cornice = CorniceX(finestra.get());
    EXPECT_TRUE(area.contains(cornice)) << "the window " << cornice.x() << "," << cornice.y() << " " << cornice.width()
                                        << "x" << cornice.height() << " leaves the room " << area.x() << "," << area.y()
                                        << " " << area.width() << "x" << area.height();
    QWidget* riga = finestra->BoxMessaggi();
    const QRect stato(riga->mapToGlobal(QPoint()), riga->size());
    EXPECT_TRUE(area.contains(stato)) << "the status line is under the panel: " << stato.y() << "+" << stato.height();
}

INSTANTIATE_TEST_SUITE_P(Desktop, FinestraSulloSchermo,
                         ::testing::Values(Schermo{"the screen alone"}, Schermo{"a panel below", 40},
                                           Schermo{"a panel above", 30, true},
                                           Schermo{"a panel coming once maximised", 40, false, true}),
                         [](const ::testing::TestParamInfo<Schermo>& i) { return std::to_string(i.index); });

// Un-maximised (the title bar double-clicked), the window comes back at its
// first size: its frame stays on the screen, the title bar within reach.
class FinestraRipristinataSulloSchermo : public Tastiera {};

TEST_F(FinestraRipristinataSulloSchermo, IlTitoloResta)
{
    avvioSulServer("QKS");
    if (HasFatalFailure())
        return;
    // asked once the program is on the server: the first test of a run has no connection before
    ASSERT_TRUE(GestoreFinestreX()) << "runs under a window manager";
    finestra->mostroMassimizzata();
    ASSERT_TRUE(attendoMassimizzata()) << "not maximised by the window manager";
    finestra->showNormal();
    ASSERT_TRUE(attendoMassimizzata(false)) << "not put back by the window manager";
    const QRect area = AreaDiLavoroX();
    const QRect cornice = CorniceX(finestra.get());
    EXPECT_GE(cornice.top(), area.top()) << "the title bar is above the screen";
    EXPECT_GE(cornice.left(), area.left());
    // where the pages' size leaves room for the frame, all of it
    if (area.width() >= DimensioneMinimaFinestra().width() + 20 && area.height() >= DimensioneMinimaFinestra().height() + 40) {
        EXPECT_TRUE(area.contains(cornice)) << cornice.width() << "x" << cornice.height();
    }
}

} // namespace
} // namespace gasecu::test
