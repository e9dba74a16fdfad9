#include "app/wiring.h"

#include "app/reset.h"
#include "diagnostics/diagnosis_table.h"
#include "diagnostics/faults_page.h"
#include "ident/configuration.h"
#include "ident/continuation.h"
#include "ident/diagnosis.h"
#include "ident/ports.h"
#include "ident/identification.h"
#include "pages/link/link_lost_page.h"
#include "pages/link/link_settings_page.h"
#include "link_services/recovery.h"
#include "link_services/session.h"
#include "link/scheduler.h"
#include "link/status.h"
#include "live/channel_table.h"
#include "live/indicators.h"
#include "live/live_blocks.h"
#include "live/recording.h"
#include "live/requested_channels.h"
#include "live/sample.h"
#include "live/views.h"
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
#include <QMdiArea>
#include <QMdiSubWindow>

namespace gasecu {

namespace {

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
    void linguaCambiata() override
    {
        CaricoTabellaCanali();
        RiscrivoStatiNellaLingua();
    }
};

class Collegamento final : public PortaCollegamento {
public:
    void mostroCollegamentoPerso() override { MostroOutAgganci(); }
    Seguito recuperoPaginaDopoTimeout(bool& conta) override { return RecuperoPaginaDopoTimeout(conta); }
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

// One row per slot a loaded page is put in: the load walks the table
// installing, the unload walks the same table removing, so no slot keeps a
// page that has gone.
struct SlotPagina {
    const char* nome;
    void (*installo)(Pagina, QWidget*);
    void (*rimuovo)(Pagina, QWidget*);
    // The page's widget is in the slot now.
    bool (*tiene)(Pagina, const QWidget*);
};

// A page port: the page under its code, when it implements the interface.
template <class I>
constexpr SlotPagina PortaDi(const char* nome)
{
    return {nome, [](Pagina p, QWidget* w) { PortePagina<I>::installo(p, dynamic_cast<I*>(w)); },
            [](Pagina p, QWidget*) { PortePagina<I>::rimuovo(p); },
            [](Pagina p, const QWidget* w) {
                const I* i = dynamic_cast<const I*>(w);
                return i && PortePagina<I>::di(p) == i;
            }};
}

// A view the live decoding holds one of: taken back only if it is still this page's.
template <class I, void (*imposto)(I*), I* (*attuale)()>
constexpr SlotPagina VistaDi(const char* nome)
{
    return {nome,
            [](Pagina, QWidget* w) {
                if (auto* v = dynamic_cast<I*>(w))
                    imposto(v);
            },
            [](Pagina, QWidget* w) {
                if (auto* v = dynamic_cast<I*>(w); v && attuale() == v)
                    imposto(nullptr);
            },
            [](Pagina, const QWidget* w) {
                const I* v = dynamic_cast<const I*>(w);
                return v && attuale() == v;
            }};
}

// The OBD relay's view of a page, in its slot of VisteOBD.
template <class I, I* VisteOBDT::*vista>
constexpr SlotPagina VistaOBD(const char* nome)
{
    return {nome,
            [](Pagina, QWidget* w) {
                if (auto* v = dynamic_cast<I*>(w))
                    VisteOBD.*vista = v;
            },
            [](Pagina, QWidget* w) {
                if (auto* v = dynamic_cast<I*>(w); v && VisteOBD.*vista == v)
                    VisteOBD.*vista = nullptr;
            },
            [](Pagina, const QWidget* w) {
                const I* v = dynamic_cast<const I*>(w);
                return v && VisteOBD.*vista == v;
            }};
}

const SlotPagina SlotPagine[] = {
    PortaDi<PortaParametri>("PortaParametri"),
    PortaDi<PortaProgrammazione>("PortaProgrammazione"),
    PortaDi<PortaGiri>("PortaGiri"),
    PortaDi<PortaDeformazione>("PortaDeformazione"),
    PortaDi<PortaStatoCommutatore>("PortaStatoCommutatore"),
    PortaDi<PortaTestAttuatori>("PortaTestAttuatori"),
    PortaDi<ContinuazionePagina>("ContinuazionePagina"),
    PortaDi<VistaRegistrazione>("VistaRegistrazione"),
    PortaDi<PortaBlocchiVivi>("PortaBlocchiVivi"),
    VistaDi<VistaPaginaVivo, ImpostoVistaPaginaVivo, VistaVivo>("VistaPaginaVivo"),
    VistaDi<VistaSondaLambda, ImpostoVistaSondaLambda, VistaLambda>("VistaSondaLambda"),
    PortaDi<PortaSalvaMappa>("PortaSalvaMappa"),
    PortaDi<PortaAperturaDalMenu>("PortaAperturaDalMenu"),
    VistaOBD<VistaOBDLive, &VisteOBDT::live>("VisteOBD.live"),
    VistaOBD<VistaParOBD, &VisteOBDT::parametri>("VisteOBD.parametri"),
    VistaOBD<VistaTransitori, &VisteOBDT::transitori>("VisteOBD.transitori"),
    VistaOBD<VistaOBDAutomappatura, &VisteOBDT::automappatura>("VisteOBD.automappatura"),
    VistaOBD<VistaCorrettori, &VisteOBDT::correttori>("VisteOBD.correttori"),
    VistaOBD<VistaIdentificazioneOBD, &VisteOBDT::identificazione>("VisteOBD.identificazione"),
    {"RecuperoPagina",
     [](Pagina p, QWidget* w) {
         if (auto* r = dynamic_cast<RecuperoPagina*>(w))
             RegistroRecuperi.registro(p, r);
     },
     [](Pagina p, QWidget*) { RegistroRecuperi.rimuovo(p); },
     [](Pagina p, const QWidget* w) {
         const RecuperoPagina* r = dynamic_cast<const RecuperoPagina*>(w);
         return r && RegistroRecuperi.per(p) == r;
     }},
    {"OsservatoreProgrammazione",
     [](Pagina, QWidget* w) {
         if (auto* o = dynamic_cast<OsservatoreProgrammazione*>(w))
             Programmazione.aggiungo(o);
     },
     [](Pagina, QWidget* w) {
         if (auto* o = dynamic_cast<OsservatoreProgrammazione*>(w))
             Programmazione.rimuovo(o);
     },
     [](Pagina, const QWidget* w) {
         const OsservatoreProgrammazione* o = dynamic_cast<const OsservatoreProgrammazione*>(w);
         return o && Programmazione.osservato(o);
     }},
};

// A page's slots hold it while it is loaded.
class Pagine final : public OsservatorePagine {
public:
    void caricata(Pagina p, QWidget* w) override
    {
        for (const SlotPagina& s : SlotPagine)
            s.installo(p, w);
    }
    void scaricata(Pagina p, QWidget* w) override
    {
        // the copies kept across a lost link were that page's
        if (CodiceDi(p) > 0)
            ScartoCopieLette();
        for (const SlotPagina& s : SlotPagine)
            s.rimuovo(p, w);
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

std::vector<PortaProgramma> PorteDellaPagina(Pagina pagina, const QWidget* widget)
{
    std::vector<PortaProgramma> v;
    for (const SlotPagina& s : SlotPagine)
        v.push_back({s.nome, s.tiene(pagina, widget)});
    return v;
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
