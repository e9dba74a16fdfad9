#pragma once
// Software ids: in the header of a software file, twice in a map's S2 record at
// 0xE0000, and in the ECU's identification; the software offered per ECU.
#include <QString>
#include <QStringList>
#include <filesystem>
#include <optional>

namespace gasecu {

// Folder of the software files and of the download files, under the program folder.
inline const QString CartellaSoftware = QStringLiteral("SOFTWARE");
// ECU code used when the identification shows a blank ECU.
inline const QString CodiceProdottoPredefinito = QStringLiteral("RX427002");

// Id of a software file: its first line's first 22 characters as 11 character
// codes; "" when the line starts with "S" (an S-record file) or on any error.
// The response time-out is held off while it reads.
QString LeggoNomeSWDaIntestazione(const std::filesystem::path& file);
// First id of a map (from character 19 of the first S2 line at E0000); "" unless 11 characters.
QString LeggoNomeSWDaS19(const std::filesystem::path& file);
// Second id of a map (characters 51 to 72 of the first S2 line at E0000 longer than 44 characters).
QString LeggoSecondoNomeSWDaS19(const QString& file);

// The id when it suits the ECU code (characters 6-7 of the code equal 9-10 of
// the id; a code whose character 8 is "1" wants an id ending in "1"), else "".
// A blank id is returned as it is.
QString VerificoCompatibilitaSW(const QString& id, const QString& codiceCentralina);
// Same software line (first 5 characters) and a numeric candidate version not below the reference's.
bool ConfrontoVersioneSoftware(const QString& riferimento, const QString& candidato);
// The ECU code a product list and the start maps are looked up by: the first 8
// characters of the identification, or the default code for a blank ECU.
QString CodiceProdotto(const QString& codiceIdentificazione);

// A file name taken from a product list or built from ECU data, resolved under
// its folder: a plain name only, found without regard to case; nullopt otherwise.
std::optional<std::filesystem::path> FileInCartella(const std::filesystem::path& cartella, const QString& nome);

// The product list of an ECU code: its standard software and the numbered versions.
struct SoftwareProdotto {
    QString standard;
    QStringList versioni; // VERSIONE_1, VERSIONE_2, ... up to the first missing number
};
SoftwareProdotto LeggoSoftwareProdotto(const std::filesystem::path& elencoProdotti, const QString& codiceCentralina);

// QKA catalogue: the software files listed for the ECU's software id that exist
// in the software folder; with soloNuovi only versions not older than the ECU's.
// False when the ECU type is not QKA (elenco untouched) or the id is not 11
// characters (elenco emptied).
bool CaricoElencoSoftwareQKA(QStringList& elenco, const std::filesystem::path& elencoProdotti,
                             const std::filesystem::path& cartellaSoftware, const QString& tipoCentralina,
                             const QString& idSoftware, bool soloNuovi);

} // namespace gasecu
