// The guided set-up's keys belong to the page, whichever control has the
// focus: Page Up goes on, Page Down goes back, Escape leaves, and the focused
// control (a list, a numeric box, an edit box) never acts on them.
#include "program_fixture.h"

#include "shell/menu_state.h"
#include "shell/pages.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <functional>

using namespace gasecu;
using gasecu::test::Programma;

namespace {

// Starts the program once, then for each table row shows a page, focuses a list or edit box on it,
// sends that control one key and checks that the page unloads while the control stays unchanged.
// ControlloConFuoco picks the control, and Valore prints its state for the failure message. A
// timer answers message boxes meanwhile and keeps their text. The rows share the page registry and
// the global StatoProceduraGuidata, so each one unloads the earlier pages and sets that state
// again before it shows its own.
enum class Controllo { Lista, Casella };

// The page's control of the kind wanted, visible and enabled: the focused one
// when it is of that kind, else the first the fitter would Tab to.
QWidget* ControlloConFuoco(QWidget* pagina, Controllo tipo)
{
    // Takes null as well, because QApplication::focusWidget() returns null when nothing has the
    // focus.
    auto adatto = [tipo](QWidget* w) {
        if (!w || !w->isVisible() || !w->isEnabled())
            return false;
        if (tipo == Controllo::Lista)
            return qobject_cast<QComboBox*>(w) || qobject_cast<QListWidget*>(w);
        auto* e = qobject_cast<QLineEdit*>(w);
        // An editable combo box holds a line edit of its own, which must not count as an edit box
        // here. The line edit inside a spin box does pass, and that is how a numeric box is found.
        return e && !e->isReadOnly() && !qobject_cast<QComboBox*>(w->parentWidget());
    };
    if (QWidget* f = QApplication::focusWidget(); adatto(f) && pagina->isAncestorOf(f))
        return f;
    for (QWidget* w : pagina->findChildren<QWidget*>())
        if (adatto(w)) {
            w->setFocus(Qt::TabFocusReason);
            return w;
        }
    return nullptr;
}

QString Valore(QWidget* w)
{
    // Index and text are joined, so index 2 showing "4" gives "24", and a new text under the same
    // index still shows.
    if (auto* c = qobject_cast<QComboBox*>(w))
        return QString::number(c->currentIndex()) + c->currentText();
    if (auto* l = qobject_cast<QListWidget*>(w))
        return QString::number(l->currentRow());
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    return {};
}

} // namespace

TEST_F(Programma, ITastiDellaProceduraGuidataSonoDellaPaginaQualunqueControlloAbbiaIlFuoco)
{
    avvio(modello("QKS"));
    // A fatal assertion inside avvio returns only from avvio, so the test has to stop itself here.
    if (HasFatalFailure())
        return;
    QTest::keyClick(home, Qt::Key_F1);
    ASSERT_TRUE(loop.runUntil([] { return StatoCollegamento.CollegamentoAttivo; }, 10000));

    struct Caso {
        const char* nome;
        Pagina pagina;
        bool guidata;
        Controllo controllo;
        Qt::Key tasto;
        // where the key leads: the page left, forward to another step page or back
    } casi[] = {
        {"installation, a list, Page Down goes back", Pagina::T_Impianto, true, Controllo::Lista, Qt::Key_PageDown},
        {"installation, a list, Page Up goes on", Pagina::T_Impianto, true, Controllo::Lista, Qt::Key_PageUp},
        {"installation, an edit box, Page Down goes back", Pagina::T_Impianto, true, Controllo::Casella, Qt::Key_PageDown},
        {"map sensor, its numeric box, Page Down goes back", Pagina::T_MAP, true, Controllo::Casella, Qt::Key_PageDown},
        {"map sensor, its numeric box, Escape leaves", Pagina::T_MAP, false, Controllo::Casella, Qt::Key_Escape},
        {"petrol pressure, its numeric box, Page Down goes back", Pagina::T_PressBenz, true, Controllo::Casella,
         Qt::Key_PageDown},
        {"rpm signal, a list, Page Down goes back", Pagina::T_Giri, true, Controllo::Lista, Qt::Key_PageDown},
        {"rpm signal, a list, Escape leaves", Pagina::T_Giri, false, Controllo::Lista, Qt::Key_Escape},
    };
    // A question the case does not expect would hold the test in its box.
    QStringList domande;
    // An open box runs its own event loop inside keyClick, which does not return until the box
    // closes; a timer still fires there.
    QTimer guardiano;
    guardiano.setInterval(200);
    QObject::connect(&guardiano, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<MsgBox1*>(QApplication::activeModalWidget())) {
            // The text is read before the boxes are closed, while the label surely exists.
            domande << box->findChild<QLabel*>(QStringLiteral("Segnalazione"))->text();
            MsgBox1::chiudoTutte();
        }
    });
    guardiano.start();

    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        domande.clear();
        for (Pagina p : RegistroPagine::istanza().caricate())
            if (p != Pagina::SeqFasato)
                RegistroPagine::istanza().scarico(p);
        // The whole state is reset, then set before mostro, so the page already finds it when it
        // is shown. Rows with guidata false still get step 3 of 7.
        StatoProceduraGuidata = {};
        StatoProceduraGuidata.ProceduraGuidata = c.guidata;
        StatoProceduraGuidata.PassoCorrente = 3;
        StatoProceduraGuidata.NumeroPassi = 7;
        QWidget* p = RegistroPagine::istanza().mostro(c.pagina);
        ASSERT_NE(p, nullptr);
        // The key waits until the page is enabled and both the write queue and the read list have
        // a negative index.
        ASSERT_TRUE(loop.runUntil([p] { return p->isEnabled() && CodaScrittura.Indice < 0 && ListaLettura.Indice < 0; }, 20000));
        loop.advance(300);
        QWidget* controllo = ControlloConFuoco(p, c.controllo);
        ASSERT_NE(controllo, nullptr) << "no such control on the page";
        ASSERT_EQ(QApplication::focusWidget(), controllo);
        const QString prima = Valore(controllo);
        // A flag set by signals also catches a value that changes and then returns, which
        // comparing with prima would miss. Connecting after the page has settled keeps its own
        // loading out.
        bool cambiato = false;
        if (auto* cb = qobject_cast<QComboBox*>(controllo))
            QObject::connect(cb, &QComboBox::currentIndexChanged, [&] { cambiato = true; });
        if (auto* l = qobject_cast<QListWidget*>(controllo))
            QObject::connect(l, &QListWidget::currentRowChanged, [&] { cambiato = true; });
        if (auto* e = qobject_cast<QLineEdit*>(controllo))
            QObject::connect(e, &QLineEdit::textChanged, [&] { cambiato = true; });
        // The key may unload the page and destroy the control; the pointer then turns null and the
        // message prints "(gone)".
        QPointer<QWidget> vivo(controllo);

        QTest::keyClick(controllo, c.tasto);

        EXPECT_FALSE(cambiato) << "the control acted on the key: " << prima.toStdString() << " -> "
                               << (vivo ? Valore(vivo).toStdString() : std::string("(gone)"));
        ASSERT_TRUE(loop.runUntil([&] { return !RegistroPagine::istanza().caricata(c.pagina); }, 20000))
            << "the page did not act on the key";
        if (c.tasto == Qt::Key_Escape)
            EXPECT_TRUE(RegistroPagine::istanza().caricata(Pagina::SeqFasato));
        else
            EXPECT_NE(RegistroPagine::istanza().caricate().size(), 0u);
        EXPECT_TRUE(domande.isEmpty()) << domande.join(" | ").toStdString();
        loop.advance(500);
    }
    // The state is global, so it is cleared for whatever runs next in this process.
    StatoProceduraGuidata = {};
}
