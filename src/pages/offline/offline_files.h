#pragma once
// File work of the offline pages (disk copy, map archive, data update): every
// copy replaces its target only once the new bytes are whole on disk, and the
// trees walked never follow a link.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace gasecu {

// A name or path as text and as a file-system path, in the system's encoding.
std::filesystem::path PercorsoDaTesto(const QString& testo);
QString TestoDaPercorso(const std::filesystem::path& percorso);
// The last component of a path, as text.
QString NomeDaPercorso(const std::filesystem::path& percorso);

// Copies a regular file (not a link, not a device) over destinazione through a
// temporary file in the target folder and a rename: a copy that fails leaves
// the file that was there as it was. The copy ends up writable.
bool CopioFileSicuro(const std::filesystem::path& sorgente, const std::filesystem::path& destinazione,
                     QString* errore = nullptr);

class FileSet;
// Stages a copy of a regular file as destinazione's new bytes in a set of
// files (FileSet), with the checks and the outcome of CopioFileSicuro.
bool PreparoCopiaFile(FileSet& insieme, const std::filesystem::path& sorgente,
                      const std::filesystem::path& destinazione, QString* errore = nullptr);

// Copies a folder and everything under it into destinazione (made when
// missing): folders are made, regular files copied as above, links and other
// entries left out. False at the first failure; what was copied before stays.
bool CopioAlberoCartelle(const std::filesystem::path& sorgente, const std::filesystem::path& destinazione,
                         QString* errore = nullptr);

// Told after each file of a long file work (fatti of totale); false stops
// the work there. The window answers while it is told.
using Avanzamento = std::function<bool(int fatti, int totale)>;

// The regular files below a folder (links not followed), and those of them
// whose extension is one of estensioni (compared without regard to case; an
// empty list counts every file).
int ContoFile(const std::filesystem::path& cartella, const QStringList& estensioni = {});

// Copies a folder and everything under it to bersaglio, which must not exist.
// The copy is made in a folder of the work folder and renamed into place only
// once whole, so a copy stopped by the user, an error or the end of the
// program leaves nothing in the user's folders (the next start clears the
// work folder). Links and other entries are left out.
enum class EsitoCopiaCartella { Fatta, Annullata, Errore };
EsitoCopiaCartella CopioCartellaIntera(const std::filesystem::path& sorgente, const std::filesystem::path& bersaglio,
                                       const std::filesystem::path& lavoro, const Avanzamento& avanzamento,
                                       QString* errore = nullptr, std::filesystem::path* fileErrore = nullptr,
                                       int* causa = nullptr);

// Deletes a folder with everything under it: it leaves the user's tree in one
// step, moved into the work folder, and is emptied there, so a stop never
// leaves half a folder in the tree. False when it could not be taken away.
bool CancelloCartellaIntera(const std::filesystem::path& cartella, const std::filesystem::path& lavoro,
                            const Avanzamento& avanzamento);

// Whether percorso, its links and ".." resolved, is radice or lies below it.
bool DentroAlbero(const std::filesystem::path& percorso, const std::filesystem::path& radice);

// The folders below radice, level by level (breadth first), as paths relative
// to it; hidden folders and links are left out. nullopt when a folder cannot
// be listed.
std::optional<std::vector<std::filesystem::path>> SottocartelleInAmpiezza(const std::filesystem::path& radice);

// Whether the entry is a regular file reached without a link.
bool FileRegolare(const std::filesystem::path& percorso);

// Tests: stands for the disk's reading of the files the copies take; nullopt
// is a read that fails. An empty function gives the disk back.
void ImpostoLetturaDisco(std::function<std::optional<QByteArray>(const std::filesystem::path&)> lettura);

} // namespace gasecu
