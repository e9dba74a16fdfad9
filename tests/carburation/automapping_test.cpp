// The automatic mapping's engine without its page: the program's link on the
// simulated ECU with an idling engine, the parameter image read as the page
// reads it, the live sample holding what the idle-group blocks bring, and a
// view that notes what the engine shows.
#include "../link_services/link_bench.h"

#include "live/requested_channels.h"
#include "live/sample.h"
#include "obd/obd_state.h"
#include "obd/ports.h"
#include "obd/replies.h"
#include "pages/carburation/automapping.h"
#include "shell/language.h"
#include "pages/carburation/tps_continuations.h"
#include "pages/carburation/tps_parameters.h"
#include "params/acknowledgements.h"
#include "params/carburation_model.h"
#include "params/records.h"
#include "params/write_queue.h"
#include "sim/ecu_memory.h"
#include "sim/sim_carburation.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

namespace gasecu::test {
namespace {

// A list as one line, for a failure's message.
std::string Righe(const QStringList& l) { return l.join(QStringLiteral(" | ")).toStdString(); }

using P = PassoAutomappatura;
using A = StatoAutomappatura;

// What the engine shows, one line a call; the settings it asks for.
struct VistaNotata : VistaAutomappatura {
    QStringList righe;
    ImpostazioniAutomappatura imp;
    ImpostazioniAutomappatura impostazioni() const override { return imp; }
    double tempoGrafico() const override { return 0; }
    void avviata() override { righe << QStringLiteral("avviata"); }
    void chiusa() override { righe << QStringLiteral("chiusa"); }
    void ripristinata() override { righe << QStringLiteral("ripristinata"); }
    void conclusa(bool interrotta) override { righe << QStringLiteral("conclusa %1").arg(interrotta); }
    void messaggio(const QString& t) override { righe << QStringLiteral("messaggio ") + t; }
    void avviso(const QString& t) override { avvisoMostrato = t; }
    void datoDebug(int riga, const QString& t) override { debug[riga] = t; }
    void mostroParametri() override {}
    void mostroValore(ValoreModello) override {}
    void iniettori(bool) override {}
    void errore(std::optional<double> percento, bool entro) override
    {
        if (percento)
            righe << QStringLiteral("errore %1 %2").arg(*percento, 0, 'g', 17).arg(entro);
    }
    void soglie(double mapBassa, double mapAlta, double tempoBasso, double tempoAlto) override
    {
        righe << QStringLiteral("soglie %1 %2 %3 %4").arg(mapBassa).arg(mapAlta).arg(tempoBasso).arg(tempoAlto);
    }
    void accelerateChieste() override {}
    void accelerata(int n, double, double) override { righe << QStringLiteral("accelerata %1").arg(n); }
    void accelerateFatte() override {}
    void fineAccelerate() override {}
    void domandaMAP(bool accensione) override { righe << QStringLiteral("domandaMAP %1").arg(accensione); }
    void chiedoProseguo() override { righe << QStringLiteral("chiedoProseguo"); }
    QString avvisoMostrato;        // the warning under the chart, "" when hidden
    std::map<int, QString> debug; // the debug values by their line
};

// The OBD relay tells the page's engine when it has read its state.
struct FaseOBD : VistaOBDAutomappatura {
    gasecu::Automappatura* motore = nullptr;
    void fineFaseOBD() override { motore->fineFaseOBD(); }
};

class Automappatura : public ::testing::Test {
protected:
    void SetUp() override
    {
        // the texts the engine shows, in English
        std::filesystem::copy_file(std::filesystem::path(qEnvironmentVariable("GASECU_DATA_DIR").toStdString()) / "ENGLISH.LFG",
                                   CartellaProgramma / "ENGLISH.LFG", std::filesystem::copy_options::overwrite_existing);
        linguaPrima_ = LinguaCorrente;
        LinguaCorrente = QStringLiteral("ENGLISH");
        memoria.installo(*banco.ecu);
        ecu.installo(*banco.ecu);
        ecu.blocchiPredefiniti(4, true);
        banco.avvio();
        ASSERT_TRUE(banco.connesso());
        AzzeroValoriParametri();
        ImpostoDescrittori();
        MascheraIniettori = {};
        AzzeroStatoCarburazione();
        AzzeroProceduraGuidata();
        RegistroGestoriParametri();
        RegistroGestoriOBD();
        RegistroSeguitiT_TPS();
        fase.motore = &motore;
        VisteOBD.automappatura = &fase;
        // The page's entry reads, as the page queues them.
        CodicePagina = CodiceDi(Pagina::T_TPS);
        CodaRichieste letture;
        for (std::uint8_t lid : {0xCC, 0xD0, 0xCD, 0xC0})
            letture.metto({0x21, lid}, codicetps::Lettura);
        letture.chiudo();
        AvvioLista();
        ASSERT_TRUE(banco.loop.runUntil([] { return fermo() && IndiceLista(Lista::Scrittura) == -1; }, 5000));
        ASSERT_NE(tps::M().Valore, 0) << "D0 was read";
        // The live sample as the idle-group blocks fill it: an idling engine,
        // the ECU in its mapping state, on gas feed.
        carburazione::ImpostoCanaliAutomappatura(ListaCanaliRichiesti, 0);
        carburazione::ImpostoCanaliMinimo(ListaCanaliRichiesti, 23);
        PreparoIndiciCanali();
        for (auto [c, v] : std::initializer_list<std::pair<int, double>>{
                 {can::GIRI, 800}, {can::MAP, 350}, {can::TONINJB, 2.5}, {can::PRESSIONEBAROMETRICA, 1013},
                 {can::STATOAUTOMAPPA, 1}, {can::STATOALIM, 192}, {can::MAPMASSIMA, 350}, {can::TONINJBMASSIMO, 2.5}})
            canale(c, v);
        ScrivoValoreCanale(can::QB, TestoMancante);
    }
    void TearDown() override
    {
        LinguaCorrente = linguaPrima_;
        VisteOBD.automappatura = nullptr;
        CodicePagina = 0;
        ImpostoModoCalibrazione(0);
        AzzeroStatoCarburazione();
        AzzeroValoriParametri(); // the raw values read would stand for the next test's
    }
    static void canale(int c, double v) { ScrivoValoreCanale(c, QString::number(v)); }
    // A run started, nothing in flight.
    void avvioCaso()
    {
        motore.avvio();
        ASSERT_TRUE(banco.loop.runUntil([] { return fermo(); }, 3000));
    }
    // A case's run over once nothing is in flight, nothing of it left for the next.
    void fineCaso(int attesa = 3000)
    {
        ASSERT_TRUE(banco.loop.runUntil([] { return fermo(); }, attesa));
        StatoCarburazione.Passo = P::Nessuno;
        ImpostoModoCalibrazione(-1);
    }
    // Ten seconds of idle at these values, the thresholds written, the accelerations asked for.
    void alleAccelerate(double map, double tempo)
    {
        for (auto [k, v] : std::initializer_list<std::pair<int, double>>{
                 {can::GIRI, 800}, {can::MAP, map}, {can::TONINJB, tempo}, {can::PRESSIONEBAROMETRICA, 1013},
                 {can::MAPMASSIMA, map}, {can::TONINJBMASSIMO, tempo}})
            canale(k, v);
        StatoCarburazione.Passo = P::MinimoSoglie;
        for (int i = 0; i <= 20; ++i) {
            EseguoSeguito(motore.bloccoMinimo());
            banco.loop.advance(500);
        }
        ASSERT_TRUE(banco.loop.runUntil([] { return fermo() && StatoCarburazione.Passo == P::ChiedoAccelerate; }, 3000));
        EseguoSeguito(motore.bloccoMinimo());
        ASSERT_EQ(StatoCarburazione.Passo, P::Accelerate);
    }
    static bool fermo() { return BancoCollegamento::inattivo(); }
    // Requests the ECU received equal to this one.
    int conta(const Bytes& richiesta, std::size_t da) const
    {
        return int(std::count(banco.ecu->requests.begin() + long(da), banco.ecu->requests.end(), richiesta));
    }
    // The writes and reads of blocks the ECU got since the last look, as "3B CE", "21 DC".
    QStringList richieste()
    {
        QStringList r;
        for (const Bytes& q : banco.nuoveRichieste(viste))
            if (q.size() >= 2 && (q[0] == 0x3B || (q[0] == 0x21 && q[1] == 0xDC)))
                r << QStringLiteral("%1 %2").arg(q[0], 2, 16, QLatin1Char('0')).arg(q[1], 2, 16, QLatin1Char('0')).toUpper();
        return r;
    }

    BancoCollegamento banco{"QKS"};
    sim::MemoriaEcu memoria;
    sim::MotoreAutomappatura ecu{memoria};
    VistaNotata vista;
    gasecu::Automappatura motore{vista};
    FaseOBD fase;
    std::size_t viste = 0;
    QString linguaPrima_;
};

std::string Nome(P p)
{
    std::ostringstream o;
    o << int(p);
    return o.str();
}

// A whole mapping on an engine that answers every write: each step the run
// rests in, in order, from the start button to the end. A step whose
// acknowledgement leads nowhere, or a pass that skips or repeats a step,
// shows as the first place the two lists part.
TEST_F(Automappatura, UnaMappaturaPassaPerIPassiDellaTabellaFinoAllaFine)
{
    motore.avvio();
    std::vector<P> visti{StatoCarburazione.Passo};
    const auto noto = [&] {
        if (StatoCarburazione.Passo != visti.back())
            visti.push_back(StatoCarburazione.Passo);
    };
    for (double t = 0; StatoCarburazione.Passo != P::Nessuno && t < 900000; t += 500) {
        // the fitter's OK when the run asks for it, and three accelerations
        if (StatoCarburazione.Passo == P::AttesaProseguo)
            motore.proseguo();
        const bool accelerata = StatoCarburazione.Passo == P::Accelerate;
        canale(can::MAPMASSIMA, accelerata ? 1000 : 350);
        canale(can::TONINJBMASSIMO, accelerata ? 8 : 2.5);
        EseguoSeguito(motore.bloccoMinimo());
        noto();
        for (int k = 0; k < 25; ++k) {
            banco.loop.advance(20);
            noto();
        }
    }
    // A correction window and its end test repeat until the turn holds: one stands for them all.
    for (std::size_t i = 3; i + 3 <= visti.size();) {
        if (std::equal(visti.begin() + long(i), visti.begin() + long(i) + 3, visti.begin() + long(i) - 3))
            visti.erase(visti.begin() + long(i), visti.begin() + long(i) + 3);
        else
            ++i;
    }
    std::vector<P> attesi = {
        P::Avvio, P::AttesaAvvio, P::AzzeroSoglie, P::AttesaAzzeroSoglie, P::ControlloCompensazioneMAP,
        P::AttesaProseguo, P::PrimoMinimo, P::MinimoSoglie, P::AttesaSoglie, P::ChiedoAccelerate, P::Accelerate,
        // three accelerations, each re-arming the thresholds, then the first estimate
        P::AttesaRiarmo, P::Accelerate, P::AttesaRiarmo, P::Accelerate, P::AttesaRiarmo, P::Accelerate,
        P::AttesaPrimaStima, P::PrimaStimaScritta, P::AttesaRiferimento, P::Riferimento, P::AttesaIniettoriSpenti,
        P::CorrezioneIniziale, P::AttesaCorrezioneIniziale, P::PassoAGas, P::AttesaGas, P::InizioGruppi,
    };
    // a turn for each of the four injectors
    for (int gruppo = 0; gruppo < 4; ++gruppo) {
        if (gruppo > 0)
            attesi.push_back(P::ProssimoGruppo);
        attesi.insert(attesi.end(), {P::AttesaGruppo, P::PausaGruppo, P::FinestraGruppo, P::AttesaOffsetGruppo,
                                     P::FineTurnoGruppo});
    }
    // back to petrol for the second reference, phase 2 on gas, the line turned
    // about its idle point and phase 3, the ECU's modes back, the OBD state, the result
    attesi.insert(attesi.end(), {
        P::ProssimoGruppo, P::AttesaBenzina, P::AttesaSecondoRiferimento, P::SecondoRiferimento, P::AttesaSecondoGas,
        P::PausaFase2, P::FinestraFase2, P::AttesaOffsetFase2, P::FineFase2, P::AttesaModelloFase2,
        P::ControlloIntercetta, P::AttesaModelloRuotato, P::PausaFase3, P::FinestraFase3, P::AttesaOffsetFase3,
        P::FineFase3, P::AttesaModelloFase3, P::ModelloFase3Scritto, P::AttesaRipristino,
        P::ControlloFineCompensazioneMAP, P::AttesaOBD, P::Esito, P::Nessuno,
    });
    std::ostringstream v;
    for (P p : visti)
        v << ' ' << Nome(p);
    EXPECT_EQ(visti, attesi) << "the steps:" << v.str();
    EXPECT_TRUE(vista.righe.contains(QStringLiteral("conclusa 0"))) << Righe(vista.righe);
    EXPECT_EQ(ModoCalibrazione(), -1);
}

// A step that waits for an acknowledgement or for the fitter stays where it
// is through a pass, whatever the engine does, and sends nothing.
TEST_F(Automappatura, UnPassoCheAttendeNonSiMuoveENonScrive)
{
    const P attese[] = {
        P::AttesaAvvio, P::AttesaAzzeroSoglie, P::AttesaOKCompensazioneMAP, P::AttesaCompensazioneMAP,
        P::AttesaProseguo, P::AttesaSoglie, P::AttesaRiarmo, P::AttesaPrimaStima, P::AttesaIniettoriSpenti,
        P::AttesaCorrezioneIniziale, P::AttesaGas, P::AttesaGruppo, P::AttesaOffsetGruppo, P::AttesaRitardo,
        P::AttesaBenzina, P::AttesaSecondoGas, P::AttesaOffsetFase2, P::AttesaModelloFase2, P::AttesaModelloRuotato,
        P::AttesaOffsetFase3, P::AttesaModelloFase3, P::AttesaRipristino, P::AttesaOKFineCompensazioneMAP,
        P::AttesaFineCompensazioneMAP, P::AttesaOBD, P::AttesaModelloFinale, P::StimaImpossibile,
    };
    motore.avvio();
    banco.loop.advance(20);
    richieste();
    for (P p : attese) {
        SCOPED_TRACE(Nome(p));
        StatoCarburazione.Passo = p;
        vista.righe.clear();
        for (int i = 0; i < 3; ++i) {
            EseguoSeguito(motore.bloccoMinimo());
            banco.loop.advance(500);
        }
        EXPECT_EQ(StatoCarburazione.Passo, p);
        EXPECT_EQ(Righe(richieste()), "");
        EXPECT_EQ(Righe(vista.righe.filter(QStringLiteral("messaggio"))), "");
    }
}

// A request of the run lost or refused ends it by the request's code: the
// OBD state read goes on to the result, a lost restore ends with nothing more
// to send, any other gives the ECU its modes back; with no run nothing is done.
TEST_F(Automappatura, UnaRichiestaPersaChiudeLaMappaturaSecondoIlSuoCodice)
{
    struct Caso {
        int codice;
        bool inCorso;
        bool gestita;
        P passo;
        QStringList scritture;
    };
    const QStringList ripristino{"3B D0", "3B CE", "3B CD", "3B C0"};
    const Caso casi[] = {
        {A::StatoOBD, true, true, P::Esito, {}},
        {A::Ripristino, true, true, P::Nessuno, {}},
        {A::Offset, true, true, P::Nessuno, ripristino},
        {A::Scrittura, true, true, P::Nessuno, ripristino},
        {A::Riarmo, true, true, P::Nessuno, ripristino},
        {A::Modello, true, true, P::Nessuno, ripristino},
        {A::Scrittura, false, false, P::Nessuno, {}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.codice);
        SCOPED_TRACE(c.inCorso);
        if (c.inCorso) {
            motore.avvio();
            StatoCarburazione.Passo = P::AttesaOffsetFase2;
        }
        ASSERT_TRUE(banco.loop.runUntil([] { return fermo(); }, 3000));
        richieste();
        vista.righe.clear();
        EXPECT_EQ(motore.recupero(c.codice), c.gestita);
        EXPECT_EQ(StatoCarburazione.Passo, c.passo);
        ASSERT_TRUE(banco.loop.runUntil([] { return fermo(); }, 10000));
        EXPECT_EQ(Righe(richieste()), Righe(c.scritture));
        EXPECT_EQ(vista.righe.contains(QStringLiteral("chiusa")), c.gestita && c.codice != A::StatoOBD);
        if (c.codice == A::Ripristino)
            EXPECT_TRUE(vista.righe.contains(QStringLiteral("ripristinata"))) << "the page's buttons back";
        // the run's end leaves nothing behind for the next case
        StatoCarburazione.Passo = P::Nessuno;
        ImpostoModoCalibrazione(-1);
    }
}

// The idle thresholds come from ten seconds of idle (above 0 and below 1300
// rpm; a pass outside starts the count again): the MAP's 1.3 and 1.7 times
// (the upper one at least 750 mbar, and 100 below the barometric pressure
// when that lies between), the petrol time's 1.3 and 2.2 times, written in
// one request.
TEST_F(Automappatura, LeSoglieDelMinimoVengonoDaDieciSecondiAlMinimo)
{
    struct Caso {
        const char* nome;
        double giri, map, barometrica;
        bool soglie;
        double mapBassa, mapAlta, tempoBasso, tempoAlto;
    } casi[] = {
        {"idle", 800, 350, 1013, true, 455, 750, 3.25, 5.5},
        {"just under 1300 rpm", 1299, 350, 1013, true, 455, 750, 3.25, 5.5},
        {"a high idle MAP", 800, 500, 1013, true, 650, 850, 3.25, 5.5},
        {"1.7 times the MAP just under 750", 800, 441, 1013, true, 573.3, 750, 3.25, 5.5},
        {"1.7 times the MAP just over 750", 800, 442, 1013, true, 574.6, 751.4, 3.25, 5.5},
        {"a low barometric pressure", 800, 350, 800, true, 455, 700, 3.25, 5.5},
        {"barometric pressure too near the lower threshold", 800, 350, 650, true, 455, 750, 3.25, 5.5},
        {"barometric pressure 200 above the lower threshold", 800, 350, 655, true, 455, 750, 3.25, 5.5},
        {"barometric pressure just past 200 above it", 800, 350, 656, true, 455, 556, 3.25, 5.5},
        {"1300 rpm is no idle", 1300, 350, 1013, false},
        {"the engine stopped", 0, 350, 1013, false},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        avvioCaso();
        canale(can::GIRI, c.giri);
        canale(can::MAP, c.map);
        canale(can::PRESSIONEBAROMETRICA, c.barometrica);
        canale(can::TONINJB, 2.5);
        StatoCarburazione.Passo = P::MinimoSoglie;
        richieste();
        const std::size_t da = banco.ecu->requests.size();
        vista.righe.clear();
        // 9.5 s of idle are not enough
        for (int i = 0; i < 20; ++i) {
            EseguoSeguito(motore.bloccoMinimo());
            EXPECT_EQ(StatoCarburazione.Passo, P::MinimoSoglie) << i * 0.5 << " s";
            banco.loop.advance(500);
        }
        EseguoSeguito(motore.bloccoMinimo());
        EXPECT_EQ(StatoCarburazione.Passo, c.soglie ? P::AttesaSoglie : P::MinimoSoglie);
        ASSERT_TRUE(banco.loop.runUntil([] { return fermo(); }, 3000));
        if (c.soglie) {
            EXPECT_EQ(Righe(vista.righe.filter(QStringLiteral("soglie"))),
                      Righe({QStringLiteral("soglie %1 %2 %3 %4").arg(c.mapBassa).arg(c.mapAlta).arg(c.tempoBasso).arg(c.tempoAlto)}));
            Bytes atteso{0x3B, std::uint8_t(idlocale::SoglieAutomappatura)};
            for (double v : {c.tempoBasso, c.tempoAlto, c.mapBassa, c.mapAlta}) {
                const Bytes b = CodificoInByte(v, 2);
                atteso.insert(atteso.end(), b.begin(), b.end());
            }
            EXPECT_EQ(conta(atteso, da), 1) << "the thresholds written";
        } else {
            EXPECT_EQ(Righe(vista.righe.filter(QStringLiteral("soglie"))), "");
            EXPECT_EQ(Righe(richieste()), "");
        }
        StatoCarburazione.Passo = P::Nessuno;
        ImpostoModoCalibrazione(-1);
    }
}

// An acceleration counts once its peaks pass both upper thresholds and the
// engine is back under both lower ones; a peak past one side alone re-arms
// without counting; a peak on its threshold, or a return only down to one, is
// no acceleration. Thresholds of the idle above: 455/750 mbar, 3.25/5.5 ms.
TEST_F(Automappatura, UnaAccelerataContaSoloOltreLeSoglie)
{
    const struct {
        const char* nome;
        double piccoMAP, map, piccoTempo, tempo;
        bool contata, riarmo;
    } casi[] = {
        {"past every threshold", 751, 454, 5.51, 3.24, true, true},
        {"the MAP peak on its threshold", 750, 454, 5.51, 3.24, false, true},
        {"the MAP back only to its lower threshold", 751, 455, 5.51, 3.24, false, false},
        {"the time peak on its threshold", 751, 454, 5.5, 3.24, false, true},
        {"the time back only to its lower threshold", 751, 454, 5.51, 3.25, false, false},
        {"both peaks on their thresholds", 750, 454, 5.5, 3.24, false, false},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        avvioCaso();
        alleAccelerate(350, 2.5);
        if (HasFatalFailure())
            return;
        canale(can::MAPMASSIMA, c.piccoMAP);
        canale(can::MAP, c.map);
        canale(can::TONINJBMASSIMO, c.piccoTempo);
        canale(can::TONINJB, c.tempo);
        vista.righe.clear();
        EseguoSeguito(motore.bloccoMinimo());
        EXPECT_EQ(Righe(vista.righe.filter(QStringLiteral("accelerata"))),
                  Righe(c.contata ? QStringList{QStringLiteral("accelerata 1")} : QStringList{}));
        EXPECT_EQ(StatoCarburazione.Passo, c.riarmo ? P::AttesaRiarmo : P::Accelerate);
        fineCaso();
    }
}

// An idle interrupted (the engine revved, or stopped) starts the ten seconds
// again.
TEST_F(Automappatura, UnMinimoInterrottoRicominciaIDieciSecondi)
{
    avvioCaso();
    StatoCarburazione.Passo = P::MinimoSoglie;
    for (int i = 0; i < 12; ++i) {
        canale(can::GIRI, i == 8 ? 2500 : 800);
        EseguoSeguito(motore.bloccoMinimo());
        banco.loop.advance(500);
    }
    for (int i = 0; i < 10; ++i) {
        EseguoSeguito(motore.bloccoMinimo());
        banco.loop.advance(500);
    }
    // 11 s since the start, 6.5 s since the interruption
    EseguoSeguito(motore.bloccoMinimo());
    EXPECT_EQ(StatoCarburazione.Passo, P::MinimoSoglie);
    // the thresholds ten seconds after the idle came back, at 14.5 s
    double t = 11;
    while (StatoCarburazione.Passo == P::MinimoSoglie && t < 30) {
        banco.loop.advance(500);
        t += 0.5;
        EseguoSeguito(motore.bloccoMinimo());
    }
    EXPECT_EQ(StatoCarburazione.Passo, P::AttesaSoglie);
    EXPECT_EQ(t, 14.5);
    StatoCarburazione.Passo = P::Nessuno;
    ImpostoModoCalibrazione(-1);
}

// Each timed step waits its own time, from its first pass, and not a pass
// less: the first idle a second, the idle of the thresholds ten, the wait
// before the first reference fifteen, each reference window ten, the pause
// before a group's window a second, a correction window two and a half, the
// pauses before phase 2's and phase 3's windows five, a turn's end the
// fifteen of the error on target (each window within it sends the run back to
// the end's test, which the case does at once).
TEST_F(Automappatura, OgniPassoATempoAttendeIlSuoTempo)
{
    struct Caso {
        P passo;
        double secondi;
        P dopo;
        P finestra = P::Nessuno; // the window a turn's end goes back to while it holds on
    } casi[] = {
        {P::PrimoMinimo, 1, P::MinimoSoglie},
        {P::MinimoSoglie, 10, P::AttesaSoglie},
        {P::AttesaRiferimento, 15, P::Riferimento},
        {P::Riferimento, 10, P::AttesaIniettoriSpenti},
        {P::PausaGruppo, 1, P::FinestraGruppo},
        {P::FinestraGruppo, 2.5, P::AttesaOffsetGruppo},
        {P::AttesaSecondoRiferimento, 10, P::SecondoRiferimento},
        {P::SecondoRiferimento, 10, P::AttesaSecondoGas},
        {P::PausaFase2, 5, P::FinestraFase2},
        {P::PausaFase3, 5, P::FinestraFase3},
        {P::FineTurnoGruppo, 15, P::ProssimoGruppo, P::FinestraGruppo},
        {P::FineFase2, 15, P::AttesaModelloFase2, P::FinestraFase2},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(Nome(c.passo));
        avvioCaso();
        StatoCarburazione.Passo = c.passo;
        double t = 0;
        EseguoSeguito(motore.bloccoMinimo());
        while ((StatoCarburazione.Passo == c.passo || StatoCarburazione.Passo == c.finestra) && t < 20) {
            if (StatoCarburazione.Passo == c.finestra)
                StatoCarburazione.Passo = c.passo; // a window within the error over
            banco.loop.advance(250);
            t += 0.25;
            EseguoSeguito(motore.bloccoMinimo());
        }
        EXPECT_EQ(t, c.secondi);
        EXPECT_TRUE(StatoCarburazione.Passo == c.dopo || Precedente(StatoCarburazione.Passo) == c.dopo)
            << Nome(StatoCarburazione.Passo);
        fineCaso(5000);
    }
    // Phase 2's windows all off target: each sets the error's fifteen seconds
    // again, and the phase ends at ninety from its first window, timed out.
    vista.imp.erroreMassimo = 0;
    avvioCaso();
    StatoCarburazione.Passo = P::FinestraFase2;
    std::vector<double> prove; // when the phase's end was tested
    double t = 0;
    for (; t < 120; t += 0.25) {
        const P s = StatoCarburazione.Passo;
        if (s != P::FinestraFase2 && s != P::AttesaOffsetFase2 && s != P::FineFase2)
            break;
        if (s == P::FineFase2)
            prove.push_back(t);
        EseguoSeguito(motore.bloccoMinimo());
        banco.loop.advance(250);
    }
    std::ostringstream o;
    for (double x : prove)
        o << ' ' << x;
    EXPECT_TRUE(StatoCarburazione.Passo == P::AttesaModelloFase2 || Precedente(StatoCarburazione.Passo) == P::AttesaModelloFase2)
        << Nome(StatoCarburazione.Passo) << " at " << t << " s";
    ASSERT_GE(prove.size(), 2u) << o.str();
    EXPECT_LT(prove[prove.size() - 2], 90) << o.str();
    EXPECT_GE(prove[prove.size() - 2], 89) << "a test just before the limit" << o.str();
    EXPECT_GE(prove.back(), 90) << o.str();
    fineCaso(5000);
}

// The warning that the engine is not at idle, or stopped while the
// accelerations are awaited, comes after 5 s of such passes, not a pass
// before; in the first idle once its window has begun it comes at once; an
// engine at 1299 rpm is at idle, one turning at all is not stopped; the next
// idle pass takes it away.
TEST_F(Automappatura, LAvvisoDelMinimoArrivaDopoCinqueSecondi)
{
    const struct {
        const char* nome;
        P passo;
        double giri;   // after the idle passes
        double minimo; // s of idle passes first
        double avviso; // s of passes at giri until the warning shows; -1: not in 8 s
    } casi[] = {
        {"the idle thresholds' wait, the engine at 1300 rpm", P::MinimoSoglie, 1300, 0, 5},
        {"the idle thresholds' wait, the engine at 1299 rpm", P::MinimoSoglie, 1299, 0, -1},
        {"the idle thresholds' wait, revved after 2 s of idle", P::MinimoSoglie, 2500, 2, 5},
        {"the first idle, revved before any idle", P::PrimoMinimo, 2500, 0, 5},
        {"the first idle, revved once its window began", P::PrimoMinimo, 2500, 0.5, 0},
        {"the accelerations, the engine stopped", P::Accelerate, 0, 0, 5},
        {"the accelerations, the engine turning", P::Accelerate, 1, 0, -1},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        avvioCaso();
        canale(can::GIRI, 800);
        StatoCarburazione.Passo = c.passo;
        vista.avvisoMostrato.clear();
        const auto passo = [&] {
            EseguoSeguito(motore.bloccoMinimo());
            banco.loop.advance(250);
        };
        for (double t = 0; t < c.minimo; t += 0.25)
            passo();
        canale(can::GIRI, c.giri);
        double t = 0;
        for (; t <= 8 && vista.avvisoMostrato.isEmpty(); t += 0.25) {
            ASSERT_EQ(StatoCarburazione.Passo, c.passo) << t << " s";
            passo();
        }
        EXPECT_EQ(vista.avvisoMostrato.isEmpty() ? -1 : t - 0.25, c.avviso);
        if (!vista.avvisoMostrato.isEmpty()) {
            EXPECT_EQ(vista.avvisoMostrato, LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("SEGNALAZIONE_31")));
            canale(can::GIRI, 800);
            passo();
            EXPECT_EQ(vista.avvisoMostrato.toStdString(), "") << "the idle takes it away";
        }
        fineCaso();
    }
}

// Three accelerations make the first estimate, counted 1, 2, 3 and no
// more; two do not. The estimate holds only when the peaks' mean petrol time
// lies above twice the base time: at twice it, or under, the run stops there.
// The idle of the thresholds: 350 mbar and 0.5 ms; the base time 1 ms.
TEST_F(Automappatura, TreAccelerateFannoLaPrimaStimaOltreIlDoppioDelTempoBase)
{
    const struct {
        const char* nome;
        std::vector<double> picchi; // the petrol-time peak of each acceleration, ms
        P dopo;
    } casi[] = {
        {"two accelerations", {2.5, 2.5}, P::Accelerate},
        // (the fourth pass makes the estimate, whose write then takes the run on)
        {"a fourth is not counted", {2.5, 2.5, 2.5, 2.5}, P::AttesaRiferimento},
        {"the mean just above twice the base time", {2, 2, 2.25}, P::AttesaPrimaStima},
        {"the mean at twice the base time", {2, 2, 2}, P::StimaImpossibile},
        {"the mean under it", {2, 2, 1.75}, P::StimaImpossibile},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        avvioCaso();
        tps::Tb0().Valore = 1;
        alleAccelerate(350, 0.5);
        if (HasFatalFailure())
            return;
        vista.righe.clear();
        // each peak past both upper thresholds, the engine back under both lower ones
        canale(can::MAPMASSIMA, 800);
        for (double picco : c.picchi) {
            canale(can::TONINJBMASSIMO, picco);
            EseguoSeguito(motore.bloccoMinimo());
            ASSERT_TRUE(banco.loop.runUntil([] { return fermo() && StatoCarburazione.Passo != P::AttesaRiarmo; }, 3000));
        }
        canale(can::MAPMASSIMA, 350);
        canale(can::TONINJBMASSIMO, 0.5);
        EseguoSeguito(motore.bloccoMinimo());
        QStringList contate;
        for (int n = 1; n <= std::min<int>(3, int(c.picchi.size())); ++n)
            contate << QStringLiteral("accelerata %1").arg(n);
        EXPECT_EQ(Righe(vista.righe.filter(QStringLiteral("accelerata"))), Righe(contate));
        EXPECT_EQ(Nome(StatoCarburazione.Passo), Nome(c.dopo));
        if (c.dopo == P::StimaImpossibile)
            EXPECT_TRUE(vista.righe.contains(QStringLiteral("messaggio ") + LeggoTestoLingua(QStringLiteral("T_TPS"), QStringLiteral("MSG_TPS.10"))));
        fineCaso();
    }
}

// A correction window's error on the maximum error is within it (the
// tolerance time runs on), just past it out; the offset is corrected by the
// error up to 5 %, by 5 % beyond. With no petrol reference the model's time
// is 0.02 ms: petrol times of 0.0494 and 0.0984 ms are errors of -3 % and -8 %.
TEST_F(Automappatura, LErroreDiUnaFinestraSiMisuraColMassimoEIlCorrettoFermaACinque)
{
    const double m = tps::M().Valore, q = tps::Q().Valore;
    struct Esito {
        double percento = 0;
        bool entro = false;
        double offset = 0; // Q's change
        QString applicato; // the error applied, as the debug values show it
    };
    const auto finestra = [&](double tempo, double erroreMassimo) {
        Esito e;
        motore.avvio();
        EXPECT_TRUE(banco.loop.runUntil([] { return fermo(); }, 3000));
        tps::M().Valore = m;
        tps::Q().Valore = q;
        canale(can::TONINJB, tempo);
        vista.imp.erroreMassimo = erroreMassimo;
        vista.righe.clear();
        StatoCarburazione.Passo = P::FinestraGruppo;
        for (int i = 0; i < 20 && StatoCarburazione.Passo == P::FinestraGruppo; ++i) {
            EseguoSeguito(motore.bloccoMinimo());
            banco.loop.advance(250);
        }
        const QStringList r = vista.righe.filter(QStringLiteral("errore "));
        EXPECT_EQ(r.size(), 1) << Righe(vista.righe);
        if (r.size() == 1) {
            const QStringList p = r.front().split(QLatin1Char(' '));
            e.percento = p.value(1).toDouble();
            e.entro = p.value(2) == QLatin1String("1");
        }
        e.offset = tps::Q().Valore - q;
        e.applicato = vista.debug[6];
        EXPECT_TRUE(banco.loop.runUntil([] { return fermo(); }, 3000));
        StatoCarburazione.Passo = P::Nessuno;
        ImpostoModoCalibrazione(-1);
        return e;
    };
    const Esito piccolo = finestra(0.0494, 100), grande = finestra(0.0984, 100);
    ASSERT_NEAR(piccolo.percento, -3, 0.01);
    ASSERT_NEAR(grande.percento, -8, 0.01);
    // the maximum error on the window's error, then just under it
    const double limite = std::abs(piccolo.percento);
    const struct {
        double erroreMassimo;
        bool entro;
    } limiti[] = {{limite, true}, {std::nextafter(limite, 0.0), false}, {limite + 0.1, true}, {2.9, false}};
    for (const auto& l : limiti) {
        SCOPED_TRACE(l.erroreMassimo);
        EXPECT_EQ(finestra(0.0494, l.erroreMassimo).entro, l.entro);
    }
    // the correction: the error itself within 5 %, 5 % beyond
    EXPECT_EQ(piccolo.applicato.toStdString(), tps::TestoValore(piccolo.percento, QStringLiteral("#0.0")).toStdString());
    EXPECT_EQ(grande.applicato.toStdString(), "-5.0");
    ASSERT_NE(piccolo.offset, 0);
    EXPECT_NEAR(grande.offset / piccolo.offset, -5 / piccolo.percento, 1e-9);
}

} // namespace
} // namespace gasecu::test
