#include "pages/ecuinfo/ecu_erase_page.h"

#include "link/frames.h"
#include "link/scheduler.h"
#include "link/status.h"
#include "link/wire.h"
#include "params/write_queue.h"
#include "platform/services.h"
#include "shell/focus_order.h"
#include "shell/host.h"
#include "shell/language.h"
#include "shell/page_centre.h"
#include "shell/pages.h"
#include "shell/ui.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace gasecu {

namespace {

const QString Sezione = QStringLiteral("CancECU");

QString testo(const QString& chiave) { return LeggoTestoLingua(Sezione, chiave); }
QString tasto(const char* chiave) { return LeggoTestoLingua(QStringLiteral("TASTI"), QString::fromLatin1(chiave)); }

void nero(QWidget* w)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, Qt::black);
    w->setPalette(p);
}

bool processoCancellazione() { return Programmazione.inCorso() && Programmazione.tipo() == TipoProcesso::Cancellazione; }

} // namespace

CancECU::CancECU(QWidget* genitore) : QWidget(genitore)
{
    setObjectName(Sezione);
    CodicePagina = Codice;
    ImpostoColoreSfondo(this);
    setWindowIcon(IconaEdizione());
    resize(Twip(11520), Twip(8000));
    PosizionoFormAlDisegno(this);
    if (Finestra())
        Finestra()->impostoTitolo(testo(QStringLiteral("CAPTION.0")));

    sfondo_ = CreoEtichetta(this, QStringLiteral("SfondoFinestre"));
    ImpostoSfondoFinestra(sfondo_);
    sfondo_->lower();

    QFont grassetto = font();
    grassetto.setBold(true);

    BoxCancella = new QGroupBox(testo(QStringLiteral("BOXCANCELLA.CAPTION")), this);
    BoxCancella->setObjectName(QStringLiteral("BoxCancella"));
    BoxCancella->setAutoFillBackground(true);
    ImpostoColoreSfondo(BoxCancella);
    BoxCancella->setFont(grassetto);
    nero(BoxCancella);
    Segnalazione1 = CreoEtichetta(BoxCancella, QStringLiteral("Segnalazione1"));
    Segnalazione1->setText(testo(QStringLiteral("SEGNALAZIONE1.0")));
    Segnalazione1->setAlignment(Qt::AlignCenter);
    Segnalazione1->setWordWrap(true);
    nero(Segnalazione1);
    Cancella = new QPushButton(tasto("CANCELLA"), BoxCancella);
    Cancella->setObjectName(QStringLiteral("Cancella"));
    Cancella->setToolTip(QStringLiteral("DEL/CANC"));
    connect(Cancella, &QPushButton::clicked, this, [this] { chiedo(Azione::Cancellazione); });
    // one Return on it erases: the keys never land on it by themselves
    SegnoControlloDistruttivo(Cancella);

    Segnalazione = CreoEtichetta(this, QStringLiteral("Segnalazione"));
    Segnalazione->setAlignment(Qt::AlignCenter);
    Segnalazione->setWordWrap(true);
    Segnalazione->setFont(grassetto);
    nero(Segnalazione);

    Esci = new QPushButton(tasto("ESCI"), this);
    Esci->setObjectName(QStringLiteral("Esci"));
    Esci->setFont(grassetto);
    Esci->setToolTip(QStringLiteral("ESC"));
    Esci->hide();
    connect(Esci, &QPushButton::clicked, this, [this] { chiedo(Azione::Uscita); });
    // The page opens with the keys on Exit: erasing takes a deliberate move, never one Return.
    QWidget::setTabOrder(Esci, Cancella);

    // Idle: TesterPresent keeps the session; nothing else is pending.
    ImpostoListaCiclica({CreoTrama({sid::TesterPresent})}, TipoRichiesta::Presenza);
    SvuotoLista(Lista::Lettura);
    SvuotoLista(Lista::Scrittura);
    ImpostoIntervalloInvio(TipoRichiesta::Richiesta);

    cosaFaccio_ = servizi().loop->createTimer();
    cosaFaccio_->setInterval(150);
    cosaFaccio_->setHandler([this] { cosaFaccio(); });
    cosaFaccio_->setEnabled(true);
    dispongo();
    Esci->setFocus(Qt::OtherFocusReason);
}

CancECU::~CancECU() { alloScaricamento(); }

void CancECU::chiedo(Azione a)
{
    if (a == Azione::Cancellazione && azione_ != Azione::Nessuna)
        return;
    azione_ = a;
}

void CancECU::cosaFaccio()
{
    if (!PossoInviare() || (Finestra() && !Finestra()->abilitata()))
        return;
    if (azione_ == Azione::Uscita) {
        azione_ = Azione::Nessuna;
        ChiudoPagina(Pagina::CancECU, false);
        return;
    }
    if (azione_ != Azione::Cancellazione)
        return;
    // Without the link the erase is not kept for a later one: the fitter is told.
    if (!CollegamentoAttivo()) {
        azione_ = Azione::Nessuna;
        Segnalazione->setText(LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("PROGRAMMA_SENZA_COLLEGAMENTO")));
        return;
    }
    avvioCancellazione();
}

void CancECU::avvioCancellazione()
{
    CursoreAttesa(true);
    azione_ = Azione::Nessuna;
    giriRifiuto_ = 0;
    fermata_ = false;
    NotaConnessione(QString());
    RichiestaProcesso r;
    r.tipo = TipoProcesso::Cancellazione;
    const AvvioProcesso a = Programmazione.avvio(r);
    if (!a.avviato) {
        CursoreAttesa(false);
        Segnalazione->setText(a.messaggio);
        return;
    }
    // greyed until the ECU is back after its restart, or the page says how the erase stopped
    InizioProcessoPagina(this);
}

void CancECU::abilito(bool abilitata) { AbilitoConservandoFuoco(this, abilitata); }

bool CancECU::dopoTimeout(int codiceRichiesta)
{
    // Delete pressed while the ECU had an answer to give is not carried out by
    // the next link.
    const bool chiesta = azione_ == Azione::Cancellazione;
    if (chiesta)
        azione_ = Azione::Nessuna;
    // The ECU restarting at the erase's own request: the erase goes on from it.
    if (RiaggancioInCorso())
        return false;
    // Any other silence stops the erase: nothing more of it reaches the ECU.
    const bool fermata = Programmazione.tipo() == TipoProcesso::Cancellazione && Programmazione.interrotto();
    if (fermata || chiesta || CodiceDellaPagina(Pagina::CancECU, codiceRichiesta)) {
        // the ECU answered the erase without carrying it out: a refusal, not a silence
        const bool rifiutata = Programmazione.cancellazioneRifiutata(codiceRichiesta);
        Segnalazione->setText(Programmazione.testoInterruzione(
            testo(rifiutata ? QStringLiteral("CANCELLAZIONE_RIFIUTATA_INTATTA") : QStringLiteral("CANCELLAZIONE_FERMATA_INTATTA"))));
        // written again so that the link's time-out leaves it standing
        if (rifiutata)
            Programmazione.dicoCancellazioneNonEseguita();
        FineProcessoPagina(this);
    }
    return false;
}

bool CancECU::dopoRifiuto(int codice, bool)
{
    Programmazione.rifiutata(codice);
    Programmazione.interrotto();
    // refused before its erase ran, the ECU holds what it held
    const bool cancellazione = InFase(TipoProcesso::Cancellazione, Fase::Cancellazione, codice);
    Segnalazione->setText(Programmazione.testoInterruzione(
        testo(cancellazione ? QStringLiteral("CANCELLAZIONE_RIFIUTATA_INTATTA") : QStringLiteral("CANCELLAZIONE_FERMATA_INTATTA"))));
    // the step refused and the answer the link has just written beside it
    const QString risposta = TestoStato(FinestraPrincipale::Campo::Segnalazione1);
    if (!risposta.isEmpty())
        Programmazione.dicoRifiuto(codice, risposta);
    FineProcessoPagina(this);
    return false;
}

Seguito CancECU::dopoReset(int codiceRichiesta)
{
    if (codiceRichiesta != CodiceFase(TipoProcesso::Cancellazione, Fase::Seme) || !processoCancellazione())
        return Seguito::Nessuno();
    // The ECU refused the seed and was reset: after a few rounds the erase stops
    // rather than keep the page waiting on an ECU that will not open.
    if (++giriRifiuto_ < MassimoGiriRifiuto)
        return Seguito::Nessuno();
    fermata_ = true;
    return Seguito::Fine().poi([this] {
        Programmazione.interrotto();
        CursoreAttesa(false);
        Segnalazione->setText(Programmazione.testoInterruzione(testo(QStringLiteral("CANCELLAZIONE_FERMATA_INTATTA"))));
        FineProcessoPagina(this);
    });
}

void CancECU::testoStato(TipoProcesso tipo, const QString& t)
{
    if (tipo != TipoProcesso::Cancellazione)
        return;
    Segnalazione->setText(t);
    // the page stays disabled while the chain runs, over reconnections too
    if (processoCancellazione())
        abilito(false);
}

void CancECU::fine(TipoProcesso tipo, EsitoProcesso esito)
{
    if (tipo != TipoProcesso::Cancellazione || esito != EsitoProcesso::Completato)
        return;
    CursoreAttesa(false);
    Segnalazione->setText(testo(QStringLiteral("SEGNALAZIONE.0")));
    FineProcessoPagina(this);
    Esci->setFocus();
}

void CancECU::cancellazioneNonEseguita(TipoProcesso tipo, const Bytes&)
{
    if (tipo != TipoProcesso::Cancellazione)
        return;
    // told at once; the step's time-out still ends the erase, and the page
    // stays greyed until then
    Segnalazione->setText(testo(QStringLiteral("CANCELLAZIONE_RIFIUTATA_ATTESA")));
    Programmazione.dicoCancellazioneNonEseguita();
}

Seguito CancECU::proseguoPagina(int codicePagina)
{
    if (codicePagina != Codice)
        return Seguito::Nessuno();
    // Back to idle: the identification's code of the new link is done with.
    return (Programmazione.inCorso() ? Seguito::Nessuno() : Seguito::Fine()).poi([this] {
        CursoreAttesa(false);
        if (fermata_)
            Segnalazione->setText(testo(QStringLiteral("CANCELLAZIONE_FERMATA_INTATTA")));
        // the link up with no erase running: whatever ran is over
        if (!Programmazione.inCorso())
            FineProcessoPagina(this);
        abilito(true);
    });
}

void CancECU::alloScaricamento()
{
    if (scaricata_)
        return;
    scaricata_ = true;
    // the refusal the status line kept goes with the page
    NotaConnessione(QString());
    if (cosaFaccio_)
        cosaFaccio_->setEnabled(false);
}

void CancECU::closeEvent(QCloseEvent* e)
{
    // Closing the window is leaving by the exit button, and only when it could be used.
    if (RegistroPagine::istanza().caricata(Pagina::CancECU)) {
        e->ignore();
        if (Esci->isEnabled())
            chiedo(Azione::Uscita);
        return;
    }
    e->accept();
}

void CancECU::keyPressEvent(QKeyEvent* e)
{
    if (e->modifiers() == Qt::NoModifier) {
        if (e->key() == Qt::Key_Delete && Cancella->isEnabled()) {
            chiedo(Azione::Cancellazione);
            return;
        }
        if (e->key() == Qt::Key_Escape && Esci->isEnabled()) {
            chiedo(Azione::Uscita);
            return;
        }
    }
    QWidget::keyPressEvent(e);
}

void CancECU::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    dispongo();
}

void CancECU::dispongo()
{
    const int w = width(), h = height();
    sfondo_->setGeometry(0, 0, w, h);
    const int bw = Twip(1695), bh = Twip(495);
    Esci->setGeometry((w - bw) / 2, h - int(bh * 1.2), bw, bh);
    Esci->show();
    Esci->setEnabled(true);
    const int boxW = std::min(w - Twip(240), Twip(8000)), boxH = Twip(2800);
    BoxCancella->setGeometry((w - boxW) / 2, Twip(600), boxW, boxH);
    Segnalazione1->setGeometry(Twip(240), Twip(360), boxW - Twip(480), boxH - Twip(360) - bh - Twip(360));
    Cancella->setGeometry((boxW - bw) / 2, boxH - bh - Twip(200), bw, bh);
    Segnalazione->setGeometry(BoxCancella->x(), BoxCancella->y() + boxH + Twip(480), boxW, Twip(1200));
    CentroInAltezza({BoxCancella, Segnalazione}, Esci->y());
    sfondo_->lower();
}

// ---- recovery ------------------------------------------------------------------------

namespace {

using namespace recupero;

const RigaTimeout TimeoutCancECU[] = {
    {Pagina::CancECU,
     [](int c, bool&) -> Seguito {
         abilito(Pagina::CancECU);
         SvuotoCodaScrittura();
         dopoTimeout(Pagina::CancECU, c);
         return Seguito::Nessuno();
     },
     DopoRiaggancio::SoloLetture},
};

const RigaRifiuto RifiutiCancECU[] = {
    RifiutoDellaPagina(Pagina::CancECU, [](int c, bool s) -> EsitoRifiuto {
        dopoRifiuto(Pagina::CancECU, c, s);
        abilito(Pagina::CancECU);
        return {Seguito::Nessuno(), false};
    }),
};

} // namespace

void RegistroPaginaCancECU()
{
    RegistroPagine::istanza().registro(Pagina::CancECU, [] { return new CancECU; });
    RegistroRecuperoPagine(TimeoutCancECU, RifiutiCancECU);
}

} // namespace gasecu
