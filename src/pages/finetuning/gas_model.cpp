/*
 * Keeps gain, offset, idle point and cut-off threshold consistent while the two correction bars
 * move. The model is a line, gas time = M * petrol time + Q, and a correction changes M or the
 * idle gas time, then solves Q again. CalcoloPuntoMinimo must have set the shared idle times
 * before either correction runs, since both start from them.
 */
#include "pages/finetuning/gas_model.h"

#include "shell/conversions.h"
#include "shell/editions.h"
#include "shell/engine_units.h"

#include <algorithm>
#include <cmath>

namespace gasecu {

namespace {
// 2^22 / 10^3 / 2^9: ticks times gain to 1/1024 ms (8-us ticks).
double TempoScalato(double tonTick, double m) { return tonTick * m * 4194304.0 / 1000 / 512; }

// A model value that gives the ECU the word it sent is the value read: bars
// moved back write what the ECU holds and leave nothing to keep.
void RiprendoLetto(Parametro& p, double scala)
{
    if (ArrotondoPari(p.Valore * scala) == ArrotondoPari(p.ValoreLetto * scala))
        p.Valore = p.ValoreLetto;
}
} // namespace

Parametro& CampoD0(int campo) { return ImmagineParametri.ParametriD0[campo]; }

void CalcoloQ(double m, double qdMinGas, double tonMinGasTick)
{
    // With M 1.5, 250 ticks (2 ms) and 2560 (2.5 ms), the scaled time is 3072 and Q becomes -0.5
    // ms.
    CampoD0(campod0::Q).Valore = (qdMinGas - TempoScalato(tonMinGasTick, m)) / 1024;
}

void CalcoloPuntoMinimo(int posizioneModiQD)
{
    QDMinGas = CalcoloValoreScalato(CampoD0(campod0::TONMinGas).Valore, CampoD0(campod0::M).Valore,
                                    CampoD0(campod0::Q).Valore);
    // Positions start at -99, which keeps this divisor above zero.
    QDMinBase = QDMinGas * 100 / (100 + posizioneModiQD);
}

void AggiornoSogliaTON()
{
    Parametro& m0 = CampoD0(campod0::M);
    Parametro& q0 = CampoD0(campod0::Q);
    // Must precede the cambiato() tests below, or a rounding remainder would count as an edit.
    RiprendoLetto(m0, NomiFileEdizione.DurataTick * 524288.0 / 1000);
    RiprendoLetto(q0, 1024);
    if (int(CampoD0(campod0::ParolaOpzioni4).Valore) & 0x02)
        return;
    Parametro& soglia = CampoD0(campod0::SogliaTON);
    // the model the ECU sent keeps the threshold it sent with it
    if (!m0.cambiato() && !q0.cambiato()) {
        soglia.Valore = soglia.ValoreLetto;
        return;
    }
    const double m = CampoD0(campod0::M).Valore;
    // The petrol time at which the line gives no gas: M 1.25 and Q -2.5 give 2 ms.
    double x = m != 0 ? -CampoD0(campod0::Q).Valore / m : 0;
    x = std::clamp(x, soglia.Minimo, soglia.Massimo);
    soglia.Valore = Arrotondo(x, 3);
}

void CorreggoGuadagno(int v, int posizioneModiQD)
{
    CorrezioneM = v;
    Parametro& m = CampoD0(campod0::M);
    // Starts from the gain as read, so successive bar moves do not compound.
    m.Valore = (v + 100) * (2 * m.ValoreLetto) / 200;
    CalcoloQ(m.Valore, QDMinGas, CampoD0(campod0::TONMinGas).Valore);
    QDMinBase = QDMinGas * 100 / (100 + posizioneModiQD);
    AggiornoSogliaTON();
}

void CorreggoMinimo(int v)
{
    CorrezioneQD = v;
    // Starts from the uncorrected time: 4096 at 25% gives 5120.
    QDMinGas = (v + 100) * (2 * QDMinBase) / 200;
    CalcoloQ(CampoD0(campod0::M).Valore, QDMinGas, CampoD0(campod0::TONMinGas).Valore);
    QDMinBase = QDMinGas * 100 / (100 + v);
    AggiornoSogliaTON();
}

std::optional<double> LimitoTONMinGas(const QString& testo, bool djx)
{
    if (!TestoNumerico(testo))
        return std::nullopt;
    const double v = ConvertoTestoInNumero(testo);
    return std::clamp(v, djx ? 0.4 : 1.0, 20.0);
}

void ImpostoTONMinGas(double ms, int posizioneModiQD)
{
    CampoD0(campod0::TONMinGas).Valore = TONMinGasInTick(ms);
    // M and Q stay; only the idle times are taken anew at the stored tick count.
    CalcoloPuntoMinimo(posizioneModiQD);
    AggiornoSogliaTON();
}

bool ControlloCambiamentiModello()
{
    for (int f : {campod0::M, campod0::Q, campod0::TONMinGas, campod0::SogliaTON})
        if (CampoD0(f).cambiato())
            return true;
    return false;
}

} // namespace gasecu
