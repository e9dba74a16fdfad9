#pragma once
// The link's request state: the code of the request in flight, its response
// time-out, whether the send tick may send, and the polling list. Only the
// link core (src/link) writes them; the services and the pages above read
// them freely and change them through the functions below (tests/layers fails
// on a write from outside src/link). The time-outs and intervals of every kind
// of request stand in one table, TempiDi.
#include "platform/serial_port.h"

#include <initializer_list>

namespace gasecu {

// What the request in flight is for; -1 idle. Read it; change it with
// InizioRichiesta and FineRichiesta.
inline int CodiceRichiesta = -1;

// ---- The time-outs and intervals, by kind of request (ms) ----

enum class TipoRichiesta {
    Richiesta,                // a page's single request or list entry, and the pause before the next entry
    Rapida,                   // the automatic mapping's single writes
    SceltaPID,                // the OBD live panel's choice of PIDs
    Identificazione,          // the identification and the session of a new link
    Recupero,                 // a reply that could not be taken: the time-out recovers the page soon
    RispostaInSospeso,        // the ECU answers "response pending"
    RipetizioneOccupata,      // 33 01 asked again while the ECU answers "busy"
    RipetizioneCancellazione, // 33 02 asked again while the ECU still erases
    RipetizioneVerifica,      // 33 01 asked again while the ECU still checks
    PrimaRipetizione,         // the pause before the first of those of the erase and the check
    Verifica,                 // the check that ends a transfer, and the pause before it
    PassoLento,               // a programming step the ECU takes long over: the seed, the erase, its result
    RichiestaDownload,        // a programming's request of a download
    TickImmediato,            // the send tick soon (a new link, the first step of a chain)
    Interrogazione,           // a page's polling list
    InterrogazioneLenta,      // a slower polling list (ECU information, OBD settings, pressure)
    InterrogazioneAlTP,       // a polling list that waits for its answers as TesterPresent does
    Diagnosi,                 // the fault-code page's polling
    Presenza,                 // TesterPresent alone, at its distance of the link settings
    Aggancio,                 // TesterPresent alone while the home page brings a link up
    Vivo,                     // the live page's polling, at the acquisition period of the link settings
    InterrogazioneOBD,        // the OBD relay's status read put into the polling list while its live panel runs
};
struct TempiRichiesta {
    int timeoutMs;
    int intervalloMs;
};
TempiRichiesta TempiDi(TipoRichiesta tipo);
inline int TimeoutDi(TipoRichiesta tipo) { return TempiDi(tipo).timeoutMs; }
inline int IntervalloDi(TipoRichiesta tipo) { return TempiDi(tipo).intervalloMs; }
// The live data's sampling period: TempoAcqDati of the link settings, 150 ms when not set.
int PeriodoAcquisizione(int tempoAcqDatiMs);

// ---- The request in flight ----

// The request about to be sent (or just sent) is codice's.
void InizioRichiesta(int codice);
// Nothing is in flight.
void FineRichiesta();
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
bool TimeoutAttivo();

// The response time-out held while a queue is rebuilt during a pending
// request, then enabled again (restarting its count) if it was running.
class TimeoutSospeso {
public:
    TimeoutSospeso();
    ~TimeoutSospeso();
    TimeoutSospeso(const TimeoutSospeso&) = delete;
    TimeoutSospeso& operator=(const TimeoutSospeso&) = delete;

private:
    bool era_;
};

// ---- May the send tick send ----

// The send tick may send again (the reply is taken, or nothing is awaited).
void LiberoInvio();
// The send tick holds until LiberoInvio.
void TrattengoInvio();
void ImpostoInvio(bool possoInviare);
bool PossoInviare();

// ---- The send tick ----

// The link goes down on purpose: the next tick, soon, initialises a new one.
void NuovoCollegamento();
// The next tick comes soon, its count started again.
void ProssimoTick();
// The tick runs, soon (a running count goes on at the new interval).
void AvvioTick();

// ---- The polling list ----

inline constexpr int VociListaCiclica = 6;

// The polling entries, framed already (CreoTrama), from entry 0; the others
// emptied. The cycle starts again from entry 0, at the kind's interval and
// time-out.
void ImpostoListaCiclica(std::initializer_list<Bytes> trame, TipoRichiesta tipo);
// The same with an interval of its own.
void ImpostoListaCiclica(std::initializer_list<Bytes> trame, int intervalloMs, int timeoutMs);
// One entry of the polling list, framed already; empty ends the cycle there.
void ImpostoVoceCiclica(int voce, const Bytes& trama);
const Bytes& VoceCiclica(int voce);
// The cycle starts again from entry 0.
void RiavvioCiclo();
// The entry the cycle stands on.
int IndiceCiclico();
int IntervalloCiclico();

} // namespace gasecu
