#pragma once
#include <QByteArray>
#include <QString>

#include "shell/program.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace gasecu {

// The map image file: the working copy of the ECU's map memory, one 8-byte
// record per 16-bit word (6-character value, CR LF); record n holds the word at
// 0xE0000 + 2(n-1).
inline const QString& NomeFileImmagineMappa = FileImmagineMappa;
inline const QString& NomeFileDiagnosiMappa = FileDiagnosiMappa;
inline constexpr int LunghezzaRecordMappa = 8;
inline constexpr int RecordImmagineCompleta = 4000;
inline constexpr std::uint32_t IndirizzoBaseMappa = 0xE0000;

// The map image holds the maps read from the ECU.
inline bool MappeLette = false;
// Set by the home page before it opens the map-read page: the page's opening
// starts a read only when it is asked.
inline bool RichiestaLetturaMappa = false;
// File mode: the program works on saved map files without the ECU.
inline bool ModoFile = false;

// Last folders and files used to save a map read online and a map in file mode.
struct UltimiPercorsiT {
    QString SalvaOnline, SalvaFileOnline, SalvaOffline, SalvaFileOffline;
};
inline UltimiPercorsiT UltimiPercorsi;
// Base name (folder and file name, no extension) of the user map the save-map
// page wrote last; the guided set-up's second save writes over it.
inline QString UltimaMappaSalvata;
// The variator software file (below SOFTWARE) chosen on the RPM-signal page and
// not yet programmed: the save-map page merges it into the map it sends.
inline QString SwVariatoreScelto;

// The map files' part of the global reset: file mode off, no maps read, the
// four last-used save paths emptied (in memory and in the settings file), no
// map saved and no variator software chosen.
void AzzeroStatoMappe();

std::filesystem::path PercorsoImmagineMappa();
std::filesystem::path PercorsoDiagnosiMappa();

// The 6 value characters of a record: "000123", "-00012", "-32768";
// std::out_of_range outside -99999..999999, which six characters cannot hold.
QByteArray TestoRecordMappa(long long valore);
// Records 481 to 492 hold unsigned words, every other record a signed one.
long long ValoreParolaMappa(int record, std::uint16_t parola);
// The whole file for words in address order; record 2 reads "000000" after a read.
QByteArray CreoImmagineMappa(const std::vector<std::uint16_t>& parole);
// Reads a record's value: digits and one minus sign; anything else reads as 0.
double ValoreTestoRecord(const QByteArray& sei);

// A file whose length is not a whole number of records, or a record without its
// line end, is refused whole.
std::optional<QByteArray> LeggoFileImmagineMappa(const std::filesystem::path& file, QString* errore = nullptr);
std::optional<double> LeggoRecordMappa(const std::filesystem::path& file, int record, QString* errore = nullptr);
// Replaces the value of one record; the file is rewritten whole.
bool ScrivoRecordMappa(const std::filesystem::path& file, int record, const QByteArray& sei, QString* errore = nullptr);

} // namespace gasecu
