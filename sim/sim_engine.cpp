/*
 * Models an engine whose figures follow from a phase, a clock and a few slow states. muovo takes
 * absolute seconds, advances the phase, warms the engine, handles the changeover to gas and lets
 * the speed follow its target; calcolo then derives the readable values from that. The free cycle
 * is idle, revs, idle, stop, cranking and idle again, while a steady start stays in its phase
 * unless it is held at idle or switched off. The switches commutatore and tengoMinimo take full
 * effect at the next muovo.
 */
#include "sim/sim_engine.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace gasecu::sim {

namespace {

constexpr double SecondiAvviamento = 2;
// A running engine left to itself: idles, the fitter holds it at revs, lets
// it idle again, switches it off for a while and starts it again.
constexpr double SecondiMinimo = 20, SecondiAccelerato = 45, SecondiSpento = 15;
constexpr double GiriMinimo = 800, GiriAccelerato = 2800;
constexpr double AcquaFredda = 20, AcquaCalda = 85, AcquaCommutazione = 35;
constexpr double SecondiCommutazione = 2;
constexpr double Pi = 3.14159265358979323846;

} // namespace

// The first word must name the phase; the others may follow in any order and the last of a
// contradicting pair wins, so "idle,petrol,gas" runs on gas. An unknown word, a space or an empty
// text gives no result.
std::optional<AvvioMotore> LeggoAvvioMotore(const std::string& testo)
{
    AvvioMotore a;
    std::istringstream in(testo);
    std::string parte;
    bool prima = true;
    while (std::getline(in, parte, ',')) {
        if (prima) {
            if (parte == "idle")
                a.fase = FaseMotore::Minimo;
            else if (parte == "revving")
                a.fase = FaseMotore::Accelerato;
            else if (parte == "cranking")
                a.fase = FaseMotore::Avviamento;
            else if (parte == "stopped")
                a.fase = FaseMotore::Fermo;
            else
                return std::nullopt;
            prima = false;
        } else if (parte == "petrol") {
            a.gas = false;
        } else if (parte == "gas") {
            a.gas = true;
        } else if (parte == "cold") {
            a.caldo = false;
        } else if (parte == "steady") {
            a.fisso = true;
        } else {
            return std::nullopt;
        }
    }
    if (prima)
        return std::nullopt;
    return a;
}

ModelloMotore::ModelloMotore(AvvioMotore avvio)
    : avvio_(avvio), fase_(avvio.fase), interruttoreGas_(avvio.gas)
{
    tempAcqua = avvio.caldo ? AcquaCalda : AcquaFredda;
    tempGas = avvio.caldo ? 30 : AcquaFredda;
    // A warm running engine on gas has changed over already.
    commutato_ = gira() && avvio.gas && tempAcqua >= AcquaCommutazione;
    // A running start counts as long past ignition, so the five-second wait before the changeover
    // does not apply to it.
    if (gira())
        secondiDaAccensione = 60;
    // The speed starts at its target, without a ramp up from 0.
    giriBase_ = fase_ == FaseMotore::Accelerato ? GiriAccelerato
        : gira()                              ? GiriMinimo
        : fase_ == FaseMotore::Avviamento     ? 250
                                              : 0;
    calcolo();
}

int ModelloMotore::statoMotore() const
{
    switch (fase_) {
    case FaseMotore::Fermo:
        return MotoreFermo;
    case FaseMotore::Avviamento:
        return MotoreInAvviamento;
    default:
        return MotoreAcceso;
    }
}

int ModelloMotore::statoAlimentazione() const
{
    // The order decides: a stopped engine reports neither fuel, and a finished changeover goes
    // before one under way. Cranking ends up as petrol.
    if (fase_ == FaseMotore::Fermo)
        return AlimFermo;
    if (suGas())
        return AlimGas;
    if (inizioCommutazione_ >= 0)
        return AlimCommutazione;
    return AlimBenzina;
}

void ModelloMotore::commutatore(bool gas)
{
    // Turning to gas only allows the changeover, which muovo starts when its conditions are met.
    // Turning to petrol drops it at once, even halfway.
    interruttoreGas_ = gas;
    if (!gas) {
        commutato_ = false;
        inizioCommutazione_ = -1;
    }
}

void ModelloMotore::tengoMinimo(bool si)
{
    // Idle time spent while held does not count: the phase clock restarts, or a hold longer than
    // 20 s would be followed by revs at the next step.
    if (minimoTenuto_ && !si && fase_ == FaseMotore::Minimo)
        inizioFase_ = ultimo_;
    minimoTenuto_ = si;
}

void ModelloMotore::spengo()
{
    if (!gira() && fase_ != FaseMotore::Avviamento)
        return;
    fase_ = FaseMotore::Fermo;
    inizioFase_ = ultimo_;
    // Unless the start was steady, the engine cranks again after 15 s, as after a stop of the
    // cycle.
    spentoDalCiclo_ = !avvio_.fisso;
    dopoGiri_ = false;
    commutato_ = false;
    inizioCommutazione_ = -1;
    // Set to 0 directly, so the speed does not run down through the inertia in muovo.
    giriBase_ = 0;
    calcolo();
}

void ModelloMotore::muovo(double secondi)
{
    // The first call only sets the time origin; its dt is 0, so nothing advances.
    if (origine_ < 0) {
        origine_ = secondi;
        ultimo_ = secondi;
        inizioFase_ = secondi;
    }
    const double dt = std::max(0.0, secondi - ultimo_);
    // A repeated or earlier time changes no state and does not set the clock back.
    if (dt <= 0) {
        calcolo();
        return;
    }
    ultimo_ = secondi;
    const double inFase = secondi - inizioFase_;
    auto passo = [&](FaseMotore f) {
        fase_ = f;
        inizioFase_ = secondi;
    };
    // One call makes at most one phase change, and the new phase starts at the present time. After
    // a long gap the surplus is not carried on: 100 s at idle lead to revs, not further.
    switch (fase_) {
    case FaseMotore::Fermo:
        // Only a stop of the cycle ends by itself; an engine started stopped stays so.
        if (spentoDalCiclo_ && !minimoTenuto_ && inFase >= SecondiSpento) {
            spentoDalCiclo_ = false;
            passo(FaseMotore::Avviamento);
        }
        break;
    case FaseMotore::Avviamento:
        if (!avvio_.fisso && inFase >= SecondiAvviamento) {
            passo(FaseMotore::Minimo);
            secondiDaAccensione = 0;
        }
        break;
    case FaseMotore::Minimo:
        if (!avvio_.fisso && !minimoTenuto_ && inFase >= SecondiMinimo) {
            // The cycle idles twice: dopoGiri_ tells the idle after the revs, which ends in a
            // stop, from the one before them.
            if (dopoGiri_) {
                dopoGiri_ = false;
                spentoDalCiclo_ = true;
                passo(FaseMotore::Fermo);
            } else {
                passo(FaseMotore::Accelerato);
            }
        }
        break;
    case FaseMotore::Accelerato:
        // A hold ends the revs even on a steady start. Revs cut short this way do not count, so
        // the released idle leads to revs again and not to a stop.
        if (minimoTenuto_ || (!avvio_.fisso && inFase >= SecondiAccelerato)) {
            dopoGiri_ = !minimoTenuto_;
            passo(FaseMotore::Minimo);
        }
        break;
    }
    if (gira()) {
        secondiDaAccensione += dt;
        // Half a degree per second: from 20 degrees the water reaches the 35 needed for gas after
        // 30 s. The gas stays 10 degrees behind, never cools and stops at 30.
        tempAcqua = std::min(AcquaCalda, tempAcqua + dt / 2);
        tempGas = std::min(30.0, std::max(tempGas, tempAcqua - 10));
        // The ECU changes over once the engine is warm enough, cylinder by cylinder.
        if (interruttoreGas_ && !commutato_ && tempAcqua >= AcquaCommutazione && secondiDaAccensione >= 5) {
            // The first pass notes the start and a later one, at least 2 s on, completes it. A
            // warm restart therefore runs on petrol for about 7 s.
            if (inizioCommutazione_ < 0)
                inizioCommutazione_ = secondi;
            else if (secondi - inizioCommutazione_ >= SecondiCommutazione) {
                commutato_ = true;
                inizioCommutazione_ = -1;
            }
        }
    } else {
        // Without a running engine the changeover is lost, so each restart has to go through it
        // again.
        commutato_ = false;
        inizioCommutazione_ = -1;
    }
    // Speed follows its target with the engine's inertia.
    const double obiettivo = fase_ == FaseMotore::Accelerato ? GiriAccelerato
        : fase_ == FaseMotore::Minimo                        ? GiriMinimo
        : fase_ == FaseMotore::Avviamento                    ? 250
                                                             : 0;
    // The exponential makes the result independent of the step size. From 800 towards 2800 the
    // speed is near 2064 after 0.8 s, 63 % of the way.
    giriBase_ += (obiettivo - giriBase_) * (1 - std::exp(-dt / 0.8));
    calcolo();
}

void ModelloMotore::calcolo()
{
    const double t = ultimo_;
    if (fase_ == FaseMotore::Fermo) {
        giri = 0;
        map = barometrica;
        p1 = barometrica;
        tempoBenzina = tempoGas = 0;
        lambda1 = lambda2 = 0;
        correttoreBreve = 0;
        pressioneBenzina = 3000; // held in the rail
        vbatt = 12.4;
        return;
    }
    // A held idle is steady; otherwise speed and pressure wander a little.
    const double onda = minimoTenuto_ ? 0 : 1;
    giri = std::max(0.0, giriBase_ + onda * (gira() ? 15 * std::sin(t * 1.3) : 20 * std::sin(t * 7)));
    // Manifold pressure: about 350 mbar at idle, more with the throttle open.
    const double carico = std::clamp((giriBase_ - GiriMinimo) / (GiriAccelerato - GiriMinimo), 0.0, 1.0);
    map = fase_ == FaseMotore::Avviamento ? 900 : 350 + 200 * carico + onda * 8 * std::sin(t * 0.9);
    vbatt = fase_ == FaseMotore::Avviamento ? 10.5 : 14.1;
    pressioneBenzina = 3000;
    // 0 at 85 degrees and 1 at 20, which lengthens the injection by up to 40 %: 2.8 ms at warm
    // idle, 3.92 when cold.
    const double freddo = std::max(0.0, (AcquaCalda - tempAcqua) / (AcquaCalda - AcquaFredda));
    tempoBenzina = fase_ == FaseMotore::Avviamento ? 8.0 : (2.8 + 1.8 * carico) * (1 + 0.4 * freddo);
    const bool gasInIniezione = suGas();
    // Gas needs a longer opening: 2.8 ms of petrol give 3.52 of gas.
    tempoGas = gasInIniezione ? tempoBenzina * 1.15 + 0.3 : 0;
    // The gas pressure rises as soon as the changeover starts, while the gas time is still 0.
    p1 = gasInIniezione || inizioCommutazione_ >= 0 ? map + 1100 : map;
    // The upstream probes: closed loop on a warm running engine swings between
    // lean and rich; a cold engine or one cranking runs rich in open loop.
    if (gira() && tempAcqua >= 40) {
        // The swing takes 1.8 s under load and 2.4 s near idle; the second probe has its own
        // amplitude and phase, so the two do not move as one.
        const double w = 2 * Pi / (carico > 0.5 ? 1.8 : 2.4);
        lambda1 = 450 + 350 * std::sin(w * t);
        lambda2 = 450 + 330 * std::sin(w * t + 1.1);
        correttoreBreve = 1.5625;
    } else {
        lambda1 = lambda2 = fase_ == FaseMotore::Avviamento ? 450 : 780;
        correttoreBreve = 0;
    }
}

} // namespace gasecu::sim
