// The diagnostic database damaged in any way (patches over the sample file,
// or a SQLite file of its own): read into the diagnosis table or refused, the
// table's entries left within their bounds, and never a crash. The sample
// itself must always read.
#include "diagnostics/diagnosis_table.h"
#include "diagnostics/diagnostic_db.h"
#include "fuzz_common.h"
#include "sqlite_pool.h"
#include "shell/editions.h"
#include "shell/program.h"

using namespace gasecu;
using namespace gasecu::fuzz;

namespace {

const QByteArray& Campione()
{
    static const QByteArray dati = CampioneCostruito(
        [](const std::filesystem::path& file) { return CreoDatabaseDiagnostica(file, ScriptDati("diagdb")); },
        "the sample diagnostic database cannot be built");
    return dati;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool pronto = [] {
        if (!MemoriaSqliteInPool())
            Violazione("SQLite was started before its pools were given");
        LeggoEdizione(QString());
        Campione();
        return true;
    }();
    (void)pronto;
    const std::filesystem::path cartella = CartellaRam();
    SvuotoCartella(cartella);
    CartellaProgramma = cartella;
    std::filesystem::create_directories(cartella / "SENSORI");
    writeFileWhole(PercorsoDatabaseDiagnostica(), FileRattoppato(Campione(), data, size));
    // The table's defaults and then the database, as the program reads it: once
    // (reading it a second time only doubled the SQL work of each input).
    const bool letto = InizializzoTabellaDiagnosi();
    if (size == 0 && !letto)
        Violazione("the sample diagnostic database does not read");
    return 0;
}
