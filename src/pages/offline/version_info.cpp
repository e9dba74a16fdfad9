/*
 * Collects what the version page shows, from two sources. VisInfVerDati opens the sensor database,
 * reads one row and closes it again. ListaSoftware first has SoftwareInProdottiINI rewrite the
 * list file from the product list, then reads that file back and keeps the names found in the
 * software folder.
 */
#include "pages/offline/version_info.h"

#include "platform/files.h"
#include "reprogram/software_id.h"
#include "sensordb/sensor_database.h"
#include "shell/editions.h"
#include "shell/file_utils.h"
#include "shell/program.h"

#include <QDate>
#include <QFile>

namespace gasecu {

namespace fs = std::filesystem;

namespace {

const QString NomeElenco = QStringLiteral("ELENCOS19PROD.TXT");

fs::path cartellaSoftware() { return resolveNoCase(CartellaProgramma, {CartellaSoftware}); }

QStringList righe(const QByteArray& dati)
{
    // Splitting at "\n" and dropping one "\r" takes both line endings; a final newline yields one
    // more, empty, line, which the callers must skip.
    QStringList r = QString::fromLatin1(dati).split(QLatin1Char('\n'));
    for (QString& s : r)
        if (s.endsWith(QLatin1Char('\r')))
            s.chop(1);
    return r;
}

} // namespace

VersioneDati VisInfVerDati()
{
    VersioneDati v;
    if (!AproDatabaseSensori(CartellaProgramma, NomiFileEdizione.NomeDatabaseSensori)) {
        ChiudoDatabaseSensori();
        return v;
    }
    QSqlQuery q = DatabaseSensori->query(QStringLiteral("SELECT Ver_Dati, Data_Agg FROM INFORMAZIONI LIMIT 1"));
    if (q.isActive() && q.next()) {
        v.versione = q.value(0).isNull() ? QString() : q.value(0).toString();
        // The first ten characters are tried as an ISO date: "2020-03-05 00:00:00" gives
        // "05/03/2020". Otherwise the driver's own conversion is tried, and failing that the date
        // stays blank.
        const QString testo = q.value(1).toString().trimmed();
        QDate d = QDate::fromString(testo.left(10), Qt::ISODate);
        if (!d.isValid())
            d = q.value(1).toDate();
        v.data = d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
    }
    // Lets go of the result before the database closes, since a live query still refers to its
    // connection.
    q = QSqlQuery();
    ChiudoDatabaseSensori();
    return v;
}

bool SoftwareInProdottiINI()
{
    const auto ini = findEntryNoCase(CartellaProgramma, NomiFileEdizione.NomeFileProdotti);
    if (!ini || !fs::is_regular_file(*ini))
        return false;
    const auto dati = readFileWhole(*ini);
    if (!dati)
        return false;
    QByteArray elenco;
    for (const QString& grezza : righe(*dati)) {
        const QString r = grezza.trimmed();
        if (r.isEmpty() || r.startsWith(QLatin1Char('\'')) || r.startsWith(QLatin1Char('[')))
            continue;
        // The first "=" divides the line, so "A=B=C" yields "B=C"; lines without a value are
        // passed over.
        const qsizetype uguale = r.indexOf(QLatin1Char('='));
        if (uguale < 0 || uguale == r.size() - 1)
            continue;
        elenco += r.mid(uguale + 1).toLatin1() + "\r\n";
    }
    const fs::path file = cartellaSoftware() / NomeElenco.toStdString();
    if (elenco.isEmpty()) {
        // With the error code, a failed removal does not throw.
        std::error_code ec;
        fs::remove(file, ec);
        return false;
    }
    return writeFileWhole(file, elenco);
}

std::vector<RigaSoftware> ListaSoftware()
{
    std::vector<RigaSoftware> elenco;
    // The folder must be there before SoftwareInProdottiINI writes the list into it.
    CreoCartella(cartellaSoftware());
    if (!SoftwareInProdottiINI())
        return elenco;
    const auto dati = readFileWhole(cartellaSoftware() / NomeElenco.toStdString());
    if (!dati)
        return elenco;
    for (const QString& grezza : righe(*dati)) {
        const QString nome = grezza.trimmed();
        // Only a plain name of a file in SOFTWARE: a value naming another
        // folder is not shown.
        const auto file = FileInCartella(cartellaSoftware(), nome);
        if (!file)
            continue;
        // Cuts four characters, a dot and three letters: "ABC.S19" gives "ABC". Names of four
        // characters or fewer stay whole.
        const QString base = nome.size() > 4 ? nome.left(nome.size() - 4) : nome;
        const bool gia = std::any_of(elenco.begin(), elenco.end(), [&](const RigaSoftware& r) {
            return r.nome.trimmed().compare(base.trimmed(), Qt::CaseInsensitive) == 0;
        });
        if (gia)
            continue;
        RigaSoftware r{base, {}, {}, {}};
        const QString id = LeggoNomeSWDaIntestazione(*file);
        // "ABCDE123456" splits into "ABCDE", "123" and "456"; with an id of another length the
        // file is still listed, its parts blank.
        if (id.size() == 11) {
            r.id1 = id.left(5);
            r.id2 = id.mid(5, 3);
            r.id3 = id.mid(8, 3);
        }
        elenco.push_back(r);
    }
    return elenco;
}

} // namespace gasecu
