#pragma once
// The face of the link's requests, what the services and the pages above it
// see: the code in flight (read only), the time-outs and pauses of every kind
// of request in one table (TempiDi), what a reply handler returns (Seguito),
// and the page's polling list. The request's own state and its steps have
// internal linkage in the link core (src/link/core.cpp): no declaration
// outside it reaches them.
#include "platform/serial_port.h"

#include <functional>
#include <exception>
#include <initializer_list>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace gasecu {

// A page's two request lists, which the link holds (link/scheduler.h): the
// read list, whose entries the send tick sends in its turn, and the write
// queue, whose entries go one after another from their acknowledgements.
enum class Lista { Lettura, Scrittura };

// What the request in flight is for; -1 idle. It reads as an int
// (CodiceRichiesta == codice, const int c = CodiceRichiesta) and nothing
// outside the link can change it: it changes as the link starts a request,
// re-codes it (Seguito::Come) and ends it. It cannot be copied, so that a
// copy (auto c = CodiceRichiesta) never reads the code of a later request.
class CodiceInCorso {
public:
    constexpr CodiceInCorso() = default;
    CodiceInCorso(const CodiceInCorso&) = delete;
    CodiceInCorso& operator=(const CodiceInCorso&) = delete;
    operator int() const;
};
// No symbol of its own (internal linkage): a page that declares an int of
// this name finds nothing to link to.
constexpr CodiceInCorso CodiceRichiesta{};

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
    // pauses of a chain (their length is the interval)
    RiavvioCentralina,        // the ECU restarting after its reset, before the new link
    RiavvioDopoMappa,         // the ECU restarting after a map programming's reset
    RiavvioDopoCancellazione, // the ECU restarting after the erase's reset
    RiavvioCaricatore,        // the ECU restarting on its new loader by itself
    DopoAzzeramento,          // the ECU over a zeroing write of the programming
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

// ---- What follows a reply ----

// What a reply handler, a page's recovery or its job after a new session
// returns: what the link does next with the request in flight. The handler
// decides; the link carries it out (ends the request, stops or starts its
// time-out, holds or frees the send tick, sends the next frame, pauses the
// chain) and then runs the page's part given with poi(). Nothing above the
// link changes the request's state itself.
class [[nodiscard]] Seguito {
public:
    // Nothing of the request changes: not its reply, or one whose running
    // time-out is left to recover the page.
    static Seguito Nessuno();
    // The request is over: nothing in flight, its time-out stopped, the send tick free.
    static Seguito Fine();
    // The reply is taken: its time-out stopped, the send tick free, the code as
    // it stands (a poll's reply, which has none of its own).
    static Seguito Libero();
    // Its time-out stopped and the send tick held, the code as it stands: what
    // comes next starts from elsewhere (a question, the new session).
    static Seguito Fermo();
    // The reply could not be taken: the request stays codice's and the
    // time-out recovers the page 200 ms later.
    static Seguito Recupero(int codice);
    // The chain's next frame (a data part), sent now under codice with its
    // time-out (the one set already when timeoutMs is not given).
    static Seguito Invio(Bytes richiesta, int codice, int timeoutMs = -1);
    // The same under the code in flight.
    static Seguito InvioStesso(Bytes richiesta, int timeoutMs = -1);
    // The next entry of a request list, under its code and time-out; when the
    // list has none, what finita says.
    static Seguito Prossima(Lista lista, Seguito finita);
    // A request left to the send tick (PreparoMessaggio): the time-out stopped,
    // the tick free and the request waiting for it; the code in flight ends
    // unless tengoCodice.
    static Seguito Accodo(Bytes richiesta, int codice, int timeoutMs, int intervalloMs, bool tengoCodice = false);
    // The request in flight asked again after a pending, left to the send tick
    // at intervalloMs: the same request, its time-out stopped until the retry
    // goes. The first answer to it or to any of its retries ends them all, and
    // so does its end: no retry of an ended request goes out.
    static Seguito RipetoDopoAttesa(Bytes richiesta, int timeoutMs, int intervalloMs);
    // A pause of the chain, as a timed step on the loop: its time-out stopped,
    // the send tick and the reply handling held and the page's keys kept until
    // it ends; then what dopo returns. A pause of no length goes on at once.
    static Seguito Pausa(double secondi, std::function<Seguito()> dopo);
    // A pause of a kind's length (its interval in TempiDi).
    static Seguito Pausa(TipoRichiesta tipo, std::function<Seguito()> dopo);
    // The code in flight becomes codice (what the request waits as), then what poi does.
    static Seguito Come(int codice, Seguito poi);
    // The pause P3 between two messages (MsgSuccessivi of the link settings), then dopo.
    static Seguito DopoP3(std::function<Seguito()> dopo);
    // The link goes down for a relink the process asks for itself: the ECU
    // restarts on purpose, and codice goes over the new link (the
    // initialisation, the identification and the session keep it) so that
    // the process takes its next step from it when the page's job goes on.
    // Meanwhile each failed attempt is a step of the wait, counted to the
    // attempt limit without the link-lost page. Any other code in flight
    // ends with the link.
    static Seguito Riaggancio(int codice);
    // The link goes down on purpose; the next tick brings up a new one.
    static Seguito Ricollego();
    // More frames are to come (the ECU answered "response pending"): the link
    // holds the send tick and waits for them, its time-out counting again
    // over timeoutMs; the code as it stands.
    static Seguito Attesa(int timeoutMs);
    // The reply is taken and worked on: its time-out stopped, the send tick
    // as it stands, then what poi does.
    static Seguito Preso(Seguito poi);
    // The same, what follows decided by decido once the link has stopped the
    // time-out (it runs in its turn among the page's parts, as poiDecide).
    static Seguito Preso(std::function<Seguito()> decido);
    // The answer waits for the fitter (a question) or for the disk (a folder
    // walked, a file written) while the page works: the request's time-out
    // does not count over lavoro, and a count it stopped counts again in full
    // once lavoro hands back its decision, which the link then carries out.
    static Seguito AttesaEsterna(std::function<Seguito()> lavoro);
    // The answer waits for the disk's syncs, which may wait behind every
    // other program's writes: lavoro runs away from the loop, on a thread of
    // its own, while the chain holds as in a pause (its time-out stopped, the
    // send tick and the reply handling held, the keys kept, the window
    // painting); then dopo, from the loop, and the link carries out what it
    // returns. lavoro touches none of the program's state and throws nothing.
    static Seguito AttesaDisco(std::function<void()> lavoro, std::function<Seguito()> dopo);
    // The code in flight is dropped and nothing else changes: a page's
    // process that ends clears what it left, while a poll's time-out and the
    // held send tick go on.
    static Seguito Dimentico();

    // The page's part, run once the link has done its own.
    Seguito poi(std::function<void()> f) &&;
    Seguito& poi(std::function<void()> f) &;
    // Then what seguente says, carried out by the link in its turn among the page's parts.
    Seguito poi(Seguito seguente) &&;
    // Then what decido returns: it runs in its turn among the page's parts
    // (it sees what this one changed) and the link carries its decision out.
    Seguito poiDecide(std::function<Seguito()> decido) &&;

    enum class Tipo { Nessuno, Fine, Libero, Fermo, Recupero, Invio, Prossima, Accodo, Ripeto, Pausa, Come, Riaggancio, Ricollego, Attesa, Preso, AttesaEsterna, AttesaDisco, Dimentico };
    Tipo tipo() const { return tipo_; }
    int codice() const { return codice_; }
    const Bytes& richiesta() const { return richiesta_; }

private:
    friend void EseguoSeguito(Seguito s);
    explicit Seguito(Tipo t) : tipo_(t) {}
    Tipo tipo_;
    int codice_ = -1;
    Bytes richiesta_;
    int timeoutMs_ = -1;
    int intervalloMs_ = -1;
    bool tengoCodice_ = false;
    Lista lista_ = Lista::Lettura;
    std::shared_ptr<Seguito> altrimenti_;
    double pausa_ = 0;
    std::function<Seguito()> dopo_;
    std::function<void()> lavoro_;
    std::vector<std::function<void()>> poi_;
};

// Carries out what follows: a step of a page that starts from the page (a
// button, a page's timer, a process step) hands its decision to the link.
void EseguoSeguito(Seguito s);
// A pause of a chain is under way: the send tick and the reply handling hold.
bool PausaInCorso();

// ---- What is in flight ----

// The response time-out counts.
bool TimeoutAttivo();
// The request in flight has asked again after a pending and its retry waits
// for the send tick: a further pending changes nothing of it.
bool RipetizioneArmata();

// A page's own step outside any reply (a key, its load, a timer of its own)
// that waits for the fitter or the disk: carried out as Seguito::AttesaEsterna,
// and what lavoro returns is given back.
template <class F>
auto InAttesaEsterna(F&& lavoro) -> std::invoke_result_t<F&>
{
    using R = std::invoke_result_t<F&>;
    if constexpr (std::is_void_v<R>) {
        EseguoSeguito(Seguito::AttesaEsterna([&] {
            lavoro();
            return Seguito::Nessuno();
        }));
    } else {
        std::optional<R> esito;
        EseguoSeguito(Seguito::AttesaEsterna([&] {
            esito.emplace(lavoro());
            return Seguito::Nessuno();
        }));
        return std::move(*esito);
    }
}

// A page's own step outside any reply whose disk work waits for syncs (a set
// of files written): lavoro, on a thread of its own, as Seguito::AttesaDisco;
// then poi, from the loop, given what lavoro returned. What lavoro throws is
// thrown from the loop as a reply handler's error; poi is not run then.
template <class F, class G>
void InAttesaDisco(F lavoro, G poi)
{
    using R = std::invoke_result_t<F&>;
    struct Esito {
        std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> valore{};
        std::exception_ptr errore;
    };
    auto esito = std::make_shared<Esito>();
    EseguoSeguito(Seguito::AttesaDisco(
        [esito, lavoro = std::move(lavoro)]() mutable {
            try {
                if constexpr (std::is_void_v<R>)
                    lavoro();
                else
                    esito->valore.emplace(lavoro());
            } catch (...) {
                esito->errore = std::current_exception();
            }
        },
        [esito, poi = std::move(poi)]() mutable {
            if (esito->errore)
                std::rethrow_exception(esito->errore);
            if constexpr (std::is_void_v<R>)
                poi();
            else
                poi(std::move(*esito->valore));
            return Seguito::Nessuno();
        }));
}

// ---- May the send tick send ----

bool PossoInviare();

// ---- The polling list ----

inline constexpr int VociListaCiclica = 6;

// The polling entries, framed already (CreoTrama), from entry 0; the others
// emptied. The cycle starts again from entry 0, at the kind's interval and
// time-out.
void ImpostoListaCiclica(std::initializer_list<Bytes> trame, TipoRichiesta tipo);
// The same with an interval of its own.
void ImpostoListaCiclica(std::initializer_list<Bytes> trame, int intervalloMs, int timeoutMs);
// The home page's polling begins as the home page loads (the program starts,
// or the page shown closed to it): the link is back at rest, so the request
// the closed page left ends with it (its code, its time-out, a retry it armed;
// an answer still owed to a retry is a late one) and the send tick is free.
// Then the polling list is trame, as ImpostoListaCiclica sets it.
void InizioInterrogazioneDiRiposo(std::initializer_list<Bytes> trame, TipoRichiesta tipo);
// The polling list is trame, as ImpostoListaCiclica sets it, and the send
// tick goes soon (a process that held the link gives it back to the poll).
void AvvioInterrogazione(std::initializer_list<Bytes> trame, TipoRichiesta tipo);
// One entry of the polling list, framed already; empty ends the cycle there.
void ImpostoVoceCiclica(int voce, const Bytes& trama);
const Bytes& VoceCiclica(int voce);
// The cycle starts again from entry 0.
void RiavvioCiclo();
// The entry the cycle stands on.
int IndiceCiclico();
int IntervalloCiclico();

} // namespace gasecu
