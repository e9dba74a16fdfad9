#include "home/home_page.h"
#include "shell/typing_limit.h"

#include "ident/continuation.h"
#include "ident/ports.h"
#include "ident/identification.h"
#include "link/frames.h"
#include "link/scheduler.h"
#include "link/status.h"
#include "params/write_queue.h"
#include "platform/services.h"
#include "shell/editions.h"
#include "shell/ui.h"
#include "home/home_services.h"
#include "home/menu_enabling.h"
#include "shell/menu_state.h"
#include "home/nxq_selector.h"
#include "link/wire.h"
#include "shell/host.h"
#include "shell/language.h"
#include "shell/look.h"
#include "shell/navigation.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/style.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <utility>

namespace gasecu {

namespace {

const QString Sezione = QStringLiteral("SeqFasato");
SeqFasato* paginaCaricata = nullptr;
// The option last pressed, for the keys when the menu comes back from what
// it opened (a page closing makes the menu anew).
struct {
    int funzione = -1;
    int opzione = -1;
} opzionePremuta;
// An option chosen while the link its column asked for comes up: it opens
// once the ECU is connected.
struct {
    int funzione = -1;
    int opzione = -1;
} opzioneInAttesa;
// The failed attempts and the link-lost page when the option began to wait:
// the link counts as failed from there on.
struct {
    int tentativi = 0;
    bool avviso = false;
} inizioAttesa;
// Why the option that waited did not open: kept on the status line, which each
// link attempt clears, until the link is up or the fitter chooses again.
QString notaNonAperta;
bool collegamentoChiesto = false;
// The link is up and the ECU identified: what the options need of it is known.
bool centralinaPronta() { return CollegamentoAttivo() && !IdentificazioneInAttesa(); }
// The options that open nothing without the ECU: every option of the first
// three columns, Save map and Erase ECU of the utilities.
bool vuoleCentralina(int f, int n) { return (f >= 0 && f <= 2) || (f == 3 && (n == 0 || n == 1)); }
QString TestoSegnalazioni(const char* chiave)
{
    return LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QString::fromLatin1(chiave));
}

// Design sizes in pixels (the form's twips / 15).
constexpr int AltezzaTastoMain = 70;
constexpr int AltezzaTastoSecondario = 45;
constexpr int AltezzaTastoSecondarioQU = 53;
constexpr int LatoSpunto = 32;
constexpr int LatoLogoIniziale = 160;

// A rebuild of the menu hides its buttons, and a hidden button hands the keys
// on to the next one (Exit): the button that had them gets them back.
class FuocoNelMenu {
public:
    explicit FuocoNelMenu(QWidget* pagina) : pagina_(pagina)
    {
        QWidget* f = pagina->window() ? pagina->window()->focusWidget() : nullptr;
        if (f && pagina->isAncestorOf(f))
            fuoco_ = f;
    }
    ~FuocoNelMenu()
    {
        if (fuoco_ && pagina_ && fuoco_->isVisible() && fuoco_->isEnabled() && pagina_->window()->focusWidget() != fuoco_)
            fuoco_->setFocus(Qt::OtherFocusReason);
    }

private:
    QPointer<QWidget> pagina_;
    QPointer<QWidget> fuoco_;
};

enum Ruolo {
    RuoloFunzione = 1,
    RuoloLabFunzione,
    RuoloUscita,
    RuoloLabUscita,
    RuoloOpzione,
    RuoloLabOpzione,
    RuoloSpunto,
    RuoloLogo,
    RuoloSfondo,
    RuoloVersione,
    RuoloCom,
};

QString TestoLingua(const QString& sezione, const QString& chiave) { return LeggoTestoLingua(sezione, chiave); }

QColor Colore(std::uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

std::filesystem::path FileImmagine(const QString& nome)
{
    return FileImmagineProgramma(std::filesystem::path("menu") / (nome + ".svg").toStdString());
}

// The exit caption hides the "&" and underlines the letter after it ("&&"
// is one "&"). Drawn as plain text: a rich-text label lays its text out again
// at its first paint and asks for a second one.
class EtichettaSottolineata : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        style()->drawItemText(&p, contentsRect(), int(alignment()) | Qt::TextShowMnemonic, palette(), isEnabled(),
                              text(), foregroundRole());
    }
};

void PreparoEtichetta(QLabel* l, const QString& nome)
{
    l->setObjectName(nome);
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignCenter);
    l->setAttribute(Qt::WA_TranslucentBackground);
    l->setMouseTracking(true);
}

QLabel* NuovaEtichetta(QWidget* genitore, const QString& nome)
{
    auto* l = new QLabel(genitore);
    PreparoEtichetta(l, nome);
    return l;
}

// A button's caption: its access letter underlined, as on the exit button.
QLabel* NuovaDidascalia(QWidget* genitore, const QString& nome)
{
    auto* l = new EtichettaSottolineata(genitore);
    PreparoEtichetta(l, nome);
    return l;
}

} // namespace

// ---- ImmagineMenu -----------------------------------------------------------

ImmagineMenu::ImmagineMenu(QWidget* genitore) : QWidget(genitore)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
}

void ImmagineMenu::impostoImmagine(const QString& nome)
{
    if (nome == nome_)
        return;
    nome_ = nome;
    file_ = nome.isEmpty() ? QString() : QString::fromStdString(FileImmagine(nome).string());
    sfondo_ = false;
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAttribute(Qt::WA_TranslucentBackground);
    update();
}

void ImmagineMenu::impostoFile(const QString& file)
{
    if (file == nome_)
        return;
    nome_ = file;
    file_ = file;
    sfondo_ = true;
    // It covers what lies under it: the page and the window behind need not
    // paint there first.
    setAttribute(Qt::WA_TranslucentBackground, false);
    setAttribute(Qt::WA_OpaquePaintEvent, !file.isEmpty());
    update();
}

void ImmagineMenu::paintEvent(QPaintEvent*)
{
    disegnoImmagine();
    // a menu button reached by Tab wears the program's mark of the keys
    if (hasFocus() && isEnabled()) {
        QPainter p(this);
        DisegnoSegnoFuoco(&p, rect());
    }
}

void ImmagineMenu::disegnoImmagine()
{
    if (file_.isEmpty())
        return;
    const qreal scala = devicePixelRatioF();
    const int alta = postoDisegno().height();
    const QSize punti = (QSizeF(width(), alta) * scala).toSize();
    if (punti.isEmpty())
        return;
    if (disegnataDa_ != file_ || disegnataPer_ != punti || disegnataScala_ != scala) {
        // shared: the background with the main window's, a button's picture
        // with the other buttons showing it; a file that is no picture
        // draws nothing
        const std::filesystem::path file = file_.toStdString();
        disegnata_ = sfondo_ ? CaricoSfondo(file, punti, scala) : CaricoImmagine(file, punti, scala);
        disegnataDa_ = file_;
        disegnataPer_ = punti;
        disegnataScala_ = scala;
    }
    QPainter p(this);
    if (disegnata_.isNull()) {
        if (sfondo_) // what the page would show without it
            p.fillRect(rect(), Servizi().coloreSfondo());
        return;
    }
    p.drawPixmap(0, 0, disegnata_);
    if (alta < height())
        p.drawPixmap(QRectF(0, alta, width(), height() - alta), disegnata_,
                     QRectF(0, disegnata_.height() - 1, disegnata_.width(), 1));
}

void ImmagineMenu::impostoAltezzaDisegno(int altezza)
{
    if (altezza == altezzaDisegno_)
        return;
    altezzaDisegno_ = altezza;
    update();
}

// ---- SeqFasato ----------------------------------------------------------------

SeqFasato::SeqFasato(QWidget* genitore) : QWidget(genitore)
{
    setObjectName(Sezione);
    setMouseTracking(true);
    // The page's keys come through its filter; the bare page is no Tab stop, as it shows no mark.
    setFocusPolicy(Qt::NoFocus);
    installEventFilter(this);
    resize(1024, 700);

    auto segno = [this](QWidget* w, int ruolo, int indice) {
        w->setProperty("ruolo", ruolo);
        w->setProperty("indice", indice);
        w->installEventFilter(this);
    };

    SfondoFinestre = new ImmagineMenu(this);
    SfondoFinestre->setObjectName(QStringLiteral("SfondoFinestre"));
    segno(SfondoFinestre, RuoloSfondo, 0);

    auto logo = [&](const QString& nome) {
        auto* l = new ImmagineMenu(this);
        l->setObjectName(nome);
        l->impostoImmagine(nome);
        l->setCursor(Qt::PointingHandCursor);
        l->resize(LatoLogoIniziale, LatoLogoIniziale);
        l->hide();
        segno(l, RuoloLogo, 0);
        return l;
    };
    LogoFG = logo(QStringLiteral("LogoFG"));
    LogoHLK = logo(QStringLiteral("LogoHLK"));
    LogoVestol = logo(QStringLiteral("LogoVestol"));
    LogoQU = logo(QStringLiteral("LogoQU"));
    Versione = NuovaEtichetta(this, QStringLiteral("Versione"));
    segno(Versione, RuoloVersione, 0);

    for (int i = 0; i < 14; ++i) {
        Opzioni[i] = new ImmagineMenu(this);
        Opzioni[i]->setObjectName(QStringLiteral("Opzioni_%1").arg(i));
        Opzioni[i]->hide();
        segno(Opzioni[i], RuoloOpzione, i);
        LabOpzioni[i] = NuovaDidascalia(this, QStringLiteral("LabOpzioni_%1").arg(i));
        LabOpzioni[i]->hide();
        segno(LabOpzioni[i], RuoloLabOpzione, i);
        Spunto[i] = new ImmagineMenu(this);
        Spunto[i]->setObjectName(QStringLiteral("Spunto_%1").arg(i));
        Spunto[i]->impostoImmagine(QStringLiteral("Spunto"));
        Spunto[i]->resize(LatoSpunto, LatoSpunto);
        Spunto[i]->hide();
        segno(Spunto[i], RuoloSpunto, i);
    }
    for (int i = 0; i < 4; ++i) {
        Funzione[i] = new ImmagineMenu(this);
        Funzione[i]->setObjectName(QStringLiteral("Funzione_%1").arg(i));
        Funzione[i]->resize(200, AltezzaTastoMain);
        segno(Funzione[i], RuoloFunzione, i);
        LabFunzione[i] = NuovaDidascalia(this, QStringLiteral("LabFunzione_%1").arg(i));
        segno(LabFunzione[i], RuoloLabFunzione, i);
    }
    Uscita = new ImmagineMenu(this);
    Uscita->setObjectName(QStringLiteral("Uscita"));
    Uscita->resize(200, AltezzaTastoMain);
    segno(Uscita, RuoloUscita, 0);
    LabUscita = new EtichettaSottolineata(this);
    PreparoEtichetta(LabUscita, QStringLiteral("LabUscita"));
    segno(LabUscita, RuoloLabUscita, 0);
    // Tab goes through the functions, the options shown and the exit; Return
    // or Space presses the one marked. A click leaves the keys where they are.
    QWidget* prima = nullptr;
    auto ordine = [&prima](QWidget* w) {
        w->setFocusPolicy(Qt::TabFocus);
        if (prima)
            setTabOrder(prima, w);
        prima = w;
    };
    for (ImmagineMenu* f : Funzione)
        ordine(f);
    for (ImmagineMenu* o : Opzioni)
        ordine(o);
    ordine(Uscita);
    // the logo opens About: by Tab and Return as by a click
    for (ImmagineMenu* l : {LogoFG, LogoHLK, LogoVestol, LogoQU})
        ordine(l);

    if (EventLoop* loop = servizi().loop) {
        Ridimensiono = loop->createTimer();
        Ridimensiono->setInterval(10);
        Ridimensiono->setEnabled(false);
        Ridimensiono->setHandler([this] { layout(); });
        // while an option waits: its words kept on the status line, which each
        // link attempt clears, and the link's failure seen
        AttesaOpzione = loop->createTimer();
        AttesaOpzione->setInterval(100);
        AttesaOpzione->setEnabled(false);
        AttesaOpzione->setHandler([this] { controlloAttesa(); });
    }

    paginaCaricata = this;
    carico();
}

SeqFasato::~SeqFasato()
{
    if (paginaCaricata == this)
        paginaCaricata = nullptr;
}

QString SeqFasato::tag(const QWidget* etichetta) { return etichetta ? etichetta->property("Tag").toString() : QString(); }

void SeqFasato::carico()
{
    ServiziHome& s = Servizi();
    ridimensiono_ = true;
    if (FinestraPrincipale* f = Finestra())
        f->impostoTitolo(TestoLingua(QStringLiteral("MDISEQF"), ChiaveTitoloEdizione(s.modoFile())));
    StatoMenu.OpzioneCorrente = -1;
    CodicePagina = CodiceDi(Pagina::SeqFasato);

    // The program's file description is empty, hence the trailing blank.
    Versione->setText(TestoLingua(Sezione, QStringLiteral("VERSIONE")).trimmed() + u' '
                      + VersioneProgramma() + u' ');

    s.leggoParametriCinqueBaud();
    SvuotoLista(Lista::Lettura);

    // TesterPresent keeps the link alive while the home page is shown; what
    // the page closed before it left, the link ends as this polling begins.
    InizioInterrogazioneDiRiposo({CreoTrama(Bytes{sid::TesterPresent})}, TipoRichiesta::Presenza);

    if (FinestraPrincipale* f = Finestra()) {
        // a session still up says so again at its next answer
        if (SessioneInCorso()) {
            f->scrivoStato(FinestraPrincipale::Campo::Segnalazione, QString());
        } else {
            ColoroStato(FinestraPrincipale::Campo::Segnalazione, ColoreNero);
            f->scrivoStato(FinestraPrincipale::Campo::Segnalazione, TestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("NON_COLLEGATO")));
        }
        f->abilito(true);
    }
    mostroSceltaNXQ();
}

// The edition selector of the NXQ edition, made the first time that edition
// lays the page out; its texts are fixed.
void SeqFasato::creoSceltaNXQ()
{
    fraNXQ = new QGroupBox(QStringLiteral("NXQ"), this);
    fraNXQ->setObjectName(QStringLiteral("fraNXQ"));
    fraVersioni = new QGroupBox(QStringLiteral("Versioni"), fraNXQ);
    fraVersioni->setObjectName(QStringLiteral("fraVersioni"));
    fraEcu = new QGroupBox(QStringLiteral("ECU"), fraNXQ);
    fraEcu->setObjectName(QStringLiteral("fraEcu"));
    auto* colonnaVersioni = new QVBoxLayout(fraVersioni);
    colonnaVersioni->setSpacing(0);
    for (int i = 0; i < NumeroVersioniNXQ; ++i) {
        optVer[i] = new QRadioButton(DidascaliaVersioneNXQ(i), fraVersioni);
        optVer[i]->setObjectName(QStringLiteral("optVer_%1").arg(i));
        colonnaVersioni->addWidget(optVer[i]);
        optVer[i]->installEventFilter(this);
    }
    auto* grigliaEcu = new QGridLayout(fraEcu);
    constexpr int OrdineFamiglie[NumeroFamiglieNXQ] = {3, 0, 1, 2}; // F&G TAP shown first
    for (int riga = 0; riga < NumeroFamiglieNXQ; ++riga) {
        const int i = OrdineFamiglie[riga];
        QString testo = DidascaliaFamigliaNXQ(i);
        optEcu[i] = new QRadioButton(testo.replace(u'&', QStringLiteral("&&")), fraEcu);
        optEcu[i]->setObjectName(QStringLiteral("optEcu_%1").arg(i));
        optEcu[i]->installEventFilter(this);
        txtCom[i] = new QLineEdit(fraEcu);
        txtCom[i]->setObjectName(QStringLiteral("txtCom_%1").arg(i));
        LimiteBattitura::imposto(txtCom[i], 2);
        txtCom[i]->setAlignment(Qt::AlignCenter);
        txtCom[i]->setFixedWidth(36);
        txtCom[i]->setProperty("ruolo", RuoloCom);
        txtCom[i]->setProperty("indice", i);
        txtCom[i]->installEventFilter(this);
        grigliaEcu->addWidget(optEcu[i], riga, 0);
        grigliaEcu->addWidget(txtCom[i], riga, 1);
    }
    cmdApplicaNXQ = new QPushButton(QStringLiteral("Cambia"), fraNXQ);
    cmdApplicaNXQ->setObjectName(QStringLiteral("cmdApplicaNXQ"));
    cmdApplicaNXQ->installEventFilter(this);
    grigliaEcu->addWidget(cmdApplicaNXQ, NumeroFamiglieNXQ, 0, 1, 2);
    auto* rigaNXQ = new QHBoxLayout(fraNXQ);
    rigaNXQ->addWidget(fraVersioni);
    rigaNXQ->addWidget(fraEcu);
    connect(cmdApplicaNXQ, &QPushButton::clicked, this, [this] { applicoNXQ(); });

    mostroSceltaNXQ();
}

void SeqFasato::mostroSceltaNXQ()
{
    if (!fraNXQ)
        return;
    const int v = ParametriNXQ.VersioneScelta, c = ParametriNXQ.CentralinaScelta;
    if (v >= 0 && v < NumeroVersioniNXQ)
        optVer[v]->setChecked(true);
    if (c >= 0 && c < NumeroFamiglieNXQ)
        optEcu[c]->setChecked(true);
    for (int i = 0; i < NumeroFamiglieNXQ; ++i)
        txtCom[i]->setText(QString::number(ParametriNXQ.Voci[i].PortaCom));
}

void SeqFasato::resizeEvent(QResizeEvent* evento)
{
    if (evento)
        QWidget::resizeEvent(evento);
    if (!ridimensiono_)
        return;
    // Inside the main window the page stays maximised, without a title bar.
    if (auto* sotto = qobject_cast<QMdiSubWindow*>(parentWidget()); sotto && !sotto->isMaximized()) {
        ridimensiono_ = false;
        if (!(sotto->windowFlags() & Qt::FramelessWindowHint))
            sotto->setWindowFlags(sotto->windowFlags() | Qt::FramelessWindowHint);
        sotto->showMaximized();
        ridimensiono_ = true;
    }
    avvioRidimensiono();
}

void SeqFasato::showEvent(QShowEvent* evento)
{
    QWidget::showEvent(evento);
    if (ridimensiono_ && qobject_cast<QMdiSubWindow*>(parentWidget()))
        resizeEvent(nullptr);
    // The keys start on a button in sight, never on the bare page, which
    // shows no mark: once it is laid out, the chosen function or the first.
    QTimer::singleShot(0, this, [this] { fuocoSulMenu(); });
}

void SeqFasato::changeEvent(QEvent* evento)
{
    QWidget::changeEvent(evento);
    // enabled again under an offer it opened: the keys once the guard has placed them
    if (evento->type() == QEvent::EnabledChange && isEnabled())
        QTimer::singleShot(0, this, [this] { fuocoSulMenu(); });
}

void SeqFasato::fuocoSulMenu()
{
    QWidget* f = window() ? window()->focusWidget() : nullptr;
    if (!isVisible() || !isEnabled())
        return;
    // Back from what an option opened, Qt has handed the keys to the first
    // button in the chain: they go to the option the fitter used, so Return
    // opens it again.
    if (const int n = opzionePremuta.opzione; opzionePremuta.funzione >= 0
        && opzionePremuta.funzione == StatoMenu.FunzioneCorrente && n >= 0 && n < int(Opzioni.size())
        && Opzioni[std::size_t(n)]->isVisible() && Opzioni[std::size_t(n)]->isEnabled()
        && (!f || f == this || isAncestorOf(f) || !f->isVisible() || !f->isEnabled())) {
        opzionePremuta = {};
        Opzioni[std::size_t(n)]->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (f && f != this && isAncestorOf(f))
        return;
    if (f && f != this)
        return; // another window's control
    const int scelta = StatoMenu.FunzioneCorrente;
    if (scelta >= 0 && scelta < 4 && Funzione[scelta]->isEnabled() && Funzione[scelta]->isVisible()) {
        Funzione[scelta]->setFocus(Qt::OtherFocusReason);
        return;
    }
    for (ImmagineMenu* b : Funzione)
        if (b->isEnabled() && b->isVisible()) {
            b->setFocus(Qt::OtherFocusReason);
            return;
        }
}

void SeqFasato::avvioRidimensiono()
{
    // Until the page is first seen, laying out now saves a second paint of
    // the whole window; after that, resizes are gathered into one layout.
    if (Ridimensiono && dipinta_)
        Ridimensiono->restart(10);
    else
        layout();
}

void SeqFasato::paintEvent(QPaintEvent*)
{
    dipinta_ = true;
    QPainter p(this);
    p.fillRect(rect(), Servizi().coloreSfondo());
}

void SeqFasato::layout()
{
    if (Ridimensiono)
        Ridimensiono->setEnabled(false);
    if (window() && window()->isMinimized())
        return;
    const int w = width();
    SfondoFinestre->impostoFile(QString::fromStdString(FileSfondoEdizione().string()));
    SfondoFinestre->setGeometry(0, 0, w, height());
    DisegnoBarraFunzioni();
    // the picture stands above the function bar, so that the edition's mark
    // at its bottom corner is not hidden behind the bar's buttons
    SfondoFinestre->impostoAltezzaDisegno(Funzione[0]->y());

    const bool nxq = FlagEdizione.NXQ;
    const double altezzaPrima = LogoFG->height();
    const int latoLogo = w / 4;
    const int topLogo = int(Uscita->y() / 2.0 - altezzaPrima / (nxq ? 3.5 : 2.0));
    const QRect posto(w / 2 - latoLogo / 2, topLogo, latoLogo, latoLogo);
    LogoFG->setGeometry(posto);
    LogoHLK->setGeometry(posto);
    LogoQU->setGeometry(posto);
    const int altezzaVestol = int(latoLogo * 0.23);
    LogoVestol->setGeometry(posto.x(), posto.y() + posto.height() / 2 - altezzaVestol / 2, latoLogo, altezzaVestol);

    if (nxq && !fraNXQ)
        creoSceltaNXQ();
    if (fraNXQ) {
        fraNXQ->setEnabled(nxq);
        fraNXQ->setVisible(nxq);
    }
    if (nxq) {
        fraNXQ->adjustSize();
        fraNXQ->move(w / 2 - fraNXQ->width() / 2, LogoFG->y() - fraNXQ->height());
        QPalette pal = fraNXQ->palette();
        pal.setColor(QPalette::Window, Servizi().coloreSfondo());
        fraNXQ->setPalette(pal);
        fraNXQ->setAutoFillBackground(true);
    }

    const bool marchio = FlagEdizione.KITHLK || FlagEdizione.VESTOL || FlagEdizione.QU;
    LogoFG->setVisible(!marchio);
    LogoFG->setEnabled(!marchio);
    LogoHLK->setVisible(FlagEdizione.KITHLK);
    LogoVestol->setVisible(FlagEdizione.VESTOL);
    LogoQU->setVisible(FlagEdizione.QU);

    const ImmagineMenu* sotto = FlagEdizione.VESTOL ? LogoVestol : FlagEdizione.QU ? LogoQU : LogoFG;
    Versione->setGeometry(sotto->x(), sotto->y() + sotto->height(), sotto->width(),
                          Versione->fontMetrics().height() + 6);
    Versione->raise();

    EvidenzioFunzioni(StatoMenu.FunzioneCorrente);
    CreoMenuOpzioni();
    EvidenzioOpzioni(StatoMenu.OpzioneCorrente);
}

// ---- Painter ------------------------------------------------------------------

void SeqFasato::impostoCarattereEtichetta(QLabel* etichetta, bool grande)
{
    QFont f(NomeCarattereMenu());
    f.setBold(true);
    f.setPointSize(grande ? 10 : 8);
    etichetta->setFont(f);
}

void SeqFasato::coloreEtichetta(QLabel* etichetta, std::uint32_t colore)
{
    QPalette p = etichetta->palette();
    p.setColor(QPalette::WindowText, Colore(colore));
    p.setColor(QPalette::Disabled, QPalette::WindowText, Colore(colore));
    etichetta->setPalette(p);
}

void SeqFasato::dipingoTasto(ImmagineMenu* tasto, QLabel* etichetta, bool principale, std::int16_t stato)
{
    const QString nome = NomeModelloTasto(principale, stato);
    if (nome.isEmpty())
        return;
    tasto->impostoImmagine(nome);
    // The hover pictures carry the hand pointer; the label takes the button's.
    const Qt::CursorShape cursore = stato == TastoEvidenziato ? Qt::PointingHandCursor : Qt::ArrowCursor;
    tasto->setCursor(cursore);
    if (etichetta)
        etichetta->setCursor(cursore);
}

int SeqFasato::altezzaOpzione() const
{
    return FlagEdizione.QU && !FlagEdizione.KITHLK && !FlagEdizione.VESTOL ? AltezzaTastoSecondarioQU
                                                                            : AltezzaTastoSecondario;
}

void SeqFasato::DisegnoBarraFunzioni()
{
    const FuocoNelMenu fuoco(this);
    const int w = width(), h = height();
    const std::array<std::int16_t, 4> stati = StatiBarraFunzioni();
    const double larghezza = w * 0.995 / 4;
    for (int i = 0; i < 4; ++i) {
        Funzione[i]->hide();
        LabFunzione[i]->hide();
        const QString testo = TestoLingua(Sezione, ChiaveFunzione(i));
        LabFunzione[i]->setText(testo);
        LabFunzione[i]->setProperty("Tag", EstraggoTastoRapido(testo));
        impostoCarattereEtichetta(LabFunzione[i], true);
        dipingoTasto(Funzione[i], nullptr, true, stati[i]);
        coloreEtichetta(LabFunzione[i], ColoreStato(StatoMenu.Colori[i].Tasto, stati[i]));
        Funzione[i]->setEnabled(TastiFunzioneAttivi[i]);
        const int sinistra = int(std::lround(larghezza * i));
        const int destra = int(std::lround(larghezza * (i + 1)));
        const int alto = int(h - AltezzaTastoMain * 1.1);
        Funzione[i]->setGeometry(sinistra, alto, destra - sinistra, AltezzaTastoMain);
        const int hl = LabFunzione[i]->sizeHint().height();
        LabFunzione[i]->setGeometry(sinistra, alto + AltezzaTastoMain / 2 - hl / 2, destra - sinistra, hl);
        Funzione[i]->show();
        LabFunzione[i]->show();
        LabFunzione[i]->raise();
    }
    Uscita->hide();
    LabUscita->hide();
    const int lu = Funzione[0]->width();
    Uscita->setGeometry(w / 2 - lu / 2, Funzione[0]->y() - AltezzaTastoMain, lu, AltezzaTastoMain);
    const QString testo = TestoLingua(Sezione, QStringLiteral("USCITA"));
    LabUscita->setText(testo);
    LabUscita->setProperty("Tag", EstraggoTastoRapido(testo));
    impostoCarattereEtichetta(LabUscita, true);
    const int hl = LabUscita->sizeHint().height();
    LabUscita->setGeometry(Uscita->x(), Uscita->y() + AltezzaTastoMain / 2 - hl / 2, lu, hl);
    Uscita->show();
    LabUscita->show();
    LabUscita->raise();
    mostroFunzioneScelta();
}

void SeqFasato::CreoMenuOpzioni()
{
    const FuocoNelMenu fuoco(this);
    for (int i = 0; i < 14; ++i) {
        Opzioni[i]->hide();
        LabOpzioni[i]->hide();
        LabOpzioni[i]->clear();
        LabOpzioni[i]->setProperty("Tag", QString());
        Spunto[i]->hide();
    }
    const int f = StatoMenu.FunzioneCorrente;
    if (f < 0 || f > 3)
        return;
    const double topBarra = Funzione[0]->y();
    const int w = width();
    const int ho = altezzaOpzione();
    const ColonnaOpzioni colonna = CalcoloColonnaOpzioni(f);
    for (int i = 0; i < 14; ++i) {
        const PostoOpzione& posto = colonna.posti[i];
        if (!posto.posto)
            continue;
        const MenuOpzione& o = StatoMenu.Funzioni[f].Opzioni[i];
        const QString testo = TestoLingua(Sezione, ChiaveOpzione(f, i)).trimmed();
        LabOpzioni[i]->setText(testo);
        LabOpzioni[i]->setProperty("Tag", EstraggoTastoRapido(testo));
        impostoCarattereEtichetta(LabOpzioni[i], false);

        const int larghezza = w / 4;
        const int alto = int(CentroRiga(topBarra, colonna.s, posto.riga) - ho / 2.0);
        const int sinistra = posto.colonna == 0 ? w / 6 - larghezza / 2 : w * 5 / 6 - larghezza / 2;
        Opzioni[i]->setGeometry(sinistra, alto, larghezza, ho);
        const int hl = LabOpzioni[i]->sizeHint().height();
        LabOpzioni[i]->setGeometry(sinistra, alto + ho / 2 - hl / 2, larghezza, hl);

        const std::int16_t stato = o.Abilitata ? TastoNormale : TastoDisabilitato;
        dipingoTasto(Opzioni[i], LabOpzioni[i], false, stato);
        coloreEtichetta(LabOpzioni[i], ColoreStato(StatoMenu.Colori[f].Opzioni[i], stato));
        // The file-mode column may have left the image disabled.
        Opzioni[i]->setEnabled(true);
        Opzioni[i]->setVisible(o.Visibile);
        LabOpzioni[i]->setVisible(o.Visibile);
        LabOpzioni[i]->raise();

        if (f == 1) {
            Spunto[i]->setGeometry(sinistra - LatoSpunto, alto + ho / 2 - LatoSpunto / 2, LatoSpunto, LatoSpunto);
            const bool segnata = i < 13 && StatoMenu.PagineModificate[i];
            Spunto[i]->setEnabled(true);
            Spunto[i]->setVisible(o.Visibile && segnata);
        }
    }
}

void SeqFasato::EvidenzioFunzioni(int h)
{
    const StatiFunzioni stati = CalcoloEvidenzioFunzioni(h);
    for (int i = 0; i < 4; ++i) {
        dipingoTasto(Funzione[i], LabFunzione[i], true, stati.funzioni[i]);
        coloreEtichetta(LabFunzione[i], ColoreStato(StatoMenu.Colori[i].Tasto, stati.funzioni[i]));
    }
    dipingoTasto(Uscita, LabUscita, true, stati.uscita);
    coloreEtichetta(LabUscita, ColoreStato(StatoMenu.ColoriUscita, stati.uscita));
    mostroFunzioneScelta();
}

void SeqFasato::mostroFunzioneScelta()
{
    const int f = StatoMenu.FunzioneCorrente;
    if (f < 0 || f > 3 || !StatoMenu.Funzioni[f].Abilitata)
        return;
    const QWidget* fuoco = window() ? window()->focusWidget() : nullptr;
    const bool altrove = fuoco && fuoco != this && fuoco != Funzione[f] && isAncestorOf(fuoco);
    const std::int16_t stato = altrove ? TastoNormale : TastoSelezionato;
    dipingoTasto(Funzione[f], LabFunzione[f], true, stato);
    coloreEtichetta(LabFunzione[f], ColoreStato(StatoMenu.Colori[f].Tasto, stato));
}

void SeqFasato::EvidenzioOpzioni(int h)
{
    const StatiOpzioni stati = CalcoloEvidenzioOpzioni(h);
    if (!stati.attivo)
        return;
    const int f = StatoMenu.FunzioneCorrente;
    for (int i = 0; i < 14; ++i) {
        if (stati.nascosta[i]) {
            Opzioni[i]->hide();
            LabOpzioni[i]->hide();
            Spunto[i]->hide();
        } else if (stati.stato[i] >= 0) {
            dipingoTasto(Opzioni[i], LabOpzioni[i], false, stati.stato[i]);
            coloreEtichetta(LabOpzioni[i], ColoreStato(StatoMenu.Colori[f].Opzioni[i], stati.stato[i]));
        }
    }
}

void SeqFasato::PreparoOpzioniFunzione(int f)
{
    std::array<VoceColonnaFile, 14> voci;
    if (!PreparoColonnaModoFile(f, voci))
        return;
    const int w = width();
    const int ho = altezzaOpzione();
    double y = height() - Funzione[0]->height() * 1.2;
    for (int i = 0; i < 14; ++i) {
        const VoceColonnaFile& v = voci[i];
        LabOpzioni[i]->setText(v.didascalia);
        LabOpzioni[i]->setProperty("Tag", EstraggoTastoRapido(v.didascalia));
        Opzioni[i]->setEnabled(v.attiva);
        Opzioni[i]->setVisible(v.mostrata);
        LabOpzioni[i]->setVisible(v.mostrata);
        Spunto[i]->setEnabled(v.spunto);
        Spunto[i]->setVisible(v.spunto);
        if (!v.mostrata)
            continue;
        // Left edge and width stay those of the last two-column layout; a
        // button never laid out takes the left column's.
        if (Opzioni[i]->width() <= 1)
            Opzioni[i]->setGeometry(w / 6 - w / 8, 0, w / 4, ho);
        if (Opzioni[i]->immagine().isEmpty())
            dipingoTasto(Opzioni[i], LabOpzioni[i], false, v.attiva ? TastoNormale : TastoDisabilitato);
        y -= Opzioni[i]->height() * 1.05;
        const int alto = int(y);
        Opzioni[i]->move(Opzioni[i]->x(), alto);
        Spunto[i]->move(Opzioni[i]->x() - LatoSpunto, alto + Opzioni[i]->height() / 2 - Spunto[i]->height() / 2);
        const int hl = LabOpzioni[i]->sizeHint().height();
        LabOpzioni[i]->setGeometry(Opzioni[i]->x(), alto + Opzioni[i]->height() / 2 - hl / 2, Opzioni[i]->width(), hl);
        LabOpzioni[i]->raise();
    }
}

// ---- Actions ------------------------------------------------------------------

void SeqFasato::avvioCollegamento(TipoRichiesta presenza, bool azzeroMappe)
{
    collegamentoChiesto = true;
    FineLista(Lista::Lettura);
    ImpostoListaCiclica({CreoTrama(Bytes{sid::TesterPresent})}, presenza);
    AzzeroTentativi();
    if (azzeroMappe)
        Servizi().impostoMappeLette(false);
    // The next tick, soon, initialises the link.
    EseguoSeguito(Seguito::Ricollego());
}

void SeqFasato::mostroSalvaOWL(const QString& codiceMenu, const QString& codiceOpzione)
{
    if (Servizi().mostroSalvaOWL(codiceMenu, codiceOpzione))
        AbilitoConservandoFuoco(this, false);
}

void SeqFasato::clickFunzione(int f)
{
    if (f < 0 || f > 3 || !StatoMenu.Funzioni[f].Abilitata)
        return;
    opzionePremuta = {};
    lascioAttesa(QString());
    ServiziHome& s = Servizi();
    if (s.modoFile()) {
        PreparoOpzioniFunzione(f);
        return;
    }
    const bool variatore = !s.swVariatoreScelto().isEmpty();
    const bool protetta = f == 0 || f == 3 || ((f == 1 || f == 2) && variatore);
    if (protetta && f != StatoMenu.FunzioneCorrente) {
        if (StatoMenu.MappeDaSalvare) {
            mostroSalvaOWL(QString::number(f), QString());
            return;
        }
        if (!s.mappeLette())
            s.cancelloFileTemporanei();
    }
    // a function chosen again: a lost link is told again
    RiprendoAvvisoPerdita();
    StatoMenu.FunzioneCorrente = std::int16_t(f);
    StatoMenu.OpzioneCorrente = -1;
    EvidenzioFunzioni(f);
    CreoMenuOpzioni();
    // the chosen function and the keys are one mark, not two
    if (QWidget* w = window() ? window()->focusWidget() : nullptr; w && (w == this || isAncestorOf(w)))
        Funzione[f]->setFocus(Qt::OtherFocusReason);
    if (f <= 2 && !CollegamentoAttivo() && !s.modoFile())
        avvioCollegamento(TipoRichiesta::Aggancio, true);
}

void SeqFasato::opzioneTaratura(int n)
{
    ServiziHome& s = Servizi();
    if (!CollegamentoAttivo()) {
        senzaCollegamento();
        return;
    }
    StatoMenu.OpzioneCorrente = std::int16_t(n);
    EvidenzioOpzioni(n);
    if (!s.mappeLette()) {
        // The map-read page opens the tuning page when the read ends.
        if (s.mostroLeggoOwl())
            AbilitoConservandoFuoco(this, false);
        return;
    }
    const auto& m = StatoMenu.PagineModificate;
    bool offerta = false;
    if (n == 1 || n == 2) {
        for (int j = 0; j <= 12; ++j)
            offerta = offerta || (j != n && m[j]);
    } else {
        offerta = m[1] || m[2] || (m[9] && n != 9);
    }
    if (offerta && (!s.lockHard() || FlagEdizione.RVM)) {
        mostroSalvaOWL(QStringLiteral("1"), QString::number(n));
        return;
    }
    s.aproPaginaTaratura(n);
}

void SeqFasato::clickOpzione(int n)
{
    const int f = StatoMenu.FunzioneCorrente;
    if (f < 0 || f > 3 || n < 0 || n > 13)
        return;
    const MenuOpzione& o = StatoMenu.Funzioni[f].Opzioni[n];
    ServiziHome& s = Servizi();
    // Chosen while the link its column asked for comes up, up to the
    // identification: greyed only because the ECU is not yet known, it waits
    // for it and opens then, or says why not.
    // (A utility with the link down starts the link itself, below.)
    if (collegamentoChiesto && vuoleCentralina(f, n) && o.Visibile && !s.modoFile() && !centralinaPronta()
        && StatoMenu.Funzioni[f].Abilitata && (f <= 2 || CollegamentoAttivo())) {
        opzionePremuta = {f, n};
        attendoCentralina(f, n);
        return;
    }
    if (!o.Abilitata)
        return;
    opzionePremuta = {f, n};
    lascioAttesa(QString());
    if (!s.swVariatoreScelto().isEmpty()) {
        clickFunzione(0);
        return;
    }
    const bool collegato = CollegamentoAttivo();
    const bool modoFile = s.modoFile();
    switch (f) {
    case 0:
        if ((n == 0 || n == 1) && !modoFile && !collegato) {
            senzaCollegamento();
        } else if (n == 0 && !modoFile) {
            StatoMenu.OpzioneCorrente = 0;
            s.eseguoSceltaOpzioni(0);
        } else if (n == 1 && !modoFile && !IdentificazioneInAttesa()) {
            StatoMenu.OpzioneCorrente = 1;
            s.avvioProceduraGuidata();
        }
        break;
    case 1:
        if (n <= 12)
            opzioneTaratura(n);
        break;
    case 2:
        StatoMenu.OpzioneCorrente = std::int16_t(n);
        if (n == 0) {
            if (collegato)
                s.mostroPagina(Pagina::VisInf);
            else
                senzaCollegamento();
        } else if (n == 1) {
            // the offer knows the test was asked for, to open it once it has its answer
            if (StatoMenu.MappeDaSalvare)
                mostroSalvaOWL(QStringLiteral("2"), QStringLiteral("1"));
            else if (collegato)
                s.mostroPagina(Pagina::TestAttuatori);
            else
                senzaCollegamento();
        } else if (n == 2) {
            if (collegato)
                s.mostroPagina(Pagina::VisualDati);
            else
                senzaCollegamento();
        } else if (n == 3) {
            if (!collegato) {
                senzaCollegamento();
                break;
            }
            if (s.codiceSoftware().trimmed().isEmpty())
                break;
            if (StatoMenu.MappeDaSalvare)
                mostroSalvaOWL(QStringLiteral("2"), QString());
            else if (s.mappeLette())
                s.mostroPagina(Pagina::Diagnostica);
            else if (s.mostroLeggoOwl())
                AbilitoConservandoFuoco(this, false);
        }
        break;
    case 3: {
        const auto pagina = PaginaOpzioneUtilita(n);
        // An option whose page is not in this program leaves the link alone.
        if (!pagina || !s.paginaCostruita(*pagina))
            break;
        if (n >= 2) {
            FermoComunicazione();
            s.mostroPagina(*pagina);
            break;
        }
        if (modoFile) {
            FermoComunicazione();
            break;
        }
        if (collegato) {
            s.mostroPagina(*pagina);
        } else {
            CodaRichieste(Lista::Lettura).chiudo();
            avvioCollegamento(TipoRichiesta::Presenza, false);
            attendoCentralina(f, n);
        }
        break;
    }
    default: break;
    }
}

void SeqFasato::senzaCollegamento()
{
    // The link this column asked for is coming up: the option waits for it
    // and the status line says so, instead of a refusal the fitter did not cause.
    if (collegamentoChiesto && !Servizi().modoFile() && opzionePremuta.funzione == StatoMenu.FunzioneCorrente
        && opzionePremuta.funzione >= 0 && opzionePremuta.funzione <= 2) {
        attendoCentralina(opzionePremuta.funzione, opzionePremuta.opzione);
        return;
    }
    opzionePremuta = {}; // nothing opened: the keys stay where they are
    MostroMessaggio(TestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("OPZIONE_SENZA_COLLEGAMENTO")), stile::Avviso,
                    TestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("TITOLO_1")));
}

void SeqFasato::attendoCentralina(int f, int n)
{
    const bool nuova = opzioneInAttesa.funzione < 0;
    opzioneInAttesa = {f, n};
    notaNonAperta.clear();
    if (nuova)
        inizioAttesa = {Tentativi(), FormCaricata(Pagina::OutAgganci)};
    if (FinestraPrincipale* w = Finestra())
        w->scrivoStato(FinestraPrincipale::Campo::Segnalazione1, TestoSegnalazioni("OPZIONE_IN_ATTESA"));
    if (AttesaOpzione)
        AttesaOpzione->setEnabled(true);
}

void SeqFasato::lascioAttesa(const QString& motivo)
{
    const auto scelta = std::exchange(opzioneInAttesa, {});
    FinestraPrincipale* w = Finestra();
    const QString nota = std::exchange(notaNonAperta, {});
    if (AttesaOpzione)
        AttesaOpzione->setEnabled(false);
    if (!w)
        return;
    const QString riga = w->testoStato(FinestraPrincipale::Campo::Segnalazione1);
    if (scelta.funzione >= 0 && !motivo.isEmpty()) {
        notaNonAperta = TestoOpzioneNonAperta(scelta.funzione, scelta.opzione, motivo);
        w->scrivoStato(FinestraPrincipale::Campo::Segnalazione1, notaNonAperta);
        // while the link is down the words stay
        if (AttesaOpzione && !CollegamentoAttivo())
            AttesaOpzione->setEnabled(true);
    } else if ((scelta.funzione >= 0 && riga == TestoSegnalazioni("OPZIONE_IN_ATTESA")) || (!nota.isEmpty() && riga == nota)) {
        w->scrivoStato(FinestraPrincipale::Campo::Segnalazione1, QString());
    }
}

QString TestoOpzioneNonAperta(int funzione, int opzione, const QString& motivo)
{
    QString nome = TestoLingua(Sezione, ChiaveOpzione(funzione, opzione)).trimmed();
    nome.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(u'&').replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return TestoSegnalazioni("OPZIONE_NON_APERTA").arg(nome, motivo);
}

void SeqFasato::controlloAttesa()
{
    if (opzioneInAttesa.funzione < 0) {
        // the words of an option that did not open, until the link is up
        FinestraPrincipale* w = Finestra();
        if (notaNonAperta.isEmpty() || !w || CollegamentoAttivo()) {
            // the link they spoke of is back: they go with it
            if (w && !notaNonAperta.isEmpty() && w->testoStato(FinestraPrincipale::Campo::Segnalazione1) == notaNonAperta)
                w->scrivoStato(FinestraPrincipale::Campo::Segnalazione1, QString());
            notaNonAperta.clear();
            if (AttesaOpzione)
                AttesaOpzione->setEnabled(false);
        } else if (w->testoStato(FinestraPrincipale::Campo::Segnalazione1).isEmpty()) {
            // each attempt clears the field; what the ECU writes there once it
            // answers (its identification) is never written over
            w->scrivoStato(FinestraPrincipale::Campo::Segnalazione1, notaNonAperta);
        }
        return;
    }
    if (centralinaPronta()) {
        apriInAttesa();
        return;
    }
    // the link given up: the lost-link page opened, or as many attempts failed
    const bool avviso = FormCaricata(Pagina::OutAgganci);
    if ((avviso && !inizioAttesa.avviso)
        || Tentativi() - inizioAttesa.tentativi >= TentativiPerCollegamentoPerso) {
        const QString porta = TestoErrorePortaBreve();
        lascioAttesa(porta.isEmpty() ? TestoSegnalazioni("OPZIONE_NON_APERTA_SILENZIO") : porta);
        return;
    }
    inizioAttesa.avviso = avviso;
    // each attempt clears the status line's second field: the words come back,
    // never over the ECU's identification once it answers
    if (FinestraPrincipale* w = Finestra(); w && w->testoStato(FinestraPrincipale::Campo::Segnalazione1).isEmpty())
        w->scrivoStato(FinestraPrincipale::Campo::Segnalazione1, TestoSegnalazioni("OPZIONE_IN_ATTESA"));
}

void SeqFasato::apriInAttesa()
{
    const auto scelta = opzioneInAttesa;
    if (scelta.funzione < 0 || !centralinaPronta())
        return;
    const int f = StatoMenu.FunzioneCorrente;
    const bool offerta = f == scelta.funzione && f >= 0 && f <= 3 && StatoMenu.Funzioni[f].Abilitata
        && StatoMenu.Funzioni[f].Opzioni[scelta.opzione].Abilitata && StatoMenu.Funzioni[f].Opzioni[scelta.opzione].Visibile;
    if (!offerta) {
        lascioAttesa(TestoSegnalazioni("OPZIONE_NON_APERTA_NEGATA"));
        return;
    }
    // The session follows the identification, and its start draws the menu
    // anew with no option current: the option opens then, or a map read it
    // starts would end with no page to open.
    if (AttesaSessione())
        return;
    collegamentoChiesto = false;
    lascioAttesa(QString());
    // opened as the fitter's own choice, once the menu the link drew is in place
    QTimer::singleShot(0, this, [this, n = scelta.opzione, f] {
        if (StatoMenu.FunzioneCorrente == f)
            clickOpzione(n);
    });
}

void SeqFasato::clickUscita()
{
    ServiziHome& s = Servizi();
    const int f = StatoMenu.FunzioneCorrente;
    if (!s.modoFile() && (f == 1 || f == 2) && (StatoMenu.MappeDaSalvare || StatoMenu.DiagnosiModificata)) {
        StatoMenu.OpzioneCorrente = -1;
        // The save-map page ends the program once the user has decided.
        mostroSalvaOWL(QStringLiteral("99"), QString());
        return;
    }
    s.terminoProgramma();
}

void SeqFasato::uscitaDaTastiera()
{
    const QString titolo = TestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("TITOLO_1"));
    if (Servizi().domandaSiNo(TestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("SEGNALAZIONE_50")), titolo))
        clickUscita();
}

void SeqFasato::aproInformazioni()
{
    opzionePremuta = {}; // About gives the keys back to the logo
    if (Servizi().mostroPaginaSopra(Pagina::Infor))
        AbilitoConservandoFuoco(this, false);
}

void SeqFasato::lascioModoFile()
{
    ServiziHome& s = Servizi();
    s.impostoModoFile(false);
    s.informazione(TestoLingua(Sezione, QStringLiteral("MODALITA.0")),
                   TestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("TITOLO_1")));
    if (FinestraPrincipale* f = Finestra())
        f->impostoTitolo(TestoLingua(QStringLiteral("MDISEQF"), ChiaveTitoloEdizione(false)));
    AbilitoFunzioniMenu();
    // The menu shows the reset: no function current, the column empty.
    DisegnoBarraFunzioni();
    EvidenzioFunzioni(-1);
    CreoMenuOpzioni();
}

bool SeqFasato::tastoPremuto(int tasto, Qt::KeyboardModifiers modificatori)
{
    const Qt::KeyboardModifiers m =
        modificatori & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (m == Qt::NoModifier && tasto >= Qt::Key_F1 && tasto <= Qt::Key_F4) {
        const int k = tasto - Qt::Key_F1;
        if (Funzione[k]->isEnabled())
            clickFunzione(k);
        return true;
    }
    if (m == Qt::NoModifier && tasto == Qt::Key_Escape) {
        uscitaDaTastiera();
        return true;
    }
    if (m == Qt::ShiftModifier && tasto >= Qt::Key_F1 && tasto <= Qt::Key_F12) {
        const int k = tasto - Qt::Key_F1;
        if (Opzioni[k]->isEnabled())
            clickOpzione(k);
        return true;
    }
    if ((m == Qt::ControlModifier || m == (Qt::ControlModifier | Qt::AltModifier)) && tasto == Qt::Key_F5) {
        if (Servizi().modoFile())
            lascioModoFile();
        return true;
    }
    if (m == Qt::AltModifier && tasto >= Qt::Key_A && tasto <= Qt::Key_Z) {
        cercoAcceleratore(QString(QChar(u'A' + (tasto - Qt::Key_A))));
        return true;
    }
    return false;
}

void SeqFasato::cercoAcceleratore(const QString& lettera)
{
    for (int i = 0; i < 4; ++i) {
        if (tag(LabFunzione[i]) == lettera) {
            if (Funzione[i]->isEnabled())
                clickFunzione(i);
            return;
        }
    }
    if (tag(LabUscita) == lettera) {
        uscitaDaTastiera();
        return;
    }
    for (int i = 0; i < 14; ++i) {
        if (tag(LabOpzioni[i]) == lettera) {
            if (Opzioni[i]->isEnabled())
                clickOpzione(i);
            return;
        }
    }
}

// ---- NXQ edition selector -------------------------------------------------------

void SeqFasato::applicoNXQ()
{
    ServiziHome& s = Servizi();
    FermoComunicazione();
    s.chiudoPorta();
    StatoMenu.FunzioneCorrente = -1;
    StatoMenu.OpzioneCorrente = -1;
    for (int i = 0; i < 14; ++i) {
        Opzioni[i]->hide();
        LabOpzioni[i]->hide();
        Spunto[i]->hide();
        LabOpzioni[i]->clear();
        LabOpzioni[i]->setProperty("Tag", QString());
    }
    for (int i = 0; i < NumeroFamiglieNXQ; ++i) {
        if (optEcu[i]->isChecked()) {
            ParametriNXQ.CentralinaScelta = i;
            break;
        }
    }
    for (int i = 0; i < NumeroVersioniNXQ; ++i) {
        if (optVer[i]->isChecked()) {
            ParametriNXQ.VersioneScelta = i;
            break;
        }
    }
    ImpostoFlagVersioneNXQ(ParametriNXQ.VersioneScelta);
    if (FinestraPrincipale* f = Finestra())
        f->impostoTitolo(TestoLingua(QStringLiteral("MDISEQF"), ChiaveTitoloEdizione(false)));
    ImpostoNomiFileEdizione();
    s.impostoAspettoEdizione();
    AzzeroIdentificazioneCentralina();
    s.inizializzoVariabiliGlobali();
    s.inizializzoTabellaPID();
    update();
    avvioRidimensiono();
}

void SeqFasato::lascioCasellaCom(int famiglia)
{
    if (famiglia < 0 || famiglia >= NumeroFamiglieNXQ)
        return;
    if (!MemorizzoPortaNXQ(famiglia, txtCom[famiglia]->text()))
        txtCom[famiglia]->setText(QString::number(ParametriNXQ.Voci[famiglia].PortaCom));
}

// ---- Events -------------------------------------------------------------------

bool SeqFasato::eventFilter(QObject* oggetto, QEvent* evento)
{
    auto* w = qobject_cast<QWidget*>(oggetto);
    if (!w)
        return false;
    const QEvent::Type tipo = evento->type();
    // seen: the opaque background in front of the page paints, not the page
    if (tipo == QEvent::Paint)
        dipinta_ = true;
    // Only keys, focus and the mouse concern the page: the many other events
    // of its controls (polish, resize, paint...) pass without a look at their
    // roles, each a search of the control's properties by name.
    if (tipo != QEvent::KeyPress && tipo != QEvent::FocusOut && tipo != QEvent::FocusIn && tipo != QEvent::MouseMove
        && tipo != QEvent::MouseButtonPress && tipo != QEvent::MouseButtonRelease)
        return false;
    if (tipo == QEvent::FocusIn || tipo == QEvent::FocusOut)
        mostroFunzioneScelta();
    if (tipo == QEvent::FocusIn)
        return false;
    const int ruolo = w->property("ruolo").toInt();
    const int i = w->property("indice").toInt();

    if (evento->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(evento);
        // The page sees the keys before its controls.
        if (tastoPremuto(k->key(), k->modifiers()))
            return true;
        const bool premo = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Space;
        if (premo && (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier
            && (ruolo == RuoloFunzione || ruolo == RuoloOpzione || ruolo == RuoloUscita || ruolo == RuoloLogo)) {
            if (w->isEnabled() && !TastoRipetuto(k)) {
                if (ruolo == RuoloFunzione)
                    clickFunzione(i);
                else if (ruolo == RuoloOpzione)
                    clickOpzione(i);
                else if (ruolo == RuoloLogo)
                    aproInformazioni();
                else
                    uscitaDaTastiera();
            }
            return true;
        }
        if (ruolo == RuoloCom && k->key() != Qt::Key_Tab && k->key() != Qt::Key_Backtab && !k->text().isEmpty()) {
            switch (FiltroTastoCom(k->key(), k->text())) {
            case TastoCom::Accetto: return false;
            case TastoCom::Ingoio: return true;
            case TastoCom::Svuoto: txtCom[i]->clear(); return true;
            case TastoCom::Avanti: focusNextChild(); return true;
            }
        }
        return false;
    }
    if (evento->type() == QEvent::FocusOut && ruolo == RuoloCom) {
        lascioCasellaCom(i);
        return false;
    }
    const bool mouse = evento->type() == QEvent::MouseMove || evento->type() == QEvent::MouseButtonPress
                       || evento->type() == QEvent::MouseButtonRelease;
    if (!mouse || ruolo == 0)
        return false;
    // An image that is not enabled raises no events of its own.
    if (!w->isEnabled())
        return false;
    auto* m = static_cast<QMouseEvent*>(evento);

    if (evento->type() == QEvent::MouseMove) {
        switch (ruolo) {
        case RuoloFunzione:
        case RuoloLabFunzione: EvidenzioFunzioni(i); break;
        case RuoloOpzione:
        case RuoloLabOpzione:
            EvidenzioFunzioni(-1);
            EvidenzioOpzioni(i);
            break;
        case RuoloUscita: EvidenzioFunzioni(FunzioneUscita); break;
        case RuoloLogo:
        case RuoloSfondo:
            EvidenzioFunzioni(-1);
            EvidenzioOpzioni(-1);
            break;
        default: break;
        }
        return false;
    }
    if (evento->type() == QEvent::MouseButtonPress) {
        if (ruolo == RuoloLabUscita)
            EvidenzioFunzioni(FunzioneUscita);
        else if (ruolo == RuoloSpunto || ruolo == RuoloVersione) {
            EvidenzioFunzioni(-1);
            EvidenzioOpzioni(-1);
        }
        return false;
    }
    // A click is a left button released over the control.
    if (m->button() != Qt::LeftButton || !w->rect().contains(m->position().toPoint()))
        return false;
    switch (ruolo) {
    case RuoloFunzione:
    case RuoloLabFunzione: clickFunzione(i); return true;
    case RuoloOpzione:
    case RuoloLabOpzione: clickOpzione(i); return true;
    case RuoloUscita:
    case RuoloLabUscita: clickUscita(); return true;
    case RuoloLogo: aproInformazioni(); return true;
    default: return false;
    }
}

// ---- Registration ---------------------------------------------------------------

void RidisegnoMenuHome()
{
    if (SeqFasato* p = paginaCaricata) {
        p->DisegnoBarraFunzioni();
        p->EvidenzioFunzioni(StatoMenu.FunzioneCorrente);
        p->CreoMenuOpzioni();
        p->EvidenzioOpzioni(StatoMenu.OpzioneCorrente);
        if (centralinaPronta()) {
            if (opzioneInAttesa.funzione >= 0)
                p->apriInAttesa();
            // the link the column asked for is there, once no option waits for its session
            if (opzioneInAttesa.funzione < 0)
                collegamentoChiesto = false;
        }
    }
}

void AzzeroMemoriaMenuHome()
{
    opzionePremuta = {};
    opzioneInAttesa = {};
    inizioAttesa = {};
    notaNonAperta.clear();
    collegamentoChiesto = false;
}

void RegistroPaginaHome()
{
    AzzeroMemoriaMenuHome();
    RegistroPagine::istanza().registro(Pagina::SeqFasato, [] { return new SeqFasato; });
}

void MostroLogoHome()
{
    if (SeqFasato* p = paginaCaricata)
        p->avvioRidimensiono();
}

void AbbandonoLetturaMappaHome()
{
    FineLista(Lista::Scrittura);
    StatoMenu.OpzioneCorrente = -1;
    RegistroPagine::istanza().scarico(Pagina::LeggoOwl);
    if (SeqFasato* p = paginaCaricata) {
        AbilitoConservandoFuoco(p, true);
        p->DisegnoBarraFunzioni();
    }
}

} // namespace gasecu
