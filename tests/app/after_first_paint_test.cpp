/*
 * Checks that work left with DopoPrimoDisegno runs once: when drawing has settled, before the
 * first key is handled, or after a second without drawing. VirtualLoop moves the time by hand, so
 * the delays are stepped through without waiting, while drawing and keys go through Qt's own
 * events.
 */
#include "app/after_first_paint.h"
#include "platform/virtual_loop.h"
#include "tests/support/widget_app.h"

#include <QKeyEvent>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace gasecu;

namespace {

// Records whether the left work had run when a key reached it.
struct Finestra : QWidget {
    const bool* fatto = nullptr;
    int tasti = 0;
    bool giaFattoAlTasto = false;
    void keyPressEvent(QKeyEvent*) override
    {
        ++tasti;
        giaFattoAlTasto = *fatto;
    }
};

} // namespace

TEST(DopoPrimoDisegno, RestaInAttesaFinCheIlDisegnoSiPosaPoiUnaVolta)
{
    test::WidgetApp();
    VirtualLoop loop;
    int volte = 0;
    QWidget w;
    w.resize(200, 100);
    DopoPrimoDisegno d([&] { ++volte; }, loop);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // drawn twice, 20 ms apart: the quiet time counts from the last drawing
    for (int i = 0; i < 2; ++i) {
        w.update();
        QCoreApplication::sendPostedEvents(&w, QEvent::UpdateRequest);
        loop.advance(20);
    }
    // At 40 ms the last drawing is only 20 ms old; counted from the first it would be 40, which
    // the next step shows to be enough.
    EXPECT_EQ(volte, 0); // drawn, not yet settled
    loop.advance(20);
    EXPECT_EQ(volte, 1);
    w.update();
    QCoreApplication::sendPostedEvents(&w, QEvent::UpdateRequest);
    loop.advance(2000);
    EXPECT_EQ(volte, 1);
}

TEST(DopoPrimoDisegno, IlPrimoTastoLaFaPrimaDiEssereGestito)
{
    test::WidgetApp();
    VirtualLoop loop;
    bool fatto = false;
    Finestra w;
    w.fatto = &fatto;
    DopoPrimoDisegno d([&] { fatto = true; }, loop);
    w.show();
    // The loop is not advanced in this test, so the key and not the passing of time sets the work
    // off.
    QTest::keyClick(&w, Qt::Key_F2);
    EXPECT_EQ(w.tasti, 1);
    EXPECT_TRUE(w.giaFattoAlTasto);
    EXPECT_TRUE(d.fatto());
}

TEST(DopoPrimoDisegno, SenzaDisegnoDopoUnSecondo)
{
    test::WidgetApp();
    VirtualLoop loop;
    int volte = 0;
    DopoPrimoDisegno d([&] { ++volte; }, loop);
    // 999 and then 1001 ms stand on either side of the one-second limit.
    loop.advance(999);
    EXPECT_EQ(volte, 0);
    loop.advance(2);
    EXPECT_EQ(volte, 1);
    loop.advance(3000);
    EXPECT_EQ(volte, 1);
}
