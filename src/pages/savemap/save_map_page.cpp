/*
 * Draws the save-map page and passes what the user does on it to controllore_, which decides; the
 * answer comes back through the VistaSalvaOWL methods, which show texts, buttons, bar and focus.
 * The constructor builds the widgets first, then opens the controller, then lays the page out, and
 * that order has to stay. Page keys come in by several routes that all end in tastoPagina().
 * Status blocks from the ECU arrive through bloccoMemorizzato(), and unloading or destroying the
 * page closes the controller.
 */
#include "pages/savemap/save_map_page.h"
#include "pages/savemap/save_map_recovery.h"
#include "pages/savemap/save_map_continuations.h"
#include "link/wire.h"

#include "shell/host.h"
#include "shell/language.h"
#include "shell/questions.h"
#include "shell/focus_order.h"
#include "shell/ui.h"

#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

namespace gasecu {

namespace {
// Serves both as the page's object name and as the language section its texts are read from, so
// renaming it loses the captions.
const QString Sezione = QStringLiteral("SalvaOWL");
const QColor BluScuro(0, 0, 128);

QString testo(const QString& chiave) { return LeggoTestoLingua(Sezione, chiave); }
QString tasti(const char* chiave) { return LeggoTestoLingua(QStringLiteral("TASTI"), QString::fromLatin1(chiave)); }

// Changes only the WindowText role on a copy of the widget's palette; its other colours stay as
// they were.
void coloro(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    w->setPalette(p);
}
} // namespace

// The controller takes the page as its view before any widget exists, so nothing here may make it
// call back until apro() near the end.
SalvaOWL::SalvaOWL(QWidget* genitore) : QWidget(genitore), controllore_(*this)
{
    setObjectName(Sezione);
    ImpostoColoreSfondo(this);
    setWindowIcon(IconaEdizione());
    resize(Twip(11520), Twip(8000));
    PosizionoFormPasso(this, StatoProceduraGuidata.ProceduraGuidata);

    sfondo_ = CreoEtichetta(this, QStringLiteral("SfondoFinestre"));
    ImpostoSfondoFinestra(sfondo_);
    sfondo_->lower();

    QFont grassetto = font();
    grassetto.setBold(true);

    collegoControllore(controllore_);
    creoAlbero(this);
    // Page Up, Page Down and Escape are the page's, whichever control has the
    // focus; Return presses the focused button (OK on the result).
    TastiPrimaDeiControlli(this, [this](QKeyEvent* e) {
        return tastoPagina(e->key(), e->modifiers()) || InvioPremeIlPulsante(this, e);
    });

    for (int i = 0; i < 4; ++i) {
        QLabel* l = CreoEtichetta(this, QStringLiteral("LabSF_%1").arg(i));
        l->setText(testo(QStringLiteral("LABSF.") + QString::number(i)));
        coloro(l, BluScuro);
        LabSF[std::size_t(i)] = l;
        QLabel* d = CreoEtichetta(this, QStringLiteral("DuePunti_%1").arg(i));
        d->setText(QStringLiteral(":"));
        coloro(d, BluScuro);
        DuePunti[std::size_t(i)] = d;
    }
    creoCampi(this);
    LabListaBLN1 = CreoEtichetta(this, QStringLiteral("LabListaBLN1"));
    LabListaBLN1->setText(testo(QStringLiteral("MAPPE_CARTELLA")));
    coloro(LabListaBLN1, BluScuro);
    // Takes the fifth caption text but stays out of the LabSF array, so its width does not count
    // when dispongo() sizes the caption column.
    LabAlbero = CreoEtichetta(this, QStringLiteral("LabSF_4"));
    LabAlbero->setText(testo(QStringLiteral("LABSF.4")));
    coloro(LabAlbero, BluScuro);
    // Enter moves on from the folder names; in the file name it does nothing.
    for (QLineEdit* c : {NomeMarca, NomeModello, NomeCentralina})
        connect(c, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
    coloro(LabEste, Qt::black);
    ListaBLN1->installEventFilter(this);

    // Read from the global state because the controller learns its own mode only in apro(),
    // further down.
    const bool guidata = StatoProceduraGuidata.ProceduraGuidata;
    SalvaF = pulsante(QStringLiteral("SalvaF"), tasti("SALVA"));
    connect(SalvaF, &QPushButton::clicked, this, [this] { controllore_.salvo(); });
    // it programs the ECU with the map saved: the keys never land on it by themselves
    SegnoControlloDistruttivo(SalvaF);
    NoF = pulsante(QStringLiteral("NoF"), tasti("NO"));
    connect(NoF, &QPushButton::clicked, this, [this] { controllore_.rifiuto(); });
    EsciF = pulsante(QStringLiteral("EsciF"), guidata ? tasti("ESCI") : tasti("ANNULLA"));
    EsciF->setToolTip(QStringLiteral("ESC"));
    connect(EsciF, &QPushButton::clicked, this, [this] { controllore_.esciF(); });
    Esci = pulsante(QStringLiteral("Esci"), tasti("ESCI"));
    Esci->setToolTip(QStringLiteral("ESC"));
    connect(Esci, &QPushButton::clicked, this, [this] { controllore_.esci(); });
    TastoOK = pulsante(QStringLiteral("TastoOK"), tasti("OK"));
    connect(TastoOK, &QPushButton::clicked, this, [this] { controllore_.ok(); });
    AvantiTar = pulsante(QStringLiteral("AvantiTar"), tasti("AVANTI"));
    AvantiTar->setToolTip(QStringLiteral("PgUp"));
    connect(AvantiTar, &QPushButton::clicked, this, [this] { controllore_.avanti(); });
    IndietroTar = pulsante(QStringLiteral("IndietroTar"), tasti("INDIETRO"));
    IndietroTar->setToolTip(QStringLiteral("PgDn"));
    connect(IndietroTar, &QPushButton::clicked, this, [this] { controllore_.indietro(); });
    for (QPushButton* b : {Esci, TastoOK, AvantiTar, IndietroTar})
        b->hide();

    CancellaErrori = new QCheckBox(testo(QStringLiteral("CANCELLAERRORI.CAPTION")), this);
    CancellaErrori->setObjectName(QStringLiteral("CancellaErrori"));
    // cancellaErrori() reads the tick even while the box is hidden, so the answer is yes until the
    // user clears it.
    CancellaErrori->setChecked(true);
    coloro(CancellaErrori, BluScuro);
    CancellaErrori->hide();
    CancellaErrori->setEnabled(false);

    BarraPercentuale = new QProgressBar(this);
    BarraPercentuale->setObjectName(QStringLiteral("BarraPercentuale"));
    BarraPercentuale->setRange(0, 100);
    BarraPercentuale->hide();

    // Walks the addresses of the two members so that each label is stored in its own field;
    // comparing the address also picks the object name.
    for (QLabel** l : {&Segnalazione, &Segnalazione1}) {
        *l = CreoEtichetta(this, l == &Segnalazione ? QStringLiteral("Segnalazione") : QStringLiteral("Segnalazione1"));
        (*l)->setAlignment(Qt::AlignCenter);
        (*l)->setWordWrap(true);
        (*l)->setFont(grassetto);
        coloro(*l, Qt::black);
    }
    // Never shown: these two only hold the names of the interrupted action, written by
    // azioneInterrotta().
    LabMenu = CreoEtichetta(this, QStringLiteral("LabMenu"));
    OpzMenu = CreoEtichetta(this, QStringLiteral("OpzMenu"));
    LabMenu->hide();
    OpzMenu->hide();

    // With the filter on the buttons too, eventFilter() sees Page Up, Page Down and Escape before
    // the focused button does.
    for (QWidget* w : {static_cast<QWidget*>(SalvaF), static_cast<QWidget*>(NoF), static_cast<QWidget*>(EsciF),
                       static_cast<QWidget*>(Esci), static_cast<QWidget*>(TastoOK), static_cast<QWidget*>(AvantiTar),
                       static_cast<QWidget*>(IndietroTar), static_cast<QWidget*>(CancellaErrori)})
        w->installEventFilter(this);

    // Must follow the creation of every widget: the controller answers through methods such as
    // mostroAlbero() and tasto(), which use these pointers unchecked.
    controllore_.apro();
    dispongo(); // the layout depends on the mode the opening found
}

// Also runs after alloScaricamento() has closed the controller, so chiudo() has to bear a second
// call. The child widgets still exist here, since QWidget deletes them only after this body.
SalvaOWL::~SalvaOWL() { controllore_.chiudo(); }

QPushButton* SalvaOWL::pulsante(const QString& nome, const QString& didascalia)
{
    auto* b = new QPushButton(didascalia, this);
    b->setObjectName(nome);
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
    return b;
}

// Any value without a case of its own gives IndietroTar, so the result is never left undefined.
QPushButton* SalvaOWL::pulsanteDi(Tasto t) const
{
    switch (t) {
    case Tasto::SalvaF:
        return SalvaF;
    case Tasto::NoF:
        return NoF;
    case Tasto::EsciF:
        return EsciF;
    case Tasto::Esci:
        return Esci;
    case Tasto::TastoOK:
        return TastoOK;
    case Tasto::AvantiTar:
        return AvantiTar;
    case Tasto::IndietroTar:
    default:
        return IndietroTar;
    }
}

// Places everything from the page's current size. Esci's row is fixed first, the message rows are
// stacked upwards from it, and the tree takes the height left over; each step reads geometry set
// by an earlier one, so the order matters.
void SalvaOWL::dispongo()
{
    const int w = width(), h = height();
    sfondo_->setGeometry(0, 0, w, h);
    const bool guidata = controllore_.guidata();
    // the row where every page of the guided set-up has it
    DispongoTastiGuidati(this, Esci, IndietroTar, EsciF, AvantiTar);
    const int bw = Esci->width(), bh = Esci->height();
    const int y = Esci->y();
    // NoF and TastoOK lie exactly on Esci, so no two of the three may be visible together or one
    // would cover the other.
    NoF->setGeometry(Esci->geometry());
    TastoOK->setGeometry(Esci->geometry());
    if (guidata) {
        SalvaF->setGeometry(Esci->x() + int(bw * 1.2), y, bw, bh);
        // a step's row reads Back, Exit, Save: Tab the same way
        QWidget::setTabOrder(IndietroTar, EsciF);
        QWidget::setTabOrder(EsciF, SalvaF);
    } else {
        // Outside the guided set-up the row reads Save, No, Cancel around Esci's place. With
        // buttons 100 wide the step is 120, which leaves a gap of 20.
        SalvaF->setGeometry(Esci->x() - int(bw * 1.2), y, bw, bh);
        EsciF->setGeometry(Esci->x() + int(bw * 1.2), y, bw, bh);
    }

    // From the bottom up: progress bar, the two message lines, the fields.
    const int riga = Twip(500), rh = Twip(315);
    BarraPercentuale->setGeometry((w - Twip(6000)) / 2, y - riga, Twip(6000), Twip(300));
    Segnalazione->setGeometry(Twip(120), BarraPercentuale->y() - Twip(700), w - Twip(240), Twip(650));
    Segnalazione1->setGeometry(Twip(120), Segnalazione->y() - Twip(700), w - Twip(240), Twip(650));
    CancellaErrori->setGeometry(Twip(120), Segnalazione1->y() - Twip(360), w / 2, rh);

    const int alberoW = Twip(6000);
    const int x = (w - alberoW) / 2;
    // Four rows of fields: three steps of 500 twips plus the height of the last, 315, make 1815.
    const int campiH = 3 * riga + rh;
    // the tree under its caption; the map list's caption stands in a row of
    // its own above the fields
    const int alberoH =
        std::max(Twip(900), CancellaErrori->y() - Twip(120) - campiH - rh - Twip(240) - Twip(120) - rh);
    // The height subtracts, besides the fields, the tree's caption, the row for the list's caption
    // and the gaps, leaving 120 twips above the check box. On a very low page the floor of 900
    // wins and the fields slide down over the rows below.
    LabAlbero->setGeometry(x, Twip(120), alberoW, rh);
    LMappe->setGeometry(x, Twip(120) + rh, alberoW, alberoH);
    // The captions' width by the language in use; the boxes take what is left
    // beside the map list.
    int etW = Twip(1000);
    for (QLabel* l : LabSF)
        etW = std::max(etW, l->sizeHint().width() + Twip(30));
    const int dpW = Twip(120), listaW = Twip(1500), esteW = Twip(900);
    // With the narrowest captions, 1000 twips, a box gets 6000 - 1000 - 120 - 900 - 1500 - 120 =
    // 2360. Captions wider than 2160 bring it to the floor of 1200, and the row then runs into the
    // list.
    const int casW = std::max(Twip(1200), alberoW - etW - dpW - esteW - listaW - Twip(120));
    QLineEdit* caselle[] = {NomeMarca, NomeModello, NomeCentralina, NomeOwlMod};
    int yc = LMappe->y() + alberoH + Twip(240) + rh;
    for (int i = 0; i < 4; ++i, yc += riga) {
        LabSF[std::size_t(i)]->setGeometry(x, yc, etW, rh);
        DuePunti[std::size_t(i)]->setGeometry(x + etW, yc, dpW, rh);
        caselle[i]->setGeometry(x + etW + dpW, yc, casW, rh);
    }
    LabEste->setGeometry(NomeOwlMod->x() + casW + Twip(60), NomeOwlMod->y(), esteW, rh);
    ListaBLN1->setGeometry(x + alberoW - listaW, NomeMarca->y(), listaW, campiH);
    // May be wider than the list it heads, so that a long translation is not cut.
    LabListaBLN1->setGeometry(ListaBLN1->x(), ListaBLN1->y() - rh,
                              std::max(listaW, LabListaBLN1->sizeHint().width()), rh);
}

// The resize() in the constructor does not get here at once: Qt holds the event of a hidden widget
// until it is shown, when the widgets dispongo() needs exist.
void SalvaOWL::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    dispongo();
}

void SalvaOWL::mostroAlbero(const AlberoMappe& albero) { mostroAlberoMappe(albero); }

void SalvaOWL::selezionoNodo(int indice) { selezionoNodoAlbero(indice); }

void SalvaOWL::mostroCampi(const CampiMappa& campi) { mostroCampiMappa(campi); }

// The boxes turn read-only instead of disabled, so their text can still be selected and copied.
// bloccoLista wins over abilitata for the list; with both false the list is disabled but stays
// shown or hidden as it was.
void SalvaOWL::abilitoScelta(bool abilitata, bool bloccoLista)
{
    LMappe->setEnabled(abilitata);
    for (QLineEdit* c : {NomeMarca, NomeModello, NomeCentralina, NomeOwlMod})
        c->setReadOnly(!abilitata);
    ListaBLN1->setEnabled(abilitata);
    if (bloccoLista)
        ListaBLN1->hide();
    else if (abilitata)
        ListaBLN1->show();
    // isVisibleTo() and not isVisible(): while the page itself is not yet on screen, as during
    // apro(), isVisible() is false for every child and the caption would be hidden.
    LabListaBLN1->setVisible(ListaBLN1->isVisibleTo(this));
}

void SalvaOWL::segnalazione(Riga riga, const QString& t)
{
    (riga == Riga::Segnalazione ? Segnalazione : Segnalazione1)->setText(t);
}

void SalvaOWL::tasto(Tasto t, bool abilitato, bool visibile)
{
    QPushButton* b = pulsanteDi(t);
    b->setEnabled(abilitato);
    b->setVisible(visibile);
}

void SalvaOWL::barra(bool visibile, bool abilitata, int valore)
{
    // QProgressBar ignores a value outside its range and keeps the old one; clamped, 130 shows as
    // 100.
    BarraPercentuale->setValue(std::clamp(valore, 0, 100));
    BarraPercentuale->setEnabled(abilitata);
    BarraPercentuale->setVisible(visibile);
}

void SalvaOWL::abilito(bool abilitata) { AbilitoConservandoFuoco(this, abilitata); }

void SalvaOWL::inizioProcesso() { InizioProcessoPagina(this); }

void SalvaOWL::fineProcesso()
{
    if (ProcessoInCorso(this))
        FineProcessoPagina(this);
}

void SalvaOWL::fuoco(Fuoco dove)
{
    QWidget* w = dove == Fuoco::NomeOwlMod ? static_cast<QWidget*>(NomeOwlMod)
        : dove == Fuoco::AvantiTar         ? AvantiTar
        : dove == Fuoco::TastoOK           ? TastoOK
        : dove == Fuoco::SalvaF            ? SalvaF
        : dove == Fuoco::Esci              ? Esci
                                           : EsciF;
    w->setFocus();
}

void SalvaOWL::beep() { QApplication::beep(); }

bool SalvaOWL::confermoSostituzione(const QString& t) { return ConfermoDistruzione(t); }

bool SalvaOWL::confermo(const QString& t, const QString& titolo)
{
    // Only an explicit yes counts; any other outcome is taken as no.
    return MostroMessaggio(t, stile::SiNo | stile::Domanda, titolo) == EsitoSi;
}

void SalvaOWL::informo(const QString& t, const QString& titolo)
{
    MostroMessaggio(t, stile::Informazione, titolo);
}

void SalvaOWL::didascalia(const QString& t, bool finestraPrincipale)
{
    if (finestraPrincipale) {
        // Without a main window the caption is dropped silently.
        if (FinestraPrincipale* f = Finestra())
            f->impostoTitolo(t);
    } else {
        setWindowTitle(t);
    }
}

void SalvaOWL::mostroCancellaErrori(bool visibile)
{
    CancellaErrori->setVisible(visibile);
    CancellaErrori->setEnabled(visibile);
}

bool SalvaOWL::cancellaErrori() const { return CancellaErrori->isChecked(); }

// Called for each stored status block, not just the first, so rispostaStato() has to tell the
// first reply from the later ones.
void SalvaOWL::bloccoMemorizzato(std::uint8_t idLocale)
{
    if (idLocale == idlocale::StatoA7 || idLocale == idlocale::StatoCE)
        controllore_.rispostaStato();
}

void SalvaOWL::segnalazione(CampoPagina campo, const QString& chiave)
{
    // An empty key clears the line; other keys are looked up in the shared SEGNALAZIONI section,
    // not in the page's own.
    const QString t = chiave.isEmpty() ? QString() : LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), chiave);
    segnalazione(campo == CampoPagina::Segnalazione ? Riga::Segnalazione : Riga::Segnalazione1, t);
}

void SalvaOWL::progresso(int valore, int massimo)
{
    // Multiplies before dividing to keep the integer percentage: 30 of 120 gives 25. A maximum of
    // zero shows 0 instead of dividing by it.
    barra(true, true, massimo > 0 ? valore * 100 / massimo : 0);
}

void SalvaOWL::azioneInterrotta(const QString& funzione, const QString& opzione)
{
    LabMenu->setText(funzione);
    OpzMenu->setText(opzione);
    controllore_.azioneInterrotta(funzione, opzione);
}

void SalvaOWL::alloScaricamento()
{
    if (chiusa_)
        return;
    // Set before the controller is closed, so an unload that comes again meanwhile or later
    // returns at once.
    chiusa_ = true;
    controllore_.chiudo();
}

// Returns true when the key belongs to the page, even if its button is hidden or disabled: Escape
// then does nothing, and no control gets it either. Keys with a modifier are left to the controls.
bool SalvaOWL::tastoPagina(int k, Qt::KeyboardModifiers m)
{
    if (m != Qt::NoModifier)
        return false;
    const bool guidata = controllore_.guidata();
    // Esci is tried first, and EsciF only when Esci cannot be pressed, so one Escape never
    // triggers both.
    if (k == Qt::Key_Escape) {
        if (Esci->isEnabled() && Esci->isVisible())
            controllore_.esci();
        else if (EsciF->isEnabled() && EsciF->isVisible())
            controllore_.esciF();
        return true;
    }
    // Page Up goes forward and Page Down back, as the tooltips say. Outside the guided set-up both
    // are left to the controls, so the tree and the list can scroll.
    if (k == Qt::Key_PageUp && guidata) {
        if (AvantiTar->isEnabled() && AvantiTar->isVisible())
            controllore_.avanti();
        return true;
    }
    if (k == Qt::Key_PageDown && guidata) {
        if (IndietroTar->isEnabled() && IndietroTar->isVisible())
            controllore_.indietro();
        return true;
    }
    return false;
}

// Returning true keeps the key from the control, so the page's keys are tested first, then the
// tree's and the list's own.
bool SalvaOWL::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // The page sees its keys before its controls do.
        if (tastoPagina(k->key(), k->modifiers()))
            return true;
        const bool invio = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        // Space chooses the folder as Return and a click do
        if (o == LMappe && (invio || k->key() == Qt::Key_Space)) {
            scelgo(LMappe->currentItem());
            return true;
        }
        if (o == ListaBLN1 && invio) {
            focusNextChild();
            return true;
        }
    }
    // Sees every event not consumed above; its outcome does not stop the event, which goes on to
    // the control.
    eventoCasella(o, e);
    return QWidget::eventFilter(o, e);
}

// Catches the page's keys when the page itself has the focus or a child has let them through.
void SalvaOWL::keyPressEvent(QKeyEvent* e)
{
    if (tastoPagina(e->key(), e->modifiers()))
        return;
    QWidget::keyPressEvent(e);
}

// Has to run before the page is first opened: it registers how to create it, its recovery and what
// follows its status blocks and writes. The factory makes a new page at each call.
void RegistroPaginaSalvaOWL()
{
    RegistroPagine::istanza().registro(Pagina::SalvaOWL, [] { return new SalvaOWL; });
    RegistroRecuperoSalvaOWL();
    RegistroSeguitiSalvaOWL();
}

} // namespace gasecu
