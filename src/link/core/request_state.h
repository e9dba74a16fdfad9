#pragma once
// The request in flight, as the link core alone sees it: its start, its end,
// and what it armed (the retries after a pending, the answers still owed to
// them). Only the files of gasecu_link include this header: the build gives
// its folder to that target alone and refuses it anywhere else.
#ifndef GASECU_LINK_CORE
#error "link/core/request_state.h belongs to the link core (gasecu_link); include link/request.h instead"
#endif
#include "link/request.h"
#include "link/scheduler.h"

#include <optional>

namespace gasecu {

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

// ---- The response time-out ----

void AvvioTimeout();
void FermoTimeout();
void AbilitoTimeout(bool attivo);
// The common rejection: the time-out handler recovers the page 200 ms later.
void RiarmoTimeout();
// Starts the count again, over ms.
void RiavvioTimeout(int ms);
// The interval of the next count; a running one keeps counting.
void ImpostoTimeout(int ms);

// ---- May the send tick send ----

// The send tick may send again (the reply is taken, or nothing is awaited).
void LiberoInvio();
// The send tick holds until LiberoInvio.
void TrattengoInvio();
void ImpostoInvio(bool possoInviare);

// ---- The send tick ----

// The link goes down on purpose: the next tick, soon, initialises a new one.
void NuovoCollegamento();
// The next tick comes soon, its count started again.
void ProssimoTick();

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
// Late answers dropped since the program started (the link's own tests).
int RisposteTardiveScartate();
// Everything of the request back to its start-up state.
void AzzeroRichiesta();

} // namespace gasecu
