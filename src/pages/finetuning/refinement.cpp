/*
 * Turns operating points into fixed-length text records and back, sorts live samples by fuel, and
 * recalculates gas points for plotting. Points wait in a ListaPuntiAff until SalvoPuntiAff appends
 * them to their file, and LeggoPuntiAff reads them back. The functions keep no state of their own:
 * the list, the models and the paths come from the caller.
 */
#include "pages/finetuning/refinement.h"

#include "platform/files.h"
#include "shell/conversions.h"
#include "shell/program.h"

#include <algorithm>

namespace gasecu {

namespace {
QByteArray Campo(double v)
{
    return FormattoInLarghezza(v, "#0.000", 10, QLatin1Char(SeparatoreDecimale)).toLatin1();
}
} // namespace

// Two fields of 10 and the line end make the 22 bytes that LeggoPuntiAff counts on; changing a
// width here breaks its fixed offsets.
QByteArray RecordPuntoAff(double x, double y) { return Campo(x) + Campo(y) + "\r\n"; }

std::optional<std::vector<PuntoAff>> LeggoPuntiAff(const QByteArray& dati)
{
    std::vector<PuntoAff> punti;
    // Integer division drops a partial tail: 50 bytes give 2 records and leave 6 unread.
    const qsizetype n = dati.size() / LunghezzaRecordPunto;
    punti.reserve(std::size_t(n));
    for (qsizetype r = 0; r < n; ++r) {
        const QByteArray riga = dati.mid(r * LunghezzaRecordPunto, LunghezzaRecordPunto);
        if (riga.at(20) != '\r' || riga.at(21) != '\n')
            return std::nullopt;
        // a point too large for its field was written as a mark: it is no point
        if (riga.left(20).contains(char(SegnoFuoriLarghezza.unicode())))
            continue;
        punti.emplace_back(ConvertoTestoInNumero(QString::fromLatin1(riga.left(10))),
                           ConvertoTestoInNumero(QString::fromLatin1(riga.mid(10, 10))));
    }
    return punti;
}

bool SalvoPuntiAff(ListaPuntiAff& lista, const std::filesystem::path& file, QString* errore)
{
    if (lista.pendenti < 0)
        return true;
    QByteArray dati;
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) {
        auto letti = readFileWhole(file, errore);
        if (!letti)
            return false;
        dati = *letti;
        // a partial record left by another program stays out of the new lines
        dati.truncate(dati.size() - dati.size() % LunghezzaRecordPunto);
    }
    // pendenti is an index, not a count, so the loop includes it: 0 means one point.
    for (int i = 0; i <= lista.pendenti; ++i)
        dati += RecordPuntoAff(lista.punti[std::size_t(i)].first, lista.punti[std::size_t(i)].second);
    if (!writeFileWhole(file, dati, errore))
        return false;
    // Emptied only after the write succeeded, so a failed save can be repeated without losing
    // points.
    lista.pendenti = -1;
    return true;
}

bool CopioFilePunti(const std::filesystem::path& da, const std::filesystem::path& a, QString* errore)
{
    std::error_code ec;
    if (!std::filesystem::exists(da, ec) || std::filesystem::file_size(da, ec) == 0)
        return true;
    const auto dati = readFileWhole(da, errore);
    return dati && writeFileWhole(a, *dati, errore);
}

PuntoVivo ClassificoPunto(std::optional<double> qb, std::optional<double> toninjb, std::optional<double> map,
                          std::optional<double> statoAlim, double m, double q)
{
    PuntoVivo p;
    std::optional<double> y;
    // QB is preferred and taken back through the model: 5 with q = 1 and m = 2 gives 2. M at 0
    // falls back to the injector time.
    if (qb && m != 0)
        y = (*qb - q) / m;
    else if (toninjb)
        y = *toninjb;
    if (!y || !map || !statoAlim)
        return p;
    p.punto = {*map, *y};
    // A state between 21 and 192 leaves the kind at Nessuno, although the coordinates are filled
    // in.
    if (*statoAlim <= 21)
        p.tipo = TipoPunto::Benzina;
    else if (*statoAlim >= 192)
        p.tipo = TipoPunto::Gas;
    return p;
}

double ValoreGasAff(double y, const IstantaneaAff& s)
{
    if (s.fattore == 0)
        return 0;
    // With Q/M = 0.5, y = 4 and a factor of 1.2 this gives 4.5 / 1.2 - 0.5 = 3.25.
    return std::max(0.0, (s.rapporto + y) / s.fattore - s.rapporto);
}

std::optional<double> ValoreGasRidisegno(double y, double m0, double q0, double k, double m, double q)
{
    if (m == 0 || k == 0)
        return std::nullopt;
    // With m0 = 1, q0 = 0.5, y = 4 and k = 1, a current model of M = 2, Q = 0.5 gives (4.5 - 0.5)
    // / 2 = 2. If the model has not changed, the result equals that of ValoreGasAff.
    return std::max(0.0, ((m0 * y + q0) / k - q) / m);
}

} // namespace gasecu
