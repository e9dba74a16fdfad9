#pragma once
// What the program knows per PID: the fixed PID-to-channel map, the EOBD
// database that says which PIDs are handled, and the supported-PID bitmap of
// the status reply.
#include "obd/obd_state.h"
#include "platform/database.h"
#include "platform/serial_port.h"
#include "sensordb/schema.h"

#include <filesystem>
#include <optional>
#include <span>

namespace gasecu {

struct AssegnazionePID {
    std::uint8_t pid;
    std::int8_t canale;
};
// The channels with a fixed PID; the O2-sensor PIDs 0x16..0x1B, 0x26..0x2B and
// 0x36..0x3B get theirs when PID 0x13 or 0x1D is decoded.
inline constexpr AssegnazionePID AssegnazioniFissePID[] = {
    {0x03, 0},  {0x04, 1},  {0x05, 2},  {0x06, 3},  {0x07, 4},  {0x08, 5},  {0x09, 6},  {0x0A, 7},
    {0x22, 7},  {0x23, 7},  {0x59, 7},  {0x0B, 8},  {0x0C, 9},  {0x0D, 10}, {0x0F, 11}, {0x10, 12},
    {0x14, 13}, {0x24, 13}, {0x34, 13}, {0x15, 14}, {0x25, 14}, {0x35, 14}, {0x33, 25}, {0x44, 26},
    {0x0E, 27}, {0x1F, 28}, {0x21, 29}, {0x2C, 30}, {0x2D, 31}, {0x2E, 32}, {0x2F, 33}, {0x30, 34},
    {0x31, 35}, {0x32, 36}, {0x3C, 37}, {0x3D, 38}, {0x3E, 39}, {0x3F, 40}, {0x43, 41}, {0x45, 42},
    {0x46, 43}, {0x4C, 44}, {0x4D, 45}, {0x4E, 46}, {0x53, 47}, {0x54, 48}, {0x55, 49}, {0x56, 50},
    {0x57, 51}, {0x58, 52}, {0x01, 53},
};

// The bit of PID p (1..0x5A) in a 61 DC reply: bit 7 - (p-1) mod 8 of byte
// 6 + (p-1) div 8 (bytes from 1, the service id first). A byte the reply
// lacks reads as all bits clear.
bool BitPIDSupportato(const Bytes& risposta, int pid);

// Table reset, fixed channels, channel reset, then the rows of the EOBD
// database cartella/SENSORI/nomeFile. False when the database could not be
// used (the PIDs then stay unhandled).
bool InizializzoTabellaPID(const std::filesystem::path& cartella, const QString& nomeFile);
// The start's form: the reset and fixed channels now, the database's rows
// only when a PID's handling is first asked (AssicuroTabellaPID), so a start
// opens no database.
void PreparoTabellaPID();
// Reads the rows PreparoTabellaPID left for later; false when the database
// could not be used.
bool AssicuroTabellaPID();

// Why the EOBD database last read gave no PID (the fitter's text, the file
// named); empty when it was read whole.
const QString& DannoDatabaseEOBD();

// Opens cartella/SENSORI/nomeFile, creating folder, file, table SERVICE01 and
// its index when missing; a damaged file is repaired once. nullopt when it
// cannot be used. danno gets the fitter's text, naming the file, when the file
// was damaged: not usable, rebuilt with losses, rebuilt without its table, of
// 0 bytes or without its table (then made again, the original kept beside it),
// or holding no row.
std::optional<Database> AproDatabaseEOBD(const std::filesystem::path& cartella, const QString& nomeFile,
                                         QString* errore = nullptr, QString* danno = nullptr);
// The SERVICE01 table as the program creates it.
extern const std::span<const Tabella> TabelleEOBD;

// Supportato of every PID from the bitmap of a 61 DC reply (a PID counts only
// when handled); resets the channels first.
void LeggoPIDSupportati(const Bytes& risposta);

} // namespace gasecu
