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

// A page of two boxes, shown in an active window.
struct PaginaDueCampi {
    QWidget pagina;
    QLineEdit* campo = new QLineEdit(&pagina);
    QLineEdit* altro = new QLineEdit(&pagina);
    PaginaDueCampi()
    {
        auto* l = new QVBoxLayout(&pagina);
        l->addWidget(campo);
        l->addWidget(altro);
    }
    bool mostrata()
    {
        pagina.show();
        pagina.activateWindow();
        return QTest::qWaitForWindowActive(&pagina);
    }
};

TEST(ScritturaCampo, SoloLaModificaDelTecnicoScrive)
{
    WidgetApp();
    PaginaDueCampi p;
    ASSERT_TRUE(p.mostrata());
    QWidget& pagina = p.pagina;
    QLineEdit* campo = p.campo;
    QLineEdit* altro = p.altro;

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

// A box typed into, not yet entered, as the page greys (a lost link): the
// greying enters nothing, and what the page shows in the box while it waits
// and reads again gives way to the fitter's text, still an edit; once the
// fitter enters or leaves the box, what the page shows stands.
TEST(ScritturaCampo, UnCampoNonEntratoResisteAllaPaginaGrigiaEAllaRilettura)
{
    WidgetApp();
    struct Uscita {
        const char* nome;
        std::function<void(QLineEdit* campo, QLineEdit* altro)> fai;
    } uscite[] = {
        {"Return", [](QLineEdit* c, QLineEdit*) { QTest::keyClick(c, Qt::Key_Return); }},
        {"Tab", [](QLineEdit* c, QLineEdit*) { QTest::keyClick(c, Qt::Key_Tab); }},
        {"another box clicked", [](QLineEdit*, QLineEdit* a) { QTest::mouseClick(a, Qt::LeftButton); }},
    };
    for (const Uscita& u : uscite) {
        SCOPED_TRACE(u.nome);
        PaginaDueCampi p;
        QWidget& pagina = p.pagina;
        QLineEdit* campo = p.campo;
        QLineEdit* altro = p.altro;
        // the page's own check as a field is left: it would write the edit
        int scritture = 0;
        struct Filtro : QObject {
            std::function<bool(QObject*, QEvent*)> f;
            bool eventFilter(QObject* o, QEvent* e) override { return f(o, e); }
        } filtro;
        filtro.f = [&](QObject*, QEvent* e) {
            if (e->type() == QEvent::FocusOut && CampoDaScrivere(campo))
                ++scritture;
            return false;
        };
        campo->installEventFilter(&filtro);
        ASSERT_TRUE(p.mostrata());
        campo->setText(QStringLiteral("1000"));
        campo->setFocus();
        campo->selectAll();
        QTest::keyClicks(campo, QStringLiteral("11"));

        AbilitoConservandoFuoco(&pagina, false);
        EXPECT_EQ(scritture, 0) << "the greying enters the value";
        campo->setText(QStringLiteral("1000")); // the re-read
        QCoreApplication::processEvents();
        EXPECT_EQ(campo->text().toStdString(), "11") << "the re-read replaces the typing";
        EXPECT_TRUE(CampoDaScrivere(campo)) << "the typing is no edit any more";
        AbilitoConservandoFuoco(&pagina, true);
        QCoreApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), campo) << "the keys are not back on the box";
        QTest::keyClicks(campo, QStringLiteral("50"));
        campo->setText(QStringLiteral("1000")); // a later refresh
        QCoreApplication::processEvents();
        EXPECT_EQ(campo->text().toStdString(), "1150");

        u.fai(campo, altro);
        EXPECT_EQ(scritture, u.nome[0] == 'R' ? 0 : 1) << "the page's check sees the box left as always";
        campo->setText(QStringLiteral("1150.0")); // the page shows what it wrote
        CampoScritto(campo);
        QCoreApplication::processEvents();
        EXPECT_EQ(campo->text().toStdString(), "1150.0");
        EXPECT_FALSE(CampoDaScrivere(campo)) << "entered, the box is the page's again";
        campo->removeEventFilter(&filtro);
    }
}

} // namespace
} // namespace gasecu::test
