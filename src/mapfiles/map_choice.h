#pragma once
// What the pages that save the ECU's maps as a user map share: the name fields
// filled from a node of the user-map tree and the rules of leaving them, the
// response time-out held while the disk is busy, and the pair written from
// the map image.
#include "mapfiles/map_tree.h"
#include "mapfiles/user_maps.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <optional>

namespace gasecu {

// The four name fields and the list of the maps already in the ECU folder.
struct CampiMappa {
    QString NomeMarca, NomeModello, NomeCentralina, NomeOwlMod;
    QStringList ListaBLN1;
};
enum class CampoMappa { Marca, Modello, Centralina, NomeFile };

QString& CampoDi(CampiMappa& campi, CampoMappa campo);
const QString& CampoDi(const CampiMappa& campi, CampoMappa campo);

// A folder of the tree chosen: the fuel folder ("USER_MAPS\LPG", empty above
// a fuel node) and the fields its path fills. An ECU folder lists its maps and,
// when it is the folder of the last save, gives back the last file name.
void CampiDaNodo(const AlberoMappe& albero, int indice, QString& carburante, CampiMappa& campi);
// The fuel folder's own name ("LPG"), empty when none is chosen.
QString NomeCarburante(const QString& carburante);
// A field left: the fields after it emptied, or the list of an ECU folder
// typed by hand that exists.
void LascioCampoMappa(CampoMappa campo, const QString& carburante, CampiMappa& campi);
// The names of the map to save, trimmed.
NomiMappaUtente NomiDaCampi(const QString& carburante, const CampiMappa& campi);
// The first of brand, model, ECU and file name left empty (blanks count as
// empty), none when all four are filled; and the key, the same in each page's
// section, of the text that asks for it ("Type the brand.").
std::optional<CampoMappa> PrimoCampoVuoto(const CampiMappa& campi);
QString ChiaveCampoVuoto(CampoMappa campo);

// The raw-copy extension in the edition that keeps the raw copy, else empty.
QString EstensioneCopiaEdizione();
// Today by the program's clock.
QDate OggiProgramma();

// What a save of the map image as the user map pair of base writes, taken
// from the program's state on the loop: ScrivoCoppiaMappa needs nothing else,
// so that it can run on a thread of its own while the window goes on.
struct CoppiaDaSalvare {
    std::filesystem::path base, immagine, lavoro;
    QString estensioneMappa, estensioneCopia;
    bool conCopia = false; // the edition keeps the raw copy
    QDate data;
};
CoppiaDaSalvare CoppiaMappaDi(const std::filesystem::path& base);
// Writes the map image as the user map pair, as one set of files (FileSet):
// the S-record file and, in the edition that keeps it, the raw copy;
// elsewhere an old raw copy, which would not match the new map, goes. Its
// syncs wait for the disk: a page runs it through InAttesaDisco.
// ConversioneRiuscita, or the converter's error (ConversioneErrore when the
// pair could not be written).
int ScrivoCoppiaMappa(const CoppiaDaSalvare& coppia);

} // namespace gasecu
