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
#include <cstdint>
#include <deque>
#include <map>
#include <utility>

namespace gasecu {

namespace {

// A pause, or a wait for the disk when lavoro is set.
struct Attesa {
    double secondi = 0;
    std::function<void()> lavoro;
    std::function<Seguito()> dopo;
};

struct PausaCatena {
    std::unique_ptr<Timer> timer;
    EventLoop* loop = nullptr;
    bool attiva = false;
    bool timeoutEra = false;
    bool tickMancato = false;
    bool ricezioneMancata = false;
    std::function<Seguito()> dopo;
    // the wait for the disk under way (0: a timed pause, or none)
    std::uint64_t disco = 0;
    // waits for the disk left when the pause was dropped: the disk's work goes
    // on to its end, and what follows it is still carried out then
    std::map<std::uint64_t, std::function<Seguito()>> senzaPausa;
    // a pause asked for while one runs (nothing of the link should ask it): it follows
    std::deque<Attesa> inCoda;
};

PausaCatena& pausa()
{
    static PausaCatena p;
    return p;
}

// Each wait for the disk has its number, for the whole run: the end of one
// that a reset forgot is told apart from a later one's.
std::uint64_t ultimaAttesaDisco = 0;

// Each time the send tick is set anew (its interval, stopped or started).
unsigned riarmiTick = 0;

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

void avvioPausa(double secondi, std::function<Seguito()> dopo);
void avvioAttesaDisco(std::function<void()> lavoro, std::function<Seguito()> dopo);

void avvioInCoda(Attesa a)
{
    if (a.lavoro)
        avvioAttesaDisco(std::move(a.lavoro), std::move(a.dopo));
    else
        avvioPausa(a.secondi, std::move(a.dopo));
}

void finePausa()
{
    PausaCatena& p = pausa();
    if (p.timer)
        p.timer->setEnabled(false);
    if (!p.attiva)
        return;
    p.attiva = false;
    p.disco = 0;
    auto dopo = std::exchange(p.dopo, nullptr);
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
    if (!p.inCoda.empty()) {
        Attesa a = std::move(p.inCoda.front());
        p.inCoda.pop_front();
        avvioInCoda(std::move(a));
        return;
    }
    tastiTrattenuti(false);
    // What the pause held comes now, in the order a busy wait would have left it.
    if (std::exchange(p.ricezioneMancata, false))
        RicevoDallaPorta();
    if (std::exchange(p.tickMancato, false) && !p.attiva && riarmi == riarmiTick)
        TickInvioMessaggio();
}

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
        p.inCoda.push_back({secondi, nullptr, std::move(dopo)});
        return;
    }
    p.attiva = true;
    p.timeoutEra = TimeoutAttivo();
    FermoTimeout();
    p.dopo = std::move(dopo);
    tastiTrattenuti(true);
    p.timer->setInterval(ms);
    p.timer->setEnabled(true);
}

// The disk's work of wait n has ended: the pause ends, or what followed a
// wait whose pause was dropped is carried out.
void fineAttesaDisco(std::uint64_t n)
{
    PausaCatena& p = pausa();
    if (p.attiva && p.disco == n) {
        finePausa();
        return;
    }
    const auto it = p.senzaPausa.find(n);
    if (it == p.senzaPausa.end())
        return;
    auto dopo = std::move(it->second);
    p.senzaPausa.erase(it);
    try {
        if (dopo)
            EseguoSeguito(dopo());
    } catch (...) {
    }
}

void avvioAttesaDisco(std::function<void()> lavoro, std::function<Seguito()> dopo)
{
    PausaCatena& p = pausa();
    if (!p.loop) {
        if (lavoro)
            lavoro();
        if (dopo)
            EseguoSeguito(dopo());
        return;
    }
    if (p.attiva) {
        p.inCoda.push_back({0, std::move(lavoro), std::move(dopo)});
        return;
    }
    p.attiva = true;
    p.timeoutEra = TimeoutAttivo();
    FermoTimeout();
    p.dopo = std::move(dopo);
    const std::uint64_t n = p.disco = ++ultimaAttesaDisco;
    tastiTrattenuti(true);
    p.loop->aside(lavoro ? std::move(lavoro) : [] {}, [n] { fineAttesaDisco(n); });
}

} // namespace

void CreoTimerPausa(EventLoop& loop)
{
    PausaCatena& p = pausa();
    p = PausaCatena{};
    p.loop = &loop;
    p.timer = loop.createTimer();
    p.timer->setEnabled(false);
    p.timer->setHandler([] { finePausa(); });
}

void DistruggoTimerPausa()
{
    AnnulloPausa();
    pausa().senzaPausa.clear();
    pausa().timer.reset();
    pausa().loop = nullptr;
}

void AnnulloPausa()
{
    PausaCatena& p = pausa();
    const bool era = p.attiva;
    p.attiva = false;
    // A wait for the disk cannot stop its work: what follows it comes at its
    // end, as what follows a page's own step; one still to start starts now.
    std::deque<Attesa> inCoda = std::exchange(p.inCoda, {});
    if (p.disco != 0)
        p.senzaPausa.emplace(p.disco, std::exchange(p.dopo, nullptr));
    p.disco = 0;
    p.dopo = nullptr;
    for (Attesa& a : inCoda)
        if (a.lavoro && p.loop) {
            const std::uint64_t n = ++ultimaAttesaDisco;
            p.senzaPausa.emplace(n, std::move(a.dopo));
            p.loop->aside(std::move(a.lavoro), [n] { fineAttesaDisco(n); });
        }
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

bool TickTrattenuto()
{
    PausaCatena& p = pausa();
    if (p.attiva)
        p.tickMancato = true;
    return p.attiva;
}

bool RicezioneTrattenuta()
{
    PausaCatena& p = pausa();
    if (p.attiva)
        p.ricezioneMancata = true;
    return p.attiva;
}

Seguito Seguito::Preso(Seguito poi)
{
    Seguito s(Tipo::Preso);
    s.altrimenti_ = std::make_shared<Seguito>(std::move(poi));
    return s;
}

void EseguoSeguito(Seguito s)
{
    using T = Seguito::Tipo;
    switch (s.tipo_) {
    case T::Nessuno:
        break;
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
    case T::InvioTrama:
        AvvioRichiesta(s.codice_, s.richiesta_.size() > 3 ? Bytes{s.richiesta_[3]} : Bytes{});
        InvioTrama(s.richiesta_);
        FermoTimeout();
        if (s.timeoutMs_ > 0)
            ImpostoTimeout(s.timeoutMs_);
        AvvioTimeout();
        break;
    case T::Prossima:
        if (!InvioProssimaRichiesta(*s.lista_) && s.altrimenti_)
            EseguoSeguito(std::move(*s.altrimenti_));
        break;
    case T::Accodo:
        FermoTimeout();
        LiberoInvio();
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
    case T::AttesaDisco:
        avvioAttesaDisco(std::move(s.lavoro_), std::move(s.dopo_));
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
        Seguito deciso = Seguito::Nessuno();
        try {
            if (s.dopo_)
                deciso = s.dopo_();
        } catch (...) {
            if (contava)
                AvvioTimeout();
            throw;
        }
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
