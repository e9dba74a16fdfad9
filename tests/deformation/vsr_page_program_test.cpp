// The VSR page in the whole program, opened from the home menu, against the
// simulated ECU.
#include "tests/app/program_fixture.h"
#include "tests/support/message_answers.h"

#include "home/home_page.h"
#include "live/sample.h"
#include "mapfiles/map_image.h"
#include "pages/deformation/vsr_page.h"
#include "pages/deformation/vsr_params.h"
#include "platform/files.h"
#include "shell/conversions.h"
#include "shell/editions.h"
#include "shell/menu_state.h"
#include "sim/ecu_memory.h"
#include "sim/sim_deformation.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace gasecu::test {
namespace {

void Aggiungo(Bytes& b, int x, int w)
{
    for (int i = 0; i < w; ++i)
        b.push_back(std::uint8_t((x >> (8 * i)) & 0xFF));
}

class PaginaVSR : public Programma, public RisposteMessaggi {
protected:
    void apro()
    {
        avvio(modello("QKS"));
        if (HasFatalFailure())
            return;
        FlagEdizione.RVM = true;
        memoria.installo(*ecu);
        vivo.installo(*ecu, &memoria);
        vivo.datiVSR = Blocco(true);
        // Strategy on with gas compensation; speeds 1000..4500, MAP 200..800.
        Bytes d3;
        Aggiungo(d3, 0x81, 2);
        for (int i = 0; i < 8; ++i)
            Aggiungo(d3, 1000 + 500 * i, 2);
        Aggiungo(d3, 64, 2);
        for (int i = 0; i < 4; ++i)
            Aggiungo(d3, 200 + 200 * i, 2);
        Aggiungo(d3, 250, 2);
        Aggiungo(d3, 1200, 2);
        memoria.impostoBlocco(0xD3, d3);
        for (int r = 0; r < 4; ++r) {
            Bytes riga;
            for (int c = 0; c < 8; ++c)
                Aggiungo(riga, 32 * r + 8 * c, 2);
            memoria.impostoBlocco(0xB5, std::uint8_t(0x70 + r), riga);
        }
        QTest::keyClick(home, Qt::Key_F2);
        ASSERT_TRUE(loop.runUntil([] { return fermo() && !ConfigurazioneCentralina.TipoCentralina.isEmpty(); }, 8000));
        std::vector<std::uint16_t> parole(4000, 0);
        parole[162] = 0x30; // both probes fitted
        ASSERT_TRUE(writeFileWhole(PercorsoImmagineMappa(), CreoImmagineMappa(parole)));
        MappeLette = true;
        ecu->requests.clear();
        home = RegistroPagine::istanza().pagina(Pagina::SeqFasato);
        ASSERT_NE(home, nullptr);
        static_cast<SeqFasato*>(home)->clickOpzione(12);
        pagina = qobject_cast<PagVSR*>(RegistroPagine::istanza().pagina(Pagina::PagVSR));
        ASSERT_NE(pagina, nullptr) << "the home menu opens the VSR page";
        ASSERT_TRUE(loop.runUntil([this] { return fermo() && pagina->isEnabled() && ListaLettura.Indice == -1; }, 10000));
    }
    static bool fermo()
    {
        return StatoCollegamento.CollegamentoAttivo && RichiestaSingola.Messaggio.empty() && CodiceRichiesta == -1
            && StatoCollegamento.PossoInviare;
    }
    void TearDown() override
    {
        RegistroPagine::istanza().azzero();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Programma::TearDown();
        MappeLette = false;
        FlagEdizione = {};
        StatoMenu.MappeDaSalvare = false;
        StatoMenu.PagineModificate = {};
    }
    // The bytes after 61 AA in the page's channel order.
    static Bytes Blocco(bool completo)
    {
        const std::pair<int, int> canali[] = {{6, 2500}, {1, 350}, {10, 2}, {11, 5}, {200, 0}, {21, 0}, {22, 80},
                                              {36, 4}, {37, 5}, {7, 500}, {8, 625}, {4, 900}, {5, 950},
                                              {27, 1200}, {14, 64}, {31, 1536}, {16, 1024}, {50, 250},
                                              {51, 100}, {52, 200}};
        Bytes b;
        for (auto [id, x] : canali) {
            if (!completo && id == 16)
                break;
            Aggiungo(b, x, (id == 10 || id == 11 || id == 200) ? 1 : LarghezzaCanale(id));
        }
        return b;
    }

    sim::MemoriaEcu memoria;
    sim::VivoDeformazione vivo;
    PagVSR* pagina = nullptr;
};

TEST_F(PaginaVSR, IlMenuApreLaPaginaCheLeggeD3ELaTabellaEMostraIlVivo)
{
    apro();
    if (HasFatalFailure())
        return;
    std::vector<Bytes> letture;
    for (const Bytes& r : ecu->requests)
        if (r.size() >= 2 && r[0] == 0x21 && r[1] != 0xAA)
            letture.push_back(r);
    const std::vector<Bytes> attese{{0x21, 0xD3}, {0x21, 0xB5, 0x70}, {0x21, 0xB5, 0x71}, {0x21, 0xB5, 0x72},
                                    {0x21, 0xB5, 0x73}};
    EXPECT_EQ(letture, attese);
    EXPECT_TRUE(pagina->isVisible());
    EXPECT_TRUE(pagina->AttivaVSR->isChecked());
    EXPECT_TRUE(pagina->chkCompGas->isChecked());
    EXPECT_FALSE(pagina->chkVSRTonFisso->isChecked());
    EXPECT_TRUE(pagina->TabPercPetrol->isEnabled());
    EXPECT_EQ(pagina->VettoreGiri->item(0, 0)->text(), "1000");
    EXPECT_EQ(pagina->VettoreGiri->item(0, 7)->text(), "4500");
    EXPECT_EQ(pagina->VettoreMAP->item(3, 0)->text(), "800");
    EXPECT_EQ(pagina->TabPercPetrol->item(1, 2)->text(), "38") << "48 x 100 / 128";
    EXPECT_EQ(ConvertoTestoInNumero(pagina->DatoVSR[2]->text()), 50);
    EXPECT_EQ(ConvertoTestoInNumero(pagina->DatoVSR[1]->text()), 1200);

    // The cyclic block: readouts filled, the working cell red.
    ASSERT_TRUE(loop.runUntil([this] { return pagina->DatoVisVSR[0]->text().trimmed() == "2500"; }, 3000));
    EXPECT_TRUE(std::count(ecu->requests.begin(), ecu->requests.end(), Bytes{0x21, 0xAA}) > 0);
    EXPECT_EQ(pagina->DatoVisVSR[1]->text().trimmed(), "350");
    EXPECT_EQ(ConvertoTestoInNumero(pagina->DatoVisVSR[4]->text()), 4);
    EXPECT_EQ(ConvertoTestoInNumero(pagina->DatoVisVSR[5]->text()), 5);
    EXPECT_EQ(pagina->DatoVisVSR[3]->text(), "50");
    EXPECT_EQ(ConvertoTestoInNumero(pagina->DatoVisVSR[9]->text()), 2);
    EXPECT_EQ(pagina->DatoVisVSR[11]->text(), "100");
    EXPECT_TRUE(pagina->DatoVisVSR[11]->isEnabled());
    EXPECT_EQ(ConvertoTestoInNumero(pagina->DatoVisVSR[10]->text()), 6.1);
    EXPECT_TRUE(pagina->cmdEraseQBVSR->isEnabled());
    EXPECT_EQ(pagina->TabPercPetrol->item(2, 5)->background().color(), QColor(Qt::red));

    // A short block: the optional readouts go disabled, the rest still update.
    vivo.datiVSR = Blocco(false);
    ASSERT_TRUE(loop.runUntil([this] { return !pagina->cmdEraseQBVSR->isEnabled(); }, 3000));
    EXPECT_EQ(pagina->DatoVisVSR[11]->text(), "0");
    EXPECT_FALSE(pagina->DatoVisVSR[11]->isEnabled());
    EXPECT_FALSE(pagina->DatoVisVSR[10]->isEnabled());
    EXPECT_EQ(pagina->DatoVisVSR[0]->text().trimmed(), "2500");
}

// Leaving with "No": the values read at entry go back to the ECU (D3, then
// the four table rows), and the last acknowledgement closes the page.
TEST_F(PaginaVSR, UscitaSenzaConservareRiscriveLeLettureEChiude)
{
    apro();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(ControlloModifichePagVSR()) << "the map image holds other values than the ECU";
    ecu->requests.clear();
    rispondo(1); // No
    pagina->Esci->click();
    ASSERT_TRUE(loop.runUntil([] { return !RegistroPagine::istanza().caricata(Pagina::PagVSR); }, 10000))
        << "the page closes once the write-back is acknowledged";
    std::vector<Bytes> scritture;
    for (const Bytes& r : ecu->requests)
        if (!r.empty() && r[0] == 0x3B)
            scritture.push_back(r);
    ASSERT_EQ(scritture.size(), 5u);
    EXPECT_EQ(scritture[0][1], 0xD3);
    EXPECT_EQ(Bytes(scritture[0].begin() + 2, scritture[0].end()), *memoria.blocco(0xD3));
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(scritture[std::size_t(r + 1)][1], 0xB5);
        EXPECT_EQ(scritture[std::size_t(r + 1)][2], 0x70 + r);
    }
    EXPECT_EQ(domande.size(), 1);
}

} // namespace
} // namespace gasecu::test
