/*
 * Runs the idle calibration as a state machine: each call of eseguo reads the live channels, acts
 * on the step held in StatoAffinamento and returns without waiting. Progress between calls lives
 * in that step, in phase clocks where -1 means not started, and in running sums. A run averages on
 * petrol, corrects Q window by window on gas, stores the idle point, and turns the line for a
 * second round when its zero lies out of range. New M, Q and idle point pass scrivibile before
 * they are stored, shown and queued. avvio must come first; termino(true) queues the stop writes
 * and arrestoConcluso closes after them.
 */
#include "pages/finetuning/idle_calibration.h"

#include "link/scheduler.h"
#include "live/channel_table.h"
#include "live/sample.h"
#include "pages/finetuning/finetuning_continuations.h"
#include "pages/finetuning/gas_model.h"
#include "params/builders.h"
#include "params/carburation_model.h"
#include "params/write_queue.h"
#include "platform/services.h"
#include "shell/conversions.h"
#include "shell/editions.h"
#include "shell/engine_units.h"

#include <algorithm>
#include <cmath>

namespace gasecu {

namespace {

PassoTaraturaMinimo& Passo() { return StatoAffinamento.Passo; }
void PassoSuccessivo() { Passo() = Successivo(Passo()); }
using P = PassoTaraturaMinimo;
double Adesso() { return servizi().loop ? servizi().loop->clock().secondsSinceMidnight() : 0; }
bool Trascorso(double inizio, double secondi) { return ControlloTempoTrascorso(inizio, secondi); }
double Valore(int campo) { return CampoD0(campo).Valore; }

// An absent channel counts as not numeric, so callers can tell a real reading from a missing one
// before they use the number.
bool Numerico(int canale)
{
    const auto t = ValoreCanale(canale);
    return t && TestoNumerico(*t);
}

// Injectors 1..n of the ECU's cylinder count; a count beyond eight fits no mask byte.
std::uint8_t MascheraCilindri()
{
    const int n = std::clamp(int(Valore(campod0::NumeroCilindri)), 0, 8);
    // Four cylinders give (1 << 4) - 1 = 0x0F, eight give 0xFF and none gives an empty mask.
    return std::uint8_t(((1 << n) - 1) & 0xFF);
}

const QString Testo0 = QStringLiteral("SEGNALAZIONEMINIMO.0");

// The gas time at the idle point, 1/1024 ms.
double PuntoMinimo(double m, double q, double tonTick) { return 1024 * q + (4194304.0 * (m * tonTick) / 1000) / 512; }

// Both ends count as inside. A NaN or infinite value fails, so a bad result earlier in the
// arithmetic ends as a refused model.
bool Entro(double x, double minimo, double massimo) { return std::isfinite(x) && x >= minimo && x <= massimo; }

} // namespace

// Uses the same two correction formulas as CalcoloObiettivoMinimo, so a model accepted here also
// yields corrections that fit when that method converts them to int.
bool ModelloEntroLimiti(double m, double q, double tonTick)
{
    constexpr double Min32 = -2147483648.0, Max32 = 2147483647.0, Min16 = -32768, Max16 = 32767;
    // D0 reads both words signed and the map image reads M unsigned: only a
    // positive M reads back the same from both; a raw 0 would read as 1.
    const double grezzoM = ArrotondoPari(m * NomiFileEdizione.DurataTick * 524288.0 / 1000);
    if (!Entro(grezzoM, 1, Max32) || !Entro(ArrotondoPari(q * 1024), Min32, Max32))
        return false;
    // Without a base value there is no percentage to limit, so the test is skipped;
    // CalcoloObiettivoMinimo skips the same case.
    if (QDMinBase != 0 && !Entro(ArrotondoPari(PuntoMinimo(m, q, tonTick) * 100 / QDMinBase - 100), Min16, Max16))
        return false;
    const double letto = CampoD0(campod0::M).ValoreLetto;
    return letto == 0 || Entro(ArrotondoPari((m * 200 / letto) / 2 - 100), Min16, Max16);
}

// Works on the parameters' current values, so new ones must be stored before the call. A
// correction whose reference is 0 keeps its former value.
void MotoreTaraturaMinimo::CalcoloObiettivoMinimo()
{
    const double m = Valore(campod0::M);
    // The factor on m * ton comes to 8.192, that is 1024 * 0.008. With q = 0.5, m = 1 and 250
    // ticks the result is 512 + 2048 = 2560, or 2.5 ms in units of 1/1024 ms.
    QDMinGas = PuntoMinimo(m, Valore(campod0::Q), Valore(campod0::TONMinGas));
    if (QDMinBase != 0)
        CorrezioneQD = int(ArrotondoPari(QDMinGas * 100 / QDMinBase - 100));
    const double letto = CampoD0(campod0::M).ValoreLetto;
    // The change of M against the value as read, in percent: 1.1 against 1.0 gives 220 / 2 - 100 =
    // 10.
    if (letto != 0)
        CorrezioneM = int(ArrotondoPari((m * 200 / letto) / 2 - 100));
}

// The view receives no values, so the derived ones are refreshed before it is told to redraw.
void MotoreTaraturaMinimo::mostroModello()
{
    CalcoloObiettivoMinimo();
    vista_.mostroModello();
}

MotoreTaraturaMinimo::MotoreTaraturaMinimo(VistaTaraturaMinimo& vista) : vista_(vista)
{
    TaraturaMinimoInCorso = false;
    Passo() = P::Nessuno;
}

// The step is shared state that outlives this object, so a run cut off by leaving the page must
// clear it here; termino and fine have already done so for a finished run.
MotoreTaraturaMinimo::~MotoreTaraturaMinimo()
{
    if (TaraturaMinimoInCorso)
        Passo() = P::Nessuno;
    TaraturaMinimoInCorso = false;
}

void MotoreTaraturaMinimo::avvio()
{
    erroreMassimoPerc_ = carburazione::ErroreMassimoPercIniziale;
    const int opzioni3 = int(Valore(campod0::ParolaOpzioni3));
    // -10 percent applies only with bit 1 set and bit 2 clear: a word of 2 gives -10, while 0 and
    // 6 give 0.
    correzioneIniziale_ = (!(opzioni3 & 4) && (opzioni3 & 2)) ? -10 : 0;
    fattorePressione_ = carburazione::CalcoloCorrezionePressione(int(Valore(campod0::ParolaOpzioni4)), opzioni3);
    fermoRinviato_ = false;
    // Drops the text of an earlier refused run, which would otherwise appear when this run's stop
    // concludes.
    chiaveArresto_ = Testo0;
    vista_.erroreMinimo(std::nullopt, true);
    Passo() = P::Avvio;
    TaraturaMinimoInCorso = true;
    vista_.statoTasti(true);
}

// The step advances as soon as the message is queued, not on its acknowledgement. The request code
// Modo lets fermo recognise a write in flight.
void MotoreTaraturaMinimo::scritturaBreve(const Bytes& messaggio)
{
    CodaRichieste().metto(messaggio, codiceminimo::Modo).avvio(IntervalloDi(TipoRichiesta::Rapida));
    PassoSuccessivo();
}

void MotoreTaraturaMinimo::scrivoModello(int codice) { MandoGuadagnoOffsetIniezione(Valori::Correnti, 0, Invio::Avvio, codice); }

Seguito MotoreTaraturaMinimo::eseguo()
{
    if (!TaraturaMinimoInCorso)
        return Seguito::Nessuno();
    // Tested before any step is handled, so a deferred stop goes out before the engine can queue
    // another write.
    if (fermoRinviato_) {
        fermoRinviato_ = false;
        termino(true);
        return Seguito::Nessuno();
    }
    const double tb = NumeroCanale(can::TONINJB);
    const double p = NumeroCanale(can::MAP);
    const double m = Valore(campod0::M);
    // Inverts gas = m * t + q to get the petrol time behind QB: QB = 5 with q = 1 and m = 2 gives
    // 2. Without a numeric QB, or with M at 0, the injector time itself is used.
    const double tq = Numerico(can::QB) && m != 0 ? (NumeroCanale(can::QB) - Valore(campod0::Q)) / m : tb;
    if (NumeroCanale(can::STATOALIM) == 0) {
        SvuotoLista();
        // the live block's handler has stopped the time-out and frees the send tick
        return Seguito::Dimentico().poi([this] { termino(true); });
    }
    // A reference, so a step changed by one test is seen by the tests below it in the same pass.
    // Their order therefore matters: InizioFinestre, for example, runs straight on into the first
    // window sample.
    PassoTaraturaMinimo& passo = Passo();
    if (passo == P::Avvio) {
        inizioFase_ = -1;
        vista_.segnalazioneMinimo(QStringLiteral("SEGNALAZIONEMINIMO.3"));
        scritturaBreve(RichiestaScrittura(idlocale::ModoCalibrazione, {0x80}));
    }
    if (passo == P::MediaBenzina)
        passoMedia(p, tq);
    if (passo == P::RitardoIniettori) {
        MascheraIniettori.Ritardo = 15;
        MascheraIniettori.Maschera = MascheraCilindri();
        scritturaBreve(RichiestaScrittura(idlocale::MascheraIniettori, {MascheraCilindri(), 15}));
    }
    if (passo == P::PassoAGas)
        scritturaBreve(RichiestaScrittura(idlocale::ModoCalibrazione, {0x81}));
    if (passo == P::InizioFinestre) {
        inizioFase_ = -1;
        passo = P::Finestra;
    }
    if (passo == P::Finestra)
        passoFinestra(p, tb);
    if (passo == P::Tolleranza)
        passoTolleranza();
    if (passo == P::ControlloZero)
        passoZero();
    if (passo == P::PausaRuotato) {
        if (inizioFase_ == -1)
            inizioFase_ = Adesso();
        // The pause began with the clock at -1, which passoZero leaves behind after turning the
        // line.
        if (Trascorso(inizioFase_, 5)) {
            inizioStabilita_ = Adesso();
            // The sums are cleared here because inizioFase_ keeps the start of the pause, and
            // passoFinestra clears them only when it finds -1.
            sommaErrore_ = numeroErrori_ = sommaTONMin_ = numeroTONMin_ = sommaObiettivo_ = 0;
            passo = P::SecondaFinestra;
        }
    }
    if (passo == P::SecondaFinestra)
        passoFinestra(p, tb);
    if (passo == P::SecondaTolleranza)
        passoTolleranza();
    if (passo == P::SecondoPuntoMinimoScritto)
        passo = P::RitardoLetto;
    // Reached after the second round, or directly from passoZero in the same pass when the line
    // needs no turning.
    if (passo == P::RitardoLetto) {
        MascheraIniettori.Ritardo = MascheraIniettori.RitardoLetto;
        scritturaBreve(RichiestaScrittura(idlocale::MascheraIniettori,
                                          {MascheraCilindri(), std::uint8_t(MascheraIniettori.Ritardo)}));
    }
    if (passo == P::RitornoBenzina)
        scritturaBreve(RichiestaScrittura(idlocale::ModoCalibrazione, {0x01}));
    if (passo == P::BenzinaScritta)
        passo = P::Fine;
    // Relies on the enum order: the steps that end a run must stay at Fine or after it.
    if (passo >= P::Fine)
        fine(passo);
    return Seguito::Nessuno();
}

void MotoreTaraturaMinimo::passoMedia(double p, double tq)
{
    // The average needs ten seconds in this state without a break; one pass outside it discards
    // the samples, since the next valid pass clears the sums.
    if (NumeroCanale(can::STATOAUTOMAPPA) != 1 || !Numerico(can::STATOAUTOMAPPA)) {
        inizioFase_ = -1;
        return;
    }
    if (inizioFase_ == -1) {
        sommaMAP_ = numeroMAP_ = sommaTempo_ = numeroTempo_ = 0;
        inizioFase_ = Adesso();
    }
    sommaMAP_ += p;
    numeroMAP_ += 1;
    sommaTempo_ += tq;
    numeroTempo_ += 1;
    if (!Trascorso(inizioFase_, 10))
        return;
    auto& media = MediaMinimo;
    media.Pendenza = 0;
    media.MediaMAP = sommaMAP_ / numeroMAP_;
    media.MediaTempoBenzina = sommaTempo_ / numeroTempo_;
    const auto pendenza = carburazione::CalcoloPendenza(media.MediaMAP, media.MediaTempoBenzina,
                                                        Valore(campod0::MAPRiferimento),
                                                        Valore(campod0::TempoBenzinaRiferimento));
    // No line can be drawn from these means, so fine takes over and gives the ECU its mode back.
    if (!pendenza) {
        Passo() = P::PendenzaImpossibile;
        return;
    }
    media.Pendenza = *pendenza;
    Parametro& q = CampoD0(campod0::Q);
    // The percentage enters as a fraction, -10 as -0.10, and the result is a change added to Q,
    // not a new Q.
    const double nuovo = q.Valore + carburazione::CalcoloTempoGasObiettivo(0, Valore(campod0::M), q.Valore,
                                                                         correzioneIniziale_ / 100,
                                                                         media.MediaTempoBenzina);
    // Checked before the assignment, so a refused model leaves Q as it was. The run is already
    // over on false, hence the immediate return.
    if (!scrivibile(Valore(campod0::M), nuovo, Valore(campod0::TONMinGas)))
        return;
    q.Valore = nuovo;
    mostroModello();
    PassoSuccessivo();
    scrivoModello(codiceminimo::Modello);
    inizioFase_ = -1;
}

void MotoreTaraturaMinimo::passoFinestra(double p, double tb)
{
    // Off this fuel state both clocks are lost: the window starts again and the time spent within
    // tolerance no longer counts.
    if (NumeroCanale(can::STATOALIM) != 192) {
        inizioFase_ = -1;
        inizioStabilita_ = -1;
        return;
    }
    if (inizioFase_ == -1) {
        inizioFase_ = Adesso();
        sommaErrore_ = numeroErrori_ = sommaTONMin_ = numeroTONMin_ = sommaObiettivo_ = 0;
    }
    const auto& media = MediaMinimo;
    const double x = carburazione::CalcoloMiscelaModello({media.MediaMAP, media.MediaTempoBenzina, media.Pendenza},
                                                         Valore(campod0::TempoBenzinaRiferimento), p,
                                                         fattorePressione_);
    sommaObiettivo_ += x;
    sommaTONMin_ += x;
    numeroTONMin_ += 1;
    sommaErrore_ += tb - x;
    numeroErrori_ += 1;
    if (!Trascorso(inizioFase_, 2.5))
        return;
    // The sum is turned into its mean in place, so it must be cleared before more samples are
    // added; resetting inizioFase_ below ensures that.
    sommaObiettivo_ /= numeroErrori_;
    const double t = sommaObiettivo_;
    Parametro& q = CampoD0(campod0::Q);
    const double m = Valore(campod0::M);
    const auto e = carburazione::ErroreRelativo(sommaErrore_ / numeroErrori_, t, m, q.Valore);
    if (!e) {
        // no gas time to relate the error to: the model cannot be corrected
        termino(true);
        return;
    }
    const double percento = *e * 100;
    // The sign is ignored: with a limit of 5, both -4 and 4 are inside and 6 is outside.
    const bool entro = std::abs(percento) <= erroreMassimoPerc_;
    vista_.erroreMinimo(percento, entro);
    // The clock keeps the start of the unbroken run of good windows; a single bad one cancels it.
    if (!entro)
        inizioStabilita_ = -1;
    else if (inizioStabilita_ == -1)
        inizioStabilita_ = Adesso();
    // Q is corrected even when the error is within tolerance, so the model keeps converging while
    // the stability time runs.
    const double nuovo = q.Valore + carburazione::CalcoloTempoGasObiettivo(0, m, q.Valore,
                                                                         carburazione::ErroreApplicato(*e), t);
    if (!scrivibile(m, nuovo, Valore(campod0::TONMinGas)))
        return;
    q.Valore = nuovo;
    mostroModello();
    PassoSuccessivo();
    scrivoModello(codiceminimo::Finestra);
    inizioFase_ = -1;
}

void MotoreTaraturaMinimo::passoTolleranza()
{
    PassoTaraturaMinimo& passo = Passo();
    const bool seconda = passo == P::SecondaTolleranza;
    if (inizioStabilita_ == -1)
        inizioStabilita_ = Adesso();
    // Goes back for another window until 15 seconds have passed since the clock was last
    // restarted. The sample count also guards the division below.
    if (!Trascorso(inizioStabilita_, 15) || numeroTONMin_ <= 0) {
        passo = seconda ? P::SecondaFinestra : P::Finestra;
        return;
    }
    // The sums still hold the last window, as they are cleared only when the next one begins.
    const double ton = TONMinGasInTick(sommaTONMin_ / numeroTONMin_);
    if (!scrivibile(Valore(campod0::M), Valore(campod0::Q), ton))
        return;
    CampoD0(campod0::TONMinGas).Valore = ton;
    // Only the second round sets SogliaTON, and only with bit 1 of the options word clear. A
    // negative zero point is stored as 0.
    if (seconda && !(int(Valore(campod0::ParolaOpzioni4)) & 2)) {
        const auto zero = carburazione::ZeroModello(Valore(campod0::M), Valore(campod0::Q));
        if (!zero) {
            termino(true);
            return;
        }
        CampoD0(campod0::SogliaTON).Valore = Arrotondo(std::max(*zero, 0.0), 3);
    }
    mostroModello();
    passo = seconda ? P::AttesaSecondoPuntoMinimo : P::AttesaPuntoMinimo;
    scrivoModello(codiceminimo::Modello);
}

void MotoreTaraturaMinimo::passoZero()
{
    const double m = Valore(campod0::M), q = Valore(campod0::Q);
    const auto z = carburazione::ZeroModello(m, q);
    if (!z) {
        termino(true);
        return;
    }
    // A zero point from 0.35 to 1.1, ends included, is accepted and the second round is skipped.
    if (*z >= 0.35 && *z <= 1.1) {
        Passo() = P::RitardoLetto;
        return;
    }
    // The nearer limit becomes the new zero: 0.2 is moved to 0.35 and 1.4 to 1.1.
    const double verso = *z < 0.35 ? 0.35 : 1.1;
    const double t = TONMinGasInMillisecondi(CampoD0(campod0::TONMinGas));
    const auto ruotato = carburazione::RuotoModello({m, q}, t, verso);
    // a line with no gas at the idle point cannot be turned into a usable one
    if (!ruotato || q + m * t <= 0) {
        termino(true);
        return;
    }
    if (!scrivibile(ruotato->m, ruotato->q, Valore(campod0::TONMinGas)))
        return;
    CampoD0(campod0::M).Valore = ruotato->m;
    CampoD0(campod0::Q).Valore = ruotato->q;
    mostroModello();
    Passo() = P::AttesaModelloRuotato;
    scrivoModello(codiceminimo::Modello);
    inizioFase_ = -1;
}

bool MotoreTaraturaMinimo::scrivibile(double m, double q, double tonTick)
{
    if (ModelloEntroLimiti(m, q, tonTick))
        return true;
    // the model would leave what the ECU holds: end with the stop sequence, writing nothing of it
    termino(true);
    // Must follow termino(true), which resets the key and shows the default text. The key is kept
    // so that arrestoConcluso shows this reason again at the end.
    chiaveArresto_ = QStringLiteral("SEGNALAZIONEMINIMO.4");
    vista_.segnalazioneMinimo(chiaveArresto_);
    return false;
}

void MotoreTaraturaMinimo::fine(PassoTaraturaMinimo passo)
{
    if (passo == P::PendenzaImpossibile) {
        // The ECU is still in its calibration mode: give it back like a stop.
        termino(true);
        chiaveArresto_ = QStringLiteral("SEGNALAZIONEMINIMO.2");
        vista_.segnalazioneMinimo(chiaveArresto_);
        return;
    }
    // No stop sequence is needed here, because the steps before Fine have already written the
    // injector setting and the mode.
    vista_.segnalazioneMinimo(QStringLiteral("SEGNALAZIONEMINIMO.1"));
    TaraturaMinimoInCorso = false;
    Passo() = P::Nessuno;
    SvuotoLista();
    vista_.statoTasti(false);
}

void MotoreTaraturaMinimo::termino(bool ripristina)
{
    vista_.segnalazioneMinimo(ripristina ? Testo0 : chiaveArresto_);
    if (ripristina)
        chiaveArresto_ = Testo0;
    vista_.erroreMinimo(std::nullopt, true);
    // Cleared before the stop writes are queued, so eseguo stays idle during them and rifiuto does
    // not answer a refusal with another stop sequence.
    TaraturaMinimoInCorso = false;
    fermoRinviato_ = false;
    Passo() = P::Nessuno;
    if (!ripristina) {
        SvuotoLista();
        vista_.statoTasti(false);
        return;
    }
    MascheraIniettori.Maschera = MascheraCilindri();
    MascheraIniettori.Ritardo = MascheraIniettori.RitardoLetto;
    // The injector setting goes first and the mode last. Both carry the code Arresto, which sets
    // them apart from the codes that make fermo wait.
    CodaRichieste()
        .scrivo(idlocale::MascheraIniettori, {MascheraCilindri(), std::uint8_t(MascheraIniettori.Ritardo)},
                codiceminimo::Arresto)
        .scrivo(idlocale::ModoCalibrazione, {0x00}, codiceminimo::Arresto)
        .avvio();
    // STOP stays offered until arrestoConcluso calls termino(false).
    vista_.statoTasti(true);
}

void MotoreTaraturaMinimo::fermo()
{
    const int c = CodiceRichiesta;
    if (TaraturaMinimoInCorso &&
        (c == codiceminimo::Finestra || c == codiceminimo::Modo || c == codiceminimo::Modello)) {
        // a write of the engine awaits its acknowledgement: the stop follows it
        fermoRinviato_ = true;
        return;
    }
    termino(true);
}

void MotoreTaraturaMinimo::arrestoConcluso() { termino(false); }

// True tells the caller that the engine has dealt with the refusal; false means no run was active
// and nothing was done.
bool MotoreTaraturaMinimo::rifiuto()
{
    if (!TaraturaMinimoInCorso)
        return false;
    termino(true);
    return true;
}

} // namespace gasecu
