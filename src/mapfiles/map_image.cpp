#include "mapfiles/map_image.h"

#include "platform/files.h"
#include "shell/program.h"

namespace gasecu {

std::filesystem::path PercorsoImmagineMappa() { return CartellaProgramma / NomeFileImmagineMappa.toStdString(); }
std::filesystem::path PercorsoDiagnosiMappa() { return CartellaProgramma / NomeFileDiagnosiMappa.toStdString(); }

QByteArray TestoRecordMappa(long long v)
{
    if (v >= 0)
        return QByteArray::number(v).rightJustified(6, '0', true).right(6);
    QByteArray cifre = QByteArray::number(-v);
    cifre = QByteArray("00000").append(cifre).right(5);
    return QByteArray("-").append(cifre);
}

long long ValoreParolaMappa(int record, std::uint16_t parola)
{
    if (record >= 481 && record <= 492)
        return parola;
    return parola >= 0x8000 ? static_cast<long long>(parola) - 65536 : parola;
}

QByteArray CreoImmagineMappa(const std::vector<std::uint16_t>& parole)
{
    QByteArray out;
    out.reserve(int(parole.size()) * LunghezzaRecordMappa);
    for (std::size_t i = 0; i < parole.size(); ++i) {
        const int record = int(i) + 1;
        out += record == 2 ? QByteArray("000000") : TestoRecordMappa(ValoreParolaMappa(record, parole[i]));
        out += "\r\n";
    }
    return out;
}

double ValoreTestoRecord(const QByteArray& sei)
{
    QByteArray cifre;
    bool meno = false;
    for (char c : sei) {
        if (c >= '0' && c <= '9')
            cifre += c;
        else if (c == '-' && !meno)
            meno = true;
        else
            return 0;
    }
    if (cifre.isEmpty())
        return 0;
    const double v = cifre.toDouble();
    return meno ? -v : v;
}

std::optional<QByteArray> LeggoFileImmagineMappa(const std::filesystem::path& file, QString* errore)
{
    auto dati = readFileWhole(file, errore);
    if (!dati)
        return std::nullopt;
    if (dati->size() % LunghezzaRecordMappa != 0) {
        if (errore)
            *errore = QStringLiteral("not a whole number of records");
        return std::nullopt;
    }
    for (qsizetype i = 0; i < dati->size(); i += LunghezzaRecordMappa)
        if (dati->at(i + 6) != '\r' || dati->at(i + 7) != '\n') {
            if (errore)
                *errore = QStringLiteral("record without its line end");
            return std::nullopt;
        }
    return dati;
}

std::optional<double> LeggoRecordMappa(const std::filesystem::path& file, int record, QString* errore)
{
    auto dati = LeggoFileImmagineMappa(file, errore);
    if (!dati || record < 1 || qsizetype(record) * LunghezzaRecordMappa > dati->size())
        return std::nullopt;
    return ValoreTestoRecord(dati->mid(qsizetype(record - 1) * LunghezzaRecordMappa, 6));
}

bool ScrivoRecordMappa(const std::filesystem::path& file, int record, const QByteArray& sei, QString* errore)
{
    auto dati = LeggoFileImmagineMappa(file, errore);
    if (!dati || sei.size() != 6 || record < 1 || qsizetype(record) * LunghezzaRecordMappa > dati->size())
        return false;
    dati->replace(qsizetype(record - 1) * LunghezzaRecordMappa, 6, sei);
    return writeFileWhole(file, *dati, errore);
}

} // namespace gasecu
