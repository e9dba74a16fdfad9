#pragma once
// A page's controls that destroy at a Return (an erase, a reset, a program)
// checked on the page as the program opened it: each is marked, and the keys
// land by themselves on none of them, as the page opens, as a box on it
// closes by itself, nor as it comes back from waiting for the ECU.
#include "shell/focus_order.h"
#include "shell/ui.h"
#include "tests/support/qt_events.h"

#include <QApplication>
#include <QFrame>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace gasecu::test {

inline std::string NomeDelFuoco()
{
    QWidget* f = QApplication::focusWidget();
    return f ? (f->objectName().isEmpty() ? std::string(f->metaObject()->className()) : f->objectName().toStdString())
             : std::string("nothing");
}

// `avanzo` runs the program's loop (its timers) for the given milliseconds.
inline void ControlliDistruttiviMaiConITasti(QWidget* pagina, const std::vector<QWidget*>& distruttivi,
                                              const std::function<void(int)>& avanzo)
{
    ASSERT_TRUE(pagina);
    const auto suUnoDiLoro = [&] {
        return std::find(distruttivi.begin(), distruttivi.end(), QApplication::focusWidget()) != distruttivi.end();
    };
    for (QWidget* d : distruttivi) {
        ASSERT_TRUE(d);
        EXPECT_TRUE(ControlloDistruttivo(d)) << d->objectName().toStdString() << " is not marked";
    }
    QApplication::setActiveWindow(pagina->window());
    avanzo(300);
    EventiSmaltiti();
    EXPECT_FALSE(suUnoDiLoro()) << "the page opens with the keys on " << NomeDelFuoco();
    // a page that polls the ECU is greyed while each request is out
    const auto abilitata = [&] {
        for (int i = 0; i < 100 && !(pagina->isEnabled() && pagina->window()->isEnabled()); ++i)
            avanzo(20);
        EventiSmaltiti();
        return pagina->isEnabled();
    };
    for (QWidget* d : distruttivi) {
        if (!abilitata() || !d->isVisible() || !d->isEnabled())
            continue;
        SCOPED_TRACE(d->objectName().toStdString());
        // the fitter tabbed onto it and it opened a box on the page, which
        // goes by itself with the keys inside
        d->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), d);
        {
            QFrame box(pagina);
            box.setGeometry(0, 0, 120, 40);
            auto* campo = new QLineEdit(&box);
            box.show();
            box.raise();
            campo->setFocus(Qt::TabFocusReason);
            EventiSmaltiti();
            ASSERT_EQ(QApplication::focusWidget(), campo);
            box.hide();
            avanzo(100);
            EventiSmaltiti();
            EXPECT_FALSE(suUnoDiLoro()) << "a box closing gives the keys to " << NomeDelFuoco();
        }
        // the page greyed for a request and back
        ASSERT_TRUE(abilitata());
        d->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), d);
        AbilitoConservandoFuoco(pagina, false);
        EventiSmaltiti();
        AbilitoConservandoFuoco(pagina, true);
        avanzo(100);
        EventiSmaltiti();
        EXPECT_FALSE(suUnoDiLoro()) << "the page comes back with the keys on " << NomeDelFuoco();
        EXPECT_TRUE(QApplication::focusWidget() && pagina->isAncestorOf(QApplication::focusWidget()))
            << "the keys left the page: " << NomeDelFuoco();
    }
}

} // namespace gasecu::test
