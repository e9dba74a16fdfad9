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

// A box typed into, not yet entered, as the page greys (a lost link, once or
// again before the fitter comes back to it): the greying enters nothing, and
// what the page shows in the box while it waits and reads again gives way to
// the fitter's text, still an edit; once the fitter enters, leaves or escapes
// the box, what the page shows stands.
TEST(ScritturaCampo, UnCampoNonEntratoResisteAllaPaginaGrigiaEAllaRilettura)
{
    WidgetApp();
    struct Uscita {
        const char* nome;
        std::function<void(QLineEdit* campo, QLineEdit* altro)> fai;
        int scritture; // the page's check as the box is left
    } uscite[] = {
        {"Return", [](QLineEdit* c, QLineEdit*) { QTest::keyClick(c, Qt::Key_Return); }, 0},
        {"Enter", [](QLineEdit* c, QLineEdit*) { QTest::keyClick(c, Qt::Key_Enter); }, 0},
        {"Escape", [](QLineEdit* c, QLineEdit*) { QTest::keyClick(c, Qt::Key_Escape); }, 0},
        {"Tab", [](QLineEdit* c, QLineEdit*) { QTest::keyClick(c, Qt::Key_Tab); }, 1},
        {"Shift+Tab", [](QLineEdit* c, QLineEdit*) { QTest::keyClick(c, Qt::Key_Backtab, Qt::ShiftModifier); }, 1},
        {"another box clicked", [](QLineEdit*, QLineEdit* a) { QTest::mouseClick(a, Qt::LeftButton); }, 1},
    };
    // What the box holds besides the page's own children.
    auto figli = [](QLineEdit* c) { return c->findChildren<QObject*>(Qt::FindDirectChildrenOnly).size(); };
    for (const Uscita& u : uscite) {
        for (const int volte : {1, 3}) {
            SCOPED_TRACE(::testing::Message() << u.nome << ", greyed " << volte << " times");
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
            const auto propri = figli(campo);

            for (int volta = 0; volta < volte; ++volta) {
                AbilitoConservandoFuoco(&pagina, false);
                EXPECT_EQ(scritture, 0) << "the greying enters the value";
                campo->setText(QStringLiteral("1000")); // the re-read
                QCoreApplication::processEvents();
                EXPECT_EQ(campo->text().toStdString(), "11") << "the re-read replaces the typing";
                EXPECT_TRUE(CampoDaScrivere(campo)) << "the typing is no edit any more";
                AbilitoConservandoFuoco(&pagina, true);
                QCoreApplication::processEvents();
                ASSERT_EQ(QApplication::focusWidget(), campo) << "the keys are not back on the box";
                EXPECT_EQ(figli(campo), propri + 1) << "one holder for the box, however often it greys";
            }
            // a dialog or a popup over the page takes the keys for a while: the box is not left
            // (what the page's own check does then is not the box's part)
            const int scrittePrima = scritture;
            for (const Qt::FocusReason perche : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
                QFocusEvent fuori(QEvent::FocusOut, perche);
                QApplication::sendEvent(campo, &fuori);
                QFocusEvent dentro(QEvent::FocusIn, perche);
                QApplication::sendEvent(campo, &dentro);
                campo->setText(QStringLiteral("1000"));
                QCoreApplication::processEvents();
                EXPECT_EQ(campo->text().toStdString(), "11") << "held no more after focus reason " << int(perche);
            }
            scritture = scrittePrima;
            QTest::keyClicks(campo, QStringLiteral("50"));
            campo->setText(QStringLiteral("1000")); // a later refresh
            QCoreApplication::processEvents();
            EXPECT_EQ(campo->text().toStdString(), "1150");

            u.fai(campo, altro);
            EXPECT_EQ(scritture, u.scritture) << "the page's check sees the box left as always";
            campo->setText(QStringLiteral("1150.0")); // the page shows what it wrote
            CampoScritto(campo);
            QCoreApplication::processEvents();
            EXPECT_EQ(campo->text().toStdString(), "1150.0");
            EXPECT_FALSE(CampoDaScrivere(campo)) << "entered, the box is the page's again";
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(figli(campo), propri) << "the holder goes with the hold";
            // typed into again and greyed again: held again
            campo->setFocus();
            campo->selectAll();
            QTest::keyClicks(campo, QStringLiteral("12"));
            AbilitoConservandoFuoco(&pagina, false);
            campo->setText(QStringLiteral("1000"));
            QCoreApplication::processEvents();
            EXPECT_EQ(campo->text().toStdString(), "12") << "a box held once is never held again";
            AbilitoConservandoFuoco(&pagina, true);
            campo->removeEventFilter(&filtro);
        }
    }
}

} // namespace
} // namespace gasecu::test
