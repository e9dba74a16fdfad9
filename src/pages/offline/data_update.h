#pragma once
// The data update of AggModel: the checks of the folder the user picked and
// the copy of the edition's data sets into the program folder.
#include <QString>
#include <QStringList>

#include <filesystem>
#include <memory>
#include <optional>

namespace gasecu {

class FileSet;

// What the update asks of its page.
class VistaAggiornamento {
public:
    enum class Risposta { Si, No, Annulla };
    virtual ~VistaAggiornamento() = default;
    // The file being copied ("SENSORI\SENSORIQKD.MDB"): shown, then the window repaints.
    virtual void copiando(const QString& file) = 0;
    // The installed file is newer than the one of the update: replace it?
    virtual Risposta sostituiscoPiuRecente(const QString& file) = 0;
};

// Whether the folder holds data made for another product line or edition of
// the program (names only, nothing is opened). nullopt when the folder could
// not be looked at: the caller refuses the update then.
std::optional<bool> ControlloInversione(const std::filesystem::path& sorgente);
// Whether the folder holds at least one of the edition's data sets.
bool ControlloEsistenzaFile(const std::filesystem::path& sorgente);
// An incoming database: opened read-only, its integrity and tables checked.
bool DatabaseIntegro(const std::filesystem::path& file, bool databaseSensori);

// The extensions of the map files a tree update copies, by edition.
QStringList EstensioniMappeAggiornamento();

// One update run from sorgente into destinazione (the program folder).
class AggiornamentoDati {
public:
    AggiornamentoDati(std::filesystem::path sorgente, std::filesystem::path destinazione, VistaAggiornamento& vista);
    ~AggiornamentoDati();

    // Every check, then the ten data sets in order. The key of section
    // "AggModel" that tells the outcome; dettaglio() names the file for
    // "SEGNALAZIONE.9", the file and the cause for "SEGNALAZIONE.11". The
    // files and folders are staged as the run goes and put in place together
    // at its end, as one set (FileSet): a cancel or an error puts none of
    // them in place, a stop of the program keeps all of them or none.
    // aggiornati() tells how many went in place.
    QString eseguo();
    QString dettaglio() const { return dettaglio_; }
    int aggiornati() const { return aggiornati_; }

    enum class Esito { Fatto, Interrotto, Errore, DatabaseRifiutato };
    // One data set: the files of sottocartella matching nome (a name, or a
    // pattern starting with "*"); with controlloData a newer installed file is
    // replaced only when the user agrees.
    Esito aggiorno(const QString& sottocartella, const QString& nome, bool controlloData);
    // The map files of the tree named cima, every folder of it made at the
    // destination with the set.
    Esito aggiorno1(const QString& cima);

private:
    QString passi();
    Esito copio(const std::filesystem::path& da, const std::filesystem::path& a, const QString& mostrato,
                bool controlloData);

    std::filesystem::path sorgente_, destinazione_;
    VistaAggiornamento& vista_;
    bool annullato_ = false;
    QString dettaglio_;
    std::unique_ptr<FileSet> insieme_;
    int aggiornati_ = 0;
};

} // namespace gasecu
