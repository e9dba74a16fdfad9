#pragma once
// The fault-code reports: the text report DIAGNOSTIC_REPORT.TXT (a header, then
// one section per code), the CSV summary line and the copy of the text report
// to a folder the user picks. Files are UTF-8 text with CR LF line ends and
// every write goes through a temporary file and a rename.
#include "diagnostics/faults_texts.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <filesystem>

namespace gasecu {

std::filesystem::path CartellaReport();  // <program>/ARCHIVI/DIR_ERRORI
std::filesystem::path PercorsoReport();  // .../DIAGNOSTIC_REPORT.TXT
std::filesystem::path PercorsoCSV();     // <program>/ARCHIVI/DIR_CSV/DIAGNOSTIC_REPORT.CSV
// The path as the status line shows it.
QString TestoPercorso(const std::filesystem::path& p);

// The report header from the identification, the ECU configuration and the
// count the ECU announced.
QString TestataReport(int annunciati, const QDate& oggi);
// One code's section: texts of the list entry, description and context of its reply.
QString SezioneReport(const QString& codice, const TestiErrore& testi, const QString& descrizione,
                      const QString& contesto);

// The text report is built while its chain runs: the header starts it, each
// code's reply adds its section, and only the whole report is written, once,
// over the report before. A chain cut short leaves the report before.
class ReportErrori {
public:
    // False (nothing started) when the report could not be written there: a
    // folder in its place, a folder that takes no file.
    bool ScrivoTestataReport(const QString& testata);
    void AggiungoSezioneReport(const QString& sezione);
    bool inCorso() const { return inCorso_; }
    // The whole report written; false (error set) when the file cannot be
    // written, the report before then stays. Ends the report either way.
    bool scrivo(QString* errore = nullptr);
    // A chain cut short: nothing is written. Whether a report was under way.
    bool abbandono();
    // The errno of the last refusal of ScrivoTestataReport or scrivo.
    int causa() const { return causa_; }

private:
    QString testo_;
    bool inCorso_ = false;
    int causa_ = 0;
};

// The CSV line (without its CR LF) for the codes shown and the count caption.
QString RigaCSV(const QStringList& codici, const QString& numeroErrori, const QDate& oggi);
// Appends the line and CR LF, creating the folders and the file when missing.
// The file is UTF-8 with a byte order mark, which a spreadsheet on Windows
// needs to read it as UTF-8; a file an older version wrote in Windows-1252
// is turned into UTF-8 on the first append.
bool AggiungoRigaCSV(const QString& riga, QString* errore = nullptr);

// Copy of the text report into a folder typed by the user.
struct EsitoEsportazione {
    enum Tipo { Nulla, Fatto, CartellaNonValida, NessunReport, ErroreFile, AltroErrore };
    Tipo tipo = Nulla;
    int numeroErrore = 0; // ErroreFile: 61 disk full, 67 too many files, 71 not ready, 75 access, 76 path
    int causa = 0;        // ErroreFile, AltroErrore: the errno of the call that failed
    // Section and key of the language text to show ("" for Nulla).
    QString sezione() const;
    QString chiave() const;
    // The text to show: that key's, with the cause after it for AltroErrore.
    QString testo() const;
};
// The status text shown while the copy runs, the source path in place of "XXX".
QString TestoInizioEsportazione();
// The copy is written whole, as every other file: a kill or a full disk leaves
// the earlier copy or none, never half a file.
EsitoEsportazione EsportoReport(const QString& destinazione);

} // namespace gasecu
