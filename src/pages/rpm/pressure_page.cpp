/*
 * Calibrates a pressure sensor, MAP or petrol, from two points, each pairing a converter count
 * captured from the live block with a physical value typed by the fitter. The stored calibration
 * is loaded from the map image and asked of the ECU, while a slow cyclic request keeps the live
 * counts, the engine speed and the supply state current. Captures and edits go straight into the
 * shared calibration record. Leaving through esci checks the boxes, works out gain and offset,
 * saves the map image and then sends the block, in that order, so a refusal at one stage stops the
 * later ones. In the guided procedure the same page also moves the step number, and puts it back
 * when esci refuses to go on.
 */
#include "pages/rpm/pressure_page.h"

#include "ident/configuration.h"
#include "link/frames.h"
#include "link/scheduler.h"
#include "link/status.h"
#include "link/wire.h"
#include "live/channel_table.h"
#include "live/live_blocks.h"
#include "live/sample.h"
#include "mapfiles/map_image.h"
#include "pages/rpm/numeric_box.h"
#include "pages/rpm/rpm_continuations.h"
#include "params/codec.h"
#include "params/write_queue.h"
#include "shell/conversions.h"
#include "shell/field_write.h"
#include "shell/host.h"
#include "shell/language.h"
#include "shell/page_centre.h"
#include "shell/menu_state.h"
#include "shell/navigation.h"
#include "shell/ui.h"

#include <QApplication>
#include <QDebug>
#include <QFrame>
#include <QKeyEvent>
#include <QPushButton>

#include <algorithm>
#include <filesystem>

namespace gasecu {

namespace {

bool guidata() { return StatoProceduraGuidata.ProceduraGuidata; }
bool puntiAGiri() { return ConfigurazioneCentralina.ha(CapacitaFamiglia::PuntiPressioneAGiri); }
QString tasto(const char* k) { return LeggoTestoLingua(QStringLiteral("TASTI"), QString::fromLatin1(k)); }
QString segnalazione(const char* k) { return LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QString::fromLatin1(k)); }
const QColor BluScuro(0, 0, 128);

void coloreTesto(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    w->setPalette(p);
}

// Slots of block C7 in the current sample.
enum Slot { SlotMAP = 0, SlotPressBenz = 1, SlotGiri = 2 };

} // namespace

QString PaginaTaraturaSensore::testo(const QString& chiave) const { return LeggoTestoLingua(sezione_, chiave); }

// Used both to show the record and to rewrite a typed value, so the two always look alike in the
// box.
QString PaginaTaraturaSensore::formatoFisico() const
{
    return s_ == Sensore::MAP ? QStringLiteral("#0") : FormatoCanale(can::PRESSBENZINA);
}

// The controls are built first because VisualizzoTaratura writes into them at the end. The exit
// buttons and the message line get only provisional places here; resizeEvent sets the final ones.
PaginaTaraturaSensore::PaginaTaraturaSensore(Sensore s, QWidget* genitore)
    : QWidget(genitore), s_(s), sezione_(s == Sensore::MAP ? QStringLiteral("T_MAP") : QStringLiteral("T_PressBenz"))
{
    const DescrizioneSensore& d = Descrizione(s);
    const bool map = s == Sensore::MAP;
    setObjectName(sezione_);
    sfondo_ = CreoEtichetta(this, QStringLiteral("SfondoFinestre"));
    ImpostoColoreSfondo(this);
    CodicePagina = CodiceDi(d.pagina);
    QFont grassetto = font();
    grassetto.setBold(true);

    Titolo = CreoEtichetta(this, QStringLiteral("Titolo"));
    Titolo->setText(guidata() ? SostituiscoNumeroPasso(testo(QStringLiteral("CAPTION.1")))
                              : testo(QStringLiteral("CAPTION.0")));
    QFont grande = grassetto;
    grande.setPointSizeF(grande.pointSizeF() * 1.3);
    Titolo->setFont(grande);
    Titolo->setAlignment(Qt::AlignCenter);
    Titolo->setWordWrap(true);
    Titolo->setGeometry(0, Twip(120), Twip(12000), Twip(495));
    const int sotto = Twip(600); // the rest under the title

    LabTar = CreoEtichetta(this, map ? QStringLiteral("LabTarMAP_0") : QStringLiteral("LabTarPBenz_0"));
    LabTar->setText(QStringLiteral("%1 [%2]").arg(testo(map ? QStringLiteral("LABTARMAP.0") : QStringLiteral("LABTARPBENZ.0")),
                                                  UnitaCanale(can::GIRI)));
    LabTar->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LabTar->setContentsMargins(0, 0, Twip(90), 0); // a gap before the box it names
    // As wide as its text plus 210 twips, 90 of them the margin above, and never under 1500, so a
    // long translation is not cut. resizeEvent then puts DatiTar against its right edge.
    LabTar->setGeometry(Twip(3000), sotto + Twip(360),
                        std::max(Twip(1500), LabTar->fontMetrics().horizontalAdvance(LabTar->text()) + Twip(210)), Twip(315));
    DatiTar = CreoEtichetta(this, map ? QStringLiteral("DatiTarMAP_0") : QStringLiteral("DatiTarPressBenz_0"));
    DatiTar->setFrameShape(QFrame::Box);
    DatiTar->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    DatiTar->setGeometry(Twip(4560), sotto + Twip(360), Twip(1400), Twip(315));

    // The electrical values are the converter's counts. A petrol pressure
    // carried in tenths is in bar, whatever unit the live channel has now.
    const QString unitaElettrica = LeggoTestoLingua(QStringLiteral("UNITA_MISURA"), QStringLiteral("UNITA_AD"));
    const QString unitaFisica = TaraturaInDecimi(s) ? LeggoTestoLingua(QStringLiteral("UNITA_MISURA"), QStringLiteral("UNITA_8"))
                                                    : UnitaCanale(map ? can::MAP : can::PRESSBENZINA);
    const QString prefLab = map ? QStringLiteral("LabMAP_%1") : QStringLiteral("LabPBenz_%1");
    const QString chiaveLab = map ? QStringLiteral("LABMAP.%1") : QStringLiteral("LABPBENZ.%1");
    // Index k means the same point all through the page: 0 is the minimum box, 1 the other. The
    // boxes start 2900 twips apart and are 2600 high, which leaves 300 between them. The
    // references to pointers fill the members themselves, and Lab runs on over both boxes: k = 1,
    // c = 0 is Lab[2].
    for (int k = 0; k < 2; ++k) {
        QFrame*& box = k == 0 ? BoxMinimo : BoxSpento;
        box = new QFrame(this);
        box->setObjectName(k == 0 ? QStringLiteral("BoxMinimo") : QStringLiteral("BoxSpento"));
        box->setFrameShape(QFrame::StyledPanel);
        ImpostoColoreSfondo(box);
        box->setGeometry(0, sotto + Twip(1000 + 2900 * k), Twip(9000), Twip(2600));
        QLabel* titolo = CreoEtichetta(box, box->objectName() + QStringLiteral("_Caption"));
        titolo->setText(testo(k == 0 ? QStringLiteral("BOXMINIMO.CAPTION") : QStringLiteral("BOXSPENTO.CAPTION")));
        titolo->setFont(grassetto);
        titolo->setGeometry(Twip(120), Twip(60), Twip(6000), Twip(285));
        for (int c = 0; c < 2; ++c) {
            QLabel*& l = Lab[2 * k + c];
            l = CreoEtichetta(box, prefLab.arg(2 * k + c));
            l->setText(testo(chiaveLab.arg(2 * k + c)));
            l->setGeometry(Twip(360 + 3000 * c), Twip(480), Twip(2600), Twip(285));
            coloreTesto(l, BluScuro);
        }
        DatoEl[k] = CreoEtichetta(box, QStringLiteral("DatoEl_%1").arg(k));
        DatoEl[k]->setFrameShape(QFrame::Box);
        DatoEl[k]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        DatoEl[k]->setGeometry(Twip(360), Twip(840), Twip(1500), Twip(315));
        // The petrol pressure takes the separator whatever its format: "3013.4" reads 3013, not 30134.
        DatoFis[k] = new CasellaNumerica(box, QStringLiteral("DatoFis_%1").arg(k), 10, !map);
        DatoFis[k]->setGeometry(Twip(3360), Twip(840), Twip(1500), Twip(315));
        connect(DatoFis[k], &CasellaNumerica::lasciato, this, [this, k] { lascioFisico(k); });
        // Mis holds the physical units at 0 and 1 and the electrical ones at 2 and 3, so the unit
        // beside DatoEl[1] is Mis[3].
        Mis[2 + k] = CreoEtichetta(box, QStringLiteral("Mis_%1").arg(2 + k));
        Mis[2 + k]->setText(QStringLiteral("[%1]").arg(unitaElettrica));
        Mis[2 + k]->setGeometry(Twip(1920), Twip(840), Twip(1400), Twip(315));
        Mis[k] = CreoEtichetta(box, QStringLiteral("Mis_%1").arg(k));
        Mis[k]->setText(QStringLiteral("[%1]").arg(unitaFisica));
        Mis[k]->setGeometry(Twip(4920), Twip(840), Twip(1400), Twip(315));
        Legenda[k] = CreoEtichetta(box, QStringLiteral("Legenda_%1").arg(k));
        Legenda[k]->setText(testo(QStringLiteral("LEGENDA.0")));
        Legenda[k]->setGeometry(Twip(3360), Twip(1200), Twip(2600), Twip(285));
        Legenda[k]->setVisible(!TaraturaInDecimi(s));
        for (QLabel* l : {Mis[k], Mis[2 + k], Legenda[k]})
            coloreTesto(l, BluScuro);
        Acquisisci[k] = new QPushButton(box);
        Acquisisci[k]->setObjectName(QStringLiteral("Acquisisci_%1").arg(k));
        Acquisisci[k]->setText(testo(QStringLiteral("ACQUISISCI.%1").arg(k)));
        Acquisisci[k]->setGeometry(Twip(6360), Twip(780), Twip(1800), Twip(435));
        connect(Acquisisci[k], &QPushButton::clicked, this, [this, k] { acquisisco(k); });
        QLabel* m = CreoEtichetta(box, k == 0 ? QStringLiteral("Segnalazione_Minimo") : QStringLiteral("Segnalazione_Spento"));
        m->setWordWrap(true);
        m->setGeometry(Twip(360), Twip(1620), Twip(8300), Twip(700));
        (k == 0 ? Segnalazione_Minimo : Segnalazione_Spento) = m;
    }
    Segnalazione = CreoEtichetta(this, QStringLiteral("Segnalazione"));
    Segnalazione->setAlignment(Qt::AlignCenter);
    Segnalazione->setWordWrap(true);
    Segnalazione->setFont(grassetto);
    Segnalazione->resize(Twip(10800), Twip(495));

    // Each button starts hidden at the corner, and resizeEvent places it and shows the set of the
    // current mode. Esci and EsciTar carry the same text and tip but not the same action: the
    // first checks and saves, the second gives up the guided procedure.
    auto tastoUscita = [&](const char* nome, const char* chiave, const char* suggerimento,
                           void (PaginaTaraturaSensore::*azione)()) {
        auto* b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(nome));
        b->setText(tasto(chiave));
        b->setToolTip(QString::fromLatin1(suggerimento));
        b->setFont(grassetto);
        b->setGeometry(0, 0, Twip(1695), Twip(495));
        b->hide();
        connect(b, &QPushButton::clicked, this, azione);
        return b;
    };
    Esci = tastoUscita("Esci", "ESCI", "ESC", &PaginaTaraturaSensore::esci);
    EsciTar = tastoUscita("EsciTar", "ESCI", "ESC", &PaginaTaraturaSensore::esciGuidata);
    AvantiTar = tastoUscita("AvantiTar", "AVANTI", "PgUp", &PaginaTaraturaSensore::avanti);
    IndietroTar = tastoUscita("IndietroTar", "INDIETRO", "PgDn", &PaginaTaraturaSensore::indietro);
    // Page Up, Page Down and Escape are the page's, whichever control has the focus.
    TastiPrimaDeiControlli(this, [this](QKeyEvent* e) {
        return TastoPaginaGuidata(e->key(), e->modifiers(), {Esci, EsciTar, AvantiTar, IndietroTar}, guidata());
    });

    resize(Twip(12000), Twip(9630));
    PosizionoFormAlDisegno(this);
    if (Finestra())
        Finestra()->impostoTitolo(guidata() ? SostituiscoNumeroPasso(testo(QStringLiteral("CAPTION.1")))
                                            : testo(QStringLiteral("CAPTION.0")));
    // Kept because avanti and indietro change PassoCorrente before the page is gone. A refused
    // exit restores the step from here.
    passoIngresso_ = StatoProceduraGuidata.PassoCorrente;
    statoAlimentazione_ = 0;

    // Requests still waiting in the read list are dropped before this page sets its own. The list
    // is started last, once the controls show the values loaded from the map image.
    SvuotoLista(Lista::Lettura);
    ImpostoListaCiclica({CreoTrama(RichiestaLettura(idlocale::TaraturaSensori))}, TipoRichiesta::InterrogazioneLenta);
    CodaRichieste().metto(RichiestaLettura(d.idLocale), d.codiceLettura).chiudo();
    CaricoTaraturaDaFile(s, PercorsoImmagineMappa(), &tipoComOBD_);
    // The speeds just loaded become the reference for later changes: acquisisco alters Valore
    // alone and leaves ValoreLetto as it was. lettureFinite sets the reference again once the
    // replies are in.
    if (TaraturaInDecimi(s)) {
        GiriMinimo.ValoreLetto = GiriMinimo.Valore;
        GiriSpento.ValoreLetto = GiriSpento.Valore;
    }
    VisualizzoTaratura();
    AvvioLista();
}

// Rewrites all four boxes from the record, so a text that never got into the record is lost and
// its red goes. It runs at opening and at the end of the reads. The enabling set here is the
// starting state; where a calibration is available, the next live block decides again.
void PaginaTaraturaSensore::VisualizzoTaratura()
{
    DatoEl[0]->setText(params::TestoFormato(CampoTaratura(s_, tar::ElMinimo).Valore, QStringLiteral("#0")));
    DatoEl[1]->setText(params::TestoFormato(CampoTaratura(s_, tar::ElSpento).Valore, QStringLiteral("#0")));
    DatoFis[0]->setText(params::TestoFormato(CampoTaratura(s_, tar::FisMinimo).Valore, formatoFisico()));
    DatoFis[1]->setText(params::TestoFormato(CampoTaratura(s_, tar::FisSpento).Valore, formatoFisico()));
    for (CasellaNumerica* c : DatoFis)
        c->coloreNormale();
    const bool disponibile = TaraturaDisponibile(s_);
    BoxMinimo->setEnabled(disponibile);
    BoxSpento->setEnabled(disponibile);
    // Only the MAP page writes here; on the petrol page the message line keeps what it had.
    if (s_ == Sensore::MAP)
        Segnalazione->setText(disponibile ? QString() : testo(QStringLiteral("SEGNALAZIONE.1")));
}

Seguito PaginaTaraturaSensore::bloccoVivo(std::uint8_t localId, const Bytes& r)
{
    if (localId == idlocale::TaraturaSensori)
        bloccoTaratura(r);
    return Seguito::Libero();
}

void PaginaTaraturaSensore::bloccoTaratura(const Bytes& r)
{
    // The order is that of the fields in the reply and must not change, since each field starts
    // where the one before it ends. With widths of 2, 2 and 2 the engine speed, third in the row,
    // would start at byte 3 + 2 + 2 = 7.
    const int larghezze[6] = {LarghezzaCanale(can::MAP), LarghezzaCanale(can::PRESSBENZINA), LarghezzaCanale(can::GIRI),
                              LarghezzaCanale(can::STATOALIM), LarghezzaCanale(can::STATOCOM), 1};
    // No length check: a short reply gives the bytes it holds, 0 past its end.
    std::size_t pos = 3;
    double valori[6] = {};
    for (int k = 0; k < 6; ++k) {
        // A channel of width 0 still takes one byte, so the fields after it keep their places.
        const int n = std::max(1, larghezze[k]);
        valori[k] = ConvertoByteRisposta(r, pos, n);
        pos += std::size_t(n);
    }
    // The values are kept as text, and acquisisco and the speed test below turn that text back
    // into numbers. They therefore work on the value as formatted, not on the raw one.
    Campione[0].ValoreCanale[SlotMAP] = TestoSlot(valori[0], QStringLiteral("#0"));
    Campione[0].ValoreCanale[SlotPressBenz] = TestoSlot(valori[1], QStringLiteral("#0"));
    Campione[0].ValoreCanale[SlotGiri] = TestoSlot(valori[2], FormatoCanale(can::GIRI));
    statoAlimentazione_ = int(valori[3]);
    DatiTar->setText(Campione[0].ValoreCanale[SlotGiri]);
    // Without a calibration the boxes stay disabled as VisualizzoTaratura left them, though the
    // sample and the shown speed are still renewed.
    if (!TaraturaDisponibile(s_))
        return;
    const int st = statoAlimentazione_;
    if (s_ == Sensore::PressBenz && puntiAGiri()) {
        // Each point can be taken only in its own speed range and with supply state 1. At 900 the
        // minimum box is open, at 1800 neither, at 3000 only the second. This is decided at each
        // block, so a box opens and closes as the engine speed changes.
        const double n = ConvertoTestoInNumero(Campione[0].ValoreCanale[SlotGiri]);
        BoxMinimo->setEnabled(n <= 1200 && st == 1);
        BoxSpento->setEnabled(n >= 2500 && st == 1);
        return;
    }
    // Here the speed does not count: states 0 and 1 open both boxes, any other closes both.
    BoxMinimo->setEnabled(st == 0 || st == 1);
    BoxSpento->setEnabled(st == 0 || st == 1);
}

void PaginaTaraturaSensore::segnoPunto(QLabel* l, bool rosso)
{
    l->setStyleSheet(rosso ? QStringLiteral("background-color: #FF0000;") : QString());
    l->setProperty("rosso", rosso);
}

// Takes the latest live count as the electrical value of point k. A refusal changes neither the
// box nor the record: with 120 in the other box a live 120 is turned away, while 121 is taken.
void PaginaTaraturaSensore::acquisisco(int k)
{
    const QString t = Campione[0].ValoreCanale[s_ == Sensore::MAP ? SlotMAP : SlotPressBenz];
    const double v = ConvertoTestoInNumero(t);
    // Two equal electrical points give no line: refused on both pages.
    if (v == ConvertoTestoInNumero(DatoEl[1 - k]->text())) {
        QApplication::beep();
        messaggioPunto(k)->setText(testo(QStringLiteral("SEGNALAZIONE.0")));
        return;
    }
    // A good capture may have cured a fault of the pair, so the messages and red marks of both
    // points go, not just those of point k.
    Segnalazione_Minimo->clear();
    Segnalazione_Spento->clear();
    Segnalazione->clear();
    for (QLabel* l : DatoEl)
        segnoPunto(l, false);
    DatoEl[k]->setText(t.trimmed());
    CampoTaratura(s_, k == 0 ? tar::ElMinimo : tar::ElSpento).Valore = v;
    // In this form a point also has the speed at which it was captured, taken from the same sample
    // as the count so that the two belong together.
    if (TaraturaInDecimi(s_))
        (k == 0 ? GiriMinimo : GiriSpento).Valore = ConvertoTestoInNumero(Campione[0].ValoreCanale[SlotGiri]);
}

void PaginaTaraturaSensore::lascioFisico(int k)
{
    CasellaNumerica* c = DatoFis[k];
    // Only an edit is taken: a reply's refresh or a disabled page's focus change is not.
    if (!CampoDaScrivere(c))
        return;
    CampoScritto(c);
    // An empty or pasted text is no value: refused, the record keeps its own.
    if (!TestoNumerico(c->text())) {
        QApplication::beep();
        c->coloreRosso();
        messaggioPunto(k)->setText(testo(QStringLiteral("SEGNALAZIONE.5")));
        return;
    }
    c->coloreNormale();
    messaggioPunto(k)->clear();
    // The number is taken before the text is rewritten, so the record keeps the digits the format
    // hides: with a whole-number format 3013.4 shows as 3013 and is stored as 3013.4.
    const double v = ConvertoTestoInNumero(c->text());
    c->setText(params::TestoFormato(v, formatoFisico()));
    CampoTaratura(s_, k == 0 ? tar::FisMinimo : tar::FisSpento).Valore = v;
}

// Stops at the first box that holds no number and puts the focus there, so a second bad box is
// reported only at the next try. It tests the form of the text, not the size of the value.
bool PaginaTaraturaSensore::ControlloDati()
{
    for (int k = 0; k < 2; ++k)
        if (CasellaNumerica* c = DatoFis[k]; !TestoNumerico(c->text())) {
            QApplication::beep();
            c->coloreRosso();
            messaggioPunto(k)->setText(testo(QStringLiteral("SEGNALAZIONE.5")));
            c->setFocus();
            return false;
        }
    return true;
}

// The refusals below leave the page open. In the guided procedure they also restore the entry
// step: avanti has already gone from, say, 4 to 5, and without this the page of step 4 would stay
// up under number 5.
void PaginaTaraturaSensore::esci()
{
    const DescrizioneSensore& d = Descrizione(s_);
    const bool g = guidata();
    if (g && !ControlloDati()) {
        StatoProceduraGuidata.PassoCorrente = passoIngresso_;
        return;
    }
    if (!g) {
        // A box holding no number is the fitter's change too: the exit asks,
        // No leaves with what was read, only Yes needs the boxes right.
        const bool rifiutato = !TestoNumerico(DatoFis[0]->text()) || !TestoNumerico(DatoFis[1]->text());
        // A refused text was never put into the record, so comparing the record could miss it;
        // that is why rifiutato alone is enough to ask.
        if (!rifiutato && !ControlloModificheTaratura(s_)) {
            ChiudoPagina(d.pagina, false);
            return;
        }
        const int r = MostroMessaggio(segnalazione("SEGNALAZIONE_55"), stile::SiNoAnnulla | stile::Domanda, segnalazione("TITOLO_2"), 0);
        if (r == EsitoNo) {
            ChiudoPagina(d.pagina, false);
            return;
        }
        // Cancel ends here with the page as it was; so does Yes while a box holds no number.
        if (r != EsitoSi || !ControlloDati())
            return;
        SegnoPaginaModificata();
    }
    // Two equal electrical points give no line: the old gain would go out
    // with points it does not pass through.
    const EsitoCalcolo calcolo = TaraturaDisponibile(s_) ? CalcoloGuadagnoOffset(s_) : EsitoCalcolo::Calcolato;
    // A sensor without a calibration counts as calculated, so its exit is not blocked. Otherwise
    // both electrical values turn red, because the fault lies in the pair and either one can be
    // captured again.
    if (calcolo != EsitoCalcolo::Calcolato) {
        QApplication::beep();
        Segnalazione->setText(testo(calcolo == EsitoCalcolo::PuntiUguali ? QStringLiteral("SEGNALAZIONE.4")
                                                                         : QStringLiteral("SEGNALAZIONE.3")));
        for (QLabel* l : DatoEl)
            segnoPunto(l, true);
        if (g)
            StatoProceduraGuidata.PassoCorrente = passoIngresso_;
        return;
    }
    // A map image that cannot be stored keeps the page open and the ECU as it is.
    const auto mappa = PercorsoImmagineMappa();
    QString errore;
    std::error_code ec;
    // Only a failed save onto an existing image stops the exit; with no image there is nothing to
    // keep in step and the exit goes on. The form of exists with an error code does not throw, and
    // a failed look-up counts as no file.
    if (!SalvoTaraturaSuFile(s_, mappa, &errore) && std::filesystem::exists(mappa, ec)) {
        qWarning().noquote() << "map image:" << errore;
        MostroMessaggio(testo(QStringLiteral("ERRORE_MAPPA")), stile::Informazione, segnalazione("TITOLO_1"));
        if (g)
            StatoProceduraGuidata.PassoCorrente = passoIngresso_;
        return;
    }
    // With no link the block cannot go: the page closes on the saved image.
    if (ModoFile || !CollegamentoAttivo()) {
        ChiudoPagina(d.pagina, g);
        return;
    }
    // The page is not closed here after the send. If the request times out or is refused, ridoUso
    // makes the page usable again.
    MandoTaratura(s_);
}

void PaginaTaraturaSensore::avanti()
{
    // A notice only: the step goes on after it.
    if (s_ == Sensore::MAP && tipoComOBD_ == 16)
        MostroMessaggio(testo(QStringLiteral("SEGNALAZIONE.2")), stile::Informazione, segnalazione("TITOLO_1"));
    StatoProceduraGuidata.AvantiGuidato = true;
    // Counted from the entry step, not from the current one, so pressing Next again after a failed
    // send still gives 5 from 4, not 6.
    StatoProceduraGuidata.PassoCorrente = passoIngresso_ + 1;
    esci();
}

// Goes back without checks: nothing is calculated, saved to the map image or sent, and a box
// holding no number does not hold the fitter here.
void PaginaTaraturaSensore::indietro()
{
    StatoProceduraGuidata.AvantiGuidato = false;
    StatoProceduraGuidata.PassoCorrente = passoIngresso_ - 1;
    ChiudoPagina(Descrizione(s_).pagina, true);
}

void PaginaTaraturaSensore::esciGuidata()
{
    if (MostroMessaggio(segnalazione("SEGNALAZIONE_54"), stile::SiNo | stile::Domanda, segnalazione("TITOLO_1")) != EsitoSi)
        return;
    // Cleared before the page closes, so whatever runs during the closing already finds the guided
    // procedure ended.
    StatoProceduraGuidata.ProceduraGuidata = false;
    ChiudoPagina(Descrizione(s_).pagina, false);
}

void PaginaTaraturaSensore::keyPressEvent(QKeyEvent* e)
{
    if (!TastoPaginaGuidata(e->key(), e->modifiers(), {Esci, EsciTar, AvantiTar, IndietroTar}, guidata()))
        QWidget::keyPressEvent(e);
}

void PaginaTaraturaSensore::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    const int W = width(), H = height();
    const bool g = guidata();
    // First, because the row's height on the page is needed further down: CentroInAltezza takes
    // Esci->y() as the lower limit, even in the guided procedure, where Esci is hidden.
    DispongoTastiGuidati(this, Esci, IndietroTar, EsciTar, AvantiTar); // where every step has them
    Esci->setVisible(!g);
    // a step's row reads Back, Exit, Next: Tab the same way
    QWidget::setTabOrder(IndietroTar, EsciTar);
    QWidget::setTabOrder(EsciTar, AvantiTar);
    for (QPushButton* b : {EsciTar, IndietroTar, AvantiTar})
        b->setVisible(g);
    Titolo->setGeometry(Twip(120), Titolo->y(), W - Twip(240), Titolo->height());
    // A third of the free width goes to the left of the pair and two thirds to the right: in 800
    // pixels a pair 200 wide starts at 200.
    LabTar->move((W - (DatiTar->width() + LabTar->width())) / 3, LabTar->y());
    DatiTar->move(LabTar->x() + LabTar->width(), LabTar->y());
    BoxMinimo->move((W - BoxMinimo->width()) / 2, BoxMinimo->y());
    BoxSpento->move((W - BoxSpento->width()) / 2, BoxSpento->y());
    // the message under the two boxes, all as one block above the row
    Segnalazione->setGeometry(int(0.05 * W), BoxSpento->y() + BoxSpento->height() + Twip(100), int(0.9 * W),
                              Segnalazione->height());
    CentroInAltezza({Titolo, LabTar, DatiTar, BoxMinimo, BoxSpento, Segnalazione}, Esci->y());
    sfondo_->setGeometry(0, 0, W, H);
    ImpostoSfondoFinestra(sfondo_);
    sfondo_->lower();
}

void PaginaTaraturaSensore::abilito(bool abilitata) { AbilitoConservandoFuoco(this, abilitata); }

void PaginaTaraturaSensore::lettureFinite()
{
    if (TaraturaInDecimi(s_)) {
        GiriMinimo.ValoreLetto = GiriMinimo.Valore;
        GiriSpento.ValoreLetto = GiriSpento.Valore;
    }
    Esci->setEnabled(!guidata());
    for (QPushButton* b : {EsciTar, IndietroTar, AvantiTar})
        b->setEnabled(guidata());
    // Must come before the search for the first control: it enables or disables the two boxes, and
    // a control inside a disabled box counts as disabled too.
    VisualizzoTaratura();
    // The page opens with the keys on its first working control, not on an
    // exit that Return would press.
    if (!aperta_) {
        // Once only, so that a later end of reading does not pull the focus out of the box the
        // fitter is working in.
        aperta_ = true;
        QWidget* primo = guidata() ? AvantiTar : Esci;
        // The first point is tried before the second, and in each the typed value before the
        // button. If both boxes are disabled, the focus falls to the exit of the current mode.
        // Visibility is asked relative to the page, which may not be on screen yet.
        for (QWidget* w : std::initializer_list<QWidget*>{DatoFis[0], Acquisisci[0], DatoFis[1], Acquisisci[1]})
            if (w->isEnabled() && w->isVisibleTo(this)) {
                primo = w;
                break;
            }
        DoFuocoAlPasso(primo, {Esci, EsciTar, AvantiTar, IndietroTar});
    }
}

// Enables the page again and leaves open the exit that belongs to the current mode. Typed texts,
// red marks and messages are not touched, so the fitter can go on from where the request failed.
void PaginaTaraturaSensore::ridoUso()
{
    AbilitoConservandoFuoco(this, true);
    Esci->setEnabled(!guidata());
    EsciTar->setEnabled(guidata());
}

bool PaginaTaraturaSensore::dopoTimeout(int)
{
    ridoUso();
    return false;
}

bool PaginaTaraturaSensore::dopoRifiuto(int, bool)
{
    ridoUso();
    return false;
}

// What is registered is how to build each page, so every request for one makes a new object with
// its state fresh.
void RegistroPagineTaraturaSensori()
{
    RegistroPagine::istanza().registro(Pagina::T_MAP, [] { return new T_MAP; });
    RegistroPagine::istanza().registro(Pagina::T_PressBenz, [] { return new T_PressBenz; });
    RegistroSeguitiTaraturaSensori();
}

} // namespace gasecu
