#include "app/reset.h"

#include "diagnostics/calibration_map.h"
#include "diagnostics/diagnosis_table.h"
#include "diagnostics/faults_page.h"
#include "ident/configuration.h"
#include "ident/diagnosis.h"
#include "ident/identification.h"
#include "link/scheduler.h"
#include "link_services/negative_responses.h"
#include "live/acquisition_blocks.h"
#include "live/channel_table.h"
#include "live/recording.h"
#include "live/requested_channels.h"
#include "live/sample.h"
#include "mapfiles/map_image.h"
#include "mapfiles/model_corrections.h"
#include "mapfiles/user_maps.h"
#include "obd/obd_state.h"
#include "obd/settings_page.h"
#include "pages/carburation/automapping_step.h"
#include "pages/changeover/tank_table.h"
#include "pages/deformation/deformation_continuations.h"
#include "pages/deformation/vsr_params.h"
#include "pages/finetuning/finetuning_continuations.h"
#include "pages/finetuning/idle_calibration.h"
#include "pages/installation/installation_lookups.h"
#include "pages/lambda/lambda_continuations.h"
#include "pages/live/chart_traces.h"
#include "pages/live/displayed_channels.h"
#include "pages/recording/export_picker.h"
#include "pages/rpm/sensor_calibration.h"
#include "pages/transients/transients_params.h"
#include "params/acknowledgements.h"
#include "params/changeover_switch.h"
#include "params/map_read.h"
#include "params/records.h"
#include "params/steps.h"
#include "reprogram/programming.h"
#include "shell/editions.h"
#include "shell/look.h"
#include "shell/menu_state.h"
#include "shell/navigation.h"

namespace gasecu {

const std::vector<AzzeramentoProprietario>& AzzeramentiProprietari()
{
    static const std::vector<AzzeramentoProprietario> elenco{
        {"AzzeroStatoMappe", AzzeroStatoMappe}, // file mode, maps read, last save paths
        {"AzzeroIndicatoreDiagnosi", AzzeroIndicatoreDiagnosi}, // both counts -1, not blocked
        {"AzzeroCopiePrecedenti", AzzeroCopiePrecedenti}, // previous identification
        {"AzzeroStatoCollegamento", AzzeroStatoCollegamento}, // link state and request tables
        {"RipetizioniRisultati", [] { RipetizioniRisultati = 0; }}, // no routine result asked again
        {"ModoCalibrazione", [] { ImpostoModoCalibrazione(-1); }},
        {"CodicePagina", [] { CodicePagina = CodiceDi(Pagina::SeqFasato); }},
        {"ConfigurazioneCentralina", [] { ConfigurazioneCentralina.Supportata = true; }},
        {"AzzeroStatoMenu", AzzeroStatoMenu}, // no function or option chosen, no page changed
        {"ColoreSfondo", [] { ColoreSfondo = PrendoColoreSfondo(); }},
        {"AzzeroDescrittoriParametri", AzzeroDescrittoriParametri}, // every record's format, width and range
        {"AzzeroCanaliRichiesti", AzzeroCanaliRichiesti}, // no live channel requested
        {"CaricoTabellaCanali", CaricoTabellaCanali}, // channel names in the present language
        {"AzzeroStatoOBD", AzzeroStatoOBD}, // PID lists, OBD channels and live states
        {"Programmazione", [] { Programmazione.azzero(); }}, // no programming process, its files forgotten
        {"AzzeroStatoRegistrazione", AzzeroStatoRegistrazione}, // recording stopped, no file chosen yet
        {"PercorsoEsportazione", [] { PercorsoEsportazione.clear(); }}, // no export made yet
        {"AzzeroCommutatore", AzzeroCommutatore}, // no changeover command, injectors not held
        {"AzzeroCorrezioniModello", AzzeroCorrezioniModello}, // no fine-tuning correction since the map was saved
        {"AzzeroStatoCarburazione", AzzeroStatoCarburazione}, // no automatic mapping, no initial correction proposed
        {"AzzeroStatoAffinamento", AzzeroStatoAffinamento}, // no idle calibration, idle points unknown
        {"AzzeroStatoDeformazione", AzzeroStatoDeformazione}, // no probe shown, charts not started
        {"AzzeroStatoLambda", AzzeroStatoLambda}, // the first probe
        {"AzzeroProceduraGuidata", AzzeroProceduraGuidata}, // no guided set-up under way
        {"AzzeroTaraturaMinimoInCorso", AzzeroTaraturaMinimoInCorso}, // the idle calibration's engine not running
        {"AzzeroConfigurazioneVSR", AzzeroConfigurazioneVSR}, // no VSR configuration words loaded
        {"AzzeroSensoreSerbatoio", AzzeroSensoreSerbatoio}, // no tank sensor chosen
        {"AzzeroLetturaMappa", AzzeroLetturaMappa}, // no map read under way
        {"AzzeroVideataParOBD", AzzeroVideataParOBD}, // the OBD settings page shows nothing yet
        {"AzzeroTabellaDiagnosi", AzzeroTabellaDiagnosi}, // no diagnosis table loaded
        {"Diagnostica", [] { Diagnostica().azzero(); }}, // the fault-code page's controller without a page
        {"AzzeroCampioni", AzzeroCampioni}, // no live sample, chart point or recording slot
        {"AzzeroSoglieGas", AzzeroSoglieGas}, // no gas thresholds read
        {"AzzeroParoleStatoBlocco", params::AzzeroParoleStatoBlocco}, // no status words read
        {"AzzeroMascheraIniettori", AzzeroMascheraIniettori}, // no injector count read
        {"AzzeroMediaMinimo", AzzeroMediaMinimo}, // no idle averages taken
        {"AzzeroGiriSensore", AzzeroGiriSensore}, // no sensor-calibration engine speeds read
        {"AzzeroParolaImpiantoTranRil", AzzeroParolaImpiantoTranRil}, // no transients installation word read
        {"AzzeroTipiAcqua", impianto::AzzeroTipiAcqua}, // no water sensor or product looked up
        {"AzzeroCopiaSerbatoioInviata", AzzeroCopiaSerbatoioInviata}, // no tank copy waiting
        {"AzzeroNodoUltimoPercorso", AzzeroNodoUltimoPercorso}, // no map folder chosen before
        {"AzzeroTracceVivo", AzzeroTracceVivo}, // the live charts' traces not loaded
        {"AzzeroVisualizzati", AzzeroVisualizzati}, // no live channel shown
        {"AzzeroTastiFunzione", AzzeroTastiFunzione}, // every function button usable
        {"AzzeroCaratteristicaP1608", AzzeroCaratteristicaP1608}, // no pressure-sensor curve read from the map
    };
    return elenco;
}

void InizializzoVariabiliGlobali()
{
    for (const AzzeramentoProprietario& a : AzzeramentiProprietari())
        a.azzero();
}

} // namespace gasecu
