#pragma once
// The replies of the OBD blocks (61 DC, DE, DF, E0) and the acknowledgements
// of their writes (7B DE, E0), per page and request code.
#include "link/request.h"
#include "platform/serial_port.h"

#include <QString>

namespace gasecu {

// Request codes of the relay. It takes over two pages' requests with their own
// codes, named here once: the fine-tuning page's read and the automatic
// mapping's OBD status.
namespace codiceobd {
inline constexpr int ModiLight = 280, Automappatura = 298;
inline constexpr int IdentificazioneLettura = 1201, IdentificazioneUscita = 1202, IdentificazioneAnnullo = 1203;
inline constexpr int LiveIngresso = 1305, LiveSpeciali = 1306, LiveCanali = 1310, LiveScelta = 1320;
inline constexpr int ParIngresso = 1400, ParSpeciali = 1401, ParTipo = 1405, ParUscita = 1410;
} // namespace codiceobd

// 0x61 replies with local identifier DC, DE, DF or E0: what the link does next.
Seguito GestiscoRispostaOBD(const Bytes& risposta);
// 0x7B acknowledgements of DE and E0.
Seguito GestiscoRispostaScritturaOBD(const Bytes& risposta);
// Registers both with the link (idempotent).
void RegistroGestoriOBD();

// Texts of the communication type set (byte 3 of 61 DC) and found (byte 4).
QString TestoComunicazioneImpostata(int tipo);
QString TestoComunicazioneTrovata(int tipo);
// List index of a type set: 0, 1, 2 for 0, 16, 15; -1 otherwise.
int IndiceComunicazioneImpostata(int tipo);

// The support bitmap of a usable 61 DC applied to the PID table and channels
// (fuel-pressure channel included).
void ApplicoBitmapSupporto(const Bytes& risposta);
// One of 0x4F, 0x50, 0x13, 0x1D is supported.
bool PIDSpecialeSupportato();
// ElencoPIDInUso := the special PIDs (0x4F, 0x50, then 0x13 or else 0x1D).
void PreparoElencoPIDSpeciali();

// One 8-byte slot of a 61 DF reply.
struct SlotOBD {
    int lunghezza = 0; // 0: no value (also for a slot the reply lacks, or L below 2)
    int pid = 0;
    Bytes dati;        // L - 2 bytes, at most 6, only those present
};
// Slot k (from 0) of a 61 DF reply.
SlotOBD LeggoSlotOBD(const Bytes& risposta, int k);

} // namespace gasecu
