#pragma once
// Fits the diagnostic calibration table to the installation: which codes exist
// with the fitted sensors, probes, cylinders and RPM signal, and the limits of
// the sensor codes from the sensor database.
#include <QString>
#include <QStringList>

namespace gasecu {

// The installation values the fit reads.
struct DatiImpianto {
    double parola1 = 0;          // C5 word 1: bit 0 turbo, bit 1 CNG
    double sorgenteGiri = 0;     // RPM-signal source, 0 = first entry of the list
    double parola3 = 0;          // C5 word 3: bit 0 P1120, bits 4/5 lambda probes
    double parola4 = 0;          // C5 word 4: bit 1 MAP fitted, bit 5 standard MAP, bits 0/4 water sensor
    double cilindri = 0;
    double offsetC = 0, amplificazione = 0, offsetF = 0; // MAP-sensor calibration
    double codiceP1TGAS = 0;     // key of P1_TGAS
    double tipoProdottoAcqua = 0; // map record 209 (316 on F&G)
    QString tipoCentralina;
};

// From the parameter image (block C5 and the water-sensor record) and the ECU type.
DatiImpianto DatiImpiantoDaImmagine();

// Tables of the sensor database that could not be read; the other sensors
// were still looked up. Empty when everything was read (or nothing was found).
struct EsitoImpianto {
    bool databaseAperto = false;
    QStringList tabelleIlleggibili;
};

// Recomputes Disponibile from Previsto for the codes that depend on the
// installation, clears Abilitato of P1232 on turbo engines, and copies the
// fitted sensors' characteristics into the limits of P1105, P1115, P1180 and
// P1190. The sensor database is closed before it returns, whatever happened.
EsitoImpianto AggiornoDiagnosiDaImpianto(const DatiImpianto& dati);
inline EsitoImpianto AggiornoDiagnosiDaImpianto() { return AggiornoDiagnosiDaImpianto(DatiImpiantoDaImmagine()); }

} // namespace gasecu
