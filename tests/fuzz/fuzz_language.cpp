// A language file of any content: every lookup gives a text of at most 254
// characters, and the start-up check refuses what holds no text.
#include "fuzz_common.h"
#include "platform/ini_profile.h"
#include "shell/language.h"
#include "shell/program.h"

using namespace gasecu;
using namespace gasecu::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path cartella = CartellaRam();
    SvuotoCartella(cartella);
    CartellaProgramma = cartella;
    LinguaCorrente = QStringLiteral("ENGLISH");
    const std::filesystem::path file = cartella / "ENGLISH.LFG";
    // The fault-text file is read by the same reader.
    if (!writeFileWhole(file, Dati(data, size)) || !writeFileWhole(cartella / "ENGLISH.DFG", Dati(data, size)))
        return 0;
    // The file read once here: reading it again per section only repeated the parse.
    for (const SezioneProfilo& s : LeggoProfiloIntero(file))
        for (const auto& kv : s.chiavi)
            if (LeggoTestoLingua(s.nome, kv.first).size() > 254)
                Violazione("a text longer than 254 characters");
    LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("TITOLO_1"));
    LeggoTestoLingua(QStringLiteral("ERRORI"), QStringLiteral("10"), QStringLiteral(".DFG"));
    ControlloFileLingua({});
    FileLinguaRiserva = {};
    return 0;
}
