/*
 * Builds the text report in memory and puts it on disk only when it is complete, appends summary
 * lines to the CSV, and copies the finished report to a chosen folder. A ReportErrori takes a
 * header, then sections, and ends in scrivo or abbandono; the functions that compose header,
 * section and CSV line only return strings. Header and CSV values come from the global
 * identification and configuration, so those must be filled beforehand. Disk failures are carried
 * as errno values, which are zeroed before the work and read straight after the failing call.
 */
#include "diagnostics/fault_report.h"

#include "ident/configuration.h"
#include "ident/identification.h"
#include "platform/files.h"
#include "platform/leftovers.h"
#include "platform/text_codec.h"
#include "shell/conversions.h"
#include "shell/disk_fault.h"
#include "shell/file_utils.h"
#include "shell/language.h"
#include "shell/program.h"

#include <QDir>
#include <QTemporaryFile>
#include <cmath>
#include <cerrno>
#include <system_error>

namespace gasecu {

namespace fs = std::filesystem;

namespace {

const QString Crlf = QStringLiteral("\r\n");

QString etichetta(int k)
{
    return LeggoTestoLingua(QStringLiteral("VISINF"), QStringLiteral("LABINFC.") + QString::number(k));
}
QString dfg(const QString& chiave)
{
    return LeggoTestoLingua(QStringLiteral("Diagnostica"), chiave, QStringLiteral(".DFG"));
}
QString voce(int k, const QString& valore) { return etichetta(k) + QStringLiteral(" : ") + valore + Crlf; }

// A number as the report always printed it: a blank for the plus sign, one after.
QString numeroStampato(double v)
{
    // The sign is added apart from the digits, so they are formatted from the absolute value: 4
    // prints as " 4 " and -4 as "-4 ".
    const QString cifre = FormattoNumero(std::abs(v), "#0");
    return (v < 0 ? QStringLiteral("-") : QStringLiteral(" ")) + cifre + QLatin1Char(' ');
}

// Whole file through a temporary file and a rename; the folder is made first.
bool scrivoIntero(const fs::path& file, const QByteArray& contenuto, QString* errore)
{
    if (!CreoCartella(file.parent_path())) {
        if (errore)
            *errore = QStringLiteral("cannot create the folder");
        return false;
    }
    return writeFileWhole(file, contenuto, errore);
}

const QByteArray Bom = QByteArrayLiteral("\xEF\xBB\xBF");

// The CSV grows by one line a press; it is rewritten whole each time, as UTF-8
// behind its byte order mark.
bool aggiungoCSV(const fs::path& file, const QString& testo, QString* errore)
{
    QString contenuto;
    std::error_code ec;
    if (fs::exists(file, ec)) {
        // An old file that cannot be read stops the append. Going on with empty contents would
        // replace all the earlier lines with the new one.
        auto vecchio = readFileWhole(file, errore);
        if (!vecchio)
            return false;
        // The mark comes off before decoding and is put back once on writing, so the file keeps a
        // single mark however many lines are appended.
        if (vecchio->startsWith(Bom))
            vecchio->remove(0, Bom.size());
        contenuto = decodeTextFile(*vecchio);
    }
    contenuto += testo;
    return scrivoIntero(file, Bom + contenuto.toUtf8(), errore);
}

// An ECU text in a CSV field: the separator and line ends would split the line.
QString campoCSV(QString t)
{
    // Characters are replaced one for one, so a field already cut to a fixed width keeps that
    // width: "A;B" becomes "A B".
    for (QChar& c : t)
        if (c == QLatin1Char(';') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    return t;
}

} // namespace

fs::path CartellaReport() { return resolveNoCase(CartellaProgramma, {QStringLiteral("ARCHIVI"), QStringLiteral("DIR_ERRORI")}); }
fs::path PercorsoReport() { return CartellaReport() / "DIAGNOSTIC_REPORT.TXT"; }
fs::path PercorsoCSV()
{
    return resolveNoCase(CartellaProgramma, {QStringLiteral("ARCHIVI"), QStringLiteral("DIR_CSV"), QStringLiteral("DIAGNOSTIC_REPORT.CSV")});
}
QString TestoPercorso(const fs::path& p) { return QDir::toNativeSeparators(QString::fromStdString(p.string())); }

// The numbers given to voce are keys of the label texts, not positions. 7, 13 and 16 are not
// printed, and 17 and 18 stand between 4 and 5, so the order of the calls is the order in the
// report.
QString TestataReport(int annunciati, const QDate& oggi)
{
    const auto& id = IdentificazioneCentralina;
    const auto& cfg = ConfigurazioneCentralina;
    QString t = oggi.toString(QStringLiteral("dd/MM/yyyy")) + Crlf + Crlf;
    t += voce(0, CampoFisso(id.CodiceCentralina, 14));
    t += voce(1, cfg.TipoCentralina);
    t += voce(2, numeroStampato(cfg.NumeroCilindri));
    t += voce(3, CampoFisso(id.CodiceCaricatore, 11));
    t += voce(4, CampoFisso(id.CodiceSoftware, 11) + QLatin1Char(' ') + CampoFisso(id.VersioneBeta, 6));
    if (cfg.ha(CapacitaFamiglia::SoftwareVariatore)) {
        t += voce(17, CampoFisso(id.VersioneBetaCaricatoreTap, 5));
        t += voce(18, CampoFisso(id.CodiceSoftwareTap, 11) + QLatin1Char(' ') + CampoFisso(id.VersioneBetaSoftwareTap, 5));
    }
    t += voce(5, CampoFisso(id.NumeroIdentificazione2, 5));
    t += voce(6, CampoFisso(id.NumeroIdentificazione1, 8));
    t += voce(8, CampoFisso(id.DataProgrammazione, 10));
    t += voce(9, CampoFisso(id.SecondaData, 10));
    t += voce(10, CampoFisso(id.CodiceTester, 10) + QLatin1Char(' ') + DescrizioneFile());
    t += voce(11, CampoFisso(id.NumeroSerie, 11));
    t += voce(12, CampoFisso(id.SuffissoSerie, 4));
    t += voce(14, FormattoMinuti(id.ContatoreMinuti1));
    t += voce(15, FormattoMinuti(id.ContatoreMinuti2));
    t += Crlf;
    t += dfg(QStringLiteral("LABDIA.0")) + QStringLiteral(" = ") + FormattoNumero(annunciati, "#0") + Crlf;
    return t;
}

// Each section brings its own blank line and rule of 80 dashes in front, so sections can be
// appended one after another with nothing put between them.
QString SezioneReport(const QString& codice, const TestiErrore& testi, const QString& descrizione,
                      const QString& contesto)
{
    QString t = Crlf + QString(80, QLatin1Char('-')) + Crlf;
    t += codice.toUpper() + QStringLiteral(" - ") + testi.Nome.toUpper() + Crlf;
    t += dfg(QStringLiteral("MAPPAERRORI.2")) + QStringLiteral(" = ") + testi.TipoErrore + Crlf;
    t += dfg(QStringLiteral("MAPPAERRORI.3")) + QStringLiteral(" = ") + testi.TestoStato + Crlf;
    t += Crlf;
    t += QStringLiteral("- ") + dfg(QStringLiteral("INTERVENTO.CAPTION")) + Crlf;
    t += descrizione + Crlf;
    t += QStringLiteral("- ") + dfg(QStringLiteral("CONTESTOASSOCIATO.CAPTION")) + Crlf;
    t += contesto + Crlf;
    return t;
}

// Drops any report under way, tries the place, and only then starts the new one. inCorso_ is set
// last, so after a refusal AggiungoSezioneReport ignores what it is given and scrivo writes
// nothing.
bool ReportErrori::ScrivoTestataReport(const QString& testata)
{
    abbandono();
    // Told now, not after every code has been read: the file's place takes a file.
    const fs::path file = PercorsoReport();
    std::error_code ec;
    // A stale errno from earlier work would be told as the cause. Zero after a failure means the
    // call left no reason, and EACCES stands in for it.
    errno = 0;
    if (!CreoCartella(file.parent_path())) {
        causa_ = errno ? errno : EACCES;
        return false;
    }
    // The trial file below would still open beside a folder of this name, but the rename at the
    // end could not replace the folder with a file.
    if (fs::is_directory(file, ec)) {
        causa_ = EISDIR;
        return false;
    }
    // The trial file is made in the report's own folder, because that is where the real temporary
    // file will go. QTemporaryFile deletes it when the function returns, so the trial leaves
    // nothing behind.
    QTemporaryFile prova(TestoPercorso(fs::path(temporaryTemplate(file.parent_path(), "DIAGNOSTIC_REPORT.TXT"))));
    if (!prova.open()) {
        causa_ = errno ? errno : EACCES;
        return false;
    }
    testo_ = testata;
    inCorso_ = true;
    return true;
}

// Sections that arrive with no report under way are dropped, so callers need not ask first.
void ReportErrori::AggiungoSezioneReport(const QString& sezione)
{
    if (inCorso_)
        testo_ += sezione;
}

bool ReportErrori::scrivo(QString* errore)
{
    // With no report under way scrivoIntero is not called and errno stays 0, so the result is
    // false with EIO as the cause.
    errno = 0;
    const bool ok = inCorso_ && scrivoIntero(PercorsoReport(), testo_.toUtf8(), errore);
    if (!ok)
        causa_ = errno ? errno : EIO;
    // Comes after errno has been read, so that clearing the report cannot disturb the cause.
    abbandono();
    return ok;
}

// Returns the state from before the call, which lets a caller tell an interrupted report from none
// at all. causa_ is left alone, so it can still be asked after scrivo has ended the report.
bool ReportErrori::abbandono()
{
    const bool era = inCorso_;
    inCorso_ = false;
    testo_.clear();
    return era;
}

// The first 25 columns are fixed and the codes follow from column 26. The entries holding a single
// blank keep their columns in place; removing one would shift all that comes after it.
QString RigaCSV(const QStringList& codici, const QString& numeroErrori, const QDate& oggi)
{
    const auto& id = IdentificazioneCentralina;
    const auto& cfg = ConfigurazioneCentralina;
    auto fisso = [](const QString& t, int n) { return campoCSV(CampoFisso(t, n)); };
    QStringList c{
        QStringLiteral(" "),
        fisso(id.CodiceCentralina, 14),
        campoCSV(cfg.TipoCentralina),
        QString::number(cfg.NumeroCilindri),
        fisso(id.CodiceCaricatore, 11),
        fisso(id.VersioneBeta, 6),
        fisso(id.NumeroIdentificazione2, 5),
        fisso(id.NumeroIdentificazione1, 8),
        fisso(id.DataProgrammazione, 10),
        fisso(id.SecondaData, 10),
        fisso(id.CodiceTester, 10),
        fisso(id.NumeroSerie, 11),
        fisso(id.SuffissoSerie, 4),
        fisso(id.CodiceAggiuntivo, 5),
        FormattoMinuti(id.ContatoreMinuti1),
        FormattoMinuti(id.ContatoreMinuti2),
        FormattoNumero(id.Contatore3, "#0") + QLatin1Char('/') + FormattoNumero(id.Contatore4, "#0"),
        fisso(id.CodiceCaricatoreTap, 11),
        fisso(id.CodiceSoftwareTap, 11),
        fisso(id.VersioneBetaSoftwareTap, 5),
        oggi.toString(QStringLiteral("dd/MM/yyyy")),
        QStringLiteral(" "),
        QStringLiteral(" "),
        QStringLiteral(" "),
        campoCSV(numeroErrori),
    };
    for (const QString& codice : codici)
        c << campoCSV(codice) + QLatin1Char(' ');
    // The line also ends with a separator: two codes close it as "P0100 ;P0200 ;", and with no
    // codes it ends right after the count.
    return c.join(QLatin1Char(';')) + QLatin1Char(';');
}

bool AggiungoRigaCSV(const QString& riga, QString* errore)
{
    return aggiungoCSV(PercorsoCSV(), riga + Crlf, errore);
}

// ---- export ------------------------------------------------------------------

QString EsitoEsportazione::sezione() const
{
    // Numbered disk errors take their text from the general error section, the other outcomes from
    // the export's own.
    if (tipo == Nulla)
        return {};
    return tipo == ErroreFile ? QStringLiteral("ERRORI_GENERICI") : QStringLiteral("EsportaReport");
}

// ErroreFile builds its key from the number, so 61 gives "ERRORE.61". AltroErrore leaves the
// switch and takes the general failure text at the end.
QString EsitoEsportazione::chiave() const
{
    switch (tipo) {
    case Nulla:
        return {};
    case Fatto:
        return QStringLiteral("SEGNALAZIONE.0");
    case CartellaNonValida:
        return QStringLiteral("SEGNALAZIONE.1");
    case NessunReport:
        return QStringLiteral("SEGNALAZIONE.4");
    case ErroreFile:
        return QStringLiteral("ERRORE.") + QString::number(numeroErrore);
    case AltroErrore:
        break;
    }
    return QStringLiteral("SEGNALAZIONE.3");
}

QString EsitoEsportazione::testo() const
{
    if (tipo == Nulla)
        return {};
    const QString t = LeggoTestoLingua(sezione(), chiave());
    return tipo == AltroErrore ? TestoConCausaDisco(t, causa) : t;
}

// The pieces around the placeholder are trimmed and joined again with one blank, so spacing in the
// language text does not matter: "Copy  XXX  now" gives "Copy <path> now". A text without the
// placeholder is shown unchanged.
QString TestoInizioEsportazione()
{
    const QString t = LeggoTestoLingua(QStringLiteral("EsportaReport"), QStringLiteral("SEGNALAZIONE.2"));
    const int x = t.indexOf(QStringLiteral("XXX"), 0, Qt::CaseInsensitive);
    if (x < 0)
        return t;
    return t.left(x).trimmed() + QLatin1Char(' ') + TestoPercorso(PercorsoReport()).trimmed() + QLatin1Char(' ')
        + t.mid(x + 3).trimmed();
}

namespace {

// One spelling of a folder: absolute, without "." or "..", links resolved as far
// as the folders exist, no trailing separator.
fs::path forma(const fs::path& p)
{
    // weakly_canonical accepts a path whose last folders do not exist yet, as a typed destination
    // may. If it fails, the path is only tidied as text, with links left unresolved.
    std::error_code ec;
    fs::path r = fs::weakly_canonical(fs::absolute(p, ec), ec);
    if (ec)
        r = fs::absolute(p, ec).lexically_normal();
    QString s = QString::fromStdString(r.string());
    // The size test keeps the root "/" from being cut down to an empty path.
    while (s.size() > 1 && s.endsWith(QLatin1Char('/')))
        s.chop(1);
    return fs::path(s.toStdString());
}

// When both folders exist, the file system is asked first, which also recognises one folder
// reached by two routes. The comparison of names covers a folder that does not exist yet and
// spellings that differ only in case; such a pair counts as one folder even where the file system
// keeps them apart.
bool stessaCartella(const fs::path& a, const fs::path& b)
{
    std::error_code ec;
    if (fs::exists(a, ec) && fs::exists(b, ec) && fs::equivalent(a, b, ec))
        return true;
    // Names in the program's data are told apart without regard to case.
    return QString::fromStdString(forma(a).string()).compare(QString::fromStdString(forma(b).string()), Qt::CaseInsensitive) == 0;
}

// An errno of 0 becomes EIO, so a failure always carries a cause. If NumeroErroreDisco has no
// number for it, the outcome is AltroErrore, whose text names the cause instead.
EsitoEsportazione erroreDa(int causa)
{
    EsitoEsportazione e;
    e.causa = causa ? causa : EIO;
    e.numeroErrore = NumeroErroreDisco(e.causa);
    e.tipo = e.numeroErrore ? EsitoEsportazione::ErroreFile : EsitoEsportazione::AltroErrore;
    return e;
}

} // namespace

// The checks run from the cheapest to the one that writes, and each has its own outcome. An empty
// destination returns Nulla before any folder is made, so there is no message to show.
EsitoEsportazione EsportoReport(const QString& destinazione)
{
    EsitoEsportazione esito;
    const QString testo = destinazione.trimmed();
    if (testo.isEmpty())
        return esito;
    const fs::path cartella(testo.toStdString());
    const fs::path sorgente = PercorsoReport();
    // Before anything is touched: a copy onto the report itself would lose it.
    if (stessaCartella(cartella, CartellaReport())) {
        esito.tipo = EsitoEsportazione::CartellaNonValida;
        return esito;
    }
    if (!CreoCartella(cartella)) {
        esito.tipo = EsitoEsportazione::CartellaNonValida;
        return esito;
    }
    std::error_code ec;
    if (!fs::is_regular_file(sorgente, ec)) {
        esito.tipo = EsitoEsportazione::NessunReport;
        return esito;
    }
    const fs::path destino = cartella / "DIAGNOSTIC_REPORT.TXT";
    // The folders can differ while the file in the destination is a link to the report itself.
    // Writing there is refused for the same reason as the folder check above.
    if (fs::exists(destino, ec) && fs::equivalent(destino, sorgente, ec)) {
        esito.tipo = EsitoEsportazione::CartellaNonValida;
        return esito;
    }
    // what an interrupted export left beside the copy goes first
    removeLeftoversOf(destino);
    // Zeroed after the leftovers are removed, so that a failure in that clean-up is not told as
    // the cause of the copy's.
    errno = 0;
    const auto contenuto = readFileWhole(sorgente);
    if (!contenuto || !writeFileWhole(destino, *contenuto))
        return erroreDa(errno);
    esito.tipo = EsitoEsportazione::Fatto;
    return esito;
}

} // namespace gasecu
