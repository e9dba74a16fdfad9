/*
 * Lets the user edit the serial port, baud rate and link timings, checks them and writes them to
 * the profile files. The constructor builds the controls and reads the stored values into
 * Parametri and the boxes; nothing is written until Save. A save runs from valori through
 * ControlloPar5Baud to SalvoPar5Baud and then esco, while a refused value keeps the page open with
 * its control marked red. One numbering of the boxes, 0 to 12, links key names, formats, checks
 * and layout, so a change to it must be made in all of them. Boxes 0 to 10 sit in an advanced
 * frame that has to be open before one of them can take the focus.
 */
#include "pages/link/link_settings_page.h"
#include "shell/typing_limit.h"

#include "link/scheduler.h"

#include "link/link_settings.h"
#include "platform/ini_profile.h"
#include "shell/host.h"
#include "shell/language.h"
#include "shell/page_centre.h"
#include "shell/navigation.h"
#include "shell/settings.h"
#include "shell/ui.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QSerialPortInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <filesystem>

namespace gasecu {

namespace {

// Indexed by box number: entry i is the key that box i is saved under. Boxes 11 and 12 and the
// check box are written by separate lines in SalvoPar5Baud.
const char* const NomiChiavi[11] = {"Code_adresse",   "Synchro",        "Tempo_Synchro",     "MotClef_1",
                                    "Tempo_MotClef1", "MotClef_2",      "Tempo_MotClef2",    "Tempo_MotClef2Neg",
                                    "Tempo_CodeAdresseNeg", "Distanza_TP", "Tempo_TP"};
// Tool tip endings for boxes 0 to 11, in box order; box 12 shows its allowed range instead.
const char* const SuffissiSuggerimento[12] = {" = 91", " = 55", " = 250", " = E9", " = 60",   " = 8F",
                                              " = 60", " = 300", " = 250", " = 1000", " = 800", " = 0 ms"};
// Intervals and time-outs: a zero would stop a timer or allow no wait at all.
constexpr int BoxTempi[] = {2, 4, 6, 7, 8, 9, 10};

// Keeps the last two characters: 0xF gives "0F", 0x1A gives "01A" and then "1A". Digits above one
// byte are cut, so 0x155 would show as "55".
QString esadecimale(unsigned v) { return (QStringLiteral("0") + QString::number(v, 16).toUpper()).right(2); }
// Right-aligns in four characters: 60 becomes two blanks and "60". A longer number keeps only its
// last four digits, 12345 showing as "2345".
QString quattro(long v) { return (QStringLiteral("    ") + QString::number(v)).right(4); }

QString testo(const char* sezione, const QString& chiave)
{
    return LeggoTestoLingua(QString::fromLatin1(sezione), chiave);
}

} // namespace

int TrovoInLista(const QString& testo, const QStringList& voci, int primo, int predefinito)
{
    // Trimming both sides lets blank-padded entries match; a negative primo starts the search at
    // 0.
    const QString t = testo.trimmed();
    for (int i = std::max(primo, 0); i < voci.size(); ++i)
        if (voci[i].trimmed().compare(t, Qt::CaseInsensitive) == 0)
            return i;
    return predefinito;
}

// This one test decides how a box is padded, how many characters it takes and whether A to F may
// be typed in it.
bool BoxEsadecimale(int box) { return box == 0 || box == 1 || box == 3 || box == 5; }

// The position in the array is the box number, so the order here must match NomiChiavi and the
// layout.
std::array<QString, BoxPar5Baud> TestiPar5Baud(const Parametri5BaudT& r)
{
    // Box 11 shows MsgSuccessivi multiplied by 1000, so 0.25 appears as 250; rounding keeps a
    // fraction held slightly low from losing a unit.
    return {esadecimale(r.Code_adresse),
            esadecimale(r.Synchro),
            quattro(r.Tempo_Synchro),
            esadecimale(r.MotClef_1),
            quattro(r.Tempo_MotClef1),
            esadecimale(r.MotClef_2),
            quattro(r.Tempo_MotClef2),
            quattro(r.Tempo_MotClef2Neg),
            quattro(r.Tempo_CodeAdresseNeg),
            quattro(r.Distanza_TP),
            quattro(r.Tempo_TP),
            quattro(std::lround(double(r.MsgSuccessivi) * 1000.0)),
            quattro(r.TempoAcqDati)};
}

QString FormattoBoxPar5Baud(int box, const QString& t)
{
    // "a" becomes "0A" and "1f" becomes "1F". An emptied box comes out as a single "0", not as
    // empty text.
    if (BoxEsadecimale(box))
        return (QStringLiteral("0") + t.toUpper().trimmed()).right(2);
    // An empty text gives four blanks, which ControlloPar5Baud trims and refuses as empty.
    return (QStringLiteral("    ") + t.trimmed()).right(4);
}

// Stops at the first refusal, so the order of the tests decides which control the user is sent to.
// Hexadecimal boxes are tested only for being empty; the numeric limits apply to the decimal ones.
EsitoPar5Baud ControlloPar5Baud(const ValoriPar5Baud& v)
{
    using E = EsitoPar5Baud;
    const QString porta = v.porta.trimmed();
    // a COM number is one or two digits, not 0; anything else must be a device path
    bool numero = !porta.isEmpty() && porta.size() <= 2;
    // isDigit also accepts digits of other scripts, hence the ASCII limit. "7" and "07" pass; "00"
    // has the right form but is refused below because its value is 0.
    for (QChar c : porta)
        numero = numero && c.isDigit() && c.unicode() < 0x80;
    if (!PortaDispositivo(porta) && (!numero || porta.toInt() == 0))
        return {E::Porta, -1, false};
    // -1 is the combo box's index when no entry is chosen, as happens when the stored rate is not
    // in VociBaud.
    if (v.baud < 0)
        return {E::Baud, -1, false};
    // All boxes are tested for emptiness before any range. The last field is true for boxes 0 to
    // 10, which lie in the advanced frame; 11 and 12 are on the main one.
    for (int i = 0; i < BoxPar5Baud; ++i)
        if (v.box[std::size_t(i)].trimmed().isEmpty())
            return {E::Box, i, i <= 10};
    auto n = [&](int i) { return ValoreIniziale(v.box[std::size_t(i)]); };
    // Box 11 is left out because 0 is allowed there, and box 12 because its own range below
    // already excludes 0.
    for (int i : BoxTempi)
        if (n(i) <= 0)
            return {E::Box, i, true};
    if (n(10) > 800)
        return {E::Box, 10, true};
    // Tempo_TP may equal Distanza_TP but not exceed it. With 600 in box 10 and 500 in box 9, it is
    // box 9 that gets marked.
    if (n(10) > n(9))
        return {E::Box, 9, true};
    // Both ends are allowed: 0 and 500 pass, 501 does not.
    if (n(11) < 0 || n(11) > 500)
        return {E::Box, 11, false};
    // Both ends are allowed here too; the tool tip of box 12 states the same range and must follow
    // any change.
    if (n(12) < 50 || n(12) > 1000)
        return {E::Box, 12, false};
    // The default result, with campo at Nessuno, means that everything was accepted.
    return {};
}

namespace {
// The PORTA value a save writes.
QString PortaDaSalvare(const ValoriPar5Baud& v)
{
    // "07" loses its zero and is written as "COM7"; a device path is written as it is. The
    // constructor removes the "COM" again when it loads the page.
    QString porta = v.porta.trimmed();
    if (porta.size() == 2 && porta.startsWith(QLatin1Char('0')))
        porta.remove(0, 1);
    return PortaDispositivo(porta) ? porta : QStringLiteral("COM") + porta;
}
} // namespace

// Does no checking of its own: the values must have passed ControlloPar5Baud first. With no baud
// entry chosen, value() would give an empty string to write.
bool SalvoPar5Baud(const ValoriPar5Baud& v)
{
    // the next attempt takes what is saved now
    DimenticoImpostazioniAggancio();
    // The &= form still runs every write after one has failed, so false can mean that some keys
    // are new and others old.
    bool ok = true;
    const auto impostazioni = FileImpostazioni();
    ok &= ScrivoProfilo(impostazioni, QStringLiteral("SERIALE"), QStringLiteral("PORTA"), PortaDaSalvare(v));
    ok &= ScrivoProfilo(impostazioni, QStringLiteral("SERIALE"), QStringLiteral("BAUDRATE"),
                        VociBaud.value(v.baud));
    const auto collegamento = FileCollegamento();
    const QString sezione = QStringLiteral("5_BAUD");
    // The boxes are blank-padded for display; trimming stores "60" rather than the four characters
    // shown.
    for (int i = 0; i < 11; ++i)
        ok &= ScrivoProfilo(collegamento, sezione, QString::fromLatin1(NomiChiavi[i]), v.box[std::size_t(i)].trimmed());
    ok &= ScrivoProfilo(collegamento, sezione, QStringLiteral("Tipo_Agg"), v.tipoAgg ? QStringLiteral("1") : QStringLiteral("0"));
    ok &= ScrivoProfilo(collegamento, sezione, QStringLiteral("MsgSuccessivi"), v.box[11].trimmed());
    ok &= ScrivoProfilo(collegamento, sezione, QStringLiteral("TempoAcqDati"), v.box[12].trimmed());
    return ok;
}

QStringList PorteDelSistema()
{
    // Only locations starting with "/" are kept, each once. Where the system names its ports in
    // another form, the list is empty and the COM number box is the way to choose.
    QStringList l;
    for (const QSerialPortInfo& p : QSerialPortInfo::availablePorts())
        if (const QString d = p.systemLocation(); PortaDispositivo(d) && !l.contains(d))
            l << d;
    l.sort();
    return l;
}

Par5Baud::Par5Baud(QWidget* genitore) : QWidget(genitore)
{
    setObjectName(QStringLiteral("Par5Baud"));
    resize(Twip(11910), Twip(7650));
    // captions and values as on every page; the buttons in the page buttons' type
    const QFont piccolo = font();
    QFont grande = font();
    grande.setBold(true);
    grande.setPointSizeF(9.75);

    SfondoFinestre = CreoEtichetta(this, QStringLiteral("SfondoFinestre"));
    SfondoFinestre->setScaledContents(true);

    BoxI = new QGroupBox(this);
    BoxI->setObjectName(QStringLiteral("BoxI"));
    BoxI->setGeometry(Twip(120), Twip(120), Twip(11775), Twip(2655));
    BoxAvanzate = new QGroupBox(this);
    BoxAvanzate->setObjectName(QStringLiteral("BoxAvanzate"));
    BoxAvanzate->setGeometry(Twip(120), Twip(2880), Twip(11775), Twip(3975));
    // The frame starts hidden and disabled; aproAvanzate and chiudoAvanzate change both states
    // together.
    BoxAvanzate->hide();
    BoxAvanzate->setEnabled(false);

    // Text boxes made here all report to eventFilter, which restricts their keys and formats their
    // text.
    auto casella = [&](QWidget* dove, const QString& nome, int x, int y, int largo, int lunghezza) {
        auto* t = new QLineEdit(dove);
        t->setObjectName(nome);
        t->setGeometry(Twip(x), Twip(y), Twip(largo), Twip(285));
        t->setFont(piccolo);
        LimiteBattitura::imposto(t, lunghezza);
        t->installEventFilter(this);
        return t;
    };
    auto tasto = [&](QWidget* dove, const QString& nome, int x, int y) {
        auto* b = new QPushButton(dove);
        b->setObjectName(nome);
        b->setGeometry(Twip(x), Twip(y), Twip(1695), Twip(495));
        b->setFont(grande);
        return b;
    };

    lblCom = CreoEtichetta(BoxI, QStringLiteral("lblCom"));
    lblCom->setText(QStringLiteral("Com"));
    lblCom->setGeometry(Twip(4320), Twip(240), Twip(480), Twip(285));
    txtSeriale = casella(BoxI, QStringLiteral("txtSeriale"), 4800, 240, 375, 2);
    txtSeriale->setAlignment(Qt::AlignCenter);
    lblDispositivo = CreoEtichetta(BoxI, QStringLiteral("lblDispositivo"));
    lblDispositivo->setGeometry(Twip(5280), Twip(240), Twip(1380), Twip(285));
    lblDispositivo->setFont(piccolo);
    Dispositivo = new QComboBox(BoxI);
    Dispositivo->setObjectName(QStringLiteral("Dispositivo"));
    Dispositivo->setGeometry(Twip(6720), Twip(200), Twip(4200), Twip(315));
    Dispositivo->setEditable(true);
    Dispositivo->setInsertPolicy(QComboBox::NoInsert);
    Dispositivo->setFont(piccolo);
    Baud = new QComboBox(BoxI);
    Baud->setObjectName(QStringLiteral("Baud"));
    Baud->setGeometry(Twip(4320), Twip(720), Twip(1215), Twip(315));
    Baud->addItems(VociBaud);
    TipoAgg = new QCheckBox(BoxI);
    TipoAgg->setObjectName(QStringLiteral("TipoAgg"));
    TipoAgg->setGeometry(Twip(4320), Twip(1200), Twip(2200), Twip(285));
    TipoAgg->installEventFilter(this);
    Avanzate = tasto(BoxI, QStringLiteral("Avanzate"), 6720, 1080);
    MisuraTastoAvanzate(Avanzate);

    // Boxes 0 to 5 form the left column of the advanced frame and 6 to 10 the right one, 480
    // apart: box 7 lands at x 10200, y 360 + 480 = 840. Boxes 11 and 12 go on the main frame.
    for (int i = 0; i < BoxPar5Baud; ++i) {
        QWidget* dove = i <= 10 ? static_cast<QWidget*>(BoxAvanzate) : BoxI;
        int x = 4320, y = 0;
        if (i <= 5)
            y = 360 + 480 * i;
        else if (i <= 10)
            x = 10200, y = 360 + 480 * (i - 6);
        else
            y = i == 11 ? 1680 : 2160;
        auto* t = casella(dove, QStringLiteral("Parametri5B_%1").arg(i), x, y, 855, BoxEsadecimale(i) ? 2 : 4);
        t->setAlignment(Qt::AlignRight);
        Parametri5B[std::size_t(i)] = t;
        auto* u = CreoEtichetta(dove, QStringLiteral("UMi5B_%1").arg(i));
        // the right column's units end inside the box
        u->setGeometry(Twip(x + 960), Twip(y), std::min(Twip(700), Twip(11775 - 60) - Twip(x + 960)), Twip(285));
        u->setFont(piccolo);
        UMi5B[std::size_t(i)] = u;
    }
    // Captions 0 to 11 belong to the boxes of the same number; 12 is the check box, 13 the COM
    // number, 14 the baud rate and 15 box 12. This loop has to follow the creation of those
    // controls, whose positions it reads.
    for (int n = 0; n < 16; ++n) {
        QWidget* casellaDi = n <= 12 ? static_cast<QWidget*>(Parametri5B[std::size_t(n == 12 ? 11 : n)]) : nullptr;
        QWidget* contro = n == 12 ? static_cast<QWidget*>(TipoAgg)
                          : n == 13 ? static_cast<QWidget*>(txtSeriale)
                          : n == 14 ? static_cast<QWidget*>(Baud)
                          : n == 15 ? static_cast<QWidget*>(Parametri5B[12])
                                    : casellaDi;
        // The caption shares its control's parent, so the control's y() can be used directly.
        auto* l = CreoEtichetta(contro->parentWidget(), QStringLiteral("Lab5Baud_%1").arg(n));
        const int x = (n >= 6 && n <= 10) ? 6000 : 120;
        l->setGeometry(Twip(x), contro->y(), Twip(4095), Twip(285));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setFont(piccolo);
        Lab5Baud[std::size_t(n)] = l;
    }
    TastoOK = tasto(BoxAvanzate, QStringLiteral("TastoOK"), 3000, 3360);
    Annulla = tasto(BoxAvanzate, QStringLiteral("Annulla"), 6840, 3360);
    // These two get their real position from dispongo, which depends on the page's size.
    Salva = tasto(this, QStringLiteral("Salva"), 0, 0);
    Esci = tasto(this, QStringLiteral("Esci"), 0, 0);
    Segnalazione = CreoEtichetta(this, QStringLiteral("Segnalazione"));
    Segnalazione->setAlignment(Qt::AlignCenter);
    Segnalazione->setFont(grande);

    // Load.
    ImpostoColoreSfondo(BoxI);
    ImpostoColoreSfondo(TipoAgg);
    ImpostoColoreSfondo(BoxAvanzate);
    PosizionoFormAlDisegno(this);
    const char* S = "PAR5BAUD";
    if (auto* f = Finestra())
        f->impostoTitolo(testo(S, QStringLiteral("CAPTION")));
    BoxAvanzate->setTitle(testo(S, QStringLiteral("BOXAVANZATE.CAPTION")));
    for (int n = 0; n < 16; ++n) {
        QLabel* l = Lab5Baud[std::size_t(n)];
        l->setText(testo(S, QStringLiteral("LAB5BAUD.") + QString::number(n)));
        // a caption longer than its column goes on two lines beside its box
        if (l->fontMetrics().horizontalAdvance(l->text()) > l->width()) {
            // Room for two lines, centred on the middle of the old label: at y 100 and height 19,
            // with a line spacing of 16, the new height is 34 and the new y is 100 + 9 - 17 = 92.
            const int alto = 2 * l->fontMetrics().lineSpacing() + 2;
            l->setWordWrap(true);
            l->setGeometry(l->x(), l->y() + l->height() / 2 - alto / 2, l->width(), alto);
        }
    }
    for (int n = 0; n < BoxPar5Baud; ++n)
        UMi5B[std::size_t(n)]->setText(testo(S, QStringLiteral("UMI5B.") + QString::number(n)));
    Segnalazione->setText(testo(S, QStringLiteral("SEGNALAZIONE.0")));
    TipoAgg->setText(testo(S, QStringLiteral("TIPOAGG")));
    Salva->setText(testo("TASTI", QStringLiteral("SALVA")));
    Annulla->setText(testo("TASTI", QStringLiteral("ANNULLA")));
    TastoOK->setText(testo("TASTI", QStringLiteral("OK")));
    Esci->setText(testo("TASTI", QStringLiteral("ESCI")));
    Avanzate->setText(testo("TASTI", QStringLiteral("AVANZATE")));

    // The page shows and writes PORTA even where the NXQ edition chooses the port per ECU type.
    const QString porta = LeggoProfilo(FileImpostazioni(), QStringLiteral("SERIALE"), QStringLiteral("PORTA"), QStringLiteral("COM1"));
    // A device path (a USB cable, say) goes in the device list; the box keeps COM numbers.
    const bool dispositivo = PortaDispositivo(porta.trimmed());
    // mid(3) drops the "COM" prefix, so "COM1" shows as "1".
    txtSeriale->setText(dispositivo ? QString() : porta.trimmed().mid(3));
    lblDispositivo->setText(testo(S, QStringLiteral("LBLDISPOSITIVO")));
    Dispositivo->setToolTip(testo(S, QStringLiteral("DISPOSITIVO.TOOLTIPTEXT")));
    // The empty entry must stay at index 0: selecting it is how the code says that no device is
    // chosen.
    Dispositivo->addItem(QString());
    for (const QString& d : PorteDelSistema())
        Dispositivo->addItem(d);
    if (dispositivo) {
        // A saved device that the system does not list now, such as an unplugged cable, is added
        // as the last entry, so that opening and saving the page does not lose it.
        const int i = Dispositivo->findText(porta.trimmed());
        if (i < 0)
            Dispositivo->addItem(porta.trimmed());
        Dispositivo->setCurrentIndex(i < 0 ? Dispositivo->count() - 1 : i);
    } else {
        Dispositivo->setCurrentIndex(0);
    }
    // a device chosen or typed is the port; its box for the COM number empties
    connect(Dispositivo, &QComboBox::currentTextChanged, this, [this](const QString& t) {
        // Any change of the text takes away the red that a refused port left here.
        coloro(Dispositivo->lineEdit(), false);
        if (!t.trimmed().isEmpty())
            txtSeriale->clear();
    });
    // textEdited reports only the user's typing, so the clear() above does not come back here. In
    // turn, selecting index 0 sends an empty text, which leaves the number being typed alone.
    connect(txtSeriale, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (!t.trimmed().isEmpty())
            Dispositivo->setCurrentIndex(0);
    });
    // A stored rate outside VociBaud leaves the list with no choice, and the save is refused until
    // one is made.
    Baud->setCurrentIndex(TrovoInLista(LeggoBaudRateImpostato(), VociBaud, 0, -1));
    // Has to come before riempioBox and the check box, which both show what is read here.
    LeggoParametriCinqueBaud(Parametri, true);
    const QString comune = testo(S, QStringLiteral("PARAMETRI5B.TOOLTIPTEXT"));
    txtSeriale->setToolTip(comune + QStringLiteral(" = COM1"));
    Baud->setToolTip(comune + QStringLiteral(" = 38400"));
    for (int i = 0; i < 12; ++i)
        Parametri5B[std::size_t(i)]->setToolTip(comune + QString::fromLatin1(SuffissiSuggerimento[i]));
    Parametri5B[12]->setToolTip(QStringLiteral("50 .. 1000"));
    riempioBox(0, 12);
    // Any stored value other than 1 shows as unchecked and is saved as 0.
    TipoAgg->setChecked(Parametri.Tipo_Agg == 1);
    TipoAgg->setToolTip(testo(S, QStringLiteral("TIPOAGG.TOOLTIPTEXT")));

    connect(Avanzate, &QPushButton::clicked, this, [this] { aproAvanzate(); });
    connect(TastoOK, &QPushButton::clicked, this, [this] { chiudoAvanzate(); });
    connect(Annulla, &QPushButton::clicked, this, [this] { annullo(); });
    connect(Salva, &QPushButton::clicked, this, [this] { salvo(); });
    connect(Esci, &QPushButton::clicked, this, [this] { esco(); });
}

void Par5Baud::riempioBox(int da, int a)
{
    // Takes the values read at load, not the last ones typed; both ends of the range are filled.
    const auto t = TestiPar5Baud(Parametri);
    for (int i = da; i <= a; ++i)
        Parametri5B[std::size_t(i)]->setText(t[std::size_t(i)]);
}

ValoriPar5Baud Par5Baud::valori() const
{
    ValoriPar5Baud v;
    const QString dispositivo = Dispositivo->currentText().trimmed();
    // A device text wins over the COM number. A plain number typed in the device field is also
    // accepted as a port: "7" is saved as "COM7".
    v.porta = dispositivo.isEmpty() ? txtSeriale->text() : dispositivo;
    v.baud = Baud->currentIndex();
    for (int i = 0; i < BoxPar5Baud; ++i)
        v.box[std::size_t(i)] = Parametri5B[std::size_t(i)]->text();
    v.tipoAgg = TipoAgg->isChecked();
    return v;
}

void Par5Baud::aproAvanzate()
{
    BoxAvanzate->setEnabled(true);
    BoxAvanzate->show();
    // Must follow show(), because dispongo looks at the frame's visibility to place the controls
    // and to disable Exit and Save.
    dispongo();
    Avanzate->setEnabled(false);
    BoxI->setEnabled(false);
    Salva->setEnabled(false);
    Esci->setEnabled(false);
    // the keys go into the box, whatever control of the page below had them
    DoFuocoAllaPagina(BoxAvanzate);
}

// Only closes the frame. The edits stay in the boxes and are neither checked nor written before
// Save.
void Par5Baud::chiudoAvanzate()
{
    BoxAvanzate->setEnabled(false);
    BoxAvanzate->hide();
    dispongo();
    // The Avanzate button lies inside BoxI, and a disabled widget cannot take the focus, so both
    // are enabled before setFocus below.
    BoxI->setEnabled(true);
    Avanzate->setEnabled(true);
    Salva->setEnabled(true);
    Esci->setEnabled(true);
    // the box's button had the keys: they come back to the one that opened it
    Avanzate->setFocus(Qt::OtherFocusReason);
}

void Par5Baud::annullo()
{
    // Boxes 11 and 12 lie outside the advanced frame and keep their edits. Since Parametri still
    // holds the values read at load, changes confirmed earlier with OK are undone too.
    riempioBox(0, 10);
    chiudoAvanzate();
    Esci->show();
}

void Par5Baud::coloro(QWidget* w, bool rosso)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, rosso ? QColor(255, 0, 0) : QColor(Qt::white));
    w->setPalette(p);
}

// For the text boxes the red goes when the focus leaves them, in eventFilter.
void Par5Baud::segnaloErrore(QWidget* w)
{
    QApplication::beep();
    coloro(w, true);
    w->setFocus();
}

void Par5Baud::salvo()
{
    // One snapshot is used for the check, the write and the later device test, so all three see
    // the same values.
    const ValoriPar5Baud v = valori();
    const EsitoPar5Baud e = ControlloPar5Baud(v);
    switch (e.campo) {
    case EsitoPar5Baud::Porta:
        Segnalazione->setText(testo("PAR5BAUD", QStringLiteral("SEGNALAZIONE.1")));
        // Marks the control that valori took the port from.
        if (Dispositivo->currentText().trimmed().isEmpty())
            segnaloErrore(txtSeriale);
        else
            segnaloErrore(Dispositivo->lineEdit());
        return;
    case EsitoPar5Baud::Baud:
        segnaloErrore(Baud);
        return;
    case EsitoPar5Baud::Box:
        // The frame has to be open first: a box in a hidden, disabled frame could not receive the
        // focus.
        if (e.avanzate)
            aproAvanzate();
        segnaloErrore(Parametri5B[std::size_t(e.box)]);
        return;
    case EsitoPar5Baud::Nessuno:
        break;
    }
    // A port name the settings cannot hold whole would be read back as another.
    if (const QString porta = PortaDaSalvare(v); !ValoreProfiloAccettato(porta)) {
        MostroMessaggio(TestoValoreTroppoLungo(QStringLiteral("PORTA"), porta), stile::Avviso,
                        LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("TITOLO_1")), 0);
        // Leaves before anything is written, with the edits still on the page.
        return;
    }
    if (!SalvoPar5Baud(v)) {
        // Stay with the edits: the user can free space or fix the permissions and save again.
        MostroMessaggio(LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("ERRORE_SCRITTURA_INI")), stile::Avviso,
                        LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("TITOLO_1")), 0);
        return;
    }
    // new settings may mend the link: its loss is told again
    RiprendoAvvisoPerdita();
    // a cable not plugged in yet is fine, but the fitter should know the link will not start
    const QString porta = v.porta.trimmed();
    // With an error code exists() does not throw; a path that cannot be examined counts as absent.
    // The message is only a notice, as the values are already saved and the page closes after it.
    std::error_code ec;
    if (PortaDispositivo(porta) && !std::filesystem::exists(std::filesystem::path(porta.toStdString()), ec))
        MostroMessaggio(testo("PAR5BAUD", QStringLiteral("SEGNALAZIONE.2")).arg(porta), stile::Avviso,
                        LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("TITOLO_1")), 0);
    esco();
}

void Par5Baud::esco()
{
    // Makes a second request to leave harmless.
    if (uscita_)
        return;
    // Set before the unload, because closeEvent accepts a close only once this flag is true. After
    // scarico the code uses the registry alone and no member of the page.
    uscita_ = true;
    RegistroPagine::istanza().scarico(Pagina::Par5Baud);
    RegistroPagine::istanza().mostro(Pagina::SeqFasato);
}

bool Par5Baud::eventFilter(QObject* o, QEvent* e)
{
    // Stays -1 for anything but the numbered boxes, including the COM number and the check box.
    int box = -1;
    for (int i = 0; i < BoxPar5Baud; ++i)
        if (o == Parametri5B[std::size_t(i)])
            box = i;
    // Null for the check box, which is why its keys are dealt with before this pointer is used.
    auto* casella = qobject_cast<QLineEdit*>(o);
    if (e->type() == QEvent::KeyPress && (box >= 0 || o == txtSeriale || o == TipoAgg)) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Return moves on to the next control instead of reaching the box; returning true swallows
        // the key.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
        // Other keys keep their usual effect on the check box, so Space still toggles it.
        if (o == TipoAgg)
            return false;
        // Space empties a text box in one stroke, for typing a new value.
        if (k->key() == Qt::Key_Space) {
            casella->clear();
            return true;
        }
        if (k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab)
            return false;
        // Keys without a character (arrows, Delete, Escape) act as usual.
        const QString t = k->text();
        // Ctrl combinations yield control characters below 0x20, such as 0x03 for Ctrl+C, and so
        // reach the box too.
        if (t.size() != 1 || t[0].unicode() < 0x20)
            return false;
        const QChar c = t[0];
        const bool cifra = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        const bool esa = (c >= QLatin1Char('A') && c <= QLatin1Char('F')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
        // True blocks the character. Digits are let through everywhere, A to F only in hexadecimal
        // boxes; lower case is raised when the box is left.
        return !(cifra || (esa && box >= 0 && BoxEsadecimale(box)));
    }
    // Without this the padding blanks would count towards the length limit: a box showing two
    // blanks and "60" would already be full.
    if (e->type() == QEvent::FocusIn && box >= 0)
        casella->setText(casella->text().trimmed());
    // The COM number only loses its red; the numbered boxes are also padded again. The event still
    // goes on to the base class.
    if (e->type() == QEvent::FocusOut && (box >= 0 || o == txtSeriale)) {
        coloro(casella, false);
        if (box >= 0)
            casella->setText(FormattoBoxPar5Baud(box, casella->text()));
    }
    return QWidget::eventFilter(o, e);
}

void Par5Baud::keyPressEvent(QKeyEvent* e)
{
    // Escape with Shift, Ctrl or Alt held is left to the base class.
    if (e->key() == Qt::Key_Escape && (e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0) {
        // with the advanced box open, Escape is its Cancel
        if (BoxAvanzate->isVisible())
            annullo();
        else if (Esci->isEnabled())
            esco();
        return;
    }
    QWidget::keyPressEvent(e);
}

void Par5Baud::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    ImpostoSfondoFinestra(SfondoFinestre);
    SfondoFinestre->setGeometry(0, 0, width(), height());
    // Keeps the background label beneath the controls, which are its siblings.
    SfondoFinestre->lower();
    dispongo();
}

void Par5Baud::dispongo()
{
    BoxI->move(width() / 2 - BoxI->width() / 2, BoxI->y());
    // The button row starts 1.2 button heights above the bottom edge: with buttons 33 high,
    // int(39.6) puts it 39 up. Save stands 1.2 button widths to the right of Exit.
    const int alto = height() - int(1.2 * Esci->height());
    Esci->move(width() / 2 - Esci->width() / 2, alto);
    Salva->move(Esci->x() + int(1.2 * Esci->width()), alto);
    // Callers must show or hide the frame before calling, since position and button states both
    // follow from this.
    const bool avanzate = BoxAvanzate->isVisible();
    Esci->setVisible(true);
    Salva->setVisible(true);
    Esci->setEnabled(!avanzate);
    Salva->setEnabled(!avanzate);
    // the advanced values open under the values, the note under what shows
    BoxAvanzate->move(width() / 2 - BoxAvanzate->width() / 2, BoxI->y() + BoxI->height() + Twip(105));
    // The note goes below the lowest frame in view, a fifth of a button's height further down.
    const QWidget* sopra = avanzate ? static_cast<QWidget*>(BoxAvanzate) : BoxI;
    Segnalazione->setGeometry(Segnalazione->x(), sopra->y() + sopra->height() + int(0.2 * Salva->height()),
                              width() - 3 * Segnalazione->x(), Segnalazione->height());
    CentroInAltezza({BoxI, BoxAvanzate, Segnalazione}, alto);
    // Tab along the bottom row as it is drawn: Exit, then Save
    QWidget::setTabOrder(Esci, Salva);
}

void Par5Baud::closeEvent(QCloseEvent* e)
{
    if (uscita_) {
        e->accept();
        return;
    }
    // A close from outside is refused and turned into esco, so that the registry unloads the page
    // and the next one is shown. While the advanced frame is open Exit is disabled, and the
    // request has no effect.
    e->ignore();
    if (Esci->isEnabled())
        esco();
}

void RegistroPaginaPar5Baud()
{
    // The function builds a new page at each call, so the settings are read afresh and uscita_
    // starts false.
    RegistroPagine::istanza().registro(Pagina::Par5Baud, [] { return new Par5Baud; });
}

} // namespace gasecu
