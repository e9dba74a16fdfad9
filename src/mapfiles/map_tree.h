#pragma once
#include "shell/file_utils.h"

#include <QString>
#include <QStringList>

#include <filesystem>
#include <vector>

namespace gasecu {

// Folders of the map trees, below the program folder.
inline const QString CartellaMappeUtente = QStringLiteral("USER_MAPS");
inline const QString CartellaLoghi = QStringLiteral("MARK");

// What a map tree shows: one or two roots below the program folder, the fuel
// branches directly below a root that are taken, and a folder to find again
// (its path relative to the program folder, components joined by "\" or "/").
struct RichiestaAlbero {
    QString PrimaRadice;
    QString SecondaRadice; // blank: none
    bool ConLPG = true;
    bool ConCNG = true;
    bool ConLIQUID = false;
    QString CartellaDaTrovare; // blank: none
};

// One folder of a map tree.
struct NodoAlbero {
    QString Chiave;              // "C1_2_1": the second root's nodes start "C2"
    QString Testo;               // the folder's own name as on disk
    std::filesystem::path Percorso; // the real folder on disk
    QStringList Componenti;      // full path from the root node down, as the node texts
    int Genitore = -1;           // index in AlberoMappe::Nodi, -1 for a root
    std::vector<int> Figli;      // indexes, in name order
    QString Immagine;            // key of the brand logo, empty: the default picture
    std::filesystem::path Logo;  // the logo's file, empty when none
    int livello() const { return int(Componenti.size()) - 1; }
    // Components joined by "\", as the settings keep a folder.
    QString percorsoCompleto() const { return Componenti.join(QLatin1Char('\\')); }
};

struct AlberoMappe {
    // Roots first, then every folder level by level; within a level the
    // folders of each parent in listing order.
    std::vector<NodoAlbero> Nodi;
    std::vector<int> Radici;
    int IndiceTrovato = -1; // the node of CartellaDaTrovare, -1 when none
};

// What each tree of the program walks, by the edition (so that the trees agree);
// the caller sets the folder to find again:
// the user maps of the archive, disk-copy and upload pages;
RichiestaAlbero AlberoMappeUtente();
// the save-map page: during the guided set-up only the branch of the ECU's fuel
// (cng true when the ECU runs on CNG), otherwise as the user maps;
RichiestaAlbero AlberoSalvaMappa(bool proceduraGuidata, bool cng);
// the wiring-diagram page: the edition's maps folder;
RichiestaAlbero AlberoSchemiElettrici();
// the ECU programming page: the maps folder and, by edition and ECU lock, the user maps.
RichiestaAlbero AlberoProgrammazione(bool lockHard);

// Walks the folders breadth first, one level per pass, without recursion. Only
// the level directly below a root is filtered by fuel (name trimmed, any case);
// every deeper folder is taken. Hidden folders and links are left out, so a
// link back up the tree cannot make the walk endless. Folders of one parent
// take their positions in name order, ignoring case. Errors leave out what
// could not be listed.
AlberoMappe CreoElencoFile(const RichiestaAlbero& richiesta, const std::vector<LogoMarchio>& loghi);

// The caption a node is shown with: a root by what it holds (the folders on
// disk keep their names), any other folder by its own name.
QString TestoNodoMostrato(const NodoAlbero& nodo);

// Splits a folder kept as text ("USER_MAPS\LPG\A") into its components.
QStringList ComponentiPercorso(const QString& percorso);

} // namespace gasecu
