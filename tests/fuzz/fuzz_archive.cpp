// The acquisition archive damaged in any way (patches over an archive with a
// few vehicle cards, or a SQLite file of its own), as the archive page lists
// and files it: opened, repaired or refused, the list filtered, a card looked
// up, a new identifier proposed and a card stored; never a crash. The
// undamaged archive must list its cards.
#include "fuzz_common.h"
#include "pages/recording/vehicle_cards.h"
#include "shell/editions.h"
#include "shell/program.h"

using namespace gasecu;
using namespace gasecu::fuzz;

namespace {

const QByteArray& Campione()
{
    static const QByteArray dati = [] {
        const std::filesystem::path cartella = CartellaRam();
        CartellaProgramma = cartella;
        if (!AproSchede())
            Violazione("the archive cannot be created");
        const SchedaVeicolo schede[] = {
            {"FIAT", "PUNTO 12", "2004", "188A4000", "QKS", "R1", "M1", "", "FIPUNT0001"},
            {"FIAT", "PANDA", "2010", "169A4000", "QKS", "R2", "", "note", "FIPAND0001"},
            {"OPEL", "CORSA", "2008", "Z12XEP", "C31MY07", "", "", "", "OPCORS0001"},
        };
        for (const SchedaVeicolo& s : schede) {
            QString errore;
            if (!SalvoScheda(s, &errore)) {
                std::fprintf(stderr, "%s\n", qPrintable(errore));
                Violazione("a sample card cannot be stored");
            }
        }
        ChiudoSchede();
        const std::filesystem::path file = cartella / "ARCHIVI" / "ARCHDATI.MDB";
        QByteArray b = readFileWhole(file).value_or(QByteArray());
        SvuotoCartella(cartella);
        return b;
    }();
    return dati;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool pronto = [] {
        LeggoEdizione(QString());
        Campione();
        return true;
    }();
    (void)pronto;
    const std::filesystem::path cartella = CartellaRam();
    SvuotoCartella(cartella);
    CartellaProgramma = cartella;
    std::filesystem::create_directories(cartella / "ARCHIVI");
    writeFileWhole(cartella / "ARCHIVI" / "ARCHDATI.MDB", FileRattoppato(Campione(), data, size));
    if (!AproSchede()) {
        if (size == 0)
            Violazione("the sample archive does not open");
        return 0;
    }
    const std::vector<RigaSchede> righe = FiltroSchede(QString(), QString());
    if (size == 0 && righe.size() != 3)
        Violazione("the sample archive does not list its cards");
    for (const RigaSchede& r : righe) {
        CercoScheda(r.marca, r.modello, r.file);
        PercorsoRegistrazioneScheda(r.marca, r.modello, r.file);
    }
    FiltroSchede(QStringLiteral("fi"), QStringLiteral("P"));
    PropostaNomeFile(QStringLiteral("FIAT"), QStringLiteral("PUNTO 12"));
    SalvoScheda({"LANCIA", "YPSILON", "2012", "", "QKA", "", "", "", "LAYPSI0001"});
    ChiudoSchede();
    return 0;
}
