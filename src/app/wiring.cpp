#include "app/wiring.h"

#include "ident/baud.h"
#include "ident/configuration.h"
#include "ident/hooks.h"
#include "ident/identification.h"
#include "link/recovery.h"
#include "link/scheduler.h"
#include "params/acknowledgements.h"
#include "params/hooks.h"
#include "params/reset.h"
#include "reprogram/programming.h"
#include "shell/home/home_page.h"
#include "shell/home/home_services.h"
#include "shell/home/menu_state.h"
#include "shell/host.h"
#include "shell/navigation.h"
#include "shell/startup.h"
#include "shell/ui.h"

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>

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

// Colours as the link gives them: red in the low byte.
QColor ColoreDaBgr(std::uint32_t v)
{
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

void ColoroCampoStato(int campo, std::uint32_t testo, std::uint32_t sfondo)
{
    static const char* const nomi[] = {"Segnalazione", "Segnalazione1", "SegnalazioneDiagnosi"};
    MDISeqF* w = MDISeqF::istanza();
    if (!w || campo < 0 || campo > 2)
        return;
    if (auto* l = w->BoxMessaggi()->findChild<QLabel*>(QLatin1String(nomi[campo]))) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, ColoreDaBgr(testo));
        p.setColor(QPalette::Window, ColoreDaBgr(sfondo));
        l->setPalette(p);
    }
}

// The page shown in the main window: the link holds it while a request it
// started is in flight.
void AbilitoPaginaMostrata(bool abilitata)
{
    MDISeqF* w = MDISeqF::istanza();
    if (!w)
        return;
    if (QMdiSubWindow* s = w->areaPagine()->currentSubWindow(); s && s->widget())
        s->widget()->setEnabled(abilitata);
}

// An ECU this edition does not serve: the page shown closes to the home menu.
void TornoAllaHome()
{
    for (const QString& nome : RegistroPagine::istanza().caricate()) {
        if (nome.compare(QLatin1String("SeqFasato"), Qt::CaseInsensitive) != 0
            && nome.compare(QLatin1String("OutAgganci"), Qt::CaseInsensitive) != 0)
            ChiudoPagina(nome, false);
    }
}

} // namespace

void CollegoSottosistemi()
{
    RegistroPagineShell();
    RegistroPaginaHome();
    ServiziAvvio.InizializzoColoriMenu = [] { InizializzoColoriMenu(); };
    CreoTimerCollegamento();
    RegistroGestoriCollegamento();
    InstalloRecuperoCollegamento();
    AgganciCollegamento.ColoroStato = ColoroCampoStato;
    AgganciCollegamento.AbilitoPaginaAttiva = AbilitoPaginaMostrata;
    AgganciIdentificazione.TornoAllaPaginaIniziale = TornoAllaHome;
    ServiziAvvio.AzzeroIdentificazioneCentralina = [] { AzzeroIdentificazioneCentralina(); };
    RegistroGestoriParametri();
    RegistroGestoriRiprogrammazione();
    static ParametriDelProgramma parametri;
    ImpostoPagine(&parametri);
    ServiziAvvio.InizializzoVariabiliGlobali = [] { InizializzoVariabiliGlobali(); };
}

} // namespace gasecu
