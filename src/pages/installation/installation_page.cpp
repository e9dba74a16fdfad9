/*
 * Lets the fitter set up the gas installation: engine, injectors, sensors, changeover switch, OBD
 * type and coils. The constructor builds the controls and ends in carico, which fills the lists,
 * queues the ECU reads and takes the map image's values. From then on the shared parameter objects
 * are the state: a choice in a list writes its bits into them at once, and
 * VisualizzoParametriImpianto decodes the same bits back into list entries, so the two directions
 * must stay each other's inverse. The limits and injector boxes differ: their edits stay text
 * until OK. Leaving through esci checks the values, writes the map file first and queues the ECU
 * writes after it. Live blocks fill the electrical values box and carry the ECU's lock, which
 * greys the controls.
 */
#include "pages/installation/installation_page.h"
#include "shell/typing_limit.h"
#include "pages/installation/installation_recovery.h"

#include "ident/configuration.h"
#include "ident/identification.h"
#include "link/frames.h"
#include "link/scheduler.h"
#include "link/wire.h"
#include "live/channel_table.h"
#include "live/live_blocks.h"
#include "live/sample.h"
#include "mapfiles/map_image.h"
#include "mapfiles/map_options.h"
#include "pages/installation/installation_blocks.h"
#include "pages/installation/installation_lookups.h"
#include "pages/installation/installation_map.h"
#include "pages/installation/installation_params.h"
#include "pages/installation/installation_continuations.h"
#include "params/builders.h"
#include "params/codec.h"
#include "params/write_queue.h"
#include "platform/port.h"
#include "sensordb/sensor_database.h"
#include "shell/conversions.h"
#include "shell/editions.h"
#include "shell/engine_units.h"
#include "shell/host.h"
#include "shell/language.h"
#include "shell/page_centre.h"
#include "shell/menu_state.h"
#include "shell/navigation.h"
#include "shell/ui.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>

#include <memory>

namespace gasecu {

using namespace impianto;
using params::TestoFormato;

namespace {

// Language-file section of the page's own texts, and the page's object name as well.
const QString Sezione = QStringLiteral("T_Impianto");
QString testo(const QString& chiave) { return LeggoTestoLingua(Sezione, chiave); }
QString testoTasto(const char* chiave) { return LeggoTestoLingua(QStringLiteral("TASTI"), QString::fromLatin1(chiave)); }
// Two families of keys look alike: SEGNALAZIONE_55, with an underscore, is shared text read here,
// while SEGNALAZIONE.9, with a dot, belongs to the page and goes through testo().
QString testoSegnalazioni(const char* chiave)
{
    return LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QString::fromLatin1(chiave));
}

const QColor BluScuro(0, 0, 128);

// Sets the colour for both the label and the button text role, so the same helper serves either
// kind of widget; the rest of the palette stays as it was.
void ColoreTesto(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::ButtonText, c);
    w->setPalette(p);
}

// Base is the background role of line edits. The page uses it to mark a refused box red and to
// take the mark off again with white.
void Sfondo(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, c);
    w->setPalette(p);
}

// Makes a framed box with a bold title inside it. The title's width is fixed here from g: the
// smaller of 6000 and the box's width less 240, both in twips, so a box resized later keeps the
// title as first measured.
QFrame* Riquadro(QWidget* genitore, const char* nome, const QString& titolo, QRect g)
{
    auto* f = new QFrame(genitore);
    f->setObjectName(QString::fromLatin1(nome));
    f->setFrameShape(QFrame::StyledPanel);
    // The limits, injector and electrical boxes lie over or beside other controls of the page;
    // without a filled background those would show through.
    f->setAutoFillBackground(true);
    ImpostoColoreSfondo(f);
    auto* t = CreoEtichetta(f, QString::fromLatin1(nome) + QStringLiteral("_Caption"));
    QFont font = t->font();
    font.setBold(true);
    t->setFont(font);
    t->setText(titolo);
    f->setGeometry(g);
    // the title within its box's frame
    t->setGeometry(Twip(120), Twip(60), std::min(Twip(6000), g.width() - Twip(240)), Twip(285));
    ColoreTesto(t, Qt::black);
    return f;
}

QComboBox* CasellaElenco(QWidget* genitore, const QString& nome)
{
    auto* c = new QComboBox(genitore);
    c->setObjectName(nome);
    return c;
}

// Right-aligned in the box's typing width, as the boxes show numbers; a longer
// value is shown whole, never cut.
QString AllineoDestra(const QString& t, int lunghezza) { return t.rightJustified(lunghezza, QLatin1Char(' ')); }

// Entry i gets the text under prefisso + i, so "GIRI." with n = 3 reads GIRI.0 to GIRI.2. The
// position in the list is what the choice handlers turn into bits, so the order of the keys is
// part of the data format. Filling an empty list makes Qt select its first entry; callers set the
// real index afterwards.
void RiempioTesti(QComboBox* c, const QString& prefisso, int n, const QString& sezione = Sezione)
{
    c->clear();
    for (int i = 0; i < n; ++i)
        c->addItem(LeggoTestoLingua(sezione, prefisso + QString::number(i)));
}

// Blank text: the design caption stays.
void TestoSeNonVuoto(QLabel* l, const QString& t)
{
    if (!t.trimmed().isEmpty())
        l->setText(t);
}

// Enter moves on as Tab would.
void Avanti(QWidget* w)
{
    // The key event lives on the stack, which suits sendEvent, as it delivers at once and does not
    // take ownership. The page's own filter sees this Tab too and lets it pass, even for a
    // read-only box.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(w, &tab);
}

// A number box of the page: digits, Backspace, Space empties, Enter moves on.
enum class Filtro { Intero, Decimale };
// Returns true when the key has been dealt with or is refused, false when the line edit should
// handle it itself. IncolloFiltrato relies on this meaning: false there is the sign to insert the
// character.
bool FiltroTasti(QLineEdit* box, QKeyEvent* k, Filtro f)
{
    const int tasto = k->key();
    if (tasto == Qt::Key_Return || tasto == Qt::Key_Enter) {
        Avanti(box);
        return true;
    }
    // Editing and cursor keys pass in a writable box. A read-only box swallows them except Tab and
    // Backtab, or the focus could not leave it by keyboard.
    if (tasto == Qt::Key_Backspace || tasto == Qt::Key_Delete || tasto == Qt::Key_Left || tasto == Qt::Key_Right
        || tasto == Qt::Key_Tab || tasto == Qt::Key_Backtab || tasto == Qt::Key_Home || tasto == Qt::Key_End)
        return box->isReadOnly() && tasto != Qt::Key_Tab && tasto != Qt::Key_Backtab;
    const QString t = k->text();
    // Keys that carry no text, such as Shift alone, are left to the box.
    if (t.isEmpty())
        return false;
    const QChar c = t.at(0);
    if (box->isReadOnly())
        return true;
    // A space clears the whole box, which is why pasted blanks are skipped before they get here.
    if (c == QLatin1Char(' ')) {
        box->clear();
        return true;
    }
    if (c.isDigit())
        return false;
    if (f == Filtro::Decimale) {
        // A minus sign is taken as the first character alone: a box that already holds something
        // other than blanks refuses it.
        if (c == QLatin1Char('-') && box->text().trimmed().isEmpty())
            return false;
        // Comma and point both become a point, and a second one is refused. Typing 1,5 therefore
        // gives 1.5, and a further comma falls through to the refusal at the end.
        if ((c == QLatin1Char('.') || c == QLatin1Char(',')) && !box->text().contains(QLatin1Char('.'))) {
            box->insert(QStringLiteral("."));
            return true;
        }
    }
    return true;
}

// Pasted text goes through the filter of typed text, one character at a time;
// blanks in it are dropped rather than emptying the box. Of several lines the
// first goes in; what the filter lets through goes in whole within the box's
// typing limit, or none of it, as for a paste into any box.
void IncolloFiltrato(QLineEdit* box, const QString& testo, Filtro f)
{
    // A paste is rehearsed on a scratch box and then repeated on the real one with the same
    // lambda, so that both runs judge each character alike and the length can be checked before
    // anything changes.
    const QString riga = RigaIncollata(testo);
    const auto filtro = [&riga, f](QLineEdit* b) {
        for (const QChar c : riga) {
            if (c.isSpace())
                continue;
            // Key_unknown keeps the character clear of the tests on key codes, so it is judged by
            // its text. A digit comes back as false and is inserted here; a decimal separator is
            // inserted by the filter itself, which returns true.
            QKeyEvent tasto(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            if (!FiltroTasti(b, &tasto, f))
                b->insert(QString(c));
        }
    };
    // first on a copy of the box, its selection and cursor too
    QLineEdit prova;
    // insert() replaces the selection and works at the cursor, so the rehearsal gives the right
    // length only if both are copied.
    prova.setText(box->text());
    if (box->hasSelectedText())
        prova.setSelection(box->selectionStart(), box->selectionLength());
    else
        prova.setCursorPosition(box->cursorPosition());
    filtro(&prova);
    // With a limit of 4 and a box holding 12, pasting 345 would give 12345, five characters, and
    // nothing goes in. A text that is already over the limit and comes out unchanged is let
    // through, since then there is nothing to refuse.
    if (prova.text().size() > LimiteBattitura::di(box) && prova.text() != box->text())
        return;
    // On a read-only box this second run inserts nothing: the filter answers true to each
    // character.
    filtro(box);
}

// Distance in twips from the left edge of a row to its control; the caption takes the space before
// it. With the 2700 a control gets by default a row needs 5700, inside the 5880 step from column
// to column.
constexpr int ColonnaControllo = 3000;

} // namespace

// Creates the controls once, wires them and calls carico last, because carico fills the lists and
// recolours labels made here. Positions given here are starting points; dispongoColonne,
// dispongoBlocco and dispongoLimiti move and stretch them on resize. Widgets get a parent, so Qt
// deletes them with the page.
T_Impianto::T_Impianto(QWidget* genitore) : QWidget(genitore)
{
    setObjectName(Sezione);
    // Backdrop label; resizeEvent stretches it over the page and lowers it behind the other
    // children.
    sfondo_ = CreoEtichetta(this, QStringLiteral("SfondoFinestre"));
    ImpostoColoreSfondo(this);
    QFont grassetto = font();
    grassetto.setBold(true);

    BoxImpianto = Riquadro(this, "BoxImpianto", testo(QStringLiteral("BOXIMPIANTO.CAPTION")),
                           QRect(Twip(240), Twip(120), Twip(11760), Twip(5400)));

    // Two columns of rows: label, then its control.
    auto posizione = [](int riga) {
        // Rows 0 to 11 fill the left column, 12 to 22 the right. Row 13 gives x = 120 + 5880 =
        // 6000 and y = 420 + 1 * 405 = 825, level with row 1.
        const int colonna = riga < 12 ? 0 : 1;
        return QPoint(Twip(120 + colonna * 5880), Twip(420 + (riga % 12) * 405));
    };
    // The index is the row number used all over the page: mostroRiga, posizione and the lock's
    // exceptions (8 and 12) count by it. These words remain when the language file has none for a
    // row.
    static const char* const Didascalie[23] = {
        "TIPO IMPIANTO :", "MOTORE :", "INIEZIONE :", "N. CILINDRI :", "TIPO INIETTORE :", "CILINDRATA :",
        "SENSORE M.A.P. :", "SENSORE ACQUA :", "COMMUTATORE :", "PRESSOSTATO :", "LAMBDA 1 :", "LAMBDA 2 :",
        "SEGNALE GIRI :", "SENSORE DI PRESSIONE BENZINA :", "PWM POMPA :", "TIPO COMUNICAZIONE OBD :",
        "SENSORE P1-TGAS :", "DEBIMETRO :", "CONFIGURAZIONE BOBINE :", "N.BOBINE :", "CONFIGURAZIONE Fonica :",
        "SEGNALE CAM :", "START & STOP :"};
    for (int n = 0; n < 23; ++n) {
        LTarImpianto[n] = CreoEtichetta(BoxImpianto, QStringLiteral("LTarImpianto_%1").arg(n));
        LTarImpianto[n]->setText(QString::fromLatin1(Didascalie[n]));
        const QPoint p = posizione(n);
        LTarImpianto[n]->setGeometry(p.x(), p.y(), Twip(ColonnaControllo - 60), Twip(315));
        LTarImpianto[n]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    // The caption and its control must share the same y: dicoVuota in the guided check finds the
    // caption of an empty control by that.
    auto piazzo = [&](QWidget* w, int riga, int larghezza = 2700) {
        const QPoint p = posizione(riga);
        w->setGeometry(p.x() + Twip(ColonnaControllo), p.y(), Twip(larghezza), Twip(315));
    };
    GPLMetano = CreoEtichetta(BoxImpianto, QStringLiteral("GPLMetano"));
    piazzo(GPLMetano, 0);
    TurboAsp = CasellaElenco(BoxImpianto, QStringLiteral("TurboAsp"));
    piazzo(TurboAsp, 1);
    CorvaneSemi = CasellaElenco(BoxImpianto, QStringLiteral("CorvaneSemi"));
    piazzo(CorvaneSemi, 2);
    NCilindri = CasellaElenco(BoxImpianto, QStringLiteral("NCilindri"));
    piazzo(NCilindri, 3, 900);
    ListaIniettori = CasellaElenco(BoxImpianto, QStringLiteral("ListaIniettori"));
    piazzo(ListaIniettori, 4, 1900);
    AvanzateIniettore = new QPushButton(BoxImpianto);
    AvanzateIniettore->setObjectName(QStringLiteral("AvanzateIniettore"));
    {
        const QPoint p = posizione(4);
        AvanzateIniettore->setGeometry(p.x() + Twip(ColonnaControllo + 1950), p.y(), Twip(900), Twip(315));
    }
    Cilindrata = new QLineEdit(BoxImpianto);
    Cilindrata->setObjectName(QStringLiteral("Cilindrata"));
    LimiteBattitura::imposto(Cilindrata, 8);
    Cilindrata->setAlignment(Qt::AlignRight);
    piazzo(Cilindrata, 5, 1200);
    for (int i = 0; i < 2; ++i) {
        UMis[i] = CreoEtichetta(BoxImpianto, QStringLiteral("UMis_%1").arg(i));
        const QPoint p = posizione(5);
        UMis[i]->setGeometry(p.x() + Twip(ColonnaControllo + 1260), p.y(), Twip(600), Twip(315));
    }
    // the unit is one text, its exponent a character of it
    UMis[1]->hide();
    ListaSensMAP = CasellaElenco(BoxImpianto, QStringLiteral("ListaSensMAP"));
    piazzo(ListaSensMAP, 6);
    ListaSensAcqua = CasellaElenco(BoxImpianto, QStringLiteral("ListaSensAcqua"));
    piazzo(ListaSensAcqua, 7);
    ListaCommutatori = CasellaElenco(BoxImpianto, QStringLiteral("ListaCommutatori"));
    piazzo(ListaCommutatori, 8);
    Pressostato = CasellaElenco(BoxImpianto, QStringLiteral("Pressostato"));
    piazzo(Pressostato, 9);
    SegnaleLambda1 = CasellaElenco(BoxImpianto, QStringLiteral("SegnaleLambda1"));
    piazzo(SegnaleLambda1, 10);
    SegnaleLambda2 = CasellaElenco(BoxImpianto, QStringLiteral("SegnaleLambda2"));
    piazzo(SegnaleLambda2, 11);
    ListaGiri = CasellaElenco(BoxImpianto, QStringLiteral("ListaGiri"));
    piazzo(ListaGiri, 12);
    PressBenzina = CasellaElenco(BoxImpianto, QStringLiteral("PressBenzina"));
    piazzo(PressBenzina, 13);
    PWMPompa = CasellaElenco(BoxImpianto, QStringLiteral("PWMPompa"));
    piazzo(PWMPompa, 14);
    ComunicOBD = CasellaElenco(BoxImpianto, QStringLiteral("ComunicOBD"));
    piazzo(ComunicOBD, 15);
    SensoriP1TGAS = CasellaElenco(BoxImpianto, QStringLiteral("SensoriP1TGAS"));
    piazzo(SensoriP1TGAS, 16);
    Debimetro = CasellaElenco(BoxImpianto, QStringLiteral("Debimetro"));
    piazzo(Debimetro, 17);
    cmbConfBobine = CasellaElenco(BoxImpianto, QStringLiteral("cmbConfBobine"));
    piazzo(cmbConfBobine, 18);
    cmbNBobine = CasellaElenco(BoxImpianto, QStringLiteral("cmbNBobine"));
    piazzo(cmbNBobine, 19);
    cmbConfFonica = CasellaElenco(BoxImpianto, QStringLiteral("cmbConfFonica"));
    piazzo(cmbConfFonica, 20);
    cmbSCam = CasellaElenco(BoxImpianto, QStringLiteral("cmbSCam"));
    piazzo(cmbSCam, 21);
    ChkStartStop = new QCheckBox(BoxImpianto);
    ChkStartStop->setObjectName(QStringLiteral("ChkStartStop"));
    piazzo(ChkStartStop, 22, 400);
    AvanzateImpianto = new QPushButton(BoxImpianto);
    AvanzateImpianto->setObjectName(QStringLiteral("AvanzateImpianto"));
    MisuraTastoAvanzate(AvanzateImpianto);
    // the two buttons against the box's right edge, inside its frame
    // (the pair in the size of an "Advanced" button)
    AvanzateImpianto->setGeometry(Twip(11760 - 120 - 1695 - 60 - 1695), Twip(420 + 11 * 405 - 60), Twip(1695), Twip(495));
    TastoTarature = new QPushButton(BoxImpianto);
    TastoTarature->setObjectName(QStringLiteral("TastoTarature"));
    // The two buttons sit where a row 23 would be, the last place of the right column, which no
    // caption uses: 420 + 11 * 405 = 4875, raised by 60 to leave room for their greater height.
    TastoTarature->setGeometry(Twip(11760 - 120 - 1695), Twip(420 + 11 * 405 - 60), Twip(1695), Twip(495));

    Segnalazione = CreoEtichetta(this, QStringLiteral("Segnalazione"));
    Segnalazione->setAlignment(Qt::AlignCenter);
    Segnalazione->setWordWrap(true);
    Segnalazione->setFont(grassetto);
    Segnalazione->setGeometry(Twip(240), Twip(5640), Twip(11760), Twip(495));
    ColoreTesto(Segnalazione, Qt::black);

    // Common maker of the page's bold buttons: the name serves as object name, and a click calls
    // the given method of the page.
    auto tasto = [&](QWidget* genitoreTasto, const char* nome, const QString& didascalia, void (T_Impianto::*azione)()) {
        auto* b = new QPushButton(genitoreTasto);
        b->setObjectName(QString::fromLatin1(nome));
        b->setText(didascalia);
        b->setFont(grassetto);
        connect(b, &QPushButton::clicked, this, azione);
        return b;
    };
    // Esci belongs to the normal page, the other three to the guided procedure; resizeEvent shows
    // one set or the other.
    Esci = tasto(this, "Esci", testoTasto("ESCI"), &T_Impianto::esci);
    EsciTar = tasto(this, "EsciTar", testoTasto("ESCI"), &T_Impianto::esciGuidata);
    AvantiTar = tasto(this, "AvantiTar", testoTasto("AVANTI"), &T_Impianto::avanti);
    IndietroTar = tasto(this, "IndietroTar", testoTasto("INDIETRO"), &T_Impianto::indietro);
    // Page Up, Page Down and Escape are the page's, whichever control has the focus.
    TastiPrimaDeiControlli(this, [this](QKeyEvent* e) {
        // with a box open over the page, Escape is the box's cancel
        if (e->key() == Qt::Key_Escape && !(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
            for (QPushButton* annullo : {AnnullaLimiti, AnnullaIniettore, TastoOKTar})
                if (annullo->isVisible() && annullo->isEnabled()) {
                    // Clicking the button runs the box's own closing path, which restores the
                    // greyed controls and the focus. TastoOKTar stands among the cancel buttons
                    // because its box shows readings and has nothing to undo. Children of a closed
                    // box are not visible, so a closed box is passed over.
                    annullo->click();
                    return true;
                }
        return TastoPaginaGuidata(e->key(), e->modifiers(), {Esci, EsciTar, AvantiTar, IndietroTar}, StatoProceduraGuidata.ProceduraGuidata);
    });
    // Hidden until the first resize, when the page's mode decides which of them show.
    for (QPushButton* b : {Esci, EsciTar, AvantiTar, IndietroTar}) {
        b->setGeometry(0, 0, Twip(1695), Twip(495));
        b->hide();
    }
    AvanzateImpianto->setText(testoTasto("AVANZATE"));
    connect(AvanzateImpianto, &QPushButton::clicked, this, &T_Impianto::aproLimiti);
    AvanzateIniettore->setText(testoTasto("AVANZATE1"));
    connect(AvanzateIniettore, &QPushButton::clicked, this, &T_Impianto::aproIniettore);
    TastoTarature->setText(testoTasto("TARATURE"));
    // The box is placed before it is shown, since StatoAbilVideata raises and shows it but does
    // not move it.
    connect(TastoTarature, &QPushButton::clicked, this, [this] {
        posizionoRiquadro(BoxTarature);
        StatoAbilVideata(false, 2);
    });

    // The limits box.
    BoxLimiti = Riquadro(this, "BoxLimiti", testo(QStringLiteral("BOXLIMITI.CAPTION")),
                         QRect(0, 0, Twip(2700), Twip(7500)));
    // each row headed by its quantity and unit (placed by dispongoLimiti)
    for (int n = 0; n < 2; ++n) {
        LabLM[n] = CreoEtichetta(BoxLimiti, QStringLiteral("LabLM_%1").arg(n));
        LabLM[n]->setText(testo(QStringLiteral("LABLM.%1").arg(n)) + QLatin1Char(' ')
                          + UnitaMostrata(UnitaCanale(n == 0 ? can::GIRI : can::MAP)));
        LabLM[n]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        ColoreTesto(LabLM[n], BluScuro);
    }
    // Sixteen limits for engine speed and sixteen for pressure. Index i of a box is index i in
    // LimitiGiri or LimitiMAP.
    for (int asse = 0; asse < 2; ++asse) {
        for (int i = 0; i < 16; ++i) {
            auto* b = new QLineEdit(BoxLimiti);
            b->setObjectName(QStringLiteral("%1_%2").arg(asse == 0 ? QStringLiteral("LimGiri") : QStringLiteral("LimMAP")).arg(i));
            LimiteBattitura::imposto(b, 4);
            b->setAlignment(Qt::AlignRight);
            // Sends the box's keys, pastes and focus changes through eventFilter. Boxes outside
            // ParInj get the digits-only filter there.
            b->installEventFilter(this);
            (asse == 0 ? LimGiri : LimMAP)[i] = b;
        }
    }
    OKLimiti = tasto(BoxLimiti, "OKLimiti", testoTasto("OK"), &T_Impianto::confermoLimiti);
    AnnullaLimiti = tasto(BoxLimiti, "AnnullaLimiti", testoTasto("ANNULLA"), &T_Impianto::chiudoLimiti);
    // Hidden and disabled go together for the three boxes; StatoAbilVideata switches both at once,
    // and the Escape handling and ControlloDati test them.
    BoxLimiti->hide();
    BoxLimiti->setEnabled(false);

    // The injector box: two columns of name, value and unit. The names are
    // the fitter's words from the language file, never the ECU's own names,
    // and their column is as wide as the longest of them.
    static const char* const UnitaIniettore[22] = {"1/mm", "ms", "", "", "", "", "mV", "", "", "", "", "mbar", "mV", "", "",
                                                   "ms", "mbar", "", "ms", "", "ms", "%"};
    BoxPInj = Riquadro(this, "BoxPInj", testo(QStringLiteral("BOXPINJ.CAPTION")),
                       QRect(0, 0, Twip(8400), Twip(5300)));
    // k is the parameter's number: 0 is AlphaInjG shown divided by 65536, 1 is QInjG shown in ms,
    // 2 to 20 are ParametroIniettore(k), and 21 is WarmUpInjector, which stands outside that
    // series and is singled out wherever k is used.
    for (int k = 0; k < 22; ++k) {
        LabInj[k] = CreoEtichetta(BoxPInj, QStringLiteral("LabInj_%1").arg(k));
        LabInj[k]->setText(testo(QStringLiteral("LABINJ.%1").arg(k)));
        ColoreTesto(LabInj[k], BluScuro);
        ParInj[k] = new QLineEdit(BoxPInj);
        ParInj[k]->setObjectName(QStringLiteral("ParInj_%1").arg(k));
        LimiteBattitura::imposto(ParInj[k], 9);
        ParInj[k]->setAlignment(Qt::AlignRight);
        ParInj[k]->installEventFilter(this);
        MisInj[k] = CreoEtichetta(BoxPInj, QStringLiteral("MisInj_%1").arg(k));
        MisInj[k]->setText(UnitaMostrata(QString::fromLatin1(UnitaIniettore[k])));
        // A unit from the language file replaces the one in the table above; a blank text leaves
        // the table's.
        TestoSeNonVuoto(MisInj[k], testo(QStringLiteral("MISINJ.%1").arg(k)));
        ColoreTesto(MisInj[k], BluScuro);
    }
    // The widths start from a minimum and grow with the longest translated caption and unit, so a
    // longer language widens the box instead of cutting the text.
    int nome = Twip(1900);
    int unita = Twip(600);
    for (int k = 0; k < 22; ++k) {
        nome = std::max(nome, LabInj[k]->fontMetrics().horizontalAdvance(LabInj[k]->text()) + Twip(60));
        unita = std::max(unita, MisInj[k]->fontMetrics().horizontalAdvance(MisInj[k]->text()) + Twip(60));
    }
    const int valore = Twip(1300), spazio = Twip(60);
    // At the minimum widths a column takes 1900 + 60 + 1300 + 60 + 600 + 240 = 4160 twips, and the
    // box 120 + 2 * 4160 = 8440.
    const int colonna = nome + spazio + valore + spazio + unita + Twip(240);
    BoxPInj->resize(Twip(120) + 2 * colonna, BoxPInj->height());
    for (int k = 0; k < 22; ++k) {
        // Eleven rows to a column: k = 13 falls in the second one, third row, at y = 420 + 2 * 375
        // = 1170.
        const int x = Twip(120) + (k < 11 ? 0 : colonna), y = Twip(420 + (k % 11) * 375);
        LabInj[k]->setGeometry(x, y, nome, Twip(315));
        ParInj[k]->setGeometry(x + nome + spazio, y, valore, Twip(315));
        MisInj[k]->setGeometry(x + nome + spazio + valore + spazio, y, unita, Twip(315));
    }
    // the first unit ends where its exponent starts
    MisInj[0]->resize(MisInj[0]->fontMetrics().horizontalAdvance(MisInj[0]->text()) + Twip(30), MisInj[0]->height());
    // The square of the first unit is a label of its own, set 40 twips higher than the unit so
    // that it reads as an exponent. aproIniettore shows it together with that unit.
    EspInj = CreoEtichetta(BoxPInj, QStringLiteral("EspInj"));
    EspInj->setText(QStringLiteral("2"));
    ColoreTesto(EspInj, BluScuro);
    EspInj->setGeometry(MisInj[0]->x() + MisInj[0]->width(), Twip(380), Twip(200), Twip(200));
    OkIniettore = tasto(BoxPInj, "OkIniettore", testo(QStringLiteral("OKINIETTORE.CAPTION")), &T_Impianto::confermoIniettore);
    OkIniettore->setGeometry(BoxPInj->width() / 2 - Twip(1600), Twip(4680), Twip(1500), Twip(450));
    AnnullaIniettore =
        tasto(BoxPInj, "AnnullaIniettore", testo(QStringLiteral("ANNULLAINIETTORE.CAPTION")), &T_Impianto::chiudoIniettore);
    AnnullaIniettore->setGeometry(BoxPInj->width() / 2 + Twip(100), Twip(4680), Twip(1500), Twip(450));
    BoxPInj->hide();
    BoxPInj->setEnabled(false);

    // The electrical values box.
    BoxTarature = Riquadro(this, "BoxTarature", testo(QStringLiteral("BOXTARATURE.CAPTION")),
                           QRect(0, 0, Twip(4200), Twip(2900)));
    // the readings are the converter's counts, as the calibration pages capture them
    const QString conteggi = LeggoTestoLingua(QStringLiteral("UNITA_MISURA"), QStringLiteral("UNITA_AD"));
    // Row n shows element n + 2 of the installation block; bloccoImpianto writes DatoTar[elemento
    // - 2].
    for (int n = 0; n < 5; ++n) {
        LTarature[n] = CreoEtichetta(BoxTarature, QStringLiteral("LTarature_%1").arg(n));
        LTarature[n]->setText(QStringLiteral("%1 [%2]").arg(testo(QStringLiteral("LTARATURE.%1").arg(n)), conteggi));
        ColoreTesto(LTarature[n], BluScuro);
        LTarature[n]->setGeometry(Twip(120), Twip(420 + n * 375), Twip(2400), Twip(315));
        DatoTar[n] = CreoEtichetta(BoxTarature, QStringLiteral("DatoTar_%1").arg(n));
        DatoTar[n]->setFrameShape(QFrame::Box);
        DatoTar[n]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    // the value column stands after the longest caption, the box grows with it
    int nomi = Twip(2400);
    for (QLabel* l : LTarature)
        nomi = std::max(nomi, l->fontMetrics().horizontalAdvance(l->text()) + Twip(60));
    for (int n = 0; n < 5; ++n) {
        LTarature[n]->resize(nomi, LTarature[n]->height());
        DatoTar[n]->setGeometry(Twip(180) + nomi, Twip(420 + n * 375), Twip(1400), Twip(315));
    }
    // QRect::right() is the last pixel inside the rectangle, hence the + 1 to get the edge before
    // adding the margin.
    BoxTarature->resize(DatoTar[0]->geometry().right() + 1 + Twip(220), BoxTarature->height());
    TastoOKTar = tasto(BoxTarature, "TastoOKTar", testoTasto("OK"), nullptr);
    // tasto has connected the click to its null action. That connection goes first, so that a
    // click runs just the lambda below.
    disconnect(TastoOKTar, nullptr, this, nullptr);
    connect(TastoOKTar, &QPushButton::clicked, this, [this] {
        StatoAbilVideata(true, 2);
        TastoTarature->setFocus();
    });
    TastoOKTar->setGeometry((BoxTarature->width() - Twip(1200)) / 2, Twip(2340), Twip(1200), Twip(450));
    BoxTarature->hide();
    BoxTarature->setEnabled(false);

    // The displacement box is neither a limit nor an injector value; eventFilter recognises it by
    // pointer when the focus leaves.
    Cilindrata->installEventFilter(this);
    // The search covers the whole tree under the page, so it must come after the last list has
    // been created; there the filter makes Enter move on.
    for (QComboBox* c : findChildren<QComboBox*>())
        c->installEventFilter(this);

    // Choices come from the user only (activated): showing a value never writes it back.
    for (QComboBox* c : {TurboAsp, CorvaneSemi, NCilindri, ListaSensMAP, ListaSensAcqua, ListaCommutatori, Pressostato,
                         SegnaleLambda1, SegnaleLambda2, ListaGiri, PressBenzina, PWMPompa, ComunicOBD, SensoriP1TGAS,
                         Debimetro, cmbConfBobine, cmbNBobine, cmbConfFonica, cmbSCam, ListaIniettori})
        connect(c, &QComboBox::activated, this, [this, c](int i) {
            // impostando_ is up while the page itself fills or sets a list, so a signal in that
            // time is not taken for a choice. sceltaFatta comes second, when the new value is
            // already stored.
            if (!impostando_)
                sceltaLista(c, i);
            if (i >= 0)
                sceltaFatta(c);
        });
    // Typing withdraws a pending request for this box as soon as the text is a number. The value
    // itself is stored when the focus leaves, in esceCilindrata.
    connect(Cilindrata, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (TestoNumerico(t))
            sceltaFatta(Cilindrata);
    });
    // clicked fires for the user and not for setChecked, so showing a value does not come back
    // here.
    connect(ChkStartStop, &QCheckBox::clicked, this,
            [this](bool spuntato) { AbilitazioneStartStop().Valore = spuntato ? 1 : 0; });

    resize(Twip(12240), Twip(7200));
    PosizionoFormAlDisegno(this);
    // Last on purpose: it needs the controls, the connections and the size set above.
    carico();
}

// ---- load and display -------------------------------------------------------------

bool T_Impianto::inAvanti() const
{
    // True when the guided procedure has come to this page by Next with an ECU connected.
    // VisualizzoParametriImpianto then leaves many choices empty, so that the fitter has to make
    // them; in file mode the map's values are shown instead.
    return !ModoFile && StatoProceduraGuidata.ProceduraGuidata && StatoProceduraGuidata.AvantiGuidato;
}

// Hides or shows a row, and disables it along with hiding. A null controllo touches the caption
// alone. It enables whatever it shows, so narrower rules, such as the one for the pump PWM, have
// to be applied after it.
void T_Impianto::mostroRiga(int riga, QWidget* controllo, bool visibile)
{
    LTarImpianto[riga]->setVisible(visibile);
    LTarImpianto[riga]->setEnabled(visibile);
    if (controllo) {
        controllo->setVisible(visibile);
        controllo->setEnabled(visibile);
    }
}

// Shows an entry without counting as a choice; an index outside the list shows no entry. It leaves
// impostando_ false, so a block that has raised the flag for its own work must not call this
// before it is done.
void T_Impianto::impostoQuieto(QComboBox* lista, int indice)
{
    impostando_ = true;
    lista->setCurrentIndex(indice >= 0 && indice < lista->count() ? indice : -1);
    impostando_ = false;
}

// Order matters here: texts and lists first, then the ECU requests, then the values of the map
// image, then the guided procedure's presets, and the display last, because it looks entries up in
// the filled lists. What the ECU answers later arrives through lettureFinite, which repeats the
// last two steps.
void T_Impianto::carico()
{
    // the page's many lookups on one open of the sensor database
    const TengoDatabaseSensori sensori;
    const auto& cc = ConfigurazioneCentralina;
    const bool guidata = StatoProceduraGuidata.ProceduraGuidata;
    CodicePagina = std::uint8_t(CodiceDi(Pagina::T_Impianto));
    // The title is set only if there is a window to carry it; the guided one has the step's number
    // put into its text.
    if (Finestra())
        Finestra()->impostoTitolo(guidata ? SostituiscoNumeroPasso(testo(QStringLiteral("CAPTION.1")))
                                          : testo(QStringLiteral("CAPTION.0")));
    // Row 16 takes its words from another key on the ECUs that have their own installation texts;
    // the other rows keep the built-in caption where the language file is blank.
    for (int n = 0; n < 23; ++n) {
        if (n == 16 && ConfigurazioneCentralina.ha(CapacitaFamiglia::TestoImpiantoProprio))
            LTarImpianto[n]->setText(testo(QStringLiteral("LTARIMPIANTOMY07.16")));
        else
            TestoSeNonVuoto(LTarImpianto[n], testo(QStringLiteral("LTARIMPIANTO.%1").arg(n)));
        ColoreTesto(LTarImpianto[n], BluScuro);
    }
    UMis[0]->setText(QStringLiteral("[%1]").arg(LeggoTestoLingua(QStringLiteral("UNITA_MISURA"), QStringLiteral("UNITA_CM3"))));
    for (QLabel* l : {UMis[0], UMis[1], EspInj})
        ColoreTesto(l, BluScuro);
    RiempioTesti(TurboAsp, QStringLiteral("TURBOASP."), 2);
    RiempioTesti(CorvaneSemi, QStringLiteral("CORVANESEMI."), 2);
    RiempioTesti(Pressostato, QStringLiteral("PRESSOSTATO."), 2);
    RiempioTesti(Debimetro, QStringLiteral("DEBIMETRO."), 3);

    const int versione = VersioneSoftware();
    // Start & Stop needs coils and a software version from 13 up. Row 22 and the warm-up value of
    // the injector box (index 21) appear and disappear together.
    const bool startStop = TipoConBobine() && versione > 12;
    for (QWidget* w : std::initializer_list<QWidget*>{ChkStartStop, LTarImpianto[22], LabInj[21], ParInj[21], MisInj[21]})
        w->setVisible(startStop);
    mostroRiga(17, Debimetro, cc.Debimetro);

    NCilindri->clear();
    NCilindri->addItems(CaricoNumeroCilindri());
    ListaSensMAP->clear();
    cmbConfBobine->clear();
    RiempioTesti(cmbNBobine, QStringLiteral("CMBNBOBINE."), 3);
    RiempioTesti(cmbConfFonica, QStringLiteral("CMBCONFFONICA."), 4);
    RiempioTesti(cmbSCam, QStringLiteral("CMBCONFSCAM."), 2);
    // Rows 18 to 21 start hidden. At most one pair comes back below: 18 and 19 for the coils, or
    // 20 and 21 for the phonic wheel and cam signal.
    for (int r = 18; r <= 21; ++r)
        mostroRiga(r, nullptr, false);
    for (QComboBox* c : {cmbConfBobine, cmbConfFonica, cmbNBobine, cmbSCam}) {
        c->setVisible(false);
        c->setEnabled(false);
    }
    if (ConfigurazioneCentralina.ha(CapacitaFamiglia::BobineInImpianto)) {
        mostroRiga(18, cmbConfBobine, true);
        mostroRiga(19, cmbNBobine, true);
    } else if (ConfigurazioneCentralina.ha(CapacitaFamiglia::FonicaInImpianto)) {
        mostroRiga(20, cmbConfFonica, true);
        mostroRiga(21, cmbSCam, true);
        // The phonic wheel can be changed in the guided procedure alone; outside it the list just
        // shows the value. abilitoSottoRiquadro repeats this rule.
        cmbConfFonica->setEnabled(guidata);
    }
    // The third entry exists on some ECUs only. Index 2 stands for bit 1 of ConfigurazioneSensori
    // being clear, so on a list of two that state shows as no entry.
    const QString prefissoMAP = FlagEdizione.KITHLK ? QStringLiteral("MAPHLK.") : QStringLiteral("MAP.");
    RiempioTesti(ListaSensMAP, prefissoMAP, ConfigurazioneCentralina.ha(CapacitaFamiglia::TreSensoriMAP) ? 3 : 2);

    ListaSensAcqua->clear();
    ComunicOBD->clear();
    // With the sensor database each water sensor entry carries its database code as item data, and
    // the OBD list has a fourth entry. Without it the entries are plain texts, and their position
    // alone carries the meaning.
    if (GruppoDatabase()) {
        for (const VoceLista& v : CaricoListaSensoriAcqua())
            ListaSensAcqua->addItem(v.testo, v.valore);
        RiempioTesti(ComunicOBD, QStringLiteral("COMUNICOBD."), 4, QStringLiteral("TIPOCOMOBD"));
    } else {
        const int m = versione >= 9 && cc.EOBD ? 3 : 2;
        const QString prefisso = FlagEdizione.KITHLK ? QStringLiteral("ACQUAHLK.") : QStringLiteral("ACQUA.");
        // On these ECUs entry 3 of the language file comes first and pushes the others down by
        // one. ACQUA.0 is then at index 1 instead of 0, which the decoding in
        // VisualizzoParametriImpianto and sceltaSensoreAcqua both allow for.
        const bool my10 = ConfigurazioneCentralina.ha(CapacitaFamiglia::ListaAcquaPropria);
        if (my10)
            ListaSensAcqua->addItem(testo(prefisso + QLatin1Char('3')));
        for (int n = 0; n < m; ++n)
            ListaSensAcqua->addItem(testo(prefisso + QString::number(n)));
        if (my10 && FlagEdizione.VESTOL) {
            const QString t = testo(prefisso + QLatin1Char('4'));
            ListaSensAcqua->addItem(t.trimmed().isEmpty() ? QStringLiteral("LO FEN") : t);
        }
        RiempioTesti(ComunicOBD, QStringLiteral("COMUNICOBD."), 3, QStringLiteral("TIPOCOMOBD"));
    }
    ListaCommutatori->clear();
    for (const VoceLista& v : RiempioListaCommutatori())
        ListaCommutatori->addItem(v.testo, v.valore);
    RiempioTesti(ListaGiri, QStringLiteral("GIRI."), 3);
    // The engine speed signal is offered during the guided procedure only, and only where the ECU
    // has the choice; VisualizzoParametriImpianto applies the same test.
    mostroRiga(12, ListaGiri, cc.Rpm && guidata);
    mostroRiga(15, ComunicOBD, cc.EOBD);
    RiempioTesti(SegnaleLambda1, QStringLiteral("LAMBDA."), 2);
    RiempioTesti(SegnaleLambda2, QStringLiteral("LAMBDA."), 2);
    mostroRiga(10, SegnaleLambda1, cc.Lambda1);
    mostroRiga(11, SegnaleLambda2, cc.Lambda2);
    RiempioTesti(PressBenzina, QStringLiteral("PRESSBENZ."), 2);
    mostroRiga(13, PressBenzina, cc.PetrolPress);
    RiempioTesti(PWMPompa, QStringLiteral("PWMPOMPA."), 2);
    mostroRiga(14, PWMPompa, cc.PWMPompa);
    ListaIniettori->setToolTip(testo(QStringLiteral("LISTAINIETTORI.TOOLTIPTEXT")));
    // The tooltip tells the accepted range in the parameter's own format; esceCilindrata and
    // ControlloDati quote the same two limits in their message.
    const Parametro& cil = CilindrataMotore();
    Cilindrata->setToolTip(TestoFormato(cil.Minimo, cil.Formato) + QStringLiteral("...") + TestoFormato(cil.Massimo, cil.Formato));

    // The step as it was on entry. avanti and indietro count from it, and a refused exit puts it
    // back, so repeated presses of Next cannot drift the step number.
    passoIngresso_ = StatoProceduraGuidata.PassoCorrente;
    // Set by OK in the injector box, and starts false on each load: values accepted on an earlier
    // visit do not excuse an empty injector list now.
    iniettoreAccettato_ = false;
    // No lock state yet: the first engine-state block applies the one it carries.
    Campione[0].StatoCentralina[1] = -1;
    Campione[1].StatoCentralina[0] = -1;
    Campione[1].StatoCentralina[1] = -1;
    // The installation block is the one request that repeats; its replies reach bloccoImpianto.
    // The seven requests below are sent once.
    ImpostoListaCiclica({CreoTrama(RichiestaLettura(idlocale::Impianto))}, TipoRichiesta::Interrogazione);
    SvuotoLista();
    AzzeroLista(Lista::Lettura);
    // Six reads and, at the end of the list, a write of the calibration mode with 0x00.
    const Bytes letture[] = {RichiestaLettura(idlocale::BloccoC5), RichiestaLettura(idlocale::BloccoB4),
                             RichiestaLettura(idlocale::BloccoC6), RichiestaLettura(idlocale::BloccoD0),
                             RichiestaLettura(idlocale::BloccoDB), RichiestaLettura(idlocale::BloccoCC),
                             RichiestaScrittura(idlocale::ModoCalibrazione, {0x00})};
    // The queue is built whole and its position set back to 0 here. Sending starts at the end of
    // the method, after the page has shown the map's values.
    CodaRichieste coda(Lista::Lettura);
    for (const Bytes& m : letture)
        coda.metto(m, CodiceLettura);
    coda.chiudo();
    PosizionoLista(Lista::Lettura, 0);
    // The result is not needed: when the file cannot be used the parameters stay as they were and
    // are shown like that.
    LeggoParametriImpiantoDaFile(PercorsoImmagineMappa());
    applicoProceduraGuidata();
    VisualizzoParametriImpianto();
    // In file mode the link is stopped: the page works on the map image alone.
    if (!ModoFile)
        AvvioLista(Lista::Lettura);
}

void T_Impianto::applicoProceduraGuidata()
{
    // The guided rules work on a plain copy of the words, and the results are stored back below.
    // ConfigurazioneImpianto and the presence of the air-flow meter are input only, which is why
    // they have no line on the way back. It runs on load and again when the ECU's readings are in.
    ParoleInstallazione p;
    p.Opzioni1 = ConfigurazioneDispositivi().Valore;
    p.Opzioni2 = ConfigurazioneSensori().Valore;
    p.SceltaGiri = TipoSegnaleGiri().Valore;
    p.ComunicazioneOBD = TipoComunicazioneOBD().Valore;
    p.SceltaDebimetro = TipoDebimetro().Valore;
    p.HaDebimetro = PresenzaDebimetro() != 0;
    p.SensoreP1TGAS = SensoreP1TGAS().Valore;
    p.CarburanteAspirazione = ConfigurazioneImpianto().Valore;
    // The default sensor is looked up through a callback, so the rules decide whether and with
    // which selection it is asked for.
    ApplicoProceduraGuidata(p, [](double sel) { return double(PrendoP1TGASPredefinito(sel, TipoCentralina())); });
    ConfigurazioneDispositivi().Valore = p.Opzioni1;
    ConfigurazioneSensori().Valore = p.Opzioni2;
    TipoSegnaleGiri().Valore = p.SceltaGiri;
    TipoComunicazioneOBD().Valore = p.ComunicazioneOBD;
    TipoDebimetro().Valore = p.SceltaDebimetro;
    SensoreP1TGAS().Valore = p.SensoreP1TGAS;
}

void T_Impianto::VisualizzoParametriImpianto()
{
    // Turns the stored words into list entries, the reverse of sceltaLista. A code without an
    // entry shows an empty list and leaves the parameter alone. It can be called again at any
    // time: lists that depend on the configuration are emptied and refilled here.
    const auto& cc = ConfigurazioneCentralina;
    const bool guidata = StatoProceduraGuidata.ProceduraGuidata;
    const bool avanti = inAvanti();
    // Shows an entry, or none when the guided procedure is going forward. Lists set through
    // impostoQuieto directly show their value in that case too.
    auto mostro = [&](QComboBox* c, int indice, bool vuotoInAvanti = true) {
        impostoQuieto(c, vuotoInAvanti && avanti ? -1 : indice);
    };
    const double impianto = ConfigurazioneImpianto().Valore, fonica = ConfigurazioneFonicaBobine().Valore;
    const double sensori = ConfigurazioneSensori().Valore, dispositivi = ConfigurazioneDispositivi().Valore;

    // Raised while the list is emptied and filled, as both move the current entry.
    impostando_ = true;
    cmbConfBobine->clear();
    for (const VoceLista& v : RiempioListaBobine())
        cmbConfBobine->addItem(v.testo, v.valore);
    for (QComboBox* c : {cmbConfBobine, cmbConfFonica, cmbNBobine, cmbSCam})
        c->setCurrentIndex(-1);
    impostando_ = false;
    if (ConfigurazioneCentralina.ha(CapacitaFamiglia::BobineInImpianto)) {
        // The list's codes join two parameters: the low three bits of ConfigurazioneBobine become
        // bits 5 to 7, the low five of ConfigurazioneFonicaBobine bits 0 to 4. Values 2 and 0x25
        // give 2 * 32 + 5 = 69. sceltaLista splits the code the same way.
        const long long codice = (Intero(ConfigurazioneBobine().Valore) & 7) * 32 + (Intero(fonica) & 0x1F);
        impostoQuieto(cmbConfBobine, cmbConfBobine->findData(int(codice)));
        // Bits 5 and 6 hold the entry for the number of coils: 0x45 & 0x60 = 0x40, divided by 32
        // gives entry 2. The list has three entries, so 3 shows none.
        const long long n = (Intero(fonica) & 0x60) / 32;
        impostoQuieto(cmbNBobine, n == 3 ? -1 : int(n));
    } else if (ConfigurazioneCentralina.ha(CapacitaFamiglia::FonicaInImpianto)) {
        // One bit per entry: 1, 2, 4 and 8 give entries 0 to 3. No bit, or more than one, shows an
        // empty list.
        const long long f = Intero(fonica) & 0xF;
        impostoQuieto(cmbConfFonica, f == 1 ? 0 : f == 2 ? 1 : f == 4 ? 2 : f == 8 ? 3 : -1);
        cmbConfFonica->setEnabled(guidata);
        // Bit 6 means the cam signal on these ECUs but is part of the coil count on the others, so
        // the two branches must not be mixed.
        impostoQuieto(cmbSCam, Bit(fonica, 6));
    }

    // Water-temperature sensor.
    const int conta = ListaSensAcqua->count();
    const int b0 = Bit(sensori, 0), b4 = Bit(sensori, 4), b6 = Bit(sensori, 6);
    const int indiceAcqua = int(Intero(IndiceSensoreAcqua().Valore));
    if (GruppoDatabase()) {
        // An index outside the list leaves the selection as it is.
        if (indiceAcqua >= 0 && indiceAcqua <= conta - 1)
            impostoQuieto(ListaSensAcqua, indiceAcqua);
    } else {
        // The two list layouts read the same bits differently, because one has an extra first
        // entry that bit 0 steps over. With b0 = 1, b4 = 0 and b6 = 1 the longer list shows entry
        // 3, the plain one entry 2, and both are the same sensor.
        int indice;
        if (ConfigurazioneCentralina.ha(CapacitaFamiglia::ListaAcquaPropria) && FlagEdizione.VESTOL && indiceAcqua > 2)
            indice = indiceAcqua <= conta - 1 ? indiceAcqua : b4 + 2 * b6;
        else if (ConfigurazioneCentralina.ha(CapacitaFamiglia::ListaAcquaPropria))
            indice = b0 + b4 + 2 * b6;
        else
            indice = b4 + 2 * b6;
        impostoQuieto(ListaSensAcqua, indice);
    }

    // The injectors on offer depend on the installation word, so the list is rebuilt before its
    // entry is looked for further down.
    impostando_ = true;
    ListaIniettori->clear();
    for (const QString& n : RiempioListaIniettori(impianto))
        ListaIniettori->addItem(n);
    impostando_ = false;

    // The number picks the text GPLMETANO.0, .1 or .2. Bit 1 chooses between the first two; the
    // third needs the RVM edition and bit 2, and overrides the others.
    int carburante = Bit(impianto, 1);
    if (FlagEdizione.RVM && Bit(impianto, 2))
        carburante = 2;
    GPLMetano->setVisible(true);
    GPLMetano->setText(testo(QStringLiteral("GPLMETANO.%1").arg(carburante)));
    mostro(TurboAsp, Bit(impianto, 0));

    // In file mode a shown list keeps its entries; an empty one is filled, or
    // the sensor of the map could never be shown nor the page be left saved.
    if (!ModoFile || SensoriP1TGAS->count() == 0) {
        // Going forward in the guided procedure the list stays empty on purpose; sceltaTurbo fills
        // it once the engine type is chosen.
        impostando_ = true;
        SensoriP1TGAS->clear();
        if (!avanti)
            for (const VoceLista& v : PrendoP1TGAS(impianto, SensoriDi(TipoCentralina())))
                SensoriP1TGAS->addItem(v.testo, v.valore);
        impostando_ = false;
    }
    // A code the list does not hold shows no entry but stays as read: showing
    // the values read changes none (the exit's check refuses the empty list).
    impostoQuieto(SensoriP1TGAS, SensoriP1TGAS->findData(int(Intero(SensoreP1TGAS().Valore))));

    mostro(CorvaneSemi, Bit(impianto, 3));
    // The cylinder count is matched by its value against the entries' texts, so the entries may be
    // any set of numbers.
    mostro(NCilindri, CercoValoreInLista(NumeroCilindri().Valore, [this] {
               QStringList v;
               for (int i = 0; i < NCilindri->count(); ++i)
                   v << NCilindri->itemText(i);
               return v;
           }()));
    impostoQuieto(Debimetro, int(Intero(TipoDebimetro().Valore)));
    mostroRiga(17, Debimetro, PresenzaDebimetro() && cc.Debimetro);
    const long long obd = Intero(TipoComunicazioneOBD().Valore);
    // The reverse of the table valori in sceltaLista; a new type has to go into both. Value 2 asks
    // for entry 3, which the three-entry list lacks, so there it shows as empty.
    impostoQuieto(ComunicOBD, obd == 0 ? 0 : obd == 16 ? 1 : obd == 15 ? 2 : obd == 2 ? 3 : -1);
    mostroRiga(15, ComunicOBD, cc.EOBD);
    // Emptying the text does not touch the parameter. The guided check reads the text, so the
    // fitter still has to type a displacement.
    Cilindrata->setText(avanti ? QString() : TestoFormato(CilindrataMotore().Valore, CilindrataMotore().Formato));
    {
        QStringList voci;
        for (int i = 0; i < ListaIniettori->count(); ++i)
            voci << ListaIniettori->itemText(i);
        // No injector name is stored: the entry is found again from AlphaInjG and QInjG.
        mostro(ListaIniettori, CaricoListaIniettori(impianto, AlphaInjG().Valore, QInjG().Valore, voci));
    }
    // For the other two fuels the pressure switch list is left as it stands.
    if (carburante == 2)
        mostro(Pressostato, Bit(dispositivi, 7));
    // Bit 1 set means one of the first two sensors, told apart by bit 5. Bit 1 clear is the third
    // entry, whatever bit 5 holds.
    impostoQuieto(ListaSensMAP, Bit(sensori, 1) ? Bit(sensori, 5) : 2);

    // Texts and codes are copied out of the list so that the lookup works on exactly the entries
    // on show.
    std::vector<VoceLista> commutatori;
    for (int i = 0; i < ListaCommutatori->count(); ++i)
        commutatori.push_back({ListaCommutatori->itemText(i), ListaCommutatori->itemData(i).toInt()});
    int commutatore = CercoIndiceLista(TipoCommutatore().Valore, commutatori);
    // Going forward, this list proposes its first entry where others are left empty.
    if (!ModoFile && avanti && ListaCommutatori->count() > 0)
        commutatore = 0;
    impostoQuieto(ListaCommutatori, commutatore);

    // The top bit of the byte is masked off so that it does not spoil the index.
    impostoQuieto(ListaGiri, int(Intero(TipoSegnaleGiri().Valore) & 0x7F));
    mostroRiga(12, ListaGiri, cc.Rpm && guidata);
    impostoQuieto(SegnaleLambda1, Bit(dispositivi, 4));
    impostoQuieto(SegnaleLambda2, Bit(dispositivi, 5));
    impostoQuieto(PressBenzina, Bit(dispositivi, 3));
    mostroRiga(10, SegnaleLambda1, cc.Lambda1);
    mostroRiga(11, SegnaleLambda2, cc.Lambda2);
    mostroRiga(13, PressBenzina, cc.PetrolPress);
    impostoQuieto(PWMPompa, Bit(dispositivi, 2));
    mostroRiga(14, PWMPompa, cc.PWMPompa);
    // mostroRiga has just enabled the list because the ECU has the pump; here it is narrowed to
    // the cases where it can really be used.
    PWMPompa->setEnabled(cc.PWMPompa && pwmPompaUsabile());

    // isHidden tells whether the box itself was hidden. isVisible would be false during
    // construction, as the page is not on screen yet.
    if (!ChkStartStop->isHidden()) {
        ChkStartStop->setChecked(AbilitazioneStartStop().Valore == 1);
        // Stores back a clean 0 or 1: whatever the parameter held other than 1 becomes 0.
        AbilitazioneStartStop().Valore = ChkStartStop->isChecked() ? 1 : 0;
    } else {
        ChkStartStop->setChecked(false);
    }
}

// ---- choices ----------------------------------------------------------------------

void T_Impianto::sceltaLista(QComboBox* c, int i)
{
    // Stores a choice as soon as it is made, into the shared parameters; nothing goes to the file
    // or the ECU before the exit. A disabled list is ignored. Bit numbers and codes here must
    // match those in VisualizzoParametriImpianto.
    if (i < 0 || !c->isEnabled())
        return;
    if (c == TurboAsp)
        sceltaTurbo(i);
    else if (c == CorvaneSemi)
        ImpostoBit(ConfigurazioneImpianto(), 3, i == 1);
    else if (c == Pressostato)
        ImpostoBit(ConfigurazioneDispositivi(), 7, i == 1);
    else if (c == SegnaleLambda1)
        ImpostoBit(ConfigurazioneDispositivi(), 4, i == 1);
    else if (c == SegnaleLambda2)
        ImpostoBit(ConfigurazioneDispositivi(), 5, i == 1);
    else if (c == PWMPompa)
        ImpostoBit(ConfigurazioneDispositivi(), 2, i == 1);
    else if (c == PressBenzina) {
        // Bit 3 is written first because pwmPompaUsabile reads it below.
        ImpostoBit(ConfigurazioneDispositivi(), 3, i == 1);
        if (i == 0) {
            // No petrol pressure sensor, no pump PWM.
            impostoQuieto(PWMPompa, 0);
            // The bit is cleared along with the display, or the pump would stay configured behind
            // a greyed list.
            ImpostoBit(ConfigurazioneDispositivi(), 2, false);
            PWMPompa->setEnabled(false);
        } else {
            PWMPompa->setEnabled(pwmPompaUsabile());
        }
    } else if (c == cmbSCam)
        ImpostoBit(ConfigurazioneFonicaBobine(), 6, i == 1);
    else if (c == cmbConfFonica)
        ConfigurazioneFonicaBobine().Valore = 0xF0 + (1 << i);
    else if (c == cmbNBobine) {
        // 0x9F keeps what is outside bits 5 and 6. With 0x25 stored, picking entry 2 gives 0x05 |
        // 0x40 = 0x45.
        const long long v = Intero(ConfigurazioneFonicaBobine().Valore) & 0x9F;
        ConfigurazioneFonicaBobine().Valore = double((v & 0xFF) | (i << 5));
    } else if (c == cmbConfBobine) {
        // Splits the entry's code over two parameters and keeps their other bits. 69 is 0x45: the
        // low part 5 goes into ConfigurazioneFonicaBobine, and 0x40 / 32 = 2 into
        // ConfigurazioneBobine.
        const long long d = c->itemData(i).toInt();
        ConfigurazioneFonicaBobine().Valore = double((Intero(ConfigurazioneFonicaBobine().Valore) & 0xE0) | (d & 0x1F));
        ConfigurazioneBobine().Valore = double((Intero(ConfigurazioneBobine().Valore) & 0xF8) | ((d & 0xE0) / 32));
    } else if (c == SensoriP1TGAS)
        sceltaSensoreP1TGAS(i);
    else if (c == ComunicOBD) {
        // Stored value for each entry, in list order; the order is not numeric, so the index
        // cannot be stored directly.
        static constexpr int valori[] = {0, 16, 15, 2};
        TipoComunicazioneOBD().Valore = i < 4 ? valori[i] : 0;
        if (StatoProceduraGuidata.ProceduraGuidata)
            Segnalazione->setText(TipoComunicazioneOBD().Valore == 16 ? testo(QStringLiteral("SEGNALAZIONE.4")) : QString());
    } else if (c == Debimetro)
        TipoDebimetro().Valore = i;
    else if (c == ListaCommutatori)
        TipoCommutatore().Valore = double((Intero(TipoCommutatore().Valore) & 0xF) | c->itemData(i).toInt());
    else if (c == ListaGiri)
        TipoSegnaleGiri().Valore = i;
    else if (c == NCilindri) {
        // The number is read from the entry's text and kept within one byte.
        NumeroCilindri().Valore = double(std::uint8_t(c->itemText(i).toInt()));
        Sfondo(NCilindri, Qt::white);
    } else if (c == ListaSensMAP) {
        // Entry 0 sets bit 1 and clears bit 5, entry 1 sets both, entry 2 clears both. The bits
        // are in place before the sensor's data are loaded, as the load goes by the new word.
        Parametro& s = ConfigurazioneSensori();
        ImpostoBit(s, 1, i != 2);
        ImpostoBit(s, 5, i == 1);
        if (i != 2)
            CaricoListaSensoriMAP(s.Valore, ConfigurazioneImpianto().Valore);
    } else if (c == ListaSensAcqua)
        sceltaSensoreAcqua(i);
    else if (c == ListaIniettori)
        sceltaIniettore(i);
}

void T_Impianto::sceltaTurbo(int i)
{
    // The engine type decides which P1-TGAS sensors exist, which one is the default and which
    // limits apply, so the bit is written before the three are looked up. Both the sensor and the
    // limits are replaced by this choice.
    ImpostoBit(ConfigurazioneImpianto(), 0, i == 1);
    const double impianto = ConfigurazioneImpianto().Valore;
    impostando_ = true;
    SensoriP1TGAS->clear();
    for (const VoceLista& v : PrendoP1TGAS(impianto, SensoriDi(TipoCentralina())))
        SensoriP1TGAS->addItem(v.testo, v.valore);
    SensoriP1TGAS->setCurrentIndex(-1);
    impostando_ = false;
    const int predefinito = PrendoP1TGASPredefinito(impianto, TipoCentralina());
    // -1 stands for no sensor chosen. If no default follows, ControlloDati refuses the exit until
    // the fitter picks one.
    SensoreP1TGAS().Valore = -1;
    if (predefinito != -1) {
        const int indice = SensoriP1TGAS->findData(predefinito);
        if (indice >= 0) {
            impostoQuieto(SensoriP1TGAS, indice);
            // Setting the entry quietly does not count as a choice, so the sensor is applied by an
            // explicit call.
            sceltaSensoreP1TGAS(indice);
        }
    }
    CaricoLimitiGiriMAP(impianto);
}

void T_Impianto::sceltaSensoreP1TGAS(int i)
{
    // What is stored is the sensor's code from the item data, not its place in the list. It must
    // be stored before ApplicoSensoreP1TGAS runs.
    SensoreP1TGAS().Valore = SensoriP1TGAS->itemData(i).toInt();
    ApplicoSensoreP1TGAS();
}

void T_Impianto::sceltaSensoreAcqua(int i)
{
    // Three numberings meet here. With the database the index is stored and the curve fetched by
    // the entry's code. On the list with the extra first entry i is itself the type; on the plain
    // list the type is i + 1. ACQUA.0 thus gives 1 in both: index 1 in the longer list, index 0 in
    // the plain one.
    if (GruppoDatabase()) {
        IndiceSensoreAcqua().Valore = i;
        PrendoCurvaSensoreAcqua(ListaSensAcqua->itemData(i).toInt());
        ImpostoTipoSensoreAcqua(TipoSensoreAcqua);
    } else if (ConfigurazioneCentralina.ha(CapacitaFamiglia::ListaAcquaPropria)) {
        ImpostoTipoSensoreAcqua(i);
        if (FlagEdizione.VESTOL) {
            IndiceSensoreAcqua().Valore = i;
            PrendoCurvaSensoreAcqua(i);
        }
    } else {
        ImpostoTipoSensoreAcqua(i + 1);
    }
}

void T_Impianto::sceltaIniettore(int i)
{
    // The injector is identified by its name together with the installation word, so the text in
    // the list is the key and must not be decorated.
    LeggoParametriIniettore(ConfigurazioneImpianto().Valore, ListaIniettori->itemText(i));
}

// ---- number boxes -----------------------------------------------------------------

void T_Impianto::sceltaFatta(QWidget* w)
{
    // Ends the request that the guided check left for an empty control; choices in other controls
    // leave it standing.
    if (w != sceltaChiesta_)
        return;
    sceltaChiesta_ = nullptr;
    // only the request for this box: a message said since stays
    if (Segnalazione->text() == testoSceltaChiesta_)
        Segnalazione->clear();
}

void T_Impianto::segnaloErrore(QWidget* w, bool rosso)
{
    // With false the box just turns white again, without a sound.
    if (rosso)
        QApplication::beep();
    Sfondo(w, rosso ? QColor(Qt::red) : QColor(Qt::white));
}

void T_Impianto::esceCilindrata()
{
    // Runs when the focus leaves the displacement box. A number is stored even if it is out of
    // range, because the refusal belongs to ControlloDati at the exit; here a value in range only
    // takes back the message that asked for one.
    const QString t = Cilindrata->text().trimmed();
    Sfondo(Cilindrata, Qt::white);
    const Parametro& cil = CilindrataMotore();
    // An emptied box is no displacement: it gets back the one kept, and says which are taken.
    if (!TestoNumerico(t)) {
        QApplication::beep();
        Cilindrata->setText(TestoFormato(cil.Valore, cil.Formato));
        Segnalazione->setText(testo(QStringLiteral("SEGNALAZIONE.11"))
                                  .arg(FormattoNumero(cil.Minimo, "#0"), FormattoNumero(cil.Massimo, "#0")));
        return;
    }
    const double v = ConvertoTestoInNumero(t);
    // The text is rewritten in its final form and the parameter is taken from that text, so what
    // is shown and what is stored agree.
    Cilindrata->setText(FormattoNumero(v, "#0"));
    CilindrataMotore().Valore = ConvertoTestoInNumero(Cilindrata->text());
    // a displacement it takes: the words that asked for one are over
    const QString rifiuto = testo(QStringLiteral("SEGNALAZIONE.11"))
                                .arg(FormattoNumero(cil.Minimo, "#0"), FormattoNumero(cil.Massimo, "#0"));
    // The message is recognised by building it again with the same limits and comparing; another
    // message stays on the page.
    if (cil.Valore >= cil.Minimo && cil.Valore <= cil.Massimo && Segnalazione->text() == rifiuto)
        Segnalazione->clear();
}

void T_Impianto::esceLimite(QLineEdit* box, const QString& formato)
{
    // Tidies the text and stores nothing. Text that is not a number stays as typed, and
    // confermoLimiti marks it.
    if (!TestoNumerico(box->text()))
        return;
    box->setText(AllineoDestra(TestoFormato(ConvertoTestoInNumero(box->text()), formato), LimiteBattitura::di(box)));
    Sfondo(box, Qt::white);
}

void T_Impianto::esceIniettore(int k)
{
    QLineEdit* box = ParInj[k];
    if (box->isReadOnly() || !TestoNumerico(box->text()))
        return;
    Sfondo(box, Qt::white);
    // The first two boxes show scaled values, so they use a fixed format with three decimals
    // instead of the parameter's own.
    const QString formato = k <= 1 ? QStringLiteral("#0.000") : (k == 21 ? WarmUpInjector() : ParametroIniettore(k)).Formato;
    box->setText(AllineoDestra(TestoFormato(ConvertoTestoInNumero(box->text()), formato), LimiteBattitura::di(box)));
}

bool T_Impianto::eventFilter(QObject* o, QEvent* e)
{
    auto* box = qobject_cast<QLineEdit*>(o);
    // In a list, Enter goes to the next control and does nothing else; other keys work as usual.
    if (auto* lista = qobject_cast<QComboBox*>(o); lista && e->type() == QEvent::KeyPress) {
        const int tasto = static_cast<QKeyEvent*>(e)->key();
        if (tasto == Qt::Key_Return || tasto == Qt::Key_Enter) {
            Avanti(lista);
            return true;
        }
        return false;
    }
    if (!box)
        return QWidget::eventFilter(o, e);
    // Finding the box among ParInj settles two things: which filter its keys get and which method
    // tidies it when the focus leaves.
    int iniettore = -1;
    for (int k = 0; k < 22; ++k)
        if (ParInj[k] == box)
            iniettore = k;
    const Filtro filtro = iniettore >= 0 ? Filtro::Decimale : Filtro::Intero;
    switch (e->type()) {
    case QEvent::FocusIn:
        // Takes off the blanks that right-align the number, which would otherwise count as typed
        // characters and sit in the way of the cursor.
        if (!box->isReadOnly())
            box->setText(box->text().trimmed());
        break;
    case QEvent::FocusOut:
        if (box == Cilindrata)
            esceCilindrata();
        else if (iniettore >= 0)
            esceIniettore(iniettore);
        else
            esceLimite(box, QStringLiteral("#0"));
        break;
    case QEvent::KeyPress: {
        auto* tasto = static_cast<QKeyEvent*>(e);
        // Tested before the ordinary filter, so the whole clipboard text is judged as one piece.
        if (tasto->matches(QKeySequence::Paste)) {
            IncolloFiltrato(box, QGuiApplication::clipboard()->text(QClipboard::Clipboard), filtro);
            return true;
        }
        return FiltroTasti(box, tasto, filtro);
    }
    case QEvent::MouseButtonRelease:
        // The middle button pastes the selection.
        if (static_cast<QMouseEvent*>(e)->button() == Qt::MiddleButton) {
            // Platforms without a selection clipboard have nothing to paste here. The release is
            // consumed either way, so that the line edit does not paste by itself.
            if (QGuiApplication::clipboard()->supportsSelection())
                IncolloFiltrato(box, QGuiApplication::clipboard()->text(QClipboard::Selection), filtro);
            return true;
        }
        break;
    case QEvent::ContextMenu: {
        // The menu's Paste goes through the same filter.
        std::unique_ptr<QMenu> menu(box->createStandardContextMenu());
        if (auto* incolla = IncollaDelMenu(menu.get())) {
            // Cuts the entry's link to the line edit's own paste; left in place, it would put the
            // unfiltered text in as well.
            incolla->disconnect();
            connect(incolla, &QAction::triggered, box, [box, filtro] {
                IncolloFiltrato(box, QGuiApplication::clipboard()->text(QClipboard::Clipboard), filtro);
            });
        }
        // exec returns when the menu closes, so the unique_ptr frees the menu after its action has
        // run.
        menu->exec(static_cast<QContextMenuEvent*>(e)->globalPos());
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::Drop:
        return true; // dropped text would bypass the filter
    default:
        break;
    }
    return QWidget::eventFilter(o, e);
}

// ---- boxes ------------------------------------------------------------------------

void T_Impianto::posizionoRiquadro(QFrame* box)
{
    // Places the box 50 twips inside the right edge of the installation box, level with its middle
    // and not above the page's top. For a height of 2900 over a box of 5400 at y = 120 that is 120
    // + 2700 - 1450 = 1370.
    box->move(BoxImpianto->x() + BoxImpianto->width() - box->width() - Twip(50),
              std::max(0, BoxImpianto->y() + BoxImpianto->height() / 2 - box->height() / 2));
    box->raise();
}

void T_Impianto::abilitoSottoRiquadro(bool a)
{
    // Greys the page behind an open box or gives it back. Giving back is not simply enabling:
    // controls with a rule of their own keep it, namely the phonic wheel, the petrol pressure, the
    // pump PWM and the exit buttons of each mode.
    const bool guidata = StatoProceduraGuidata.ProceduraGuidata;
    for (QWidget* w : std::initializer_list<QWidget*>{TurboAsp, CorvaneSemi, NCilindri, SensoriP1TGAS, ComunicOBD, Cilindrata,
                                                      ListaIniettori, ListaSensMAP, ListaSensAcqua, Debimetro, ListaCommutatori,
                                                      SegnaleLambda1, SegnaleLambda2, AvanzateImpianto, TastoTarature})
        w->setEnabled(a);
    // This list is enabled again only if it is shown, because ControlloDati_ProcGuidata takes an
    // enabled pressure switch as one that must be chosen.
    if (!Pressostato->isHidden())
        Pressostato->setEnabled(a);
    if (ConfigurazioneCentralina.ha(CapacitaFamiglia::BobineInImpianto)) {
        cmbConfBobine->setEnabled(a);
        cmbNBobine->setEnabled(a);
    } else if (ConfigurazioneCentralina.ha(CapacitaFamiglia::FonicaInImpianto)) {
        cmbConfFonica->setEnabled(a && guidata);
        cmbSCam->setEnabled(a);
    }
    Esci->setEnabled(a && !guidata);
    for (QPushButton* b : {EsciTar, AvantiTar, IndietroTar})
        b->setEnabled(a && guidata);
    PressBenzina->setEnabled(a && FlagEdizione.RVM);
    PWMPompa->setEnabled(a && pwmPompaUsabile());
    AvanzateIniettore->setEnabled(a);
}

void T_Impianto::StatoAbilVideata(bool a, int riquadro)
{
    // The parameter a is the state of the page: false opens the box numbered riquadro, true closes
    // it. The page is set first, then the ECU's lock is laid over it, because abilitoSottoRiquadro
    // knows nothing of the lock and would free the controls it greys.
    abilitoSottoRiquadro(a);
    // a box closed while the ECU locks the installation leaves the lock's greying
    if (a && Campione[0].StatoCentralina[1] == 1)
        abilitoPerBlocco(true);
    // 0 is the limits, 1 the injector, 2 the electrical values. Another number changes the page
    // alone.
    QFrame* box = riquadro == 0 ? BoxLimiti : riquadro == 1 ? BoxPInj : riquadro == 2 ? BoxTarature : nullptr;
    if (box) {
        box->setEnabled(!a);
        box->setVisible(!a);
        if (!a) {
            box->raise();
            // the button that opened it is disabled under the keys: they go to the box's first control
            for (QWidget* w : box->findChildren<QWidget*>())
                if (w->isEnabled() && w->isVisible() && (w->focusPolicy() & Qt::TabFocus)) {
                    // By now the box is shown, which the test on visibility needs; before that
                    // none of its controls would qualify.
                    w->setFocus(Qt::OtherFocusReason);
                    break;
                }
        }
    }
}

void T_Impianto::aproLimiti()
{
    // The box is shown before the layout is done, since dispongoBlocco makes room for it only when
    // it finds it visible. The texts are then refilled from the parameters, so edits abandoned at
    // an earlier opening are gone.
    StatoAbilVideata(false, 0);
    dispongoBlocco();
    for (int i = 0; i < 16; ++i) {
        const Parametro& g = LimitiGiri()[std::size_t(i)];
        const Parametro& m = LimitiMAP()[std::size_t(i)];
        LimGiri[i]->setText(AllineoDestra(TestoFormato(g.Valore, g.Formato), LimiteBattitura::di(LimGiri[i])));
        LimMAP[i]->setText(AllineoDestra(TestoFormato(m.Valore, m.Formato), LimiteBattitura::di(LimMAP[i])));
    }
}

// The keys go back to the button that opened the box: left on a hidden
// button, they would reach nothing, not even Escape.
void T_Impianto::chiudoLimiti()
{
    // Closing stores nothing; confermoLimiti stores first and then comes here. The layout follows
    // the closing, so that the installation box and its message are centred again without the
    // band.
    StatoAbilVideata(true, 0);
    dispongoBlocco();
    AvanzateImpianto->setFocus();
}

void T_Impianto::confermoLimiti()
{
    // Both axes are checked completely before the first limit is stored, so a refusal leaves the
    // parameters as they were and the box open.
    for (QLineEdit* const* asse : {LimGiri, LimMAP})
        for (int i = 0; i < 16; ++i) {
            const bool numerico = TestoNumerico(asse[i]->text());
            // Limits must rise strictly: 1000 followed by 1000 is refused, and the second box is
            // marked. The box before it has passed the number test already, so its text can be
            // converted.
            if (!numerico || (i > 0 && ConvertoTestoInNumero(asse[i - 1]->text()) >= ConvertoTestoInNumero(asse[i]->text()))) {
                asse[i]->setFocus();
                Sfondo(asse[i], Qt::red);
                Segnalazione->setText(testo(QStringLiteral("SEGNALAZIONE.12")));
                return;
            }
        }
    // Takes back the two messages about limits, 12 and 13, since the values have passed; other
    // messages stay.
    if (Segnalazione->text() == testo(QStringLiteral("SEGNALAZIONE.12"))
        || Segnalazione->text() == testo(QStringLiteral("SEGNALAZIONE.13")))
        Segnalazione->clear();
    for (int k = 0; k < 16; ++k) {
        LimitiGiri()[std::size_t(k)].Valore = ConvertoTestoInNumero(LimGiri[k]->text());
        LimitiMAP()[std::size_t(k)].Valore = ConvertoTestoInNumero(LimMAP[k]->text());
    }
    chiudoLimiti();
}

namespace {
// Spreads boxes 1 to 14 evenly between the first and the last, which are kept. Sixteen points make
// fifteen steps: from 500 to 8000 the step is 500, and box 3 gets 2000. Without numbers at both
// ends nothing changes. Only texts are written; OK stores them.
void Interpolo(QLineEdit* const* box)
{
    if (!TestoNumerico(box[0]->text()) || !TestoNumerico(box[15]->text()))
        return;
    const double primo = ConvertoTestoInNumero(box[0]->text()), ultimo = ConvertoTestoInNumero(box[15]->text());
    const double passo = (ultimo - primo) / 15;
    for (int i = 1; i <= 14; ++i)
        box[i]->setText(AllineoDestra(FormattoNumero(primo + i * passo, "#0"), LimiteBattitura::di(box[i])));
}
} // namespace

void T_Impianto::CalcoloLimGiri() { Interpolo(LimGiri); }
void T_Impianto::CalcoloLimMAP() { Interpolo(LimMAP); }

void T_Impianto::aproIniettore()
{
    // Placed, opened and then filled from the parameters, so that cancelled edits do not come
    // back.
    posizionoRiquadro(BoxPInj);
    StatoAbilVideata(false, 1);
    const double tick = NomiFileEdizione.DurataTick;
    // AlphaInjG is kept as a fixed-point number, 65536 standing for one: 98304 shows as 1.500.
    ParInj[0]->setText(AllineoDestra(FormattoNumero(AlphaInjG().Valore / 65536, "#0.000"), LimiteBattitura::di(ParInj[0])));
    // QInjG counts ticks, and the factor turns them into ms. If a tick is 4, a value of 250 shows
    // as 250 * 4 / 1000 = 1.000.
    ParInj[1]->setText(AllineoDestra(FormattoNumero(QInjG().Valore * tick / 1000, "#0.000"), LimiteBattitura::di(ParInj[1])));
    for (int k : {0, 1})
        ParInj[k]->setToolTip(QString());
    for (QLabel* l : {MisInj[0], EspInj, MisInj[1]})
        l->setVisible(true);
    for (int k = 2; k < 22; ++k) {
        const Parametro& p = k == 21 ? WarmUpInjector() : ParametroIniettore(k);
        ParInj[k]->setText(AllineoDestra(TestoFormato(p.Valore, p.Formato), LimiteBattitura::di(ParInj[k])));
        ParInj[k]->setToolTip(TestoFormato(p.Minimo, p.Formato) + QStringLiteral("...") + TestoFormato(p.Massimo, p.Formato));
    }
    for (int k = 0; k < 22; ++k) {
        ParInj[k]->setReadOnly(false);
        // Boxes 20 and 21 can be edited in any edition, the rest in the RVM alone.
        // confermoIniettore skips the disabled ones when it checks.
        ParInj[k]->setEnabled(k >= 20 || FlagEdizione.RVM);
        // Removes the red left by a refusal at an earlier opening.
        Sfondo(ParInj[k], Qt::white);
    }
    ParInj[15]->setReadOnly(!FlagEdizione.RVM);
}

void T_Impianto::chiudoIniettore()
{
    // The refusal concerns a box that is going away, so it goes too, but only while it is still
    // the message on show.
    if (!testoRifiutoIniettore_.isEmpty() && Segnalazione->text() == testoRifiutoIniettore_)
        Segnalazione->clear();
    testoRifiutoIniettore_.clear();
    StatoAbilVideata(true, 1);
    // the keys go back to Basic, which opened the box
    if (AvanzateIniettore->isEnabled() && AvanzateIniettore->isVisible())
        AvanzateIniettore->setFocus();
}

T_Impianto::LimitiBox T_Impianto::limitiIniettore(int k) const
{
    // Gives the limits in the unit the box shows, so that they compare directly with the typed
    // number and can be quoted in the message. For AlphaInjG a maximum of 131072 comes back as
    // 2.000.
    const Parametro& p = k == 21 ? WarmUpInjector() : ParametroIniettore(k);
    // The first two boxes show AlphaInjG / 65536 and QInjG in ms.
    if (k == 0)
        return {p.Minimo / 65536, p.Massimo / 65536, QStringLiteral("#0.000")};
    if (k == 1) {
        const double tick = NomiFileEdizione.DurataTick;
        return {p.Minimo * tick / 1000, p.Massimo * tick / 1000, QStringLiteral("#0.000")};
    }
    return {p.Minimo, p.Massimo, p.Formato};
}

void T_Impianto::rifiutoIniettore(int k)
{
    // Marks the box and builds the sentence from its caption, minimum and maximum. The trailing
    // colon is cut from the caption, and the unit is written once, after the maximum.
    QLineEdit* box = ParInj[k];
    segnaloErrore(box, true);
    const LimitiBox l = limitiIniettore(k);
    QString nome = LabInj[k]->text().trimmed();
    if (nome.endsWith(QLatin1Char(':')))
        nome = nome.chopped(1).trimmed();
    QString massimo = TestoFormato(l.massimo, l.formato);
    // in the sentence the unit follows the number as it is written, without its brackets
    if (QString unita = MisInj[k]->text().trimmed(); !unita.isEmpty()) {
        if (unita.startsWith(QLatin1Char('[')) && unita.endsWith(QLatin1Char(']')))
            unita = unita.mid(1, unita.size() - 2);
        massimo += QLatin1Char(' ') + unita;
    }
    // The exact text is kept so that chiudoIniettore can recognise and clear this message and no
    // other.
    testoRifiutoIniettore_ = testo(QStringLiteral("SEGNALAZIONE.14")).arg(nome, TestoFormato(l.minimo, l.formato), massimo);
    Segnalazione->setText(testoRifiutoIniettore_);
    // A disabled box cannot take the focus; it is just marked red.
    if (box->isEnabled() && box->isVisible())
        box->setFocus();
}

void T_Impianto::confermoIniettore()
{
    // A first pass checks, a second stores: the first value out of range ends the method with the
    // box still open and no parameter changed.
    for (int k = 0; k < 22; ++k) {
        QLineEdit* box = ParInj[k];
        // A hidden box (warm-up on ECUs without it) cannot be put right: it is not checked.
        if (!box->isEnabled() || box->isReadOnly() || box->isHidden())
            continue;
        const LimitiBox l = limitiIniettore(k);
        const double v = ConvertoTestoInNumero(box->text());
        // The limits themselves are accepted; only values beyond them are refused.
        if (!TestoNumerico(box->text()) || v < l.minimo || v > l.massimo) {
            rifiutoIniettore(k);
            return;
        }
    }
    for (int k = 2; k <= 20; ++k)
        ParametroIniettore(k).Valore = ConvertoTestoInNumero(ParInj[k]->text());
    WarmUpInjector().Valore = ConvertoTestoInNumero(ParInj[21]->text());
    QStringList voci;
    for (int i = 0; i < ListaIniettori->count(); ++i)
        voci << ListaIniettori->itemText(i);
    // The list is matched again against AlphaInjG and QInjG; if no entry fits, it shows none.
    impostoQuieto(ListaIniettori, CaricoListaIniettori(ConfigurazioneImpianto().Valore, AlphaInjG().Valore, QInjG().Valore, voci));
    // Lets the guided check pass with an empty injector list, because the fitter has confirmed the
    // values by hand.
    iniettoreAccettato_ = true;
    chiudoIniettore();
}

// ---- checks -----------------------------------------------------------------------

bool T_Impianto::ControlloDati()
{
    // Moves the focus only to a control that can take it, since the check may fail on one that is
    // greyed or hidden.
    auto fuoco = [](QWidget* w) {
        if (w->isEnabled() && w->isVisible())
            w->setFocus();
    };
    const bool guidata = StatoProceduraGuidata.ProceduraGuidata;
    // In the guided procedure an empty injector list is accepted after OK in the injector box. The
    // later test without the RVM edition still wants an entry, so the exception counts in that
    // edition only.
    if (guidata && ListaIniettori->currentIndex() < 0 && !iniettoreAccettato_) {
        QApplication::beep();
        Segnalazione->setText(testo(QStringLiteral("SEGNALAZIONE.10")));
        fuoco(ListaIniettori);
        return false;
    }
    // Two ways of having no sensor: none stored, as sceltaTurbo leaves it, or a stored code that
    // the list does not hold.
    if (Intero(SensoreP1TGAS().Valore) == -1 || SensoriP1TGAS->currentIndex() < 0) {
        QApplication::beep();
        Segnalazione->setText(testo(QStringLiteral("SEGNALAZIONE.9")));
        fuoco(SensoriP1TGAS);
        return false;
    }
    if (!FlagEdizione.RVM && ListaIniettori->currentIndex() < 0) {
        QApplication::beep();
        Segnalazione->setText(testo(QStringLiteral("SEGNALAZIONE.10")));
        fuoco(ListaIniettori);
        return false;
    }
    const Parametro& cil = CilindrataMotore();
    // Tests the stored parameter, not the text, so a bad displacement is caught even if the box
    // was never touched.
    if (cil.Valore < cil.Minimo || cil.Valore > cil.Massimo) {
        segnaloErrore(Cilindrata, true);
        Segnalazione->setText(testo(QStringLiteral("SEGNALAZIONE.11"))
                                  .arg(FormattoNumero(cil.Minimo, "#0"), FormattoNumero(cil.Massimo, "#0")));
        fuoco(Cilindrata);
        return false;
    }
    // The limits as the boxes show them, in the form a save writes once one
    // of them changed.
    std::vector<Parametro> punti[2] = {{PuntiGiri().begin(), PuntiGiri().end()}, {PuntiMAP().begin(), PuntiMAP().end()}};
    // Works on copies of the points: the check must not change those of the installation, which
    // are recomputed when it is saved.
    CalcoloPuntiMediSemplice(std::span<Parametro>(punti[0]), LimitiGiri(), VersioneSoftware());
    CalcoloPuntiMediSemplice(std::span<Parametro>(punti[1]), LimitiMAP(), VersioneSoftware());
    // Opens the limits box first, because opening fills its texts and arranges it, and then marks
    // and focuses the bad one. It returns false so that the caller can return its result directly.
    auto segnoLimite = [&](QLineEdit* box, const char* chiave) {
        aproLimiti();
        segnaloErrore(box, true);
        Segnalazione->setText(testo(QString::fromLatin1(chiave)));
        fuoco(box);
        return false;
    };
    for (int asse = 0; asse < 2; ++asse) {
        const std::vector<Parametro>& p = punti[asse];
        // When the first element is the marker it is no point of the axis, so the comparison
        // starts from the second. Each point must be lower than the next, up to the pair 15 and
        // 16.
        for (int i = p[0].Valore == MarcatoreCentri ? 1 : 0; i <= 15; ++i)
            if (p[std::size_t(i)].Valore >= p[std::size_t(i) + 1].Valore)
                return segnoLimite((asse == 0 ? LimGiri : LimMAP)[i], "SEGNALAZIONE.12");
    }
    // With a turbo engine the pressure axis has to reach beyond 1000: exactly 1000 is refused.
    if (Bit(ConfigurazioneImpianto().Valore, 0) && punti[1][16].Valore <= 1000)
        return segnoLimite(LimMAP[15], "SEGNALAZIONE.13");
    // In the RVM edition the injector values can be typed, so the stored ones are checked too. The
    // box is opened before the refusal, because the refusal needs a visible box to focus.
    if (FlagEdizione.RVM)
        for (int k = 0; k <= 20; ++k) {
            const Parametro& p = ParametroIniettore(k);
            if (p.Valore < p.Minimo || p.Valore > p.Massimo) {
                aproIniettore();
                rifiutoIniettore(k);
                return false;
            }
        }
    return true;
}

bool T_Impianto::ControlloDati_ProcGuidata()
{
    // Checks first that each choice of the step has been made and then leaves the values to
    // ControlloDati. Controls the ECU does not have are let off by the conditions in the table.
    const auto& cc = ConfigurazioneCentralina;
    auto vuota = [](QComboBox* c) { return c->currentIndex() < 0; };
    // A: a missing choice on a disabled control ends the list of tests.
    struct Voce {
        QWidget* w;
        bool manca;
        char tipo;
    };
    // The order of the lines is the order in which the fitter is asked; the first gap ends the
    // check. Whether something is empty is worked out for the whole table before the loop starts.
    const Voce voci[] = {
        {TurboAsp, vuota(TurboAsp), 'A'},
        {SensoriP1TGAS, vuota(SensoriP1TGAS), 'A'},
        {CorvaneSemi, vuota(CorvaneSemi), 'A'},
        {NCilindri, vuota(NCilindri), 'A'},
        {Cilindrata, !TestoNumerico(Cilindrata->text()), 'A'},
        {ListaIniettori, vuota(ListaIniettori), 'A'},
        {ListaSensMAP, vuota(ListaSensMAP), 'A'},
        {ListaSensAcqua, vuota(ListaSensAcqua), 'A'},
        {ListaCommutatori, vuota(ListaCommutatori), 'A'},
        {ListaGiri, vuota(ListaGiri) && cc.Rpm, 'A'},
        {SegnaleLambda1, vuota(SegnaleLambda1) && cc.Lambda1, 'A'},
        {SegnaleLambda2, vuota(SegnaleLambda2) && cc.Lambda2, 'A'},
        {Debimetro, vuota(Debimetro) && cc.Debimetro, 'B'},
        {Pressostato, vuota(Pressostato) && Pressostato->isEnabled(), 'B'},
        {PressBenzina, vuota(PressBenzina) && cc.PetrolPress, 'B'},
        {PWMPompa, vuota(PWMPompa) && cc.PWMPompa, 'B'},
        {ComunicOBD, vuota(ComunicOBD) && cc.EOBD, 'B'},
    };
    // The box left empty is named by its caption on the page.
    auto dicoVuota = [this](QWidget* w) {
        // Finds the caption by position: same parent, same y, to the left of the control, and of
        // those the nearest. Without the last condition a control of the right column could be
        // named by the caption of the left one in the same row.
        const QLabel* didascalia = nullptr;
        for (const QLabel* l : LTarImpianto)
            if (l->parentWidget() == w->parentWidget() && l->y() == w->y() && l->x() < w->x()
                && (!didascalia || l->x() > didascalia->x()))
                didascalia = l;
        QString nome = didascalia ? didascalia->text().trimmed() : QString();
        if (nome.endsWith(QLatin1Char(':')))
            nome = nome.chopped(1).trimmed();
        Segnalazione->setText(testo(QStringLiteral("SEGNALAZIONE.15")).arg(nome));
        // Remembers the control and the sentence, so that sceltaFatta can clear the request once
        // the choice is made.
        sceltaChiesta_ = w;
        testoSceltaChiesta_ = Segnalazione->text();
    };
    for (const Voce& v : voci) {
        if (!v.manca)
            continue;
        QApplication::beep();
        // A missing choice that the fitter cannot make, because the control is disabled, is not
        // asked for, and the value checks decide. For type B the step is refused even then, with
        // the caption named but the focus left alone.
        if (v.tipo == 'A' && !v.w->isEnabled())
            return ControlloDati();
        dicoVuota(v.w);
        if (v.w->isEnabled())
            v.w->setFocus();
        return false;
    }
    // The extra pair depends on the ECU: coils, phonic wheel with cam signal, or neither, and then
    // both pointers stay null.
    QComboBox* coppia[2] = {nullptr, nullptr};
    if (ConfigurazioneCentralina.ha(CapacitaFamiglia::BobineInImpianto))
        coppia[0] = cmbConfBobine, coppia[1] = cmbNBobine;
    else if (ConfigurazioneCentralina.ha(CapacitaFamiglia::FonicaInImpianto))
        coppia[0] = cmbConfFonica, coppia[1] = cmbSCam;
    for (QComboBox* c : coppia)
        if (c && vuota(c)) {
            QApplication::beep();
            // A disabled list of the pair does not stop the step, as the fitter could not fill it.
            if (c->isEnabled()) {
                dicoVuota(c);
                c->setFocus();
                return false;
            }
        }
    return ControlloDati();
}

// ---- leaving ----------------------------------------------------------------------

bool T_Impianto::controlliCoerenza(bool guidata)
{
    // Refuses combinations in which each value is good by itself but the set does not fit
    // together. The table is read in order and the first line that holds gives the message. Bit 1
    // of s clear is the third entry of ListaSensMAP: it excludes both engine speed choice 0 and
    // the pressure switch.
    const double s = ConfigurazioneSensori().Valore, d = ConfigurazioneDispositivi().Valore;
    const long long giri = Intero(TipoSegnaleGiri().Valore), p1 = Intero(SensoreP1TGAS().Valore);
    const struct {
        bool vale;
        const char* chiave;
    } controlli[] = {
        {guidata && AbilitazioneStartStop().Valore == 1 && giri != 1, "SEGNALAZIONE.8"},
        {Bit(s, 1) == 0 && giri == 0, "SEGNALAZIONE.3"},
        {Bit(d, 7) == 1 && Bit(s, 1) == 0, "SEGNALAZIONE.5"},
        {Bit(s, 0) && Bit(s, 6) && !Bit(s, 4) && Intero(TipoComunicazioneOBD().Valore) == 0, "SEGNALAZIONE.6"},
        {!Bit(s, 0) && !Bit(s, 4) && !Bit(s, 6) && (p1 == 5 || p1 == 6), "SEGNALAZIONE.7"},
    };
    for (const auto& c : controlli)
        if (c.vale) {
            Segnalazione->setText(testo(QString::fromLatin1(c.chiave)));
            // avanti has already moved the step on, so a refusal must bring it back.
            StatoProceduraGuidata.PassoCorrente = passoIngresso_;
            return false;
        }
    return true;
}

// Saves the map file and then queues the writes for the ECU. The order is the guarantee: if the
// file cannot be written, nothing is sent, and file and ECU do not drift apart. With an ECU
// connected the page is not closed here, because the writes have yet to be acknowledged.
void T_Impianto::salvoEScrivo(bool guidata, bool azzeroDiagnosi, bool ricalcolo)
{
    // the disk's write is no time of the ECU's
    const EsitoSalvataggioImpianto esito =
        InAttesaEsterna([&] { return SalvoDatiImpianto(PercorsoImmagineMappa(), azzeroDiagnosi, ricalcolo); });
    if (!esito.ok) {
        // Nothing was saved and nothing is sent: the page stays as it was.
        StatoProceduraGuidata.PassoCorrente = passoIngresso_;
        MostroMessaggio(esito.messaggio, stile::Errore, testoSegnalazioni("TITOLO_1"));
        return;
    }
    // In the guided procedure this mark is not set.
    if (!guidata) {
        SegnoPaginaModificata();
    }
    // Without the ECU no write can be acknowledged: the save is the whole exit.
    if (ModoFile) {
        ChiudoPagina(Pagina::T_Impianto, guidata);
        return;
    }
    // The blocks are numbered by their place in the write list. All but the last are only queued;
    // the last one carries Avvio and starts the sending, so it has to stay last.
    PreparoScritturaImpiantoB4(Valori::Correnti, 0, Invio::SoloCoda, CodiceScrittura);
    PreparoScritturaImpiantoC5(Valori::Correnti, 1, Invio::SoloCoda, CodiceScrittura);
    // Three blocks are enough when the derived values were not recomputed, and in the guided
    // procedure, which calls this with ricalcolo false.
    if (guidata || !ricalcolo) {
        PreparoScritturaIniettori(Valori::Correnti, 2, Invio::Avvio, CodiceScrittura);
        return;
    }
    PreparoScritturaIniettori(Valori::Correnti, 2, Invio::SoloCoda, CodiceScrittura);
    // On the path with a recompute the copies of the three configuration words are brought level
    // with the values now being sent, before the last two blocks are prepared.
    CopiaConfigurazioneImpianto().Valore = ConfigurazioneImpianto().Valore;
    CopiaConfigurazioneDispositivi().Valore = ConfigurazioneDispositivi().Valore;
    CopiaConfigurazioneSensori().Valore = ConfigurazioneSensori().Valore;
    PreparoScritturaBloccoCC(Valori::Correnti, 3, Invio::SoloCoda, CodiceScrittura);
    PreparoBloccoDB(CodiceScrittura, Valori::Correnti, 4, Invio::Avvio);
}

// The common way out. The guided procedure checks and saves without asking. Otherwise an unchanged
// page closes at once, and a changed one asks first: Yes checks and saves, No closes without
// saving, Cancel stays.
void T_Impianto::esci()
{
    if (StatoProceduraGuidata.ProceduraGuidata) {
        if (!ControlloDati_ProcGuidata()) {
            StatoProceduraGuidata.PassoCorrente = passoIngresso_;
            return;
        }
        if (!controlliCoerenza(true))
            return;
        // The number of steps still to come depends on the choices made here, so it is worked out
        // after the checks have passed.
        const double d = ConfigurazioneDispositivi().Valore, s = ConfigurazioneSensori().Valore;
        StatoProceduraGuidata.NumeroPassi = NumeroPassiTunnel(TipoSegnaleGiri().Valore, s, d);
        salvoEScrivo(true, true, false);
        return;
    }
    if (!VerificoVariazioniImpianto()) {
        ChiudoPagina(Pagina::T_Impianto, false);
        return;
    }
    bool diagnosi = LeggoOpzioneFileMappa(PercorsoImmagineMappa(), -1, VersioneSoftware(), {});
    // Together with diagnosi this decides which question is asked, and after it what salvoEScrivo
    // does: clear the diagnosis enables, run the full recompute.
    bool modificato = ControlloModificheImpianto();
    const QString titolo = testoSegnalazioni("TITOLO_1");
    int risposta;
    // The RVM edition asks one thing at a time, up to three questions, and a No to the second or
    // third only switches that operation off. The other editions put it all in one question, so
    // there a Yes accepts whatever applies.
    if (FlagEdizione.RVM) {
        risposta = MostroMessaggio(testoSegnalazioni("SEGNALAZIONE_55"), stile::SiNoAnnulla | stile::Domanda, titolo);
        // Cancel at any of the questions keeps the page open.
        if (risposta == EsitoSi && diagnosi) {
            const int r = MostroMessaggio(testoSegnalazioni("SEGNALAZIONE_89"), stile::SiNoAnnulla | stile::Domanda, titolo, 1);
            if (r == EsitoSi || r == EsitoNo)
                diagnosi = r == EsitoSi;
            else
                risposta = EsitoAnnulla;
        }
        if (risposta == EsitoSi && modificato) {
            const int r = MostroMessaggio(testoSegnalazioni("SEGNALAZIONE_RICALCOLO"), stile::SiNoAnnulla | stile::Domanda, titolo);
            if (r == EsitoSi || r == EsitoNo)
                modificato = r == EsitoSi;
            else
                risposta = EsitoAnnulla;
        }
    } else {
        // the installation's own question for changed engine data: the OBD
        // settings page asks another one under SEGNALAZIONE_92
        const char* chiave = diagnosi && modificato ? "SEGNALAZIONE_93"
                             : diagnosi             ? "SEGNALAZIONE_85"
                             : modificato           ? "SEGNALAZIONE_DATI_MOTORE"
                                                    : "SEGNALAZIONE_55";
        risposta = MostroMessaggio(testoSegnalazioni(chiave), stile::SiNoAnnulla | stile::Domanda, titolo);
    }
    if (risposta == EsitoNo) {
        ChiudoPagina(Pagina::T_Impianto, false);
        return;
    }
    // Cancel, or a closed question, leaves the page open and the values untouched.
    if (risposta != EsitoSi)
        return;
    // Checked after the answer, so a page with wrong values can still be left with No.
    if (!ControlloDati() || !controlliCoerenza(false))
        return;
    salvoEScrivo(false, diagnosi, modificato);
}

void T_Impianto::esciGuidata()
{
    // Leaves the whole guided procedure, not just this step, hence the question first.
    if (MostroMessaggio(testoSegnalazioni("SEGNALAZIONE_54"), stile::SiNo | stile::Domanda, testoSegnalazioni("TITOLO_1")) != EsitoSi)
        return;
    // Both flags are cleared before the page closes, so that the closing counts as that of a
    // normal page.
    StatoProceduraGuidata.ProceduraGuidata = false;
    StatoProceduraGuidata.AvantiGuidato = false;
    ChiudoPagina(Pagina::T_Impianto, false);
}

void T_Impianto::avanti()
{
    // The direction and the next step are set before esci. If a check or the save fails, esci puts
    // the step back to passoIngresso_, and the count starts from there at the next press.
    StatoProceduraGuidata.AvantiGuidato = true;
    StatoProceduraGuidata.PassoCorrente = passoIngresso_ + 1;
    esci();
}

void T_Impianto::indietro()
{
    // Going back asks for no check and saves nothing to the file or the ECU.
    StatoProceduraGuidata.AvantiGuidato = false;
    StatoProceduraGuidata.PassoCorrente = passoIngresso_ - 1;
    ChiudoPagina(Pagina::T_Impianto, StatoProceduraGuidata.ProceduraGuidata);
}

// ---- keys, layout, ports --------------------------------------------------------

void T_Impianto::keyPressEvent(QKeyEvent* e)
{
    // Same keys as in the filter set up by the constructor, for the events that reach the page
    // itself.
    if (!TastoPaginaGuidata(e->key(), e->modifiers(), {Esci, EsciTar, AvantiTar, IndietroTar}, StatoProceduraGuidata.ProceduraGuidata))
        QWidget::keyPressEvent(e);
}

// The steps depend on each other: the columns give the box its width, the bottom row gives the y
// that limits the height, and the centring comes after both. The visibility of the buttons is
// settled here too, as the constructor leaves them hidden.
void T_Impianto::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    const int W = width(), H = height();
    const bool guidata = StatoProceduraGuidata.ProceduraGuidata;
    sfondo_->setGeometry(0, 0, W, H);
    ImpostoSfondoFinestra(sfondo_);
    sfondo_->lower();
    dispongoColonne();
    // the bottom row where every step has it, the page above it
    DispongoTastiGuidati(this, Esci, IndietroTar, EsciTar, AvantiTar);
    BoxImpianto->move(BoxImpianto->x(), Twip(120));
    if (BoxImpianto->y() + BoxImpianto->height() + Twip(100) + Segnalazione->height() <= Esci->y()) {
        // the message under the box, the two as one block above the row
        Segnalazione->move(Segnalazione->x(), BoxImpianto->y() + BoxImpianto->height() + Twip(100));
    } else {
        // Not enough room for box, gap and message: the box gives up height and the message goes
        // right above the buttons, so that it is still readable.
        BoxImpianto->resize(BoxImpianto->width(), std::max(0, Esci->y() - BoxImpianto->y() - Segnalazione->height()));
        Segnalazione->move(Segnalazione->x(), Esci->y() - Segnalazione->height());
    }
    BoxImpianto->move(std::max(0, W / 2 - BoxImpianto->width() / 2), BoxImpianto->y());
    // The message takes the box's left edge and width, so its centred text stays under the middle
    // of the box.
    Segnalazione->setGeometry(BoxImpianto->x(), Segnalazione->y(), BoxImpianto->width(), Segnalazione->height());
    dispongoBlocco();
    // a step's row reads Back, Exit, Next: Tab the same way
    QWidget::setTabOrder(IndietroTar, EsciTar);
    QWidget::setTabOrder(EsciTar, AvantiTar);
    Esci->setVisible(!guidata);
    for (QPushButton* b : {EsciTar, IndietroTar, AvantiTar})
        b->setVisible(guidata);
    TastoTarature->setVisible(FlagEdizione.RVM);
    AvanzateIniettore->setVisible(true);
}

// The limits, when open, stand under the message as a band of the page's
// block, a row of engine speeds over a row of pressures: a panel over the
// page would cover its right column, and the page has no room beside it.
void T_Impianto::dispongoLimiti()
{
    // Lays the two axes out as two rows of sixteen boxes after their captions and sizes the panel
    // to fit. It must run before the panel is centred, which needs the final width and height.
    const int margine = Twip(120), spazio = Twip(60), rh = Twip(315), riga = Twip(390);
    int etW = 0;
    for (QLabel* l : LabLM)
        etW = std::max(etW, l->sizeHint().width() + spazio);
    // the sixteen points share the page's width, up to the drawn width of a box
    const int disponibile = std::max(BoxImpianto->width(), Twip(8000)) - 2 * margine - etW;
    // With 11760 available and captions of 1200, the step is (11760 - 240 - 1200) / 16 = 645
    // twips, and each box 60 less. The step stays between 600 and 780 whatever the window's width.
    const int passo = std::clamp(disponibile / 16, Twip(600), Twip(780));
    const int y0 = Twip(360);
    for (int asse = 0; asse < 2; ++asse) {
        const int y = y0 + asse * riga;
        LabLM[asse]->setGeometry(margine, y, etW, rh);
        for (int i = 0; i < 16; ++i)
            (asse == 0 ? LimGiri : LimMAP)[i]->setGeometry(margine + etW + i * passo, y, passo - spazio, rh);
    }
    const int yTasti = y0 + 2 * riga + spazio;
    OKLimiti->setGeometry(margine + etW, yTasti, Twip(1000), Twip(450));
    AnnullaLimiti->setGeometry(OKLimiti->x() + Twip(1200), yTasti, Twip(1000), Twip(450));
    // The gap after the sixteenth box is taken off again, so the right margin equals the left one.
    BoxLimiti->resize(margine + etW + 16 * passo - spazio + margine, yTasti + Twip(450) + margine);
}

// The installation box and its message (and the limits when open) as one
// block in the middle of the height above the bottom row.
void T_Impianto::dispongoBlocco()
{
    // isVisibleTo asks whether the box would show with the page, so the layout is right even while
    // the page itself is not on screen yet.
    if (!BoxLimiti->isVisibleTo(this)) {
        CentroInAltezza({BoxImpianto, Segnalazione}, Esci->y());
        return;
    }
    // Size first, then position: the band is centred by its own width and hung under the message,
    // and after that the three move together.
    dispongoLimiti();
    BoxLimiti->move(std::max(0, width() / 2 - BoxLimiti->width() / 2),
                    Segnalazione->y() + Segnalazione->height() + Twip(60));
    CentroInAltezza({BoxImpianto, Segnalazione, BoxLimiti}, Esci->y());
}

// The box takes the window's width (up to a limit); its two columns share it,
// and the lists take what their captions leave, so that their longest
// choice shows whole.
void T_Impianto::dispongoColonne()
{
    // At the designed width of 12240 this gives 11760; then a column is (11760 - 240) / 2 = 5760
    // and a list 5760 - 3000 - 60 = 2700, the same as when first placed.
    const int largo = std::clamp(width() - Twip(480), Twip(11760), Twip(15000));
    BoxImpianto->resize(largo, BoxImpianto->height());
    const int colonna = (largo - Twip(240)) / 2;
    const int lista = colonna - Twip(ColonnaControllo) - Twip(60);
    QWidget* const piene[] = {GPLMetano,     TurboAsp,       CorvaneSemi,   ListaSensMAP,  ListaSensAcqua,
                              ListaCommutatori, Pressostato, SegnaleLambda1, SegnaleLambda2, ListaGiri,
                              PressBenzina,  PWMPompa,       ComunicOBD,    SensoriP1TGAS, Debimetro,
                              cmbConfBobine, cmbNBobine,     cmbConfFonica, cmbSCam};
    // the right column starts past the left one's lists
    auto x = [&](const QWidget* w) { return Twip(120) + (w->x() >= Twip(5000) ? colonna : 0); };
    // The side is told from where a widget stands now: controls on the left start at 3120,
    // captions on the right near 6000, and 5000 lies between. It still holds after a move, so the
    // method can be repeated at each resize.
    for (QLabel* l : LTarImpianto)
        l->move(x(l), l->y());
    for (QWidget* w : piene)
        w->setGeometry(x(w) + Twip(ColonnaControllo), w->y(), lista, w->height());
    // The injector list gives up the width of its button and a gap, so both together end where the
    // other lists end.
    ListaIniettori->resize(lista - AvanzateIniettore->width() - Twip(50), ListaIniettori->height());
    AvanzateIniettore->move(ListaIniettori->x() + ListaIniettori->width() + Twip(50), AvanzateIniettore->y());
    TastoTarature->move(largo - Twip(120) - TastoTarature->width(), TastoTarature->y());
    AvanzateImpianto->move(TastoTarature->x() - Twip(60) - AvanzateImpianto->width(), AvanzateImpianto->y());
}

void T_Impianto::abilito(bool abilitata)
{
    AbilitoConservandoFuoco(this, abilitata);
}

void T_Impianto::bloccoMemorizzato(std::uint8_t idLocale)
{
    // The sensor data read stay as the ECU sent them: the database's go in
    // when the fitter picks a sensor, or in the guided set-up.
    if (idLocale == idlocale::BloccoC5 && StatoProceduraGuidata.ProceduraGuidata)
        ApplicoSensoreP1TGAS();
}

void T_Impianto::lettureFinite()
{
    // The ECU's values are in: the guided presets are laid over them again and the page is redrawn
    // from the result.
    applicoProceduraGuidata();
    VisualizzoParametriImpianto();
    // The redraw enables every row it shows. After a re-read the ECU's lock
    // and an open box grey again what they greyed before it.
    if (const int blocco = Campione[0].StatoCentralina[1]; blocco != -1)
        abilitoPerBlocco(blocco == 1);
    if (BoxLimiti->isVisible() || BoxPInj->isVisible() || BoxTarature->isVisible())
        abilitoSottoRiquadro(false);
}

// Reacts to a change of the lock with message and greying. The greying is a method of its own
// because closing a box or a redraw has to repeat it without touching the message.
void T_Impianto::applicoBlocco(bool b)
{
    Segnalazione->setText(b ? testoSegnalazioni("SEGNALAZIONE_79") : QString());
    abilitoPerBlocco(b);
}

// While locked, the changeover switch stays usable: its list is not disabled here, and captions 8
// and 12 stay lit. Unlocking respects the rules of the pressure switch, the petrol pressure and
// the pump PWM instead of enabling them outright.
void T_Impianto::abilitoPerBlocco(bool b)
{
    for (int n = 0; n < 23; ++n)
        if (!b || (n != 8 && n != 12))
            LTarImpianto[n]->setEnabled(!b);
    for (QWidget* w : std::initializer_list<QWidget*>{AvanzateImpianto, AvanzateIniettore, TastoTarature, TurboAsp, CorvaneSemi,
                                                      NCilindri, ListaIniettori, ListaSensMAP, ListaSensAcqua, SensoriP1TGAS,
                                                      ComunicOBD, SegnaleLambda1, SegnaleLambda2, Cilindrata, UMis[0], UMis[1]})
        w->setEnabled(!b);
    if (!b)
        ListaCommutatori->setEnabled(true);
    Pressostato->setEnabled(!b && !Pressostato->isHidden());
    PressBenzina->setEnabled(!b && FlagEdizione.RVM);
    PWMPompa->setEnabled(!b && pwmPompaUsabile());
    // Next is blocked with the rest, as it would save and send; Back and Exit stay free.
    AvantiTar->setEnabled(!b && StatoProceduraGuidata.ProceduraGuidata);
}

// The pump PWM is the RVM's, and only with a petrol pressure sensor.
bool T_Impianto::pwmPompaUsabile() const
{
    // Bit 3 is the petrol pressure sensor, so the answer changes with that choice, and callers ask
    // again after each change. isHidden keeps it right while the page is not on screen.
    return FlagEdizione.RVM && !PWMPompa->isHidden() && Bit(ConfigurazioneDispositivi().Valore, 3);
}

Seguito T_Impianto::bloccoVivo(std::uint8_t localId, const Bytes& r)
{
    // The installation block is the one this page reads; the answer is the same for the others.
    if (localId == idlocale::Impianto)
        bloccoImpianto(r);
    return Seguito::Libero();
}

void T_Impianto::bloccoImpianto(const Bytes& r)
{
    // Takes the live block apart: two state bytes and then the readings one after another, with p
    // moving along. Positions count from 1, so p = 3 is r[2]. A state byte beyond the end of the
    // reply reads as 0.
    auto& ora = Campione[0];
    std::size_t p = 3;
    auto byte = [&](std::size_t pos) { return pos <= r.size() ? r[pos - 1] : std::uint8_t(0); };
    ora.StatoCentralina[0] = byte(p);
    p += 1;
    // The previous lock state moves to Campione[1] before the new one is stored, and the two are
    // compared below. carico sets it to -1, which differs from 0 and from 1, so the first block
    // counts as a change even when the ECU is unlocked.
    Campione[1].StatoCentralina[1] = ora.StatoCentralina[1];
    // Only the lowest bit of the byte is the lock.
    ora.StatoCentralina[1] = std::int16_t(byte(p) & 1);
    p += 1;
    if (ora.StatoCentralina[1] != Campione[1].StatoCentralina[1])
        applicoBlocco(ora.StatoCentralina[1] == 1);
    // Elements 2..6 go to sample slots 2..6, the readings' own places.
    auto mostro = [&](int elemento, const QString& testo) {
        // The sample keeps the text in the slot's form, the label shows it without the blanks.
        ora.ValoreCanale[std::size_t(elemento)] = testo;
        DatoTar[elemento - 2]->setText(testo.trimmed());
    };
    auto valore = [&](std::size_t larghezza) {
        Bytes campo;
        for (std::size_t i = 0; i < larghezza; ++i)
            if (p + i <= r.size())
                campo.push_back(r[p + i - 1]);
        // Advances by the full width even if the reply ended early, so the positions of later
        // fields do not depend on how much was there.
        p += larghezza;
        return TestoSlot(ConvertoByteInNumero(campo), QStringLiteral("#0"));
    };
    // If each field is two bytes wide, P1 is at positions 5 and 6, MAP at 7 and 8, the water
    // temperature at 9 and 10, and the two optional readings at 11 to 14.
    const int canali[] = {can::P1, can::MAP, can::TEMPERATURAH2O};
    for (int k = 0; k < 3; ++k) {
        const int w = LarghezzaCanale(canali[k]);
        // A channel without a width of its own is read as two bytes.
        mostro(2 + k, valore(std::size_t(w > 0 ? w : 2)));
    }
    // Petrol pressure and pump only on the ECUs that send them; a missing one
    // leaves no stale value in the sample.
    for (int k = 3; k < 5; ++k)
        mostro(2 + k, p + 1 <= r.size() ? valore(2) : TestoMancante);
}

// Makes the page known to the shell: the registered function creates a new page at each call. The
// recovery and the continuations of the page are registered along with it, so the three are in
// place together.
void RegistroPaginaT_Impianto()
{
    RegistroPagine::istanza().registro(Pagina::T_Impianto, [] { return new T_Impianto; });
    RegistroRecuperoT_Impianto();
    RegistroSeguitiT_Impianto();
}

} // namespace gasecu
