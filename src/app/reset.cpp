#include "app/reset.h"

#include "diagnostics/diagnosis_table.h"
#include "diagnostics/faults_page.h"
#include "ident/configuration.h"
#include "ident/diagnosis.h"
#include "ident/identification.h"
#include "link/scheduler.h"
#include "live/channel_table.h"
#include "live/recording.h"
#include "live/requested_channels.h"
#include "mapfiles/map_image.h"
#include "mapfiles/model_corrections.h"
#include "obd/obd_state.h"
#include "obd/settings_page.h"
#include "pages/carburation/automapping_step.h"
#include "pages/changeover/tank_table.h"
#include "pages/deformation/vsr_params.h"
#include "pages/finetuning/idle_calibration.h"
#include "pages/rpm/rpm_page.h"
#include "params/map_read.h"
#include "pages/deformation/deformation_continuations.h"
#include "pages/finetuning/finetuning_continuations.h"
#include "pages/lambda/lambda_continuations.h"
#include "pages/recording/export_picker.h"
#include "params/changeover_switch.h"
#include "params/records.h"
#include "reprogram/programming.h"
#include "shell/editions.h"
#include "shell/menu_state.h"
#include "shell/look.h"
#include "shell/navigation.h"

namespace gasecu {

void InizializzoVariabiliGlobali()
{
    AzzeroStatoMappe();          // file mode, maps read, last save paths
    AzzeroIndicatoreDiagnosi();  // both counts -1, not blocked
    AzzeroCopiePrecedenti();     // previous identification
    AzzeroStatoCollegamento();   // link state and request tables
    ModoCalibrazione = -1;
    CodicePagina = 0;
    ConfigurazioneCentralina.Supportata = true;
    AzzeroStatoMenu();           // no function or option chosen, no page changed
    ColoreSfondo = PrendoColoreSfondo();
    AzzeroDescrittoriParametri(); // every record's format, width and range
    AzzeroCanaliRichiesti();      // no live channel requested
    CaricoTabellaCanali();        // channel names in the present language
    AzzeroStatoOBD();             // PID lists, OBD channels and live states
    Programmazione.azzero();      // no programming process, its files forgotten
    AzzeroStatoRegistrazione();   // recording stopped, no file chosen yet
    PercorsoEsportazione.clear(); // no export made yet
    AzzeroCommutatore();          // no changeover command, injectors not held
    AzzeroCorrezioniModello();    // no fine-tuning correction since the map was saved
    AzzeroStatoCarburazione();    // no automatic mapping, no initial correction proposed
    AzzeroStatoAffinamento();     // no idle calibration, idle points unknown
    AzzeroStatoDeformazione();    // no probe shown, charts not started
    AzzeroStatoLambda();          // the first probe
}

void AzzeroProgramma()
{
    AzzeroEdizione();
    InizializzoVariabiliGlobali();
    // What a fresh program holds from its start and the start itself leaves
    // alone (a guided set-up is entered before the start in the tests).
    AzzeroProceduraGuidata();     // no guided set-up under way
    AzzeroModoTaratura();         // no RPM calibration served
    AzzeroTaraturaMinimoInCorso(); // the idle calibration's engine not running
    AzzeroConfigurazioneVSR();    // no VSR configuration words loaded
    AzzeroSensoreSerbatoio();     // no tank sensor chosen
    AzzeroLetturaMappa();         // no map read under way
    AzzeroVideataParOBD();        // the OBD settings page shows nothing yet
    AzzeroTabellaDiagnosi();      // no diagnosis table loaded
    Diagnostica().azzero();       // the fault-code page's controller without a page
}

} // namespace gasecu
