/*
 * Reads and replaces single records of a map image held in memory. Record numbers are checked with
 * ha before inizio turns them into byte offsets; leggo rests on valore, numero on testo and scrivo
 * on scrivoTesto. Changes stay in dati_ until the owner writes them out.
 */
#include "mapfiles/map_record.h"

#include "mapfiles/map_image.h"
#include "shell/conversions.h"

#include <system_error>
#include <utility>

namespace gasecu {

namespace {
// Record 1 starts at byte 0 and record 3 at byte 16. The number is not checked here, so callers
// test it with ha first.
qsizetype inizio(int record) { return qsizetype(record - 1) * LunghezzaRecordMappa; }
} // namespace

std::optional<ImmagineMappaInMemoria> ImmagineMappaInMemoria::apro(const std::filesystem::path& file, QString* errore)
{
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return std::nullopt;
    std::optional<QByteArray> dati = LeggoFileImmagineMappa(file, errore);
    if (!dati)
        return std::nullopt;
    return ImmagineMappaInMemoria(std::move(*dati));
}

int ImmagineMappaInMemoria::numeroRecord() const { return int(dati_.size() / LunghezzaRecordMappa); }

double ImmagineMappaInMemoria::leggo(int record) const { return valore(record).value_or(0); }

std::optional<double> ImmagineMappaInMemoria::valore(int record) const
{
    if (!ha(record))
        return std::nullopt;
    return ValoreTestoRecord(dati_.mid(inizio(record), 6));
}

std::optional<double> ImmagineMappaInMemoria::numero(int record) const
{
    const std::optional<QString> intero = testo(record);
    // An unclean text comes back empty from testo; returning nullopt keeps it apart from a true 0,
    // which valore cannot do.
    if (!intero || intero->isEmpty())
        return std::nullopt;
    return ConvertoTestoInNumero(*intero);
}

std::optional<QString> ImmagineMappaInMemoria::testo(int record) const
{
    if (!ha(record))
        return std::nullopt;
    return PuliscoTestoIntero(QString::fromLatin1(dati_.mid(inizio(record), 6)));
}

bool ImmagineMappaInMemoria::scrivo(int record, double valore)
{
    const std::optional<QString> testo = FormattoValoreMappa(valore);
    return testo && scrivoTesto(record, testo->toLatin1());
}

bool ImmagineMappaInMemoria::scrivoTesto(int record, const QByteArray& sei)
{
    if (!ha(record) || sei.size() != 6)
        return false;
    // Six characters replace six, so the line end and the offsets of the later records do not
    // move.
    dati_.replace(inizio(record), 6, sei);
    return true;
}

} // namespace gasecu
