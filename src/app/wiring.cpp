#include "app/wiring.h"

#include "app/reset.h"
#include "diagnostics/diagnosis_table.h"
#include "diagnostics/faults_page.h"
#include "ident/configuration.h"
#include "ident/continuation.h"
#include "ident/diagnosis.h"
#include "ident/ports.h"
#include "ident/identification.h"
#include "link/pages/link_lost_page.h"
#include "link/pages/link_settings_page.h"
#include "link_services/recovery.h"
#include "link_services/session.h"
#include "link/scheduler.h"
#include "live/channel_table.h"
#include "live/indicators.h"
#include "live/live_blocks.h"
#include "live/recording.h"
#include "live/requested_channels.h"
#include "live/sample.h"
#include "mapfiles/map_image.h"
#include "mapfiles/pages/map_read_page.h"
#include "mapfiles/pages/upload_page.h"
#include "pages/diagnostics/faults_page_widget.h"
#include "pages/diagnostics/report_export_page.h"
#include "pages/offline/registration.h"
#include "pages/recording/archive_page.h"
#include "pages/recording/settings_page.h"
#include "pages/recording/store_page.h"
#include "pages/rpm/pressure_page.h"
#include "pages/rpm/rpm_page.h"
#include "pages/ecuinfo/ecu_erase_page.h"
#include "pages/ecuinfo/ecu_info_page.h"
#include "pages/programming/programming_page.h"
#include "pages/programming/start_map_pages.h"
#include "pages/live/live_page.h"
#include "pages/savemap/save_map_page.h"
#include "pages/finetuning/finetuning_page.h"
#include "pages/obd/obd_settings_page.h"
#include "pages/installation/installation_page.h"
#include "pages/changeover/registration.h"
#include "pages/carburation/tps_page.h"
#include "pages/lambda/lambda_page.h"
#include "pages/transients/transients_page.h"
#include "pages/deformation/deformation_page.h"
#include "pages/deformation/vsr_page.h"
#include "obd/channels.h"
#include "obd/pid_table.h"
#include "obd/ports.h"
#include "obd/replies.h"
#include "params/reread.h"
#include "params/acknowledgements.h"
#include "params/ports.h"
#include "params/records.h"
#include "platform/port.h"
#include "sensordb/sensor_database.h"
#include "reprogram/programming.h"
#include "home/home_page.h"
#include "home/home_services.h"
#include "shell/menu_state.h"
#include "shell/host.h"
#include "shell/navigation.h"
#include "shell/startup.h"
#include "shell/ui.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace gasecu {

namespace {

// Colours as the link gives them: red in the low byte.
QColor ColoreDaBgr(std::uint32_t v)
{
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// In the status panel only: pages have message labels of the same names.
QLabel* campoStato(MDISeqF* w, int campo)
{
    QFrame* box = w->BoxMessaggi();
    if (!box)
        return nullptr;
    switch (campo) {
    case 0:
        return box->findChild<QLabel*>(QStringLiteral("Segnalazione"));
    case 1:
        return box->findChild<QLabel*>(QStringLiteral("Segnalazione1"));
    case 2:
        return box->findChild<QLabel*>(QStringLiteral("SegnalazioneDiagnosi"));
    default:
        return nullptr;
    }
}

class Avvio final : public PortaAvvio {
public:
    void inizializzoColoriMenu() override { InizializzoColoriMenu(); }
    void inizializzoVariabiliGlobali() override { InizializzoVariabiliGlobali(); }
    void inizializzoTabellaPID() override { PreparoTabellaPID(); }
    void azzeroIdentificazioneCentralina() override
    {
        AzzeroIdentificazioneCentralina();
        RidisegnoMenuHome(); // the home page was drawn before the menu's flags were set
    }
};

class Navigazione final : public PortaNavigazione {
public:
    void allaChiusuraPagina() override
    {
        ChiudoDatabaseSensori();
        AzzeroStatoCampione();
        AzzeroRichiestaCommutazione();
        AzzeroConteggiDiagnosi();
        AzzeroCodaMessaggi();
    }
    void azzeroFlagMappe() override
    {
        StatoMenu.MappeDaSalvare = false;
        StatoMenu.DiagnosiModificata = false;
        MappeLette = false;
    }
    void compiloNomiSalvaOwl(QWidget* p) override
    {
        if (auto* s = dynamic_cast<PortaSalvaMappa*>(p))
            s->compiloNomi(UltimaMappaSalvata);
    }
    // The installation's choices that bring optional steps into the guided set-up:
    // the RPM-signal source, the sensor word (MAP bits) and the device word (petrol pressure).
    double sorgenteGiri() const override { return ImmagineParametri.C5[1].Valore; }
    double parolaSensoriImpianto() const override { return ImmagineParametri.C5[3].Valore; }
    double parolaOpzioniImpianto() const override { return ImmagineParametri.C5[2].Valore; }
    void caricoTabellaCanali() override { CaricoTabellaCanali(); }
};

class Collegamento final : public PortaCollegamento {
public:
    void mostroCollegamentoPerso() override { MostroOutAgganci(); }
    void recuperoPaginaDopoTimeout(bool& conta) override { RecuperoPaginaDopoTimeout(conta); }
    void fineDurataNeg() override { RipristinoSegnalazione1(); }
    void segnalazioneDiagnosi(const Bytes& dati) override { AggiornoSegnalazioneDiagnosi(dati); }
    void azzeroIndicatoreDiagnosi() override { AzzeroIndicatoreDiagnosi(); }
    void azzeroConteggiDiagnosi() override { AzzeroConteggiDiagnosi(); }
    void collegamentoCaduto() override
    {
        ConfigurazioneCentralina.Supportata = true;
        IdentificazioneCentralina.IdentificazioneCompleta = true;
    }
    void abbandonoLetturaMappa() override { AbbandonoLetturaMappaHome(); }
    void abilitoPaginaAttiva(bool abilitata) override
    {
        MDISeqF* w = MDISeqF::istanza();
        if (!w)
            return;
        if (QMdiSubWindow* s = w->areaPagine()->currentSubWindow(); s && s->widget())
            AbilitoConservandoFuoco(s->widget(), abilitata);
    }
    void coloroStato(int campo, std::uint32_t testo, std::uint32_t sfondo) override
    {
        MDISeqF* w = MDISeqF::istanza();
        if (!w)
            return;
        if (QLabel* l = campoStato(w, campo)) {
            QPalette p = l->palette();
            p.setColor(QPalette::WindowText, ColoreDaBgr(testo));
            p.setColor(QPalette::Window, ColoreDaBgr(sfondo));
            l->setPalette(p);
        }
    }
    void annulloComandoCommutatore() override { AzzeroRichiestaCommutazione(); }
    void azzeroIdentificazioneCentralina() override { AzzeroIdentificazioneCentralina(); }
    void terminoProgramma() override
    {
        if (MDISeqF* f = MDISeqF::istanza())
            f->chiudoProgramma();
        else
            QCoreApplication::exit(0);
    }
};

class Identificazione final : public PortaIdentificazione {
public:
    void inizializzoTabellaDiagnosi() override { InizializzoTabellaDiagnosi(); }
    // An ECU this edition does not serve: the page shown closes to the home menu.
    void tornoAllaPaginaIniziale() override
    {
        for (Pagina p : RegistroPagine::istanza().caricate())
            if (p != Pagina::SeqFasato && p != Pagina::OutAgganci)
                ChiudoPagina(p, false);
    }
    void mostroLogo() override { MostroLogoHome(); }
    void ridisegnoMenu() override { RidisegnoMenuHome(); }
    void impostoCanaliPressioneBenzina(bool decimale) override { ImpostoFormatoPressioneBenzina(decimale); }
};

// The live sample and the channel table, owned by the live decoding.
class CanaliVivi final : public PortaCanaliVivi {
public:
    int larghezzaCanale(int c) const override { return LarghezzaCanale(c); }
    QString formatoCanale(int c) const override { return FormatoCanale(c); }
    params::Codec codecCanale(int c) const override { return CodecCanale(c); }
    std::optional<QString> valoreCanale(int c, int campione) const override { return ValoreCanale(c, campione); }
    bool scrivoValoreCanale(int c, const QString& t, int campione) override { return ScrivoValoreCanale(c, t, campione); }
    bool controlloCambioStato() const override { return ControlloCambioStato(); }
    void scrivoParoleStato(const int* parole) override { ScrivoParoleStato(parole); }
    int parolaStatoPrecedente(int i) const override { return ParolaStatoPrecedente(i); }
    void azzeroStatoMotorePrecedente() override { AzzeroStatoMotorePrecedente(); }
};

template <class I>
void installoSeLaImplementa(Pagina p, QWidget* w)
{
    PortePagina<I>::installo(p, dynamic_cast<I*>(w));
}

// The OBD relay's view of a page, in its slot of VisteOBD while the page is loaded.
template <class I>
void installoVistaOBD(I* VisteOBDT::*vista, QWidget* w, bool caricata)
{
    I* v = dynamic_cast<I*>(w);
    if (v && caricata)
        VisteOBD.*vista = v;
    else if (v && VisteOBD.*vista == v)
        VisteOBD.*vista = nullptr;
}

// A page's ports exist while it is loaded.
class Pagine final : public OsservatorePagine {
public:
    void caricata(Pagina p, QWidget* w) override
    {
        installoSeLaImplementa<PortaParametri>(p, w);
        installoSeLaImplementa<PortaProgrammazione>(p, w);
        installoSeLaImplementa<PortaGiri>(p, w);
        installoSeLaImplementa<PortaDeformazione>(p, w);
        installoSeLaImplementa<PortaStatoCommutatore>(p, w);
        installoSeLaImplementa<PortaTestAttuatori>(p, w);
        installoSeLaImplementa<ContinuazionePagina>(p, w);
        installoSeLaImplementa<VistaRegistrazione>(p, w);
        if (auto* v = dynamic_cast<VistaPaginaVivo*>(w))
            ImpostoVistaPaginaVivo(v);
        if (auto* v = dynamic_cast<VistaSondaLambda*>(w))
            ImpostoVistaSondaLambda(v);
        installoSeLaImplementa<PortaSalvaMappa>(p, w);
        installoSeLaImplementa<PortaAperturaDalMenu>(p, w);
        installoVistaOBD(&VisteOBDT::live, w, true);
        installoVistaOBD(&VisteOBDT::parametri, w, true);
        installoVistaOBD(&VisteOBDT::transitori, w, true);
        installoVistaOBD(&VisteOBDT::automappatura, w, true);
        installoVistaOBD(&VisteOBDT::correttori, w, true);
        installoVistaOBD(&VisteOBDT::identificazione, w, true);
        if (auto* r = dynamic_cast<RecuperoPagina*>(w))
            RegistroRecuperi.registro(p, r);
        if (auto* o = dynamic_cast<OsservatoreProgrammazione*>(w))
            Programmazione.aggiungo(o);
    }
    void scaricata(Pagina p, QWidget* w) override
    {
        // the copies kept across a lost link were that page's
        if (CodiceDi(p) > 0)
            ScartoCopieLette();
        if (auto* v = dynamic_cast<VistaPaginaVivo*>(w); v && VistaVivo() == v)
            ImpostoVistaPaginaVivo(nullptr);
        if (auto* v = dynamic_cast<VistaSondaLambda*>(w); v && VistaLambda() == v)
            ImpostoVistaSondaLambda(nullptr);
        PortePagina<PortaParametri>::rimuovo(p);
        PortePagina<PortaProgrammazione>::rimuovo(p);
        PortePagina<PortaGiri>::rimuovo(p);
        PortePagina<PortaDeformazione>::rimuovo(p);
        PortePagina<PortaStatoCommutatore>::rimuovo(p);
        PortePagina<PortaTestAttuatori>::rimuovo(p);
        PortePagina<ContinuazionePagina>::rimuovo(p);
        PortePagina<VistaRegistrazione>::rimuovo(p);
        PortePagina<PortaSalvaMappa>::rimuovo(p);
        PortePagina<PortaAperturaDalMenu>::rimuovo(p);
        installoVistaOBD(&VisteOBDT::live, w, false);
        installoVistaOBD(&VisteOBDT::parametri, w, false);
        installoVistaOBD(&VisteOBDT::transitori, w, false);
        installoVistaOBD(&VisteOBDT::automappatura, w, false);
        installoVistaOBD(&VisteOBDT::correttori, w, false);
        installoVistaOBD(&VisteOBDT::identificazione, w, false);
        RegistroRecuperi.rimuovo(p);
        if (auto* o = dynamic_cast<OsservatoreProgrammazione*>(w))
            Programmazione.rimuovo(o);
    }
};

// Before the main window exists a message goes through a box of its own.
class MessaggioAvvio final : public PresentatoreMessaggio {
public:
    int mostro(const QString& t, int s, const QString& ti, int d) override { return MsgBox1::mostro(t, s, ti, d); }
};

Avvio avvio;
MessaggioAvvio messaggioAvvio;
Navigazione navigazione;
Collegamento collegamento;
Identificazione identificazione;
Pagine pagine;
CanaliVivi canaliVivi;

} // namespace

void CollegoSottosistemi()
{
    RegistroPagineShell();
    RegistroPaginaHome();
    CreoTimerCollegamento();
    RegistroPaginaOutAgganci();
    RegistroPaginaPar5Baud();
    RegistroPaginaLeggoOwl();
    RegistroPaginaUpLoad();
    RegistroPaginaDiagnostica();
    RegistroPaginaEsportaReport();
    RegistroPagineOffline();
    RegistroPaginaMemorf();
    RegistroPaginaImpReg();
    RegistroPaginaArchAcq();
    RegistroPaginaVisInf();
    RegistroPaginaCancECU();
    RegistroPaginaTaraturaA();
    RegistroPagineTunnel();
    RegistroPaginaVisualDati();
    RegistroPaginaSalvaOWL();
    RegistroPaginaT_ParOBD();
    RegistroPaginaT_Impianto();
    RegistroPaginaTestAttuatori();
    RegistroPaginaCommutazione();
    RegistroPaginaSerbatoio();
    RegistroPaginaT_TPS();
    RegistroPaginaModiLight();
    RegistroPaginaT_Giri();
    RegistroPagineTaraturaSensori();
    RegistroPaginaT_Lambda();
    RegistroPaginaTranRil();
    RegistroPaginaDeformazione();
    RegistroPaginaPagVSR();
    RegistroGestoriCollegamento();
    RegistroGestoriSessione();
    InstalloRecuperoCollegamento();
    RegistroGestoriParametri();
    RegistroGestoriErrori();
    RegistroGestoriLive();
    RegistroGestoriOBD();
    RegistroGestoriRiprogrammazione();
    Porta<PresentatoreMessaggio>::installo(&messaggioAvvio);
    Porta<PortaAvvio>::installo(&avvio);
    Porta<PortaNavigazione>::installo(&navigazione);
    Porta<PortaCollegamento>::installo(&collegamento);
    Porta<PortaIdentificazione>::installo(&identificazione);
    Porta<OsservatorePagine>::installo(&pagine);
    Porta<PortaCanaliVivi>::installo(&canaliVivi);
    Porta<ContinuazioneProcesso>::installo(&ContinuazioneRiprogrammazione);
    ImpostoSorgenteOBD(&SorgenteCanaliOBD());
}

void ScollegoSottosistemi()
{
    ImpostoSorgenteOBD(nullptr);
    Porta<ContinuazioneProcesso>::installo(nullptr);
    Porta<PortaCanaliVivi>::installo(nullptr);
    Porta<OsservatorePagine>::installo(nullptr);
    Porta<PortaIdentificazione>::installo(nullptr);
    Porta<PortaCollegamento>::installo(nullptr);
    Porta<PortaNavigazione>::installo(nullptr);
    Porta<PortaAvvio>::installo(nullptr);
    Porta<PresentatoreMessaggio>::installo(nullptr);
}

std::vector<PortaProgramma> PorteDelProgramma()
{
    return {
        {"PortaAvvio", Porta<PortaAvvio>::installata()},
        {"PortaNavigazione", Porta<PortaNavigazione>::installata()},
        {"PortaCollegamento", Porta<PortaCollegamento>::installata()},
        {"PortaIdentificazione", Porta<PortaIdentificazione>::installata()},
        {"OsservatorePagine", Porta<OsservatorePagine>::installata()},
        {"PortaCanaliVivi", Porta<PortaCanaliVivi>::installata()},
        {"ContinuazioneProcesso", Porta<ContinuazioneProcesso>::installata()},
        {"PresentatoreMessaggio", Porta<PresentatoreMessaggio>::installata()},
        {"SorgenteOBD", SorgenteOBDInstallata()},
        // the main window stands in these two itself while it exists
        {"FinestraPrincipale", Porta<FinestraPrincipale>::installata()},
        {"ContenitorePagine", Porta<ContenitorePagine>::installata()},
    };
}

} // namespace gasecu
