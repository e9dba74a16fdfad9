// A window or page disabled while a request is in flight gives the keyboard
// back to the control that had it once enabled again.
#include "shell/ui.h"
#include "tests/support/widget_app.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace gasecu::test {
namespace {

TEST(FuocoTastiera, TornaAlControlloCheLAvevaDopoLaDisabilitazione)
{
    WidgetApp();
    struct Caso {
        const char* nome;
        bool finestra, pagina; // what the request disables
        bool finestraPrimaDiNuovo = false; // which is enabled again first
    } casi[] = {
        {"the main window", true, false},
        {"the page shown", false, true},
        {"both, enabled again page first", true, true},
        // the link's order: window off, page off, window on, page on after the reply
        {"both, enabled again window first", true, true, true},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        QWidget finestra;
        auto* pagina = new QWidget(&finestra);
        auto* altro = new QLineEdit(pagina);
        auto* campo = new QLineEdit(pagina);
        auto* l = new QVBoxLayout(pagina);
        l->addWidget(altro);
        l->addWidget(campo);
        finestra.show();
        finestra.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&finestra));
        campo->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), campo);

        if (c.finestra)
            AbilitoConservandoFuoco(&finestra, false);
        if (c.pagina)
            AbilitoConservandoFuoco(pagina, false);
        EXPECT_NE(QApplication::focusWidget(), campo);
        if (c.finestraPrimaDiNuovo) {
            AbilitoConservandoFuoco(&finestra, true);
            AbilitoConservandoFuoco(pagina, true);
        } else {
            if (c.pagina)
                AbilitoConservandoFuoco(pagina, true);
            if (c.finestra)
                AbilitoConservandoFuoco(&finestra, true);
        }
        EXPECT_EQ(QApplication::focusWidget(), campo);
    }
}

} // namespace
} // namespace gasecu::test
