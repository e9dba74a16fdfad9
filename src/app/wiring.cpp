#include "app/wiring.h"

#include "ident/baud.h"
#include "ident/configuration.h"
#include "ident/identification.h"
#include "link/recovery.h"
#include "link/scheduler.h"
#include "params/acknowledgements.h"
#include "params/hooks.h"
#include "params/reset.h"
#include "shell/home/home_page.h"
#include "shell/home/home_services.h"
#include "shell/home/menu_state.h"
#include "shell/host.h"
#include "shell/navigation.h"
#include "shell/startup.h"
#include "shell/ui.h"

namespace gasecu {

namespace {

// What the parameter decoders ask of the ECU's identity and of the shell,
// answered from the subsystems that own it. Page calls stay with their pages.
class ParametriDelProgramma : public PaginaParametri {
public:
    QString tipoCentralina() const override { return ConfigurazioneCentralina.TipoCentralina; }
    int versioneSoftware() const override { return IdentificazioneCentralina.VersioneSoftware; }
    int sparkAdv() const override { return ConfigurazioneCentralina.SparkAdv; }
    QString codiceCentralina() const override { return IdentificazioneCentralina.CodiceCentralina.left(8); }
    QString dataProgrammazioneA() const override { return IdentificazioneCentralina.DataProgrammazione; }
    void impostoDateProgrammazione(const QString& a, const QString& b) override
    {
        IdentificazioneCentralina.DataProgrammazione = a;
        IdentificazioneCentralina.SecondaData = b;
    }
    bool modoFile() const override { return Servizi().modoFile(); }
    int funzioneMenu() const override { return StatoMenu.FunzioneCorrente; }
    int opzioneMenu() const override { return StatoMenu.OpzioneCorrente; }
    void cursoreNormale() override
    {
        if (FinestraPrincipale* f = Finestra())
            f->cursoreAttesa(false);
    }
    void mostroConnessione() override
    {
        if (FinestraPrincipale* f = Finestra())
            f->scrivoStato(FinestraPrincipale::Campo::Segnalazione, CreoTestoConnessione());
    }
};

} // namespace

void CollegoSottosistemi()
{
    RegistroPagineShell();
    RegistroPaginaHome();
    ServiziAvvio.InizializzoColoriMenu = [] { InizializzoColoriMenu(); };
    CreoTimerCollegamento();
    RegistroGestoriCollegamento();
    InstalloRecuperoCollegamento();
    ServiziAvvio.AzzeroIdentificazioneCentralina = [] { AzzeroIdentificazioneCentralina(); };
    RegistroGestoriParametri();
    static ParametriDelProgramma parametri;
    ImpostoPagine(&parametri);
    ServiziAvvio.InizializzoVariabiliGlobali = [] { InizializzoVariabiliGlobali(); };
}

} // namespace gasecu
