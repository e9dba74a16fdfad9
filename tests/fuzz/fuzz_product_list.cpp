// A product list of any content: the software it names for each ECU code is
// read, and what a page would offer is only ever a plain name of a file in
// the software folder; never a crash.
#include "fuzz_common.h"
#include "platform/ini_profile.h"
#include "reprogram/software_id.h"

using namespace gasecu;
using namespace gasecu::fuzz;

namespace {

// Feeds a product list of any bytes to its readers, beside four small software files, and checks
// where the names they return lead. Names read for a code may be refused by FileInCartella, while
// names offered to a page must resolve to a path directly in the software folder.
bool NelFolder(const std::filesystem::path& cartella, const QString& nome)
{
    const auto f = FileInCartella(cartella, nome);
    // A refused name passes, as it leads nowhere. The parent must equal the folder itself, so a
    // path to SOFTWARE/SUB/A.HEX fails although it lies below it.
    return !f || f->parent_path() == cartella;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path cartella = CartellaRam();
    SvuotoCartella(cartella);
    const std::filesystem::path software = cartella / "SOFTWARE";
    std::filesystem::create_directories(software);
    for (const char* nome : {"QKS01012001.HEX", "QKS01013001.HEX", "QKA01012001.HEX", "QKA01014001.HEX"})
        writeFileWhole(software / nome, QByteArrayLiteral("S0030000FC\r\n"));
    const std::filesystem::path file = cartella / "PRODOTTI_QKD.INI";
    if (!writeFileWhole(file, Dati(data, size)))
        return 0;
    QStringList codici = LeggoSezioni(file);
    // One fixed code is looked up even when the input holds no section, so the loop never runs
    // empty.
    codici << QStringLiteral("41260001");
    for (const QString& codice : codici) {
        const SoftwareProdotto p = LeggoSoftwareProdotto(file, codice);
        if (!NelFolder(software, p.standard))
            Violazione("a product list's name leads out of the software folder");
        for (const QString& v : p.versioni)
            if (!NelFolder(software, v))
                Violazione("a product list's name leads out of the software folder");
    }
    QStringList elenco;
    for (const QString& id : {QStringLiteral("QKA01012001"), QStringLiteral("QKA01013001")})
        for (bool soloNuovi : {false, true}) {
            // The same list is passed to all four calls, two identifications by two flag values,
            // and checked after each.
            CaricoElencoSoftwareQKA(elenco, file, software, QStringLiteral("QKA"), id, soloNuovi);
            for (const QString& v : elenco) {
                const auto f = FileInCartella(software, v);
                if (!f || f->parent_path() != software)
                    Violazione("a software offered that is no file of the software folder");
            }
        }
    return 0;
}
