#pragma once
// The installation's lookups in the sensor database: changeover switches,
// cylinder counts, MAP and water-temperature sensors, map break points and the
// gas injectors. Each opens the database and closes it again; an absent
// database, table or row leaves everything as it was.
#include "sensordb/sensor_lists.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace gasecu::impianto {

// The changeover switches in type order: name, type code (item data).
std::vector<VoceLista> RiempioListaCommutatori();
// "2", "3", "4" and up to "8" by the ECU type's cylinder count ("7" never).
QStringList CaricoNumeroCilindri();
// Index of the entry whose item data is the switch type's high nibble; -1 none
// and always in a forward step of the guided set-up.
int CercoIndiceLista(double valore, const std::vector<VoceLista>& voci);
// The MAP sensor's gain and offsets from MAP / MAP_TAP for the sensor word and
// the installation word.
void CaricoListaSensoriMAP(double sensori, double configurazione);
// MAP break points for the aspiration, and in the guided set-up the rpm ones.
void CaricoLimitiGiriMAP(double configurazione);
// The default rpm break points (LIMITI_GIRI row 0) and their limits; false when none.
bool CaricoGiriPredefiniti();
// The fuel's row of C2_DEFAULT: C2 and the 16 open-loop corrections, each
// only when numeric; nullopt without a row.
struct DefaultCarburante {
    std::optional<double> c2;
    std::array<std::optional<double>, 16> correzioni;
};
std::optional<DefaultCarburante> LeggoDefaultCarburante(bool cng);
// The water-temperature sensors of TEMPERATURA_ACQUA: name, product type.
std::vector<VoceLista> CaricoListaSensoriAcqua();
// Bits 0, 4 and 6 of the sensor word for a water-sensor type.
void ImpostoTipoSensoreAcqua(int tipo);
// The curve and type of the water sensor of that product type.
void PrendoCurvaSensoreAcqua(int tipoProdotto);
inline int TipoSensoreAcqua = 0;
inline int TipoProdottoAcqua = 0;
inline void AzzeroTipiAcqua()
{
    TipoSensoreAcqua = 0;
    TipoProdottoAcqua = 0;
}

// The P1-TGAS sensor of SensoreP1TGAS from the sensor database: its pressure
// element, its gas-temperature curve and the differential bit go into the
// current values only, so that where they differ from the values read they
// stand as a change. What the database lacks stays as it is.
void ApplicoSensoreP1TGAS();

// The injector of that name (trimmed, any case) of the installation's fuel and
// phase into the C6 records' current values.
void LeggoParametriIniettore(double configurazione, const QString& nome);
// The first injector name, in name order, whose AlphaInjG and QInjG equal
// these; "" when none.
QString CercoNomeIniettore(double configurazione, double alpha, double q);
// Its index in the list entries (trimmed, any case); -1 when none.
int CaricoListaIniettori(double configurazione, double alpha, double q, const QStringList& voci);

} // namespace gasecu::impianto
