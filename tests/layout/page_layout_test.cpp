// Every page the program shows, opened through its page table in the whole
// program over the simulated ECU, in each shipped language at the two window
// sizes a workshop laptop has: no caption cut, nothing outside its parent,
// nothing on top of something else.
#include "tests/app/program_fixture.h"
#include "link/core/prova.h"
#include "tests/layout/layout_check.h"

#include "app/reset.h"
#include "live/channel_table.h"
#include "live/indicators.h"
#include "mapfiles/map_image.h"
#include "params/channels.h"
#include "platform/files.h"
#include "platform/port.h"
#include "home/home_page.h"
#include "pages/link/link_lost_page.h"
#include "shell/chart_look.h"
#include "shell/editions.h"
#include "shell/conversions.h"
#include "shell/language.h"
#include "shell/look.h"
#include "shell/menu_state.h"
#include "sim/map_memory_program.h"
#include "sim/sim_actuators.h"
#include "sim/sim_carburation.h"
#include "sim/sim_deformation.h"
#include "sim/sim_faults.h"
#include "sim/sim_flash.h"
#include "sim/sim_flash_read.h"
#include "sim/sim_live.h"
#include "sim/sim_obd.h"
#include "sim/sim_rpm.h"
#include "sim/sim_transients.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QAbstractScrollArea>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeView>
#include <QListView>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <vector>

namespace gasecu::test {
namespace {

// The pages standing in the guided set-up, which shows them with other buttons.
bool PassoGuidato(Pagina p)
{
    for (int i = 0; i < 10; ++i)
        if (PaginaPassoTunnel(i) == p)
            return true;
    return false;
}

// Value boxes whose value has a unit, by the page that shows them, with
// the live channel whose unit it is: each shows it beside the value.
struct ValoreConUnita {
    const char* pagina;
    const char* box;
    int canale;
    const char* unita = nullptr; // else a unit of the language's UNITA_MISURA
};
const ValoreConUnita ValoriConUnita[] = {
    {"T_TPS", "DatiTPS_0", can::GIRI},
    {"T_TPS", "DatiTPS_1", can::MAP},
    {"T_TPS", "DatiTPS_2", can::TONINJB},
    {"T_TPS", "DatiTPS_3", can::MAP},
    {"T_TPS", "DatiTPS_4", can::TONINJB},
    {"T_TPS", "DatiTPS_5", can::TONINJG},
    {"T_Lambda", "DatiTarLambda_0", can::GIRI},
    {"T_Lambda", "DatiTarLambda_1", can::Lambda1},
    {"T_Lambda", "SogliaLH", can::Lambda1},
    {"T_Lambda", "SogliaLL", can::Lambda1},
    {"T_Lambda", "LambdaM_0", can::Lambda1},
    {"T_Lambda", "LambdaM_1", can::Lambda1},
    {"PagVSR", "DatoVisVSR_0", can::GIRI},
    {"PagVSR", "DatoVisVSR_1", can::MAP},
    {"PagVSR", "DatoVisVSR_4", can::TONINJB},
    {"PagVSR", "DatoVisVSR_5", can::TONINJG},
    {"PagVSR", "VettoreGiri", can::GIRI},
    {"PagVSR", "VettoreMAP", can::MAP},
    {"PagVSR", "DatoVSRSempl_0", can::MAP},
    {"PagVSR", "DatoVSRSempl_1", can::GIRI},
    {"PagVSR", "DatoVSRSempl_2", can::GIRI},
    {"Deformazione", "DatoAnt_0", can::GIRI},
    {"Deformazione", "DatoAnt_2", can::MAP},
    {"Deformazione", "DatoAnt_4", can::TONINJB},
    {"TranRil", "DatoA5_6", can::DELTAQBRPMSTIMA},
    {"ModiLight", "DatoM_0", can::GIRI},
    {"ModiLight", "DatoM_1", can::TONINJB},
    {"ModiLight", "DatoM_2", can::TONINJG},
    {"ModiLight", "DatoM_3", can::MAP},
    {"ModiLight", "DatoM_4", can::DCINJB},
    {"ModiLight", "DatoM_5", can::DCINJG},
    {"ModiLight", "DatoTT2_0", can::DELTAPRESSIONE},
    {"ModiLight", "DatoTT2_3", can::TEMPGAS},
    {"T_TPS", "DatoTT2_0", can::DELTAPRESSIONE},
    {"T_TPS", "DatoTT2_3", can::TEMPGAS},
    {"T_Impianto", "Cilindrata", -1, "UNITA_CM3"},
    {"T_Impianto", "DatoTar_0", -1, "UNITA_AD"},
    {"T_Impianto", "DatoTar_1", -1, "UNITA_AD"},
    {"T_Impianto", "DatoTar_2", -1, "UNITA_AD"},
    {"T_Impianto", "DatoTar_3", -1, "UNITA_AD"},
    {"T_Impianto", "DatoTar_4", -1, "UNITA_AD"},
    {"T_MAP", "DatiTarMAP_0", can::GIRI},
    {"T_MAP", "DatoEl_0", -1, "UNITA_AD"},
    {"T_MAP", "DatoEl_1", -1, "UNITA_AD"},
    {"T_MAP", "DatoFis_0", can::MAP},
    {"T_MAP", "DatoFis_1", can::MAP},
    {"T_PressBenz", "DatiTarPressBenz_0", can::GIRI},
    {"T_PressBenz", "DatoEl_0", -1, "UNITA_AD"},
    {"T_PressBenz", "DatoEl_1", -1, "UNITA_AD"},
    {"T_PressBenz", "DatoFis_0", can::PRESSBENZINA},
    {"T_PressBenz", "DatoFis_1", can::PRESSBENZINA},
    {"T_Giri", "DatiTarGiri_0", can::GIRI},
    {"T_Giri", "DatiTarGiri_2", can::TONINJB},
    {"T_Giri", "DatiTarGiri_3", can::TONINJB},
    {"Commutazione", "DatoComm_1", can::TEMPERATURAH2O},
    {"Commutazione", "DatoComm_2", can::TEMPERATURAH2O},
    {"Commutazione", "DatoComm_3", can::CAMPIONI},
    {"Commutazione", "DatoComm_4", can::CAMPIONI},
    {"Commutazione", "DatoComm_5", can::GIRI},
    {"Commutazione", "DatoComm_6", can::GIRI},
    {"Commutazione", "DatoComm_7", can::MAP},
    {"Commutazione", "DatoComm_8", can::CAMPIONI},
    {"Commutazione", "DatoComm_9", -1, "UNITA_1"},
    {"Commutazione", "DatoComm_12", can::DELTAP},
    {"Commutazione", "DatoComm_14", can::GIRI},
    {"Commutazione", "DatoComm_15", can::MAP},
    {"Commutazione", "DatoComm_17", can::TEMPERATURAH2O},
    {"Commutazione", "DatoComm_19", can::TONINJG},
    {"Commutazione", "DatoComm_24", can::GIRI},
    {"Commutazione", "DatoComm_25", can::MAP},
    {"ModiLight", "DatoTOn", can::TONINJB},
    {"ModiLight", "DatoDC_1", can::TONINJG},
    {"ModiLight", "DatoDC_4", can::TONINJG},
    {"ModiLight", "BarraTT2_0", -1, "UNITA_1"},
    {"ModiLight", "BarraTT2_1", can::TEMPERATURAH2O},
    {"ModiLight", "TT2Color_1", can::TEMPERATURAH2O},
    {"Serbatoio", "Livello_0", can::LIVELLOGAS},
    {"Serbatoio", "Livello_1", can::LIVELLOGAS},
    {"Serbatoio", "Livello_2", -1, "UNITA_1"},
    {"Serbatoio", "Zero", -1, "UNITA_1"},
    {"Serbatoio", "Cento", -1, "UNITA_1"},
    {"T_Impianto", "LimGiri_0", can::GIRI},
    {"T_Impianto", "LimMAP_0", can::MAP},
    {"TranRil", "ParamOL", can::GIRI}, // its upper row, the engine speeds
    {"TranRil", "DatoOL_0", -1, "UNITA_1"},
};

// The start map's messages and progress bar stand over its row, where the
// sending is told: the controls' place above the row is not held there.
const char* const ControlliAncoraInAlto[] = {"InizioTunnel"};

// Boxes that show a state by its number: where the number has a meaning,
// the box says it in words beside it.
struct StatoConParole {
    const char* pagina;
    const char* box;
    QString (*parole)(const QString&);
};
const StatoConParole StatiConParole[] = {
    {"VisualDati", "DatiMot_22", TestoStatoAlimentazione}, {"T_TPS", "DatoTT2_4", TestoStatoAlimentazione},
    {"T_TPS", "DatoTT2_2", TestoStatoAutomappatura},       {"ModiLight", "DatoTT2_4", TestoStatoAlimentazione},
    {"ModiLight", "DatoTT2_2", TestoStatoAutomappatura},
};
// Marks beside a row of values: a mark that shows a value names it.
const std::pair<const char*, const char*> SegniConNome[] = {
    {"VisInf", "lblVersioneCalOEMBK"},
    {"VisInf", "VerBeta"},
    {"VisInf", "lblBetaCarTap"},
    {"VisInf", "lblBetaSWTap"},
};

// Panels a page shows only as the fitter opens them: opened from the keys,
// as he would (a button taken with Tab and pressed with Space, a row of a
// list chosen, a step of the page waited for), so that what they show is
// checked, every choice of their lists included.
struct Passo {
    const char* nome; // a button to press, the list to choose in, or what the page shows by itself
    int riga = -1;    // the row of that list to choose
    int attesa = 0;   // virtual ms the page may take to show it
};
struct Apertura {
    Pagina pagina;
    std::vector<Passo> passi;    // from the page as it opens
    const char* apre = nullptr;  // the panel the steps open: it must show
    const char* lista = nullptr; // a list the steps fill: it must not stay empty
    bool senzaMAP = false;       // on an installation whose MAP sensor is off
    bool soloRVM = false;        // the button is the RVM edition's only
    bool libero = false;         // the panel covers none of the page's controls
};
const Apertura Aperture[] = {
    {Pagina::T_Giri, {{"Avanzate"}}, nullptr, "TipoSegnaleGiri"}, // the RPM signal types of the sensor database
    // the installation's limits, injector values (with their names and units) and calibrations
    {Pagina::T_Impianto, {{"AvanzateImpianto"}}, "BoxLimiti", nullptr, false, false, true},
    {Pagina::T_Impianto, {{"AvanzateIniettore"}}, "BoxPInj"},
    {Pagina::T_Impianto, {{"TastoTarature"}}, "BoxTarature", nullptr, false, true},
    // the carburation's advanced values; the mapping's MAP question and its three accelerations
    {Pagina::T_TPS, {{"Avanzate"}}, "BoxMolt"},
    // the changeover's advanced values
    {Pagina::Commutazione, {{"Avanzate"}}, "BoxCom_1"},
    {Pagina::T_TPS, {{"IniTarTPS"}, {"BoxMAP", -1, 20000}}, "BoxMAP", nullptr, true},
    {Pagina::T_TPS, {{"IniTarTPS"}, {"OkProseguo", -1, 20000}, {"Box3A", -1, 120000}}, "Box3A"},
    // fine tuning: the advanced values, the idle calibration, the assisted refinement
    {Pagina::ModiLight, {{"Avanzate"}}, "BoxMolt"},
    {Pagina::ModiLight, {{"Aff_Minimo"}}, "BoxMinimo"},
    {Pagina::ModiLight, {{"Aff_Facile"}}, "BoxAffi"},
    // OBD settings: when Memory 6 is on
    {Pagina::T_ParOBD, {{"AbilM6"}}, "BoxAbil"},
    // ECU information: the OBD communication switched off
    {Pagina::VisInf, {{"TastoCOMOBD"}}, "DisabCOMOBD"},
    // the fault page's calibration, a diagnosis' advanced view, the additional parameters
    {Pagina::Diagnostica, {{"Calibrazione"}}, "BoxCal"},
    {Pagina::Diagnostica, {{"Calibrazione"}, {"CalibraErrori", 0}, {"Avanzate"}}},
    {Pagina::Diagnostica, {{"Calibrazione"}, {"PAggiuntivi"}}},
    // the link settings' advanced values; the start map's software choice, a fuel chosen
    {Pagina::Par5Baud, {{"Avanzate"}}, "BoxAvanzate"},
    {Pagina::InizioTunnel, {{"GPLMetano_0"}, {"Avanzate"}}, "BoxSW"},
    // each lambda probe switched on, its thresholds and chart shown
    {Pagina::T_Lambda, {{"AbilSensPrecat1_1"}}},
    {Pagina::T_Lambda, {{"Sonda_1"}, {"AbilSensPrecat2_1"}}},
};

// A page whose panels all open through Aperture: none of them is shown by
// force, so that each is checked only as the fitter can open it (a panel of
// another edition is never shown at all).
bool PannelliDaiTasti(Pagina p)
{
    for (const Apertura& a : Aperture)
        if (a.pagina == p && a.apre)
            return true;
    return false;
}

// The texts of a language's files, as the program shows them (no access marks, no quotes, no blanks around).
QSet<QString> TestiLingua(const QString& lingua)
{
    QSet<QString> t;
    for (const char* est : {".LFG", ".DFG"}) {
        QFile f(qEnvironmentVariable("GASECU_DATA_DIR") + QLatin1Char('/') + lingua + QLatin1String(est));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QString& riga : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
            const qsizetype uguale = riga.indexOf(QLatin1Char('='));
            if (uguale < 0 || riga.startsWith(QLatin1Char(';')) || riga.startsWith(QLatin1Char('[')))
                continue;
            QString v = riga.mid(uguale + 1).trimmed();
            if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
                v = v.mid(1, v.size() - 2);
            v.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&')).replace(QLatin1Char('\x01'), QLatin1Char('&'));
            t.insert(v.trimmed());
        }
    }
    return t;
}

// The unit texts of a language: its units' section, the live and OBD
// channels' units and the unit labels of the changeover page, with the
// symbols every language writes alike.
QSet<QString> UnitaLingua(const QString& lingua)
{
    QSet<QString> u{QStringLiteral("ms"), QStringLiteral("s"), QStringLiteral("%"), QStringLiteral("°C"),
                    QStringLiteral("mV"), QStringLiteral("mbar"), QStringLiteral("V"), QStringLiteral("hex"),
                    QStringLiteral("kPa")};
    for (const VoceLingua& v : VociFile(qEnvironmentVariable("GASECU_DATA_DIR") + QLatin1Char('/') + lingua + QStringLiteral(".LFG"))) {
        const QString t = QString(v.testo).remove(QLatin1Char('[')).remove(QLatin1Char(']')).trimmed();
        const QString chiave = v.chiave.toUpper();
        if (!t.isEmpty() && (v.sezione.toUpper() == QLatin1String("UNITA_MISURA") || chiave.endsWith(QLatin1String(".UM"))
                             || chiave.startsWith(QLatin1String("MISCOMM."))))
            u.insert(t);
    }
    return u;
}

// The page's controls a panel opened over it covers: what holds the panel
// whole (the page's background, its frame) lies under it by design.
QStringList CopertiDalPannello(const QWidget* pagina, const QWidget* pannello, const QString& dove)
{
    QStringList d;
    const QRect p(pannello->mapTo(pagina, QPoint(0, 0)), pannello->size());
    for (const QWidget* w : pagina->findChildren<QWidget*>()) {
        if (!w->isVisible() || w == pannello || pannello->isAncestorOf(w) || w->isAncestorOf(pannello))
            continue;
        const QRect r(w->mapTo(pagina, QPoint(0, 0)), w->size());
        const QRect in = r.intersected(p);
        if (r.contains(p) || in.width() <= 1 || in.height() <= 1)
            continue;
        d << dove + QStringLiteral("%1 covers %2 by %3x%4 px")
                        .arg(pannello->objectName(), w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName())
                        .arg(in.width())
                        .arg(in.height());
    }
    return d;
}

// Tab to the chosen option of the group, then the arrows until the option is
// chosen, as the keys do; false when the keys never get there.
bool scelgoConLeFrecce(QRadioButton* opzione)
{
    QWidget* gruppo = opzione->parentWidget();
    if (!gruppo)
        return false;
    QRadioButton* scelta = nullptr;
    for (QRadioButton* o : gruppo->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
        if (o->isChecked() && o->isVisible() && o->isEnabled() && (o->focusPolicy() & Qt::TabFocus))
            scelta = o;
    if (!scelta)
        return false;
    // the options stand in a row or a column: the arrows of either way
    for (Qt::Key freccia : {Qt::Key_Right, Qt::Key_Left, Qt::Key_Down, Qt::Key_Up}) {
        scelta->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 4 && !opzione->isChecked(); ++i)
            if (QWidget* f = QApplication::focusWidget())
                QTest::keyClick(f, freccia);
        if (opzione->isChecked())
            return true;
    }
    return false;
}

struct Caso {
    const char* lingua;
    int larghezza;
    int altezza;
    bool rvm = false; // the edition that shows the most controls
};

std::string NomeCaso(const ::testing::TestParamInfo<Caso>& i)
{
    return std::string(i.param.lingua) + "_" + std::to_string(i.param.larghezza) + "x"
        + std::to_string(i.param.altezza) + (i.param.rvm ? "_RVM" : "");
}

class Impaginazione : public Programma, public ::testing::WithParamInterface<Caso> {
protected:
    void SetUp() override
    {
        WidgetApp();
        ASSERT_TRUE(FissoCarattere()) << "fonts-dejavu-core is not installed";
        avvio(modello("QKS"));
        if (HasFatalFailure())
            return;
        // The ECU of the simulator program: every page finds its blocks.
        MemoriaEcu_ = &sim::InstalloMemoriaProgramma(*ecu);
        sim::InstalloTransitori(*ecu, *MemoriaEcu_);
        motore.installo(*ecu);
        automappatura = std::make_unique<sim::MotoreAutomappatura>(*MemoriaEcu_);
        automappatura->liveSoloInMappatura = true;
        automappatura->blocchiPredefiniti();
        automappatura->installo(*ecu);
        giri.installo(*ecu, *MemoriaEcu_);
        sim::PreparoAutoCampione(auto_);
        // the car relays the twelve PIDs of the default list: the OBD panel at its fullest
        auto_.elenco = {0x04, 0x05, 0x06, 0x07, 0x0B, 0x0C, 0x0D, 0x0F, 0x10, 0x2F, 0x33, 0x46};
        auto_.supporto({0x04, 0x05, 0x06, 0x07, 0x0B, 0x0C, 0x0D, 0x0F, 0x10, 0x2F, 0x33, 0x46});
        auto_.installo(*ecu);
        const auto flash = sim::InstallFlash(*ecu, "QKS", [this](sim::SimEcu&, const Bytes& req) {
            return MemoriaEcu_->scrittura(req);
        });
        sim::InstallFlashMapRead(*ecu, flash, *MemoriaEcu_);
        guasti.set({{0x0123, 0x24, Bytes{0x10, 0x20, 0, 0, 0x45, 0x3C, 0x50, 0x64, 0x07}},
                    {0x1700, 0x04, Bytes{0x05, 0x10, 0, 0, 0xFF, 0x01, 0x02, 0x03, 0x01}}});
        guasti.install(*ecu);
        attuatori.installo(*ecu);
        sim::ImpostoBlocchiCommutazione(*MemoriaEcu_);
        sim::ImpostoBlocchiVSR(*MemoriaEcu_, vivo);
        vivo.installo(*ecu, MemoriaEcu_);

        FlagEdizione.RVM = GetParam().rvm;
        finestra->resize(GetParam().larghezza, GetParam().altezza);
        QApplication::processEvents();
        LinguaCorrente = QString::fromLatin1(GetParam().lingua);
        // as the language page does: the live channels' names in the language chosen
        Porta<PortaNavigazione>::attiva()->linguaCambiata();
        // Message boxes a page asks on its way, and the windows it opens of
        // its own, are checked as they show; the boxes are then answered.
        chiudiMessaggi.setInterval(5);
        QObject::connect(&chiudiMessaggi, &QTimer::timeout, [this] {
            finestreSeparate();
            MsgBox1::chiudoTutte();
        });
        chiudiMessaggi.start();
    }
    void TearDown() override
    {
        chiudiMessaggi.stop();
        Programma::TearDown();
    }
    static bool fermo()
    {
        return CollegamentoAttivo() && prova::RichiestaSingola().Messaggio.empty() && CodiceRichiesta == -1
            && PossoInviare();
    }
    void assesto()
    {
        loop.runUntil([] { return fermo() && IndiceLista(Lista::Lettura) == -1; }, 6000);
        loop.advance(600);
        QApplication::processEvents();
    }
    // The faults of what shows now: the page in front, within the page area.
    void controllo(const QString& cosa, QWidget* pagina)
    {
        const QString dove = QStringLiteral("%1 [%2%3 %4x%5]: ")
                                 .arg(cosa, LinguaCorrente, FlagEdizione.RVM ? QStringLiteral(" RVM") : QString())
                                 .arg(GetParam().larghezza)
                                 .arg(GetParam().altezza);
        if (!pagina || !pagina->isVisible()) {
            difetti << dove + QStringLiteral("not shown");
            return;
        }
        QWidget* vista = finestra->areaPagine()->viewport();
        QWidget* cornice = pagina->isWindow() ? pagina : pagina->parentWidget();
        if (cornice && cornice->parentWidget() == vista && !vista->rect().contains(cornice->geometry()))
            difetti << dove
                    + QStringLiteral("the page at %1 lies outside the page area (%2x%3)")
                          .arg(Rettangolo(cornice->geometry()))
                          .arg(vista->width())
                          .arg(vista->height());
        centrata(dove, pagina);
        for (const QString& d : DifettiRigaInBasso(pagina))
            difetti << dove + d;
        if (std::none_of(std::begin(ControlliAncoraInAlto), std::end(ControlliAncoraInAlto),
                         [pagina](const char* p) { return pagina->objectName() == QLatin1String(p); }))
            for (const QString& d : DifettiControlliSopraLaRiga(pagina))
                difetti << dove + d;
        sfondo(dove, pagina);
        tastiGuidati(cosa, pagina);
        // the page's Exit, by its size: one size on every page
        const QString esci = LeggoTestoLingua(QStringLiteral("TASTI"), QStringLiteral("ESCI")).remove(QLatin1Char('&')).trimmed();
        for (const QPushButton* b : pagina->findChildren<QPushButton*>())
            if (b->isVisible() && TestoMostrato(b).trimmed() == esci) {
                QStringList& dove_ = misureEsci_[QStringLiteral("%1x%2").arg(b->width()).arg(b->height())];
                if (!dove_.contains(cosa))
                    dove_ << cosa;
            }
        esamino(dove, pagina);
        // each card of its card sets, as the fitter would click its tab
        for (QTabWidget* t : pagina->findChildren<QTabWidget*>()) {
            if (!t->isVisible())
                continue;
            const int prima = t->currentIndex();
            for (int i = 0; i < t->count(); ++i) {
                if (i == prima || !t->isTabEnabled(i) || !t->isTabVisible(i))
                    continue;
                t->tabBar()->setCurrentIndex(i);
                assesto();
                esamino(dove + QStringLiteral("card \"%1\": ").arg(t->tabText(i).remove(QLatin1Char('&'))), pagina);
            }
            t->tabBar()->setCurrentIndex(prima);
            assesto();
        }
        // The panels a button opens over the page (advanced settings, the
        // calibrations): each on its own, as the fitter would open it.
        apro(dove, pagina);
    }
    void aproConTasto(const QString& cosa, QWidget* pagina, const Apertura& a)
    {
        QStringList via;
        for (const Passo& p : a.passi)
            via << QLatin1String(p.nome) + (p.riga >= 0 ? QStringLiteral("#%1").arg(p.riga) : QString());
        const QString dove = QStringLiteral("%1 [%2%3 %4x%5] %6: ")
                                 .arg(cosa, LinguaCorrente, FlagEdizione.RVM ? QStringLiteral(" RVM") : QString())
                                 .arg(GetParam().larghezza)
                                 .arg(GetParam().altezza)
                                 .arg(via.join(QStringLiteral(" > ")));
        for (const Passo& p : a.passi) {
            auto* w = pagina ? pagina->findChild<QWidget*>(QLatin1String(p.nome)) : nullptr;
            if (p.attesa > 0)
                loop.runUntil([&w] { return w && w->isVisible() && w->isEnabled(); }, p.attesa);
            if (p.riga >= 0) {
                auto* elenco = qobject_cast<QAbstractItemView*>(w);
                if (!elenco || !elenco->isVisible() || !elenco->isEnabled() || elenco->model()->rowCount() <= p.riga) {
                    difetti << dove + QStringLiteral("%1 has no row %2 to choose").arg(QLatin1String(p.nome)).arg(p.riga);
                    return;
                }
                const QModelIndex i = elenco->model()->index(p.riga, 0);
                elenco->setCurrentIndex(i);
                elenco->selectionModel()->select(i, QItemSelectionModel::ClearAndSelect);
                assesto();
                continue;
            }
            if (!w || !w->isVisible() || !w->isEnabled()) {
                difetti << dove + QStringLiteral("%1 is not shown").arg(QLatin1String(p.nome));
                return;
            }
            auto* tasto = qobject_cast<QAbstractButton*>(w);
            if (!tasto)
                continue; // shown by the page itself
            if (auto* opzione = qobject_cast<QRadioButton*>(tasto);
                opzione && !(opzione->focusPolicy() & Qt::TabFocus)) {
                // an option of a group: Tab reaches the chosen one, the arrows the others
                if (!scelgoConLeFrecce(opzione)) {
                    difetti << dove + QStringLiteral("%1 cannot be reached with Tab and the arrows").arg(QLatin1String(p.nome));
                    return;
                }
                assesto();
                continue;
            }
            if (!(tasto->focusPolicy() & Qt::TabFocus)) {
                difetti << dove + QStringLiteral("%1 cannot be reached with Tab").arg(QLatin1String(p.nome));
                return;
            }
            tasto->setFocus(Qt::TabFocusReason);
            QTest::keyClick(tasto, Qt::Key_Space);
            assesto();
        }
        if (a.apre) {
            const auto* pannello = pagina->findChild<QWidget*>(QLatin1String(a.apre));
            if (!pannello || !pannello->isVisible())
                difetti << dove + QStringLiteral("%1 does not open").arg(QLatin1String(a.apre));
            else if (a.libero)
                difetti << CopertiDalPannello(pagina, pannello, dove);
        }
        if (a.lista) {
            const auto* lista = pagina->findChild<QComboBox*>(QLatin1String(a.lista));
            if (!lista || !lista->isVisible() || lista->count() < 2)
                difetti << dove + QStringLiteral("%1 shows no choices").arg(QLatin1String(a.lista));
        }
        esamino(dove, pagina);
        if (a.apre)
            escChiude(dove, pagina, QLatin1String(a.apre));
    }
    // A panel with a Cancel button closes on Escape, wherever the keys are in it.
    void escChiude(const QString& dove, QWidget* pagina, const QString& nome)
    {
        auto* pannello = pagina->findChild<QWidget*>(nome);
        if (!pannello || !pannello->isVisible())
            return;
        const QPushButton* annulla = nullptr;
        for (const QPushButton* b : pannello->findChildren<QPushButton*>())
            if (b->isVisible() && b->isEnabled() && b->objectName().contains(QLatin1String("Annulla"), Qt::CaseInsensitive))
                annulla = b;
        if (!annulla)
            return;
        QWidget* tasti = pagina->focusWidget();
        QTest::keyClick(tasti && pannello->isAncestorOf(tasti) ? tasti : pannello, Qt::Key_Escape);
        assesto();
        if (pannello->isVisible())
            difetti << dove + QStringLiteral("Escape does not close %1, whose %2 cancels").arg(nome, annulla->objectName());
    }
    // Each window of its own shown now (a message box, a dialog, a page out of
    // the page area), once: laid out as a page is, with a caption of its own.
    void finestreSeparate()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w == finestra.get() || !w->isVisible() || w->windowType() == Qt::ToolTip
                || w->windowType() == Qt::Popup || w->windowType() == Qt::Desktop || viste_.contains(w))
                continue;
            viste_.insert(w);
            QApplication::processEvents(); // laid out at its shown size
            if (!w->isVisible())
                continue;
            const QString dove = QStringLiteral("%1 [%2%3 %4x%5] window %6: ")
                                     .arg(paginaInEsame_, LinguaCorrente, FlagEdizione.RVM ? QStringLiteral(" RVM") : QString())
                                     .arg(GetParam().larghezza)
                                     .arg(GetParam().altezza)
                                     .arg(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                                    : w->objectName());
            if (w->windowTitle().trimmed().isEmpty())
                difetti << dove + QStringLiteral("has no caption");
            for (const QString& d : DifettiImpaginazione(w))
                difetti << dove + d;
            inglese(dove, w);
            nomiDiCodice(dove, w);
            if (unitaLingua_.isEmpty())
                unitaLingua_ = UnitaLingua(LinguaCorrente);
            for (const QString& d : DifettiUnita(w, unitaLingua_))
                difetti << dove + d;
        }
    }
    // On a page area far larger than the pages are drawn for, a page's
    // controls stand as one block in its middle, its bottom row with them: a
    // block no larger than the room the smallest window gives within that
    // room in the middle of the area; a larger one (a page that spreads over
    // its area) as far from the area's left as from its right, from its top
    // as from its bottom, with no wide band of bare background across it
    // (the controls at the top, the row far below them, a control pinned
    // away from the others).
    void centrata(const QString& dove, QWidget* pagina)
    {
        QWidget* vista = finestra->areaPagine()->viewport();
        if (pagina->isWindow() || !pagina->property("margineForm").isValid() || vista->width() < 1600)
            return;
        struct Pezzo {
            QRect r;
            QString nome;
        };
        std::vector<Pezzo> pezzi;
        QRect blocco;
        for (QWidget* w : pagina->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!w->isVisible() || w->objectName() == QLatin1String("SfondoFinestre")
                || (w->width() >= pagina->width() * 9 / 10 && w->height() >= pagina->height() * 9 / 10))
                continue; // the background
            pezzi.push_back({QRect(w->mapTo(vista, QPoint(0, 0)), w->size()), w->objectName()});
            blocco |= pezzi.back().r;
        }
        if (pezzi.empty())
            return;
        // the widest band across the block that no control reaches, down the page and along it
        auto banda = [&](bool giu, int limite) {
            auto inizio = [giu](const QRect& r) { return giu ? r.top() : r.left(); };
            auto fine = [giu](const QRect& r) { return giu ? r.bottom() : r.right(); };
            std::sort(pezzi.begin(), pezzi.end(), [&](const Pezzo& x, const Pezzo& y) { return inizio(x.r) < inizio(y.r); });
            const Pezzo* prima = &pezzi.front();
            for (const Pezzo& q : pezzi) {
                if (const int vuoto = inizio(q.r) - fine(prima->r) - 1; vuoto > limite) {
                    difetti << dove
                            + QStringLiteral("%1 px of bare background %2 %3 and %4")
                                  .arg(vuoto)
                                  .arg(giu ? QStringLiteral("between the bottom of") : QStringLiteral("between the right of"),
                                       prima->nome, q.nome);
                    return;
                }
                if (fine(q.r) > fine(prima->r))
                    prima = &q;
            }
        };
        const QSize stanza = vista->size() - (finestra->size() - DimensioneMinimaFinestra());
        if (blocco.width() <= stanza.width() && blocco.height() <= stanza.height()) {
            const QRect mezzo(QPoint((vista->width() - stanza.width()) / 2, (vista->height() - stanza.height()) / 2), stanza);
            if (!mezzo.adjusted(-8, -8, 8, 8).contains(blocco))
                difetti << dove
                        + QStringLiteral("the controls stand at %1,%2..%3,%4, not within the room %5x%6 in the middle of the page area")
                              .arg(blocco.left())
                              .arg(blocco.top())
                              .arg(blocco.right())
                              .arg(blocco.bottom())
                              .arg(stanza.width())
                              .arg(stanza.height());
            return;
        }
        banda(true, vista->height() / 4);
        banda(false, vista->width() / 5);
        // as far from the area's left as from its right, from its top as from its bottom
        for (const bool giu : {false, true}) {
            const int da = giu ? blocco.top() : blocco.left(), a = giu ? blocco.bottom() : blocco.right();
            const int lato = giu ? vista->height() : vista->width();
            if (std::abs(da - (lato - 1 - a)) > std::max(40, lato / 12))
                difetti << dove
                        + QStringLiteral("the controls stand at %1..%2 of a page area %3 px %4, not in its middle")
                              .arg(da)
                              .arg(a)
                              .arg(lato)
                              .arg(giu ? QStringLiteral("high") : QStringLiteral("wide"));
        }
    }
    // The page's faults as laid out now, and a picture of it where asked for.
    void esamino(const QString& dove, QWidget* pagina)
    {
        if (qEnvironmentVariableIsSet("GASECU_LAYOUT_SHOTS"))
            finestra->grab().save(qEnvironmentVariable("GASECU_LAYOUT_SHOTS") + QLatin1Char('/')
                                  + QString(dove).remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")))
                                  + QStringLiteral(".png"));
        for (const QString& d : DifettiImpaginazione(pagina))
            difetti << dove + d;
        inglese(dove, pagina);
        nomiDiCodice(dove, pagina);
        unita(dove, pagina);
        if (unitaLingua_.isEmpty())
            unitaLingua_ = UnitaLingua(LinguaCorrente);
        for (const QString& d : DifettiUnita(pagina, unitaLingua_))
            difetti << dove + d;
        // (the home menu's buttons and the live page's readouts have a look of their own)
        if (pagina->objectName() != QLatin1String("SeqFasato") && pagina->objectName() != QLatin1String("VisualDati")
            && pagina->objectName() != QLatin1String("Infor"))
            for (const QString& d : DifettiGrassetto(pagina))
                difetti << dove + d;
        codiciConParole(dove, pagina);
        scalaSonda(dove, pagina);
        avanzate(dove, pagina);
        marchio(dove, pagina);
        didascalie(dove, pagina);
        coloreDidascalie(dove, pagina);
        // Tab through what shows, as the fitter reads it (the order is the
        // same on a larger screen: checked on the workshop's)
        if (GetParam().larghezza != 1024)
            return;
        QApplication::setActiveWindow(pagina->window());
        QApplication::processEvents();
        QWidget* fuoco = QApplication::focusWidget();
        // fine tuning's calibration panels and the start map's software choice
        // keep Tab inside them while open: their round is their own
        QWidget* giro = pagina;
        for (const char* n : {"BoxMinimo", "BoxAffi", "BoxSW"})
            if (auto* p = pagina->findChild<QWidget*>(QLatin1String(n)); p && p->isVisible())
                giro = p;
        for (const QString& d : DifettiOrdineTab(giro))
            difetti << dove + d;
        // (a stop may ask the ECU something: the page is ready again first)
        assesto();
        if (fuoco)
            fuoco->setFocus(Qt::OtherFocusReason);
    }
    // A state's number with a meaning is shown with its words; a mark beside
    // a row is more than a bare number.
    void codiciConParole(const QString& dove, QWidget* pagina)
    {
        for (const StatoConParole& s : StatiConParole) {
            if (pagina->objectName() != QLatin1String(s.pagina))
                continue;
            for (const QWidget* box : pagina->findChildren<QWidget*>(QLatin1String(s.box))) {
                const QString t = TestoMostrato(box).trimmed();
                if (box->isVisible() && TestoNumerico(t) && s.parole(t) != t)
                    difetti << dove + QStringLiteral("%1 shows the bare state %2, not \"%3\"").arg(box->objectName(), t, s.parole(t));
            }
        }
        static const QRegularExpression parola(QStringLiteral(R"(\p{L}{3,})"));
        // a caption, an option or a button: words, not a lone sign nor a
        // name out of the code ("α", "DeltaVE :", "TONB0 :", "MicroP : 0A1F")
        static const QRegularExpression segno(QStringLiteral(R"(\p{L}{2,}|(?:\p{L}\.){2,}|^\[.+\]$|^[\d\s.,:/+-]*$)"));
        static const QRegularExpression nomeCodice(
            QStringLiteral(R"((?<![\w.])(?:[A-Z]?[a-z]{2,}[A-Z][A-Za-z0-9]*|[A-Z]{2}[a-z]+|[A-Z]{3,}[0-9][A-Z0-9]*)(?![\w.]))"));
        for (const QWidget* w : pagina->findChildren<QWidget*>()) {
            const bool didascalia = qobject_cast<const QAbstractButton*>(w)
                || (qobject_cast<const QLabel*>(w) && w->objectName().startsWith(QLatin1String("Lab"), Qt::CaseInsensitive));
            if (!w->isVisible() || !didascalia)
                continue;
            // (the diagnostic calibration's advanced view names the sensor
            // database's calibration values as the database does: N1 .. Q2)
            if (pagina->objectName() == QLatin1String("Diagnostica") && w->objectName().startsWith(QLatin1String("LabDati_")))
                continue;
            const QString t = TestoMostrato(w).trimmed();
            if (!t.isEmpty() && !segno.match(t).hasMatch() && w->toolTip().trimmed().isEmpty())
                difetti << dove + QStringLiteral("%1 shows the lone sign \"%2\" with no word nor tooltip").arg(w->objectName(), t);
            if (const auto m = nomeCodice.match(t); m.hasMatch())
                difetti << dove + QStringLiteral("%1 \"%2\" shows the code name %3").arg(w->objectName(), t, m.captured(0));
        }
        for (const auto& [p, nome] : SegniConNome) {
            if (pagina->objectName() != QLatin1String(p))
                continue;
            for (const QWidget* segno : pagina->findChildren<QWidget*>(QLatin1String(nome))) {
                const QString t = TestoMostrato(segno).trimmed();
                if (segno->isVisible() && !t.isEmpty() && !parola.match(t).hasMatch())
                    difetti << dove + QStringLiteral("%1 shows \"%2\" with no word of what it is").arg(segno->objectName(), t);
            }
        }
    }
    // A lambda probe's signal on every chart on the 0..1 V a narrow-band
    // probe gives, while nothing higher is in sight: the same signal on the
    // same range wherever it is drawn.
    void scalaSonda(const QString& dove, QWidget* pagina)
    {
        const QString sonde[] = {NomeCanale(can::Lambda1), NomeCanale(can::Lambda2)};
        for (QCustomPlot* c : pagina->findChildren<QCustomPlot*>()) {
            if (!c->isVisible())
                continue;
            for (int i = 0; i < c->graphCount(); ++i) {
                const QCPGraph* g = c->graph(i);
                if (!g->visible() || std::none_of(std::begin(sonde), std::end(sonde), [g](const QString& s) {
                        return g->name().startsWith(s);
                    }))
                    continue;
                double alto = 0;
                const QCPRange tempo = g->keyAxis()->range();
                for (const QCPGraphData& p : *g->data())
                    if (tempo.contains(p.key) && std::isfinite(p.value))
                        alto = std::max(alto, p.value);
                const QCPRange r = g->valueAxis()->range();
                if (alto <= ScalaSondaMv && (r.upper > ScalaSondaMv * 1.05 || r.upper < ScalaSondaMv * 0.95 || r.lower < -ScalaSondaMv * 0.05))
                    difetti << dove
                            + QStringLiteral("%1: \"%2\" is drawn on %3..%4, not on 0..%5 as on every chart")
                                  .arg(c->objectName(), g->name())
                                  .arg(r.lower)
                                  .arg(r.upper)
                                  .arg(ScalaSondaMv);
            }
        }
    }
    // Every "Advanced" button of every page, by its size: one size everywhere.
    void avanzate(const QString& dove, QWidget* pagina)
    {
        const QString testo = LeggoTestoLingua(QStringLiteral("TASTI"), QStringLiteral("AVANZATE")).remove(QLatin1Char('&')).trimmed();
        for (const QPushButton* b : pagina->findChildren<QPushButton*>())
            if (b->isVisible() && TestoMostrato(b).trimmed() == testo) {
                QStringList& dove_ = misureAvanzate_[QStringLiteral("%1x%2").arg(b->width()).arg(b->height())];
                if (const QString d = dove + Nome(b); !dove_.contains(d))
                    dove_ << d;
            }
    }
    // The page lies on the edition's picture, as every page does: its
    // background label over the whole page, under everything else.
    void sfondo(const QString& dove, QWidget* pagina)
    {
        // the boxes shown over a page (the link-lost advice) have a frame of
        // their own; the status panel is no page
        if (pagina->isWindow() || PaginaDi(pagina) == Pagina::OutAgganci || PaginaDi(pagina) == Pagina::MsgBox1)
            return;
        QWidget* sfondo = nullptr;
        for (QWidget* w : pagina->findChildren<QWidget*>(QStringLiteral("SfondoFinestre"), Qt::FindDirectChildrenOnly))
            sfondo = w;
        if (!sfondo || !sfondo->isVisible()) {
            difetti << dove + QStringLiteral("the page has no background picture");
            return;
        }
        if (sfondo->geometry() != pagina->rect())
            difetti << dove
                    + QStringLiteral("the background covers %1 of a page %2x%3")
                          .arg(Rettangolo(sfondo->geometry()))
                          .arg(pagina->width())
                          .arg(pagina->height());
        if (const auto* l = qobject_cast<const QLabel*>(sfondo); l && l->pixmap().isNull())
            difetti << dove + QStringLiteral("the background shows no picture");
        for (const QObject* o : pagina->children())
            if (const auto* w = qobject_cast<const QWidget*>(o); w && w != sfondo && w->isVisible()) {
                if (pagina->children().indexOf(o) < pagina->children().indexOf(sfondo))
                    difetti << dove + QStringLiteral("%1 lies under the background").arg(w->objectName());
                break;
            }
    }
    // The edition's mark on the area's picture shows whole: no control or
    // picture of a page stands on it, nor a frame, panel, list or chart over
    // part of it (one that spreads over the area covers it whole rather than
    // standing on it, and hides what lies in it too).
    void marchio(const QString& dove, QWidget* pagina)
    {
        if (pagina->isWindow() || PaginaDi(pagina) == Pagina::OutAgganci || PaginaDi(pagina) == Pagina::MsgBox1
            || PaginaDi(pagina) == Pagina::SeqFasato)
            return;
        QWidget* vista = finestra->areaPagine()->viewport();
        if (!vista->isAncestorOf(pagina))
            return;
        const QRectF f = PostoMarchioSfondo();
        const QRect posto(int(f.x() * vista->width()), int(f.y() * vista->height()), int(std::ceil(f.width() * vista->width())),
                          int(std::ceil(f.height() * vista->height())));
        QList<const QWidget*> coprono; // what covers the mark whole
        const auto sottoUnaCopertura = [&coprono](const QWidget* w) {
            return std::any_of(coprono.begin(), coprono.end(), [w](const QWidget* c) { return c->isAncestorOf(w); });
        };
        for (const QWidget* w : pagina->findChildren<QWidget*>()) {
            if (!w->isVisible() || w->objectName() == QLatin1String("SfondoFinestre") || sottoUnaCopertura(w)
                || qobject_cast<const QAbstractItemView*>(w->parentWidget()) || qobject_cast<const QAbstractSpinBox*>(w->parentWidget())
                || qobject_cast<const QComboBox*>(w->parentWidget()))
                continue;
            const auto* etichetta = qobject_cast<const QLabel*>(w);
            const bool immagine = etichetta && !etichetta->pixmap().isNull();
            const bool controllo = qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w)
                || qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w)
                || qobject_cast<const QAbstractSlider*>(w) || immagine
                || (etichetta && !TestoMostrato(w).trimmed().isEmpty());
            const auto* cornice = qobject_cast<const QFrame*>(w);
            const bool riquadro = (cornice && cornice->frameShape() != QFrame::NoFrame) || qobject_cast<const QAbstractScrollArea*>(w)
                || qobject_cast<const QGroupBox*>(w) || qobject_cast<const QTabWidget*>(w) || w->inherits("QCustomPlot");
            QRect r(w->mapTo(vista, QPoint(0, 0)), w->size());
            if (riquadro && !controllo) {
                if (r.contains(posto))
                    coprono << w;
                else if (r.intersects(posto))
                    difetti << dove + QStringLiteral("%1 covers part of the edition's mark").arg(Nome(w));
                continue;
            }
            if (!controllo)
                continue;
            // a label's words, not its box: a message line across the page
            // leaves the mark clear when its words stand in the middle
            if (etichetta && !immagine)
                r = QFontMetrics(etichetta->font())
                        .boundingRect(etichetta->contentsRect(),
                                      int(etichetta->alignment()) | (etichetta->wordWrap() ? Qt::TextWordWrap : 0), TestoMostrato(w))
                        .translated(r.topLeft());
            if (r.intersects(posto))
                difetti << dove
                        + (immagine ? QStringLiteral("the picture %1 stands on the edition's mark").arg(Nome(w))
                                    : QStringLiteral("%1 \"%2\" stands on the edition's mark").arg(Nome(w), TestoMostrato(w).simplified().left(40)));
        }
    }
    // Every list and tree the page shows says what it holds: a caption above
    // it or before it, or headers naming its columns. (A grid names its rows
    // and columns in its own cells.)
    void didascalie(const QString& dove, QWidget* pagina)
    {
        for (const QAbstractItemView* v : pagina->findChildren<QAbstractItemView*>()) {
            if (!v->isVisible() || v->window() != pagina->window() || qobject_cast<const QComboBox*>(v->parentWidget())
                || !(qobject_cast<const QListView*>(v) || qobject_cast<const QTreeView*>(v)))
                continue;
            if (const QString d = DidascaliaMancante(v); !d.isEmpty())
                difetti << dove + d;
        }
    }
    // A caption drawn in blue is in the one navy of every caption, not in
    // a blue of its own.
    void coloreDidascalie(const QString& dove, QWidget* pagina)
    {
        static const QRegularExpression didascalia(QStringLiteral("^(Lab|lbl)"), QRegularExpression::CaseInsensitiveOption);
        const QColor navy(0, 0, 128);
        for (const QLabel* l : pagina->findChildren<QLabel*>()) {
            if (!l->isVisible() || !l->isEnabled() || TestoMostrato(l).trimmed().isEmpty()
                || !didascalia.match(l->objectName()).hasMatch())
                continue;
            const QColor c = l->palette().color(QPalette::Active, l->foregroundRole());
            if (c.hsvHue() >= 200 && c.hsvHue() <= 260 && c.hsvSaturation() > 200 && c.rgb() != navy.rgb())
                difetti << dove
                        + QStringLiteral("%1 \"%2\" is drawn in %3, not in the navy %4 of every caption")
                              .arg(l->objectName(), TestoMostrato(l).simplified(), c.name(), navy.name());
        }
    }
    // Where the guided set-up's buttons stand on each step, in the page area:
    // at every size, the steps that spread over a larger area too.
    void tastiGuidati(const QString& cosa, QWidget* pagina)
    {
        if (!StatoProceduraGuidata.ProceduraGuidata || pagina->isWindow())
            return;
        QWidget* vista = finestra->areaPagine()->viewport();
        for (const char* nome : {"IndietroTar", "EsciTar", "AvantiTar"})
            for (const QPushButton* b : pagina->findChildren<QPushButton*>(QLatin1String(nome)))
                if (b->isVisible()) {
                    const QRect r(b->mapTo(vista, QPoint(0, 0)), b->size());
                    posizioniGuidate_[QLatin1String(nome)][Rettangolo(r)] << cosa;
                }
    }
    static QString Rettangolo(const QRect& r)
    {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    static Pagina PaginaDi(const QWidget* w)
    {
        for (const RigaPagina& r : TabellaPagine())
            if (w->objectName() == QLatin1String(r.form))
                return r.pagina;
        return Pagina::MsgBox1;
    }
    // One place for each of the guided buttons, one size for "Advanced".
    void lookUnico()
    {
        const QString caso = QStringLiteral("[%1%2 %3x%4]: ")
                                 .arg(LinguaCorrente, FlagEdizione.RVM ? QStringLiteral(" RVM") : QString())
                                 .arg(GetParam().larghezza)
                                 .arg(GetParam().altezza);
        if (misureEsci_.size() > 1)
            for (auto i = misureEsci_.cbegin(); i != misureEsci_.cend(); ++i)
                difetti << caso + QStringLiteral("Exit is %1 on %2").arg(i.key(), i.value().join(QStringLiteral(", ")));
        if (misureAvanzate_.size() > 1)
            for (auto i = misureAvanzate_.cbegin(); i != misureAvanzate_.cend(); ++i)
                difetti << caso + QStringLiteral("\"Advanced\" is %1 on %2").arg(i.key(), i.value().join(QStringLiteral(", ")));
        for (auto n = posizioniGuidate_.cbegin(); n != posizioniGuidate_.cend(); ++n)
            if (n.value().size() > 1)
                for (auto i = n.value().cbegin(); i != n.value().cend(); ++i)
                    difetti << caso
                            + QStringLiteral("the guided step's %1 stands at %2 on %3")
                                  .arg(n.key(), i.key(), i.value().join(QStringLiteral(", ")));
    }
    // Each value box of the page with a unit shows it, in this language's words.
    void unita(const QString& dove, QWidget* pagina)
    {
        for (const ValoreConUnita& v : ValoriConUnita) {
            if (pagina->objectName() != QLatin1String(v.pagina))
                continue;
            const QString u = v.unita ? LeggoTestoLingua(QStringLiteral("UNITA_MISURA"), QLatin1String(v.unita)) : UnitaCanale(v.canale);
            if (u.trimmed().isEmpty()) {
                difetti << dove + QStringLiteral("%1 has no unit text to show").arg(QLatin1String(v.box));
                continue;
            }
            for (const QWidget* box : pagina->findChildren<QWidget*>(QLatin1String(v.box)))
                if (const QString d = UnitaNonMostrata(box, u); !d.isEmpty())
                    difetti << dove + d;
        }
    }
    // A caption that is a name of the code or of a file: capitals joined by
    // an underscore ("USER_MAPS"), a file name with its extension ("ENGLISH.LFG").
    void nomiDiCodice(const QString& dove, QWidget* pagina)
    {
        static const QRegularExpression codice(
            QStringLiteral(R"((?<![\w.])(?:[A-Z][A-Z0-9]*_[A-Z0-9_]*[A-Z0-9]|[A-Za-z0-9_]{2,}\.[A-Za-z][A-Za-z0-9]{1,3})(?![\w.]))"));
        auto guardo = [&](const QWidget* w, const QString& t) {
            const auto m = codice.match(t);
            if (m.hasMatch())
                difetti << dove + QStringLiteral("%1 \"%2\" shows the code name %3").arg(w->objectName(), t, m.captured(0));
        };
        QList<QWidget*> tutti = pagina->findChildren<QWidget*>();
        tutti.prepend(pagina);
        for (QWidget* w : tutti) {
            if (!w->isVisible())
                continue;
            guardo(w, TestoMostrato(w));
            auto* vista = qobject_cast<QAbstractItemView*>(w);
            if (!vista || !vista->model())
                continue;
            // the rows the program names itself; the folders below a tree's
            // roots are named by whoever made them
            const QAbstractItemModel* m = vista->model();
            for (int r = 0; r < m->rowCount(); ++r)
                for (int c = 0; c < m->columnCount(); ++c)
                    guardo(w, m->index(r, c).data(Qt::DisplayRole).toString());
        }
        if (pagina->isWindow())
            guardo(pagina, pagina->windowTitle());
        guardo(finestra.get(), finestra->windowTitle());
    }
    // A caption shown in English on a page in another language: a text of the
    // English files that the language shown has nowhere.
    void inglese(const QString& dove, QWidget* pagina)
    {
        if (LinguaCorrente == QLatin1String("ENGLISH"))
            return;
        if (testiInglesi_.isEmpty()) {
            testiInglesi_ = TestiLingua(QStringLiteral("ENGLISH"));
            testiLingua_ = TestiLingua(LinguaCorrente);
        }
        QList<QWidget*> tutti = pagina->findChildren<QWidget*>();
        tutti.prepend(pagina);
        for (QWidget* w : tutti) {
            if (!w->isVisible())
                continue;
            const QString t = TestoMostrato(w).trimmed();
            if (t.size() < 4 || !t.contains(QRegularExpression(QStringLiteral("[A-Za-z]{3}"))) || !testiInglesi_.contains(t)
                || testiLingua_.contains(t))
                continue;
            difetti << dove + QStringLiteral("%1 \"%2\" is left in English").arg(w->objectName(), t);
        }
    }
    static QString Nome(const QWidget* w)
    {
        QString n;
        for (; w && !w->isWindow(); w = w->parentWidget())
            n = w->objectName() + (n.isEmpty() ? QString() : QStringLiteral("/") + n);
        return n;
    }
    void apro(const QString& dove, QWidget* genitore)
    {
        for (QObject* o : genitore->children()) {
            auto* pannello = qobject_cast<QFrame*>(o);
            if (!pannello || qobject_cast<QLabel*>(o) || pannello->isWindow()
                || pannello->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty())
                continue;
            const bool chiuso = !pannello->isVisible();
            if (chiuso && !forzoPannelli_)
                continue;
            if (chiuso) {
                if (qEnvironmentVariableIsSet("GASECU_LAYOUT_PANELS"))
                    qWarning("forced open: %s", qPrintable(dove + Nome(pannello)));
                pannello->show();
                QApplication::processEvents();
                for (const QString& d : DifettiImpaginazione(pannello))
                    difetti << dove + QStringLiteral("(opened) ") + d;
            }
            if (pannello->isVisible())
                apro(dove, pannello); // the panels inside it
            if (chiuso)
                pannello->hide();
        }
    }

    sim::MemoriaEcu* MemoriaEcu_ = nullptr;
    sim::MotoreSimulato motore;
    std::unique_ptr<sim::MotoreAutomappatura> automappatura;
    sim::SensoriGiri giri;
    sim::AutoOBD auto_;
    sim::FaultStore guasti;
    sim::AttuatoriSimulati attuatori;
    sim::VivoDeformazione vivo;
    QTimer chiudiMessaggi;
    QStringList difetti;
    QString paginaInEsame_;
    QSet<QString> testiInglesi_, testiLingua_, unitaLingua_;
    QSet<QWidget*> viste_;
    QMap<QString, QStringList> misureAvanzate_;                  // "Advanced" buttons by their size
    QMap<QString, QStringList> misureEsci_;                      // the pages' Exit buttons by their size
    QMap<QString, QMap<QString, QStringList>> posizioniGuidate_; // a guided button's places, with the steps
    bool forzoPannelli_ = true; // the page's hidden panels are shown by force
};

TEST_P(Impaginazione, OgniPaginaStaNellAreaEMostraITestiInteri)
{
    if (HasFatalFailure())
        return;
    RegistroPagine& r = RegistroPagine::istanza();
    // The home page in this language, before and after the link.
    r.scarico(Pagina::SeqFasato);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    home = r.mostro(Pagina::SeqFasato);
    QApplication::processEvents();
    controllo(QStringLiteral("SeqFasato"), home);
    controllo(QStringLiteral("status panel"), finestra->BoxMessaggi());
    QTest::keyClick(home, Qt::Key_F2);
    ASSERT_TRUE(loop.runUntil([] { return fermo() && !ConfigurazioneCentralina.TipoCentralina.isEmpty(); }, 8000));
    controllo(QStringLiteral("SeqFasato connected"), r.pagina(Pagina::SeqFasato));
    std::vector<std::uint16_t> parole(4000, 0);
    parole[162] = 0x30; // both probes fitted
    ASSERT_TRUE(writeFileWhole(PercorsoImmagineMappa(), CreoImmagineMappa(parole)));
    MappeLette = true;

    for (const RigaPagina& riga : TabellaPagine()) {
        const Pagina p = riga.pagina;
        if (p == Pagina::SeqFasato || p == Pagina::MsgBox1 || !r.registrata(p))
            continue;
        for (const bool guidata : {false, true}) {
            if (guidata && !PassoGuidato(p))
                continue;
            AzzeroProceduraGuidata();
            if (guidata) {
                StatoProceduraGuidata.ProceduraGuidata = true;
                StatoProceduraGuidata.PassoCorrente = 1;
                StatoProceduraGuidata.NumeroPassi = 10;
            }
            paginaInEsame_ = QLatin1String(riga.form) + (guidata ? QStringLiteral(" guided") : QString());
            viste_.clear();
            forzoPannelli_ = !PannelliDaiTasti(p);
            QWidget* w = r.mostro(p);
            if (w && p != Pagina::Infor && p != Pagina::OutAgganci)
                r.scarico(Pagina::SeqFasato);
            assesto();
            controllo(QLatin1String(riga.form) + (guidata ? QStringLiteral(" guided") : QString()), r.pagina(p));
            bool primaApertura = true;
            for (const Apertura& a : Aperture) {
                if (a.pagina != p || guidata || (a.soloRVM && !FlagEdizione.RVM))
                    continue;
                if (!primaApertura || a.senzaMAP) {
                    // each from the page as it opens
                    ChiudoPagina(p, false);
                    assesto();
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                    automappatura->blocchiPredefiniti(4, !a.senzaMAP);
                    r.mostro(p);
                    r.scarico(Pagina::SeqFasato);
                    assesto();
                }
                primaApertura = false;
                aproConTasto(QLatin1String(riga.form), r.pagina(p), a);
                if (a.senzaMAP)
                    automappatura->blocchiPredefiniti();
            }
            AzzeroProceduraGuidata();
            if (r.caricata(p))
                ChiudoPagina(p, false);
            assesto();
            if (!r.caricata(Pagina::SeqFasato))
                r.mostro(Pagina::SeqFasato);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    lookUnico();
    EXPECT_TRUE(difetti.isEmpty()) << difetti.join(QLatin1Char('\n')).toStdString();
}

// At start the four functions can be chosen (F1 to F4 work), and look it.
TEST_F(Programma, AllAvvioIQuattroTastiFunzioneNonSembranoDisabilitati)
{
    avvio(modello("QKS"));
    if (HasFatalFailure())
        return;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(StatoMenu.Funzioni[std::size_t(i)].Abilitata) << i;
        const auto* tasto = home->findChild<ImmagineMenu*>(QStringLiteral("Funzione_%1").arg(i));
        ASSERT_NE(tasto, nullptr);
        EXPECT_EQ(tasto->immagine().toStdString(), NomeModelloTasto(true, TastoNormale).toStdString()) << "function " << i;
    }
}

// The edition's mark on the home page's background shows whole, clear of the
// menu's buttons, at the sizes workshop screens give the window (1024 x 768,
// 1366 x 768 and 1920 x 1080 less a title bar) and with the RVM edition's
// options too.
TEST_F(Programma, IlMarchioDelloSfondoSiVedeInteroSullaHome)
{
    avvio(modello("QKS"));
    if (HasFatalFailure())
        return;
    struct Misura {
        int larga, alta;
        bool rvm;
    };
    for (const Misura m : {Misura{1024, 749, false}, Misura{1366, 735, false}, Misura{1920, 1047, false},
                           Misura{1024, 749, true}, Misura{1920, 1047, true}}) {
        SCOPED_TRACE(std::to_string(m.larga) + "x" + std::to_string(m.alta) + (m.rvm ? " RVM" : ""));
        FlagEdizione.RVM = m.rvm;
        finestra->resize(m.larga, m.alta);
        QApplication::processEvents();
        loop.advance(50); // the page lays out once the resizes are over
        QApplication::processEvents();
        const auto* sfondo = home->findChild<ImmagineMenu*>(QStringLiteral("SfondoFinestre"));
        ASSERT_NE(sfondo, nullptr);
        const auto* barra = home->findChild<QWidget*>(QStringLiteral("Funzione_0"));
        ASSERT_NE(barra, nullptr);
        ASSERT_GT(barra->geometry().bottom(), home->height() * 9 / 10) << "the home page is not laid out for this size";
        const QRect disegno = sfondo->postoDisegno().translated(sfondo->pos());
        const QRectF f = PostoMarchioSfondo();
        const QRect marchio(disegno.x() + int(f.x() * disegno.width()), disegno.y() + int(f.y() * disegno.height()),
                            int(std::ceil(f.width() * disegno.width())), int(std::ceil(f.height() * disegno.height())));
        EXPECT_TRUE(home->rect().contains(marchio));
        for (const QWidget* w : home->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (w != sfondo && w->isVisible()) {
                EXPECT_FALSE(w->geometry().intersects(marchio))
                    << w->objectName().toStdString() << " covers the mark at " << marchio.x() << "," << marchio.y();
            }
        }
    }
    FlagEdizione.RVM = false;
}

// A page laid over the page area follows it when the window changes size.
TEST_F(Programma, UnaPaginaSegueLaFinestraCheCambiaDimensione)
{
    avvio(modello("QKS"));
    if (HasFatalFailure())
        return;
    QWidget* pagina = RegistroPagine::istanza().mostro(Pagina::SalvaOWL);
    ASSERT_NE(pagina, nullptr);
    QApplication::processEvents();
    const int primaLarga = pagina->width();
    finestra->resize(1280, 1024);
    QApplication::processEvents();
    const QSize area = finestra->areaPagine()->viewport()->size();
    EXPECT_GT(pagina->width(), primaLarga);
    EXPECT_GT(pagina->height(), area.height() * 9 / 10) << "over the page area, not in its corner";
    EXPECT_LE(pagina->parentWidget()->geometry().bottom(), area.height());
    EXPECT_LE(pagina->parentWidget()->geometry().right(), area.width());
}

// The two sensor calibrations share one page: each says which one it is.
TEST_F(Programma, IlSensoreMAPELaPressioneBenzinaHannoCiascunaIlSuoTitolo)
{
    avvio(modello("QKS"));
    if (HasFatalFailure())
        return;
    RegistroPagine& r = RegistroPagine::istanza();
    QStringList titoli;
    for (const auto& [p, sezione] : {std::pair{Pagina::T_MAP, "T_MAP"}, std::pair{Pagina::T_PressBenz, "T_PressBenz"}}) {
        QWidget* w = r.mostro(p);
        ASSERT_NE(w, nullptr);
        const auto* t = w->findChild<QLabel*>(QStringLiteral("Titolo"));
        ASSERT_NE(t, nullptr) << sezione;
        EXPECT_TRUE(t->isVisible()) << sezione;
        EXPECT_EQ(t->text(), LeggoTestoLingua(QString::fromLatin1(sezione), QStringLiteral("CAPTION.0")));
        titoli << t->text();
        r.scarico(p);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_FALSE(titoli.front().isEmpty());
    EXPECT_NE(titoli.front(), titoli.back());
}

// The link-lost advice shows a long port path whole, its end too, in every
// language: the path is what the fitter has to check.
TEST_F(Programma, LAvvisoDiCollegamentoPersoMostraIntieroUnLungoPercorsoDellaPorta)
{
    avvio(modello("QKS"));
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(FissoCarattere()) << "fonts-dejavu-core is not installed";
    const std::string percorso = "/dev/nonexistent_very_long_K_line_cable_port_name_for_the_status_line";
    for (const char* lingua : {"ENGLISH", "ITALIANO", "ESPANOL"}) {
        SCOPED_TRACE(lingua);
        LinguaCorrente = QString::fromLatin1(lingua);
        prova::Stato().ErrorePorta = percorso + ": No such file or directory";
        prova::Stato().GuastoPorta = SerialPort::Fault::NotFound;
        MostroOutAgganci();
        auto* avviso = qobject_cast<OutAgganci*>(RegistroPagine::istanza().pagina(Pagina::OutAgganci));
        ASSERT_NE(avviso, nullptr);
        QApplication::processEvents();
        EXPECT_EQ(DifettiImpaginazione(avviso).join(QLatin1Char('\n')).toStdString(), "");
        QString mostrato = avviso->Segnalazione->text();
        mostrato.remove(QChar(0x200B));
        EXPECT_TRUE(mostrato.contains(QString::fromStdString(percorso)));
        EXPECT_TRUE(avviso->Segnalazione->toolTip().contains(QString::fromStdString(percorso)));
        RegistroPagine::istanza().scarico(Pagina::OutAgganci);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    prova::Stato().ErrorePorta.clear();
    prova::Stato().GuastoPorta = SerialPort::Fault::None;
}

// The smallest is what a 1024 x 768 screen leaves the window, maximised under
// a window manager's title bar; the window does not go below it.
constexpr int Larga = 1024, Alta = 749;
const Caso Casi[] = {
    {"ENGLISH", Larga, Alta},         {"ENGLISH", 1280, 1024},          {"ITALIANO", Larga, Alta},
    {"ITALIANO", 1280, 1024},         {"ESPANOL", Larga, Alta},         {"ESPANOL", 1280, 1024},
    {"ENGLISH", Larga, Alta, true},   {"ITALIANO", Larga, Alta, true},  {"ESPANOL", Larga, Alta, true},
    {"ENGLISH", 1920, 1080},          {"ITALIANO", 1920, 1080},         {"ESPANOL", 1920, 1080},
};
INSTANTIATE_TEST_SUITE_P(Lingue, Impaginazione, ::testing::ValuesIn(Casi), NomeCaso);

// Made smaller by hand, the window stops at the size the pages are checked at.
TEST_F(Programma, LaFinestraNonScendeSottoLaMisuraCheLePagineOccupano)
{
    avvio(modello("QKS"));
    if (HasFatalFailure())
        return;
    EXPECT_EQ(DimensioneMinimaFinestra(), QSize(Larga, Alta));
    finestra->resize(800, 600);
    QApplication::processEvents();
    EXPECT_EQ(finestra->size(), QSize(Larga, Alta));
}

} // namespace
} // namespace gasecu::test
