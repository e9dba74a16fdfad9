#pragma once
// What the K-line carries, by name: the ISO 14230 service ids the program and
// the ECU speak, the options some of them take, the ECU's negative response
// codes the program acts on, the ECU's local ids, and the builders of the
// reads and writes by local id. A frame is spelled from these names, never
// from its bytes.
#include "platform/serial_port.h"

#include <cstdint>
#include <initializer_list>

namespace gasecu {

// Service ids of the requests.
namespace sid {
inline constexpr std::uint8_t StartDiagnosticSession = 0x10, EcuReset = 0x11, ClearDiagnosticInformation = 0x14,
                              ReadStatusOfDiagnosticTroubleCodes = 0x17,
                              ReadDiagnosticTroubleCodesByStatus = 0x18, ReadEcuIdentification = 0x1A,
                              ReadDataByLocalIdentifier = 0x21, SecurityAccess = 0x27,
                              InputOutputControlByLocalIdentifier = 0x30, StartRoutineByLocalIdentifier = 0x31,
                              RequestRoutineResultsByLocalIdentifier = 0x33, RequestDownload = 0x34,
                              TransferData = 0x36, RequestTransferExit = 0x37, WriteDataByLocalIdentifier = 0x3B,
                              TesterPresent = 0x3E, StartCommunication = 0x81, StopCommunication = 0x82;
// The reply that refuses a request (its second byte the service refused, its third the code).
inline constexpr std::uint8_t NegativeResponse = 0x7F;
} // namespace sid

// A service's positive reply: its id with bit 6 set.
constexpr std::uint8_t RispostaPositiva(std::uint8_t servizio) { return std::uint8_t(servizio | 0x40); }

// The option (second byte) of a request.
namespace opzione {
// ReadEcuIdentification: the identification, and the extended one of the TAP loader.
inline constexpr std::uint8_t Identificazione = 0x80, IdentificazioneEstesa = 0x81;
// StartDiagnosticSession: the session kind (at 10400 baud, of the families that ask
// for 85, at a faster rate), then the working rate's id.
inline constexpr std::uint8_t Sessione10400 = 0x81, Sessione85 = 0x85, SessioneVeloce = 0x86;
inline constexpr std::uint8_t Velocita10400 = 0x01, Velocita19200 = 0x02, VelocitaAlta = 0x03;
// EcuReset: the power-on reset.
inline constexpr std::uint8_t ResetAccensione = 0x01;
// SecurityAccess: the seed asked for, the key sent.
inline constexpr std::uint8_t RichiestaSeme = 0x01, InvioChiave = 0x02;
// The routines by local id: the check and the erase of the flash.
inline constexpr std::uint8_t RoutineVerifica = 0x01, RoutineCancellazione = 0x02;
} // namespace opzione

// Negative response codes the program acts on.
namespace nrc {
inline constexpr std::uint8_t BusyRepeatRequest = 0x21, ConditionsNotCorrect = 0x22,
                              RequestCorrectlyReceivedResponsePending = 0x78,
                              ServiceNotSupportedInActiveSession = 0x80;
} // namespace nrc

// The ECU's local ids, read with 0x21 and written with 0x3B. The parameter
// blocks keep their ids as names (BloccoC3); the others are named for what
// they carry.
namespace idlocale {
// The live blocks.
inline constexpr std::uint8_t Alpha = 0x20, Serbatoio = 0x37, DatiVivo = 0xA1, Transitori = 0xA3, Giri = 0xA4,
                              DeformazioneVivo = 0xA5, Impianto = 0xA6, Acquisizione = 0xA8, Temperature = 0xA9,
                              DatiVSR = 0xAA, TaraturaSensori = 0xC7;
// The status block: A7, or CE on an MY software (whose write, 3B CE, sets the calibration mode).
inline constexpr std::uint8_t StatoA7 = 0xA7, StatoCE = 0xCE, ModoCalibrazione = 0xCE;
// Writes of the identification and the counters.
inline constexpr std::uint8_t CodiceTester = 0x98, DataProgrammazione = 0x99, AzzeroContatore2 = 0x9B,
                              AzzeroContatore1 = 0x9C, CancelloAutoadattivita = 0x9D;
// The parameter blocks.
inline constexpr std::uint8_t BloccoB4 = 0xB4, MappaDeformazione = 0xB5, BloccoB6 = 0xB6, ScritturaMemoria = 0xB7,
                              AsseDeformazioneB8 = 0xB8, AsseDeformazioneB9 = 0xB9, SondaLambda = 0xBA,
                              BloccoC0 = 0xC0, BloccoC3 = 0xC3, BloccoC5 = 0xC5, BloccoC6 = 0xC6, BloccoC8 = 0xC8,
                              BloccoC9 = 0xC9, BloccoCC = 0xCC, MascheraIniettori = 0xCD, BloccoD0 = 0xD0,
                              BloccoD1 = 0xD1, BloccoD2 = 0xD2, BloccoD3 = 0xD3, BloccoD7 = 0xD7, BloccoD8 = 0xD8,
                              BloccoD9 = 0xD9, BloccoDA = 0xDA, BloccoDB = 0xDB;
// The OBD relay: its status and the thresholds of the automatic mapping, the
// list of PIDs the ECU reads, the PID values, the communication type with its option.
inline constexpr std::uint8_t SoglieAutomappatura = 0xDC, StatoOBD = 0xDC, ElencoPIDOBD = 0xDE, ValoriPIDOBD = 0xDF,
                              ComunicazioneOBD = 0xE0;
// The ECU's memory, read by address.
inline constexpr std::uint8_t LetturaMemoria = 0xF0;
} // namespace idlocale

// The 0x21 read of local id `idLocale` followed by its data bytes (a row, an address).
Bytes RichiestaLettura(std::uint8_t idLocale, const Bytes& dati = {});
Bytes RichiestaLettura(std::uint8_t idLocale, std::initializer_list<std::uint8_t> dati);
// The 0x3B write of local id `idLocale` followed by its data bytes.
Bytes RichiestaScrittura(std::uint8_t idLocale, const Bytes& dati = {});
Bytes RichiestaScrittura(std::uint8_t idLocale, std::initializer_list<std::uint8_t> dati);

} // namespace gasecu
