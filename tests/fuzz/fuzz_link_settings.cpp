// The link settings PARAM5B.INI and NXQPARAM.INI of any content: every value
// read is one the link can use.
#include "fuzz_common.h"
#include "link/link_settings.h"
#include "platform/ini_profile.h"
#include "shell/editions.h"
#include "shell/program.h"
#include "shell/settings.h"

#include <cmath>

using namespace gasecu;
using namespace gasecu::fuzz;

// Turns one input into two settings files in an emptied folder and runs the link's readers over
// them in turn. Pauses, NXQ ports and the working rate are checked for range; the other reads only
// have to return.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool pronto = [] {
        LeggoEdizione(QString());
        return true;
    }();
    (void)pronto;
    const std::filesystem::path cartella = CartellaRam();
    SvuotoCartella(cartella);
    CartellaProgramma = cartella;
    // The first byte splits the rest between the two files.
    const std::size_t resto = size > 0 ? size - 1 : 0;
    // With 10 bytes left, a first byte of 128 gives 128 * 10 / 255 = 5, so five bytes go to each
    // file; 0 leaves the first file empty and 255 the second.
    const std::size_t taglio = size > 0 ? std::min<std::size_t>(resto, data[0] * resto / 255) : 0;
    const QByteArray tutto = Dati(data + (size > 0 ? 1 : 0), resto);
    writeFileWhole(FileCollegamento(), tutto.left(qsizetype(taglio)));
    writeFileWhole(FileNXQ(), tutto.mid(qsizetype(taglio)));

    Parametri5BaudT p;
    LeggoParametriCinqueBaud(p, true);
    if (const auto pausa = LeggoPausaMessaggi(QStringLiteral("0")); pausa && !std::isfinite(*pausa))
        Violazione("a pause that is no number");
    // Each value goes through all three converters whatever its key, so they also meet text meant
    // for another type.
    for (const QString& s : LeggoSezioni(FileCollegamento()))
        for (const auto& kv : LeggoChiavi(FileCollegamento(), s)) {
            ValoreEsadecimale(kv.second);
            ValoreIniziale(kv.second);
            ValoreNumerico(kv.second);
        }
    LeggoParametriNXQ();
    for (const VoceNXQ& v : ParametriNXQ.Voci)
        if (v.PortaCom < 0 || v.PortaCom > 255)
            Violazione("an NXQ port out of range");
    LeggoPortaSeriale();
    const int baud = VelocitaLavoroImpostata(true);
    if (baud <= 0)
        Violazione("a working rate that is no rate");
    return 0;
}
