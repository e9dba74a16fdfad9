#pragma once
#include "platform/ini_profile.h"

#include <QString>
#include <array>
#include <filesystem>

namespace gasecu {

// COM port per ECU family of the NXQ edition (entries F&G, DJX, MY07, F&G_TAP).
struct VoceNXQ {
    QString Nome;
    int PortaCom = 0;
};
struct ParametriNXQT {
    std::array<VoceNXQ, 4> Voci;
    int CentralinaScelta = 3;
    int VersioneScelta = 0;
};
inline ParametriNXQT ParametriNXQ;

// CartellaProgramma / NomeFileImpostazioni, spelled as the file on disk is
// when only its case differs (the edition's spelling when there is none).
std::filesystem::path FileImpostazioni();
std::filesystem::path FileNXQ();

// Creates the settings file with its defaults when it is missing; an existing
// one is left as it is, even when it lacks keys (their readers' defaults
// apply). False when a write failed (the user was told).
bool CreoIniPredefinito();
// Every key of a new settings file with its default value.
QList<VoceProfilo> VociIniPredefinito();
// Creates NXQPARAM.INI when missing and fills ParametriNXQ. False when the
// file had to be created and could not be.
bool LeggoParametriNXQ();
// The four last-used save paths of ULTIMI_PERCORSI written empty (run by the
// global reset at every start); a damaged file is told, a failed write not.
bool AzzeroUltimiPercorsi();

// One settings write that tells the user when it failed (SEGNALAZIONI/
// ERRORE_SCRITTURA_INI) or found the file damaged (ERRORE_INI_DANNEGGIATO,
// with where the damaged file was kept); returns whether it was written.
bool ScrivoImpostazione(const std::filesystem::path& file, const QString& sezione, const QString& chiave,
                        const QString& valore);

// A value longer than a setting holds is refused before anything is written,
// and told with this text (SEGNALAZIONI/ERRORE_VALORE_TROPPO_LUNGO).
QString TestoValoreTroppoLungo(const QString& chiave, const QString& valore);

// Why a settings file cannot even be read (a folder, a pipe or device, a link
// that leads to itself), the file named; empty when it is a file or missing.
QString TestoFileImpostazioniIllegibile(const std::filesystem::path& file);
// The fitter's text for a settings write that failed: the file cannot be
// read, as above, or it cannot be written.
QString TestoImpostazioneNonScritta(const std::filesystem::path& file);

// Several keys of one file in one rewrite, told like ScrivoImpostazione.
bool ScrivoImpostazioni(const std::filesystem::path& file, const QList<VoceProfilo>& voci);

// The same write in two halves, for one made with other disk work away from
// the loop (InAttesaDisco): ScrivoImpostazioniAParte writes and tells nothing
// (it may run on a thread of its own); DicoImpostazioniScritte then tells,
// from the loop, what ScrivoImpostazioni would have told, and returns whether
// the keys were written. Both are given the same file and keys.
struct ImpostazioniScritte {
    bool scritte = false;
    std::filesystem::path copiaDanneggiata; // where a file that was not text was kept
};
ImpostazioniScritte ScrivoImpostazioniAParte(const std::filesystem::path& file, const QList<VoceProfilo>& voci);
bool DicoImpostazioniScritte(const std::filesystem::path& file, const QList<VoceProfilo>& voci,
                             const ImpostazioniScritte& esito);

} // namespace gasecu
