#pragma once
#include <QByteArray>
#include <QDate>
#include <QString>

#include <cstdint>
#include <filesystem>

namespace gasecu {

// The value of one hexadecimal digit (either case); -1 for any other character.
int CifraEsadecimale(QChar c);

// Checksum of an S-record: the hex digit pairs of count, address and data;
// returns two upper-case hex digits, 255 minus the low byte of the pairs' sum.
// A digit that is not hex counts as 0, a trailing odd digit is ignored.
QString CalcoloChecksumS19(const QString& coppieEsadecimali);

// The user map file: an S0 header with the date of writing, S2 lines of up to
// 80 bytes from 0xE0000 (each record a word, high byte first), an S8 end.
inline constexpr int ByteDatiRigaS2 = 80;
inline const QByteArray RigaFineS19 = QByteArrayLiteral("S804000000FB");

// "S0100000" "30303030" day, month, year as digit pairs "3030303030" checksum.
QByteArray RigaInizioS19(const QDate& data);

// Writes the records primo..ultimo (from 1) of a map image as S2 lines into
// uscita, the first at indirizzo. Lines beginning with "*" are skipped without
// counting. 0 on success; 1 when a record is not a clean whole number, the
// image has fewer records than asked, or a file cannot be read or written.
int ScrivoRecordS2(const std::filesystem::path& immagine, const std::filesystem::path& uscita, int primo, int ultimo,
                   std::uint32_t indirizzo);

// Results of ConvertoMappaInS19.
inline constexpr int ConversioneRiuscita = 0;
inline constexpr int ConversioneS2Fallita = 15;
inline constexpr int ConversioneErrore = 99;

// The S-record user map of a map image, built in memory: ConversioneRiuscita
// with the file's bytes in file, or the converter's error. An image that is
// not whole (not the records of a complete map, each with its line end) is
// refused with ConversioneS2Fallita.
int ContenutoMappaS19(const std::filesystem::path& immagine, const QDate& data, QByteArray& file);

// Writes the map image as the S-record user map base + estensioneMappa (dot
// included), whole through a temporary file and a rename, so a failed
// conversion leaves the old map as it was. An existing map whose name differs
// only in case is the one replaced. Work files of an older conversion
// (base + ".AP" and anything) go.
int ConvertoMappaInS19(const std::filesystem::path& immagine, const std::filesystem::path& base,
                       const QString& estensioneMappa, const QDate& data = QDate::currentDate());
// Removes base + ".AP" + anything, in any case.
void CancelloFileLavoro(const std::filesystem::path& base);

// Whether a raw copy holds the very image its S-record map was written from:
// the copy's records give the map's S2 lines, line for line (the header, with
// its date, aside). A map and a copy from different saves are no pair.
bool CopiaCorrispondeAllaMappa(const std::filesystem::path& mappa, const std::filesystem::path& copia);

// base + estensione, the existing file of that name in any case when there is one.
std::filesystem::path FileCoppiaMappa(const std::filesystem::path& base, const QString& estensione);

} // namespace gasecu
