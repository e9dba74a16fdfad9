/*
 * Records are fixed-length slices of one byte array, counted from 1. apro fills the array, leggo
 * and scrivo work on it in memory, and nothing reaches the disk before salvo.
 */
#include "pages/changeover/map_records.h"

#include "mapfiles/map_image.h"
#include "platform/files.h"
#include "shell/conversions.h"

namespace gasecu::commutazione {

std::optional<RecordImmagine> RecordImmagine::apro(const std::filesystem::path& file, QString* errore)
{
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return std::nullopt;
    std::optional<QByteArray> dati = LeggoFileImmagineMappa(file, errore);
    if (!dati)
        return std::nullopt;
    RecordImmagine r;
    r.file_ = file;
    r.dati_ = std::move(*dati);
    return r;
}

bool RecordImmagine::ha(int record) const
{
    // The record must lie whole within the data, so a cut-off last one counts as missing.
    return record >= 1 && qsizetype(record) * LunghezzaRecordMappa <= dati_.size();
}

std::optional<double> RecordImmagine::leggo(int record) const
{
    if (!ha(record))
        return std::nullopt;
    return ValoreTestoRecord(dati_.mid(qsizetype(record - 1) * LunghezzaRecordMappa, 6));
}

bool RecordImmagine::scrivo(int record, double valore)
{
    const std::optional<QString> t = FormattoValoreMappa(valore);
    if (!ha(record) || !t)
        return false;
    // Six bytes are replaced where they stand, so the records after this one keep their offsets.
    dati_.replace(qsizetype(record - 1) * LunghezzaRecordMappa, 6, t->toLatin1());
    return true;
}

bool RecordImmagine::salvo(QString* errore) const { return writeFileWhole(file_, dati_, errore); }

} // namespace gasecu::commutazione
