#pragma once
#include "mapfiles/map_tree.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <optional>

namespace gasecu {

// Index of the folder node that the last fill of a map tree found again, -1 none.
inline int NodoUltimoPercorso = -1;
inline void AzzeroNodoUltimoPercorso() { NodoUltimoPercorso = -1; }

// The characters a brand, model, ECU or file name of a user map may hold:
// # $ % & ( ) + - digits, letters A to Z and a to z, and _.
bool CarattereNomeMappa(QChar c);
// A whole name field: not empty, only those characters (a pasted text is
// checked the same way as typed keys), never "." or "..".
bool NomeMappaValido(const QString& nome);

// The fuel folders of the user maps.
std::filesystem::path CartellaCarburante(const QString& carburante); // "LPG" or "CNG"
// Creates USER_MAPS/LPG and USER_MAPS/CNG; false when one cannot be made.
bool CreoCartelleMappeUtente();

// Where a user map is saved: the ECU folder below USER_MAPS/fuel/brand/model,
// existing folders found in any case. nullopt when a name is not valid or the
// folder would not lie under USER_MAPS.
struct NomiMappaUtente {
    QString Carburante; // "LPG" or "CNG"
    QString Marca, Modello, Centralina, NomeFile;
};
std::optional<std::filesystem::path> CartellaMappaUtente(const NomiMappaUtente& nomi);
// The base name (ECU folder / file name, without extension), same checks.
std::optional<std::filesystem::path> BaseMappaUtente(const NomiMappaUtente& nomi);
// "USER_MAPS\LPG\brand\model\ECU", as the last save path is kept.
QString PercorsoRelativoMappa(const NomiMappaUtente& nomi);
// The map as the fitter knows it: fuel / brand / model / ECU / file name with
// its extension.
QString NomeMostratoMappa(const NomiMappaUtente& nomi, const QString& estensione);

// The user maps of an ECU folder: names without their 4-character extension
// of the files with estensioneMappa (and estensioneCopia when given), each
// name once whatever its case, in name order.
QStringList ElencoMappeUtente(const std::filesystem::path& cartella, const QString& estensioneMappa,
                              const QString& estensioneCopia = {});

// Whether the pair of a base name already has a file (in any case).
bool EsisteCoppiaMappa(const std::filesystem::path& base, const QString& estensioneMappa,
                       const QString& estensioneCopia = {});

} // namespace gasecu
