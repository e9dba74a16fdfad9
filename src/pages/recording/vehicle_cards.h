#pragma once
// The vehicle cards of the acquisition archive (table DATI) and the recording
// files filed under them: the list filter, lookup, store, delete and export
// the store page and the archive page share. No widgets here.
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace gasecu {

inline constexpr int CampiScheda = 9;
// Box limits: brand, model, year, engine code, ECU type, reducer, mixer, notes, identifier.
inline constexpr std::array<int, CampiScheda> LimitiScheda{50, 50, 4, 25, 50, 50, 50, 300, 10};
inline constexpr std::array<const char*, CampiScheda> ColonneScheda{
    "MARCA", "MODELLO", "ANNO", "SIGLA_MOTORE", "TIPO_CENTR", "RIDUTTORE", "MISCELATORE", "NOTE", "FILE"};
inline constexpr int CampoMarca = 0, CampoModello = 1, CampoFile = 8;

// One card, field i holding column i; a missing value reads as "".
using SchedaVeicolo = std::array<QString, CampiScheda>;

// One row of the card list: the key as stored.
struct RigaSchede {
    QString marca, modello, file;
    // Brand trimmed and upper-cased, then model trimmed, each blank-filled to 50.
    QString testo() const;
};

// The archive of the program folder opened on ArchivioAcquisizioni.
bool AproSchede(QString* errore = nullptr);
// The same for a page being built: a refusal is told to the fitter once the
// page is up (the message box does not run inside the page's construction).
bool AproSchedePerPagina(QObject* pagina);
void ChiudoSchede();

// Brand, model and identifier become folder and file names: letters A-Z and
// a-z, digits, blanks and ( ) - _ [ ], not blank. The one test, at store and at use.
bool NomeSchedaValido(const QString& nome);
// The folder the recordings are filed in: program folder/ARCHIVI/DIR_DATI.
std::filesystem::path CartellaDatiArchivio();
// DIR_DATI/brand/model/IDENTIFIER.ACQ, each name trimmed and found on disk
// without regard to case; nothing when a name is not valid.
std::optional<std::filesystem::path> PercorsoRegistrazioneScheda(const QString& marca, const QString& modello,
                                                                   const QString& file);

// Every card whose trimmed brand begins with b and whose trimmed model begins
// with m (case ignored), cards without brand or model left out, in brand and
// model order.
std::vector<RigaSchede> FiltroSchede(const QString& b, const QString& m);
// The rows of a list read by FiltroSchede that pass the same filter.
std::vector<RigaSchede> FiltroRighe(const std::vector<RigaSchede>& righe, const QString& b, const QString& m);
// The card of a key, compared without regard to case and trailing blanks.
std::optional<SchedaVeicolo> CercoScheda(const QString& marca, const QString& modello, const QString& file);
// Adds the card, or replaces the one of the same key. The identifier is stored
// upper-cased; a field longer than its column, a blank key or a name that is
// not valid is refused. False with the reason.
bool SalvoScheda(const SchedaVeicolo& scheda, QString* errore = nullptr);
// A card stored to be recorded anew: as SalvoScheda, with the recording at its
// path (the replaced card's, or one no card names) gone with the old card, so
// that a stop leaves the old card with its recording or the new one with none.
// fileBloccato is set when that recording could not be taken away (nothing is
// stored then).
bool SalvoSchedaNuova(const SchedaVeicolo& scheda, QString* errore = nullptr, bool* fileBloccato = nullptr);
// A 10-character identifier for a new card: two letters of the brand and four
// of the model (X-filled, upper case), then the number after the highest
// identifier of that prefix, 0001 for the first (9999 wraps to 0000).
QString PropostaNomeFile(const QString& marca, const QString& modello);

// Removes a regular file (a read-only mark lifted first); true when none is left.
bool CancelloFileRegistrazione(const std::filesystem::path& file);
// Deletes the cards with their recordings and the folders left empty; what
// could not be deleted, one line each. A card that could not be deleted keeps
// its recording. The model folders left empty go, then the brand folders left
// empty; a link is never followed or removed. avanzamento is told now and then how many cards are done.
QStringList CancelloSchede(const std::vector<RigaSchede>& righe, const std::function<void(int)>& avanzamento = {});

// The outcome of an export.
struct EsitoEsportazioneSchede {
    enum Tipo { Fatto, CartellaArchivio, CartellaNonCreata, ErroreFile, AltroErrore } tipo = Fatto;
    int numeroErrore = 0;   // ERRORI_GENERICI number of ErroreFile
    int causa = 0;          // ErroreFile, AltroErrore: the errno of the call that failed
    QStringList doppioni;   // identifiers ticked twice: only the first was copied
};
// Whether a folder lies in DIR_DATI or is DIR_DATI itself, under any spelling.
bool DentroCartellaDati(const std::filesystem::path& cartella);
// Copies the recordings of the rows into the folder (created when missing),
// each written whole as every other file: a kill or a full disk leaves the
// earlier copy or the new one, never half; a card without a recording is
// passed over. avanzamento is told each source before its copy.
EsitoEsportazioneSchede EsportoSchede(const std::vector<RigaSchede>& righe, const QString& destinazione,
                                      const std::function<void(const std::filesystem::path&)>& avanzamento = {});

} // namespace gasecu
