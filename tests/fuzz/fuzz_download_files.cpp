// Map, software and loader files as they may be found on disk: refused or
// accepted whole, and an accepted file never holds a line that would not fit a frame.
#include "fuzz_common.h"
#include "reprogram/download_files.h"
#include "reprogram/software_id.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace gasecu;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path cartella = fuzz::CartellaRam();
    fuzz::SvuotoCartella(cartella);
    const std::filesystem::path file = cartella / "F.FFG";
    writeFileWhole(file, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    for (const RegoleScarico& g : {RegoleMappa(), RegoleMappa(false), RegoleSoftware(), RegoleCaricatore()}) {
        const FormatoScarico f = g.formato;
        const EsitoFileScarico e = PreparoFileScarico(file, g);
        if (!e.file)
            continue;
        std::uint32_t dati = 0; // S2 data bytes of an accepted map
        for (qsizetype i = f == FormatoScarico::RigheS19 ? 0 : 1; i < e.file->righe.size(); ++i) {
            const QString& r = e.file->righe[i];
            const Bytes b = f == FormatoScarico::RigheS19 ? ConvertoRigaInByte(r) : ConvertoHexInByte(r);
            if (b.empty() || b.size() > MassimoByteRiga)
                std::abort();
            if (f == FormatoScarico::RigheS19 && r.startsWith(QLatin1String("S2")))
                dati += std::uint32_t(b.size()) - 7; // "S2", count, three address bytes, checksum
        }
        // an accepted map is the whole map, no byte more or less
        if (f == FormatoScarico::RigheS19 && dati != FineDatiMappa - IndirizzoMappa)
            std::abort();
    }
    LeggoIndirizziS19(file);
    LeggoNomeSWDaIntestazione(file);
    LeggoNomeSWDaS19(file);
    LeggoSecondoNomeSWDaS19(QString::fromStdString(file.string()));
    const std::filesystem::path ulp = cartella / "FILEULP.ULP";
    // the rewritten record at E0000 and the closing line are whole records too
    if (ConvertoS19InAppoggio(file, QString(), ulp, QStringLiteral("QKS01012001"), false, {})) {
        for (const QString& r : LeggoRighe(ulp).value_or(QStringList()))
            if (!RigaS19Valida(r))
                std::abort();
    }
    return 0;
}
