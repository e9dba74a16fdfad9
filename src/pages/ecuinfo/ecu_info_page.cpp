/*
 * Builds the ECU information page, keeps its boxes current and sends its counter resets and EOBD
 * changes. The constructor queues one read of the OBD settings and a cyclic identification
 * request; a timer then redraws the boxes from the shared identification and configuration.
 * Counter resets are collected as bits and sent by a second timer once the link allows it. The
 * first OBD settings read are kept in letti_ and sent back when the notice panel closes or the
 * user leaves, so the page closes on a reply, a timeout or a refusal rather than on the click
 * itself.
 */
#include "pages/ecuinfo/ecu_info_page.h"
#include "pages/ecuinfo/ecu_info_continuations.h"

#include "ident/configuration.h"
#include "ident/ecu_name.h"
#include "ident/identification.h"
#include "link/frames.h"
#include "link/scheduler.h"
#include "link/status.h"
#include "link/wire.h"
#include "mapfiles/map_image.h"
#include "obd/obd_settings.h"
#include "obd/obd_state.h"
#include "obd/replies.h"
#include "params/write_queue.h"
#include "platform/services.h"
#include "shell/page_centre.h"
#include "shell/editions.h"
#include "shell/focus_order.h"
#include "shell/host.h"
#include "shell/language.h"
#include "shell/questions.h"
#include "shell/ui.h"

#include <QFrame>
#include <algorithm>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace gasecu {

namespace {

const QString Sezione = QStringLiteral("VisInf");

QString testo(const QString& chiave) { return LeggoTestoLingua(Sezione, chiave); }
QString tasto(const char* chiave) { return LeggoTestoLingua(QStringLiteral("TASTI"), QString::fromLatin1(chiave)); }
// A mark beside a row names what its value is; no value, no mark.
QString conNome(const QString& chiave, const QString& valore)
{
    return valore.isEmpty() ? QString() : testo(chiave).replace(QStringLiteral("%1"), valore);
}

// Changes one colour role in a copy of the widget's palette, so successive calls add up: casella
// sets the background and then the text colour without losing the first.
void coloro(QWidget* w, QPalette::ColorRole ruolo, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(ruolo, c);
    w->setPalette(p);
}

QLabel* casella(QWidget* genitore, const QString& nome)
{
    QLabel* l = CreoEtichetta(genitore, nome);
    l->setFrameShape(QFrame::Box);
    // Without the automatic fill the label would not paint its Window colour, and the red that
    // mostro sets would not show.
    l->setAutoFillBackground(true);
    coloro(l, QPalette::Window, Qt::white);
    coloro(l, QPalette::WindowText, Qt::black);
    return l;
}

QLabel* segno(QWidget* genitore, const QString& nome)
{
    QLabel* l = CreoEtichetta(genitore, nome);
    coloro(l, QPalette::WindowText, Qt::red);
    return l;
}

// Sets the background on every call, not only for red, so that a box that was red turns white
// again when its value no longer asks for it.
void mostro(QLabel* l, const CasellaInfo& c)
{
    l->setText(c.testo);
    coloro(l, QPalette::Window, c.rossa ? QColor(255, 0, 0) : QColor(255, 255, 255));
}

// The rows shown only for the two-unit ECU.
constexpr int Riga17 = 17, Riga18 = 18, RigaRiservata = 7;

} // namespace

VisInf::VisInf(QWidget* genitore) : QWidget(genitore)
{
    setObjectName(Sezione);
    CodicePagina = Codice;
    ImpostoColoreSfondo(this);
    setWindowIcon(IconaEdizione());
    resize(Twip(11520), Twip(10500));
    PosizionoFormAlDisegno(this);
    if (Finestra())
        Finestra()->impostoTitolo(testo(QStringLiteral("CAPTION")));

    sfondo_ = CreoEtichetta(this, QStringLiteral("SfondoFinestre"));
    ImpostoSfondoFinestra(sfondo_);
    sfondo_->lower();

    QFont grassetto = font();
    grassetto.setBold(true);
    const QColor bluScuro(0, 0, 128);
    for (int i = 0; i < RigheInfo; ++i) {
        QLabel* l = CreoEtichetta(this, QStringLiteral("LabInfC_%1").arg(i));
        l->setText(testo(QStringLiteral("LABINFC.") + QString::number(i)));
        // a code split over two or three boxes: the caption names each part
        if (i == 3)
            l->setText(testo(QStringLiteral("PARTI.2")).arg(l->text()));
        else if (i == 4 || i == Riga17 || i == Riga18)
            l->setText(testo(QStringLiteral("PARTI.3")).arg(l->text()));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        coloro(l, QPalette::WindowText, bluScuro);
        LabInfC[std::size_t(i)] = l;
        InfVis[std::size_t(i)] = casella(this, QStringLiteral("InfVis_%1").arg(i));
    }
    for (int i = 0; i < CaselleNumeri; ++i)
        NumVis[std::size_t(i)] = casella(this, QStringLiteral("NumVis_%1").arg(i));
    // The reserved row is never shown.
    LabInfC[RigaRiservata]->hide();
    InfVis[RigaRiservata]->hide();
    // Hiding and disabling do different jobs in dispongo: a hidden row is skipped when rows are
    // placed, a disabled one is left out of the count that centres the column.
    InfVis[RigaRiservata]->setEnabled(false);
    LabInfC[RigaRiservata]->setEnabled(false);

    VerBeta = segno(this, QStringLiteral("VerBeta"));
    lblBetaCarTap = segno(this, QStringLiteral("lblBetaCarTap"));
    lblBetaSWTap = segno(this, QStringLiteral("lblBetaSWTap"));
    lblVersioneCalOEMBK = segno(this, QStringLiteral("lblVersioneCalOEMBK"));
    LblMicro = CreoEtichetta(this, QStringLiteral("LblMicro"));
    LblMicro->hide();

    auto bottone = [&](const char* nome, const QString& didascalia) {
        auto* b = new QPushButton(didascalia, this);
        b->setObjectName(QString::fromLatin1(nome));
        b->setFont(grassetto);
        return b;
    };
    CancellaContatori = bottone("CancellaContatori", testo(QStringLiteral("CANCELLACONTATORI.CAPTION")));
    CancellaContatoriF = bottone("CancellaContatoriF", testo(QStringLiteral("CANCELLACONTATORIF.CAPTION")));
    TastoCOMOBD = bottone("TastoCOMOBD", testo(QStringLiteral("TASTOCOMOBD.CAPTION")));
    TastoOK = bottone("TastoOK", tasto("ESCI"));
    TastoOK->setToolTip(QStringLiteral("ESC"));
    connect(CancellaContatori, &QPushButton::clicked, this, [this] { chiedoAzzeramento(1); });
    connect(CancellaContatoriF, &QPushButton::clicked, this, [this] { chiedoAzzeramento(2); });
    connect(TastoCOMOBD, &QPushButton::clicked, this, [this] { spengoOBD(); });
    connect(TastoOK, &QPushButton::clicked, this, [this] { esco(); });
    // the counters and times are gone for good, the car's EOBD is off at once
    for (QWidget* b : {CancellaContatori, CancellaContatoriF, TastoCOMOBD})
        SegnoControlloDistruttivo(b);

    DisabCOMOBD = new QFrame(this);
    DisabCOMOBD->setObjectName(QStringLiteral("DisabCOMOBD"));
    DisabCOMOBD->setFrameShape(QFrame::Box);
    DisabCOMOBD->setAutoFillBackground(true);
    ImpostoColoreSfondo(DisabCOMOBD);
    SegnaloDisab = CreoEtichetta(DisabCOMOBD, QStringLiteral("SegnaloDisab"));
    SegnaloDisab->setAlignment(Qt::AlignCenter);
    SegnaloDisab->setWordWrap(true);
    SegnaloDisab->setFont(grassetto);
    coloro(SegnaloDisab, QPalette::WindowText, Qt::red);
    TastoAnnulla = new QPushButton(tasto("ESCI"), DisabCOMOBD);
    TastoAnnulla->setObjectName(QStringLiteral("TastoAnnulla"));
    TastoAnnulla->setFont(grassetto);
    TastoAnnulla->setToolTip(QStringLiteral("ESC"));
    connect(TastoAnnulla, &QPushButton::clicked, this, [this] { chiudoPannello(); });
    DisabCOMOBD->hide();
    DisabCOMOBD->setEnabled(false);

    // Read once: the mark of the maps read at this visit, said for what it is.
    lblVersioneCalOEMBK->setText(conNome(QStringLiteral("SEGNOCALIBRAZIONE"), LeggoTipoDaFileMappa(PercorsoImmagineMappa())));

    // The OBD settings first, so that leaving can write them back as they were.
    AzzeroLista(Lista::Lettura);
    CodaRichieste(Lista::Lettura).metto(RichiestaLettura(idlocale::ComunicazioneOBD), codiceobd::IdentificazioneLettura).chiudo();
    PosizionoLista(Lista::Lettura, 0);
    // The cycle has a single entry, at index 0. spengoOBD replaces that entry and chiudoPannello
    // puts this identification request back, so its position must stay the same.
    ImpostoListaCiclica({CreoTrama({sid::ReadEcuIdentification, opzione::Identificazione})}, TipoRichiesta::InterrogazioneLenta);
    richiestaCancellazione_ = 0;

    aggInfC_ = servizi().loop->createTimer();
    aggInfC_->setInterval(1000);
    aggInfC_->setHandler([this] { aggiorno(); });
    cancelloContatori_ = servizi().loop->createTimer();
    // This timer is only prepared here; chiedoAzzeramento starts it when there is a reset to send.
    cancelloContatori_->setInterval(50);
    cancelloContatori_->setHandler([this] { mandoAzzeramenti(); });
    aggiorno();
    aggInfC_->setEnabled(true);
    ImpostoIntervalloInvio(TipoRichiesta::Richiesta);
    dispongo();
    // the page opens on the first control that destroys nothing: the exit
    for (QWidget* b : {CancellaContatori, CancellaContatoriF, TastoCOMOBD, TastoOK})
        if (!ControlloDistruttivo(b) && !b->isHidden()) {
            b->setFocus(Qt::OtherFocusReason);
            break;
        }
}

// The normal unload may already have called alloScaricamento; its scaricata_ flag makes the second
// call do nothing.
VisInf::~VisInf() { alloScaricamento(); }

// Asked afresh each time rather than stored, because the configuration can change while the page
// is open and rows 17 and 18 depend on it.
bool VisInf::qka() const { return ConfigurazioneCentralina.ha(CapacitaFamiglia::SoftwareVariatore); }

// Recomputes the whole screen from the shared data and keeps no state between calls, so it can run
// at any moment after the widgets exist.
void VisInf::aggiorno()
{
    const VideataInfo v = CalcoloVideataInfo(IdentificazioneCentralina, ConfigurazioneCentralina);
    for (int i = 0; i < RigheInfo; ++i)
        mostro(InfVis[std::size_t(i)], v.InfVis[std::size_t(i)]);
    for (int i = 0; i < CaselleNumeri; ++i)
        mostro(NumVis[std::size_t(i)], v.NumVis[std::size_t(i)]);
    // The trimming makes a value of blanks count as empty, and conNome then shows no mark.
    VerBeta->setText(conNome(QStringLiteral("VERSIONEBETA"), v.VerBeta.trimmed()));
    lblBetaCarTap->setText(conNome(QStringLiteral("VERSIONEBETA"), v.lblBetaCarTap));
    lblBetaSWTap->setText(conNome(QStringLiteral("VERSIONEBETA"), v.lblBetaSWTap));
    const bool rvm = FlagEdizione.RVM;
    LblMicro->setText(rvm ? conNome(QStringLiteral("MICROP"), v.LblMicro) : QString());
    LblMicro->setVisible(rvm);
    // The marks' texts have just changed and so have the widths they need.
    dispongoSegni();
    // The ECU may change type under the page: its rows follow.
    const bool due = qka();
    // isVisibleTo answers as if the page itself were shown. isVisible would be false until the
    // window opens, and would ask for a new layout needlessly in the constructor.
    if (InfVis[Riga17]->isVisibleTo(this) != due)
        dispongo();
}

void VisInf::abilito(bool abilitata) { AbilitoConservandoFuoco(this, abilitata); }

void VisInf::abilito()
{
    // Kept from the first read: a new link after a lost one reads the settings
    // again, and with the EOBD off that would be the switched-off type.
    if (!letti_ && IndiceLista(Lista::Lettura) == -1)
        letti_ = SettaggiOBD{TipoComOBD.ValoreLetto, OpzioneOBD.ValoreLetto, TipoComOBDGrezzo};
    abilito(true);
}

// Serves both the closing of the panel and the exit; the request code tells the reply handling
// which one it was. The kept values are copied into the ValoreLetto fields because Valori::Letti
// is the set being sent. If nothing was kept, the fields go out as they stand.
void VisInf::ripristinoOBD(int codice)
{
    if (letti_) {
        TipoComOBD.ValoreLetto = letti_->tipo;
        OpzioneOBD.ValoreLetto = letti_->opzione;
        TipoComOBDGrezzo = letti_->tipoGrezzo;
    }
    MandoTipoComOBD(Valori::Letti, 0, codice, Invio::Avvio);
}

// Records the wish and sends nothing. Bit 1 stands for the times and bit 2 for the counters;
// confirming both before the link is free gives 1 | 2 = 3, and confirming the same one twice
// changes nothing.
void VisInf::chiedoAzzeramento(std::uint8_t bit)
{
    // What the ECU has counted cannot be brought back: asked first, Return keeps it.
    if (!ConfermoDistruzione(TestoConNome(testo(bit == 1 ? QStringLiteral("AZZERO_TEMPI") : QStringLiteral("AZZERO_CONTATORI")),
                                          NomeMostratoCentralina())))
        return;
    richiestaCancellazione_ |= bit;
    cancelloContatori_->setEnabled(true);
}

// Runs every 50 ms while a reset is pending. Returning early leaves the timer on, so the attempt
// is repeated at the next tick.
void VisInf::mandoAzzeramenti()
{
    // Pending until the link is up and free.
    if (!PossoInviare() || !CollegamentoAttivo())
        return;
    cancelloContatori_->setEnabled(false);
    // The bits are taken and cleared together, so a reset confirmed later starts a new round
    // instead of repeating this one.
    const std::uint8_t r = richiestaCancellazione_;
    richiestaCancellazione_ = 0;
    AzzeroLista(Lista::Scrittura);
    CodaRichieste coda;
    // With r = 3 both writes are queued, AzzeroContatore1 first; with r = 2 only AzzeroContatore2
    // is. They carry no data bytes, and their request code is the one the continuation table
    // checks for.
    for (const auto& [bit, lid] : {std::pair<std::uint8_t, std::uint8_t>{1, idlocale::AzzeroContatore1},
                                   {2, idlocale::AzzeroContatore2}}) {
        if (r & bit)
            coda.scrivo(lid, {}, CodiceAzzeramento);
    }
    if (coda.voce() == 0)
        return;
    coda.avvio();
}

// The three action buttons are disabled while the panel is open, so no reset or second switch-off
// can be started behind it.
void VisInf::spengoOBD()
{
    SegnaloDisab->setText(testo(QStringLiteral("SEGNALODISAB.CAPTION")));
    DisabCOMOBD->setEnabled(true);
    DisabCOMOBD->show();
    DisabCOMOBD->raise();
    CancellaContatori->setEnabled(false);
    CancellaContatoriF->setEnabled(false);
    TastoCOMOBD->setEnabled(false);
    // The copy read at entry stays: it is what goes back.
    TipoComOBD.Valore = 0;
    // The message is built from the current values, so the type must already be zero here. It
    // takes the place of the identification request and is repeated by the cycle until the panel
    // closes.
    ImpostoVoceCiclica(0, CreoTrama(MessaggioTipoComOBD(Valori::Correnti)));
    TastoAnnulla->setFocus();
}

void VisInf::chiudoPannello()
{
    // The time reset belongs only to the RVM edition, so it is not enabled unconditionally like
    // the other two.
    CancellaContatori->setEnabled(FlagEdizione.RVM);
    CancellaContatoriF->setEnabled(true);
    TastoCOMOBD->setEnabled(true);
    DisabCOMOBD->setEnabled(false);
    DisabCOMOBD->hide();
    // Takes the switch-off message out of the cycle before the original settings are sent; left
    // there, it would go out again after them and undo the restoration.
    ImpostoVoceCiclica(0, CreoTrama({sid::ReadEcuIdentification, opzione::Identificazione}));
    ripristinoOBD(codiceobd::IdentificazioneAnnullo);
}

// Only sends the settings back. The test on the button matters for Escape, which arrives here
// without a click and must respect a disabled exit.
void VisInf::esco()
{
    if (!TastoOK->isEnabled())
        return;
    // The acknowledgement of the settings read at entry closes the page.
    ripristinoOBD(codiceobd::IdentificazioneUscita);
}

void VisInf::chiudo() { ChiudoPagina(Pagina::VisInf, false); }

// Stops both timers, whose handlers capture this page, so that they do not work on a page that is
// going away.
void VisInf::alloScaricamento()
{
    if (scaricata_)
        return;
    scaricata_ = true;
    if (aggInfC_)
        aggInfC_->setEnabled(false);
    if (cancelloContatori_)
        cancelloContatori_->setEnabled(false);
}

void VisInf::keyPressEvent(QKeyEvent* e)
{
    // Escape with a modifier is left to the base class. While the panel is open the key is
    // consumed even if its button is disabled, so it never falls through to leaving the page.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        // the EOBD-off notice is the innermost level: Escape closes it as its Exit does
        if (DisabCOMOBD->isVisible()) {
            if (TastoAnnulla->isEnabled())
                TastoAnnulla->click();
            return;
        }
        esco();
        return;
    }
    QWidget::keyPressEvent(e);
}

void VisInf::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    dispongo();
}

// Places each mark from the current position of its box, so the boxes must be laid out first. This
// also lets aggiorno call it alone, after the page has been centred.
void VisInf::dispongoSegni()
{
    const int alta = Twip(315), spazio = Twip(105);
    // each mark as wide as its words need, its row's top
    auto dopo = [&](const QWidget* dietro, QLabel* segno, int distanza, int almeno) {
        segno->setGeometry(dietro->x() + dietro->width() + distanza, dietro->y(),
                           std::max(almeno, segno->sizeHint().width()), alta);
    };
    dopo(NumVis[5], lblBetaCarTap, spazio, Twip(900));
    dopo(NumVis[6], lblBetaSWTap, spazio, Twip(900));
    dopo(InfVis[6], lblVersioneCalOEMBK, spazio, Twip(900));
    dopo(NumVis[2], VerBeta, Twip(100), Twip(1200));
    // beside row 12, wherever the rows now stand
    LblMicro->adjustSize();
    LblMicro->move(InfVis[12]->x() + InfVis[12]->width() + Twip(30), InfVis[12]->y());
}

// Recomputes every position from the present size and edition. The order counts: later controls
// are placed from the coordinates of earlier ones.
void VisInf::dispongo()
{
    const int w = width(), h = height();
    sfondo_->setGeometry(0, 0, w, h);
    const int bw = Twip(1695), bh = Twip(495); // the page buttons' size
    TastoOK->setGeometry((w - bw) / 2, h - int(bh * 1.2), bw, bh);
    TastoOK->show();

    const bool due = qka();
    for (int i : {Riga17, Riga18}) {
        LabInfC[std::size_t(i)]->setVisible(due);
        InfVis[std::size_t(i)]->setVisible(due);
    }
    for (int i = 3; i <= 6; ++i)
        NumVis[std::size_t(i)]->setVisible(due);
    lblBetaCarTap->setVisible(due);
    lblBetaSWTap->setVisible(due);

    const int passo = Twip(480), alta = Twip(315), larga = Twip(2600), stretta = Twip(700), spazio = Twip(105);
    int abilitate = 0;
    for (QLabel* b : InfVis)
        abilitate += b->isEnabled() ? 1 : 0;
    // Centres the enabled rows on half the exit button's top. With that top at 600, a step of 30
    // and 18 rows, the first is at 300 - 510 / 2 = 45 and the last at 555, whose midpoint is 300.
    int y = TastoOK->y() / 2 - (passo * abilitate - passo) / 2;
    const int x = w / 2;
    auto riga = [&](int i, int top) {
        QLabel* c = LabInfC[std::size_t(i)];
        const int lw = c->sizeHint().width();
        InfVis[std::size_t(i)]->setGeometry(x, top, larga, alta);
        c->setGeometry(x - lw - spazio, top, lw, alta);
    };
    // Hidden rows take no space, because y advances only after a row is placed. With row 4 at 100
    // and a step of 30, row 5 goes to 130, or to 190 when two places are kept for rows 17 and 18.
    for (int i = 0; i <= 16; ++i) {
        if (i == 5 && due)
            y += 2 * passo; // rows 17 and 18 go under row 4
        if (!InfVis[std::size_t(i)]->isVisibleTo(this))
            continue;
        riga(i, y);
        y += passo;
    }
    // These two depend on row 4 and so come after the loop; in the same example they land at 130
    // and 160.
    riga(Riga17, InfVis[4]->y() + passo);
    riga(Riga18, InfVis[4]->y() + 2 * passo);

    auto dopo = [&](QWidget* dietro, QWidget* w2, int larghezza) {
        w2->setGeometry(dietro->x() + dietro->width() + spazio, dietro->y(), larghezza, alta);
    };
    // Each box must be placed before the one that leans on it: NumVis 1 before 2, 3 before 5, 4
    // before 6.
    dopo(InfVis[3], NumVis[0], stretta);
    dopo(InfVis[4], NumVis[1], stretta);
    dopo(NumVis[1], NumVis[2], stretta);
    dopo(InfVis[Riga17], NumVis[3], stretta);
    dopo(NumVis[3], NumVis[5], stretta);
    dopo(InfVis[Riga18], NumVis[4], stretta);
    dopo(NumVis[4], NumVis[6], stretta);
    dispongoSegni();

    // as wide as the longest caption needs
    const int pw = std::max({Twip(2400), CancellaContatori->sizeHint().width(), CancellaContatoriF->sizeHint().width(),
                             TastoCOMOBD->sizeHint().width()}),
              ph = Twip(495);
    const int px = InfVis[14]->x() + int(InfVis[14]->width() * 1.1);
    // Centred on rows 14 and 15 together. With their tops at 400 and 430, a row height of 20 and a
    // button height of 32, the top is 425 - 16 = 409.
    CancellaContatori->setGeometry(px, (InfVis[14]->y() + InfVis[15]->y() + alta) / 2 - ph / 2, pw, ph);
    const bool rvm = FlagEdizione.RVM;
    CancellaContatori->setVisible(rvm);
    // A resize while the panel is open must not enable the button that spengoOBD has disabled.
    if (!DisabCOMOBD->isVisible())
        CancellaContatori->setEnabled(rvm);
    CancellaContatoriF->setGeometry(px, InfVis[16]->y() + alta / 2 - ph / 2, pw, ph);
    // Repeats the distance between the two buttons above: with tops at 409 and 454, this one goes
    // to 499.
    TastoCOMOBD->setGeometry(px, 2 * CancellaContatoriF->y() - CancellaContatori->y(), pw, ph);

    const int dw = Twip(6000), dh = Twip(2400);
    DisabCOMOBD->setGeometry((w - dw) / 2, (h - dh) / 2, dw, dh);
    // Positions inside the panel are relative to it. In twips the text runs from 120 to 1665 and
    // the button starts at 1785, leaving a gap of 120.
    SegnaloDisab->setGeometry(Twip(120), Twip(120), dw - Twip(240), dh - Twip(240) - bh - Twip(120));
    TastoAnnulla->setGeometry((dw - bw) / 2, dh - bh - Twip(120), bw, bh);
    sfondo_->lower();
    // the captions, values and buttons as one block in the middle; the notice centres itself
    CentroControlliPagina(this, {TastoOK, DisabCOMOBD});
    // Comes last because the tab order follows the screen, and the centring above may have moved
    // the buttons.
    TabInOrdineDelloSchermo({CancellaContatori, CancellaContatoriF, TastoCOMOBD, TastoOK});
}

// ---- recovery ------------------------------------------------------------------------

namespace {

using namespace recupero;

// A timeout on any request gives the page back to the user. On the exit request it also closes it,
// since no acknowledgement came to do so.
const RigaTimeout TimeoutVisInf[] = {
    {Pagina::VisInf,
     [](int c, bool&) -> Seguito {
         abilito(Pagina::VisInf);
         if (c == codiceobd::IdentificazioneUscita)
             chiudo(Pagina::VisInf);
         return Seguito::Fine();
     }},
};

const RigaRifiuto RifiutiVisInf[] = {
    RifiutoDellaPagina(Pagina::VisInf, [](int c, bool s) -> EsitoRifiuto {
        // The page is enabled and told of the refusal while still open; closing comes last, and
        // only for the exit request.
        abilito(Pagina::VisInf);
        dopoRifiuto(Pagina::VisInf, c, s);
        if (c == codiceobd::IdentificazioneUscita)
            chiudo(Pagina::VisInf);
        return {Seguito::Nessuno(), false};
    }),
};

} // namespace

// Registers the factory, the recovery rows and the write continuations together; without the last
// two the page could open, but its timeouts, refusals and reset replies would not reach the rows
// written for them.
void RegistroPaginaVisInf()
{
    RegistroPagine::istanza().registro(Pagina::VisInf, [] { return new VisInf; });
    RegistroRecuperoPagine(TimeoutVisInf, RifiutiVisInf);
    RegistroSeguitiVisInf();
}

} // namespace gasecu
