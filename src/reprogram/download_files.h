#pragma once
// S-record maps, software and loader files, and the download file FILEULP.ULP
// whose lines go out one per TransferData.
#include "mapfiles/map_image.h"   // RecordImmagineCompleta
#include "platform/serial_port.h" // Bytes

#include <QString>
#include <QStringList>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace gasecu {

// Map range of the ECU: the S2 record at this address carries the software ids.
inline constexpr std::uint32_t IndirizzoMappa = 0xE0000;
// S2 records at this address or above are not part of a map download.
inline constexpr std::uint32_t IndirizzoFineMappe = 0xFBFF0;
// A TransferData line fits a frame together with its service byte.
inline constexpr std::size_t MassimoByteRiga = 126;

inline const QString NomeFileScaricoMappa = QStringLiteral("FILEULP.ULP");
// Where the download file of a map is built and read from: the program's work
// folder (made when missing), which each start empties, so no download file is
// left among the software files.
std::filesystem::path PercorsoFileScaricoMappa();

// A hexadecimal pair read as far as it holds hex digits: "1G" is 1, "G1" and "S2" are 0.
std::uint8_t LeggoCoppiaEsadecimale(QStringView coppia);
// Request bytes of a line of the first download file: the character codes of
// characters 1 and 2 ("S2" gives 53 32), then each following pair as a hex byte;
// an odd last character is read alone.
Bytes ConvertoRigaInByte(const QString& riga);
// Every pair from character 1 as a hex byte (software and loader lines).
Bytes ConvertoHexInByte(const QString& riga);

// Address of an S2 line from its five hex digits in characters 6 to 10; nullopt when not an S2 line.
std::optional<std::uint32_t> IndirizzoRigaS2(const QString& riga);
// XOR sum of a record's 16-bit words into the accumulator (S1 from 0x4000,
// S2 in 0x10000..0x3FFF7); primo is true until the accumulator took its first word.
void LeggoIndirizzoS19(const QString& riga, std::uint16_t& accumulatore, bool& primo);
// First 4 data bytes at 0xE0000 of an S-record file as 8 hex characters; "" when
// the file is missing or the 4 bytes are not there.
QString LeggoIndirizziS19(const std::filesystem::path& file);

// True when the line is a whole S-record: "S", a type digit, hex pairs whose
// count matches and whose checksum is right.
bool RigaS19Valida(const QString& riga);

// True when every line of the file (blank ones aside) is a whole S-record and
// one of them is an S2 record: a map that can be sent, not a damaged file.
bool MappaS19Leggibile(const std::filesystem::path& file);

// The lines of a text file, line ends (LF or CR LF) removed; nullopt when it cannot be read.
std::optional<QStringList> LeggoRighe(const std::filesystem::path& file);

// Builds the download file of a map: the S0, S1 and S2 lines of the source
// (S2 from 0xFBFF0 on left out, the S2 line at 0xE0000 carrying the text as hex
// codes from character 19), the S1 lines of an additional file when asked, and
// the closing S8 line with the XOR sums when no second download file follows.
// The target, a work file (PercorsoFileScaricoMappa), is written whole
// through a temporary file, and not synced: no later start reads it. False,
// with nothing written, when a file is missing or a line of the source or the
// additional file is not a whole S-record.
bool ConvertoS19InAppoggio(const std::filesystem::path& sorgente, const QString& secondoFile,
                           const std::filesystem::path& destinazione, const QString& testo, bool conAggiuntivo,
                           const std::filesystem::path& aggiuntivo);

// How the lines of a download file are checked and sent.
enum class FormatoScarico {
    RigheS19,      // every line an S-record, sent as "Sn" then binary
    Software,      // a header line with the id, then hex records (type 00) sent as binary
    CaricatoreS19, // a header line, then S-records sent pair by pair
};

// End of the map data: the words of a whole map image from 0xE0000.
inline constexpr std::uint32_t FineDatiMappa = IndirizzoMappa + 2 * RecordImmagineCompleta;

// What a download file may hold, checked whole before the first request: the
// data records of one kind follow each other without overlap or gap, inside
// [inizio, fine).
struct RegoleScarico {
    FormatoScarico formato = FormatoScarico::RigheS19;
    std::uint32_t inizio = 0;
    std::uint32_t fine = 0;
    bool daInizio = false;   // the first data record starts at inizio
    bool finoAllaFine = false; // the data end exactly at fine
    bool conFine = false;    // closed by one S8 record, the last line
};
// A map (the source map, a saved map, a merged map, the download file built
// from them): S0 first, S1 and S2 data, the S2 data exactly the map; conFine
// false for a download file that the ECU software follows.
RegoleScarico RegoleMappa(bool conFine = true);
// ECU software sent after a map: 00 records between the map and the end of the erase.
RegoleScarico RegoleSoftware();
// The loader: S2 records from the start of its range, then S8.
RegoleScarico RegoleCaricatore();

// A download file read whole and checked before anything is sent.
struct FileScarico {
    QStringList righe;
    std::int64_t lunghezza = 0; // bytes on disk
};
enum class ErroreFileScarico {
    Nessuno,
    Mancante,
    FileVuoto,              // nothing in the file but blanks
    Vuoto,                  // no line to send
    RigaNonValida,          // not a whole record, not hex, or too long for a frame
    TipoNonAmmesso,         // a record type the format does not hold
    IntestazioneFuoriPosto, // S0 other than first
    DopoLaFine,             // a line after the end record
    FineMancante,           // no end record: the file is cut
    Sovrapposto,            // a record at or below data already given
    Buco,                   // a record that leaves a gap after the one before
    FuoriIntervallo,        // data outside the memory programmed
    Incompleto,             // the data stop short of the memory programmed
};
struct EsitoFileScarico {
    std::optional<FileScarico> file;
    ErroreFileScarico errore = ErroreFileScarico::Nessuno;
    int riga = 0; // 1-based line refused
};
// Reads and checks a download file whole: the record types its format holds,
// each line whole and at most 126 bytes once converted, the end record, and
// the data rising without overlap or gap over the range of the rules.
EsitoFileScarico PreparoFileScarico(const std::filesystem::path& file, const RegoleScarico& regole);

// The refusal as the fitter reads it: the file's name and the reason.
QString TestoRifiutoScarico(const std::filesystem::path& file, const EsitoFileScarico& esito);

} // namespace gasecu
