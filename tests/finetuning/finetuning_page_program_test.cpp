// The fine-tuning page in the whole program, opened from the home menu,
// against the simulated gas ECU with its engine and a car behind it.
#include "app/reset.h"
#include "link/core/prova.h"
#include "pages/finetuning/finetuning_continuations.h"
#include "params/changeover_switch.h"
#include "tests/support/message_answers.h"
#include "tests/app/program_fixture.h"
#include "tests/support/short_blocks.h"

#include "mapfiles/map_image.h"
#include "obd/live_panel.h"
#include "obd/obd_state.h"
#include "pages/finetuning/finetuning_page.h"
#include "pages/finetuning/finetuning_records.h"
#include "pages/finetuning/gas_model.h"
#include "pages/finetuning/refinement.h"
#include "shell/editions.h"
#include "shell/program.h"
#include "platform/files.h"
#include "shell/engine_units.h"
#include "shell/language.h"
#include "shell/menu_state.h"
#include "sim/ecu_memory.h"
#include "sim/sim_finetuning.h"
#include "sim/sim_live.h"
#include "sim/sim_obd.h"
#include "live/sample.h"
#include "params/channels.h"

#include <QFrame>
#include <qcustomplot.h>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QTimer>

namespace gasecu::test {
namespace {

// M 1.2 (raw 5033), Q -0.5 ms, idle point 250 ticks, 4 cylinders, Lambda1 chart on,
// reference 1 ms at 400 mbar, threshold 52 ticks.
const Bytes BloccoD0{0xA9, 0x13, 0x00, 0x00, 0x00, 0xFE, 0xFF, 0xFF, 0xFA, 0x00, 0x00, 0x00, 0x04, 0x00,
                     0x00, 0x04, 0x10, 0x02, 0x00, 0x00, 0x00, 0x7D, 0x00, 0x90, 0x01, 0x34, 0x00, 0x00};
// The write that puts BloccoD0 back unchanged: service 0x3B, block 0xD0, then the model fields in
// the order they are read. Six bytes of the 28 read are left out, namely the 04 00 00 04 after the
// idle point, one zero before 7D 00 and the last zero, which leaves 22 bytes of data.
const Bytes ScritturaLetta{0x3B, 0xD0, 0xA9, 0x13, 0x00, 0x00, 0x00, 0xFE, 0xFF, 0xFF, 0xFA, 0x00,
                           0x00, 0x00, 0x10, 0x02, 0x00, 0x00, 0x7D, 0x00, 0x90, 0x01, 0x34, 0x00};

class PaginaModiLight : public Programma, public RisposteMessaggi {
protected:
    // Brings a test to the point where the page has finished its entry exchange and accepts input.
    // An ASSERT that fails in here returns only from this helper, so every caller checks
    // HasFatalFailure before it touches pagina, which may still be null.
    void apro()
    {
        avvio(modello("QKS"));
        if (HasFatalFailure())
            return;
        memoria.installo(*ecu);
        memoria.impostoBlocco(0xD0, BloccoD0);
        memoria.impostoBlocco(0xC0, Bytes{0xFF, 0x20});
        memoria.impostoBlocco(0xCD, Bytes{0x04, 0x07});
        motore.installo(*ecu);
        // The idle simulation is handed both the block memory and the engine, so it comes after
        // them: the model the page writes to D0 is then the one its guadagno() and offset()
        // report.
        minimo.installo(*ecu, memoria, motore);
        car.tipoImpostato = 16;
        car.tipoTrovato = 3;
        // The car offers PIDs 06 and 07 but not 08 and 09, which is why the tests find the bank 1
        // trims enabled and the bank 2 trims disabled.
        car.supporto({0x01, 0x06, 0x07, 0x0C});
        // The fitter's own list, one PID. The page adds 06 and 07 to it while it is open, and a
        // later test checks that this single entry comes back.
        car.elenco = {0x0C};
        car.installo(*ecu);
        QTest::keyClick(home, Qt::Key_F2);
        ASSERT_TRUE(loop.runUntil([] { return fermo() && !ConfigurazioneCentralina.TipoCentralina.isEmpty(); }, 8000));
        // The map image is made here from zeros instead of being read from the ECU, so MappeLette
        // is set by hand below. The zeros also mean that a model value found in a record later was
        // put there by the page.
        ASSERT_TRUE(writeFileWhole(PercorsoImmagineMappa(), CreoImmagineMappa(std::vector<std::uint16_t>(4000, 0))));
        ASSERT_TRUE(ScrivoRecordMappa(PercorsoImmagineMappa(), 3157, TestoRecordMappa(1100)));
        MappeLette = true;
        // Dropping the requests of the connection makes requests[0] the first one the page itself
        // sends; the entry test indexes the list on that basis.
        ecu->requests.clear();
        QTest::keyClick(home, Qt::Key_F3, Qt::ShiftModifier); // option 2 of the tuning function
        pagina = qobject_cast<ModiLight*>(RegistroPagine::istanza().pagina(Pagina::ModiLight));
        ASSERT_NE(pagina, nullptr) << "the home menu opens the fine-tuning page";
        ASSERT_TRUE(loop.runUntil([this] { return fermo() && pagina->isEnabled() && pagina->BoxTar[0]->isEnabled(); },
                                  8000));
    }
    // True when the link is up and nothing is queued or under way. It can also hold just before a
    // reaction starts, so waits that follow an action usually ask for a visible result as well.
    static bool fermo()
    {
        return CollegamentoAttivo() && prova::RichiestaSingola().Messaggio.empty() && CodiceRichiesta == -1 &&
               PossoInviare();
    }
    // Asks the registry, not the page. The tests that wait for this to become true go on without
    // using pagina.
    bool chiusa() const { return !RegistroPagine::istanza().caricata(Pagina::ModiLight); }
    // Requests after the first live block, live polling left out.
    std::vector<Bytes> scritture() const
    {
        // Keeps the 0x3B writes sent since requests was last cleared, so a test clears the list
        // just before the action it measures. The length check matters to Tipi too, which reads
        // the second byte of each write without a check of its own.
        std::vector<Bytes> s;
        for (const Bytes& r : ecu->requests)
            if (r.size() >= 2 && r[0] == 0x3B)
                s.push_back(r);
        return s;
    }
    // The field typed in and left (focus events do not reach an inactive offscreen window).
    void scrivoTON(const QString& t)
    {
        QFocusEvent dentro(QEvent::FocusIn);
        QCoreApplication::sendEvent(pagina->DatoTOn, &dentro);
        // insert() replaces the selection; without selectAll the new text would be added to the
        // old value instead of taking its place.
        pagina->DatoTOn->selectAll();
        pagina->DatoTOn->insert(t); // as typed
        QFocusEvent fuori(QEvent::FocusOut);
        QCoreApplication::sendEvent(pagina->DatoTOn, &fuori);
    }
    // A record that can't be read gives -99999, far from the values the tests expect, so a missing
    // record shows as a failed comparison.
    double record(int n) { return LeggoRecordMappa(PercorsoImmagineMappa(), n).value_or(-99999); }
    void TearDown() override
    {
        Programma::TearDown();
        // StatoMenu is global and keeps the flags set by a test that saves its changes. It is
        // reset after the base teardown, so that whatever the shutdown still does to it can't
        // reach the next test.
        StatoMenu = {};
    }

    sim::MemoriaEcu memoria;
    sim::MotoreSimulato motore;
    sim::AutoOBD car;
    sim::MinimoSimulato minimo;
    ModiLight* pagina = nullptr;
    // Positions passed to rispondo before leaving the page: 0 keeps the changes, 1 discards them.
    static constexpr int Si = 0, No = 1;
};

// Block A8, the one the page polls, at every length the ECU may send it,
// through the program's link and the page: the polling goes on past a short
// reply, the page stays, and nothing is read past the end.
TEST_F(PaginaModiLight, IlBloccoA8AOgniLunghezzaSiLeggeFinDoveArriva)
{
    apro();
    if (HasFatalFailure())
        return;
    BloccoAccorciato a8(*ecu, 0xA8);
    OgniLunghezza(a8, loop, [] { return CollegamentoAttivo(); }, [&](const Bytes&, const Bytes&) {
        EXPECT_TRUE(RegistroPagine::istanza().caricata(Pagina::ModiLight));
    });
}

// The order of the entry requests is part of what is checked: the blocks D0, CD and C0 are read
// first, and the mode byte is written only once C0 is known, because the new value is built from
// the one read: 0xFF without bits 0 and 3 (0x09) is 0xF6.
TEST_F(PaginaModiLight, LIngressoLeggeIlModelloMetteLaCentralinaInTaraturaEChiedeICorrettori)
{
    apro();
    if (HasFatalFailure())
        return;
    EXPECT_EQ(CodicePagina, 19);
    ASSERT_GE(ecu->requests.size(), 6u);
    EXPECT_EQ(ecu->requests[0], (Bytes{0x21, 0xD0}));
    EXPECT_EQ(ecu->requests[1], (Bytes{0x21, 0xCD}));
    EXPECT_EQ(ecu->requests[2], (Bytes{0x21, 0xC0}));
    EXPECT_EQ(ecu->requests[3], (Bytes{0x3B, 0xC0, 0xF6, 0xFF, 0x00})) << "bits 0 and 3 of the mode byte cleared";
    EXPECT_EQ(ecu->requests[4], (Bytes{0x21, 0xDE}));
    EXPECT_EQ(ecu->requests[5], (Bytes{0x21, 0xDC})) << "the fuel trims are not yet polled";
    EXPECT_EQ(pagina->DatoDC[5]->text(), "1.200");
    EXPECT_EQ(pagina->DatoDC[1]->text(), "-0.500");
    // Times travel as ticks of 1/125 ms: the idle point of 250 ticks is shown as 250 / 125 = 2.00
    // ms.
    EXPECT_EQ(pagina->DatoTOn->text(), "2.00");
    EXPECT_EQ(pagina->DatoDC[4]->text(), "1.90") << "the gas time at idle, 1.2 x 2 - 0.5 ms";
    EXPECT_TRUE(pagina->Correttori[0]->isEnabled()) << "bank 1 trims relayed";
    EXPECT_FALSE(pagina->Correttori[1]->isEnabled());

    // Changing the speed after entry and waiting for it on screen proves that live blocks are
    // polled and shown, not merely that a first one arrived.
    motore.stato.giri = 850;
    ASSERT_TRUE(loop.runUntil([this] { return pagina->DatoM[0]->text() == "850"; }, 2000)) << "the live block shows";
    EXPECT_GE(pagina->tempoGraficiLive(), 0);
    EXPECT_EQ(prova::ListaCiclica().Intervallo, 250);
}

// The lambda chart is scaled to the probe's millivolts, not to QCustomPlot's
// 0 to 5: a narrow-band signal fills it, and a higher one raises it.
TEST_F(PaginaModiLight, IlGraficoLambdaEInMillivoltDellaSonda)
{
    apro();
    if (HasFatalFailure())
        return;
    const QCPRange y = pagina->GraficoLambda->yAxis->range();
    EXPECT_EQ(y.lower, 0);
    EXPECT_EQ(y.upper, 1000) << "a narrow-band probe's 0 to 1 V";
    EXPECT_EQ(pagina->GraficoLambdaAff->yAxis->range().upper, 1000);
    EXPECT_GE(pagina->GRAFICOTON->yAxis->range().upper, 20) << "petrol times in ms fit";
    // 1234 mV lies above the 1000 the axis starts with, and the axis is expected to end at 1300,
    // the next full hundred. The wait is only for the axis to move; the exact limit is checked
    // after it.
    motore.stato.lambda1 = 1234;
    ASSERT_TRUE(loop.runUntil([this] { return pagina->GraficoLambda->yAxis->range().upper > 1000; }, 3000));
    EXPECT_EQ(pagina->GraficoLambda->yAxis->range().upper, 1300);
}

// The ECU relays PIDs 06 and 07 and its A8 block carries their bytes: the bank-1
// trims show the car's values, the bank-2 ones, not relayed, stay dashes.
TEST_F(PaginaModiLight, ICorrettoriDelBanco1MostranoIValoriDellAuto)
{
    apro();
    if (HasFatalFailure())
        return;
    // A trim byte b stands for (b - 128) * 100 / 128 percent: 0xC0 is 192 and gives +50, 0x40 is
    // 64 and gives -50. Bytes and fields are crossed: correttori[0] shows in DatoCorrettore[1] and
    // correttori[1] in DatoCorrettore[0].
    motore.stato.correttori[0] = 0xC0; // OBD channel 4, PID 07: +50 %
    motore.stato.correttori[1] = 0x40; // OBD channel 3, PID 06: -50 %
    // 0xA0 would read as 25.0, so the dashes expected below show that the byte is ignored because
    // its PID is not relayed, not because it holds no value.
    motore.stato.correttori[2] = 0xA0; // channel 6, not relayed
    motore.stato.correttori[3] = 0xA0; // channel 5, not relayed
    // Only one field is waited for. The others are filled from the same A8 block, so they are read
    // straight afterwards.
    ASSERT_TRUE(loop.runUntil([this] { return pagina->DatoCorrettore[1]->text() == "50.0"; }, 3000))
        << pagina->DatoCorrettore[1]->text().toStdString();
    EXPECT_EQ(pagina->DatoCorrettore[0]->text(), "-50.0");
    EXPECT_EQ(pagina->DatoCorrettore[2]->text(), "--------");
    EXPECT_EQ(pagina->DatoCorrettore[3]->text(), "--------");
    EXPECT_EQ(pagina->lblL1->text(), "S1: -50.0");
    EXPECT_EQ(pagina->lblV1->text(), "F1: 50.0");
}

// The gain bar works in percent and turns the line around the idle point. With 10 the gain goes
// from 1.2 to 1.32, and the offset follows so that the gas time at 2 ms stays 1.9 ms: 1.9 - 1.32 x
// 2 = -0.74. The threshold is where the line reaches zero, 0.74 / 1.32 = 0.561 ms, or 70 ticks.
TEST_F(PaginaModiLight, LaBarraDelGuadagnoScriveSubitoIlModelloCorretto)
{
    apro();
    if (HasFatalFailure())
        return;
    ecu->requests.clear();
    pagina->ModiM->setValue(10);
    EXPECT_EQ(pagina->DatoDC[0]->text(), "10");
    // The link can still be idle just after setValue, before the write goes out, so the wait also
    // asks for a write to have been seen.
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && pagina->BoxTar[1]->isEnabled() && !scritture().empty(); },
                              3000));
    ASSERT_EQ(scritture().size(), 1u);
    // M 1.32 (raw 5536), Q -0.74 ms (raw -758), threshold 0.561 ms (70 ticks)
    EXPECT_EQ(scritture()[0], (Bytes{0x3B, 0xD0, 0xA0, 0x15, 0x00, 0x00, 0x0A, 0xFD, 0xFF, 0xFF, 0xFA, 0x00,
                                     0x00, 0x00, 0x10, 0x02, 0x00, 0x00, 0x7D, 0x00, 0x90, 0x01, 0x46, 0x00}));
    EXPECT_EQ(CorrezioneM, 10);
}

// Each correction reaches the ECU at once, so discarding means writing the old model back. The
// image, which a correction does not touch until the changes are kept, has to stay identical byte
// for byte.
TEST_F(PaginaModiLight, UsciteSenzaTenereLeModificheRiscrivonoILettiELImmagineResta)
{
    apro();
    if (HasFatalFailure())
        return;
    pagina->ModiM->setValue(10);
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && pagina->BoxTar[1]->isEnabled(); }, 3000));
    // Taken after the correction has gone to the ECU, so the comparison at the end covers the
    // leaving alone.
    const QByteArray prima = readFileWhole(PercorsoImmagineMappa()).value();
    ecu->requests.clear();
    // The answer has to be in place before esci(), which raises the question.
    rispondo(No);
    pagina->esci();
    ASSERT_TRUE(loop.runUntil([this] { return chiusa(); }, 5000));
    EXPECT_EQ(domande.size(), 1);
    // The model goes back before the mode does. In the mode byte 0xF7 bit 0, cleared on entry, is
    // set again while bit 3 stays clear, and 0x20 is the second byte of C0 as it was read.
    EXPECT_EQ(scritture(), (std::vector<Bytes>{ScritturaLetta, {0x3B, 0xC0, 0xF7, 0x20, 0x20}}));
    EXPECT_EQ(readFileWhole(PercorsoImmagineMappa()).value(), prima) << "the discarded model is not kept";
    EXPECT_EQ(CorrezioneM, 0);
    EXPECT_FALSE(StatoMenu.PagineModificate[2]);
    EXPECT_EQ(CodicePagina, 0);
}

TEST_F(PaginaModiLight, TenendoLeModificheIlModelloVaNellImmagineEIlModoTorna)
{
    apro();
    if (HasFatalFailure())
        return;
    pagina->ModiM->setValue(10);
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && pagina->BoxTar[1]->isEnabled(); }, 3000));
    ecu->requests.clear();
    rispondo(Si);
    pagina->esci();
    ASSERT_TRUE(loop.runUntil([this] { return chiusa(); }, 5000));
    // No D0 write is expected: the ECU already holds the corrected model, and keeping it only adds
    // it to the image.
    EXPECT_EQ(scritture(), (std::vector<Bytes>{{0x3B, 0xC0, 0xF7, 0x20, 0x20}}));
    EXPECT_EQ(record(281), 0);
    // The gain and the offset each take two 16-bit records, high word first. The gain 5536 fits
    // the low word, so record 281 is 0; the offset -758 is 0xFFFFFD0A, so its high word reads as
    // -1 in record 283 and its low word as -758 in record 284.
    EXPECT_EQ(record(282), 5536);
    EXPECT_EQ(record(283), -1);
    EXPECT_EQ(record(284), -758) << "-757.75 rounded";
    EXPECT_EQ(record(285), 250);
    EXPECT_EQ(record(381), 70);
    EXPECT_TRUE(StatoMenu.PagineModificate[2]);
    EXPECT_TRUE(StatoMenu.MappeDaSalvare);
}

// Leaving by Escape with nothing changed asks no question and writes no model, yet the mode byte
// still has to go back, since entry changed it whether or not the fitter did anything.
TEST_F(PaginaModiLight, SenzaModificheLUscitaRestituisceSoloIlModo)
{
    apro();
    if (HasFatalFailure())
        return;
    ecu->requests.clear();
    QTest::keyClick(pagina, Qt::Key_Escape);
    ASSERT_TRUE(loop.runUntil([this] { return chiusa(); }, 5000));
    EXPECT_EQ(domande.size(), 0);
    EXPECT_EQ(scritture(), (std::vector<Bytes>{{0x3B, 0xC0, 0xF7, 0x20, 0x20}}));
}

// The fuel trims the page asks the ECU to relay are the page's own: the live
// page opened after it relays the list the fitter chose, as it does when the
// fine tuning was never opened, and the ECU is given that list back.
TEST_F(PaginaModiLight, ICorrettoriChiestiDallaPaginaNonRestanoNellElencoDelTecnico)
{
    apro();
    if (HasFatalFailure())
        return;
    // The page appends its two PIDs behind the fitter's entry and does not replace the list. This
    // is asserted first, because without the addition the check at the end would prove nothing.
    ASSERT_EQ(car.elenco, (std::vector<std::uint8_t>{0x0C, 0x06, 0x07})) << "the page reads the fuel trims";
    QTest::keyClick(pagina, Qt::Key_Escape);
    // Waiting for the link to be idle as well lets the page's last writes finish before the next
    // page starts its own exchange.
    ASSERT_TRUE(loop.runUntil([this] { return chiusa() && fermo(); }, 5000));
    QWidget* h = RegistroPagine::istanza().pagina(Pagina::SeqFasato);
    ASSERT_NE(h, nullptr);
    QTest::keyClick(h, Qt::Key_F3);
    loop.advance(300);
    QTest::keyClick(h, Qt::Key_F3, Qt::ShiftModifier); // the live page
    ASSERT_TRUE(RegistroPagine::istanza().caricata(Pagina::VisualDati));
    ASSERT_TRUE(loop.runUntil([] { return StatoOBD == FaseOBD::Valori && !RighePannelloOBD().empty(); }, 15000));
    EXPECT_EQ(car.elenco, (std::vector<std::uint8_t>{0x0C})) << "the ECU relays the fitter's list again";
    EXPECT_EQ(RighePannelloOBD().size(), 1u) << "the panel shows the fitter's list, without the fuel trims";
}

// The event loop does not run between the two clicks, so the second arrives before the ECU can
// have answered the first and must not queue another command. The 1500 ms afterwards give a second
// command time to show up if there were one.
TEST_F(PaginaModiLight, DueClicSulCommutatoreMandanoUnSoloComando)
{
    apro();
    if (HasFatalFailure())
        return;
    motore.comandiCommutazione.clear();
    pagina->clickCommutatore();
    pagina->clickCommutatore();
    loop.advance(1500);
    EXPECT_EQ(motore.comandiCommutazione, (std::vector<std::uint8_t>{0x01}));
    EXPECT_EQ(StatoComandoCommutazione(), ComandoCommutazione::Nessuno) << "acknowledged";
}

TEST_F(PaginaModiLight, IlPannelloAvanzatoLeggeIlBloccoDelleCondizioni)
{
    apro();
    if (HasFatalFailure())
        return;
    ecu->requests.clear();
    pagina->avanzate();
    loop.advance(2000);
    const auto a9 = std::count(ecu->requests.begin(), ecu->requests.end(), Bytes{0x21, 0xA9});
    // At least two requests show that the block is polled while the panel is open, not read once
    // on opening.
    EXPECT_GE(a9, 2);
    EXPECT_EQ(pagina->DatoTT2[1]->text(), LeggoTestoLingua("COMMUTATORE", "STATO.0"));
    EXPECT_EQ(pagina->DatoTT2[0]->text(), "1000") << "the pressure difference";
    EXPECT_FALSE(pagina->Avanzate->isEnabled());
    // The coolant under its threshold: the bar fills as far as the share of the
    // way from -40 °C to the threshold, and reads the temperature its caption names.
    struct Caso {
        double acqua, soglia, quota;
    };
    // The expected share is (water + 40) / (threshold + 40): 50 / 100 is 50 %, 0 / 100 is 0 %, and
    // 85 / 140 is 60.7 %.
    for (const Caso c : {Caso{10, 60, 50}, Caso{-40, 60, 0}, Caso{45, 100, 60.7}}) {
        motore.stato.tempAcqua = c.acqua;
        motore.stato.sogliaAcqua = c.soglia;
        loop.advance(1200);
        const QProgressBar* acqua = pagina->BarraTT2[1];
        ASSERT_FALSE(acqua->isHidden()) << c.acqua;
        // The filling is worked out from the bar's own limits, because the threshold changes from
        // case to case and the limits have to follow it.
        const double riempita = 100.0 * (acqua->value() - acqua->minimum()) / (acqua->maximum() - acqua->minimum());
        EXPECT_NEAR(riempita, c.quota, 1) << c.acqua;
        // The bar counts tenths of a degree, so 45 °C is 450, and the tolerance of 10 is one
        // degree.
        EXPECT_NEAR(acqua->value(), c.acqua * 10, 10) << c.acqua;
        EXPECT_EQ(acqua->text(), ValoreCanale(can::TEMPERATURAH2O)->trimmed()) << c.acqua;
    }
    pagina->okErr();
    // A request already under way when the panel closes may still go out. It is let through before
    // the list is cleared, so that it isn't taken for continued polling.
    loop.advance(300);
    ecu->requests.clear();
    loop.advance(2000);
    EXPECT_EQ(std::count(ecu->requests.begin(), ecu->requests.end(), Bytes{0x21, 0xA9}), 0);
    EXPECT_TRUE(pagina->Avanzate->isEnabled());
}

// Each calibration panel over the page takes the keys on its Start, and
// Escape closes the panel alone, the keys back on the button that opened it.
TEST_F(PaginaModiLight, IPannelliDiTaraturaTengonoITastiEdEscapeChiudeSoloIlPannello)
{
    apro();
    if (HasFatalFailure())
        return;
    struct Caso {
        const char* nome;
        QPushButton* apre;
        QWidget* pannello;
        QPushButton* primo;
        QWidget* escape = nullptr; // where the fitter is when he presses Escape (none: where the keys went)
        bool tabDentro = true; // Tab goes round the panel alone (the Advanced panel's round is the page's)
    };
    for (const Caso& c : {Caso{"idle calibration", pagina->Aff_Minimo, pagina->BoxMinimo, pagina->TastoStartM},
                          Caso{"assisted refinement", pagina->Aff_Facile, pagina->BoxAffi, pagina->StartAcq},
                          Caso{"advanced", pagina->Avanzate, pagina->BoxMolt, pagina->OKErr, nullptr, false},
                          Caso{"advanced, from its box", pagina->Avanzate, pagina->BoxMolt, pagina->OKErr, pagina->DatoTOn, false}}) {
        SCOPED_TRACE(c.nome);
        // The cases share one page, so this also checks that closing the previous panel has
        // enabled the buttons again.
        ASSERT_TRUE(c.apre->isEnabled());
        c.apre->setFocus();
        QTest::keyClick(c.apre, Qt::Key_Space);
        ASSERT_TRUE(c.pannello->isVisible());
        // The window's own focus widget is asked because QApplication::focusWidget() is null while
        // no window is active, as can happen offscreen.
        QWidget* f = pagina->window()->focusWidget();
        EXPECT_EQ(f, c.primo) << "keys on " << (f ? f->objectName().toStdString() : "nothing");
        EXPECT_FALSE(pagina->Avanzate->isEnabled()) << "Advanced lies under the panel";
        // Tab and Shift+Tab go round the panel's own controls, not to the bars beside it
        for (Qt::KeyboardModifiers m : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier)})
            for (int i = 0; c.tabDentro && i < 6; ++i) {
                QTest::keyClick(pagina->window()->focusWidget(), Qt::Key_Tab, m);
                QWidget* g = pagina->window()->focusWidget();
                EXPECT_TRUE(g && c.pannello->isAncestorOf(g)) << "Tab " << i + 1 << " leaves the panel for "
                                                              << (g ? g->objectName().toStdString() : "nothing");
            }
        // In the last case the focus is moved to the idle point box, outside the panel's first
        // button, to show that Escape closes the Advanced panel from there too.
        f = c.escape ? c.escape : static_cast<QWidget*>(c.primo);
        f->setFocus(Qt::TabFocusReason);
        QTest::keyClick(f ? f : pagina, Qt::Key_Escape);
        EXPECT_FALSE(c.pannello->isVisible()) << "Escape closes the panel";
        EXPECT_FALSE(chiusa()) << "and only the panel";
        EXPECT_EQ(pagina->window()->focusWidget(), c.apre);
    }
}

// A typed idle point goes through three outcomes: 0.5 is raised to the lower limit of 1.00 ms and
// written as 125 ticks, letters bring back the value before them, and leaving the box with an
// unchanged value sends nothing.
TEST_F(PaginaModiLight, IlPuntoDiMinimoDigitatoVieneLimitatoEScritto)
{
    apro();
    if (HasFatalFailure())
        return;
    pagina->avanzate();
    EXPECT_TRUE(pagina->BoxMolt->isVisible());
    ecu->requests.clear();
    scrivoTON("0.5");
    EXPECT_EQ(pagina->DatoTOn->text(), " 1.00");
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && !scritture().empty(); }, 3000));
    EXPECT_EQ(CampoD0(campod0::TONMinGas).Valore, 125);
    scrivoTON("abc");
    EXPECT_EQ(pagina->DatoTOn->text(), "1.00") << "letters give the previous value back";
    loop.advance(1000);
    EXPECT_EQ(scritture().size(), 1u) << "the same value writes nothing";
    pagina->okErr();
    EXPECT_TRUE(prova::ListaCiclica().Messaggio[1].empty()) << "the advanced block is no longer polled";
}

// ---- idle calibration ----------------------------------------------------------

// The engine's writes by kind: "CE80", "D0", "CD0F07", ...
std::vector<std::string> Tipi(const std::vector<Bytes>& scritture)
{
    // Turns writes into short names so that a whole calibration can be compared as one list: {3B,
    // CD, 0F, 07} becomes CD0F07. The comma expressions run snprintf first and then hand over buf.
    // A write of another block or length becomes "?", which makes the comparison fail instead of
    // being passed over.
    std::vector<std::string> t;
    for (const Bytes& b : scritture) {
        char buf[16];
        if (b[1] == 0xD0)
            t.emplace_back("D0");
        else if (b[1] == 0xCE && b.size() == 3)
            t.emplace_back((std::snprintf(buf, sizeof buf, "CE%02X", b[2]), buf));
        else if (b[1] == 0xCD && b.size() == 4)
            t.emplace_back((std::snprintf(buf, sizeof buf, "CD%02X%02X", b[2], b[3]), buf));
        else
            t.emplace_back("?");
    }
    return t;
}

// Consecutive D0 writes of the windows folded into one "D0*".
std::vector<std::string> Piegato(std::vector<std::string> t)
{
    // The number of window writes depends on how often a window is tried again, so D0, D0, D0
    // becomes D0* while a single D0 stays D0. The condition leaves the last branch only to a D0
    // that follows another, so p is not empty when back() is assigned.
    std::vector<std::string> p;
    for (const auto& x : t)
        if (!(x == "D0" && !p.empty() && (p.back() == "D0" || p.back() == "D0*")))
            p.push_back(x);
        else
            p.back() = "D0*";
    return p;
}

// Runs the idle calibration from its frame. A calibration that completes ends with CE01, one that
// is stopped or fails with CE00, and in both cases the injector setting CD0F07 goes back just
// before.
class TaraturaMinimo : public PaginaModiLight {
protected:
    void avvioTaratura()
    {
        apro();
        if (HasFatalFailure())
            return;
        pagina->aproMinimo();
        ASSERT_TRUE(pagina->BoxMinimo->isVisible());
        EXPECT_FALSE(pagina->Esci->isEnabled()) << "no leaving while the frame is open";
        // Cleared before Start, so the lists compared later begin with the calibration's first
        // write, CE80.
        ecu->requests.clear();
        pagina->TastoStartM->click();
        EXPECT_TRUE(TaraturaMinimoInCorso);
    }
    // The flag and the step alone are not enough: the writes that give the ECU its settings back
    // may still be queued, so the link has to be idle too.
    bool finita() const { return !TaraturaMinimoInCorso && StatoAffinamento.Passo == PassoTaraturaMinimo::Nessuno && fermo(); }
};

TEST_F(TaraturaMinimo, AlMinimoCorreggeLOffsetERestituisceIlModo)
{
    avvioTaratura();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(loop.runUntil([this] { return finita() && pagina->TastoStartM->isVisible(); }, 120000));
    EXPECT_EQ(Piegato(Tipi(scritture())),
              (std::vector<std::string>{"CE80", "D0", "CD0F0F", "CE81", "D0*", "CD0F07", "CE01"}))
        << "the delay as read comes back with the mask of four cylinders";
    EXPECT_EQ(pagina->SegnalazioneMinimo->text(), LeggoTestoLingua("ModiLight", "SEGNALAZIONEMINIMO.1"));
    // The ECU's model now gives the gas the idling engine needs at the expected petrol time.
    const double attesa = 2.5 * 0.98 + 1.0 * 0.02; // the idle mean weighted by the pressure factor
    EXPECT_NEAR(minimo.guadagno() * attesa + minimo.offset(), minimo.tempoGasNecessario, 0.02);
    EXPECT_NEAR(ConvertoTickInMillisecondi(CampoD0(campod0::TONMinGas).Valore), attesa, 0.01);
    EXPECT_TRUE(pagina->BoxTar[0]->isEnabled());
    EXPECT_TRUE(pagina->TastoChiudiM->isEnabled());
    pagina->chiudoMinimo();
    EXPECT_TRUE(pagina->Esci->isEnabled());
}

TEST_F(TaraturaMinimo, UnoZeroImplausibileFaRuotareLaRettaAttornoAlMinimo)
{
    // With the gain kept at 1.2, 3.2 ms of gas at about 2.47 ms of petrol needs an offset of about
    // +0.24 ms. The line would then reach zero at about -0.2 ms of petrol, so an offset alone
    // can't do it and the gain has to change as well.
    minimo.tempoGasNecessario = 3.2; // the line would give gas below 0.35 ms of petrol
    avvioTaratura();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(loop.runUntil([this] { return finita() && pagina->TastoStartM->isVisible(); }, 180000));
    const auto t = Piegato(Tipi(scritture()));
    // The first five and the last two entries are compared separately, because the writes between
    // them vary; seven entries keep the two slices from overlapping.
    ASSERT_GE(t.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(t.begin(), t.begin() + 5),
              (std::vector<std::string>{"CE80", "D0", "CD0F0F", "CE81", "D0*"}));
    EXPECT_EQ(std::vector<std::string>(t.end() - 2, t.end()), (std::vector<std::string>{"CD0F07", "CE01"}));
    // The petrol time at which the ECU's line gives no gas, -Q / M. The threshold field is
    // compared with it in milliseconds, whereas the idle point is held in ticks and has to be
    // converted.
    const double zero = -minimo.offset() / minimo.guadagno();
    EXPECT_GE(zero, 0.3);
    EXPECT_NEAR(CampoD0(campod0::SogliaTON).Valore, std::max(0.0, zero), 0.01);
}

// A whole calibration passes through its steps in order (PassoTaraturaMinimo's
// numbers, as seen between two events), the turned line's pause and second
// window only when the zero is implausible: a step skipped, repeated or taken
// out of turn shows where the lists part.
struct PassiTaratura {
    const char* nome;
    double tempoGasNecessario; // 0: the simulated engine's own
    std::vector<int> passi;
};
const PassiTaratura CasiPassiTaratura[] = {
    {"zeroPlausibile", 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 20, 21, 61, 62, 63, 64, -1}},
    {"rettaRuotata",
     3.2,
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 20, 21, 30, 31, 41, 42, 40, 41, 42, 50, 51, 61, 62, 63, 64, -1}},
};
// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test beside the one the fixture already derives from.
class OrdineTaratura : public TaraturaMinimo, public ::testing::WithParamInterface<PassiTaratura> {};

TEST_P(OrdineTaratura, UnaTaraturaPassaPerISuoiPassiInOrdine)
{
    const PassiTaratura& c = GetParam();
    if (c.tempoGasNecessario > 0)
        minimo.tempoGasNecessario = c.tempoGasNecessario;
    avvioTaratura();
    if (HasFatalFailure())
        return;
    // Start has already set a step before the loop runs, so the list begins with it.
    std::vector<int> visti{int(StatoAffinamento.Passo)};
    ASSERT_TRUE(loop.runUntil(
        [&] {
            // The step is recorded before the end is tested, so the closing -1 gets into the list.
            // A step entered and left within one event would not be seen here.
            if (int(StatoAffinamento.Passo) != visti.back())
                visti.push_back(int(StatoAffinamento.Passo));
            return finita() && pagina->TastoStartM->isVisible();
        },
        180000));
    // a window tried again (offset, tolerance) folded into one
    std::vector<int> piegati;
    for (int x : visti) {
        piegati.push_back(x);
        const auto n = piegati.size();
        // When the last three steps repeat the three before them, they are dropped: 10, 11, 12,
        // 10, 11, 12 becomes 10, 11, 12. This is repeated after each step, so the result does not
        // depend on the number of tries. The check on n keeps end() - 6 inside the list.
        if (n >= 6 && std::equal(piegati.end() - 3, piegati.end(), piegati.end() - 6))
            piegati.resize(n - 3);
    }
    EXPECT_EQ(piegati, c.passi);
}
INSTANTIATE_TEST_SUITE_P(Taratura, OrdineTaratura, ::testing::ValuesIn(CasiPassiTaratura),
                         [](const auto& i) { return std::string(i.param.nome); });

// Two ways to break off: Stop during the petrol average, before any injector write, and a fuel
// state of 0 while a window runs. Starting again in between also shows that a stopped calibration
// leaves the page ready for another.
TEST_F(TaraturaMinimo, StopEAlimentazioneZeroRestituisconoIniettoriEModoBenzina)
{
    avvioTaratura();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(loop.runUntil([] { return StatoAffinamento.Passo == PassoTaraturaMinimo::MediaBenzina; }, 5000));
    pagina->TastoStopM->click();
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && pagina->TastoStartM->isVisible(); }, 5000));
    EXPECT_EQ(Tipi(scritture()), (std::vector<std::string>{"CE80", "CD0F07", "CE00"}))
        << "also before step 5 the injector setting as read goes back";
    EXPECT_EQ(pagina->SegnalazioneMinimo->text(), LeggoTestoLingua("ModiLight", "SEGNALAZIONEMINIMO.0"));

    ecu->requests.clear();
    pagina->TastoStartM->click();
    ASSERT_TRUE(loop.runUntil([] { return StatoAffinamento.Passo == PassoTaraturaMinimo::Finestra; }, 30000));
    motore.stato.statoAlimentazione = 0;
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && pagina->TastoStartM->isVisible(); }, 5000));
    const auto t = Tipi(scritture());
    ASSERT_GE(t.size(), 2u);
    // Only the end is compared, since the number of window writes before the break varies.
    EXPECT_EQ(std::vector<std::string>(t.end() - 2, t.end()), (std::vector<std::string>{"CD0F07", "CE00"}));
    EXPECT_FALSE(TaraturaMinimoInCorso);
}

TEST_F(TaraturaMinimo, UnMinimoAllaPressioneDiRiferimentoFallisceERestituisceIlModo)
{
    avvioTaratura();
    if (HasFatalFailure())
        return;
    motore.stato.map = 400; // the model's reference pressure: no slope can be formed
    ASSERT_TRUE(loop.runUntil([this] { return finita() && pagina->TastoStartM->isVisible(); }, 30000));
    // No D0 appears: the calibration gives up before it changes the model, so only the injector
    // setting and the mode have to go back.
    EXPECT_EQ(Tipi(scritture()), (std::vector<std::string>{"CE80", "CD0F07", "CE00"}));
    EXPECT_EQ(pagina->SegnalazioneMinimo->text(), LeggoTestoLingua("ModiLight", "SEGNALAZIONEMINIMO.2"));
}

TEST_F(TaraturaMinimo, UnaScritturaSenzaRispostaTerminaConIlRipristino)
{
    avvioTaratura();
    if (HasFatalFailure())
        return;
    // At this step the injector write is waiting to go out, so the silence queued next falls on it
    // and not on an ordinary live read.
    ASSERT_TRUE(loop.runUntil([] { return StatoAffinamento.Passo == PassoTaraturaMinimo::AttesaRitardoIniettori; }, 30000));
    ecu->queueFault(sim::Fault(sim::Fault::Silence));
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && pagina->TastoStartM->isVisible(); }, 15000));
    const auto t = Tipi(scritture());
    ASSERT_GE(t.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(t.end() - 2, t.end()), (std::vector<std::string>{"CD0F07", "CE00"}))
        << "sent once the link is back";
    // No gain correction is left behind by the broken calibration.
    EXPECT_EQ(CorrezioneM, 0);
}

TEST_F(TaraturaMinimo, UnaScritturaRifiutataTerminaConIlRipristino)
{
    avvioTaratura();
    if (HasFatalFailure())
        return;
    // the injector write of step 5 is queued, not yet sent
    ASSERT_TRUE(loop.runUntil([] { return StatoAffinamento.Passo == PassoTaraturaMinimo::AttesaRitardoIniettori; }, 30000));
    ecu->queueFault(sim::Fault(sim::Fault::Negative, 0x22));
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && pagina->TastoStartM->isVisible(); }, 10000));
    const auto t = Tipi(scritture());
    ASSERT_GE(t.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(t.end() - 2, t.end()), (std::vector<std::string>{"CD0F07", "CE00"}));
    EXPECT_FALSE(TaraturaMinimoInCorso);
}

// However the calibration ends, the keys come back to Start, which stands
// where the Stop they were on stood: Tab goes round the panel, not onto the
// bars beside it, and Escape closes the panel back to the button that opened it.
struct FineTaratura {
    const char* nome;
    bool rvm;
    bool fermo; // Stop pressed, or the calibration run to its end
};
// GoogleTest finds this by the argument's type and prints the case name on failure, where it would
// otherwise dump the bytes of the struct.
void PrintTo(const FineTaratura& c, std::ostream* o) { *o << c.nome; }
class TastiFineTaratura : public TaraturaMinimo, public ::testing::WithParamInterface<FineTaratura> {
protected:
    void TearDown() override
    {
        TaraturaMinimo::TearDown();
    }
};

TEST_P(TastiFineTaratura, ITastiTornanoAStartENelPannello)
{
    const FineTaratura& c = GetParam();
    avvioTaratura();
    if (HasFatalFailure())
        return;
    FlagEdizione.RVM = c.rvm;
    // This test reads QApplication::focusWidget(), which needs an active window; hence the
    // activation and the wait before any focus is set.
    finestra->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(finestra.get()));
    // Stop is given the focus because Start takes its place when the calibration ends, and the
    // keys must not be lost with it.
    pagina->TastoStopM->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), pagina->TastoStopM);
    if (c.fermo) {
        ASSERT_TRUE(loop.runUntil([] { return StatoAffinamento.Passo == PassoTaraturaMinimo::MediaBenzina; }, 5000));
        QTest::keyClick(pagina->TastoStopM, Qt::Key_Return);
    }
    ASSERT_TRUE(loop.runUntil([this] { return finita() && pagina->TastoStartM->isVisible() && pagina->isEnabled(); },
                              120000));
    // Leaves time for a focus change that comes after Start has appeared, so the check sees where
    // the keys finally settle.
    loop.advance(500);
    QWidget* f = QApplication::focusWidget();
    EXPECT_EQ(f, pagina->TastoStartM) << "keys on " << (f ? f->objectName().toStdString() : "nothing");
    for (Qt::KeyboardModifiers m : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, m);
        QWidget* g = QApplication::focusWidget();
        EXPECT_TRUE(g && pagina->BoxMinimo->isAncestorOf(g)) << "Tab goes to " << (g ? g->objectName().toStdString() : "nothing");
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(pagina->BoxMinimo->isVisible()) << "Escape closes the panel";
    EXPECT_EQ(QApplication::focusWidget(), pagina->Aff_Minimo);
}

INSTANTIATE_TEST_SUITE_P(Fine, TastiFineTaratura,
                         ::testing::Values(FineTaratura{"completed", false, false}, FineTaratura{"completedRVM", true, false},
                                           FineTaratura{"stopped", false, true}),
                         [](const auto& i) { return std::string(i.param.nome); });

// ---- assisted refinement ---------------------------------------------------------

class Affinamento : public PaginaModiLight {
protected:
    void TearDown() override
    {
        PaginaModiLight::TearDown();
    }
    static std::filesystem::path file(const char* nome) { return CartellaProgramma / nome; }
    // Counts the whole records in a point file. A missing file gives -1 and an empty one 0, so the
    // tests can tell points not yet written from a file without points.
    static int righe(const char* nome)
    {
        const auto d = readFileWhole(file(nome));
        return d ? int(d->size() / LunghezzaRecordPunto) : -1;
    }
    // Sets the fuel state and lets the program send that many more requests. Every request counts,
    // not only the live block, so the number of points is only roughly blocchi and the tests
    // compare it with limits. The last 300 ms let the final reply become a point.
    void guido(int stato, int blocchi)
    {
        motore.stato.statoAlimentazione = stato;
        const int dopo = int(ecu->requests.size()) + blocchi;
        ASSERT_TRUE(loop.runUntil([&] { return int(ecu->requests.size()) >= dopo; }, 60000));
        loop.advance(300);
    }
};

// Points are held back until the fuel changes or the acquisition stops: state 10 gives petrol
// points, 200 gas points, and 100 neither. Stopping writes the gas points without a change of fuel
// and must not add the petrol points a second time.
TEST_F(Affinamento, IPuntiDiBenzinaEGasVannoNeiFileAlCambioDiAlimentazione)
{
    apro();
    if (HasFatalFailure())
        return;
    FlagEdizione.RVM = true; // the keys F1 and F2 belong to that edition
    pagina->Aff_Facile->click();
    ASSERT_TRUE(pagina->BoxAffi->isVisible());
    EXPECT_FALSE(pagina->Esci->isEnabled());
    pagina->startAcq();
    EXPECT_FALSE(pagina->BoxTar[1]->isEnabled()) << "the model stays still while points are taken";
    guido(10, 8);
    EXPECT_EQ(righe(FilePuntiBenzina), -1) << "petrol points wait for a change of fuel";
    guido(200, 8);
    const int benzina = righe(FilePuntiBenzina);
    EXPECT_GE(benzina, 7) << "the change to gas writes the petrol points";
    guido(100, 4); // between the two states: no point
    pagina->stopAcq();
    const int gas = righe(FilePuntiGas);
    EXPECT_GE(gas, 7);
    EXPECT_EQ(righe(FilePuntiBenzina), benzina);
    // Had points been taken in state 100 too, the 4 further blocks would bring the 8 of the gas
    // phase to about 12, above this limit.
    EXPECT_LE(gas, 10) << "no points while the fuel state is 100";
    EXPECT_EQ(pagina->GraficoAffinamento->graph(1)->dataCount(), gas);

    // F1 keeps the petrol points, CANCELLA drops both files, F2 brings them back
    QTest::keyClick(pagina, Qt::Key_F1);
    EXPECT_EQ(righe(FilePuntiMemorizzati), benzina);
    pagina->cancellaG();
    EXPECT_EQ(righe(FilePuntiBenzina), -1);
    EXPECT_EQ(pagina->GraficoAffinamento->graph(0)->dataCount(), 0);
    QTest::keyClick(pagina, Qt::Key_F2);
    EXPECT_EQ(righe(FilePuntiBenzina), benzina);
    EXPECT_EQ(pagina->GraficoAffinamento->graph(0)->dataCount(), benzina);
}

TEST_F(Affinamento, UnaCorrezioneRidisegnaIPuntiDiGasUnSecondoDopo)
{
    apro();
    if (HasFatalFailure())
        return;
    pagina->Aff_Facile->click();
    pagina->startAcq();
    guido(200, 8);
    pagina->stopAcq();
    const int gas = righe(FilePuntiGas);
    ASSERT_GT(gas, 0);
    // The first gas point before the correction. Its recorded gas time does not change; what moves
    // is the petrol time worked back through the line, (gas - Q) / M.
    const double primo = pagina->GraficoAffinamento->graph(1)->data()->at(0)->value;
    pagina->ModiM->setValue(20);
    EXPECT_TRUE(pagina->ridisegnoInAttesa());
    loop.advance(500);
    // The replot must use the last position of the bar and run once for both moves, so the same
    // number of points is expected afterwards, replaced and not appended.
    pagina->ModiM->setValue(25); // a second move within the second: still one replot
    ASSERT_TRUE(loop.runUntil([this] { return !pagina->ridisegnoInAttesa(); }, 3000));
    EXPECT_EQ(pagina->GraficoAffinamento->graph(1)->dataCount(), gas) << "each record once";
    // At +25 % the line is M 1.5, Q -1.1. By the line alone, 3.1 ms of gas stood for 3.0 ms of
    // petrol before and stands for 4.2 / 1.5 = 2.8 ms now.
    EXPECT_LT(pagina->GraficoAffinamento->graph(1)->data()->at(0)->value, primo)
        << "more gain: the same gas comes from less petrol time";

    // a file that is not a point file is refused whole
    ASSERT_TRUE(writeFileWhole(file(FilePuntiGas), QByteArray(44, 'x')));
    pagina->ridisegnoPuntiGas();
    // The chart keeps the points it had: a refused file neither clears it nor adds to it, and the
    // message tells the fitter why nothing changed.
    EXPECT_EQ(pagina->GraficoAffinamento->graph(1)->dataCount(), gas);
    EXPECT_EQ(pagina->Segnalazione->text(), LeggoTestoLingua("ModiLight", "ERRORE_PUNTI"));
    // closing the panel by keys gives them back to the button that opened it
    QPushButton* chiudi = pagina->BoxAffi->findChild<QPushButton*>("Chiudi");
    ASSERT_NE(chiudi, nullptr);
    chiudi->setFocus();
    QTest::keyClick(chiudi, Qt::Key_Return);
    EXPECT_FALSE(pagina->BoxAffi->isVisible());
    EXPECT_TRUE(pagina->Esci->isEnabled());
    EXPECT_EQ(pagina->window()->focusWidget(), pagina->Aff_Facile);
}

} // namespace
} // namespace gasecu::test
