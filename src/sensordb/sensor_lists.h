#pragma once
#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace gasecu {

// Each procedure here opens the sensor database of the edition in the program
// folder itself and always closes it again; the callers hold nothing open.

// One entry of a drop-down list: its text and its item value.
struct VoceLista {
    QString testo;
    qint32 valore = 0;
};

// The name of a catalogue row as the fitter reads it: the language's text for
// that type ("COMMUTATORE.0" in the database's section) when the language has
// one, else the name the database gives.
QString NomeInLingua(const QString& gruppo, qint32 tipo, const QString& nomeDatabase);

// The coil interfaces of BOBINE in ID order. A row whose text or value is
// missing is left out.
std::vector<VoceLista> RiempioListaBobine();

// The injector names of the installation, in name order: the table by the fuel
// bit (value 2) of the installation configuration value, the group by bits 2
// and 4 (values 4 and 16).
std::vector<QString> RiempioListaIniettori(double configurazione);
int GruppoIniettori(double configurazione);

// The column of P1_TGAS, P1_TGAS_DEFAULT and the sensor tables for the fuel
// and aspiration selector (bits 0 and 1 of the C5 fuel and aspiration word).
const char* ColonnaCarburanteAspirazione(double selettore);

// The sensor tables an ECU family reads (its row in the table of families,
// ident/capabilities.cpp): its column of P1_TGAS and its pressure table.
struct FamigliaSensori {
    const char* colonnaP1TGAS;
    const char* tabellaPressione; // "P1" or "P1_TAP"
};

// The P1/TGAS sensors that fit the installation and the ECU family, in the
// order of Descrizione; text trimmed, item value Codice_PTS. No family (an
// unknown ECU type) shows the error message and gives an empty list.
std::vector<VoceLista> PrendoP1TGAS(double selettore, const std::optional<FamigliaSensori>& famiglia);

// The default Codice_PTS of the ECU type for the selector; -1 when none.
int PrendoP1TGASPredefinito(double selettore, const QString& tipoCentralina);

// The characteristic of a P1/TGAS sensor, for the caller to store in the
// parameter image: each part only when the sensor has it.
struct ElementoPressione {
    double offsetC = 0;
    double amplificazione = 0;
    double offsetF = 0;
    double saturazione = 0;
    bool differenziale = false; // bit 7 of option word 1: set when true, cleared otherwise
};
struct CurvaTemperaturaGas {
    // Point 0 from Slope_1, VOffset_1 and VT_1; an empty column leaves its point as it was.
    std::array<std::optional<double>, 16> slope;
    std::array<std::optional<double>, 16> vOffset;
    std::array<std::optional<double>, 16> vt;
};
struct DatiSensoreP1TGAS {
    std::optional<ElementoPressione> pressione;
    std::optional<CurvaTemperaturaGas> curva;
};
// The pressure element comes from the family's pressure table (P1 without a family).
DatiSensoreP1TGAS PrendoDatiSensoriP1TGAS(double codiceSensore, const std::optional<FamigliaSensori>& famiglia);

} // namespace gasecu
