// The question asked before something is destroyed, ended every way a box can
// end: only Yes lets the caller destroy; No holds the keys, so Return keeps.
#include "shell/questions.h"
#include "shell/host.h"
#include "shell/ui.h"
#include "shell_fixture.h"
#include "tests/support/widget_app.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>

namespace gasecu::test {
namespace {

// How the fitter (or the program) ends the box once it shows.
struct Fine {
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char* nome;
    std::function<void(MsgBox1&)> chiudo; // empty: no box, the presenter answers esito
    // Read only when chiudo is empty.
    int esito = 0;
    bool distrugge;
};

// CartellaProgrammaTest is already a gtest fixture, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second Test base.
class DomandaDistruttiva : public CartellaProgrammaTest, public ::testing::WithParamInterface<Fine> {};

// Matches on the esito property rather than the text, so the language does not matter; null if no
// button has that value.
QPushButton* tastoDi(MsgBox1& box, int esito)
{
    for (QPushButton* b : box.tasti)
        if (b->property("esito").toInt() == esito)
            return b;
    return nullptr;
}

TEST_P(DomandaDistruttiva, SoloSiDistrugge)
{
    WidgetApp();
    const Fine& f = GetParam();
    bool vista = false;
    QWidget* fuocoAllApertura = nullptr;
    QWidget* tastoNo = nullptr;
    int icona = -1;
    QString titolo;
    // Its return value is the answer ConfermoDistruzione() gets: either a ready esito or that of a
    // real box.
    ImpostoMessaggioSenzaFinestra([&](const QString& t, int s, const QString& ti, int d) {
        if (!f.chiudo)
            return f.esito;
        // the box the program shows, ended from inside its own loop once it is up
        QTimer guarda;
        QElapsedTimer da;
        da.start();
        // mostro() returns only once the box has ended, so the box is examined and ended from a
        // timer that fires inside its loop.
        QObject::connect(&guarda, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<MsgBox1*>(w);
                if (!box || !box->isVisible())
                    continue;
                guarda.stop();
                vista = true;
                // Taken before the box is ended; later these pointers are only compared, as the
                // box may be gone.
                fuocoAllApertura = box->focusWidget();
                tastoNo = tastoDi(*box, EsitoNo);
                if (auto* i = box->findChild<QLabel*>(QStringLiteral("Icona")))
                    icona = i->property("icona").toInt();
                titolo = box->windowTitle();
                f.chiudo(*box);
                // Leaves at once, since ending the box may have destroyed widgets still in the
                // list.
                return;
            }
            // Without this limit a box that never shows would hang the run.
            if (da.elapsed() > 20000) {
                guarda.stop();
                ADD_FAILURE() << "the box did not show within 20 s";
                MsgBox1::chiudoTutte();
            }
        });
        guarda.start(0);
        return MsgBox1::mostro(t, s, ti, d);
    });
    const bool distrugge = ConfermoDistruzione(QStringLiteral("Delete?"));
    // The presenter refers to this test's locals, so it is removed before an ASSERT can leave the
    // function.
    ImpostoMessaggioSenzaFinestra({});
    EXPECT_EQ(distrugge, f.distrugge);
    if (f.chiudo) {
        ASSERT_TRUE(vista);
        ASSERT_NE(tastoNo, nullptr) << "the question has a No";
        EXPECT_EQ(fuocoAllApertura, tastoNo) << "No holds the keys as the box opens";
        EXPECT_EQ(icona, int(IconaMessaggio::Domanda)) << "a question wears the question's icon, not a warning";
        EXPECT_EQ(titolo, LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("TITOLO_2")));
    }
}

void clicco(MsgBox1& b, int esito)
{
    QPushButton* t = tastoDi(b, esito);
    ASSERT_NE(t, nullptr);
    t->click();
}

void premo(MsgBox1& b, int tasto)
{
    QWidget* w = b.focusWidget() ? b.focusWidget() : static_cast<QWidget*>(&b);
    // Sent straight to the focused widget, so the window need not be active; a key that widget
    // ignores is passed up through its parents to the box.
    QKeyEvent giu(QEvent::KeyPress, tasto, Qt::NoModifier);
    QApplication::sendEvent(w, &giu);
}

// Of the answers given without a box, only EsitoSi destroys; EsitoOK does not count as consent.
INSTANTIATE_TEST_SUITE_P(
    Fini, DomandaDistruttiva,
    ::testing::Values(Fine{"Yes", [](MsgBox1& b) { clicco(b, EsitoSi); }, 0, true},
                      Fine{"No", [](MsgBox1& b) { clicco(b, EsitoNo); }, 0, false},
                      Fine{"Return", [](MsgBox1& b) { premo(b, Qt::Key_Return); }, 0, false},
                      Fine{"Escape", [](MsgBox1& b) { premo(b, Qt::Key_Escape); }, 0, false},
                      Fine{"CloseBox", [](MsgBox1& b) { b.close(); }, 0, false},
                      Fine{"ClosedByTheProgram", [](MsgBox1&) { MsgBox1::chiudoTutte(); }, 0, false},
                      // what a presenter may give without a box of this set
                      Fine{"NoBox", {}, EsitoNessuno, false}, Fine{"Cancel", {}, EsitoAnnulla, false},
                      Fine{"OK", {}, EsitoOK, false}, Fine{"YesFromThePresenter", {}, EsitoSi, true}),
    [](const ::testing::TestParamInfo<Fine>& i) { return std::string(i.param.nome); });

} // namespace
} // namespace gasecu::test
