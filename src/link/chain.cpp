// Carrying out what follows a reply (EseguoSeguito), and the pause of a chain
// as a timed step on the loop.
#include "link/chain.h"

#include "link/core/request_state.h"

#include "link/frames.h"
#include "link/receiver.h"
#include "link/request.h"
#include "link/scheduler.h"
#include "shell/host.h"

#include <cmath>
#include <deque>
#include <utility>

namespace gasecu {

namespace {

// State of the one pause that can run at a time, with what it held back: whether the time-out was
// running, a missed send tick, missed reception and the step to run at the end.
struct PausaCatena {
    std::unique_ptr<Timer> timer;
    bool attiva = false;
    bool timeoutEra = false;
    bool tickMancato = false;
    bool ricezioneMancata = false;
    std::function<Seguito()> dopo;
    // a pause asked for while one runs (nothing of the link should ask it): it follows
    std::deque<std::pair<double, std::function<Seguito()>>> inCoda;
};

PausaCatena& pausa()
{
    static PausaCatena p;
    return p;
}

// Each time the send tick is set anew (its interval, stopped or started).
unsigned riarmiTick = 0;

// Wraps the send timer only to count its rearming. finePausa compares the count before and after
// its step to see whether a held tick is still due.
class TickContato final : public Timer {
public:
    explicit TickContato(std::unique_ptr<Timer> t) : t_(std::move(t)) {}
    void setInterval(int ms) override
    {
        ++riarmiTick;
        t_->setInterval(ms);
    }
    int interval() const override { return t_->interval(); }
    void setEnabled(bool on) override
    {
        // Setting the state it already has is no rearming and must not cancel a held tick.
        if (on != t_->isEnabled())
            ++riarmiTick;
        t_->setEnabled(on);
    }
    bool isEnabled() const override { return t_->isEnabled(); }
    void setHandler(std::function<void()> h) override { t_->setHandler(std::move(h)); }

private:
    std::unique_ptr<Timer> t_;
};

void tastiTrattenuti(bool si)
{
    if (FinestraPrincipale* f = Finestra())
        f->attesaCollegamento(si);
}

// Declared ahead because finePausa starts the queued pauses and avvioPausa comes after it.
void avvioPausa(double secondi, std::function<Seguito()> dopo);

void finePausa()
{
    PausaCatena& p = pausa();
    if (p.timer)
        p.timer->setEnabled(false);
    if (!p.attiva)
        return;
    // Cleared, and the step moved out, before the step runs: it may ask for a pause itself, which
    // must start afresh and fill p.dopo again instead of being queued.
    p.attiva = false;
    auto dopo = std::exchange(p.dopo, nullptr);
    // Restarted before the step, so that a step which throws is still covered by the time-out.
    if (p.timeoutEra)
        AvvioTimeout();
    const unsigned riarmi = riarmiTick;
    // as in a reply handler, an unexpected error ends the step and the time-out recovers
    try {
        if (dopo)
            EseguoSeguito(dopo());
    } catch (...) {
    }
    if (p.attiva)
        return; // the chain pauses again
    // The keys and the missed flags stay as they are until the last queued pause is over.
    if (!p.inCoda.empty()) {
        auto [s, d] = std::move(p.inCoda.front());
        p.inCoda.pop_front();
        avvioPausa(s, std::move(d));
        return;
    }
    tastiTrattenuti(false);
    // What the pause held comes now, in the order a busy wait would have left it.
    if (std::exchange(p.ricezioneMancata, false))
        RicevoDallaPorta();
    // The held tick is dropped if reception has begun a new pause, or if the timer was rearmed
    // since the step began: its new interval then decides the next send.
    if (std::exchange(p.tickMancato, false) && !p.attiva && riarmi == riarmiTick)
        TickInvioMessaggio();
}

// Seconds are rounded to milliseconds: 0.055 gives 55, 0.0004 gives 0. With 0, or without a timer,
// the step runs at once, even while another pause is active; only a real pause is queued.
void avvioPausa(double secondi, std::function<Seguito()> dopo)
{
    PausaCatena& p = pausa();
    const int ms = secondi > 0 ? int(std::lround(secondi * 1000.0)) : 0;
    if (ms <= 0 || !p.timer) {
        if (dopo)
            EseguoSeguito(dopo());
        return;
    }
    if (p.attiva) {
        p.inCoda.emplace_back(secondi, std::move(dopo));
        return;
    }
    p.attiva = true;
    // Noted before the stop, so that finePausa restarts the time-out only if it was running.
    p.timeoutEra = TimeoutAttivo();
    FermoTimeout();
    p.dopo = std::move(dopo);
    tastiTrattenuti(true);
    p.timer->setInterval(ms);
    p.timer->setEnabled(true);
}

} // namespace

// Begins from an empty state, so nothing of an earlier timer is carried over. Until this is called
// pauses have no length.
void CreoTimerPausa(EventLoop& loop)
{
    PausaCatena& p = pausa();
    p = PausaCatena{};
    p.timer = loop.createTimer();
    p.timer->setEnabled(false);
    p.timer->setHandler([] { finePausa(); });
}

// The cancelling comes first because it still uses the timer and releases the keys.
void DistruggoTimerPausa()
{
    AnnulloPausa();
    pausa().timer.reset();
}

// Drops the running pause and the queued ones without running their steps. The time-out that the
// pause had stopped is not restarted here.
void AnnulloPausa()
{
    PausaCatena& p = pausa();
    // The keys are released only if a pause was running; when called from within a step, finePausa
    // releases them afterwards.
    const bool era = p.attiva;
    p.attiva = false;
    p.dopo = nullptr;
    p.inCoda.clear();
    p.tickMancato = p.ricezioneMancata = false;
    if (p.timer)
        p.timer->setEnabled(false);
    if (era)
        tastiTrattenuti(false);
}

bool PausaInCorso() { return pausa().attiva; }

std::unique_ptr<Timer> TimerTickContato(std::unique_ptr<Timer> timer)
{
    return std::make_unique<TickContato>(std::move(timer));
}

// Asking also records the miss: several ticks during one pause become a single one at its end.
bool TickTrattenuto()
{
    PausaCatena& p = pausa();
    if (p.attiva)
        p.tickMancato = true;
    return p.attiva;
}

// As for the tick: the missed events are made up by one RicevoDallaPorta after the pause.
bool RicezioneTrattenuta()
{
    PausaCatena& p = pausa();
    if (p.attiva)
        p.ricezioneMancata = true;
    return p.attiva;
}

// The inner step is held by pointer, since a Seguito cannot contain another by value; it runs
// after the time-out is stopped.
Seguito Seguito::Preso(Seguito poi)
{
    Seguito s(Tipo::Preso);
    s.altrimenti_ = std::make_shared<Seguito>(std::move(poi));
    return s;
}

// Carries out one step, calling itself for nested ones. The functions in poi_ run in order after
// the switch; for a Pausa that is right after its start, not at its end. If the step throws they
// do not run.
void EseguoSeguito(Seguito s)
{
    using T = Seguito::Tipo;
    switch (s.tipo_) {
    case T::Nessuno:
        break;
    // Unlike Libero below, this also closes the request in progress.
    case T::Fine:
        FermoTimeout();
        FineRichiesta();
        LiberoInvio();
        break;
    case T::Libero:
        FermoTimeout();
        LiberoInvio();
        break;
    case T::Fermo:
        FermoTimeout();
        TrattengoInvio();
        break;
    case T::Recupero:
        RiarmoRichiesta(s.codice_);
        break;
    case T::Invio:
        AvvioRichiesta(s.codice_, s.richiesta_);
        InvioDiretto(s.richiesta_, s.timeoutMs_);
        break;
    case T::Prossima:
        // The alternative runs only when the list had no request to send.
        if (!InvioProssimaRichiesta(*s.lista_) && s.altrimenti_)
            EseguoSeguito(std::move(*s.altrimenti_));
        break;
    case T::Accodo:
        FermoTimeout();
        LiberoInvio();
        // Prepared before the current request is closed; tengoCodice_ leaves that request open.
        PreparoMessaggio(s.richiesta_, s.codice_, s.timeoutMs_, s.intervalloMs_);
        if (!s.tengoCodice_)
            FineRichiesta();
        break;
    case T::Ripeto:
        FermoTimeout();
        LiberoInvio();
        ArmoRipetizione(s.richiesta_, s.timeoutMs_, s.intervalloMs_);
        break;
    case T::Come:
        InizioRichiesta(s.codice_);
        if (s.altrimenti_)
            EseguoSeguito(std::move(*s.altrimenti_));
        break;
    case T::Pausa:
        avvioPausa(s.pausa_, std::move(s.dopo_));
        break;
    case T::Riaggancio:
        FermoTimeout();
        RiaggancioVoluto(s.codice_);
        break;
    case T::Ricollego:
        FermoTimeout();
        NuovoCollegamento();
        break;
    case T::Attesa:
        // A time of 0 or less means waiting without a time-out.
        if (s.timeoutMs_ > 0)
            RiavvioTimeout(s.timeoutMs_);
        else
            FermoTimeout();
        break;
    case T::Preso:
        FermoTimeout();
        if (s.altrimenti_)
            EseguoSeguito(std::move(*s.altrimenti_));
        break;
    case T::AttesaEsterna: {
        // the fitter's or the disk's time is none of the ECU's
        const bool contava = TimeoutAttivo();
        FermoTimeout();
        // Stays Nessuno when there is no function to decide.
        Seguito deciso = Seguito::Nessuno();
        try {
            if (s.dopo_)
                deciso = s.dopo_();
        } catch (...) {
            if (contava)
                AvvioTimeout();
            throw;
        }
        // Restarted before the decided step is carried out, so that step can still stop it or set
        // its own.
        if (contava)
            AvvioTimeout();
        EseguoSeguito(std::move(deciso));
        break;
    }
    case T::Dimentico:
        // only the code: a poll may still be in flight
        DimenticoRichiesta();
        break;
    }
    for (auto& f : s.poi_)
        f();
}

} // namespace gasecu
