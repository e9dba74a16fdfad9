// The VSR page in the whole program, opened from the home menu, against the
// simulated ECU.
#include "tests/app/program_fixture.h"
#include "link/core/prova.h"
#include "tests/support/message_answers.h"

#include "app/reset.h"
#include "home/home_page.h"
#include "live/sample.h"
#include "mapfiles/map_image.h"
#include "pages/deformation/vsr_page.h"
#include "pages/deformation/vsr_params.h"
#include "platform/files.h"
#include "shell/conversions.h"
#include "shell/editions.h"
#include "shell/language.h"
#include "shell/menu_state.h"
#include "sim/ecu_memory.h"
#include "sim/sim_deformation.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <qcustomplot.h>

#include <functional>
#include <optional>
#include <set>
#include <tuple>
#include <utility>

namespace gasecu::test {
namespace {

void Sfondo(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, c);
    w->setPalette(p);
}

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
        FlagEdizione.RVM = rvm;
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
        Aggiungo(d3, tonGrezzo, 2);
        Aggiungo(d3, 1200, 2);
        memoria.impostoBlocco(0xD3, d3);
        for (int r = 0; r < 4; ++r) {
            Bytes riga;
            for (int c = 0; c < 8; ++c)
                Aggiungo(riga, passoRiga * r + 8 * c, 2);
            memoria.impostoBlocco(0xB5, std::uint8_t(0x70 + r), riga);
        }
        QTest::keyClick(home, Qt::Key_F2);
        ASSERT_TRUE(loop.runUntil([] { return fermo() && !ConfigurazioneCentralina.TipoCentralina.isEmpty(); }, 8000));
        std::vector<std::uint16_t> parole(4000, 0);
        parole[162] = std::uint16_t(sonde);
        ASSERT_TRUE(writeFileWhole(PercorsoImmagineMappa(), CreoImmagineMappa(parole)));
        MappeLette = true;
        ecu->requests.clear();
        home = RegistroPagine::istanza().pagina(Pagina::SeqFasato);
        ASSERT_NE(home, nullptr);
        static_cast<SeqFasato*>(home)->clickOpzione(12);
        pagina = qobject_cast<PagVSR*>(RegistroPagine::istanza().pagina(Pagina::PagVSR));
        ASSERT_NE(pagina, nullptr) << "the home menu opens the VSR page";
        ASSERT_TRUE(loop.runUntil([this] { return fermo() && pagina->isEnabled() && IndiceLista(Lista::Lettura) == -1; }, 10000));
    }
    static bool fermo()
    {
        return CollegamentoAttivo() && prova::RichiestaSingola().Messaggio.empty() && CodiceRichiesta == -1
            && PossoInviare();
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

    // The 0x3B requests the ECU got since the last clear.
    std::vector<Bytes> scritture() const
    {
        std::vector<Bytes> v;
        for (const Bytes& r : ecu->requests)
            if (r.size() >= 2 && r[0] == 0x3B)
                v.push_back(r);
        return v;
    }
    void attendoFine() { ASSERT_TRUE(loop.runUntil([] { return fermo(); }, 8000)); }
    // The 16-bit field i of a stored block.
    int campo(const Bytes* b, int i) const
    {
        return b && b->size() >= std::size_t(2 * i + 2) ? (*b)[std::size_t(2 * i)] | ((*b)[std::size_t(2 * i + 1)] << 8) : -1;
    }
    // Types a text into an edit box and presses Enter.
    static void scrivoEInvio(QLineEdit* box, const QString& t)
    {
        box->setText(t);
        QTest::keyClick(box, Qt::Key_Return);
    }

    sim::MemoriaEcu memoria;
    sim::VivoDeformazione vivo;
    PagVSR* pagina = nullptr;
    int passoRiga = 32; // raw step between table rows; 32 puts the last cells above 100 %
    bool rvm = true;    // the RVM edition; the simplified entry is shown outside it
    int tonGrezzo = 250; // minimum TON in 8 us ticks: 2 ms
    int sonde = 0x30;    // the probes the strategy uses: both
};

// The lambda chart draws the probes the strategy uses; one left out says so
// in the legend, and with none the chart says why it stays empty.
struct SondeVSR {
    int sonde;
    bool disegna[2];  // each probe's trace has points
    bool nonUsata[2]; // its legend says it is not used
    bool motivo;      // the chart says why it is empty
};
class GraficoSondeVSR : public PaginaVSR, public ::testing::WithParamInterface<SondeVSR> {};

TEST_P(GraficoSondeVSR, IlGraficoLambdaDiceQualiSondeIlVSRNonUsa)
{
    const SondeVSR& caso = GetParam();
    sonde = caso.sonde;
    apro();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(loop.runUntil([this] { return pagina->DatoVisVSR[0]->text().trimmed() == "2500"; }, 3000));
    QCustomPlot* g = pagina->GraficoLambda;
    g->replot();
    ASSERT_EQ(g->graphCount(), 2);
    const QString nonUsata = LeggoTestoLingua(QStringLiteral("PagVSR"), QStringLiteral("SONDA_NON_USATA")).arg(QString());
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(!g->graph(i)->data()->isEmpty(), caso.disegna[i]) << "probe " << i + 1;
        EXPECT_EQ(g->graph(i)->name().contains(nonUsata), caso.nonUsata[i]) << g->graph(i)->name().toStdString();
    }
    bool motivo = false;
    for (int i = 0; i < g->itemCount(); ++i)
        if (auto* t = qobject_cast<QCPItemText*>(g->item(i)); t && t->visible() && !t->text().isEmpty())
            motivo = true;
    EXPECT_EQ(motivo, caso.motivo);
}

INSTANTIATE_TEST_SUITE_P(Sonde, GraficoSondeVSR,
                         ::testing::Values(SondeVSR{0x30, {true, true}, {false, false}, false},
                                           SondeVSR{0x10, {true, false}, {false, true}, false},
                                           SondeVSR{0x00, {false, false}, {true, true}, true}));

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
    ASSERT_FALSE(ControlloModifichePagVSR()) << "what the ECU sent is what was read, whatever the map image held";
    std::vector<Bytes> righe;
    for (int r = 0; r < 4; ++r)
        righe.push_back(*memoria.blocco(0xB5, 0x70 + r));
    VSR.Cella(1, 2).Valore += 1;
    ASSERT_TRUE(ControlloModifichePagVSR());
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
        EXPECT_EQ(Bytes(scritture[std::size_t(r + 1)].begin() + 3, scritture[std::size_t(r + 1)].end()),
                  righe[std::size_t(r)])
            << "row " << r << " goes back as the ECU sent it";
    }
    EXPECT_EQ(domande.size(), 1);
}

// Enter on a box still showing the text it opened with is no edit: a cell
// whose value has decimals its format hides keeps its value and sends nothing.
TEST_F(PaginaVSR, InvioSulTestoMostratoNonCambiaNeScrive)
{
    passoRiga = 16;
    apro();
    ASSERT_FALSE(HasFatalFailure());
    QTableWidget* t = pagina->TabPercPetrol;
    const double prima = VSR.Cella(0, 1).Valore;
    ASSERT_NE(t->item(0, 1)->text().toDouble(), prima) << "the format hides the value's decimals";
    ecu->requests.clear();
    t->setCurrentCell(0, 1);
    pagina->entroTabella();
    ASSERT_TRUE(pagina->ModifVSR->isVisible());
    QTest::keyClick(pagina->ModifVSR, Qt::Key_Return);
    attendoFine();
    EXPECT_EQ(VSR.Cella(0, 1).Valore, prima);
    EXPECT_TRUE(scritture().empty());
}

// A value typed over a range of the table goes to every cell of it; each row
// touched is sent whole, and the ECU's store then holds the new cells.
TEST_F(PaginaVSR, UnValoreSuUnIntervalloScriveLeRigheToccate)
{
    passoRiga = 16; // every cell within 0..100 %
    apro();
    ASSERT_FALSE(HasFatalFailure());
    ecu->requests.clear();
    QTableWidget* t = pagina->TabPercPetrol;
    t->setCurrentCell(1, 3);
    pagina->entroTabella();
    ASSERT_TRUE(pagina->ModifVSR->isVisible());
    EXPECT_EQ(pagina->ModifVSR->text(), t->item(1, 3)->text());
    t->setRangeSelected(QTableWidgetSelectionRange(1, 3, 2, 6), true);
    EXPECT_EQ(pagina->SelezioneTabella.rigaFine, 2);
    EXPECT_EQ(pagina->SelezioneTabella.colonnaFine, 6);
    scrivoEInvio(pagina->ModifVSR, "42");
    attendoFine();
    const std::vector<Bytes> w = scritture();
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(Bytes(w[0].begin(), w[0].begin() + 3), (Bytes{0x3B, 0xB5, 0x71}));
    EXPECT_EQ(Bytes(w[1].begin(), w[1].begin() + 3), (Bytes{0x3B, 0xB5, 0x72}));
    EXPECT_EQ(w[0].size(), 19u) << "all eight cells of the row";
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 8; ++c) {
            const bool dentro = r >= 1 && r <= 2 && c >= 3 && c <= 6;
            EXPECT_EQ(campo(memoria.blocco(0xB5, 0x70 + r), c), dentro ? 54 : 16 * r + 8 * c) << r << "," << c;
            if (dentro) {
                EXPECT_EQ(t->item(r, c)->text(), "42");
            }
        }
    EXPECT_EQ(VSR.Cella(2, 6).ValoreCopia, 42) << "the acknowledgement makes the cells written";

    // The same value again holds no change: nothing is sent. A refused value
    // leaves the table alone and shows the anchor's value.
    ecu->requests.clear();
    scrivoEInvio(pagina->ModifVSR, "42");
    scrivoEInvio(pagina->ModifVSR, "101");
    EXPECT_EQ(pagina->ModifVSR->text(), "42");
    scrivoEInvio(pagina->ModifVSR, "");
    EXPECT_EQ(pagina->ModifVSR->text(), "42");
    loop.advance(500);
    EXPECT_TRUE(scritture().empty());
    EXPECT_EQ(VSR.Cella(1, 3).Valore, 42);

    // Leaving the box without Enter drops what was typed.
    pagina->ModifVSR->setText("7");
    pagina->lascioModifVSR();
    EXPECT_FALSE(pagina->ModifVSR->isVisible());
    EXPECT_EQ(pagina->SelezioneTabella.riga, -1);
    EXPECT_EQ(VSR.Cella(1, 3).Valore, 42);

    // Fixed TON: entries in tenths, up to 19, stored times ten.
    pagina->chkVSRTonFisso->setChecked(true);
    attendoFine();
    t->setCurrentCell(0, 0);
    pagina->entroTabella();
    EXPECT_EQ(pagina->ModifVSR->toolTip(), "0...19");
    ecu->requests.clear();
    scrivoEInvio(pagina->ModifVSR, "19.1");
    EXPECT_EQ(VSR.Cella(0, 0).Valore, 0);
    scrivoEInvio(pagina->ModifVSR, "19");
    attendoFine();
    EXPECT_EQ(VSR.Cella(0, 0).Valore, 190);
    EXPECT_EQ(t->item(0, 0)->text(), "19.0");
    EXPECT_EQ(campo(memoria.blocco(0xB5, 0x70), 0), 243) << "190 x 128 / 100";
    ASSERT_EQ(scritture().size(), 1u);

    // With the strategy off the grids take no edit.
    pagina->lascioModifVSR();
    pagina->AttivaVSR->setChecked(false);
    attendoFine();
    pagina->entroTabella();
    EXPECT_FALSE(pagina->ModifVSR->isVisible());
}

// A range edit runs the table check first: while a cell read from the ECU lies
// above 100 % nothing is sent, and the new value stays on the page as a change.
TEST_F(PaginaVSR, UnaTabellaFuoriLimitiNonVieneScritta)
{
    apro();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_GT(VSR.Cella(3, 7).Valore, 100);
    ecu->requests.clear();
    pagina->TabPercPetrol->setCurrentCell(0, 0);
    pagina->entroTabella();
    scrivoEInvio(pagina->ModifVSR, "50");
    loop.advance(500);
    EXPECT_TRUE(scritture().empty());
    EXPECT_EQ(VSR.Cella(0, 0).Valore, 50);
    EXPECT_TRUE(ControlloModifichePagVSR());
}

// An option click checks the D3 values first while the flag word is not 0: a
// minimum TON out of range stops the write and marks its field; once the
// word is 0 the block goes regardless.
TEST_F(PaginaVSR, LeOpzioniControllanoIValoriD3SoloConLaStrategiaInUso)
{
    tonGrezzo = 1500; // 12 ms, above the 10 ms limit
    apro();
    ASSERT_FALSE(HasFatalFailure());
    struct Passo {
        QCheckBox* casella;
        bool spunta;
        int flag;
        bool scritto;
    };
    const Passo passi[] = {
        {pagina->chkCompGas, false, 0x01, false},
        {pagina->AttivaVSR, false, 0x00, true},
        {pagina->chkCompGas, true, 0x80, false},
    };
    for (const Passo& k : passi) {
        SCOPED_TRACE(k.flag);
        ecu->requests.clear();
        Sfondo(pagina->DatoVSR[0], Qt::white);
        k.casella->setChecked(k.spunta);
        attendoFine();
        loop.advance(300);
        EXPECT_EQ(VSR.Flag().Valore, k.flag);
        EXPECT_EQ(scritture().size(), k.scritto ? 1u : 0u);
        if (k.scritto) {
            EXPECT_EQ(campo(memoria.blocco(0xD3), 0), k.flag);
        }
        EXPECT_EQ(pagina->DatoVSR[0]->palette().color(QPalette::Base) == QColor(Qt::red), !k.scritto);
    }
}

// An axis point must lie strictly between its neighbours (the ends within the
// axis limits): a point that would break the order is refused with a message
// and nothing is sent; an accepted point is sent with the D3 block.
TEST_F(PaginaVSR, UnPuntoDAsseFuoriOrdineERifiutatoEQuelloBuonoVaConD3)
{
    apro();
    ASSERT_FALSE(HasFatalFailure());
    struct Caso {
        bool giri;
        int punto;
        const char* testo;
        bool accettato;
        int valore; // the point's value afterwards
    };
    // RPM 1000, 1500 .. 4500; MAP 200, 400, 600, 800.
    const Caso casi[] = {
        {true, 1, "1000", false, 1500}, {true, 1, "1001", true, 1001}, {true, 7, "8001", false, 4500},
        {true, 7, "8000", true, 8000},  {true, 0, "0", true, 0},         {false, 2, "400", false, 600},
        {false, 2, "799", true, 799},   {false, 3, "2500", true, 2500},  {true, 3, "", false, 2500},
    };
    for (const Caso& k : casi) {
        SCOPED_TRACE(testing::Message() << (k.giri ? "rpm " : "map ") << k.punto << " " << k.testo);
        ecu->requests.clear();
        const qsizetype prima = domande.size();
        QTableWidget* asse = k.giri ? pagina->VettoreGiri : pagina->VettoreMAP;
        QLineEdit* box = k.giri ? pagina->ModifGiri : pagina->ModifMAP;
        asse->setCurrentCell(k.giri ? 0 : k.punto, k.giri ? k.punto : 0);
        pagina->entroAsse(asse);
        ASSERT_TRUE(box->isVisible());
        if (!k.accettato && *k.testo)
            rispondo(0);
        scrivoEInvio(box, k.testo);
        attendoFine();
        EXPECT_FALSE(box->isVisible()) << "Enter closes the box";
        const Parametro& p = k.giri ? VSR.Giri(k.punto) : VSR.MAP(k.punto);
        EXPECT_EQ(p.Valore, k.valore);
        EXPECT_EQ(ConvertoTestoInNumero(asse->item(k.giri ? 0 : k.punto, k.giri ? k.punto : 0)->text()), k.valore);
        const std::vector<Bytes> w = scritture();
        if (k.accettato) {
            ASSERT_EQ(w.size(), 1u);
            EXPECT_EQ(w[0][1], 0xD3);
            EXPECT_EQ(campo(memoria.blocco(0xD3), k.giri ? 1 + k.punto : 10 + k.punto), k.valore);
            EXPECT_EQ(domande.size(), prima);
        } else {
            EXPECT_TRUE(w.empty());
            EXPECT_EQ(domande.size(), prima + (*k.testo ? 1 : 0)) << "a refused number is told; an empty box is not";
        }
    }
}

// The erase asks first; once acknowledged the page says so and the learned
// quantities read 0; a refusal is told as well.
TEST_F(PaginaVSR, LaCancellazioneDellaBenzinaAppresaChiedeEDiceLEsito)
{
    apro();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(loop.runUntil([this] { return pagina->cmdEraseQBVSR->isEnabled(); }, 3000));
    ecu->requests.clear();
    {
        InvioSullaDomanda invio; // Return on the question
        pagina->cmdEraseQBVSR->click();
        ASSERT_EQ(invio.testi.size(), 1);
        EXPECT_EQ(invio.testi[0], LeggoTestoLingua("PagVSR", "CANCQB_DOMANDA"));
    }
    loop.advance(500);
    EXPECT_TRUE(scritture().empty()) << "Return erases nothing";
    rispondo(1); // No
    pagina->cmdEraseQBVSR->click();
    loop.advance(500);
    EXPECT_TRUE(scritture().empty());
    EXPECT_EQ(domande.size(), 1);

    rispondo(0); // Yes
    pagina->cmdEraseQBVSR->click();
    attendoFine();
    EXPECT_EQ(scritture(), (std::vector<Bytes>{{0x3B, 0x9D}}));
    EXPECT_EQ(vivo.cancellazioni, 1);
    EXPECT_EQ(pagina->Segnalazione->text(), LeggoTestoLingua("PagVSR", "CANCQB_FATTO"));
    ASSERT_TRUE(loop.runUntil([this] { return pagina->DatoVisVSR[11]->text() == "0"; }, 3000));

    ecu->queueFault(sim::Fault(sim::Fault::Negative, 0x22));
    rispondo(0);
    pagina->cmdEraseQBVSR->click();
    ASSERT_TRUE(loop.runUntil([this] { return !pagina->Segnalazione->text().isEmpty(); }, 5000));
    EXPECT_EQ(pagina->Segnalazione->text(), LeggoTestoLingua("PagVSR", "CANCQB_ERRORE"));
}

// The simplified entry rebuilds both axes around the threshold and the band,
// puts the correction inside them, and writes D3 and the four rows at once.
TEST_F(PaginaVSR, LIngressoSemplificatoRicostruisceAssiETabellaELiScrive)
{
    rvm = false;
    apro();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(pagina->BoxVSRSempl->isVisibleTo(pagina));
    ecu->requests.clear();
    const char* valori[4] = {"1000", "2000", "4000", "30"};
    for (int i = 0; i < 4; ++i)
        pagina->DatoVSRSempl[i]->setText(valori[i]);
    // a cell set by hand first: told before it goes, No keeps the axes and the table
    pagina->TabPercPetrol->setCurrentCell(2, 3);
    pagina->entroTabella();
    scrivoEInvio(pagina->ModifVSR, "12");
    attendoFine();
    pagina->lascioModifVSR();
    ecu->requests.clear();
    const QString cella = pagina->TabPercPetrol->item(2, 3)->text();
    ASSERT_EQ(cella, "12");
    rispondo(1);
    QTest::keyClick(pagina->DatoVSRSempl[3], Qt::Key_Return);
    loop.advance(500);
    ASSERT_EQ(domande.size(), 1);
    EXPECT_EQ(domande[0], LeggoTestoLingua("PagVSR", "RICOSTRUISCO").arg(43)) << "all but the first cell, which stays 0";
    EXPECT_TRUE(scritture().empty());
    EXPECT_EQ(pagina->TabPercPetrol->item(2, 3)->text(), cella);
    EXPECT_EQ(VSR.MAP(1).Valore, 400);
    EXPECT_EQ(VSR.Giri(5).Valore, 3500);
    rispondo(0);
    QTest::keyClick(pagina->DatoVSRSempl[3], Qt::Key_Return);
    attendoFine();
    const std::vector<Bytes> w = scritture();
    ASSERT_EQ(w.size(), 5u);
    EXPECT_EQ(w[0][1], 0xD3);
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(Bytes(w[std::size_t(r + 1)].begin(), w[std::size_t(r + 1)].begin() + 3),
                  (Bytes{0x3B, 0xB5, std::uint8_t(0x70 + r)}));
    const int giri[8] = {1999, 2000, 2001, 2002, 2003, 4000, 4001, 8200};
    const int map[4] = {999, 1000, 1001, 2000};
    const Bytes* d3 = memoria.blocco(0xD3);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(campo(d3, 1 + i), giri[i]);
        EXPECT_EQ(pagina->VettoreGiri->item(0, i)->text(), QString::number(giri[i]));
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(campo(d3, 10 + i), map[i]);
        EXPECT_EQ(pagina->VettoreMAP->item(i, 0)->text(), QString::number(map[i]));
    }
    for (int m = 0; m < 4; ++m)
        for (int r = 0; r < 8; ++r) {
            const bool dentro = m >= 1 && r >= 1 && r <= 5;
            EXPECT_EQ(campo(memoria.blocco(0xB5, 0x70 + m), r), dentro ? 38 : 0) << m << "," << r << ": 30 x 1.28";
            EXPECT_EQ(pagina->TabPercPetrol->item(m, r)->text(), dentro ? "30" : "0");
        }

    // Point 7 stands above the axis limit; it still bounds point 6 from above.
    ecu->requests.clear();
    pagina->VettoreGiri->setCurrentCell(0, 6);
    pagina->entroAsse(pagina->VettoreGiri);
    scrivoEInvio(pagina->ModifGiri, "8100");
    attendoFine();
    EXPECT_EQ(VSR.Giri(6).Valore, 8100);
    EXPECT_EQ(campo(memoria.blocco(0xD3), 7), 8100);

    // Values that give no rising axes, or lie out of range, change nothing:
    // the faulty field turns red; an order fault is told.
    struct Caso {
        const char* testi[4];
        int rosso;
        bool messaggio;
    };
    const Caso casi[] = {
        {{"0", "2000", "4000", "30"}, 0, true},    // MAP point -1
        {{"1999", "2000", "4000", "30"}, 0, true}, // 2000 twice on the MAP axis
        {{"1000", "2000", "2003", "30"}, 2, true}, // the band too narrow for its points
        {{"1000", "", "4000", "30"}, 1, false},    // below the range
        {{"1000", "2000", "4000", "101"}, 3, false},
    };
    for (const Caso& k : casi) {
        SCOPED_TRACE(k.testi[0] + std::string(" ") + k.testi[1] + " " + k.testi[2] + " " + k.testi[3]);
        ecu->requests.clear();
        const qsizetype prima = domande.size();
        for (int i = 0; i < 4; ++i)
            pagina->DatoVSRSempl[i]->setText(k.testi[i]);
        if (k.messaggio)
            rispondo(0);
        QTest::keyClick(pagina->DatoVSRSempl[0], Qt::Key_Return);
        loop.advance(500);
        EXPECT_TRUE(scritture().empty());
        EXPECT_EQ(pagina->DatoVSRSempl[k.rosso]->palette().color(QPalette::Base), QColor(Qt::red));
        EXPECT_EQ(domande.size(), prima + (k.messaggio ? 1 : 0));
        EXPECT_EQ(VSR.MAP(1).Valore, 1000);
        EXPECT_EQ(VSR.Giri(5).Valore, 4000);
    }
}

// The editing keys of a number box: Delete and Backspace take a digit out,
// letters and a second separator are dropped, a space empties the box.
TEST_F(PaginaVSR, LeCaselleNumericheSiCorreggonoConCancEBackspace)
{
    rvm = false;
    apro();
    ASSERT_FALSE(HasFatalFailure());
    QLineEdit* c = pagina->DatoVSRSempl[0];
    struct Caso {
        const char* prima;
        std::vector<Qt::Key> tasti;
        const char* dopo;
    };
    const Caso casi[] = {
        {"1450", {Qt::Key_Home, Qt::Key_Delete}, "450"},
        {"1450", {Qt::Key_End, Qt::Key_Backspace}, "145"},
        {"450", {Qt::Key_End, Qt::Key_A, Qt::Key_Minus}, "450"},
        {"450", {Qt::Key_Space}, ""},
    };
    for (const Caso& k : casi) {
        SCOPED_TRACE(k.prima);
        c->setText(k.prima);
        for (Qt::Key t : k.tasti)
            QTest::keyClick(c, t);
        EXPECT_EQ(c->text(), k.dopo);
    }
}

// Outside RVM: a simplified value out of its range is marked and told as
// the box is left, and not taken; keeping the changes at the exit is refused
// while the box holds it. With the strategy off the simplified entry, which
// rebuilds the strategy's axes and table, is off too.
// A box left by Tab with a value out of its range keeps the keys: the
// message line says to correct the box marked in red, and it is that one.
// (the simplified entry shows outside the RVM edition, the D3 box in it)
class RifiutoVSR : public PaginaVSR, public ::testing::WithParamInterface<bool> {};

TEST_P(RifiutoVSR, UnValoreFuoriLimitiLasciatoConTabTieneITasti)
{
    rvm = GetParam();
    passoRiga = 16;
    apro();
    ASSERT_FALSE(HasFatalFailure());
    finestra->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(finestra.get()));
    QLineEdit* c = rvm ? pagina->DatoVSR[0] : pagina->DatoVSRSempl[3];
    ASSERT_TRUE(c->isVisible() && c->isEnabled());
    ecu->requests.clear();
    c->setFocus();
    c->selectAll();
    QTest::keyClicks(c, QStringLiteral("99999"));
    QTest::keyClick(c, Qt::Key_Tab);
    loop.advance(300);
    EXPECT_EQ(c->palette().color(QPalette::Base), QColor(Qt::red));
    EXPECT_TRUE(pagina->Segnalazione->text().startsWith(QStringLiteral("99999"))) << pagina->Segnalazione->text().toStdString();
    QWidget* f = QApplication::focusWidget();
    EXPECT_EQ(f, c) << "keys on " << (f ? f->objectName().toStdString() : "nothing");
    EXPECT_TRUE(scritture().empty());
}

INSTANTIATE_TEST_SUITE_P(Caselle, RifiutoVSR, ::testing::Bool(),
                         [](const auto& i) { return std::string(i.param ? "GuadagnoRVM" : "Semplificato"); });

TEST_F(PaginaVSR, UnValoreSemplificatoFuoriLimitiERifiutatoEConLaStrategiaSpentaNonSiUsa)
{
    rvm = false;
    passoRiga = 16; // the table within its range: only the simplified value is wrong
    apro();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(pagina->BoxVSRSempl->isEnabled());
    ecu->requests.clear();
    QLineEdit* c = pagina->DatoVSRSempl[3];
    const double prima = VSR.Semplificato(3).Valore;
    QFocusEvent dentro(QEvent::FocusIn);
    QApplication::sendEvent(c, &dentro);
    c->selectAll();
    c->insert("150");
    QFocusEvent fuori(QEvent::FocusOut);
    QApplication::sendEvent(c, &fuori);
    const QString perche = LeggoTestoLingua("PagVSR", "FUORI_LIMITI").arg("150", "0", "100");
    EXPECT_EQ(pagina->Segnalazione->text(), perche);
    EXPECT_EQ(c->palette().color(QPalette::Base), QColor(Qt::red));
    EXPECT_EQ(VSR.Semplificato(3).Valore, prima);
    loop.advance(500);
    EXPECT_TRUE(scritture().empty());

    VSR.Cella(1, 2).Valore += 1;
    ASSERT_TRUE(ControlloModifichePagVSR());
    pagina->Segnalazione->clear();
    rispondo(0); // keep the changes
    pagina->Esci->click();
    EXPECT_TRUE(RegistroPagine::istanza().caricata(Pagina::PagVSR));
    EXPECT_EQ(domande, QStringList{LeggoTestoLingua("SEGNALAZIONI", "SEGNALAZIONE_55")});
    EXPECT_EQ(pagina->Segnalazione->text(), perche);
    EXPECT_EQ(StatoMenu.PagineModificate, decltype(StatoMenu.PagineModificate){}) << "nothing saved";

    c->selectAll();
    c->insert("30");
    QApplication::sendEvent(c, &fuori);
    EXPECT_EQ(VSR.Semplificato(3).Valore, 30);
    EXPECT_TRUE(pagina->Segnalazione->text().isEmpty());
    pagina->AttivaVSR->click();
    attendoFine();
    ASSERT_FALSE(pagina->AttivaVSR->isChecked());
    EXPECT_FALSE(pagina->BoxVSRSempl->isEnabled()) << "no rebuild of a strategy that is off";
    pagina->AttivaVSR->click();
    attendoFine();
    EXPECT_TRUE(pagina->BoxVSRSempl->isEnabled());

    // A table cell out of range keeps its value and says why.
    ecu->requests.clear();
    pagina->TabPercPetrol->setCurrentCell(0, 0);
    pagina->entroTabella();
    const QString cella = pagina->TabPercPetrol->item(0, 0)->text();
    scrivoEInvio(pagina->ModifVSR, "200");
    EXPECT_EQ(pagina->TabPercPetrol->item(0, 0)->text(), cella);
    EXPECT_EQ(pagina->Segnalazione->text(), LeggoTestoLingua("PagVSR", "FUORI_LIMITI").arg("200", "0", "100"));
    loop.advance(500);
    EXPECT_TRUE(scritture().empty());

    // Return on a simplified box: the refusal told, then a good value written takes its words away.
    for (int i = 0; i < 3; ++i) // the other boxes build a strategy
        pagina->DatoVSRSempl[std::size_t(i)]->setText(QStringList{"500", "2000", "4000"}[i]);
    scrivoEInvio(c, "150");
    EXPECT_EQ(pagina->Segnalazione->text(), perche);
    scrivoEInvio(c, "40");
    attendoFine();
    EXPECT_EQ(VSR.Semplificato(3).Valore, 40);
    EXPECT_FALSE(scritture().empty());
    EXPECT_EQ(pagina->Segnalazione->text().toStdString(), "") << "the refusal stays after a good value";
}

// By the keys alone: Tab reaches the table and each axis, the arrows every
// cell and point of them, one box at a time, as a click on the cell does; a
// value typed and Return is written, as after a click.
TEST_F(PaginaVSR, OgniCellaEOgniPuntoDAsseSiRaggiungeESiScriveConITasti)
{
    passoRiga = 16;
    apro();
    ASSERT_FALSE(HasFatalFailure());
    QApplication::setActiveWindow(finestra.get());
    struct Posto {
        QLineEdit* box;
        int riga, colonna;
        bool operator<(const Posto& o) const
        {
            return std::tie(box, riga, colonna) < std::tie(o.box, o.riga, o.colonna);
        }
    };
    const auto qui = [this]() -> std::optional<Posto> {
        QWidget* f = QApplication::focusWidget();
        if (f == pagina->ModifVSR)
            return Posto{pagina->ModifVSR, pagina->SelezioneTabella.riga, pagina->SelezioneTabella.colonna};
        if (f == pagina->ModifGiri)
            return Posto{pagina->ModifGiri, 0, pagina->ColonnaGiri};
        if (f == pagina->ModifMAP)
            return Posto{pagina->ModifMAP, pagina->RigaMAP, 0};
        return std::nullopt;
    };
    const auto griglia = [this](QLineEdit* box) {
        return box == pagina->ModifVSR ? pagina->TabPercPetrol : box == pagina->ModifGiri ? pagina->VettoreGiri : pagina->VettoreMAP;
    };
    pagina->AttivaVSR->setFocus(Qt::TabFocusReason);
    std::set<QLineEdit*> griglie;
    std::set<Posto> visti;
    for (int i = 0; i < 60 && griglie.size() < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        const auto p = qui();
        if (!p || griglie.count(p->box))
            continue;
        griglie.insert(p->box);
        // the grid's every cell by the arrows, row by row, as a snake
        QTableWidget* g = griglia(p->box);
        for (int r = 0; r < g->rowCount(); ++r) {
            for (int c = 0; c < g->columnCount(); ++c) {
                const auto q = qui();
                ASSERT_TRUE(q);
                EXPECT_TRUE(q->box->isVisible());
                EXPECT_EQ(q->box->text(), g->item(q->riga, q->colonna)->text()) << "the box shows its own cell";
                visti.insert(*q);
                if (c + 1 < g->columnCount())
                    QTest::keyClick(q->box, r % 2 == 0 ? Qt::Key_Right : Qt::Key_Left);
            }
            if (const auto q = qui(); q && r + 1 < g->rowCount())
                QTest::keyClick(q->box, Qt::Key_Down);
        }
    }
    EXPECT_EQ(griglie.size(), 3u) << "Tab reaches the table and both axes";
    EXPECT_EQ(visti.size(), 32u + 8u + 4u) << "every cell and every axis point by the arrows";

    // the arrows, from the table's first cell
    pagina->TabPercPetrol->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), pagina->ModifVSR);
    const std::pair<Qt::Key, std::pair<int, int>> frecce[] = {
        {Qt::Key_Right, {0, 1}}, {Qt::Key_Down, {1, 1}}, {Qt::Key_Down, {2, 1}}, {Qt::Key_Left, {2, 0}},
        {Qt::Key_Left, {2, 0}},  {Qt::Key_Up, {1, 0}},   {Qt::Key_Right, {1, 1}}, {Qt::Key_Right, {1, 2}},
    };
    for (const auto& [freccia, dove] : frecce) {
        QTest::keyClick(QApplication::focusWidget(), freccia);
        EXPECT_EQ(QApplication::focusWidget(), pagina->ModifVSR);
        EXPECT_EQ(std::make_pair(pagina->SelezioneTabella.riga, pagina->SelezioneTabella.colonna), dove);
    }
    // typed and Return: written as a click's edit is
    ecu->requests.clear();
    QTest::keyClicks(pagina->ModifVSR, "33");
    QTest::keyClick(pagina->ModifVSR, Qt::Key_Return);
    attendoFine();
    EXPECT_EQ(VSR.Cella(1, 2).Valore, 33);
    EXPECT_EQ(pagina->TabPercPetrol->item(1, 2)->text(), "33");
    EXPECT_EQ(campo(memoria.blocco(0xB5, 0x71), 2), 42) << "33 x 1.28";
    // an axis point by the keys: Shift+Tab back into the M.A.P. axis lands on its last point
    pagina->VettoreMAP->setFocus(Qt::BacktabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), pagina->ModifMAP);
    EXPECT_EQ(pagina->RigaMAP, 3);
    QTest::keyClick(pagina->ModifMAP, Qt::Key_Up);
    ASSERT_EQ(pagina->RigaMAP, 2);
    ecu->requests.clear();
    QTest::keyClicks(pagina->ModifMAP, "700");
    QTest::keyClick(pagina->ModifMAP, Qt::Key_Return);
    attendoFine();
    EXPECT_EQ(VSR.MAP(2).Valore, 700);
    EXPECT_EQ(campo(memoria.blocco(0xD3), 12), 700);
}

// By the keys alone, each grid (the table, the RPM axis, the M.A.P. axis):
// Tab into it opens its box on the first cell, and Shift+Tab back into it
// from the stop after it on its last, the box showing that cell's value.
TEST_F(PaginaVSR, ShiftTabTornaInUnaGrigliaSullUltimaCella)
{
    apro();
    ASSERT_FALSE(HasFatalFailure());
    QApplication::setActiveWindow(finestra.get());
    struct Caso {
        const char* nome;
        QTableWidget* griglia;
        QLineEdit* box;
        std::function<std::pair<int, int>()> cella; // where the box stands
        std::pair<int, int> ultima;
    };
    const Caso casi[] = {
        {"the table", pagina->TabPercPetrol, pagina->ModifVSR,
         [this] { return std::make_pair(pagina->SelezioneTabella.riga, pagina->SelezioneTabella.colonna); }, {3, 7}},
        {"the RPM axis", pagina->VettoreGiri, pagina->ModifGiri, [this] { return std::make_pair(0, pagina->ColonnaGiri); },
         {0, 7}},
        {"the M.A.P. axis", pagina->VettoreMAP, pagina->ModifMAP, [this] { return std::make_pair(pagina->RigaMAP, 0); },
         {3, 0}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        pagina->AttivaVSR->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 60 && QApplication::focusWidget() != c.box; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), c.box) << "Tab does not reach it";
        EXPECT_EQ(c.cella(), std::make_pair(0, 0));
        QTest::keyClick(c.box, Qt::Key_Tab);
        QWidget* dopo = QApplication::focusWidget();
        ASSERT_TRUE(dopo && dopo != c.box);
        QTest::keyClick(dopo, Qt::Key_Tab, Qt::ShiftModifier);
        ASSERT_EQ(QApplication::focusWidget(), c.box) << "Shift+Tab from " << dopo->objectName().toStdString();
        EXPECT_EQ(c.cella(), c.ultima);
        EXPECT_EQ(c.box->text(), c.griglia->item(c.ultima.first, c.ultima.second)->text().trimmed());
    }
}

} // namespace
} // namespace gasecu::test
