// A language file of any content: every lookup gives the text the file holds
// for that section and key whole (the first section and key of that name,
// without regard to case), never a cut one, and the start-up check refuses
// what holds no text.
#include "fuzz_common.h"
#include "platform/ini_profile.h"
#include "shell/language.h"
#include "shell/program.h"

#include <QHash>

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
    // Each input a time of its own: the program reads a file again when its
    // size or time changed, and two inputs of one size can be written within
    // one tick of the file system's clock.
    static long long input = 0;
    const auto quando = std::filesystem::file_time_type(std::chrono::seconds(1000000000 + ++input));
    std::error_code ec;
    std::filesystem::last_write_time(file, quando, ec);
    if (ec)
        return 0;
    // What the reader gives, the first of two equal names winning.
    const QList<SezioneProfilo> sezioni = LeggoProfiloIntero(file);
    QHash<QString, QHash<QString, QString>> attese;
    for (const SezioneProfilo& s : sezioni) {
        const QString nome = s.nome.toUpper();
        if (attese.contains(nome))
            continue;
        QHash<QString, QString>& chiavi = attese[nome];
        for (const auto& kv : s.chiavi)
            if (!chiavi.contains(kv.first.toUpper()))
                chiavi.insert(kv.first.toUpper(), kv.second);
    }
    for (const SezioneProfilo& s : sezioni)
        for (const auto& kv : s.chiavi)
            if (LeggoTestoLingua(s.nome, kv.first) != attese[s.nome.toUpper()][kv.first.toUpper()])
                Violazione("a text not as the file holds it");
    LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("TITOLO_1"));
    LeggoTestoLingua(QStringLiteral("ERRORI"), QStringLiteral("10"), QStringLiteral(".DFG"));
    ControlloFileLingua({});
    FileLinguaRiserva = {};
    return 0;
}
