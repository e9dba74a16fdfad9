/*
 * Brings the program's global state to its start-up values in one pass. Some variables are
 * assigned directly, while state with an owner elsewhere is reset through hooks that Pagine()
 * calls by name. The last-used paths are reset both in memory and in the settings file, so the two
 * agree.
 */
#include "params/reset.h"

#include "link/scheduler.h"
#include "mapfiles/map_image.h"
#include "params/acknowledgements.h"
#include "params/hooks.h"
#include "params/records.h"
#include "platform/ini_profile.h"
#include "shell/editions.h"
#include "shell/navigation.h"
#include "shell/program.h"

namespace gasecu {

void InizializzoVariabiliGlobali()
{
    auto& pg = Pagine();
    // File mode, fast init pending, diagnosis indicator, previous identification:
    // their owners reset them.
    pg.chiamo(QStringLiteral("AzzeroModoFile"));
    MappeLette = false;
    pg.chiamo(QStringLiteral("AzzeroIndicatoreDiagnosi"));
    pg.chiamo(QStringLiteral("AzzeroIdentificazionePrecedente"));

    AzzeroStatoCollegamento();
    ModoCalibrazione = -1;
    CodicePagina = 0;
    pg.chiamo(QStringLiteral("AzzeroFileScaricamento"));
    pg.chiamo(QStringLiteral("CentralinaSupportata"));
    pg.chiamo(QStringLiteral("AzzeroAcquisizioneAffinamento"));
    pg.chiamo(QStringLiteral("AzzeroMenu"));
    pg.chiamo(QStringLiteral("AzzeroCanaliRichiesti"));
    pg.chiamo(QStringLiteral("ImpostoColoreSfondo"));
    pg.chiamo(QStringLiteral("CaricoTabellaCanali"));
    // 25 is the last index of the 26-entry TabellaCommutazione.
    ImmagineParametri.IndiceMassimoCommutazione = 25;
    ImpostoDescrittori();

    UltimiPercorsi = UltimiPercorsiT{};
    // The path is built from CartellaProgramma and NomiFileEdizione, so both must be set before
    // this runs.
    const auto file = CartellaProgramma / NomiFileEdizione.NomeFileImpostazioni.toStdString();
    const QString sezione = QStringLiteral("ULTIMI_PERCORSI");
    for (const char* chiave : {"SALVAONLINE", "SALVAFILEONLINE", "SALVAOFFLINE", "SALVAFILEOFFLINE"})
        ScrivoProfilo(file, sezione, QString::fromLatin1(chiave), QString());
}

} // namespace gasecu
