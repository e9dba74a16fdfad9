// The fine-tuning page in the whole program, opened from the home menu,
// against the simulated gas ECU with its engine and a car behind it.
#include "tests/app/program_fixture.h"

#include "mapfiles/map_image.h"
#include "obd/obd_state.h"
#include "pages/finetuning/finetuning_page.h"
#include "pages/finetuning/finetuning_records.h"
#include "pages/finetuning/gas_model.h"
#include "platform/files.h"
#include "shell/menu_state.h"
#include "sim/ecu_memory.h"
#include "sim/sim_live.h"
#include "sim/sim_obd.h"

#include <QFrame>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>

namespace gasecu::test {
namespace {

// M 1.2 (raw 5033), Q -0.5 ms, idle point 250 ticks, 4 cylinders, Lambda1 chart on,
// reference 1 ms at 400 mbar, threshold 52 ticks.
const Bytes BloccoD0{0xA9, 0x13, 0x00, 0x00, 0x00, 0xFE, 0xFF, 0xFF, 0xFA, 0x00, 0x00, 0x00, 0x04, 0x00,
                     0x00, 0x04, 0x10, 0x02, 0x00, 0x00, 0x00, 0x7D, 0x00, 0x90, 0x01, 0x34, 0x00, 0x00};
const Bytes ScritturaLetta{0x3B, 0xD0, 0xA9, 0x13, 0x00, 0x00, 0x00, 0xFE, 0xFF, 0xFF, 0xFA, 0x00,
                           0x00, 0x00, 0x10, 0x02, 0x00, 0x00, 0x7D, 0x00, 0x90, 0x01, 0x34, 0x00};

class PaginaModiLight : public Programma {
protected:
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
        car.tipoImpostato = 16;
        car.tipoTrovato = 3;
        car.supporto({0x01, 0x06, 0x07, 0x0C});
        car.elenco = {0x0C};
        car.installo(*ecu);
        QTest::keyClick(home, Qt::Key_F2);
        ASSERT_TRUE(loop.runUntil([] { return fermo() && !ConfigurazioneCentralina.TipoCentralina.isEmpty(); }, 8000));
        ASSERT_TRUE(writeFileWhole(PercorsoImmagineMappa(), CreoImmagineMappa(std::vector<std::uint16_t>(4000, 0))));
        ASSERT_TRUE(ScrivoRecordMappa(PercorsoImmagineMappa(), 3157, TestoRecordMappa(1100)));
        MappeLette = true;
        ecu->requests.clear();
        QTest::keyClick(home, Qt::Key_F3, Qt::ShiftModifier); // option 2 of the tuning function
        pagina = qobject_cast<ModiLight*>(RegistroPagine::istanza().pagina(Pagina::ModiLight));
        ASSERT_NE(pagina, nullptr) << "the home menu opens the fine-tuning page";
        ASSERT_TRUE(loop.runUntil([this] { return fermo() && pagina->isEnabled() && pagina->BoxTar[0]->isEnabled(); },
                                  8000));
    }
    static bool fermo()
    {
        return StatoCollegamento.CollegamentoAttivo && RichiestaSingola.Messaggio.empty() && CodiceRichiesta == -1 &&
               StatoCollegamento.PossoInviare;
    }
    bool chiusa() const { return !RegistroPagine::istanza().caricata(Pagina::ModiLight); }
    // Requests after the first live block, live polling left out.
    std::vector<Bytes> scritture() const
    {
        std::vector<Bytes> s;
        for (const Bytes& r : ecu->requests)
            if (r.size() >= 2 && r[0] == 0x3B)
                s.push_back(r);
        return s;
    }
    void rispondo(int tasto)
    {
        QTimer::singleShot(0, &contesto, [this, tasto] { rispondoOra(tasto); });
    }
    void rispondoOra(int tasto)
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<MsgBox1*>(w); box && box->isVisible()) {
                ++domande;
                box->tasti[std::size_t(tasto)]->click();
                return;
            }
        QTimer::singleShot(10, &contesto, [this, tasto] { rispondoOra(tasto); });
    }
    // The field typed in and left (focus events do not reach an inactive offscreen window).
    void scrivoTON(const QString& t)
    {
        QFocusEvent dentro(QEvent::FocusIn);
        QCoreApplication::sendEvent(pagina->DatoTOn, &dentro);
        pagina->DatoTOn->setText(t);
        QFocusEvent fuori(QEvent::FocusOut);
        QCoreApplication::sendEvent(pagina->DatoTOn, &fuori);
    }
    double record(int n) { return LeggoRecordMappa(PercorsoImmagineMappa(), n).value_or(-99999); }
    void TearDown() override
    {
        RegistroPagine::istanza().azzero();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Programma::TearDown();
        MappeLette = false;
        StatoMenu = {};
    }

    sim::MemoriaEcu memoria;
    sim::MotoreSimulato motore;
    sim::AutoOBD car;
    QObject contesto;
    ModiLight* pagina = nullptr;
    int domande = 0;
    static constexpr int Si = 0, No = 1;
};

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
    EXPECT_EQ(pagina->DatoTOn->text(), "2.00");
    EXPECT_EQ(pagina->DatoDC[4]->text(), "1.90") << "the gas time at idle, 1.2 x 2 - 0.5 ms";
    EXPECT_TRUE(pagina->Correttori[0]->isEnabled()) << "bank 1 trims relayed";
    EXPECT_FALSE(pagina->Correttori[1]->isEnabled());

    motore.stato.giri = 850;
    ASSERT_TRUE(loop.runUntil([this] { return pagina->DatoM[0]->text() == "850"; }, 2000)) << "the live block shows";
    EXPECT_GE(pagina->tempoGraficiLive(), 0);
    EXPECT_EQ(ListaCiclica.Intervallo, 250);
}

TEST_F(PaginaModiLight, LaBarraDelGuadagnoScriveSubitoIlModelloCorretto)
{
    apro();
    if (HasFatalFailure())
        return;
    ecu->requests.clear();
    pagina->ModiM->setValue(10);
    EXPECT_EQ(pagina->DatoDC[0]->text(), "10");
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && pagina->BoxTar[1]->isEnabled() && !scritture().empty(); },
                              3000));
    ASSERT_EQ(scritture().size(), 1u);
    // M 1.32 (raw 5536), Q -0.74 ms (raw -758), threshold 0.561 ms (70 ticks)
    EXPECT_EQ(scritture()[0], (Bytes{0x3B, 0xD0, 0xA0, 0x15, 0x00, 0x00, 0x0A, 0xFD, 0xFF, 0xFF, 0xFA, 0x00,
                                     0x00, 0x00, 0x10, 0x02, 0x00, 0x00, 0x7D, 0x00, 0x90, 0x01, 0x46, 0x00}));
    EXPECT_EQ(CorrezioneM, 10);
}

TEST_F(PaginaModiLight, UsciteSenzaTenereLeModificheRiscrivonoILettiELImmagineResta)
{
    apro();
    if (HasFatalFailure())
        return;
    pagina->ModiM->setValue(10);
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && pagina->BoxTar[1]->isEnabled(); }, 3000));
    const QByteArray prima = readFileWhole(PercorsoImmagineMappa()).value();
    ecu->requests.clear();
    rispondo(No);
    pagina->esci();
    ASSERT_TRUE(loop.runUntil([this] { return chiusa(); }, 5000));
    EXPECT_EQ(domande, 1);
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
    EXPECT_EQ(scritture(), (std::vector<Bytes>{{0x3B, 0xC0, 0xF7, 0x20, 0x20}}));
    EXPECT_EQ(record(281), 0);
    EXPECT_EQ(record(282), 5536);
    EXPECT_EQ(record(283), -1);
    EXPECT_EQ(record(284), -758) << "-757.75 rounded";
    EXPECT_EQ(record(285), 250);
    EXPECT_EQ(record(381), 70);
    EXPECT_TRUE(StatoMenu.PagineModificate[2]);
    EXPECT_TRUE(StatoMenu.MappeDaSalvare);
}

TEST_F(PaginaModiLight, SenzaModificheLUscitaRestituisceSoloIlModo)
{
    apro();
    if (HasFatalFailure())
        return;
    ecu->requests.clear();
    QTest::keyClick(pagina, Qt::Key_Escape);
    ASSERT_TRUE(loop.runUntil([this] { return chiusa(); }, 5000));
    EXPECT_EQ(domande, 0);
    EXPECT_EQ(scritture(), (std::vector<Bytes>{{0x3B, 0xC0, 0xF7, 0x20, 0x20}}));
}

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
    EXPECT_EQ(RichiestaCommutazione, -1) << "acknowledged";
}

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
    EXPECT_TRUE(ListaCiclica.Messaggio[1].empty()) << "the advanced block is no longer polled";
}

} // namespace
} // namespace gasecu::test
