/*
 * Builds, checks and edits the map image file, and resets the state kept about maps.
 * CreoImmagineMappa turns the words read into text records. LeggoFileImmagineMappa checks the
 * layout of a whole file, and both single-record functions go through it before they hand the
 * bytes to ImmagineMappaInMemoria.
 */
#include "mapfiles/map_image.h"

#include "mapfiles/map_record.h"
#include "platform/files.h"
#include "shell/conversions.h"
#include "platform/ini_profile.h"
#include "shell/editions.h"
#include "shell/program.h"
#include "shell/settings.h"

#include <stdexcept>
#include <utility>

namespace gasecu {

void AzzeroStatoMappe()
{
    ModoFile = false;
    MappeLette = false;
    RichiestaLetturaMappa = false;
    UltimiPercorsi = UltimiPercorsiT{};
    UltimaMappaSalvata.clear();
    SwVariatoreScelto.clear();
    // Without a program folder only the state in memory is reset.
    if (CartellaProgramma.empty())
        return;
    AzzeroUltimiPercorsi();
}

std::filesystem::path PercorsoImmagineMappa() { return CartellaProgramma / NomeFileImmagineMappa.toStdString(); }
std::filesystem::path PercorsoDiagnosiMappa() { return CartellaProgramma / NomeFileDiagnosiMappa.toStdString(); }

QByteArray TestoRecordMappa(long long v)
{
    const auto testo = FormattoValoreMappa(double(v));
    // Six characters cannot hold it; writing a cut number would corrupt the image.
    if (!testo)
        throw std::out_of_range("map record value");
    return testo->toLatin1();
}

long long ValoreParolaMappa(int record, std::uint16_t parola)
{
    // Records 481 to 483 hold enable bits, where bit 15 stands for a code and not for a sign:
    // 0x8000 has to stay 32768 here.
    if (record >= 481 && record <= 492)
        return parola;
    return static_cast<long long>(ConvertoInConSegno16(parola));
}

QByteArray CreoImmagineMappa(const std::vector<std::uint16_t>& parole)
{
    QByteArray out;
    out.reserve(int(parole.size()) * LunghezzaRecordMappa);
    for (std::size_t i = 0; i < parole.size(); ++i) {
        // Records count from 1: parole[0] makes record 1, and parole[1], the word of record 2, is
        // passed over for the fixed zeros.
        const int record = int(i) + 1;
        out += record == 2 ? QByteArray("000000") : TestoRecordMappa(ValoreParolaMappa(record, parole[i]));
        out += "\r\n";
    }
    return out;
}

double ValoreTestoRecord(const QByteArray& sei) { return LeggoValoreMappa(QString::fromLatin1(sei)); }

std::optional<QByteArray> LeggoFileImmagineMappa(const std::filesystem::path& file, QString* errore)
{
    auto dati = readFileWhole(file, errore);
    if (!dati)
        return std::nullopt;
    // An empty file passes as an image of zero records; one of 12 bytes is refused.
    if (dati->size() % LunghezzaRecordMappa != 0) {
        if (errore)
            *errore = QStringLiteral("not a whole number of records");
        return std::nullopt;
    }
    // The length check above keeps i + 7 inside the data. Only the line ends are checked: the six
    // value characters are not looked at here.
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
    if (!dati)
        return std::nullopt;
    // A record number outside the image also gives nullopt, but leaves errore alone, which only
    // the file read receives.
    return ImmagineMappaInMemoria(std::move(*dati)).valore(record);
}

bool ScrivoRecordMappa(const std::filesystem::path& file, int record, const QByteArray& sei, QString* errore)
{
    auto dati = LeggoFileImmagineMappa(file, errore);
    if (!dati)
        return false;
    ImmagineMappaInMemoria immagine(std::move(*dati));
    // The order matters: a record or text that is refused stops here, before the file is written.
    return immagine.scrivoTesto(record, sei) && writeFileWhole(file, immagine.dati(), errore);
}

} // namespace gasecu
