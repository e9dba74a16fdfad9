#pragma once
#include <string>
#include <vector>
#include <QString>

namespace gasecu {

// The eleven edition flags, set once from the build comment (and again by the
// NXQ edition's selector).
struct FlagEdizioneT {
    bool NXQ = false;
    bool RVM = false;
    bool WN = false;
    bool DIAGV1 = false;
    bool DIAG = false;
    bool OPV = false;
    bool B10400 = false; // "10400": link at 10400 baud, session mode 0x81
    bool KITHLK = false;
    bool VESTOL = false;
    bool QU = false;
    bool KAIRO = false;
};
inline FlagEdizioneT FlagEdizione;

// Names of the files and folders the edition uses, and a few constants.
struct NomiFileEdizioneT {
    QString NomeDatabaseSensori;
    QString NomeDatabaseEOBD;
    QString NomeDatabaseDiagnostica;
    QString NomeFileProdotti;
    QString CartellaMappe = "VTR_MAPS";
    QString NomeFileImpostazioni;
    QString NomeFileCollegamento;
    QString EstensioneCopiaMappa = ".MFG";
    QString EstensioneFileMappa = ".FFG";
    double DurataTick = 8.0;
    int ShiftModello = 9;
};
inline NomiFileEdizioneT NomiFileEdizione;

// No edition flag set (the flags' owner reset; the edition is read again after it).
void AzzeroEdizione();

// The build comment compiled in (CMake cache variable EDITION).
QString CommentoBuild();
// Sets the flags from a build comment, then the names.
void LeggoEdizione(const QString& commento);
inline void LeggoEdizione() { LeggoEdizione(CommentoBuild()); }
// The settings files of every edition and the map folders the start makes:
// the user's in any data folder, whatever its list of shipped files says.
std::vector<std::string> FileImpostazioniDiOgniEdizione();
std::vector<std::string> CartelleMappeDiOgniEdizione();
void ImpostoNomiFileEdizione();

} // namespace gasecu
