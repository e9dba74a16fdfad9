/*
 * Turns the stream of live speed and signal texts into a probe's two thresholds and two extremes,
 * through a state machine that moves at most one step per reply. avvio clears the run, avanti
 * starts the averaging, and passo does the rest with the time and the samples held in s_. The
 * averaging yields provisional thresholds, against which the next step counts swings; that step's
 * own samples then give the final ones. Results go into the probe's records and, through vista_,
 * to the page.
 */
#include "pages/lambda/lambda_calibration.h"

#include "link/scheduler.h"
#include "pages/lambda/lambda_probes.h"
#include "platform/services.h"
#include "shell/conversions.h"

#include <cmath>

namespace gasecu::lambda {

namespace {
// Under the default rounding mode a tie goes to the even number: 2.5 gives 2, 3.5 gives 4.
std::int32_t Arrotondo(double x) { return std::int32_t(std::nearbyint(x)); }
bool InBanda(double giri) { return giri >= GiriMinimi && giri <= GiriMassimi; }
const QString Avviso = QStringLiteral("SEGNALAZIONE_31");
} // namespace

Soglie CalcoloSoglie(const StatoTaraturaLambda& s)
{
    // With no samples the mean is 0, which avoids a division by zero. Otherwise, samples from 100
    // to 400 with mean 250 give d = 20 and thresholds 230 and 270.
    const double media = s.NumeroCampioni > 0 ? Arrotondo(double(s.Somma) / s.NumeroCampioni) : 0;
    const double d = (double(s.Massimo) - s.Minimo) / 15;
    Soglie r{media - d, media + d};
    // A mean close to an extreme would push a threshold past it: with the same swing, mean 110
    // gives 90, raised to 100.
    if (r.superiore > s.Massimo)
        r.superiore = s.Massimo;
    if (r.inferiore < s.Minimo)
        r.inferiore = s.Minimo;
    return r;
}

std::pair<double, double> ScalaDopoMedia(std::int32_t minimo, std::int32_t massimo)
{
    // For 230 to 870 the margin is 32: 98 floors to 0 and 1002 floors to 1000.
    const double margine = (double(massimo) - minimo) / 20;
    return {std::floor((minimo - margine - 100) / 100) * 100, std::floor((massimo + margine + 100) / 100) * 100};
}

double TaraturaLambda::adesso() const
{
    return servizi().loop ? servizi().loop->clock().secondsSinceMidnight() : 0;
}

bool TaraturaLambda::trascorso(double inizio, double secondi) const { return ControlloTempoTrascorso(inizio, secondi); }

void TaraturaLambda::avvio(int p)
{
    // Any p other than 1 selects probe 0.
    sonda_ = p == 1 ? 1 : 0;
    // -1 marks an extreme as not yet found; passo tests for it before comparing.
    LambdaMin(sonda_).Valore = -1;
    LambdaMax(sonda_).Valore = -1;
    s_ = {};
    s_.Passo = PassoTaraturaLambda::GiriInBanda;
}

bool TaraturaLambda::avanti(const QString& giri)
{
    if (!TestoNumerico(giri) || !InBanda(ConvertoTestoInNumero(giri)))
        return false;
    s_.Passo = PassoTaraturaLambda::Media;
    // The 5 s start with the first reply in the band, not with this call.
    s_.InizioFase = -1;
    azzeroStatistiche();
    return true;
}

void TaraturaLambda::azzeroStatistiche()
{
    // The zero extremes are placeholders: a count of 0 makes accumulo take the next sample as
    // both.
    s_.Somma = 0;
    s_.Minimo = 0;
    s_.Massimo = 0;
    s_.NumeroCampioni = 0;
}

void TaraturaLambda::fuoriGiri()
{
    if (s_.InizioFuoriGiri == -1)
        s_.InizioFuoriGiri = adesso();
    if (trascorso(s_.InizioFuoriGiri, 5))
        vista_.avviso(Avviso);
}

void TaraturaLambda::accumulo(double segnale)
{
    const std::int32_t v = Arrotondo(segnale);
    if (s_.NumeroCampioni == 0) {
        s_.Minimo = v;
        s_.Massimo = v;
    } else {
        if (segnale < s_.Minimo)
            s_.Minimo = v;
        if (segnale > s_.Massimo)
            s_.Massimo = v;
    }
    s_.Somma = Arrotondo(s_.Somma + segnale);
    ++s_.NumeroCampioni;
}

double TaraturaLambda::passo(const QString& testoGiri, const QString& testoSegnale)
{
    // An unreadable reply leaves step and samples untouched and returns the previous value.
    if (!TestoNumerico(testoGiri) || !TestoNumerico(testoSegnale)) {
        vista_.avviso(Avviso);
        return s_.LambdaAttuale;
    }
    const double giri = ConvertoTestoInNumero(testoGiri);
    const double segnale = ConvertoTestoInNumero(testoSegnale);
    const bool banda = InBanda(giri);
    const int p = sonda_;
    switch (s_.Passo) {
    case PassoTaraturaLambda::GiriInBanda:
        s_.LambdaAttuale = segnale;
        if (!banda) {
            fuoriGiri();
        } else {
            vista_.avviso(QString());
            s_.InizioFuoriGiri = -1;
        }
        break;
    case PassoTaraturaLambda::Media:
        s_.LambdaAttuale = segnale;
        if (!banda) {
            fuoriGiri();
            // Leaving the band discards the partial average, so samples from before and after are
            // not mixed.
            s_.InizioFase = -1;
            azzeroStatistiche();
            break;
        }
        accumulo(segnale);
        if (s_.InizioFase == -1)
            s_.InizioFase = adesso();
        if (trascorso(s_.InizioFase, 5)) {
            const Soglie g = CalcoloSoglie(s_);
            SogliaInf(p).Valore = g.inferiore;
            SogliaSup(p).Valore = g.superiore;
            const auto [minimo, massimo] = ScalaDopoMedia(s_.Minimo, s_.Massimo);
            vista_.scalaValori(minimo, massimo);
            vista_.soglie(g.inferiore, g.superiore);
            // Cleared only after thresholds and scale have been read from it, so the next step
            // gathers its own statistics.
            azzeroStatistiche();
            vista_.messaggio(QStringLiteral("SEGNALAZIONE_38"));
            s_.Passo = PassoTaraturaLambda::Oscillazioni;
            s_.InizioFase = -1;
        }
        break;
    case PassoTaraturaLambda::Oscillazioni: {
        s_.LambdaAttuale = segnale;
        if (!banda) {
            fuoriGiri();
            s_.InizioFase = -1;
            azzeroStatistiche();
            s_.AttraversamentiSopra = 0;
            s_.AttraversamentiSotto = 0;
            s_.UltimoAttraversamento = 2;
            break;
        }
        vista_.avviso(QString());
        accumulo(segnale);
        Parametro& minimo = LambdaMin(p);
        Parametro& massimo = LambdaMax(p);
        auto tengoMassimo = [&] {
            if (massimo.Valore == -1 || segnale > massimo.Valore)
                massimo.Valore = segnale;
        };
        auto tengoMinimo = [&] {
            // Without the -1 test a positive signal would never replace the marker.
            if (minimo.Valore == -1 || segnale < minimo.Valore)
                minimo.Valore = segnale;
        };
        if (int(OpzioniSonda(p).Valore) & 0x01) {
            // a current-type probe: its extremes over 8 s
            tengoMassimo();
            tengoMinimo();
            if (s_.InizioFase == -1)
                s_.InizioFase = adesso();
            if (trascorso(s_.InizioFase, 8)) {
                s_.InizioFase = -1;
                s_.Passo = PassoTaraturaLambda::Fine;
            }
        } else {
            // Only a change of side counts. With thresholds 230 and 270, the signals 280, 250,
            // 275, 220 count one above and one below; 250 lies between and changes nothing.
            if (segnale > SogliaSup(p).Valore) {
                if (s_.UltimoAttraversamento != 1) {
                    ++s_.AttraversamentiSopra;
                    s_.UltimoAttraversamento = 1;
                }
                tengoMassimo();
            } else if (segnale < SogliaInf(p).Valore) {
                if (s_.UltimoAttraversamento != 0) {
                    ++s_.AttraversamentiSotto;
                    s_.UltimoAttraversamento = 0;
                }
                tengoMinimo();
            }
            if (s_.AttraversamentiSopra >= 10 && s_.AttraversamentiSotto >= 10) {
                s_.InizioFase = -1;
                s_.Passo = PassoTaraturaLambda::Fine;
            }
        }
        // Tested after both branches, so the reply that ends the run also publishes its results.
        if (s_.Passo == PassoTaraturaLambda::Fine) {
            const Soglie g = CalcoloSoglie(s_);
            SogliaInf(p).Valore = g.inferiore;
            SogliaSup(p).Valore = g.superiore;
            vista_.soglie(g.inferiore, g.superiore);
            vista_.avviso(QString());
            vista_.messaggio(QStringLiteral("SEGNALAZIONE_39"));
            vista_.fine();
        }
        break;
    }
    default:
        break;
    }
    return s_.LambdaAttuale;
}

} // namespace gasecu::lambda
