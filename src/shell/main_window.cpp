#include "shell/language.h"
#include "shell/look.h"
#include "shell/navigation.h"
#include "shell/focus_order.h"
#include "shell/ui.h"
#include "platform/port.h"

#include <QApplication>
#include <QSessionManager>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QPointer>
#include <QHBoxLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

// Qt's own step for a key from the keyboard: offers it to the shortcuts and
// access keys of the focus window; true when one took it (QtGui exports it for
// its test library).
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text = QString(), bool autorep = false,
                                               ushort count = 1);

namespace gasecu {

namespace {
MDISeqF* finestraPrincipale = nullptr;

EtichettaStato* campoStato(QWidget* genitore, const char* nome)
{
    auto* l = new EtichettaStato(genitore);
    l->setObjectName(QLatin1String(nome));
    l->setFrameShape(QFrame::Box);
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, Qt::white);
    p.setColor(QPalette::WindowText, Qt::black);
    l->setPalette(p);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->setMinimumHeight(Twip(375));
    return l;
}
} // namespace

EtichettaStato::EtichettaStato(QWidget* genitore) : QLabel(genitore)
{
    setTextFormat(Qt::PlainText);
    // the field takes the width the panel gives it, whatever its text
    setSizePolicy(QSizePolicy::Ignored, sizePolicy().verticalPolicy());
}

void EtichettaStato::impostoTesto(const QString& testo)
{
    intero_ = testo;
    mostro();
}

void EtichettaStato::resizeEvent(QResizeEvent* e)
{
    QLabel::resizeEvent(e);
    mostro();
}

void EtichettaStato::mostro()
{
    QRect r = contentsRect();
    // a framed label indents its text by half an x
    r.adjust(margin(), margin(), -margin(), -margin());
    if (indent() < 0 && frameWidth() > 0)
        r.setWidth(r.width() - fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2);
    const QFontMetrics fm = fontMetrics();
    const int righe = std::clamp(r.height() / std::max(fm.lineSpacing(), 1), 1, 2);
    const RigheStato mostrato = InRighe(fm, intero_, std::max(r.width(), 0), righe);
    setText(mostrato.righe.join(QLatin1Char('\n')));
    setToolTip(mostrato.intero ? QString() : intero_);
}

namespace {
// A line's width as the label lays it out (a pixel more than its advance, at times).
int Larghezza(const QFontMetrics& fm, const QString& riga)
{
    return fm.boundingRect(QRect(0, 0, 0, 1 << 20), Qt::AlignLeft | Qt::AlignTop, riga).width();
}

// The text's words; a short aside in brackets ("(cod. 22H )", "(answer 71 02
// 01)") is one, so that a line never breaks inside it.
QStringList Parole(const QString& testo)
{
    constexpr qsizetype Inciso = 24;
    QStringList parole;
    qsizetype inizio = 0;
    for (qsizetype k = 0; k <= testo.size(); ++k) {
        if (k < testo.size() && testo[k] == QLatin1Char('(')) {
            const qsizetype chiude = testo.indexOf(QLatin1Char(')'), k);
            if (chiude > k && chiude - k <= Inciso) {
                k = chiude;
                continue;
            }
        }
        if (k == testo.size() || testo[k] == QLatin1Char(' ')) {
            parole << testo.mid(inizio, k - inizio);
            inizio = k + 1;
        }
    }
    return parole;
}
} // namespace

RigheStato InRighe(const QFontMetrics& fm, const QString& testo, int larghezza, int righe)
{
    RigheStato esito;
    if (Larghezza(fm, testo) <= larghezza || testo.isEmpty()) {
        esito.righe = QStringList{testo};
        return esito;
    }
    const QStringList parole = Parole(testo);
    const QString puntini(QChar(0x2026));
    qsizetype i = 0;
    while (i < parole.size() && esito.righe.size() < righe) {
        const bool ultima = esito.righe.size() == righe - 1;
        QString riga;
        // the words that fit; at least one, whatever its width, so the rest moves on
        qsizetype j = i;
        for (; j < parole.size(); ++j) {
            const QString con = j == i ? parole[j] : riga + QLatin1Char(' ') + parole[j];
            if (j > i && Larghezza(fm, con) > larghezza)
                break;
            riga = con;
        }
        if (ultima && j < parole.size()) {
            // the last line holds only what fits with the ellipsis after a whole word
            while (j > i + 1 && Larghezza(fm, riga + puntini) > larghezza) {
                --j;
                riga = parole.mid(i, j - i).join(QLatin1Char(' '));
            }
            riga += puntini;
            esito.intero = false;
        }
        // a single word wider than the field (none the program writes) cannot be whole
        if (Larghezza(fm, riga) > larghezza) {
            riga = fm.elidedText(riga, Qt::ElideRight, larghezza);
            esito.intero = false;
        }
        esito.righe << riga;
        i = j;
    }
    return esito;
}

MDISeqF::MDISeqF(QWidget* genitore) : QMainWindow(genitore)
{
    setObjectName(QStringLiteral("MDISeqF"));
    finestraPrincipale = this;
    auto* centro = new QWidget(this);
    auto* colonna = new QVBoxLayout(centro);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(0);
    area_ = new QMdiArea(centro);
    area_->setObjectName(QStringLiteral("AreaPagine"));
    // The home page is maximised; a page shown over it keeps its own size.
    area_->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    colonna->addWidget(area_, 1);

    box_ = new QFrame(centro);
    box_->setObjectName(QStringLiteral("BoxMessaggi"));
    box_->setAutoFillBackground(true);
    QPalette pb = box_->palette();
    pb.setColor(QPalette::Window, QColor(224, 224, 224));
    box_->setPalette(pb);
    auto* riga = new QHBoxLayout(box_);
    // a pixel above and below the fields: two lines of their font fit in the panel
    riga->setContentsMargins(Twip(30), Twip(15), Twip(30), Twip(15));
    segnalazione_ = campoStato(box_, "Segnalazione");
    segnalazione1_ = campoStato(box_, "Segnalazione1");
    segnalazioneDiagnosi_ = campoStato(box_, "SegnalazioneDiagnosi");
    riga->addWidget(segnalazione_, 2);
    riga->addWidget(segnalazione1_, 2);
    riga->addWidget(segnalazioneDiagnosi_, 1);
    // as high as two lines of the fields' font need, never lower than drawn
    {
        const int bordi = 2 * segnalazione_->frameWidth() + riga->contentsMargins().top() + riga->contentsMargins().bottom();
        box_->setFixedHeight(std::max(Twip(495), 2 * segnalazione_->fontMetrics().lineSpacing() + bordi));
    }
    colonna->addWidget(box_);
    setCentralWidget(centro);
    // below it the pages no longer fit their area
    setMinimumSize(DimensioneMinimaFinestra());
    guardaRipristino_.setInterval(200);
    connect(&guardaRipristino_, &QTimer::timeout, this, [this] { dentroLoSchermo(); });
    // a panel of the desktop that comes or goes changes the room a maximised window has
    auto segueSchermo = [this](QScreen* s) {
        connect(s, &QScreen::availableGeometryChanged, this, [this] { limitoAlloSchermo(); });
    };
    for (QScreen* s : QGuiApplication::screens())
        segueSchermo(s);
    connect(qApp, &QGuiApplication::screenAdded, this, segueSchermo);

    // The page area's background is drawn when it is painted, for the size it
    // is painted at: sizes the window passes through before it is first seen
    // (a window manager maximising it) cost no drawing.
    area_->setBackground(Qt::NoBrush);
    area_->viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    area_->viewport()->installEventFilter(this);
    blocco_.finestra = this;
    blocco_.mdi = this;
    qApp->installEventFilter(&blocco_);
    InstalloGuardiaFuoco();
    // A disabled page never comes in front of the page shown over it (a
    // click on the page below activates its frame): the page shown last that
    // can take the keys goes in front again.
    connect(area_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* s) {
        if (!s || !s->widget() || s->widget()->isEnabled())
            return;
        std::erase_if(mostrate_, [](const QPointer<QMdiSubWindow>& m) { return m.isNull(); });
        for (auto it = mostrate_.rbegin(); it != mostrate_.rend(); ++it) {
            QMdiSubWindow* altra = *it;
            if (altra == s)
                continue;
            if (altra->widget() && altra->isVisible() && altra->widget()->isVisible() && altra->widget()->isEnabled()) {
                QTimer::singleShot(0, altra, [this, altra] {
                    altra->raise();
                    area_->setActiveSubWindow(altra);
                    DoFuocoAllaPagina(altra->widget());
                });
                return;
            }
        }
    });

    // Load of the window
    ImpostoColoreSfondo(this);
    // The icon is drawn from its picture once the window has been drawn
    // (main() sets it then): it is not seen before, and the picture costs.
    CodicePagina = CodiceDi(Pagina::SeqFasato);

    // The window is the page container and the main-window interface for as long as it exists.
    Porta<ContenitorePagine>::installo(this);
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { chiusuraProgramma_ = true; });
    ImpostoFinestra(this);
}

MDISeqF::~MDISeqF()
{
    if (Finestra() == this)
        ImpostoFinestra(nullptr);
    if (Porta<ContenitorePagine>::attiva() == this)
        Porta<ContenitorePagine>::installo(nullptr);
    if (finestraPrincipale == this)
        finestraPrincipale = nullptr;
}

MDISeqF* MDISeqF::istanza() { return finestraPrincipale; }

void MDISeqF::inserisco(QWidget* pagina)
{
    for (QMdiSubWindow* s : area_->subWindowList()) {
        if (s->widget() == pagina) {
            std::erase(mostrate_, QPointer<QMdiSubWindow>(s));
            mostrate_.emplace_back(s);
            pagina->show();
            s->show();
            s->raise();
            area_->setActiveSubWindow(s);
            DoFuocoAllaPagina(pagina);
            return;
        }
    }
    const bool bordo = pagina->property("conBordo").toBool();
    Qt::WindowFlags flags = bordo ? Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                  : Qt::SubWindow | Qt::FramelessWindowHint;
    QMdiSubWindow* s = area_->addSubWindow(pagina, flags);
    mostrate_.emplace_back(s);
    s->setAttribute(Qt::WA_DeleteOnClose, false);
    s->setObjectName(pagina->objectName() + QStringLiteral("_Cornice"));
    if (!bordo)
        s->setGeometry(0, 0, std::max(pagina->width(), 10), std::max(pagina->height(), 10));
    pagina->show();
    if (bordo)
        s->adjustSize();
    s->show();
    if (bordo || pagina->property("centrata").toBool())
        CentroNellAreaPagine(pagina);
    else if (pagina->property("margineForm").isValid())
        PosizionoForm(pagina, pagina->property("margineForm").toInt()); // in its frame: its place, its background
    s->raise();
    area_->setActiveSubWindow(s);
    // The page shown takes the keyboard (also without a window manager to
    // activate the window), unless one of its controls took it already.
    QWidget* f = window()->focusWidget();
    if (!f || !pagina->isAncestorOf(f))
        pagina->setFocus(Qt::OtherFocusReason);
    // the page places itself (PosizionoForm) again once it has a frame
    if (!bordo && pagina->size().isEmpty())
        PosizionoForm(pagina, 0);
}

void MDISeqF::tolgo(QWidget* pagina)
{
    for (QMdiSubWindow* s : area_->subWindowList()) {
        if (s->widget() == pagina) {
            s->setWidget(nullptr);
            pagina->setParent(nullptr);
            area_->removeSubWindow(s);
            s->deleteLater();
            return;
        }
    }
}

void MDISeqF::chiudoProgramma()
{
    chiusuraProgramma_ = true;
    close();
}

void MDISeqF::closeEvent(QCloseEvent* e)
{
    // the window menu, the close box and Alt+F4 do not end the program; only its own
    // exit and the end of the desktop session do
    if (!chiusuraProgramma_) {
        e->ignore();
        return;
    }
    e->accept();
}

// Maximised, the window has the room its screen leaves (less the desktop's
// panels) less the frame the window manager puts round it. The pages are laid
// out for the minimum size, but a minimum larger than that room would leave
// the window standing off the screen or under a panel, the status line hidden:
// there the minimum gives way to the room.
void MDISeqF::limitoAlloSchermo()
{
    QSize minimo = DimensioneMinimaFinestra();
    if (isMaximized() && windowHandle() && screen()) {
        const QMargins m = windowHandle()->frameMargins();
        const QSize stanza = screen()->availableGeometry().size() - QSize(m.left() + m.right(), m.top() + m.bottom());
        minimo = minimo.boundedTo(stanza);
    }
    if (minimumSize() != minimo)
        setMinimumSize(minimo);
}

void MDISeqF::mostroMassimizzata()
{
    setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    showMaximized();
}

void MDISeqF::changeEvent(QEvent* e)
{
    QMainWindow::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange)
        return;
    limitoAlloSchermo();
    // Un-maximised, the window goes back to the size it started with, the
    // whole screen, at the screen's corner: its frame would stand off the
    // screen, the title bar above it out of reach. As the window manager puts
    // it back (a moment later), frame and all are brought into the room of
    // the screen; a window the fitter moves afterwards stays where he puts it.
    if (!(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))) {
        ripristinata_.start();
        // the frame's new margins can come after the window's last move
        guardaRipristino_.start();
    } else {
        ripristinata_.invalidate();
    }
}

void MDISeqF::moveEvent(QMoveEvent* e)
{
    QMainWindow::moveEvent(e);
    dentroLoSchermo();
}

void MDISeqF::dentroLoSchermo()
{
    if (!ripristinata_.isValid() || ripristinata_.elapsed() > 2000) {
        ripristinata_.invalidate();
        guardaRipristino_.stop();
        return;
    }
    if (!isVisible() || (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        || !windowHandle() || !screen())
        return;
    const QMargins m = windowHandle()->frameMargins();
    const QRect stanza = screen()->availableGeometry();
    if (m.isNull() || stanza.contains(frameGeometry()))
        return;
    const QSize dentro = stanza.size() - QSize(m.left() + m.right(), m.top() + m.bottom());
    resize(size().boundedTo(dentro).expandedTo(minimumSize()));
    move(stanza.topLeft()); // a window's position is its frame's
}

void MDISeqF::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    limitoAlloSchermo(); // the frame is known once the window manager has placed the window
    dentroLoSchermo();
    // the pages laid over the page area follow it (the status panel has its size by now)
    for (QMdiSubWindow* s : area_->subWindowList())
        if (QWidget* p = s->widget(); p && p->property("margineForm").isValid())
            PosizionoForm(p, p->property("margineForm").toInt());
}

bool MDISeqF::eventFilter(QObject* o, QEvent* e)
{
    // before the area paints its pages' frames over it
    if (o == area_->viewport() && e->type() == QEvent::Paint) {
        QWidget* v = area_->viewport();
        const qreal scala = v->devicePixelRatioF();
        const QSize d = (QSizeF(v->size()) * scala).toSize();
        const QPixmap sfondo = d.isEmpty() ? QPixmap() : CaricoSfondo(FileSfondoEdizione(), d, scala);
        QPainter p(v);
        const QRegion r = static_cast<QPaintEvent*>(e)->region();
        if (sfondo.isNull()) {
            for (const QRect& q : r)
                p.fillRect(q, ColoreQt(ColoreSfondo));
        } else {
            p.setClipRegion(r);
            p.drawPixmap(0, 0, sfondo);
        }
    }
    return QMainWindow::eventFilter(o, e);
}

void MDISeqF::ImpostoIconaMDI()
{
    // Also the application's, for the dialogs and the pages' frames.
    const QIcon icona = IconaEdizione();
    QApplication::setWindowIcon(icona);
    setWindowIcon(icona);
}

void MDISeqF::ImpostoSfondoMDI()
{
    // drawn at the next paint, from the edition's picture of now
    area_->viewport()->update();
}

EtichettaStato* MDISeqF::etichetta(Campo c) const
{
    switch (c) {
    case Campo::Segnalazione: return segnalazione_;
    case Campo::Segnalazione1: return segnalazione1_;
    case Campo::SegnalazioneDiagnosi: return segnalazioneDiagnosi_;
    }
    return segnalazione_;
}

void MDISeqF::scrivoStato(Campo campo, const QString& testo) { etichetta(campo)->impostoTesto(testo); }
QString MDISeqF::testoStato(Campo campo) const { return etichetta(campo)->testoIntero(); }

void MDISeqF::coloroStato(Campo campo, std::uint32_t testo, std::uint32_t sfondo)
{
    EtichettaStato* l = etichetta(campo);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, ColoreQt(testo));
    p.setColor(QPalette::Window, ColoreQt(sfondo));
    l->setPalette(p);
}
namespace {
std::function<void()>& ascoltoBip()
{
    static std::function<void()> a;
    return a;
}
} // namespace

void Bip()
{
    QApplication::beep();
    if (ascoltoBip())
        ascoltoBip()();
}

void AscoltoBip(std::function<void()> ascolto) { ascoltoBip() = std::move(ascolto); }

namespace {
bool EventoDiInput(QEvent::Type t)
{
    switch (t) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return true;
    default:
        return false;
    }
}
} // namespace

// The window is disabled around every link attempt, twice a second while the
// ECU is silent, and while the link pauses a chain: its input is held back
// instead of greying and repainting the whole window each time, and the
// keyboard focus stays where it was. The keys typed meanwhile are kept and
// given in their order once the input is back, as if typed then.
bool MDISeqF::BloccoInput::eventFilter(QObject* o, QEvent* e)
{
    if (!o->isWidgetType() || restituendo)
        return false;
    if (e->type() == QEvent::KeyRelease)
        NotoRilascio(static_cast<QKeyEvent*>(e));
    // a control of the window enabled again: what was typed while its page waited comes now
    if (e->type() == QEvent::EnabledChange && !tasti.empty() && static_cast<QWidget*>(o)->isEnabled()
        && static_cast<QWidget*>(o)->window() == finestra) {
        mdi->restituiscoTasti();
        return false;
    }
    // Qt gives the keys to a control clicked before any filter sees the click:
    // noted here, so that a click held back moves them no sooner than it acts
    if (e->type() == QEvent::FocusOut && trattiene() && static_cast<QFocusEvent*>(e)->reason() == Qt::MouseFocusReason
        && static_cast<QWidget*>(o)->window() == finestra)
        lasciatoDalClic = static_cast<QWidget*>(o);
    if (!EventoDiInput(e->type()))
        return false;
    const QWidget* dentro = static_cast<QWidget*>(o);
    while (dentro && dentro != finestra)
        dentro = dentro->parentWidget();
    if (!dentro)
        return false;
    // A process runs on the page in front: what is typed or clicked now was
    // meant for what the fitter saw before it, and is refused aloud (a box
    // of its own over the window keeps its keys).
    if (static_cast<QWidget*>(o)->window() == finestra && mdi->processoDavanti()) {
        const bool premuto = (e->type() == QEvent::KeyPress && !TastoRipetuto(static_cast<QKeyEvent*>(e)))
            || e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick;
        if (premuto)
            Bip();
        if (e->type() == QEvent::ShortcutOverride)
            e->accept(); // no shortcut or access key takes it either
        return true;
    }
    // A key that reaches the window itself while the page in front waits (the
    // link has disabled it: a session starting, a read) had nowhere to go: it
    // is kept for when the page is back, as during a link attempt.
    if (!trattiene()) {
        if (e->type() != QEvent::KeyPress || !mdi->paginaInAttesa())
            return false;
        const QWidget* w = static_cast<QWidget*>(o);
        const bool nessunaPagina = w == finestra || qobject_cast<const QMdiArea*>(w)
            || qobject_cast<const QMdiSubWindow*>(w) || (w->parentWidget() && qobject_cast<const QMdiArea*>(w->parentWidget()))
            || !w->isEnabled();
        if (!nessunaPagina)
            return false; // a control of a page that takes it
    }
    if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) {
        // the keys back where they were: those typed before the click go there
        QPointer<QWidget> lasciato = std::exchange(lasciatoDalClic, nullptr);
        if (lasciato && lasciato->isEnabled() && lasciato->isVisible() && lasciato->window() == finestra)
            lasciato->setFocus(Qt::OtherFocusReason);
    }
    constexpr std::size_t Massimo = 32;
    if (e->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(e);
        // a key held down repeats by itself: one press is what was meant
        const bool ripetuto = TastoRipetuto(k);
        if (!ripetuto && tasti.size() < Massimo)
            tasti.push_back({k->key(), k->modifiers(), k->text(), {}, {}});
        else if (!ripetuto)
            Bip(); // too many to keep: refused aloud, not dropped unseen
    } else if (attesa && !attivo
               && (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease
                   || e->type() == QEvent::MouseButtonDblClick)) {
        if (tasti.size() < Massimo)
            tasti.push_back({0, {}, {}, QPointer<QObject>(o), std::shared_ptr<QEvent>(e->clone())});
    } else if (e->type() == QEvent::ShortcutOverride) {
        // a shortcut's key is kept with the others: it is tried when it is given
        e->accept();
    }
    return true;
}

void MDISeqF::abilito(bool abilitata)
{
    blocco_.attivo = !abilitata;
    restituiscoTasti();
}

void MDISeqF::attesaCollegamento(bool inAttesa)
{
    blocco_.attesa = inAttesa;
    restituiscoTasti();
}

bool MDISeqF::processoDavanti() const
{
    const QMdiSubWindow* s = area_->currentSubWindow() ? area_->currentSubWindow() : area_->activeSubWindow();
    return s && ProcessoInCorso(s->widget());
}

bool MDISeqF::paginaInAttesa() const
{
    // The home menu, where a column and its option are typed one after the
    // other while the column's link comes up. A page that waits for a lost link
    // keeps refusing what is typed into it, greyed, as before: a value typed
    // blind must not land in a box minutes later.
    const QWidget* casa = RegistroPagine::istanza().caricata(Pagina::SeqFasato)
        ? RegistroPagine::istanza().pagina(Pagina::SeqFasato)
        : nullptr;
    const QMdiSubWindow* s = area_->currentSubWindow();
    if (!s)
        s = area_->activeSubWindow();
    const QWidget* davanti = s ? s->widget() : nullptr;
    if (!davanti && casa && casa->isVisible())
        davanti = casa;
    return casa && davanti == casa && !casa->isEnabled();
}

void MDISeqF::restituiscoTasti()
{
    // what waits from before a process began is not given to it later
    if (processoDavanti() && !blocco_.tasti.empty()) {
        blocco_.tasti.clear();
        Bip();
    }
    if (blocco_.trattiene() || blocco_.tasti.empty() || restituzioneInCoda_ || paginaInAttesa())
        return;
    // after what gave the input back has finished (a page it opens takes the keys first)
    restituzioneInCoda_ = true;
    QTimer::singleShot(0, this, [this] {
        restituzioneInCoda_ = false;
        blocco_.restituendo = true;
        struct Fine {
            bool& r;
            ~Fine() { r = false; }
        } fine{blocco_.restituendo};
        while (!blocco_.trattiene() && !paginaInAttesa() && !blocco_.tasti.empty()) {
            // a process started by one of them: the rest was typed before it was seen
            if (processoDavanti()) {
                blocco_.tasti.clear();
                Bip();
                break;
            }
            const TastoTrattenuto t = blocco_.tasti.front();
            blocco_.tasti.pop_front();
            if (t.clic) {
                if (t.verso)
                    QCoreApplication::sendEvent(t.verso, t.clic.get());
                continue;
            }
            QWidget* a = QApplication::focusWidget();
            if (!a || a->window() != this)
                a = this;
            // Return or Space typed during a wait never presses a destructive button
            // that has the keys now: it was meant for what had them then.
            const bool premo = t.tasto == Qt::Key_Return || t.tasto == Qt::Key_Enter || t.tasto == Qt::Key_Space;
            if (premo && t.modificatori == Qt::NoModifier && ControlloDistruttivo(a)) {
                Bip();
                continue;
            }
            // as a key from the keyboard: shortcuts and access keys first, then the control
            if (qt_sendShortcutOverrideEvent(a, 0, t.tasto, t.modificatori, t.testo))
                continue;
            QKeyEvent premuto(QEvent::KeyPress, t.tasto, t.modificatori, t.testo);
            QCoreApplication::sendEvent(a, &premuto);
            QPointer<QWidget> ancora(a);
            if (ancora) {
                QKeyEvent rilasciato(QEvent::KeyRelease, t.tasto, t.modificatori, t.testo);
                QCoreApplication::sendEvent(a, &rilasciato);
            }
        }
    });
}

bool MDISeqF::abilitata() const { return !blocco_.attivo && isEnabled(); }
void MDISeqF::impostoTitolo(const QString& titolo) { setWindowTitle(titolo); }

void MDISeqF::cursoreAttesa(bool attesa)
{
    if (attesa == attesa_)
        return;
    attesa_ = attesa;
    if (attesa)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

int MDISeqF::mostroMessaggio(const QString& testo, int stile, const QString& titolo, int tastoPredefinito)
{
    return MsgBox1::mostro(testo, stile, titolo, tastoPredefinito);
}

void MDISeqF::scaricoForm(Pagina pagina)
{
    if (pagina == Pagina::MsgBox1) {
        MsgBox1::chiudoTutte();
        return;
    }
    if (RegistroPagine::istanza().caricata(pagina))
        RegistroPagine::istanza().scarico(pagina);
}

bool MDISeqF::formCaricata(Pagina pagina) const
{
    if (pagina == Pagina::MsgBox1)
        return MsgBox1::aperta();
    return RegistroPagine::istanza().caricata(pagina);
}

void RegistroPagineShell()
{
    RegistroPagine& r = RegistroPagine::istanza();
    r.registro(Pagina::Infor, [] {
        auto* p = new Infor;
        p->setProperty("conBordo", true);
        return p;
    });
    r.registro(Pagina::SceltaLingua, [] { return new SceltaLingua; });
}

} // namespace gasecu
