#include "shell/ui.h"
#include "shell/focus_order.h"
#include "shell/field_write.h"
#include "shell/navigation.h"

#include <QApplication>
#include <QDialog>
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QEvent>
#include <QFocusEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPoint>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QToolButton>
#include <QRadioButton>
#include <QRadioButton>
#include <QTimer>
#include <QVariant>

#include <algorithm>
#include <memory>
#include <cstddef>
#include <vector>

namespace gasecu {

namespace {

constexpr const char* ProprietaDistruttivo = "controlloDistruttivo";

// The last key released, at the time the window system gave it.
struct Rilascio {
    int tasto = 0;
    quint64 quando = 0;
};
Rilascio ultimoRilascio;
constexpr const char* ProprietaProcesso = "processoInCorso";

// A page is a widget whose frame is an MDI sub-window; a widget outside the
// page area belongs to its window.
QWidget* PaginaDi(QWidget* w)
{
    for (QWidget* p = w; p; p = p->parentWidget()) {
        if (qobject_cast<QMdiSubWindow*>(p->parentWidget()))
            return p;
        if (p->isWindow())
            return p;
    }
    return nullptr;
}

bool Utilizzabile(const QWidget* w) { return w && w->isEnabled() && w->isVisible(); }

// A control the keys may go back to by themselves (a page or a panel given
// back, a box closed, the window active again): never one that destroys at
// a Return, whoever had it last.
bool Ridabile(const QWidget* w) { return Utilizzabile(w) && !ControlloDistruttivo(w); }

// A control on a page that is being put away (unloaded, or hidden under
// another) is not left by the fitter: it loses the keys unchecked.
bool SuPaginaNascosta(QWidget* w)
{
    if (w->isWindow())
        return false;
    QWidget* p = PaginaDi(w);
    return p && !p->isWindow() && !p->isVisible();
}

// The page in front of a window: the active sub-window's page when the
// window holds a page area, else the window.
QWidget* PaginaInPrimoPiano(QWidget* finestra)
{
    if (auto* area = finestra->findChild<QMdiArea*>()) {
        QMdiSubWindow* s = area->activeSubWindow() ? area->activeSubWindow() : area->currentSubWindow();
        if (!s) {
            const auto l = area->subWindowList(QMdiArea::StackingOrder);
            if (!l.isEmpty())
                s = l.last();
        }
        if (s && s->widget())
            return s->widget();
    }
    return finestra;
}

class GuardiaFuoco : public QObject {
public:
    GuardiaFuoco()
    {
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget* prima, QWidget* ora) {
            if (ora)
                ricordo(ora);
            lasciatoDaSolo(prima, ora);
            if (ora) {
                std::erase_if(storia_, [ora](const Passo& p) { return !p.fuoco || p.fuoco == ora; });
                // keys Qt passed on from a control that went are no one's choice
                storia_.push_back({ora, prima && !Utilizzabile(prima)});
                if (storia_.size() > 16)
                    storia_.erase(storia_.begin());
            }
        });
        qApp->installEventFilter(this);
    }

    void ricordo(QWidget* f)
    {
        // a window or a frame holding the keys is no control to give them back to
        if (!f || f->isWindow() || qobject_cast<QMdiSubWindow*>(f) || qobject_cast<QMdiArea*>(f)
            || qobject_cast<QMdiArea*>(f->parentWidget()))
            return;
        QWidget* finestra = f->window();
        std::erase_if(ultimi_, [finestra](const Voce& v) { return !v.finestra || !v.fuoco || v.finestra == finestra; });
        ultimi_.push_back({finestra, f});
    }

    // The control to give back, when it is one of these, becomes that one.
    void sostituiscoRicordato(std::initializer_list<QAbstractButton*> da, QWidget* a)
    {
        for (Voce& v : ultimi_)
            if (v.fuoco && v.fuoco != a && std::find(da.begin(), da.end(), v.fuoco.data()) != da.end())
                v.fuoco = a;
    }

    QWidget* ricordato(QWidget* finestra) const
    {
        for (const Voce& v : ultimi_)
            if (v.finestra == finestra && v.fuoco)
                return v.fuoco;
        return nullptr;
    }

    // The window's keyboard is lost when no enabled, shown control of it holds
    // the focus, or only a frame around the pages does.
    static bool FuocoPerso(QWidget* finestra)
    {
        QWidget* f = finestra->focusWidget();
        if (!Utilizzabile(f) || f == finestra)
            return true;
        return qobject_cast<QMdiSubWindow*>(f) || qobject_cast<QMdiArea*>(f)
               || qobject_cast<QMdiArea*>(f->parentWidget());
    }

    static QWidget* OpzioneScelta(QWidget* w)
    {
        auto* r = qobject_cast<QRadioButton*>(w);
        if (!r || r->isChecked() || !r->autoExclusive() || !r->parentWidget())
            return w;
        for (QRadioButton* altro : r->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
            if (altro->isChecked() && altro->autoExclusive() && Utilizzabile(altro))
                return altro;
        return w;
    }

    static bool PrimoControllo(QWidget* pagina)
    {
        if (!Utilizzabile(pagina))
            return false;
        for (QWidget* w = pagina->nextInFocusChain(); w && w != pagina; w = w->nextInFocusChain()) {
            if (!pagina->isAncestorOf(w) || !Utilizzabile(w) || !(w->focusPolicy() & Qt::TabFocus))
                continue;
            if (w->focusProxy())
                continue;
            // the keys never land by themselves on what destroys at a Return
            if (ControlloDistruttivo(w))
                continue;
            // as Tab does, an exclusive choice takes them on its chosen option
            w = OpzioneScelta(w);
            w->setFocus(Qt::OtherFocusReason);
            return true;
        }
        // a page of keys only (no control takes the focus) has them itself
        if (pagina->isWindow())
            return false;
        pagina->setFocus(Qt::OtherFocusReason);
        return true;
    }

    // A panel or box on a page closing (hidden or disabled) with the keys
    // inside it: Qt hands them along the chain to whatever comes next. They
    // go back instead to the control that had them before they entered it,
    // the one that opened it, once the page has finished closing it; unless
    // the page has put them somewhere on purpose by then.
    void lasciatoDaSolo(QWidget* prima, QWidget* ora)
    {
        if (!prima || Utilizzabile(prima) || prima->isWindow())
            return;
        QWidget* pagina = PaginaDi(prima);
        if (!pagina || pagina->isWindow() || !Utilizzabile(pagina))
            return;
        // the page's own frame holds them only on their way along the chain
        const bool diPassaggio = ora && ora == pagina->parentWidget();
        if (ora && !diPassaggio && PaginaDi(ora) != pagina)
            return;
        // the outermost part of the page that went, below the page
        QWidget* andato = nullptr;
        for (QWidget* p = prima; p && p != pagina; p = p->parentWidget())
            if (!p->isVisible() || !p->isEnabled())
                andato = p;
        // a control that went by itself leaves Qt's choice as it is
        if (!andato || andato == prima)
            return;
        QPointer<QWidget> apritore;
        for (auto i = storia_.rbegin(); i != storia_.rend() && !apritore; ++i) {
            QWidget* w = i->fuoco;
            if (w && !i->passato && w != prima && w != andato && !andato->isAncestorOf(w) && pagina->isAncestorOf(w))
                apritore = w;
        }
        if (!apritore)
            return;
        // Qt may first take the keys from the control that went and then
        // hand them on along the chain, in the same call: that one is its
        // choice too (often the page's first control, the eraser).
        auto scelta = std::make_shared<SceltaDiQt>();
        scelta->pagina = pagina;
        scelta->scelto = ora;
        scelta->nessuno = !ora || diPassaggio;
        sceltaInCorso_ = scelta;
        QPointer<QWidget> dove(pagina);
        QTimer::singleShot(0, this, [this, apritore, scelta, dove] {
            if (sceltaInCorso_ == scelta)
                sceltaInCorso_.reset();
            if (!dove || !Utilizzabile(apritore) || !Utilizzabile(dove) || QApplication::activePopupWidget())
                return;
            QWidget* f = dove->window()->focusWidget();
            const bool daQt = scelta->nessuno ? (!f || !Utilizzabile(f) || f == dove->parentWidget())
                                              : (scelta->scelto && f == scelta->scelto);
            if (!daQt && !(f && !Utilizzabile(f)))
                return;
            if (Ridabile(apritore))
                apritore->setFocus(Qt::OtherFocusReason);
            else
                PrimoControllo(dove);
        });
    }

    // Typing that reached a page while it waited, disabled, for the ECU: it
    // was cut, and where the fitter meant the rest of it cannot be known.
    void inputSuPaginaFerma(QWidget* w, QEvent* e)
    {
        const auto* k = static_cast<QKeyEvent*>(e);
        if (k->text().isEmpty() || !k->text().at(0).isPrint())
            return;
        QWidget* pagina = w->isWindow() ? PaginaInPrimoPiano(w) : PaginaDi(w);
        if (!pagina || pagina->isEnabled() || !pagina->isVisible() || QApplication::activePopupWidget())
            return;
        // a dialog over the page has its own keys
        if (w->window() != pagina->window())
            return;
        // only typing into a box is cut; a button or a list takes no text
        QWidget* f = ricordato(pagina->window());
        if (!f || !pagina->isAncestorOf(f) || !(qobject_cast<QLineEdit*>(f) || qobject_cast<QAbstractSpinBox*>(f)))
            return;
        interrotta_ = pagina;
    }

    // Gives the keyboard back inside `abilitato`, just enabled again.
    void ridoFuoco(QWidget* abilitato)
    {
        QWidget* finestra = abilitato->window();
        if (!finestra)
            return;
        // Keys typed while the page waited went nowhere; the keys go back to
        // the box that had them, in sight, so Escape and the fitter's next
        // keys answer; never the bare page, which shows no mark.
        if (interrotta_) {
            // (isAncestorOf is true of the page itself)
            if (interrotta_ != abilitato && interrotta_->isAncestorOf(abilitato))
                return; // its controls come back before the page does
            if (interrotta_ == abilitato || abilitato->isAncestorOf(interrotta_)) {
                QWidget* pagina = interrotta_;
                if (!Utilizzabile(pagina))
                    return;
                interrotta_ = nullptr;
                if (FuocoPerso(finestra)) {
                    QWidget* f = ricordato(finestra);
                    if (Ridabile(f) && pagina->isAncestorOf(f))
                        f->setFocus(Qt::OtherFocusReason);
                    else
                        PrimoControllo(pagina);
                }
                return;
            }
        }
        if (!FuocoPerso(finestra))
            return;
        QWidget* f = ricordato(finestra);
        const bool dentro = f && (f == abilitato || abilitato->isAncestorOf(f));
        if (dentro && Utilizzabile(f)) {
            if (Ridabile(f)) {
                f->setFocus(Qt::OtherFocusReason);
                return;
            }
            // Never back to what destroys at a Return: the page's first
            // harmless control instead, once the whole page is enabled (the
            // controls after this one have their own change later).
            QPointer<QWidget> p(PaginaDi(f));
            QTimer::singleShot(0, this, [p] {
                if (!p || !Utilizzabile(p) || QApplication::activePopupWidget())
                    return;
                QWidget* finestra = p->window();
                if (FuocoPerso(finestra) || finestra->focusWidget() == p)
                    PrimoControllo(p);
            });
            return;
        }
        // Every child has had its own change by the time a page or a window
        // has its own: only then is a control that stayed disabled replaced.
        const bool pagina = abilitato->isWindow() || qobject_cast<QMdiSubWindow*>(abilitato->parentWidget());
        if (!pagina)
            return;
        QWidget* dove = abilitato->isWindow() ? (dentro ? PaginaDi(f) : PaginaInPrimoPiano(finestra)) : abilitato;
        if (dove && (dove == abilitato || abilitato->isAncestorOf(dove)))
            PrimoControllo(dove);
    }

    // After a dialog the window below it has the keyboard again, also with no
    // window manager to hand it back.
    void riattivo()
    {
        QWidget* dove = QApplication::activeModalWidget();
        if (!dove) {
            // a dialog still open (the link-lost advice) keeps the keyboard
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<QDialog*>(w) && w->isVisible()) {
                    dove = w;
                    break;
                }
        }
        if (!dove) {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<QMainWindow*>(w) && w->isVisible()) {
                    dove = w;
                    break;
                }
        }
        if (!dove || !dove->isVisible() || QApplication::activePopupWidget())
            return;
        if (!dove->isActiveWindow())
            dove->activateWindow();
        if (dove->isEnabled() && !qobject_cast<QDialog*>(dove))
            ridoAllaFinestra(dove);
    }

    // The window has the keys again (a dialog gone, the window active): back
    // to the control that had them before, unless it went or destroys at a
    // Return; then the page's first harmless control.
    void ridoAllaFinestra(QWidget* finestra)
    {
        QWidget* f = FuocoPerso(finestra) ? ricordato(finestra) : finestra->focusWidget();
        if (!FuocoPerso(finestra) && !ControlloDistruttivo(f))
            return;
        if (Ridabile(f))
            f->setFocus(Qt::ActiveWindowFocusReason);
        else
            PrimoControllo(Utilizzabile(f) ? PaginaDi(f) : PaginaInPrimoPiano(finestra));
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (!o->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(o);
        switch (e->type()) {
        case QEvent::KeyRelease:
            NotoRilascio(static_cast<QKeyEvent*>(e));
            break;
        case QEvent::KeyPress: {
            if (!w->isEnabled() || w->isWindow())
                inputSuPaginaFerma(w, e);
            tabSullaPagina(w, static_cast<QKeyEvent*>(e));
            // Return on a page's focused button presses it, as it does in a
            // dialog; a dialog's buttons see to it themselves.
            // a tool bar's command reached by Tab the same
            auto* b = qobject_cast<QPushButton*>(w) ? static_cast<QAbstractButton*>(w) : qobject_cast<QToolButton*>(w);
            if (!b || qobject_cast<QDialog*>(b->window()))
                break;
            auto* k = static_cast<QKeyEvent*>(e);
            if ((k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter)
                || (k->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || !Utilizzabile(b))
                break;
            if (!TastoRipetuto(k))
                b->click();
            return true;
        }
        case QEvent::EnabledChange:
            if (w->isEnabled() && w->isVisible())
                ridoFuoco(w);
            break;
        case QEvent::Show:
            // a dialog takes the keyboard as it opens, also with no window manager to give it
            if (w->isWindow() && qobject_cast<QDialog*>(w)) {
                QPointer<QWidget> d(w);
                QTimer::singleShot(0, this, [d] {
                    if (d && d->isVisible() && !d->isActiveWindow() && !QApplication::activePopupWidget())
                        d->activateWindow();
                });
            }
            break;
        case QEvent::Hide:
            if (w->isWindow() && qobject_cast<QDialog*>(w)) {
                riattivo();
                QTimer::singleShot(0, this, [this] { riattivo(); });
            }
            break;
        case QEvent::FocusOut: {
            if (w->isWindow())
                break;
            if (SuPaginaNascosta(w))
                return true;
            // A dialog taking the keys does not leave the control below it:
            // the control has them back when the dialog goes, and checks its
            // value only when the fitter really leaves it.
            QWidget* davanti = QApplication::activeWindow();
            if (static_cast<QFocusEvent*>(e)->reason() == Qt::ActiveWindowFocusReason && davanti
                && davanti != w->window() && qobject_cast<QDialog*>(davanti)) {
                sospeso_ = w;
                ridisegno(w); // its focus frame goes: one mark, the dialog's
                return true;
            }
            break;
        }
        case QEvent::FocusIn: {
            // the chain's next control, given the keys by Qt as a panel went
            if (sceltaInCorso_ && sceltaInCorso_->nessuno && !w->isWindow()
                && static_cast<QFocusEvent*>(e)->reason() == Qt::TabFocusReason && PaginaDi(w) == sceltaInCorso_->pagina) {
                sceltaInCorso_->scelto = w;
                sceltaInCorso_->nessuno = false;
            }
            // the dialog's own controls taking the keys leave the one below as it is
            if (!sospeso_ || w->isWindow() || w->window() != sospeso_->window())
                break;
            QPointer<QWidget> lasciato = sospeso_;
            sospeso_ = nullptr;
            if (lasciato == w) {
                ridisegno(w);
                return true;
            }
            // another control takes the keys: the one below the dialog is left now
            if (lasciato && !SuPaginaNascosta(lasciato)) {
                QFocusEvent fuori(QEvent::FocusOut, Qt::OtherFocusReason);
                QCoreApplication::sendEvent(lasciato, &fuori);
            }
            break;
        }
        case QEvent::WindowActivate:
            if (w->isWindow() && !qobject_cast<QDialog*>(w) && w->isEnabled())
                ridoAllaFinestra(w);
            break;
        default: break;
        }
        return false;
    }

private:
    // Tab on a page goes along its controls as they stand now, whatever
    // order they were made or shown or moved in: the chain is laid along
    // the screen before Qt follows it.
    static void tabSullaPagina(QWidget* w, const QKeyEvent* k)
    {
        if ((k->key() != Qt::Key_Tab && k->key() != Qt::Key_Backtab)
            || (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) || !w->hasFocus())
            return;
        QWidget* pagina = PaginaDi(w);
        if (pagina && !pagina->isWindow())
            TabInOrdineDelloSchermo(pagina);
    }

    // A control told of no focus change still shows whether it has the keys.
    static void ridisegno(QWidget* w)
    {
        w->update();
        if (QWidget* p = w->parentWidget(); p && p->focusProxy() == w)
            p->update();
    }

    // the controls that last had the keys, the latest last
    struct Passo {
        QPointer<QWidget> fuoco;
        bool passato; // handed on by Qt, not chosen
    };
    std::vector<Passo> storia_;

    struct Voce {
        QPointer<QWidget> finestra;
        QPointer<QWidget> fuoco;
    };
    std::vector<Voce> ultimi_;
    // Where Qt put the keys as a panel went, until the guard looks again.
    struct SceltaDiQt {
        QPointer<QWidget> pagina;
        QPointer<QWidget> scelto;
        bool nessuno = false; // none yet
    };
    std::shared_ptr<SceltaDiQt> sceltaInCorso_;
    // the control whose keys a dialog took, not told it lost them
    QPointer<QWidget> sospeso_;
    // the page that had keys or clicks while it was disabled
    QPointer<QWidget> interrotta_;
};

GuardiaFuoco* guardia = nullptr;

} // namespace

void NotoRilascio(const QKeyEvent* e)
{
    if (e->type() == QEvent::KeyRelease && e->timestamp() != 0)
        ultimoRilascio = {e->key(), e->timestamp()};
}

bool TastoRipetuto(const QKeyEvent* e)
{
    if (e->isAutoRepeat())
        return true;
    return e->type() == QEvent::KeyPress && e->timestamp() != 0 && e->key() == ultimoRilascio.tasto
        && e->timestamp() == ultimoRilascio.quando;
}

void InstalloGuardiaFuoco()
{
    if (!guardia && qApp)
        guardia = new GuardiaFuoco; // lives as long as the application
    InstalloTipoRiquadri();
}

void AbilitoConservandoFuoco(QWidget* w, bool abilitata)
{
    if (!w)
        return;
    InstalloGuardiaFuoco();
    if (abilitata && ProcessoInCorso(w)) {
        // the link lost, and the fitter told: the page is his again, so that he can leave it
        if (!RegistroPagine::istanza().caricata(Pagina::OutAgganci))
            return;
        w->setProperty(ProprietaProcesso, QVariant());
    }
    if (!abilitata && w->isEnabled()) {
        // Without an active window (no window manager) no focus change is
        // reported: the window's own focus widget is what the keys reach.
        QWidget* f = QApplication::focusWidget();
        if (!f && w->window())
            f = w->window()->focusWidget();
        if (f && (f == w || w->isAncestorOf(f)))
            guardia->ricordo(f);
        TengoCampoInCorso(w);
    }
    w->setEnabled(abilitata);
}

void InizioProcessoPagina(QWidget* pagina)
{
    if (!pagina)
        return;
    AbilitoConservandoFuoco(pagina, false);
    pagina->setProperty(ProprietaProcesso, true);
}

void FineProcessoPagina(QWidget* pagina)
{
    if (!pagina)
        return;
    pagina->setProperty(ProprietaProcesso, QVariant());
    AbilitoConservandoFuoco(pagina, true);
}

bool ProcessoInCorso(const QWidget* pagina) { return pagina && pagina->property(ProprietaProcesso).toBool(); }

void DoFuocoAllaPagina(QWidget* pagina)
{
    InstalloGuardiaFuoco();
    if (!pagina)
        return;
    QWidget* f = pagina->window() ? pagina->window()->focusWidget() : nullptr;
    if (f && pagina->isAncestorOf(f) && Utilizzabile(f))
        return;
    GuardiaFuoco::PrimoControllo(pagina);
}

void SegnoControlloDistruttivo(QWidget* controllo)
{
    if (controllo)
        controllo->setProperty(ProprietaDistruttivo, true);
}

bool ControlloDistruttivo(const QWidget* controllo)
{
    return controllo && controllo->property(ProprietaDistruttivo).toBool();
}

namespace {
void OrdinoPerPosto(const std::vector<QWidget*>& controlli);
}

void TabInOrdineDelloSchermo(std::initializer_list<QWidget*> controlli)
{
    OrdinoPerPosto(std::vector<QWidget*>(controlli.begin(), controlli.end()));
}

void TabInOrdineDelloSchermo(QWidget* pagina)
{
    if (!pagina)
        return;
    std::vector<QWidget*> controlli;
    for (QWidget* w : pagina->findChildren<QWidget*>()) {
        if (!(w->focusPolicy() & Qt::TabFocus) || w->focusProxy() || w->isWindow())
            continue;
        // the parts of a control that orders its own (a grid's view, a list's box)
        bool parte = false;
        for (const QWidget* p = w->parentWidget(); p && p != pagina && !parte; p = p->parentWidget())
            parte = qobject_cast<const QAbstractScrollArea*>(p) || qobject_cast<const QComboBox*>(p)
                || qobject_cast<const QAbstractSpinBox*>(p) || p->isWindow();
        if (!parte)
            controlli.push_back(w);
    }
    OrdinoPerPosto(controlli);
}

namespace {
QRect Posto(const QWidget* w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); }

// a stands before b as the fitter reads: in one row (their heights overlap)
// left of it, else higher up
bool PrimaDi(const QRect& a, const QRect& b)
{
    const bool riga = a.top() <= b.bottom() && b.top() <= a.bottom();
    return riga ? a.left() < b.left() : a.top() < b.top();
}

// The places in reading order: each after every one that stands before it,
// the highest and then leftmost first where nothing else decides (a tall
// control beside a column of small ones).
std::vector<std::size_t> InOrdineDiLettura(const std::vector<QRect>& r)
{
    const std::size_t n = r.size();
    std::vector<int> davanti(n, 0);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j)
            if (i != j && PrimaDi(r[j], r[i]))
                ++davanti[i];
    auto piuAlto = [&r](std::size_t a, std::size_t b) {
        return r[a].top() != r[b].top() ? r[a].top() < r[b].top() : r[a].left() < r[b].left();
    };
    std::vector<bool> fatto(n, false);
    std::vector<std::size_t> ordine;
    for (std::size_t k = 0; k < n; ++k) {
        std::size_t scelto = n, riserva = n;
        for (std::size_t i = 0; i < n; ++i) {
            if (fatto[i])
                continue;
            if (riserva == n || piuAlto(i, riserva))
                riserva = i;
            if (davanti[i] == 0 && (scelto == n || piuAlto(i, scelto)))
                scelto = i;
        }
        if (scelto == n)
            scelto = riserva; // places that stand crosswise: the highest
        fatto[scelto] = true;
        ordine.push_back(scelto);
        for (std::size_t i = 0; i < n; ++i)
            if (!fatto[i] && PrimaDi(r[scelto], r[i]))
                --davanti[i];
    }
    return ordine;
}

// The controls under radice in reading order: its children that hold them
// (a group, a panel, a card) each read whole where it stands, a control
// before what it holds.
void Leggo(QWidget* radice, const std::vector<QWidget*>& controlli, std::vector<QWidget*>& ordine)
{
    std::vector<QWidget*> parti;
    std::vector<std::vector<QWidget*>> dentro;
    for (QWidget* c : controlli) {
        QWidget* parte = c;
        while (parte->parentWidget() && parte->parentWidget() != radice)
            parte = parte->parentWidget();
        const auto i = std::find(parti.begin(), parti.end(), parte);
        if (i == parti.end()) {
            parti.push_back(parte);
            dentro.push_back({c});
        } else {
            dentro[std::size_t(i - parti.begin())].push_back(c);
        }
    }
    std::vector<QRect> posti;
    for (QWidget* p : parti)
        posti.push_back(Posto(p));
    for (const std::size_t i : InOrdineDiLettura(posti)) {
        QWidget* parte = parti[i];
        std::vector<QWidget*> resto;
        for (QWidget* c : dentro[i])
            if (c == parte)
                ordine.push_back(c);
            else
                resto.push_back(c);
        if (!resto.empty())
            Leggo(parte, resto, ordine);
    }
}

void OrdinoPerPosto(const std::vector<QWidget*>& controlli)
{
    std::vector<QWidget*> validi;
    for (QWidget* w : controlli)
        if (w)
            validi.push_back(w);
    if (validi.empty())
        return;
    std::vector<QWidget*> ordine;
    Leggo(validi.front()->window(), validi, ordine);
    for (std::size_t i = 1; i < ordine.size(); ++i)
        QWidget::setTabOrder(ordine[i - 1], ordine[i]);
}
} // namespace

bool TabDentroIlRiquadro(QWidget* riquadro, const QKeyEvent* e)
{
    if (!Utilizzabile(riquadro) || (e->key() != Qt::Key_Tab && e->key() != Qt::Key_Backtab)
        || (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    QWidget* f = riquadro->window()->focusWidget();
    if (!f || !riquadro->isAncestorOf(f))
        return false;
    const bool indietro = e->key() == Qt::Key_Backtab || (e->modifiers() & Qt::ShiftModifier);
    if (QWidget* pagina = PaginaDi(riquadro); pagina && !pagina->isWindow())
        TabInOrdineDelloSchermo(pagina);
    auto fermata = [riquadro](QWidget* w) {
        if (!riquadro->isAncestorOf(w) || !Utilizzabile(w) || !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy())
            return false;
        // of a set of choices only the chosen one is a stop, as Qt has it
        auto* r = qobject_cast<QAbstractButton*>(w);
        if (!r || !r->autoExclusive() || r->isChecked())
            return true;
        for (QAbstractButton* altro : r->parentWidget()->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
            if (altro != r && altro->autoExclusive() && altro->isChecked() && Utilizzabile(altro))
                return false;
        return true;
    };
    QWidget* w = f;
    do
        w = indietro ? w->previousInFocusChain() : w->nextInFocusChain();
    while (w && w != f && !fermata(w));
    if (w && w != f)
        w->setFocus(indietro ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    return true;
}

bool TieneITasti(const QWidget* controllo)
{
    return controllo && controllo->window() && controllo->window()->focusWidget() == controllo;
}

void TastiSullaScelta(std::initializer_list<QAbstractButton*> opzioni)
{
    QAbstractButton* scelta = nullptr;
    bool tiene = false;
    for (QAbstractButton* b : opzioni) {
        if (b && b->isChecked() && !b->isHidden())
            scelta = b;
        tiene = tiene || TieneITasti(b);
    }
    if (!scelta)
        return;
    if (tiene && !TieneITasti(scelta) && Utilizzabile(scelta))
        scelta->setFocus(Qt::OtherFocusReason);
    // a page greyed for its read gives the keys back later to what it had
    if (guardia)
        guardia->sostituiscoRicordato(opzioni, scelta);
}

void DoFuocoAlPasso(QWidget* controllo, std::initializer_list<QWidget*> oltre)
{
    if (!Utilizzabile(controllo))
        return;
    QWidget* pagina = PaginaDi(controllo);
    QWidget* f = controllo->window() ? controllo->window()->focusWidget() : nullptr;
    if (f == controllo)
        return;
    // the page itself holding the keys shows no mark: that is no control of the fitter's
    const bool altro = f && pagina && f != pagina && pagina->isAncestorOf(f) && Utilizzabile(f)
        && std::find(oltre.begin(), oltre.end(), f) == oltre.end();
    if (!altro)
        controllo->setFocus(Qt::OtherFocusReason);
}

} // namespace gasecu

namespace gasecu {

namespace {

// Looks at every key press before any control's own filter (an application
// filter runs first), and hands those meant for a control of the page, or for
// the page itself, to the page before the control that has the focus.
class TastiPagina : public QObject {
public:
    TastiPagina(QWidget* pagina, std::function<bool(QKeyEvent*)> tasto) : QObject(pagina), tasto_(std::move(tasto))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress || !o->isWidgetType())
            return false;
        // An open list or menu keeps its own keys (Escape closes it).
        if (QApplication::activePopupWidget())
            return false;
        auto* w = static_cast<QWidget*>(o);
        auto* pagina = static_cast<QWidget*>(parent());
        if (w != pagina && !pagina->isAncestorOf(w))
            return false;
        // its process running, the page takes no key (the window refuses them)
        if (ProcessoInCorso(pagina))
            return false;
        // The key is looked at once, where it first arrives: the focused
        // control, or the page itself.
        QWidget* fuoco = QApplication::focusWidget() ? QApplication::focusWidget() : w->window()->focusWidget();
        const bool primo = w == fuoco || (w == pagina && !(fuoco && pagina->isAncestorOf(fuoco)));
        if (!primo)
            return false;
        QPointer<QObject> vivo(this);
        const bool mio = tasto_(static_cast<QKeyEvent*>(e));
        return mio || !vivo;
    }

private:
    std::function<bool(QKeyEvent*)> tasto_;
};

} // namespace

bool InvioPremeIlPulsante(QWidget* pagina, QKeyEvent* e)
{
    if (!pagina || (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter)
        || (e->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    QWidget* fuoco = QApplication::focusWidget() ? QApplication::focusWidget() : pagina->window()->focusWidget();
    auto* b = qobject_cast<QPushButton*>(fuoco);
    if (!b || !pagina->isAncestorOf(b) || !Utilizzabile(b))
        return false;
    // a held key presses once
    if (!TastoRipetuto(e))
        b->click();
    return true;
}

void TastiPrimaDeiControlli(QWidget* pagina, std::function<bool(QKeyEvent*)> tasto)
{
    if (pagina && tasto)
        new TastiPagina(pagina, std::move(tasto));
}

} // namespace gasecu

namespace gasecu {

void TastiGuidatiPrimaDeiControlli(QWidget* pagina, BottoniGuidati b, std::function<bool()> guidata)
{
    TastiPrimaDeiControlli(pagina, [b, guidata = std::move(guidata)](QKeyEvent* e) {
        return TastoPaginaGuidata(e->key(), e->modifiers(), b, guidata ? guidata() : false);
    });
}

} // namespace gasecu
