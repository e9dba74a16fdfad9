// The rule of a field's write: only the fitter's edit since the last write or
// read counts; the page's own refresh, disabling and hiding do not.
#include "shell/field_write.h"
#include "shell/ui.h"
#include "tests/support/widget_app.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

namespace gasecu::test {
namespace {

TEST(ScritturaCampo, SoloLaModificaDelTecnicoScrive)
{
    WidgetApp();
    QWidget pagina;
    auto* campo = new QLineEdit(&pagina);
    auto* altro = new QLineEdit(&pagina);
    auto* l = new QVBoxLayout(&pagina);
    l->addWidget(campo);
    l->addWidget(altro);
    pagina.show();
    pagina.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&pagina));

    campo->setText(QStringLiteral("1200"));
    EXPECT_FALSE(CampoDaScrivere(campo)) << "a value shown";
    campo->setFocus();
    // the page disabled around a write and enabled again, a reply refreshing the field, the page hidden
    AbilitoConservandoFuoco(&pagina, false);
    AbilitoConservandoFuoco(&pagina, true);
    campo->setText(QStringLiteral("1250"));
    pagina.hide();
    pagina.show();
    EXPECT_FALSE(CampoDaScrivere(campo));

    struct Caso {
        const char* nome;
        std::function<void()> modifica;
    } casi[] = {
        {"typed", [&] { QTest::keyClicks(campo, QStringLiteral("5")); }},
        {"emptied", [&] {
             campo->selectAll();
             QTest::keyClick(campo, Qt::Key_Backspace);
         }},
        {"pasted", [&] {
             QApplication::clipboard()->setText(QStringLiteral("abc"));
             campo->selectAll();
             campo->paste();
         }},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        campo->setText(QStringLiteral("1200"));
        campo->setFocus();
        c.modifica();
        EXPECT_TRUE(CampoDaScrivere(campo));
        altro->setFocus();
        EXPECT_TRUE(CampoDaScrivere(campo)) << "leaving keeps the mark for the page to see";
        CampoScritto(campo);
        EXPECT_FALSE(CampoDaScrivere(campo)) << "written";
    }
    EXPECT_FALSE(CampoDaScrivere(nullptr));
}

} // namespace
} // namespace gasecu::test
