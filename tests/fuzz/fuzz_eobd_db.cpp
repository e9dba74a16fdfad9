// The EOBD database damaged in any way (patches over the sample file, or a
// SQLite file of its own): its PIDs handled or left unhandled, never a crash.
// The sample itself must always be usable.
#include "fuzz_common.h"
#include "obd/eobd_sample.h"
#include "obd/pid_table.h"
#include "shell/editions.h"
#include "shell/program.h"

using namespace gasecu;
using namespace gasecu::fuzz;

namespace {

const QByteArray& CampioneEOBD()
{
    static const QByteArray dati = CampioneCostruito(
        [](const std::filesystem::path& file) { return CreoDatabaseEOBDCampione(file, ScriptDati("eobd")); },
        "the sample EOBD database cannot be built");
    return dati;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool pronto = [] {
        LeggoEdizione(QString());
        CampioneEOBD();
        return true;
    }();
    (void)pronto;
    const std::filesystem::path cartella = CartellaRam();
    SvuotoCartella(cartella);
    CartellaProgramma = cartella;
    std::filesystem::create_directories(cartella / "SENSORI");
    writeFileWhole(cartella / "SENSORI" / NomiFileEdizione.NomeDatabaseEOBD.toStdString(),
                   FileRattoppato(CampioneEOBD(), data, size));
    const bool usato = InizializzoTabellaPID(cartella, NomiFileEdizione.NomeDatabaseEOBD);
    if (size == 0 && !usato)
        Violazione("the sample EOBD database cannot be used");
    // The bitmap of a 61 DC reply over the table just read.
    LeggoPIDSupportati(Bytes(data, data + std::min<std::size_t>(size, 16)));
    return 0;
}
