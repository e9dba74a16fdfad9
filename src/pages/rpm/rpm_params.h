#pragma once
// The RPM-signal block C8: its fields, the write pair 3B CE 00 + 3B C8, the
// injection-order words and the block's records in the map image.
#include "pages/rpm/rpm_continuations.h"
#include "params/ports.h"
#include "params/records.h"
#include "params/write_queue.h"
#include "platform/serial_port.h"

#include <QString>
#include <QStringList>

#include <array>
#include <filesystem>

namespace gasecu {

// Fields of block C8, numbered from 1 in wire order.
namespace c8 {
enum : int {
    FlagIniezione = 1,
    SorgenteGiri,
    FlagGiri1,
    FlagGiri2,
    ImpulsiRPM,
    TOut_Safety,
    PercWinDP,
    TOnMinCutOff,
    PercWinTON,
    GiriMaxAttendibilita,
    PercSafetyTOn,
    TOnMaxExtraInj,
    OrdineIniettori1,
    OrdineIniettori2,
    OrdineIniettori3,
    FlagGiri3,
    OrdineIniettori4,
    NumeroCilindriGiri,
    ConfFonica,
    ConfFonica2,
};
} // namespace c8

Parametro& CampoGiri(int campo);
// Bit 3 of FlagIniezione: one injection per crank revolution.
bool IniezioneSemiSequenziale(double flagIniezione);

// The default order words (cylinders 1..4 entries 0x00, 0x11, 0x22, 0x33).
inline constexpr int OrdineNeutro1 = 4352, OrdineNeutro2 = 13090;

// Entries of the page's three lists, as the ECU's fields index them.
const QStringList& VociPercWinTON();
const QStringList& VociPercSafTON();
const QStringList& VociPercWinDP();
const QStringList& VociListaGiri(ListaGiri lista);

// Data of 3B C8 (after the local id): fields 1-16, 17-18 when OrdineIniettori4
// is not -1, 19-20 after a long block read.
Bytes DatiBloccoC8(bool usaLetti);
// Queues 3B CE 00 and 3B C8 under codice from entry 0 and starts the queue.
void PreparoScritturaGiri(Valori valori, int codice);

// Rebuilds the order words from the ECU's firing order (1-based cylinders, -1
// empty). The advance takes only a firing order that is a permutation of 3 or
// 4 cylinders; any other gets the neutral words.
void PreparoOrdineIniettori(int cilindri, const std::array<int, 8>& ordine, bool anticipo, bool semi);
// The advance is on when the order words are not the neutral ones.
bool AnticipoDaOrdine();

// Stored exponent k of record 376 <-> percentage 100 / 2^k (k outside 1..4 reads as 3).
double PercSafetyDaRecord(double k);
double RecordDaPercSafety(double percento);

// The map image's records of the block. Loading sets value and value as read;
// false when the file is missing or refused (nothing changes then).
bool LeggoParametriGiriDaFile(const std::filesystem::path& file, bool* anticipo = nullptr);
struct EsitoSalvataggioGiri {
    bool salvato = false;
    QString errore;
};
// Writes the records (and the variator software identifier when it has 11
// characters), marks them saved and, with correzione, lets the diagnosis bit
// of the RPM signal follow. The file is written whole.
EsitoSalvataggioGiri SalvoParametriGiriSuFile(const std::filesystem::path& file, const QString& swVariatore,
                                              bool correzione);

// A compared field differs from its value as read, or a variator software is chosen.
bool ControlloModificheGiri(const QString& swVariatore);
// The entry copies of the fields the calibration may change.
void CopioIngressoGiri();
void RipristinoIngressoGiri();

} // namespace gasecu
