#pragma once
// The link core's own: the link's state and the request's steps, declared with
// internal linkage for the one file that makes the core (src/link/core.cpp).
// Nothing else can reach them: a file that includes this header declares them
// again with no definition (its link fails), and a second definition of the
// core's mark below fails the link of any program that holds the core. The
// macro is a reminder, not the lock.
#ifndef GASECU_LINK_CORE
#error "link/core/request_state.h belongs to the link core (src/link/core.cpp); include link/scheduler.h instead"
#endif
#include "link/core/state.h"
#include "link/frames.h"
#include "link/request.h"
#include "link/scheduler.h"
#include "platform/clock.h"

#include <functional>
#include <memory>
#include <optional>

namespace gasecu {

// The core's mark: defined once, here, for the one file that includes this header.
extern const char NucleoDelCollegamento[] = "gasecu link core";

namespace {

// ---- The link's state ----

StatoCollegamentoT StatoCollegamento;
// The single request left to the send tick.
RichiestaSingolaT RichiestaSingola;
ListaCiclicaT ListaCiclica;
// A page's request lists (Lista): the read list and the write queue.
ListaRichieste ListaLettura;
ListaRichieste CodaScrittura;
ListaRichieste& ListaDi(Lista lista) { return lista == Lista::Lettura ? ListaLettura : CodaScrittura; }
// The link's settings (Parametri5Baud reads them) and the calibration the
// engines run (ModoCalibrazione).
Parametri5BaudT parametri5Baud;
int modoCalibrazione = 0;
// What the request in flight is for; -1 idle (CodiceRichiesta reads it).
int codiceInCorso = -1;
RiletturaDopoCadutaT rilettura;
// The link's timers, created from servizi().loop by CreoTimerCollegamento.
// The response time-out is the request's own (TimeoutInCorso).
std::unique_ptr<Timer> InvioMessaggio; // send tick
std::unique_ptr<Timer> DurataNeg;      // restores the status line after a refusal

// ---- The request in flight ----

// The request about to be sent (or just sent) is codice's.
void InizioRichiesta(int codice);
// Nothing is in flight: the request ends, its time-out with it.
void FineRichiesta();
// The page forgets the request's code while its frame may still be awaited
// (a poll's): the request ends, the count of the frame on the line goes on.
void DimenticoRichiesta();
// The reply could not be taken: the request stays codice's and the time-out
// recovers the page 200 ms later.
void RiarmoRichiesta(int codice);
// Frames, traces and writes a request a reply handler sends itself, then
// starts the time-out (with timeoutMs when given, else its interval).
void InvioDiretto(const Bytes& messaggio, int timeoutMs = -1);
// The response time-out of the request on the line; null before
// CreoTimerCollegamento. It ends with its request.
[[maybe_unused]] Timer* TimeoutInCorso();

// ---- The response time-out ----

void AvvioTimeout();
void FermoTimeout();
void AbilitoTimeout(bool attivo);
// The common rejection: the time-out handler recovers the page 200 ms later.
void RiarmoTimeout();
// Starts the count again, over ms.
void RiavvioTimeout(int ms);
// The interval of the next count; a running count starts again over it.
void ImpostoTimeout(int ms);
// The response time-out handler.
void TimeOutRisposta();

// ---- May the send tick send ----

// The send tick may send again (the reply is taken, or nothing is awaited).
void LiberoInvio();
// The send tick holds until LiberoInvio.
void TrattengoInvio();
void ImpostoInvio(bool possoInviare);

// ---- The send tick ----

// The send timer's tick.
void TickInvioMessaggio();
// The link goes down on purpose: the next tick, soon, initialises a new one.
void NuovoCollegamento();
// The next tick comes soon, its count started again.
void ProssimoTick();
// The tick runs, soon (a running count goes on at the new interval).
void AvvioTick();
// Sends the next entry of a list; false when the list is idle or finished.
bool InvioProssimaRichiesta(ListaRichieste& lista);
void AvanzoIndiceMessaggi();
// A late answer once the link was declared down: the poll goes on.
void RiprendoInterrogazione();
void VisualizzoTentativi(int tipo);
// The attempt reached an identified session: the failed-attempt count starts again.
void SessioneIdentificata();
// A relink the process in flight asks for itself (Seguito::Riaggancio):
// CodiceRichiesta := codice and the link goes down.
void RiaggancioVoluto(int codice);

// ---- The request's life ----

// The request on the line holds its time-out and its retry: the link's timers
// start and end with the loop (CreoTimerCollegamento).
void CreoTimerRichiesta(EventLoop& loop);
void DistruggoTimerRichiesta();
// A request goes out under codice (its frame's data part dati): the one in
// flight before it ends, and with it everything it armed.
void AvvioRichiesta(int codice, const Bytes& dati);
// A frame that is no request of a page (a poll, an initialisation) goes out:
// the request before it ends, the code as it stands.
void AvvioAttesa();
// The retry the request in flight armed after a pending, for the send tick
// to write; none when it has none.
std::optional<RichiestaSingolaT> RipetizioneDaInviare();
// The request in flight is asked again after a pending (the send tick wrote
// its retry): the same request, one more answer owed.
void RipetizioneInviata();
// The retry after a pending, armed as part of the request in flight; the send
// tick goes at intervalloMs.
void ArmoRipetizione(const Bytes& richiesta, int timeoutMs, int intervalloMs);
// The send tick's request was set or cleared: the retry the request armed gives way.
void TolgoRipetizione();
// The send tick is about to write the retry while a reply is still arriving
// (its bytes are in, not its end): true when the retry waits for that reply
// instead, once per retry, so that it never goes out over the ECU's answer.
bool RipetizioneTrattenuta();
// A reply was taken: true when a retry held for it may go now.
bool RipetizioneDopoRisposta();
// The link went down or stops: the request ends with it, and its retry; an
// answer still owed to it is a late one.
void RichiestaPersaColCollegamento();
// A reply is in: false when it is the late answer of a request already ended
// (an answer to one of its retries, or one that came after its time-out): it
// is dropped, never a step of what runs now. The first answer to a request or
// to any of its retries ends its retries.
bool RispostaAttesa(const Bytes& dati);
// Late answers dropped since the program started (the link's own tests, as the
// next two: the program's own build of the core has no use of them).
[[maybe_unused]] int RisposteTardiveScartate();
// Everything of the request back to its start-up state.
void AzzeroRichiesta();

// ---- The pause of a chain ----

void CreoTimerPausa(EventLoop& loop);
void DistruggoTimerPausa();
// The chain's pause is dropped with what was to follow it (the link stops or starts again).
void AnnulloPausa();
// The send tick holds during a pause; a tick it held is made up when the pause
// ends, unless what followed the pause set the tick anew (as a busy wait's
// overdue tick goes when its timer is restarted).
bool TickTrattenuto();
// The send tick's timer, counting what sets it anew.
std::unique_ptr<Timer> TimerTickContato(std::unique_ptr<Timer> timer);
// The reply handling holds during a pause; what arrives is taken when it ends.
bool RicezioneTrattenuta();

// ---- The port, the frames and the receive side ----

// Hands a frame to the port; errors are ignored (the time-out recovers).
void ScrivoSuPorta(const Bytes& trama);
// Appends the frame to the traffic trace in the RVM edition.
void RegistroMessaggio(const Bytes& trama);
// Traces a frame, then writes it to the port.
void InvioTrama(const Bytes& trama);
// The port's receive event: appends what is waiting, then AnalizzoRicezione.
void RicevoDallaPorta();
// Drops the echo, cuts one reply frame out of BufferRicezione and dispatches it.
void AnalizzoRicezione();
// Hands a reply's data part to its handler (the service id is dati[0]).
[[maybe_unused]] void SmistoRisposta(const Bytes& dati);
// The link's own reply handlers.
Seguito GestiscoRispostaTesterPresent(const Bytes& dati);
Seguito GestiscoRispostaComunicazione(const Bytes& dati);

// ---- The initialisations ----

// One initialisation attempt of the send tick while the link is down.
void TentativoAggancio();
// Fast initialisation: the port opened at its rate, the wake-up pattern timed
// by the port off the loop (the loop goes on, the link holds), then
// StartCommunication written; fine gets true once it is, false when the port
// cannot be used (at once when it cannot be opened).
void AggancioVeloce(std::function<void(bool)> fine);
bool AggancioVeloceInCorso();
// Stops a running fast initialisation without telling its end; the window's
// input it held comes back, unless finestra is false (the window is going).
void AnnulloAggancioVeloce(bool finestra = true);
// 5-baud initialisation: address, sync and key bytes, inverted key, inverted
// address, as timed steps on the loop; fine gets the outcome (at once when the
// port cannot be opened).
void AvvioAggancioCinqueBaud(std::function<void(bool)> fine);
bool AggancioCinqueBaudInCorso();
// Stops a running 5-baud initialisation without telling its end.
void AnnulloAggancioCinqueBaud();
// With the link's timers: its own timer goes too.
void DistruggoAggancioCinqueBaud();
// Closes and reopens the port at a rate, receive events off, input dropped.
// False when no port can be made or opened.
bool AproPortaCollegamento(int baud);
// Rate of each initialisation.
int VelocitaAggancioVeloce();
int VelocitaAggancioCinqueBaud();
// Reopens the port at the working rate, P3 from the settings, receive events
// on, send interval Distanza_TP, connection text. Throws when the port cannot
// be opened (the caller's error path).
void ImpostoVelocitaSeriale(double baud);
// "Connected (38400 baud)", with the pause P3 when there is one.
QString CreoTestoConnessione();

} // namespace

} // namespace gasecu
