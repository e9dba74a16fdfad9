#include "app/reset.h"

#include "ident/configuration.h"
#include "ident/diagnosis.h"
#include "ident/identification.h"
#include "link/scheduler.h"
#include "mapfiles/map_image.h"
#include "params/records.h"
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
    // Still to join here as their owners are built: the programming files of
    // the reprogramming, the fine-tuning acquisition, and the requested
    // channels and channel table of the live decoding.
}

} // namespace gasecu
