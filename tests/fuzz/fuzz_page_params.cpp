// A map image of any content as the tuning pages load their parameters from it
// and save them back (RPM signal and pressure sensors, transients, lambda
// probes, fine tuning, deformation maps and VSR, changeover, tank level):
// never a crash; a file a page refuses is left byte for byte as it was, and
// what a page writes into an accepted one is again a whole map image.
#include "fuzz_common.h"
#include "mapfiles/map_image.h"
#include "pages/changeover/changeover_table.h"
#include "pages/changeover/tank_table.h"
#include "pages/deformation/deformation_maps.h"
#include "pages/deformation/vsr_params.h"
#include "pages/finetuning/finetuning_records.h"
#include "pages/lambda/lambda_probes.h"
#include "pages/rpm/rpm_params.h"
#include "pages/rpm/sensor_calibration.h"
#include "pages/transients/transients_params.h"
#include "params/records.h"
#include "shell/editions.h"

using namespace gasecu;
using namespace gasecu::fuzz;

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
    AzzeroDescrittoriParametri();
    const std::filesystem::path file = cartella / "OWLMAPPA.TMP";
    const QByteArray ingresso = Dati(data, size);
    if (!writeFileWhole(file, ingresso))
        return 0;
    const bool accettato = LeggoFileImmagineMappa(file).has_value();

    bool anticipo = false;
    int tipoComOBD = 0;
    LeggoParametriGiriDaFile(file, &anticipo);
    CaricoTaraturaDaFile(Sensore::MAP, file, &tipoComOBD);
    CaricoTaraturaDaFile(Sensore::PressBenz, file);
    LeggoParametriTranRilDaFile(file);
    lambda::LeggoParametriLambdaDaFile(file);
    CaricoModiLightDaFile(file, true);
    LeggoParametriDeformazioneDaFile(file);
    LeggoParametriVSRDaFile(file);
    CaricoCommutazioneDaFile(file);
    LeggoCompensazioneDaFile(file);
    LeggoParametriSerbatoioDaFile(file, true);

    SalvoParametriGiriSuFile(file, QStringLiteral("VAR01012001"), true);
    SalvoTaraturaSuFile(Sensore::MAP, file);
    SalvoTaraturaSuFile(Sensore::PressBenz, file);
    SalvoParametriTranRilSuFile(file);
    lambda::SalvoParametriLambdaSuFile(file, true, false);
    SalvoParametriModiLightSuFile(file);
    SalvoMappeDeformazione(file, true);
    SalvoParametriVSRFileMappa(file, true);
    SalvoCommutazioneSuFile(file, true);
    SalvoParametriSerbatoioSuFile(file);

    const std::optional<QByteArray> dopo = readFileWhole(file);
    if (!dopo)
        Violazione("the map image is gone");
    if (!accettato && *dopo != ingresso)
        Violazione("a refused map image was changed");
    if (accettato && !LeggoFileImmagineMappa(file))
        Violazione("a page left a map image that is no longer whole");
    return 0;
}
