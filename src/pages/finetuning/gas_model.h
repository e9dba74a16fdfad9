#pragma once
// The gas injection model of block D0 (gain M, offset Q, idle point TONMinGas)
// and the two percent corrections a fitter applies to it on the fine-tuning page.
#include "mapfiles/model_corrections.h"
#include "pages/finetuning/finetuning_continuations.h"
#include "params/records.h"

#include <QString>
#include <optional>

namespace gasecu {

// Fields of block D0 by their wire position.
namespace campod0 {
inline constexpr int M = 1, Q = 2, TONMinGas = 3, Valore4 = 4, NumeroCilindri = 5, ParolaOpzioni1 = 7,
                     ParolaOpzioni2 = 8, ParolaOpzioni3 = 9, TempoBenzinaRiferimento = 11, MAPRiferimento = 12,
                     SogliaTON = 13, ParolaOpzioni4 = 14;
}
Parametro& CampoD0(int campo);

// The correction pair: element 0 the idle correction (bar ModiQD), element 1 the
// gain correction (bar ModiM), in percent; they outlive the page.
inline int& CorrezioneQD = CorrezioniModello[0];
inline int& CorrezioneM = CorrezioniModello[1];
// The gas time at the idle point (1/1024 ms) and the same without the idle correction.
inline double& QDMinGas = StatoAffinamento.QDMinModello;
inline double& QDMinBase = StatoAffinamento.QDMinCorretto;

inline constexpr int MinimoBarra = -99, MassimoBarra = 100;

// Q so that the line with gain M passes through (TONMinGas ticks, QDMinGas).
void CalcoloQ(double m, double qdMinGas, double tonMinGasTick);
// QDMinGas from the model, QDMinBase from it and the idle bar's position.
void CalcoloPuntoMinimo(int posizioneModiQD);
// SogliaTON := -Q/M held to its record's limits, 3 decimals; kept when bit 1 of
// ParolaOpzioni4 says the ECU owns it.
void AggiornoSogliaTON();
// The gain bar at v: M from the gain as read, Q following so the idle point stays.
void CorreggoGuadagno(int v, int posizioneModiQD);
// The idle bar at v: the idle gas time moves, the gain stays.
void CorreggoMinimo(int v);
// The idle point typed in ms: the value to keep (limited to 1..20 ms, 0.4 for a
// DJX) or nothing when the text is not a number.
std::optional<double> LimitoTONMinGas(const QString& testo, bool djx);
// The idle point moved along the line to ms (whole ticks).
void ImpostoTONMinGas(double ms, int posizioneModiQD);
// Any of M, Q, TONMinGas, SogliaTON differs from its value as read.
bool ControlloCambiamentiModello();

} // namespace gasecu
