// The send tick, the one-shot request, the request lists and the polling list;
// the link's timers and start-up reset.
#include "link/scheduler.h"
#include "link/lost_notice.h"
#include "link/relink.h"

#include "link/baud.h"
#include "link/chain.h"
#include "link/core/request_state.h"
#include "link/frames.h"
#include "link/init.h"
#include "link/link_settings.h"
#include "link/status.h"
#include "platform/services.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <optional>

namespace gasecu {

using Campo = FinestraPrincipale::Campo;

// CodiceRichiesta and CodiceRiaggancio take the same codice, and that equality is what
// RiaggancioInCorso tests. Both are set after FineRichiesta and before NuovoCollegamento, so the
// new link starts with the process's step already in place.
void RiaggancioVoluto(int codice)
{
    auto& s = StatoCollegamento;
    FineRichiesta();
    CodiceRichiesta = codice;
    s.CodiceRiaggancio = codice;
    NuovoCollegamento();
}

bool RiaggancioInCorso()
{
    // Idle is -1 in both fields, so without the first test a link at rest would count as
    // relinking. A request started under another code makes this false even before FineRiaggancio
    // clears the mark.
    const int c = StatoCollegamento.CodiceRiaggancio;
    return c != -1 && c == CodiceRichiesta;
}

void FineRiaggancio() { StatoCollegamento.CodiceRiaggancio = -1; }

void RegistroRisposteT::registro(std::uint8_t servizio, GestoreRisposta gestore)
{
    perServizio_[servizio] = std::move(gestore);
}

void RegistroRisposteT::registro(std::uint8_t servizio, std::uint8_t sottocodice, GestoreRisposta gestore)
{
    // Kept apart from the handlers of a whole service, so the two can stand side by side. A second
    // registration of the same pair replaces the first.
    perSottocodice_[{servizio, sottocodice}] = std::move(gestore);
}

void RegistroRisposteT::rimuovo(std::uint8_t servizio) { perServizio_.erase(servizio); }

void RegistroRisposteT::rimuovo(std::uint8_t servizio, std::uint8_t sottocodice)
{
    perSottocodice_.erase({servizio, sottocodice});
}

// The most specific handler wins: a reply starting 61 80 looks for the pair {61, 80} first, then
// for 61 alone. A handler registered empty counts as none and lets the search go on. The pointer
// leads into the registry, so it must not be used once that entry is removed.
const GestoreRisposta* RegistroRisposteT::trovo(const Bytes& dati) const
{
    if (dati.empty())
        return nullptr;
    if (dati.size() >= 2) {
        auto it = perSottocodice_.find({dati[0], dati[1]});
        if (it != perSottocodice_.end() && it->second)
            return &it->second;
    }
    auto it = perServizio_.find(dati[0]);
    if (it != perServizio_.end() && it->second)
        return &it->second;
    return nullptr;
}

void RegistroRisposteT::azzero()
{
    perServizio_.clear();
    perSottocodice_.clear();
}

// The timers are created stopped. Without an event loop none exists, which is why the code that
// uses InvioMessaggio tests it first.
void CreoTimerCollegamento()
{
    EventLoop* loop = servizi().loop;
    if (!loop)
        return;
    InvioMessaggio = TimerTickContato(loop->createTimer());
    InvioMessaggio->setInterval(50);
    InvioMessaggio->setEnabled(false);
    InvioMessaggio->setHandler([] { TickInvioMessaggio(); });
    CreoTimerRichiesta(*loop);
    CreoTimerPausa(*loop);
    DurataNeg = loop->createTimer();
    DurataNeg->setInterval(5000);
    DurataNeg->setEnabled(false);
    DurataNeg->setHandler([] {
        // Stopped before the page is told, so that the timer fires once and a page that starts it
        // again from fineDurataNeg is not undone.
        DurataNeg->setEnabled(false);
        if (auto* p = Porta<PortaCollegamento>::attiva())
            p->fineDurataNeg();
    });
}

void DistruggoTimerCollegamento()
{
    DistruggoAggancioCinqueBaud();
    AnnulloAggancioVeloce(false);
    DistruggoTimerPausa();
    InvioMessaggio.reset();
    DistruggoTimerRichiesta();
    DurataNeg.reset();
    if (StatoCollegamento.StatoPorta) {
        // The handler goes before the port closes, so that nothing received during the closing
        // reaches link state that is being taken down.
        StatoCollegamento.StatoPorta->setReceiveHandler({});
        StatoCollegamento.StatoPorta->close();
        StatoCollegamento.StatoPorta.reset();
    }
}

void AzzeroStatoCollegamento()
{
    // The port is moved out and put back because assigning a fresh state would destroy it. The
    // reset therefore keeps the port object and the timers, which are only stopped.
    auto porta = std::move(StatoCollegamento.StatoPorta);
    StatoCollegamento = StatoCollegamentoT{};
    StatoCollegamento.StatoPorta = std::move(porta);
    RiprendoAvvisoPerdita();
    DimenticoImpostazioniAggancio();
    RiletturaDopoCaduta = {};
    AzzeroRichiesta();
    RichiestaSingola = RichiestaSingolaT{};
    ListaLettura = ListaRichieste{};
    CodaScrittura = ListaRichieste{};
    ListaCiclica = ListaCiclicaT{};
    AnnulloPausa();
    if (InvioMessaggio)
        InvioMessaggio->setEnabled(false);
    FermoTimeout();
}

namespace {

struct Inviata {
    RichiestaSingolaT richiesta;
    Bytes trama;
};
// The last request sent through mandoDati, with its frame. Polling frames go straight to
// InvioTrama and are not recorded here; RichiestaSenzaRisposta relies on that to tell the two
// apart.
Inviata ultimaInviata;

// Frames, traces and writes a data part; false when it cannot be framed.
bool mandoDati(const Bytes& dati, int codice, int timeoutMs)
{
    Bytes trama;
    try {
        trama = CreoTrama(dati);
    } catch (const TramaTroppoLunga&) {
        return false;
    }
    InvioTrama(trama);
    ultimaInviata = {{dati, codice, timeoutMs}, trama};
    return true;
}

void impostoTimeout(int ms) { ImpostoTimeout(ms); }

void interrogoCiclico()
{
    // A single request may have left its own interval on the tick, so each poll puts the cycle's
    // interval back.
    if (InvioMessaggio)
        InvioMessaggio->setInterval(ListaCiclica.Intervallo);
    int i = ListaCiclica.Indice;
    if (i < 0 || i >= static_cast<int>(ListaCiclica.Messaggio.size()))
        i = ListaCiclica.Indice = 0;
    const Bytes& trama = ListaCiclica.Messaggio[static_cast<std::size_t>(i)];
    // the poll is a wait of its own: what the request before it armed ends
    AvvioAttesa();
    // An empty entry sends nothing, yet the time-out is still set and the index still moves; the
    // caller then holds the tick as after a real frame.
    if (!trama.empty()) {
        InvioTrama(trama);
    }
    impostoTimeout(ListaCiclica.Timeout);
    AvanzoIndiceMessaggi();
}

// Every path that then fails to send must undo both calls, or the page stays disabled under a wait
// cursor.
void inizioRichiestaPagina()
{
    CursoreAttesa(true);
    AbilitoPaginaAttiva(false);
}

} // namespace

void TentativoAggancio(); // init.cpp

// Sends at most one frame per tick, in this order: a retry after a pending, the single request,
// the current read-list entry, the polling list. After a send PossoInviare is false, so later
// ticks do nothing until a reply, a recovery or another step frees it.
void TickInvioMessaggio()
{
    auto& s = StatoCollegamento;
    if (TickTrattenuto())
        return;
    if (!s.PossoInviare)
        return;
    // With the link down each free tick goes to bringing it up; requests already prepared stay
    // where they are.
    if (!s.CollegamentoAttivo) {
        TentativoAggancio();
        return;
    }
    if (const auto ripetizione = RipetizioneDaInviare()) {
        // a retry never goes out over a reply still arriving: it waits for it
        if (RipetizioneTrattenuta())
            return;
        const RichiestaSingolaT r = *ripetizione;
        inizioRichiestaPagina();
        impostoTimeout(r.Timeout);
        if (!mandoDati(r.Messaggio, r.Codice, r.Timeout)) {
            // The retry is removed because it would fail again at every tick. Returning here
            // leaves PossoInviare true, so the next tick can send something else.
            TolgoRipetizione();
            CursoreAttesa(false);
            AbilitoPaginaAttiva(true);
            return;
        }
        RipetizioneInviata();
    } else if (!RichiestaSingola.Messaggio.empty()) {
        // Copied before the slot is emptied, so that the request goes out once and r still holds
        // its data.
        const RichiestaSingolaT r = RichiestaSingola;
        RichiestaSingola.Messaggio.clear();
        RichiestaSingola.Codice = -1;
        inizioRichiestaPagina();
        impostoTimeout(r.Timeout);
        if (!mandoDati(r.Messaggio, r.Codice, r.Timeout)) {
            // A request that cannot be framed is dropped; nothing is in flight.
            CursoreAttesa(false);
            AbilitoPaginaAttiva(true);
            return;
        }
        // Only after the frame has gone out: a request that was dropped never becomes the one in
        // flight.
        AvvioRichiesta(r.Codice, r.Messaggio);
    } else if (ListaLettura.Indice == -1) {
        interrogoCiclico();
    } else if (ListaLettura.Indice < 0 || ListaLettura.Indice > UltimaVoceListaRichieste
               || ListaLettura.Codice[static_cast<std::size_t>(ListaLettura.Indice)] == -1) {
        // The list has run past its last entry or reached one with code -1. This tick already
        // polls, and the index at -1 closes the list.
        interrogoCiclico();
        ListaLettura.Indice = -1;
    } else {
        // The index is not advanced here but in InvioProssimaRichiesta; a tick freed without that
        // step sends the same entry again.
        const auto i = static_cast<std::size_t>(ListaLettura.Indice);
        inizioRichiestaPagina();
        impostoTimeout(ListaLettura.Timeout[i]);
        if (!mandoDati(ListaLettura.Messaggio[i], ListaLettura.Codice[i], ListaLettura.Timeout[i])) {
            ListaLettura.Indice = -1;
            CursoreAttesa(false);
            AbilitoPaginaAttiva(true);
            return;
        }
        AvvioRichiesta(ListaLettura.Codice[i], ListaLettura.Messaggio[i]);
    }
    s.PossoInviare = false;
    AvvioTimeout();
}

// Follows the first two choices of TickInvioMessaggio and takes nothing out. An empty Messaggio
// means neither a retry nor a single request waits; the read list and the poll are not considered.
RichiestaSingolaT ProssimaDelTick()
{
    if (auto r = RipetizioneDaInviare())
        return *r;
    return RichiestaSingola;
}

RichiestaSingolaT RichiestaSenzaRisposta()
{
    // If UltimaTrama is no longer the recorded frame, something else was sent since, and the
    // recorded request is not the one left unanswered.
    if (ultimaInviata.trama.empty() || ultimaInviata.trama != StatoCollegamento.UltimaTrama)
        return {};
    return ultimaInviata.richiesta;
}

// Only fills the slot; the frame goes out at a later tick. There is one slot, so a second call
// before that tick replaces the first request. The tick is stopped meanwhile and restarted only if
// it was running, so preparing a request does not start a stopped link.
void PreparoMessaggio(const Bytes& messaggio, int codice, int timeoutMs, int intervalloMs)
{
    const bool attivo = InvioMessaggio && InvioMessaggio->isEnabled();
    if (InvioMessaggio)
        InvioMessaggio->setEnabled(false);
    // the send tick's request takes the place of a retry armed after a pending
    TolgoRipetizione();
    RichiestaSingola.Messaggio = messaggio;
    RichiestaSingola.Codice = codice;
    RichiestaSingola.Timeout = timeoutMs;
    if (InvioMessaggio) {
        InvioMessaggio->setInterval(intervalloMs);
        InvioMessaggio->setEnabled(attivo);
    }
}

void PreparoMessaggio(const Bytes& messaggio, int codice, TipoRichiesta tipo)
{
    const TempiRichiesta t = TempiDi(tipo);
    PreparoMessaggio(messaggio, codice, t.timeoutMs, t.intervalloMs);
}

void ImpostoIntervalloInvio(TipoRichiesta tipo) { ImpostoIntervalloInvio(IntervalloDi(tipo)); }

void ImpostoIntervalloInvio(int intervalloMs)
{
    if (!InvioMessaggio)
        return;
    const bool attivo = InvioMessaggio->isEnabled();
    InvioMessaggio->setEnabled(false);
    InvioMessaggio->setInterval(intervalloMs);
    InvioMessaggio->setEnabled(attivo);
}

// Sends directly, without waiting for the tick or looking at PossoInviare. It only continues a
// list already started, since -1 returns at once. With entries 0 to 2 filled and Codice[3] at -1,
// the call after entry 2 moves the index to 3 and returns false; for the read list the next free
// tick then finds that -1, polls and closes the list.
bool InvioProssimaRichiesta(ListaRichieste& lista)
{
    if (lista.Indice == -1)
        return false;
    lista.Indice += 1;
    if (lista.Indice < 0 || lista.Indice > UltimaVoceListaRichieste)
        return false;
    const auto i = static_cast<std::size_t>(lista.Indice);
    if (lista.Codice[i] == -1)
        return false;
    AvvioRichiesta(lista.Codice[i], lista.Messaggio[i]);
    impostoTimeout(lista.Timeout[i]);
    if (!mandoDati(lista.Messaggio[i], lista.Codice[i], lista.Timeout[i]))
        return false;
    AvvioTimeout();
    return true;
}

// Index -1 stops a list, and code -1 in entry 0 makes it read as empty if it is started again
// unfilled. The later entries keep their old contents, and the polling list is not touched.
void AzzeroCodaMessaggi()
{
    ListaLettura.Indice = -1;
    ListaLettura.Codice[0] = -1;
    CodaScrittura.Indice = -1;
    CodaScrittura.Codice[0] = -1;
    RichiestaSingola.Messaggio.clear();
    RichiestaSingola.Codice = -1;
    TolgoRipetizione();
}

void AvanzoIndiceMessaggi()
{
    // In these two modes only entry 0 is polled.
    if (ModoCalibrazione == 4 || ModoCalibrazione == 5) {
        ListaCiclica.Indice = 0;
        return;
    }
    const int prossimo = ListaCiclica.Indice + 1;
    // True for a frame of spaces and also for one of no bytes, since all_of holds on an empty
    // range.
    auto vuota = [](const Bytes& b) {
        return std::all_of(b.begin(), b.end(), [](std::uint8_t c) { return c == ' '; });
    };
    // The cycle turns back at the first empty entry: with 0 to 2 filled and 3 empty it runs 0, 1,
    // 2, 0, and an entry filled beyond the gap is not reached. After entry 5 the next would be 6,
    // so it returns to 0.
    if (prossimo >= 1 && prossimo <= 5 && !vuota(ListaCiclica.Messaggio[static_cast<std::size_t>(prossimo)]))
        ListaCiclica.Indice = prossimo;
    else
        ListaCiclica.Indice = 0;
}

void RiprendoInterrogazione()
{
    FermoTimeout();
    // a late answer once the link was declared down says nothing of the link
    MostroConnessione();
    if (InvioMessaggio)
        InvioMessaggio->restart(ListaCiclica.Intervallo);
    StatoCollegamento.PossoInviare = true;
}

namespace {
// The common faults of the port: the keys of their text and of its few words.
struct ChiaviGuastoPorta {
    const char* testo;
    const char* breve;
};
// No value for any other fault: the long text then shows the system's words alone, and the short
// one a general message.
std::optional<ChiaviGuastoPorta> chiaviGuastoPorta()
{
    switch (StatoCollegamento.GuastoPorta) {
    case SerialPort::Fault::NotFound: return ChiaviGuastoPorta{"PORTA_NON_TROVATA", "PORTA_NON_TROVATA_BREVE"};
    case SerialPort::Fault::NoPermission: return ChiaviGuastoPorta{"PORTA_PERMESSO", "PORTA_PERMESSO_BREVE"};
    case SerialPort::Fault::Busy: return ChiaviGuastoPorta{"PORTA_OCCUPATA", "PORTA_OCCUPATA_BREVE"};
    case SerialPort::Fault::Removed: return ChiaviGuastoPorta{"PORTA_RIMOSSA", "PORTA_RIMOSSA_BREVE"};
    default: return std::nullopt;
    }
}
} // namespace

QString TestoErrorePorta()
{
    const std::string& e = StatoCollegamento.ErrorePorta;
    if (e.empty())
        return {};
    // The common faults in the fitter's language; the system's words follow as detail.
    const QString sistema = QString::fromLocal8Bit(e.data(), qsizetype(e.size()));
    // The text for a port name that is too long comes before the fault's own, here and in the
    // short form.
    const auto chiavi = chiaviGuastoPorta();
    const char* chiave = chiavi ? chiavi->testo : nullptr;
    const QString testo = TestoSegnalazione(QStringLiteral("SEGNALAZIONE_PORTA"));
    if (const QString lunga = TestoPortaTroppoLunga(); !lunga.isEmpty())
        return testo + lunga;
    if (!chiave)
        return testo + sistema;
    return testo + TestoSegnalazione(QLatin1String(chiave)) + QStringLiteral(" (") + sistema + QLatin1Char(')');
}

QString TestoErrorePortaBreve()
{
    if (StatoCollegamento.ErrorePorta.empty())
        return {};
    // what to do and the system's words are on the link-lost page
    if (!TestoPortaTroppoLunga().isEmpty())
        return TestoSegnalazione(QStringLiteral("PORTA_TROPPO_LUNGA_BREVE"));
    const auto chiavi = chiaviGuastoPorta();
    return TestoSegnalazione(chiavi ? QLatin1String(chiavi->breve) : QLatin1String("PORTA_NON_APERTA_BREVE"));
}

void VisualizzoTentativi(int tipo)
{
    if (tipo != 0)
        return;
    // the state first, then how many attempts have failed and the port's reason
    ScrivoStatoNellaLingua(Campo::Segnalazione, [tentativi = StatoCollegamento.Tentativi] {
        // The count is fixed at the call, while the texts and the port's reason are looked up
        // whenever this function runs.
        QStringList parti{TestoSegnalazione(QStringLiteral("NON_COLLEGATO")),
                          QString::number(tentativi) + TestoSegnalazione(QStringLiteral("SEGNALAZIONE_3")),
                          TestoErrorePortaBreve()};
        // Drops empty parts, so that without a port fault the line does not end in a stray
        // separator.
        parti.removeAll(QString());
        return parti.join(QStringLiteral(" - "));
    });
}

// Stops the link without closing the port. Pending attempts and pauses are cancelled first, so
// that none of them goes on over the state cleared below.
void FermoComunicazione()
{
    auto& s = StatoCollegamento;
    AnnulloAggancioCinqueBaud();
    AnnulloAggancioVeloce();
    DimenticoImpostazioniAggancio();
    AnnulloPausa();
    RichiestaPersaColCollegamento();
    if (InvioMessaggio)
        InvioMessaggio->setEnabled(false);
    s.PossoInviare = false;
    ColoroStato(Campo::Segnalazione, ColoreNero);
    ScrivoStatoNellaLingua(Campo::Segnalazione, [] { return TestoSegnalazione(QStringLiteral("NON_COLLEGATO")); });
    ScrivoStato(Campo::Segnalazione1, QString());
    ScrivoStato(Campo::SegnalazioneDiagnosi, QString());
    ColoroStato(Campo::SegnalazioneDiagnosi, ColoreNero, ColoreBianco);
    s.IdentificazioneRicevuta = false;
    s.CollegamentoAttivo = false;
    // Bytes half received and an echo still expected belong to the old link; kept, they would be
    // mixed with the first bytes of the next one.
    s.BufferRicezione.clear();
    s.EcoAttesa.clear();
    s.Tentativi = 0;
    s.AttesaSessione = false;
    s.CodiceRiaggancio = -1;
    CodaScrittura.Indice = -1;
    ListaLettura.Indice = -1;
    FermoTimeout();
}

// Without a loop there is no clock, so the wait counts as over. The start is cut to hundredths, so
// a wait may end up to 10 ms early: from 10.509 a wait of 0.5 s ends at 11.00.
bool ControlloTempoTrascorso(double inizio, double secondi)
{
    if (!servizi().loop)
        return true;
    const double partenza = std::floor(inizio * 100.0) / 100.0;
    double trascorso = servizi().loop->clock().secondsSinceMidnight() - partenza;
    // The clock restarts at midnight: from 86399.5 to 0.5 gives -86399, which becomes 1 s. This
    // holds for waits shorter than a day.
    if (trascorso < 0)
        trascorso += 86400.0;
    // The small margin absorbs the rounding of the subtraction, which could otherwise miss an
    // exact end.
    return trascorso >= secondi - 1e-9;
}

void SessioneIdentificata()
{
    auto& s = StatoCollegamento;
    s.AttesaSessione = false;
    s.PerditaConfermata = false;
    // Tentativi is tested before it is zeroed: the attempts page is unloaded only if some attempt
    // had failed.
    RiprendoAvvisoPerdita();
    if (s.Tentativi > 0)
        ScaricoForm(Pagina::OutAgganci);
    s.Tentativi = 0;
}

} // namespace gasecu
