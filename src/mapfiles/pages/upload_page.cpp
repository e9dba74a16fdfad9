/*
 * Builds and lays out the upload page and stands between the user, the controller and the link.
 * Keys, clicks and link reports are handed to controllore_, which answers through the view methods
 * that fill the tree, the fields, the message and the bar. The constructor creates the controls,
 * lays them out and only then opens the controller, since the controller acts on finished
 * controls. Unloading and destruction both close the controller.
 */
#include "mapfiles/pages/upload_page.h"
#include "mapfiles/pages/map_pages_recovery.h"
#include "mapfiles/pages/map_pages_continuations.h"

#include "shell/focus_order.h"
#include "shell/host.h"
#include "shell/language.h"
#include "shell/questions.h"
#include "shell/ui.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

namespace gasecu {

namespace {
const QString Sezione = QStringLiteral("UpLoad");
const QColor BluScuro(0, 0, 128);

QString testo(const QString& chiave) { return LeggoTestoLingua(Sezione, chiave); }

void coloro(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    w->setPalette(p);
}
} // namespace

// controllore_ receives the page as its view while no control exists yet, so nothing may make it
// call back before apro() at the end.
UpLoad::UpLoad(QWidget* genitore) : QWidget(genitore), controllore_(*this)
{
    setObjectName(Sezione);
    ImpostoColoreSfondo(this);
    setWindowIcon(IconaEdizione());
    setWindowTitle(testo(QStringLiteral("CAPTION.0")));
    // the page fills the page area: its caption is the main window's
    if (Finestra())
        Finestra()->impostoTitolo(windowTitle());
    resize(Twip(11520), Twip(8000));
    PosizionoForm(this, 0);

    sfondo_ = CreoEtichetta(this, QStringLiteral("SfondoFinestre"));
    ImpostoSfondoFinestra(sfondo_);
    sfondo_->lower();

    QFont grassetto = font();
    grassetto.setBold(true);

    collegoControllore(controllore_);
    creoAlbero(this);

    // Labels 0 to 3 are the captions of the four name boxes in dispongo(); label 4 stands above
    // the tree.
    for (int i = 0; i < 5; ++i) {
        LabSF[std::size_t(i)] = CreoEtichetta(this, QStringLiteral("LabSF_%1").arg(i));
        LabSF[std::size_t(i)]->setText(testo(QStringLiteral("LABSF.") + QString::number(i)));
        coloro(LabSF[std::size_t(i)], BluScuro);
    }
    creoCampi(this);
    LabListaBLN1 = CreoEtichetta(this, QStringLiteral("LabListaBLN1"));
    LabListaBLN1->setText(testo(QStringLiteral("MAPPE_CARTELLA")));
    coloro(LabListaBLN1, BluScuro);
    // Return in a name box moves on along the tab order, which dispongo() sets to follow the
    // screen.
    for (QLineEdit* c : {NomeMarca, NomeModello, NomeCentralina, NomeOwlMod})
        connect(c, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
    coloro(LabEste, BluScuro);

    Salva = new QPushButton(LeggoTestoLingua(QStringLiteral("TASTI"), QStringLiteral("SALVA")), this);
    Salva->setObjectName(QStringLiteral("Salva"));
    Salva->setFont(grassetto);
    connect(Salva, &QPushButton::clicked, this, [this] { controllore_.salvo(); });
    Esci = new QPushButton(LeggoTestoLingua(QStringLiteral("TASTI"), QStringLiteral("ESCI")), this);
    Esci->setObjectName(QStringLiteral("Esci"));
    Esci->setFont(grassetto);
    connect(Esci, &QPushButton::clicked, this, [] { ChiudoPagina(Pagina::UpLoad, false); });

    BarraPercentuale = new QProgressBar(this);
    BarraPercentuale->setObjectName(QStringLiteral("BarraPercentuale"));
    BarraPercentuale->setTextVisible(false);
    BarraPercentuale->setRange(0, 80);
    BarraPercentuale->hide();

    Segnalazione1 = CreoEtichetta(this, QStringLiteral("Segnalazione1"));
    Segnalazione1->setAlignment(Qt::AlignCenter);
    Segnalazione1->setWordWrap(true);
    Segnalazione1->setFont(grassetto);
    coloro(Segnalazione1, Qt::black);

    // Needs every control above to exist, and gives them their places before apro() fills them.
    dispongo();
    controllore_.apro();
}

// After an unload this is the second chiudo(), so the controller has to bear a repeated call. The
// body runs while the controller and the child controls still exist.
UpLoad::~UpLoad() { controllore_.chiudo(); }

// Places the bottom rows first, from the lower edge upwards, then gives the tree the height left
// over and hangs the name fields below it.
void UpLoad::dispongo()
{
    const int w = width(), h = height();
    sfondo_->setGeometry(0, 0, w, h);
    const int bw = Twip(1695), bh = Twip(495); // the page buttons' size
    // Factor 1.2 leaves a gap of a fifth: with a height of 495 twips the button starts 594 above
    // the lower edge, so 99 stay free beneath it.
    Esci->setGeometry((w - bw) / 2, h - int(bh * 1.2), bw, bh);
    Salva->setGeometry(Esci->x() + int(bw * 1.2), Esci->y(), bw, bh);
    const int barraH = Twip(300);
    BarraPercentuale->setGeometry(Twip(600), Esci->y() - int(barraH * 1.2), w - Twip(1200), barraH);
    Segnalazione1->setGeometry(Twip(100), BarraPercentuale->y() - Twip(100) - Twip(700), w - Twip(200), Twip(700));

    const int alberoW = Twip(6000);
    const int x = (w - alberoW) / 2;
    LabSF[4]->setGeometry(x, Twip(120), alberoW, Twip(285));
    const int righe = Twip(4 * 400), rh = Twip(315);
    // the map list's caption stands in a row of its own above the fields
    const int alberoH = std::max(Twip(1000), Segnalazione1->y() - Twip(120) - righe - Twip(480) - rh);
    // Example in twips, before rounding, for a page 8000 high: the message starts at 6246, the
    // tree is 6246 - 120 - 1600 - 480 - 315 = 3731 high, the fields start at 4586 and their four
    // rows end at 6186, 60 above the message. On a low page the minimum of 1000 wins and this sum
    // no longer holds.
    LMappe->setGeometry(x, Twip(420), alberoW, alberoH);
    // The captions' width by the language in use; the boxes take what is left
    // beside the map list.
    int etW = Twip(1300);
    for (int i = 0; i < 4; ++i)
        etW = std::max(etW, LabSF[std::size_t(i)]->sizeHint().width() + Twip(60));
    const int listaW = Twip(1400), esteW = std::max(Twip(700), LabEste->sizeHint().width() + Twip(30));
    // The 180 twips are the gaps: 60 before LabEste and 120 before the list. With the smallest
    // captions, 6000 - 1300 - 700 - 1400 - 180 leaves 2420 for a box; longer captions narrow the
    // boxes down to 1200.
    const int casW = std::max(Twip(1200), alberoW - etW - esteW - listaW - Twip(180));
    int y = LMappe->y() + alberoH + Twip(120) + rh;
    // The order must match the captions LabSF 0 to 3, which share the index.
    QLineEdit* caselle[] = {NomeMarca, NomeModello, NomeCentralina, NomeOwlMod};
    for (int i = 0; i < 4; ++i, y += Twip(400)) {
        LabSF[std::size_t(i)]->setGeometry(x, y, etW, rh);
        caselle[i]->setGeometry(x + etW, y, casW, rh);
    }
    LabEste->setGeometry(NomeOwlMod->x() + casW + Twip(60), NomeOwlMod->y(), esteW, rh);
    // The height of 1600 - 85 = 1515 twips equals three row steps of 400 plus a box of 315, so the
    // list ends level with the last box.
    ListaBLN1->setGeometry(x + alberoW - listaW, NomeMarca->y(), listaW, righe - Twip(85));
    LabListaBLN1->setGeometry(ListaBLN1->x(), ListaBLN1->y() - rh, std::max(listaW, LabListaBLN1->sizeHint().width()), rh);
    // Tab along the controls as they now stand, the bottom row left to right
    TabInOrdineDelloSchermo(this);
}

void UpLoad::resizeEvent(QResizeEvent* e)
{
    // Qt holds back the size event of a hidden widget until it is shown, so the resize() in the
    // constructor does not bring dispongo() here before the controls exist.
    QWidget::resizeEvent(e);
    dispongo();
}

void UpLoad::mostroAlbero(const AlberoMappe& albero) { mostroAlberoMappe(albero); }

void UpLoad::selezionoNodo(int indice) { selezionoNodoAlbero(indice); }

void UpLoad::mostroCampi(const CampiUpLoad& campi) { mostroCampiMappa(campi); }

void UpLoad::segnalazione(const QString& t) { Segnalazione1->setText(t); }

void UpLoad::barra(bool visibile, bool abilitata, int valore, int massimo)
{
    // A range of 0 to 0 would turn the bar into a busy indicator, so the maximum is at least 1.
    // The range is set before the value, which Qt ignores when out of range: 5 of 0 becomes 1 of
    // 1.
    BarraPercentuale->setRange(0, std::max(1, massimo));
    BarraPercentuale->setValue(std::clamp(valore, 0, std::max(1, massimo)));
    BarraPercentuale->setEnabled(abilitata);
    BarraPercentuale->setVisible(visibile);
}

void UpLoad::abilito(bool abilitata) { AbilitoConservandoFuoco(this, abilitata); }

void UpLoad::fuoco(Fuoco dove)
{
    // Any other choice falls to Esci. The cast gives the line edit and the buttons a common
    // pointer type.
    QWidget* w = dove == Fuoco::NomeOwlMod ? static_cast<QWidget*>(NomeOwlMod) : dove == Fuoco::Salva ? Salva : Esci;
    w->setFocus();
}

void UpLoad::beep() { QApplication::beep(); }

// The only question of the page replaces a user map: Return keeps it.
bool UpLoad::confermo(const QString& t, const QString&) { return ConfermoDistruzione(t); }

// Takes the keys sent by the link, while the other overload takes finished text. The key of a
// started read goes to the controller instead of being looked up here.
void UpLoad::segnalazione(CampoPagina, const QString& chiave)
{
    if (chiave.isEmpty())
        Segnalazione1->clear();
    else if (chiave == QLatin1String("SEGNALAZIONE1.5"))
        controllore_.letturaAvviata(); // the read's message and its bar
    else
        Segnalazione1->setText(testo(chiave));
}

void UpLoad::progresso(int valore, int massimo) { controllore_.avanzamento(valore, massimo); }

void UpLoad::mappaLetta() { controllore_.letturaFinita(); }

void UpLoad::alloScaricamento()
{
    // A repeated unload must not close the controller again.
    if (chiusa_)
        return;
    chiusa_ = true;
    controllore_.chiudo();
}

bool UpLoad::eventFilter(QObject* o, QEvent* e)
{
    // On the tree, focus is reported to the controller and then handled as usual, while a choosing
    // key is swallowed so that the tree does not act on it too. Events of the other watched
    // controls are shown to eventoCasella and always passed on.
    if (o == LMappe) {
        if (e->type() == QEvent::FocusIn) {
            controllore_.entroAlbero();
        } else if (e->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent*>(e)->key();
            // Space chooses the folder as Return and a click do
            if (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space) {
                scelgo(LMappe->currentItem());
                return true;
            }
        }
        return QWidget::eventFilter(o, e);
    }
    eventoCasella(o, e);
    return QWidget::eventFilter(o, e);
}

void UpLoad::keyPressEvent(QKeyEvent* e)
{
    // Escape leaves the page only while the Esci button could, so a disabled button blocks the key
    // as well. Nothing of the page is touched after ChiudoPagina, which may have unloaded it.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier && Esci->isEnabled()) {
        ChiudoPagina(Pagina::UpLoad, false);
        return;
    }
    QWidget::keyPressEvent(e);
}

void RegistroPaginaUpLoad()
{
    RegistroPagine::istanza().registro(Pagina::UpLoad, [] { return new UpLoad; });
    RegistroRecuperoUpLoad();
    RegistroSeguitiUpLoad();
}

} // namespace gasecu
