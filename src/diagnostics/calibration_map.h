#pragma once
// The diagnostic calibration in the map image (OWLMAPPA.TMP): enable and
// option bits in records 481..492, eight value blocks in records 513..896 and
// the additional parameters in records 897..930. The reference copy
// OWLDIAGNOSI.TMP keeps the image as first loaded after a map read.
#include "mapfiles/map_record.h"
#include "shell/menu_state.h"

#include <QString>

namespace gasecu {

// The calibration saved into the map image differs from the map as read
// (enable bits against the reference copy, the rest against the last load).
// One flag with the menu's: the exits of the home and fault-code pages offer
// the map save on it, and the map read clears it.
inline bool& DiagnosiModificata = StatoMenu.DiagnosiModificata;

// A calibration value into its record: a whole number, halves away from zero.
// False (nothing changed) when the record is past the end or the value does
// not fit a 16-bit word (-32768..65535). A record whose value does not change
// keeps its bytes.
bool ScrivoParolaRecord(ImmagineMappaInMemoria& immagine, int record, double valore);

// A stored value fits a record of the ECU's map: a 16-bit word, signed or not.
bool ValoreMemorizzabile(double grezzo);

// Outcome of a load or save; messaggio is a language text for the user.
struct EsitoCalibrazione {
    bool ok = false;
    QString messaggio;
    QString dettaglio; // why, for the log
};

// Loads the calibration from the map image into TabellaDiagnosi and
// ParametriAggiuntivi, with the installation records into the parameter
// image, making the reference copy when there is none. On failure nothing of
// the table changes and the calibration must stay disabled.
EsitoCalibrazione PrendoDatiFile();

// Writes the whole calibration into the map image: records built in memory,
// the file written whole. ValoreLetto and DiagnosiModificata change only after
// the file was written; on failure nothing changes anywhere.
EsitoCalibrazione SalvoTarature();

// Something was edited since the last load or save (available codes only;
// values and options of a code count only while it is enabled).
bool ControlloCambiamenti();

// The No answer of the save question: available codes and enabled
// parameters go back to their values as read.
void RipristinoValoriLetti();

// Shown <-> stored forms of a code's value and of an additional parameter.
// The P1608 limits use the sensor characteristic of records 125..127 held at
// the last load.
double DaMemorizzatoTaratura(int indiceCodice, int taratura, double memorizzato);
double InMemorizzatoTaratura(int indiceCodice, int taratura, double mostrato);
double DaMemorizzatoAggiuntivo(int parametro, double memorizzato);
double InMemorizzatoAggiuntivo(int parametro, double mostrato);

// Sensor characteristic of P1608 (records 125 offset, 126 gain, 127 base).
struct CaratteristicaSensore {
    double offset = 0, guadagno = 0, base = 0;
};
inline CaratteristicaSensore CaratteristicaP1608;
inline void AzzeroCaratteristicaP1608() { CaratteristicaP1608 = {}; }

// For the savers of the lambda-probe and RPM-signal pages: switch a probe's
// (selector 0 first, else second) or the RPM signal's diagnosis off in a map
// image they are writing, when in file mode or the code counts for the ECU.
void CorreggoBitDiagnosiRec481(ImmagineMappaInMemoria& immagine, int selettoreSonda, bool modoFile,
                               int versioneSoftware);
void CorreggoBitDiagnosiRec483(ImmagineMappaInMemoria& immagine, bool modoFile, int versioneSoftware);

} // namespace gasecu
