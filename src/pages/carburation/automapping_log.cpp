/*
 * Builds the mapping log's semicolon-separated text and holds it in memory until a flush. Rows are
 * formatted with their two error columns empty and buffered; a window's closing row gets those
 * columns filled in. The flush puts the phase number in front of each row and appends the whole
 * batch to the file.
 */
#include "pages/carburation/automapping_log.h"

#include "shell/conversions.h"

#include <QDebug>
#include <QFile>

namespace gasecu {

QString RigaAutomappatura(const CampiRigaAutomappatura& c)
{
    QString r;
    for (const QString* f : {&c.tempo, &c.statoIniettori, &c.tonInjB, &c.tonInjG, &c.tonObiettivo, &c.map,
                             &c.mapBenzina, &c.tonInjBBenzina, &c.m, &c.q, &c.c1, &c.c2, &c.deltaVE, &c.lambda1,
                             &c.qb, &c.tonInjBQB})
        r += *f + QLatin1Char(';');
    return r + QLatin1Char(';');
}

QString RigaChiusura(const QString& riga, double errore, double erroreApplicato)
{
    // With errors 0.05 and 0.02, "a;;" becomes "a;5;2": dropping one ";" keeps both values under
    // the header's last two columns.
    QString r = riga;
    if (r.endsWith(QLatin1Char(';')))
        r.chop(1);
    return r + FormattoNumero(errore * 100, "#0") + QLatin1Char(';') + FormattoNumero(erroreApplicato * 100, "#0");
}

bool RigheAutomappatura::accodo(const QString& riga)
{
    righe_ << riga;
    return righe_.size() >= Capacita;
}

bool RigheAutomappatura::scrivo(const std::filesystem::path& file, int fase)
{
    if (righe_.isEmpty())
        return true;
    std::error_code ec;
    const bool nuovo = !std::filesystem::exists(file, ec);
    QByteArray testo;
    if (nuovo)
        testo += "FASE;Tempo;Stato inj;TONInjB ist;TONInjG ist;TON obiettivo;MAP ist;"
                 "MAP Benzina;TONInjB Benzina;M;Q;C1;C2;DeltaVE;Lambda1;Qb;TONInjB_QB;"
                 "ErrMedio reale;ErrMedio appl.\r\n";
    const QString prefisso = FormattoNumero(fase, "#0") + QLatin1Char(';');
    for (const QString& r : righe_)
        testo += (prefisso + r).toLatin1() + "\r\n";
    // Emptied before the file is opened, so after a failure the same rows are not tried again and
    // the buffer cannot keep growing.
    righe_.clear();
    QFile f(QString::fromStdString(file.string()));
    if (!f.open(QIODevice::Append) || f.write(testo) != testo.size()) {
        qWarning().noquote() << "mapping log:" << f.errorString();
        return false;
    }
    return true;
}

} // namespace gasecu
