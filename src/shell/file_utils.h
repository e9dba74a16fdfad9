#pragma once
#include <QString>
#include <QStringList>
#include <filesystem>
#include <vector>

namespace gasecu {

// Attribute values of TrovoFile.
constexpr int AttributoNormale = 0;
constexpr int AttributoCartella = 16;

// Whether a file (attributi 0) or a file or folder (attributi 16) exists at
// percorso. The last component may hold the wildcards * and ?; every component
// is matched without regard to case. Hidden entries (a leading '.') are not
// found, as hidden files were not. False on every error.
bool TrovoFile(const std::filesystem::path& percorso, int attributi);
// The names (as on disk) of the plain files of cartella matching a wildcard
// pattern without regard to case, in directory order sorted by name.
QStringList ElencoFile(const std::filesystem::path& cartella, const QString& modello);

// Makes a file writable for its owner; every error is ignored.
void TolgoSolaLettura(const std::filesystem::path& percorso);

// Creates every missing folder of percorso; true when it exists afterwards.
bool CreoCartella(const std::filesystem::path& percorso);


// Logo pictures of the map trees: every MARK/*.BMP of the program folder as
// (upper-case key without extension, full path), in directory order by name.
// Empty when there is no MARK folder.
struct LogoMarchio {
    QString chiave;
    std::filesystem::path file;
};
std::vector<LogoMarchio> ElencoLoghiMarchi();

} // namespace gasecu
