// The transients page in the whole program, opened from the home menu,
// against the simulated ECU with its transients blocks.
#include "params/changeover_switch.h"
#include "link/core/prova.h"
#include "tests/support/message_answers.h"
#include "tests/app/program_fixture.h"
#include "tests/support/short_blocks.h"

#include "mapfiles/map_image.h"
#include "live/channel_table.h"
#include "live/requested_channels.h"
#include "live/sample.h"
#include "pages/transients/open_loop_chart.h"
#include "pages/transients/transients_page.h"
#include "pages/transients/transients_params.h"
#include "params/records.h"
#include "platform/files.h"
#include "shell/language.h"
#include "shell/menu_state.h"
#include "sim/ecu_memory.h"
#include "sim/sim_obd.h"
#include "sim/sim_transients.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <qcustomplot.h>
#include <QGroupBox>
#include <QLineEdit>
#include <QSlider>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

#include <array>
#include <cmath>

namespace gasecu::test {
namespace {

// The open-loop curve's values as they stand.
std::array<double, 16> ValoriOL()
{
    std::array<double, 16> v{};
    for (std::size_t c = 0; c < v.size(); ++c)
        v[c] = ImmagineParametri.CurvaOL[c].Valore;
    return v;
}

class PaginaTransitori : public Programma, public RisposteMessaggi {
protected:
    void avvioProgramma(sim::EcuModel m)
    {
        avvio(m);
        if (HasFatalFailure())
            return;
        memoria.installo(*ecu);
        sim::InstalloTransitori(*ecu, memoria);
        sim::InstalloVivoTransitori(*ecu, vivo);
        car.tipoTrovato = 0; // no OBD line behind the ECU
        car.installo(*ecu);
        ecu->primaDeiServizi = [this](sim::SimEcu&, const Bytes& r) -> std::optional<Bytes> {
            if (!r.empty() && r[0] == 0x21 && r.size() >= 2 && r[1] != 0xA3 && r[1] != 0xDC)
                letture.push_back(r);
            return std::nullopt;
        };
        QTest::keyClick(home, Qt::Key_F2);
        ASSERT_TRUE(loop.runUntil([] { return fermo() && !ConfigurazioneCentralina.TipoCentralina.isEmpty(); }, 8000));
        ASSERT_TRUE(writeFileWhole(PercorsoImmagineMappa(), CreoImmagineMappa(std::vector<std::uint16_t>(4000, 0))));
        MappeLette = true;
    }
    void apro(sim::EcuModel m = modello("QKS"))
    {
        avvioProgramma(m);
        if (HasFatalFailure())
            return;
        if (primaDiAprire)
            primaDiAprire();
        // the language chosen as its page chooses it: the channels' names with it
        if (!lingua.isEmpty()) {
            LinguaCorrente = lingua;
            ASSERT_NE(Porta<PortaNavigazione>::attiva(), nullptr);
            Porta<PortaNavigazione>::attiva()->linguaCambiata();
        }
        letture.clear();
        memoria.scritture.clear();
        // Option 3 of the tuning function.
        QTest::keyClick(home, Qt::Key_F4, Qt::ShiftModifier);
        pagina = qobject_cast<TranRil*>(RegistroPagine::istanza().pagina(Pagina::TranRil));
        ASSERT_NE(pagina, nullptr) << "the home menu opens the transients page";
        ASSERT_TRUE(loop.runUntil([this] { return fermo() && pagina->isEnabled() && IndiceLista(Lista::Lettura) == -1; }, 15000));
    }
    static bool fermo()
    {
        return CollegamentoAttivo() && prova::RichiestaSingola().Messaggio.empty() && CodiceRichiesta == -1
            && PossoInviare();
    }
    bool chiusa() { return !RegistroPagine::istanza().caricata(Pagina::TranRil); }
    // One transients value changed and written, the write forgotten.
    void modificoUnTransitorio()
    {
        pagina->Cartelle->setCurrentIndex(2);
        pagina->X_Film_MAP_Tra->setValue(-500);
        ASSERT_TRUE(loop.runUntil([this] { return fermo() && !memoria.scritture.empty(); }, 5000));
        memoria.scritture.clear();
    }
    double record(int n) { return LeggoRecordMappa(PercorsoImmagineMappa(), n).value_or(-99999); }
    std::vector<std::uint8_t> scritte() const
    {
        std::vector<std::uint8_t> v;
        for (const Bytes& s : memoria.scritture)
            v.push_back(s.at(1));
        return v;
    }
    // Types a text into a box and moves the focus on.
    // (the focus events are sent: an offscreen window need not be active).
    void scrivo(QLineEdit* c, const QString& t)
    {
        QFocusEvent dentro(QEvent::FocusIn);
        QApplication::sendEvent(c, &dentro);
        c->selectAll();
        QTest::keyClicks(c, t);
        QFocusEvent fuori(QEvent::FocusOut);
        QApplication::sendEvent(c, &fuori);
    }
    void TearDown() override
    {
        Programma::TearDown();
        StatoMenu = {};
        LinguaCorrente = linguaPrima;
    }
    static QString testo(const char* sezione, const char* chiave)
    {
        return LeggoTestoLingua(QString::fromLatin1(sezione), QString::fromLatin1(chiave));
    }

    sim::MemoriaEcu memoria;
    sim::AutoOBD car;
    sim::VivoTransitori vivo;
    std::vector<Bytes> letture;
    TranRil* pagina = nullptr;
    std::function<void()> primaDiAprire;
    QString lingua; // empty: the one the program chose
    const QString linguaPrima = LinguaCorrente;
    static constexpr int Si = 0, No = 1, Annulla = 2;
};

std::vector<Bytes> ListaAttesa(bool anticipi)
{
    std::vector<Bytes> l{{0x21, 0xB4}, {0x21, 0xD8}, {0x21, 0xC9}, {0x21, 0xD7}, {0x21, 0xDB}, {0x21, 0xBA, 0x00}};
    if (anticipi) {
        l.push_back({0x21, 0xD1});
        l.push_back({0x21, 0xD2});
        for (int r = 0; r < 8; ++r)
            l.push_back({0x21, 0xB5, std::uint8_t(0x60 + r)});
        l.push_back({0x21, 0xD1});
        l.push_back({0x21, 0xD2});
        for (int r = 0; r < 8; ++r)
            l.push_back({0x21, 0xB5, std::uint8_t(0x60 + r)});
    }
    for (std::uint8_t lid : {0xD8, 0xC9, 0xD7, 0xDB})
        l.push_back({0x21, lid});
    return l;
}

TEST_F(PaginaTransitori, IlMenuApreLaPaginaCheLeggeDuePassateEMostraLaCentralina)
{
    apro();
    if (HasFatalFailure())
        return;
    EXPECT_EQ(CodicePagina, 2);
    EXPECT_FALSE(RegistroPagine::istanza().caricata(Pagina::SeqFasato));
    EXPECT_EQ(letture, ListaAttesa(true));
    EXPECT_EQ(VoceInLista(Lista::Lettura, 26).Codice, -1) << "a later reconnection reads the first pass and the advance blocks";
    auto& im = ImmagineParametri;
    EXPECT_EQ(im.C9[3].Valore, 1000);
    EXPECT_EQ(im.C9[3].ValoreLetto, 1000);
    EXPECT_EQ(im.C9[5].Valore, 10.0);
    EXPECT_EQ(im.D8[7].ValoreLetto, 6000);
    EXPECT_EQ(im.MappaAnticipo[7][15].ValoreLetto, 24);
    EXPECT_EQ(pagina->DatoRComm[0]->text(), "1000");
    EXPECT_EQ(pagina->DatoRComm[2]->text(), "10.0");
    EXPECT_EQ(pagina->DatoRC[0]->text(), "20");
    EXPECT_EQ(pagina->X_Film_Tipin_CO->value(), -200);
    EXPECT_EQ(pagina->DatoTR[6]->text(), "6000");
    EXPECT_EQ(pagina->DatoFreddo[1]->text(), "20");
    EXPECT_TRUE(pagina->AbilStrOL->isChecked());
    EXPECT_TRUE(pagina->Cartelle->isTabEnabled(4));
    EXPECT_FALSE(pagina->VarInterno->isHidden());
    EXPECT_TRUE(pagina->Ripristina->isEnabled());
    EXPECT_EQ(pagina->Cartelle->currentIndex(), 3);
    EXPECT_EQ(pagina->objectName(), "TranRil");

    // Idle, the page polls its live block and shows its values.
    loop.advance(1000);
    EXPECT_TRUE(CollegamentoAttivo());
    EXPECT_EQ(pagina->DatoA5[3]->text(), "800");
    EXPECT_EQ(pagina->DatoA5[10]->text(), "350");
    EXPECT_TRUE(memoria.scritture.empty());

    // Nothing changed: Escape closes at once, without a question.
    QTest::keyClick(pagina, Qt::Key_Escape);
    EXPECT_TRUE(chiusa());
    EXPECT_TRUE(domande.isEmpty());
}

// Block A3 at every length the ECU may send it, through the program's link
// and the page's decoder: the polling goes on past a short reply, the page
// stays, and nothing is read past the end.
TEST_F(PaginaTransitori, IlBloccoA3AOgniLunghezzaSiLeggeFinDoveArriva)
{
    apro();
    if (HasFatalFailure())
        return;
    BloccoAccorciato a3(*ecu, 0xA3);
    OgniLunghezza(a3, loop, [] { return fermo(); }, [&](const Bytes&, const Bytes&) {
        EXPECT_TRUE(CollegamentoAttivo());
        EXPECT_FALSE(chiusa());
    });
}

TEST_F(PaginaTransitori, F5ChiedeLaCommutazioneCheParteColBloccoVivo)
{
    apro();
    if (HasFatalFailure())
        return;
    QTest::keyClick(pagina, Qt::Key_F5, Qt::ShiftModifier);
    loop.advance(1000);
    EXPECT_TRUE(memoria.scritture.empty()) << "F5 with Shift does nothing";
    QTest::keyClick(pagina, Qt::Key_F5);
    ASSERT_TRUE(loop.runUntil([this] { return !memoria.scritture.empty(); }, 3000));
    EXPECT_EQ(memoria.scritture[0], (Bytes{0x3B, 0xCE, 0x01}));
    ASSERT_TRUE(loop.runUntil([] { return fermo() && StatoComandoCommutazione() == ComandoCommutazione::Nessuno; }, 3000));
    loop.advance(1000);
    EXPECT_EQ(memoria.scritture.size(), 1u);
}

TEST_F(PaginaTransitori, SoftwareOttoSenzaAnticipiLeggeDieciBlocchi)
{
    sim::EcuModel m = modello("QKX");
    m.software = "QKX01008001";
    apro(m);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(letture, ListaAttesa(false));
    EXPECT_EQ(VoceInLista(Lista::Lettura, 6).Codice, -1);
    EXPECT_FALSE(pagina->Cartelle->isTabEnabled(4));
}

TEST_F(PaginaTransitori, UnaSogliaTrascinaLAltraEIlBloccoVaInCentralina)
{
    apro();
    if (HasFatalFailure())
        return;
    pagina->Cartelle->setCurrentIndex(0);
    // The other threshold moves only once the fitter has said yes to it.
    const QString altra = pagina->DatoRComm[1]->text();
    rispondo(Si);
    scrivo(pagina->DatoRComm[0], "2500");
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && !memoria.scritture.empty(); }, 5000));
    ASSERT_EQ(domande.size(), 1);
    EXPECT_EQ(domande[0], testo("TranRil", "TRASCINO_RITORNO.0").arg(altra, QStringLiteral("2500")));
    ASSERT_EQ(memoria.scritture.size(), 1u);
    const Bytes& w = memoria.scritture[0];
    ASSERT_EQ(w.size(), 20u);
    EXPECT_EQ(Bytes(w.begin(), w.begin() + 6), (Bytes{0x3B, 0xC9, 0xC4, 0x09, 0xC4, 0x09}));
    EXPECT_EQ(pagina->DatoRComm[1]->text(), "2500");
    EXPECT_EQ(ImmagineParametri.C9[4].ValoreCopia, 2500) << "the acknowledgement records what the ECU holds";

    // A minus sign is dropped; 3001 fails the check: red box, nothing written.
    rispondo(0);
    scrivo(pagina->DatoRComm[1], "-3001");
    loop.advance(1000);
    EXPECT_EQ(pagina->DatoRComm[1]->text(), "3001");
    EXPECT_EQ(memoria.scritture.size(), 1u);
    EXPECT_EQ(pagina->DatoRComm[1]->palette().color(QPalette::Base), QColor(255, 0, 0));
}

// C9's signed words the fitter leaves alone at the ECU's "no value" 0x8000
// (shown 0, though 0 is outside the range of field 13): an edit of another
// box is written, and each of those words goes back as 00 80, on this write
// and on the next, not as 0 nor as an edge of its range.
TEST_F(PaginaTransitori, UnaParolaSenzaValoreNonFermaLaScritturaETornaComeLetta)
{
    // fields 4, 5, 7 and 10 to 13, from the first byte after the configuration bytes
    static constexpr std::size_t SenzaValore[] = {3, 5, 9, 13, 15, 17, 19};
    primaDiAprire = [this] {
        for (std::size_t pos : SenzaValore)
            ASSERT_TRUE(memoria.impostoByte(0xC9, pos, {0x00, 0x80}));
    };
    apro();
    if (HasFatalFailure())
        return;
    pagina->Cartelle->setCurrentIndex(0);
    const Bytes letto = *memoria.blocco(0xC9);
    // the write: the ten fields after the configuration bytes
    Bytes atteso{0x3B, 0xC9};
    atteso.insert(atteso.end(), letto.begin() + 3, letto.end());
    struct Modifica {
        int casella;
        const char* testo;
        std::size_t pos; // of its word in the request
        int parola;
    };
    // the longest time on petrol (fifths of a second), then the changeover
    // speed in cut-off, itself at 0x8000 until then
    for (const Modifica m : {Modifica{2, "12", 6, 60}, Modifica{3, "1500", 8, 1500}}) {
        SCOPED_TRACE(m.testo);
        memoria.scritture.clear();
        scrivo(pagina->DatoRComm[m.casella], QString::fromLatin1(m.testo));
        ASSERT_TRUE(loop.runUntil([this] { return fermo() && !memoria.scritture.empty(); }, 5000))
            << "an edit of one box is written";
        atteso[m.pos] = std::uint8_t(m.parola & 0xFF);
        atteso[m.pos + 1] = std::uint8_t(m.parola >> 8);
        ASSERT_EQ(memoria.scritture.size(), 1u);
        EXPECT_EQ(memoria.scritture[0], atteso);
    }
}

// A threshold that would pull the other along asks first; No (also Return,
// its default) writes nothing and leaves both boxes as they were.
TEST_F(PaginaTransitori, UnaSogliaCheTrascinaLAltraChiedePrimaENoNonScriveNulla)
{
    struct Caso {
        int casella;
        const char* scritto;
        const char* domanda;
    };
    const Caso casi[] = {
        {0, "2500", "TRASCINO_RITORNO.0"},
        {1, "1", "TRASCINO_RITORNO.1"},
    };
    apro();
    if (HasFatalFailure())
        return;
    pagina->Cartelle->setCurrentIndex(0);
    const QString prima[2] = {pagina->DatoRComm[0]->text(), pagina->DatoRComm[1]->text()};
    const double valori[2] = {ImmagineParametri.C9[3].Valore, ImmagineParametri.C9[4].Valore};
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.scritto);
        domande.clear();
        rispondo(No);
        scrivo(pagina->DatoRComm[c.casella], QString::fromLatin1(c.scritto));
        loop.advance(1000);
        ASSERT_EQ(domande.size(), 1);
        EXPECT_TRUE(domande[0].startsWith(testo("TranRil", c.domanda).section(QLatin1Char('%'), 0, 0)));
        EXPECT_TRUE(memoria.scritture.empty());
        EXPECT_EQ(pagina->DatoRComm[0]->text(), prima[0]);
        EXPECT_EQ(pagina->DatoRComm[1]->text(), prima[1]);
        EXPECT_EQ(ImmagineParametri.C9[3].Valore, valori[0]);
        EXPECT_EQ(ImmagineParametri.C9[4].Valore, valori[1]);
    }
    // Return as the box opens: the button that holds the keys is No
    for (const Caso& c : casi) {
        SCOPED_TRACE(std::string("Return on ") + c.scritto);
        InvioSullaDomanda invio;
        scrivo(pagina->DatoRComm[c.casella], QString::fromLatin1(c.scritto));
        loop.advance(1000);
        ASSERT_EQ(invio.testi.size(), 1);
        EXPECT_TRUE(memoria.scritture.empty()) << "Return drags the other threshold";
        EXPECT_EQ(pagina->DatoRComm[0]->text(), prima[0]);
        EXPECT_EQ(pagina->DatoRComm[1]->text(), prima[1]);
        EXPECT_EQ(ImmagineParametri.C9[3].Valore, valori[0]);
        EXPECT_EQ(ImmagineParametri.C9[4].Valore, valori[1]);
    }
}

// Thresholds made equal pull nothing along, from either box: no question, the
// value written.
TEST_F(PaginaTransitori, DueSoglieUgualiNonChiedonoNulla)
{
    apro();
    if (HasFatalFailure())
        return;
    pagina->Cartelle->setCurrentIndex(0);
    const QString lette[2] = {pagina->DatoRComm[0]->text(), pagina->DatoRComm[1]->text()};
    ASSERT_NE(lette[0], lette[1]);
    for (const int casella : {0, 1}) {
        SCOPED_TRACE(casella);
        const QString altra = lette[1 - casella];
        domande.clear();
        memoria.scritture.clear();
        rispondo(No);
        scrivo(pagina->DatoRComm[casella], altra);
        ASSERT_TRUE(loop.runUntil([this] { return fermo() && !memoria.scritture.empty(); }, 5000)) << "the value is written";
        EXPECT_TRUE(domande.isEmpty()) << domande.join(" / ").toStdString();
        EXPECT_EQ(pagina->DatoRComm[0]->text(), altra);
        EXPECT_EQ(pagina->DatoRComm[1]->text(), altra);
        EXPECT_EQ(ImmagineParametri.C9[3].Valore, altra.toDouble());
        EXPECT_EQ(ImmagineParametri.C9[4].Valore, altra.toDouble());
        risposte.clear();
        // back as read: the other threshold is left where it was, no question
        memoria.scritture.clear();
        scrivo(pagina->DatoRComm[casella], lette[casella]);
        ASSERT_TRUE(loop.runUntil([this] { return fermo() && !memoria.scritture.empty(); }, 5000));
        EXPECT_TRUE(domande.isEmpty()) << domande.join(" / ").toStdString();
        EXPECT_EQ(pagina->DatoRComm[1 - casella]->text(), altra);
    }
}

TEST_F(PaginaTransitori, EsciNoRiscriveIValoriLettiEChiudeDopoLUltimaConferma)
{
    apro();
    if (HasFatalFailure())
        return;
    const Bytes c9 = *memoria.blocco(0xC9);
    const Bytes d8 = *memoria.blocco(0xD8);
    pagina->Cartelle->setCurrentIndex(2);
    pagina->X_Film_MAP_Tra->setValue(-500);
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && !memoria.scritture.empty(); }, 5000));
    EXPECT_EQ(scritte(), (std::vector<std::uint8_t>{0xD8}));
    EXPECT_NE(*memoria.blocco(0xD8), d8);
    memoria.scritture.clear();

    rispondo({No});
    pagina->Esci->click();
    ASSERT_EQ(domande, QStringList{testo("SEGNALAZIONI", "SEGNALAZIONE_55")});
    ASSERT_TRUE(loop.runUntil([this] { return chiusa(); }, 15000));
    EXPECT_EQ(scritte(), (std::vector<std::uint8_t>{0xD8, 0xD7, 0xC9, 0xDB, 0xD1, 0xD2, 0xB5, 0xB5, 0xB5, 0xB5, 0xB5, 0xB5,
                                                      0xB5, 0xB5}));
    EXPECT_EQ(*memoria.blocco(0xD8), d8) << "the ECU holds the values read at entry again";
    EXPECT_EQ(*memoria.blocco(0xC9), c9);
    EXPECT_EQ(record(188), 0) << "the map image is left alone";
}

TEST_F(PaginaTransitori, EsciSiSalvaLaMappaEAnnullaResta)
{
    apro();
    if (HasFatalFailure())
        return;
    pagina->Cartelle->setCurrentIndex(0);
    scrivo(pagina->DatoRComm[3], "1800");
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && !memoria.scritture.empty(); }, 5000));

    rispondo({Annulla});
    pagina->Esci->click();
    EXPECT_FALSE(chiusa());
    rispondo({Si});
    pagina->Esci->click();
    EXPECT_TRUE(chiusa());
    EXPECT_EQ(domande.size(), 2);
    EXPECT_EQ(record(330), 1800);
    EXPECT_EQ(record(225), 1000);
    EXPECT_EQ(record(227), 50);
    EXPECT_EQ(record(184), 6000);
    EXPECT_EQ(record(3399), 1500) << "the advance records are saved for a QKS of software 12";
    EXPECT_TRUE(StatoMenu.PagineModificate[3]);
    EXPECT_TRUE(StatoMenu.MappeDaSalvare);
    EXPECT_EQ(memoria.scritture.size(), 1u) << "nothing more is written";
}

TEST_F(PaginaTransitori, SalvataggioNonRiuscitoLasciaLaPaginaApertaESenzaSegni)
{
    apro();
    if (HasFatalFailure())
        return;
    pagina->Cartelle->setCurrentIndex(0);
    scrivo(pagina->DatoRComm[3], "1800");
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && !memoria.scritture.empty(); }, 5000));
    // A map image too short for the advance records.
    ASSERT_TRUE(writeFileWhole(PercorsoImmagineMappa(), CreoImmagineMappa(std::vector<std::uint16_t>(1000, 0))));

    rispondo({Si, 0});
    pagina->Esci->click();
    EXPECT_FALSE(chiusa());
    EXPECT_EQ(domande, (QStringList{testo("SEGNALAZIONI", "SEGNALAZIONE_55"), testo("TranRil", "SALVATAGGIOFALLITO")}));
    EXPECT_EQ(record(330), 0) << "nothing of a failed save reaches the file";
    EXPECT_FALSE(StatoMenu.PagineModificate[3]);
    EXPECT_FALSE(StatoMenu.MappeDaSalvare);
    EXPECT_TRUE(ImmagineParametri.C9[6].cambiato()) << "the change is still there to save or write back";
}

TEST_F(PaginaTransitori, RipristinoInterrottoDiceCheLaCentralinaNonERipristinata)
{
    apro();
    if (HasFatalFailure())
        return;
    modificoUnTransitorio();
    if (HasFatalFailure())
        return;
    // The ECU stops answering the cold-start write.
    ecu->setService(0x3B, 0xD7, [](sim::SimEcu&, const Bytes&) -> std::optional<Bytes> { return std::nullopt; });

    rispondo({No, 0});
    pagina->Esci->click();
    ASSERT_TRUE(loop.runUntil([this] { return chiusa(); }, 15000));
    EXPECT_EQ(domande, (QStringList{testo("SEGNALAZIONI", "SEGNALAZIONE_55"), testo("TranRil", "RIPRISTINOFALLITO")}));
    EXPECT_EQ(scritte(), (std::vector<std::uint8_t>{0xD8}));
}

TEST_F(PaginaTransitori, EsciNoACollegamentoCadutoAvvisaPrimaDiChiudere)
{
    apro();
    if (HasFatalFailure())
        return;
    modificoUnTransitorio();
    if (HasFatalFailure())
        return;
    prova::Stato().CollegamentoAttivo = false;

    rispondo({No, 0});
    pagina->Esci->click();
    EXPECT_TRUE(chiusa());
    EXPECT_EQ(domande, (QStringList{testo("SEGNALAZIONI", "SEGNALAZIONE_55"), testo("TranRil", "RIPRISTINOFALLITO")}));
    EXPECT_TRUE(memoria.scritture.empty());
}

TEST_F(PaginaTransitori, RipristinaRiportaLaSchedaEScartaUnValoreFuoriCampo)
{
    apro();
    if (HasFatalFailure())
        return;
    auto& im = ImmagineParametri;
    pagina->Cartelle->setCurrentIndex(0);
    scrivo(pagina->DatoRComm[3], "1800");
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && !memoria.scritture.empty(); }, 5000));
    memoria.scritture.clear();

    // Back to the values read at entry, written at once.
    pagina->Ripristina->click();
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && !memoria.scritture.empty(); }, 5000));
    EXPECT_EQ(scritte(), (std::vector<std::uint8_t>{0xC9}));
    EXPECT_EQ(pagina->DatoRComm[3]->text(), "1500");
    EXPECT_EQ(im.C9[6].Valore, 1500);
    memoria.scritture.clear();

    // A memorised missing value is shown but never reaches the ECU.
    im.C9[5].ValoreMemorizzato = -1;
    pagina->Ripristina->click();
    loop.advance(1000);
    EXPECT_TRUE(memoria.scritture.empty());
    EXPECT_EQ(pagina->DatoRComm[2]->text(), "");
    EXPECT_EQ(pagina->Cartelle->currentIndex(), 0);

    // MEMORIZZA keeps the tab's values for a later restore.
    pagina->Cartelle->setCurrentIndex(1);
    im.D7[0].Valore = 12.5;
    pagina->SalvaConf->click();
    EXPECT_EQ(im.D7[0].ValoreMemorizzato, 12.5);
}

TEST_F(PaginaTransitori, FreddoScriveLeSoglieEIlTipInFissaIlSuoBit)
{
    apro();
    if (HasFatalFailure())
        return;
    pagina->Cartelle->setCurrentIndex(1);
    scrivo(pagina->DatoFreddo[0], "12.5");
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && memoria.scritture.size() == 1; }, 5000));
    const Bytes& w = memoria.scritture[0];
    ASSERT_EQ(w.size(), 13u);
    EXPECT_EQ(Bytes(w.begin(), w.begin() + 4), (Bytes{0x3B, 0xD7, 0x80, 0x04}));
    EXPECT_EQ(w[12], 0) << "a typed threshold leaves the tip bit alone";

    scrivo(pagina->DatoF[0], "40");
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && memoria.scritture.size() == 2; }, 5000));
    EXPECT_EQ(pagina->X_Film_TipIN->value(), -400);
    const Bytes& t = memoria.scritture[1];
    EXPECT_EQ(Bytes(t.begin() + 8, t.end()), (Bytes{0x70, 0xFE, 0x2C, 0x01, 0x01}));

    // Lower threshold not below the upper one: red box, nothing written.
    scrivo(pagina->DatoFreddo[1], "70");
    loop.advance(1000);
    EXPECT_EQ(memoria.scritture.size(), 2u);
    EXPECT_EQ(pagina->DatoFreddo[1]->palette().color(QPalette::Base), QColor(255, 0, 0));
}

// The cold-start thresholds are a square of an unsigned raw: a raw no
// temperature of the range gives shows far out of it, in red, never inside.
TEST_F(PaginaTransitori, LeSoglieDelFreddoLeggonoIlGrezzoSenzaSegno)
{
    avvioProgramma(modello("QKS"));
    if (HasFatalFailure())
        return;
    const QColor rosso(255, 0, 0), bianco(255, 255, 255);
    const struct {
        int grezzo;
        const char* testo;
        bool fuori;
    } casi[] = {
        {0, "-273", true},         {488, "-40", false},      {638, "125", false},
        {0x8000, "1048303", true}, {0xFDA3, "4116948", true}, {0xFFFF, "4193903", true},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(::testing::Message() << "raw " << std::hex << c.grezzo);
        Bytes d7;
        for (int v : {1126, c.grezzo, 584, -300, 300}) {
            d7.push_back(std::uint8_t(v & 0xFF));
            d7.push_back(std::uint8_t((v >> 8) & 0xFF));
        }
        d7.push_back(0);
        memoria.impostoBlocco(0xD7, d7);
        QTest::keyClick(home, Qt::Key_F4, Qt::ShiftModifier);
        pagina = qobject_cast<TranRil*>(RegistroPagine::istanza().pagina(Pagina::TranRil));
        ASSERT_NE(pagina, nullptr);
        ASSERT_TRUE(loop.runUntil([this] { return fermo() && pagina->isEnabled() && IndiceLista(Lista::Lettura) == -1; }, 15000));
        EXPECT_EQ(pagina->DatoFreddo[1]->text(), QString::fromLatin1(c.testo));
        EXPECT_EQ(pagina->DatoFreddo[1]->palette().color(QPalette::Base), c.fuori ? rosso : bianco);
        EXPECT_EQ(pagina->DatoFreddo[2]->text(), "60") << "the upper threshold beside it";
        QTest::keyClick(pagina, Qt::Key_Escape);
        ASSERT_TRUE(loop.runUntil([this] { return chiusa() && fermo(); }, 5000));
        EXPECT_TRUE(memoria.scritture.empty()) << "a threshold only shown is not written";
    }
}

TEST_F(PaginaTransitori, TransitorioTrascinaIlTipInFinchéIlFreddoNonHaIlSuo)
{
    apro();
    if (HasFatalFailure())
        return;
    pagina->Cartelle->setCurrentIndex(2);
    scrivo(pagina->DatoTR[0], "50");
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && !memoria.scritture.empty(); }, 5000));
    ASSERT_EQ(scritte(), (std::vector<std::uint8_t>{0xD8}));
    const Bytes& w = memoria.scritture[0];
    ASSERT_EQ(w.size(), 21u);
    EXPECT_EQ(Bytes(w.begin() + 2, w.begin() + 4), (Bytes{0x0C, 0xFE}));
    EXPECT_EQ(Bytes(w.begin() + 17, w.begin() + 19), (Bytes{0x70, 0xFE})) << "tip-in 10 points below the transient";
    EXPECT_EQ(pagina->DatoF[0]->text(), "40");

    // An out-of-range number takes the nearest bound; the tip-out follows the release.
    scrivo(pagina->DatoTR[4], "-95");
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && memoria.scritture.size() == 2; }, 5000));
    EXPECT_EQ(pagina->DatoTR[4]->text(), "-90");
    const Bytes& r = memoria.scritture[1];
    EXPECT_EQ(Bytes(r.begin() + 6, r.begin() + 8), (Bytes{0x7C, 0xFC}));
    EXPECT_EQ(Bytes(r.begin() + 19, r.begin() + 21), (Bytes{0x7C, 0xFC}));
}

TEST_F(PaginaTransitori, OpenLoopEAnticipiScrivonoIlBloccoELeRigheScelte)
{
    apro();
    if (HasFatalFailure())
        return;
    // An open-loop cell above its range is held at it.
    pagina->ParamOL->item(1, 4)->setText("150");
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && !memoria.scritture.empty(); }, 5000));
    ASSERT_EQ(scritte(), (std::vector<std::uint8_t>{0xDB}));
    EXPECT_EQ(Bytes(memoria.scritture[0].begin() + 10, memoria.scritture[0].begin() + 12), (Bytes{0x9A, 0x05}));
    EXPECT_EQ(pagina->ParamOL->item(1, 4)->text(), "140");
    memoria.scritture.clear();

    // A value typed into a selected block of the advance map writes its rows.
    pagina->Cartelle->setCurrentIndex(4);
    ASSERT_EQ(pagina->TabAnticipi->rowCount(), 8);
    pagina->TabAnticipi->setRangeSelected(QTableWidgetSelectionRange(2, 3, 5, 12), true);
    pagina->TabAnticipi->item(5, 12)->setText("33");
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && memoria.scritture.size() == 4; }, 8000));
    std::vector<int> righe;
    for (const Bytes& s : memoria.scritture)
        righe.push_back(s.at(2));
    EXPECT_EQ(righe, (std::vector<int>{0x62, 0x63, 0x64, 0x65}));
    EXPECT_EQ(ImmagineParametri.MappaAnticipo[2][3].Valore, 33);
    EXPECT_EQ(ImmagineParametri.MappaAnticipo[1][3].Valore, 12);
    EXPECT_EQ(memoria.blocco(0xB5, 0x64)->at(2 * 12), 33);

    // A cell past 90 is refused outside the RVM edition.
    memoria.scritture.clear();
    pagina->TabAnticipi->clearSelection();
    pagina->TabAnticipi->item(0, 0)->setText("91");
    loop.advance(1000);
    EXPECT_TRUE(memoria.scritture.empty());
    EXPECT_EQ(pagina->TabAnticipi->item(0, 0)->text(), "10");
}

void Mouse(QWidget* w, QEvent::Type tipo, QPointF p, Qt::MouseButtons tasti)
{
    QMouseEvent e(tipo, p, w->mapToGlobal(p), Qt::LeftButton, tasti, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

TEST_F(PaginaTransitori, UnPuntoTrascinatoOltreLaScalaVaAlMassimoEVieneScritto)
{
    apro();
    if (HasFatalFailure())
        return;
    GraficoOpenLoop* g = pagina->GraficoLambda;
    ASSERT_EQ(pagina->Cartelle->currentIndex(), 3);
    g->replot();
    const QPointF p = g->pixelDiPunto(5);
    ASSERT_FALSE(p.isNull());
    Mouse(g, QEvent::MouseButtonPress, p, Qt::LeftButton);
    ASSERT_TRUE(g->trascino()) << "a press on a point picks it";
    const QPointF sopra(p.x(), g->axisRect()->rect().top() - 40);
    Mouse(g, QEvent::MouseMove, sopra, Qt::LeftButton);
    EXPECT_TRUE(g->etichetta()->isVisibleTo(g));
    Mouse(g, QEvent::MouseButtonRelease, sopra, Qt::NoButton);
    EXPECT_FALSE(g->trascino());
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && !memoria.scritture.empty(); }, 5000));
    ASSERT_EQ(scritte(), (std::vector<std::uint8_t>{0xDB}));
    EXPECT_EQ(ImmagineParametri.CurvaOL[5].Valore, 140);
    EXPECT_EQ(Bytes(memoria.scritture[0].begin() + 12, memoria.scritture[0].begin() + 14), (Bytes{0x9A, 0x05}));
    EXPECT_EQ(pagina->ParamOL->item(1, 5)->text(), "140");

    // Beside every point, or with the strategy off, the mouse picks nothing.
    Mouse(g, QEvent::MouseButtonPress, g->pixelDiPunto(5) + QPointF(0, 12), Qt::LeftButton);
    EXPECT_FALSE(g->trascino());
    pagina->AbilStrOL->setChecked(false);
    Mouse(g, QEvent::MouseButtonPress, g->pixelDiPunto(6), Qt::LeftButton);
    EXPECT_FALSE(g->trascino());
}

QColor Fondo(const QWidget* w) { return w->palette().color(QPalette::Window); }
QColor Cella(const QTableWidget* g, int r, int c) { return g->item(r, c)->background().color(); }
bool Rossa(const QTableWidget* g, int r, int c) { return g->item(r, c)->background().style() != Qt::NoBrush && Cella(g, r, c) == QColor(Qt::red); }

TEST_F(PaginaTransitori, IlBloccoVivoRiempieLeLettureDiOgniScheda)
{
    vivo.giri = 2500;
    vivo.map = 900;
    vivo.correzione = 1126; // +10 %
    vivo.deltaQB = 922;     // -10 %
    vivo.tonB = 500;        // 4 ms in 8 us ticks
    vivo.tonG = 600;        // 4.8 ms
    vivo.acqua = 584;       // 60.1 degrees
    vivo.statoAlim = 16;    // return to petrol at idle under way
    vivo.cilindri = 4;
    vivo.modular = 5;
    vivo.variatore = 1;
    vivo.anticipo = 7;
    apro();
    if (HasFatalFailure())
        return;
    loop.advance(1000);
    for (int i : {3, 9, 13})
        EXPECT_EQ(pagina->DatoA5[i]->text(), "2500") << i;
    for (int i : {10, 14})
        EXPECT_EQ(pagina->DatoA5[i]->text(), "900") << i;
    for (QLabel* l : {pagina->DatoA5[2], pagina->DatoA5[7], pagina->DatoA5[8], pagina->DatoSmagr}) {
        EXPECT_EQ(l->text(), "10") << l->objectName().toStdString();
        EXPECT_EQ(Fondo(l), QColor(255, 0, 0)) << "a positive correction is red";
    }
    EXPECT_EQ(pagina->DatoA5[16]->text(), "10");
    EXPECT_EQ(pagina->DatoA5[6]->text(), "-10");
    EXPECT_EQ(pagina->DatoM[0]->text(), "4.00");
    EXPECT_EQ(pagina->DatoM[1]->text(), "4.80");
    for (QLabel* l : {pagina->TempH2O[0], pagina->TempH2O[1], pagina->DatoA5[19]})
        EXPECT_EQ(l->text(), "60.1");
    EXPECT_EQ(pagina->DatoA5[15]->text(), "7");
    EXPECT_EQ(pagina->DatoA5[5]->text(), "1000") << "barometric pressure";
    EXPECT_EQ(pagina->DatoA5[21]->text(), "1000");
    for (int i : {11, 17})
        EXPECT_EQ(pagina->DatoA5[i]->text(), "450") << "P1 - MAP";
    for (int i : {12, 18})
        EXPECT_EQ(pagina->DatoA5[i]->text(), "10.0") << "gas duty cycle: 4.8 ms at 2500 rpm";
    EXPECT_EQ(pagina->DatoA5[4]->text(), "25");
    EXPECT_EQ(Fondo(pagina->DatoA5[4]), QColor(255, 255, 255)) << "the intake air is known";
    EXPECT_EQ(pagina->DatoA5[0]->text(), testo("STRATEGIA", "STATO.4"));
    EXPECT_EQ(pagina->DatoA5[1]->text(), testo("STRATEGIA", "STATO.0"));
    EXPECT_EQ(ValoreCanale(17).value_or(QString()).trimmed(), "1.050");
    EXPECT_EQ(ValoreCanale(can::Lambda1).value_or(QString()), "450     ") << "lambda texts stand on the left";
    // Four cylinders with mask 5: 1 and 3 driven, 2 and 4 not, no 5 to 8.
    const QColor verde(0, 255, 0), rosso(255, 0, 0);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(pagina->Cilindro[i]->isHidden(), i >= 4) << i;
        EXPECT_EQ(pagina->LabCil[i]->isHidden(), i >= 4) << i;
        if (i < 4) {
            EXPECT_EQ(Fondo(pagina->Cilindro[i]), i % 2 == 0 ? verde : rosso) << i;
        }
    }
    EXPECT_EQ(Fondo(pagina->CmdVariatore), verde);
    EXPECT_TRUE(CollegamentoAttivo());

    // The next blocks: other states, and a short block keeps the guarded bytes.
    vivo.statoAlim = 73;
    vivo.cilindri = 9;
    vivo.variatore = 2;
    vivo.statoAria = 15; // lost after a good status
    vivo.correzione = 922;
    vivo.quantitaDen = 0;
    ImmagineParametri.C9[1].Valore = 0x10; // probe 2 no longer fitted
    loop.advance(600);
    EXPECT_EQ(ValoreCanale(can::Lambda2).value_or(QString()), TestoMancante);
    EXPECT_EQ(pagina->DatoA5[0]->text(), testo("STRATEGIA", "STATO.0"));
    EXPECT_EQ(pagina->DatoA5[1]->text(), testo("STRATEGIA", "STATO.4"));
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(pagina->Cilindro[i]->isHidden()) << i;
    EXPECT_EQ(Fondo(pagina->CmdVariatore), QColor(255, 255, 255));
    EXPECT_EQ(Fondo(pagina->DatoA5[4]), rosso) << "air temperature lost, its strategy off";
    EXPECT_EQ(Fondo(pagina->DatoA5[2]), QColor(0, 0, 255)) << "a negative correction is blue";
    EXPECT_EQ(ValoreCanale(17).value_or(QString()), TestoMancante);
    vivo.variatore = 0;
    vivo.tagliati = 1;
    loop.advance(600);
    EXPECT_EQ(Fondo(pagina->CmdVariatore), QColor(255, 255, 255)) << "a block without the byte keeps the lamp";
    vivo.tagliati = 0;
    vivo.statoAria = 1;
    loop.advance(600);
    EXPECT_EQ(Fondo(pagina->CmdVariatore), rosso);
    EXPECT_EQ(Fondo(pagina->DatoA5[4]), QColor(255, 255, 255)) << "a good status again";
    EXPECT_TRUE(CollegamentoAttivo());
}

TEST_F(PaginaTransitori, IlCursoreDegliAnticipiSegueIlMotoreESalvaLaSelezione)
{
    // Axes of the sample ECU: rpm 800 + 480 c, MAP 200 + 200 r; a 16 x 8 map.
    vivo.giri = 2500;
    vivo.map = 900;
    vivo.ix = 2;
    vivo.iy = 3;
    apro();
    if (HasFatalFailure())
        return;
    QTableWidget* g = pagina->TabAnticipi;
    pagina->Cartelle->setCurrentIndex(4);
    g->setCurrentCell(6, 10);
    g->setRangeSelected(QTableWidgetSelectionRange(6, 10, 7, 12), true);
    loop.advance(600);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 16; ++c)
            EXPECT_EQ(Rossa(g, r, c), (r == 2 || r == 3) && (c == 3 || c == 4)) << r << "," << c;
    EXPECT_EQ(g->currentRow(), 6);
    EXPECT_EQ(g->currentColumn(), 10);
    ASSERT_EQ(g->selectedRanges().size(), 1);
    EXPECT_EQ(g->selectedRanges()[0].bottomRow(), 7);
    EXPECT_EQ(g->selectedRanges()[0].rightColumn(), 12);

    // Above the last breakpoints the cursor sits on the last row and column.
    vivo.giri = 9000;
    vivo.map = 1900;
    loop.advance(600);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 16; ++c)
            EXPECT_EQ(Rossa(g, r, c), r == 7 && c == 15) << r << "," << c;

    // Indexes outside the map paint nothing and keep the link.
    vivo.giri = 2500;
    vivo.map = 900;
    vivo.ix = 200;
    loop.advance(600);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 16; ++c)
            EXPECT_FALSE(Rossa(g, r, c)) << r << "," << c;
    EXPECT_TRUE(CollegamentoAttivo());
}

TEST_F(PaginaTransitori, LaFrecciaStaSottoLaColonnaDeiGiriSoloConLaGrigliaInVista)
{
    // Breakpoints 600 + 400 i: 2500 rpm is three quarters into cell 4.
    vivo.giri = 2500;
    apro();
    if (HasFatalFailure())
        return;
    loop.advance(600);
    EXPECT_TRUE(pagina->FrecciaOL->isHidden()) << "the grid is hidden outside RVM";
    EXPECT_TRUE(pagina->LabOL[1]->isHidden());
    QTest::mouseClick(pagina->VisParametri, Qt::LeftButton);
    EXPECT_FALSE(pagina->LabOL[1]->isHidden());
    loop.advance(600);
    ASSERT_FALSE(pagina->FrecciaOL->isHidden());
    QTableWidget* t = pagina->ParamOL;
    const int atteso = t->x() + t->frameWidth() + t->columnViewportPosition(4) + int(std::lround(t->columnWidth(4) * 0.75));
    EXPECT_NEAR(pagina->FrecciaOL->x() + pagina->FrecciaOL->width() / 2, atteso, 1);
    vivo.giri = 7001;
    loop.advance(600);
    EXPECT_TRUE(pagina->FrecciaOL->isHidden()) << "past the last breakpoint";
}

TEST_F(PaginaTransitori, IGraficiSeguonoIlTempoEIlCaricoDelMotore)
{
    vivo.giri = 2500;
    vivo.map = 350; // below three quarters of the barometric pressure
    vivo.lambda1 = 700;
    apro();
    if (HasFatalFailure())
        return;
    GraficoOpenLoop* ol = pagina->GraficoLambda;
    loop.advance(1000);
    QCPGraphDataContainer& ton = *pagina->GraficoTON->graph(0)->data();
    ASSERT_GE(ton.size(), 3);
    EXPECT_EQ(ton.at(0)->key, 0) << "the first block starts the time";
    EXPECT_DOUBLE_EQ(ton.at(1)->key, 0.25);
    EXPECT_DOUBLE_EQ(ton.at(0)->value, 4.0);
    EXPECT_DOUBLE_EQ(pagina->GraficoTON->graph(1)->data()->at(0)->value, 4.8);
    EXPECT_DOUBLE_EQ(pagina->Grafico->graph(0)->data()->at(0)->value, 700);
    ASSERT_EQ(ol->cursoreGiri()->data()->size(), 2);
    EXPECT_EQ(ol->cursoreGiri()->data()->at(0)->key, 2500);
    EXPECT_TRUE(ol->vivo()->data()->isEmpty()) << "no samples at light load";

    vivo.map = 900;
    loop.advance(1000);
    ASSERT_FALSE(ol->vivo()->data()->isEmpty());
    EXPECT_EQ(ol->vivo()->data()->at(0)->key, 2500);
    EXPECT_EQ(ol->vivo()->data()->at(0)->value, 700);
    ASSERT_FALSE(ol->quantita()->data()->isEmpty());
    EXPECT_DOUBLE_EQ(ol->quantita()->data()->at(0)->value, 105);
    vivo.lambda1 = 1234;
    loop.advance(600);
    EXPECT_EQ(ol->yAxis->range().upper, 1300) << "the lambda scale grows in hundreds";

    // On another tab only the speed cursor moves.
    const int punti = ol->vivo()->data()->size();
    pagina->Cartelle->setCurrentIndex(0);
    vivo.giri = 3000;
    loop.advance(1000);
    EXPECT_EQ(ol->vivo()->data()->size(), punti);
    EXPECT_EQ(ol->cursoreGiri()->data()->at(0)->key, 3000);

    // The time scale moves on by 20 s past its end.
    loop.advance(61000);
    EXPECT_EQ(pagina->GraficoTON->xAxis->range().lower, 20);
    EXPECT_EQ(pagina->Grafico->xAxis->range().upper, 80);
}

// The small injection-time chart in Italian with the engine on petrol for
// 35 s, then stopped: both times at 0 lie on one another and the line under
// the plot says so, in lines no wider than the plot, its words whole; and the
// petrol time drawn before the stop stays in sight under that line.
TEST_F(PaginaTransitori, LaRigaDelleTracceSovrapposteNonSiTagliaNeCopreLeTracce)
{
    vivo.tonB = 575; // 4.6 ms
    vivo.tonG = 0;
    lingua = QStringLiteral("ITALIANO");
    apro();
    if (HasFatalFailure())
        return;
    pagina->Cartelle->setCurrentIndex(schedatr::OpenLoop);
    QCustomPlot* g = pagina->GraficoTON;
    loop.advance(35000);
    ASSERT_FALSE(g->graph(0)->data()->isEmpty());
    ASSERT_DOUBLE_EQ((g->graph(0)->data()->constEnd() - 1)->value, 4.6);
    vivo.giri = 0;
    vivo.tonB = 0;
    loop.advance(6000);
    g->replot(QCustomPlot::rpImmediateRefresh);

    QCPItemText* segno = nullptr;
    for (int i = 0; i < g->itemCount(); ++i)
        if (auto* t = qobject_cast<QCPItemText*>(g->item(i)); t && t->visible() && t->objectName() == "TracceSovrapposte")
            segno = t;
    ASSERT_NE(segno, nullptr) << "both times at 0 over 6 s read as one line";
    const auto nome = [g](int i) {
        return g->graph(i)->name().remove(QRegularExpression(QStringLiteral("\\s*\\[.*\\]$")));
    };
    const QString detto = testo("GRAFICI", "SOVRAPPOSTE").replace("%1", nome(1)).replace("%2", nome(0));
    ASSERT_TRUE(detto.startsWith(QStringLiteral("Tempo iniez. gas coincide con"))) << detto.toStdString();
    const QStringList righe = segno->text().split(QLatin1Char('\n'));
    EXPECT_EQ(righe.join(QLatin1Char(' ')), detto) << "broken between words only";
    const QRect area = g->axisRect()->rect();
    const QFontMetrics fm(segno->font());
    for (const QString& r : righe)
        EXPECT_LE(fm.horizontalAdvance(r), area.width() - segno->padding().left() - segno->padding().right())
            << r.toStdString();
    EXPECT_GE(segno->left->pixelPosition().x(), area.left()) << "the line starts inside the plot";
    EXPECT_LE(segno->right->pixelPosition().x(), area.right() + 1);

    // the petrol time drawn before the stop, in its colour, under the line
    const QImage quadro = g->toPixmap().toImage();
    const QColor penna = g->graph(0)->pen().color();
    QStringList nascosti;
    for (int s = 1; s <= 34; ++s) {
        const int x = int(std::lround(g->xAxis->coordToPixel(s)));
        const int y = int(std::lround(g->yAxis->coordToPixel(4.6)));
        bool visto = false;
        for (int dy = -2; dy <= 2 && !visto; ++dy) {
            const QColor c = quadro.pixelColor(x, y + dy);
            visto = c.hsvSaturation() > 100 && std::abs(c.hsvHue() - penna.hsvHue()) <= 20;
        }
        if (!visto)
            nascosti << QString::number(s);
    }
    EXPECT_TRUE(nascosti.isEmpty()) << "petrol time hidden at " << nascosti.join(", ").toStdString() << " s";
}

TEST_F(PaginaTransitori, UnClicSulCommutatoreInverteLoStatoColBloccoVivo)
{
    vivo.statoCom = 1;
    apro();
    if (HasFatalFailure())
        return;
    QTest::mouseClick(pagina->Commutatore, Qt::LeftButton);
    ASSERT_TRUE(loop.runUntil([this] { return !memoria.scritture.empty(); }, 3000));
    EXPECT_EQ(memoria.scritture[0], (Bytes{0x3B, 0xCE, 0x00})) << "on gas: to petrol";
    ASSERT_TRUE(loop.runUntil([] { return fermo() && StatoComandoCommutazione() == ComandoCommutazione::Nessuno; }, 3000));
}

TEST_F(PaginaTransitori, IPassiOpenLoopSpostanoIPuntiScelti)
{
    apro();
    if (HasFatalFailure())
        return;
    auto& curva = ImmagineParametri.CurvaOL;
    const std::array<double, 16> prima = ValoriOL();
    curva[15].Valore = 138;
    ASSERT_TRUE(pagina->AddPerc[1]->isEnabled());
    // No cell chosen: +5 moves all sixteen points, held at 140.
    QTest::mouseClick(pagina->AddPerc[1], Qt::LeftButton);
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && !memoria.scritture.empty(); }, 5000));
    ASSERT_EQ(scritte(), (std::vector<std::uint8_t>{0xDB}));
    for (int c = 0; c < 15; ++c)
        EXPECT_EQ(curva[c].Valore, prima[c] + 5) << c;
    EXPECT_EQ(curva[15].Valore, 140);
    EXPECT_EQ(pagina->ParamOL->item(1, 0)->text(), QString::number(prima[0] + 5));
    const Bytes& w = memoria.scritture[0];
    EXPECT_EQ(w[2] + 256 * w[3], int(std::lround((prima[0] + 5) * 1024 / 100)));
    EXPECT_EQ(w[32] + 256 * w[33], 1434);
    EXPECT_EQ(pagina->GraficoLambda->curva()->data()->at(0)->value, prima[0] + 5);

    // Columns 3 to 7 chosen: -1 moves those alone.
    memoria.scritture.clear();
    QTest::mouseClick(pagina->VisParametri, Qt::LeftButton);
    pagina->ParamOL->setCurrentCell(1, 3);
    pagina->ParamOL->setRangeSelected(QTableWidgetSelectionRange(1, 3, 1, 7), true);
    QTest::mouseClick(pagina->AddPerc[2], Qt::LeftButton);
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && !memoria.scritture.empty(); }, 5000));
    for (int c = 0; c < 16; ++c)
        EXPECT_EQ(curva[c].Valore, c == 15 ? 140 : prima[c] + 5 - (c >= 3 && c <= 7 ? 1 : 0)) << c;

    // With the strategy off the steps are disabled.
    pagina->AbilStrOL->click();
    EXPECT_FALSE(pagina->AddPerc[0]->isEnabled());
    EXPECT_FALSE(pagina->CancellaGraf->isEnabled());
}

TEST_F(PaginaTransitori, LaCasellaSopraLaCellaOpenLoopValePerTuttaLaSelezione)
{
    apro();
    if (HasFatalFailure())
        return;
    auto& curva = ImmagineParametri.CurvaOL;
    const std::array<double, 16> prima = ValoriOL();
    QTest::mouseClick(pagina->VisParametri, Qt::LeftButton);
    QTableWidget* t = pagina->ParamOL;
    const QRect cella = t->visualItemRect(t->item(1, 7));
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, cella.center());
    QLineEdit* box = pagina->ParametroOL;
    ASSERT_FALSE(box->isHidden()) << "a click on a value cell floats the box over it";
    EXPECT_EQ(box->geometry(), QRect(t->viewport()->mapTo(t->parentWidget(), cella.topLeft()), cella.size()));
    EXPECT_EQ(box->text(), QString::number(prima[7]));
    EXPECT_EQ(box->toolTip(), "60...140");

    // Typed over columns 3 to 7: held at the range and sent once, on Enter.
    t->setRangeSelected(QTableWidgetSelectionRange(1, 3, 1, 7), true);
    box->clear();
    QTest::keyClicks(box, "-1.50");
    EXPECT_EQ(box->text(), "150") << "no sign and no decimals in the box";
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_TRUE(box->isHidden());
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && !memoria.scritture.empty(); }, 5000));
    ASSERT_EQ(scritte(), (std::vector<std::uint8_t>{0xDB}));
    for (int c = 0; c < 16; ++c) {
        EXPECT_EQ(curva[c].Valore, c >= 3 && c <= 7 ? 140 : prima[c]) << c;
        EXPECT_EQ(t->item(1, c)->text(), QString::number(curva[c].Valore)) << c;
    }
    EXPECT_EQ(memoria.scritture[0][2 + 2 * 5] + 256 * memoria.scritture[0][3 + 2 * 5], 1434);

    // Left without Enter, the typed text is lost and nothing is sent.
    memoria.scritture.clear();
    t->clearSelection();
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualItemRect(t->item(1, 0)).center());
    ASSERT_FALSE(box->isHidden());
    box->clear();
    QTest::keyClicks(box, "99");
    QFocusEvent fuori(QEvent::FocusOut);
    QApplication::sendEvent(box, &fuori);
    EXPECT_TRUE(box->isHidden());
    loop.advance(1000);
    EXPECT_TRUE(memoria.scritture.empty());
    EXPECT_EQ(curva[0].Valore, prima[0]);

    // Hiding the grid closes the box and forgets the cell.
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualItemRect(t->item(1, 2)).center());
    ASSERT_FALSE(box->isHidden());
    QTest::mouseClick(pagina->HideParametri, Qt::LeftButton);
    EXPECT_TRUE(box->isHidden());
    EXPECT_TRUE(pagina->FrecciaOL->isHidden());
    EXPECT_EQ(pagina->CellaOL[1], -1);
}

TEST_F(PaginaTransitori, SenzaPuntiDiGiriIlGraficoOpenLoopLasciaIlPostoAllAvviso)
{
    apro();
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(pagina->Segnalazione1->isHidden());
    EXPECT_TRUE(pagina->SegnaLambda->text().isEmpty()) << "probe 1 fitted";
    auto& m = ImmagineParametri;
    m.AsseGiri[0].Valore = m.AsseGiri[16].Valore = -1;
    m.C9[1].Valore = 0x20; // probe 2 alone
    pagina->VisualizzoParametriTranRil();
    EXPECT_TRUE(pagina->GraficoLambda->isHidden());
    EXPECT_FALSE(pagina->Segnalazione1->isHidden());
    EXPECT_EQ(pagina->Segnalazione1->text(), testo("TranRil", "SEGNALAZIONE1.0"));
    EXPECT_FALSE(pagina->AddPerc[0]->isEnabled()) << "the strategy is on, but there is no chart";
    EXPECT_FALSE(pagina->CancellaGraf->isEnabled());
    EXPECT_EQ(pagina->SegnaLambda->text(), testo("TranRil", "SEGNALAMBDA.1"));
}

TEST_F(PaginaTransitori, LaCasellaDegliAnticipiScriveLeRigheDelBloccoConInvio)
{
    apro();
    if (HasFatalFailure())
        return;
    pagina->Cartelle->setCurrentIndex(4);
    QTableWidget* g = pagina->TabAnticipi;
    ASSERT_EQ(g->rowCount(), 8);
    const QRect r = g->visualItemRect(g->item(2, 3));
    QTest::mousePress(g->viewport(), Qt::LeftButton, {}, r.center());
    QLineEdit* box = pagina->ModifAnt;
    ASSERT_FALSE(box->isHidden()) << "a press on a cell floats the box over it";
    EXPECT_EQ(box->geometry(), QRect(g->viewport()->mapTo(g->parentWidget(), r.topLeft()), r.size()));
    EXPECT_EQ(box->text(), g->item(2, 3)->text());
    EXPECT_EQ(box->toolTip(), "0...90");
    // Dragged to (5, 12), then a value confirmed with Enter: rows 2 to 5 go out whole.
    QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, r.center());
    g->setRangeSelected(QTableWidgetSelectionRange(2, 3, 5, 12), true);
    box->clear();
    QTest::keyClicks(box, "3-3");
    EXPECT_EQ(box->text(), "33");
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_FALSE(box->isHidden()) << "Enter keeps the box open";
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && memoria.scritture.size() == 4; }, 8000));
    std::vector<int> righe;
    for (const Bytes& s : memoria.scritture)
        righe.push_back(s.at(2));
    EXPECT_EQ(righe, (std::vector<int>{0x62, 0x63, 0x64, 0x65}));
    for (int rr = 0; rr < 8; ++rr)
        for (int c = 0; c < 16; ++c) {
            const bool dentro = rr >= 2 && rr <= 5 && c >= 3 && c <= 12;
            EXPECT_EQ(ImmagineParametri.MappaAnticipo[rr][c].Valore == 33, dentro) << rr << "," << c;
        }
    EXPECT_EQ(g->item(5, 12)->text(), "33");

    // The same value again sends nothing; a value past the range is refused.
    memoria.scritture.clear();
    QTest::keyClick(box, Qt::Key_Return);
    box->clear();
    QTest::keyClicks(box, "95");
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(box->text(), "33") << "the cell's value comes back";
    loop.advance(1000);
    EXPECT_TRUE(memoria.scritture.empty());

    // Left without Enter: what was typed is dropped and the selection collapses.
    box->clear();
    QTest::keyClicks(box, "44");
    QFocusEvent fuori(QEvent::FocusOut);
    QApplication::sendEvent(box, &fuori);
    EXPECT_TRUE(box->isHidden());
    loop.advance(1000);
    EXPECT_TRUE(memoria.scritture.empty());
    EXPECT_EQ(ImmagineParametri.MappaAnticipo[2][3].Valore, 33);
    ASSERT_EQ(g->selectedRanges().size(), 1);
    EXPECT_EQ(g->selectedRanges()[0].rowCount() * g->selectedRanges()[0].columnCount(), 1);
}

TEST_F(PaginaTransitori, LeCaselleDegliAssiTengonoIPuntiCrescenti)
{
    apro();
    if (HasFatalFailure())
        return;
    pagina->Cartelle->setCurrentIndex(4);
    auto& d2 = ImmagineParametri.D2; // engine speed 800 + 480 c, MAP 200 + 200 r
    struct Caso {
        QTableWidget* griglia;
        QLineEdit* box;
        int riga, colonna, campo;
        const char *fuori, *dentro;
        double atteso;
        const char* limiti;
    };
    const Caso casi[] = {
        {pagina->VettoreGiri, pagina->ModifGiri, 0, 5, 5, "3680", "3300", 3300, "0...8000"},
        {pagina->VettoreMAP, pagina->ModifMAP, 7, 0, 23, "2100", "1900", 1900, "0...2000"},
        {pagina->VettoreMAP, pagina->ModifMAP, 0, 0, 16, "400", "0", 0, "0...2000"},
    };
    for (const Caso& k : casi) {
        SCOPED_TRACE(k.box->objectName().toStdString() + " " + std::to_string(k.campo));
        const double prima = d2[k.campo].Valore;
        auto apri = [&] {
            QTest::mousePress(k.griglia->viewport(), Qt::LeftButton, {},
                              k.griglia->visualItemRect(k.griglia->item(k.riga, k.colonna)).center());
            QTest::mouseRelease(k.griglia->viewport(), Qt::LeftButton, {},
                                k.griglia->visualItemRect(k.griglia->item(k.riga, k.colonna)).center());
        };
        apri();
        ASSERT_FALSE(k.box->isHidden());
        EXPECT_EQ(k.box->toolTip(), k.limiti);
        memoria.scritture.clear();
        // Out of order or out of range: the breakpoint keeps its value, nothing goes out.
        k.box->clear();
        QTest::keyClicks(k.box, k.fuori);
        QTest::keyClick(k.box, Qt::Key_Return);
        EXPECT_TRUE(k.box->isHidden());
        loop.advance(1000);
        EXPECT_TRUE(memoria.scritture.empty());
        EXPECT_EQ(d2[k.campo].Valore, prima);
        EXPECT_EQ(k.griglia->item(k.riga, k.colonna)->text(), QString::number(prima));
        // In order: both axes are written.
        apri();
        k.box->clear();
        QTest::keyClicks(k.box, k.dentro);
        QTest::keyClick(k.box, Qt::Key_Return);
        ASSERT_TRUE(loop.runUntil([this] { return fermo() && !memoria.scritture.empty(); }, 5000));
        EXPECT_EQ(scritte(), (std::vector<std::uint8_t>{0xD2}));
        EXPECT_EQ(d2[k.campo].Valore, k.atteso);
        const Bytes& w = memoria.scritture[0];
        EXPECT_EQ(w.at(2 + 2 * std::size_t(k.campo)) + 256 * w.at(3 + 2 * std::size_t(k.campo)), int(k.atteso));
    }
}

TEST_F(PaginaTransitori, LaTemperaturaAriaCambiataLoDiceAccantoAllaCasella)
{
    apro();
    if (HasFatalFailure())
        return;
    ASSERT_EQ(ImmagineParametri.TempAriaOL.ValoreLetto, 0);
    EXPECT_TRUE(pagina->SegnalaTAria->text().isEmpty());
    pagina->AbilTAria->setEnabled(true); // as with the intake air known in the RVM edition
    pagina->AbilTAria->click();
    EXPECT_EQ(pagina->SegnalaTAria->text(), testo("TranRil", "SEGNALATARIA.1"));
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && !memoria.scritture.empty(); }, 5000));
    ASSERT_EQ(scritte(), (std::vector<std::uint8_t>{0xDB}));
    EXPECT_EQ(memoria.scritture[0].at(34) & 3, 3) << "strategy and air temperature on";
    pagina->AbilTAria->click();
    EXPECT_TRUE(pagina->SegnalaTAria->text().isEmpty()) << "back to what the ECU had";
}

// A return-to-petrol value out of its range is refused as it is left: marked,
// told, neither stored nor dragged into the other threshold, nothing written.
TEST_F(PaginaTransitori, RitornoUnValoreFuoriLimitiNonSiMemorizzaNeSiCopia)
{
    apro();
    if (HasFatalFailure())
        return;
    auto& c9 = ImmagineParametri.C9;
    const double gasBenzina = c9[0].Valore, benzinaGas = c9[1].Valore;
    const QString testoBenzinaGas = pagina->DatoRComm[1]->text();
    rispondo(0);
    scrivo(pagina->DatoRComm[0], "99999");
    loop.advance(1000);
    EXPECT_EQ(domande, QStringList{testo("TranRil", "FUORI_LIMITI").arg("99999", "0", "3000")});
    EXPECT_EQ(c9[0].Valore, gasBenzina);
    EXPECT_EQ(c9[1].Valore, benzinaGas) << "a refused value is not copied";
    EXPECT_EQ(pagina->DatoRComm[1]->text(), testoBenzinaGas);
    EXPECT_EQ(pagina->DatoRComm[0]->palette().color(QPalette::Base), QColor(255, 0, 0));
    EXPECT_EQ(pagina->Cartelle->currentIndex(), 0);
    EXPECT_TRUE(memoria.scritture.empty());

    // A value in range goes out, the other threshold with it once the fitter agrees.
    rispondo(Si);
    scrivo(pagina->DatoRComm[0], "2900");
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && !memoria.scritture.empty(); }, 5000));
    const Bytes& w = memoria.scritture[0];
    ASSERT_GE(w.size(), 4u);
    EXPECT_EQ(Bytes(w.begin(), w.begin() + 4), (Bytes{0x3B, 0xC9, 0x54, 0x0B}));
    EXPECT_EQ(pagina->DatoRComm[0]->palette().color(QPalette::Base), QColor(255, 255, 255));
}

// Dragging the cold-start tip-in slider over several positions is one action:
// the display follows it, and block D7 goes once, at the release.
TEST_F(PaginaTransitori, UnTrascinamentoDelCursoreScriveIlBloccoUnaVolta)
{
    apro();
    if (HasFatalFailure())
        return;
    pagina->Cartelle->setCurrentIndex(1);
    QSlider* s = pagina->X_Film_TipIN;
    s->setSliderDown(true);
    for (int v : {-100, -200, -300})
        s->setValue(v);
    EXPECT_EQ(pagina->DatoF[0]->text(), "30") << "the display follows the drag";
    loop.advance(300);
    EXPECT_TRUE(memoria.scritture.empty()) << "nothing while dragging";
    s->setSliderDown(false);
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && !memoria.scritture.empty(); }, 5000));
    loop.advance(1000);
    ASSERT_EQ(scritte(), (std::vector<std::uint8_t>{0xD7})) << "one action, one write";
    const Bytes& w = memoria.scritture[0];
    EXPECT_EQ(Bytes(w.begin() + 8, w.begin() + 10), (Bytes{0xD4, 0xFE})) << "the position let go: -300";
}

// A refused value is told once: the focus leaving the box again (the page
// disabled while a write goes, Exit clicked, the question's box opening)
// tells nothing, and Exit then No gives the ECU back what was read on entry.
TEST_F(PaginaTransitori, DopoUnRifiutoEsciNoRiportaIValoriLettiSenzaAltriAvvisi)
{
    apro();
    if (HasFatalFailure())
        return;
    const Bytes c9 = *memoria.blocco(0xC9);
    pagina->Cartelle->setCurrentIndex(0);
    QLineEdit* c = pagina->DatoRComm[0];
    scrivo(c, "1100");
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && !memoria.scritture.empty(); }, 5000));
    ASSERT_EQ(scritte(), (std::vector<std::uint8_t>{0xC9}));
    memoria.scritture.clear();

    rispondo(0);
    scrivo(c, "3500");
    loop.advance(500);
    ASSERT_EQ(domande, QStringList{testo("TranRil", "FUORI_LIMITI").arg("3500", "0", "3000")});
    EXPECT_TRUE(memoria.scritture.empty());

    // The page disabled and enabled again, then the box left for Exit.
    QFocusEvent dentro(QEvent::FocusIn);
    QFocusEvent fuori(QEvent::FocusOut);
    pagina->abilito(false);
    QApplication::sendEvent(c, &fuori);
    pagina->abilito(true);
    QApplication::sendEvent(c, &dentro);
    QApplication::sendEvent(c, &fuori);
    loop.advance(500);
    ASSERT_EQ(domande.size(), 1) << "told once: " << domande.join(" | ").toStdString();

    rispondo({No});
    QTest::mouseClick(pagina->Esci, Qt::LeftButton);
    ASSERT_TRUE(loop.runUntil([this] { return chiusa(); }, 15000));
    EXPECT_EQ(domande, (QStringList{testo("TranRil", "FUORI_LIMITI").arg("3500", "0", "3000"),
                                    testo("SEGNALAZIONI", "SEGNALAZIONE_55")}));
    const std::vector<std::uint8_t> s = scritte();
    EXPECT_NE(std::find(s.begin(), s.end(), 0xD7), s.end()) << "the cold-start block is answered too";
    EXPECT_EQ(*memoria.blocco(0xC9), c9) << "the ECU holds the values read on entry again";
    loop.advance(3000);
    EXPECT_TRUE(CollegamentoAttivo());
    EXPECT_EQ(scritte(), s) << "nothing more goes once the page is closed";
}

// A box emptied, or holding pasted text, is refused with its reason and shows
// again the value the ECU holds, not a value refused before it; nothing goes.
TEST_F(PaginaTransitori, UnaCasellaSenzaNumeroMostraDiNuovoIlValoreTenuto)
{
    apro();
    if (HasFatalFailure())
        return;
    pagina->Cartelle->setCurrentIndex(0);
    QLineEdit* c = pagina->DatoRComm[0];
    const QString tenuto = c->text().trimmed();
    rispondo(0);
    scrivo(c, "3500");
    loop.advance(500);
    ASSERT_EQ(domande.size(), 1);
    for (const char* t : {"", "abc"}) {
        SCOPED_TRACE(t);
        domande.clear();
        rispondo(0);
        QFocusEvent dentro(QEvent::FocusIn);
        QApplication::sendEvent(c, &dentro);
        c->selectAll();
        c->insert(QString::fromLatin1(t)); // as a paste puts it, past the key filter
        QFocusEvent fuori(QEvent::FocusOut);
        QApplication::sendEvent(c, &fuori);
        loop.advance(500);
        EXPECT_EQ(domande, QStringList{testo("TranRil", "NON_NUMERO")});
        EXPECT_EQ(c->text().trimmed(), tenuto);
    }
    EXPECT_TRUE(memoria.scritture.empty());
}

// The open-loop box is the page's last stop before Exit: Return or Tab on it
// takes the keys on to Exit and writes the value typed, as on any other box.
// Only Exit clicked leaves the typing to the exit's own question.
TEST_F(PaginaTransitori, LUltimaCasellaPrimaDiEsciScriveIlValoreConInvioOTab)
{
    apro();
    if (HasFatalFailure())
        return;
    finestra->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(finestra.get()));
    pagina->Cartelle->setCurrentIndex(3);
    QLineEdit* c = pagina->DatoOL[0];
    struct Caso {
        const char* come;
        Qt::FocusReason perche;
        bool scrive;
    } casi[] = {{"Tab or Return", Qt::TabFocusReason, true}, {"Exit clicked", Qt::MouseFocusReason, false}};
    for (const Caso& k : casi) {
        SCOPED_TRACE(k.come);
        memoria.scritture.clear();
        c->setFocus(Qt::MouseFocusReason);
        c->selectAll();
        QTest::keyClicks(c, k.scrive ? QStringLiteral("60") : QStringLiteral("70"));
        pagina->Esci->setFocus(k.perche);
        loop.advance(1000);
        ASSERT_TRUE(loop.runUntil([] { return fermo(); }, 5000));
        EXPECT_EQ(!memoria.scritture.empty(), k.scrive) << "written: " << memoria.scritture.size();
        if (k.scrive)
            EXPECT_EQ(ImmagineParametri.PercentualeOL.Valore, 60);
    }
}

// Escape on an Advanced panel the fitter opened closes that panel alone,
// whichever of its controls holds the keys; the next Escape closes the page.
// The panels the RVM edition opens the page with (open loop's parameters, the
// return to petrol's Advanced) are the page as that edition draws it: one
// Escape there leaves the page, as anywhere else on it.
class UnEscUnPannello : public PaginaTransitori, public ::testing::WithParamInterface<bool> {};

TEST_P(UnEscUnPannello, ChiudeIlPannelloPoiLaPagina)
{
    const bool rvm = GetParam();
    avvioProgramma(modello("QKS"));
    if (HasFatalFailure())
        return;
    FlagEdizione.RVM = rvm;
    const auto aproPagina = [this] {
        QTest::keyClick(home, Qt::Key_F4, Qt::ShiftModifier);
        pagina = qobject_cast<TranRil*>(RegistroPagine::istanza().pagina(Pagina::TranRil));
        ASSERT_NE(pagina, nullptr);
        ASSERT_TRUE(loop.runUntil([this] { return fermo() && pagina->isEnabled() && IndiceLista(Lista::Lettura) == -1; }, 15000));
    };
    struct Caso {
        const char* nome;
        int scheda;
        QPushButton* apri;
        QWidget* pannello;
        QWidget* dentro; // a control of the panel with the keys
        QPushButton* chiudi;
    };
    // the cases on the page now open
    const auto casi = [this] {
        return std::vector<Caso>{
            {"open loop", 3, pagina->VisParametri, pagina->ParamOL, pagina->ParamOL, pagina->HideParametri},
            {"return to petrol", 0, pagina->AvanzateCO, pagina->AltroCO, pagina->DatoRC[1], pagina->AnnullaAltroCo},
            {"transients", 2, pagina->AvanzateTra, pagina->TransAltro, pagina->PercWinDP, pagina->AnnullaAltro},
        };
    };
    aproPagina();
    if (HasFatalFailure())
        return;
    if (rvm) {
        pagina->Cartelle->setCurrentIndex(3);
        EXPECT_TRUE(pagina->ParamOL->isVisible()) << "the RVM edition shows open loop's parameters from the start";
        for (std::size_t i = 0; i < casi().size(); ++i) {
            const Caso c = casi()[i];
            SCOPED_TRACE(std::string(c.nome) + ", shown from the start");
            pagina->Cartelle->setCurrentIndex(c.scheda);
            if (!c.pannello->isVisible())
                continue; // one the edition does not open with
            c.dentro->setFocus();
            QTest::keyClick(c.dentro, Qt::Key_Escape);
            ASSERT_TRUE(loop.runUntil([this] { return chiusa(); }, 5000)) << "one Escape leaves the page";
            loop.advance(500);
            aproPagina();
            if (HasFatalFailure())
                return;
        }
    }
    for (const Caso& c : casi()) {
        SCOPED_TRACE(c.nome);
        if (c.scheda == 2 && !rvm)
            continue; // the transients' panel is the RVM's
        pagina->Cartelle->setCurrentIndex(c.scheda);
        // a panel the edition opens with is part of the page: closed first, then opened by hand
        if (c.pannello->isVisible())
            c.chiudi->click();
        ASSERT_FALSE(c.pannello->isVisible());
        ASSERT_TRUE(c.apri->isVisible());
        c.apri->click();
        ASSERT_TRUE(c.pannello->isVisible());
        c.dentro->setFocus();
        QTest::keyClick(c.dentro, Qt::Key_Escape);
        loop.advance(100);
        ASSERT_FALSE(chiusa()) << "the page stays";
        EXPECT_FALSE(c.pannello->isVisible()) << "its panel closes";
    }
    QTest::keyClick(pagina, Qt::Key_Escape);
    EXPECT_TRUE(loop.runUntil([this] { return chiusa(); }, 5000)) << "then the page closes";
}

INSTANTIATE_TEST_SUITE_P(Edizioni, UnEscUnPannello, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return std::string(i.param ? "RVM" : "STD"); });

// Open loop's Advanced and Hide stand in one place, one shown at a time: Space
// on the one shown leaves the keys on the other, now in its place, not on the
// petrol-quantity box that follows them.
class AvanzateENascondi : public PaginaTransitori, public ::testing::WithParamInterface<bool> {};

TEST_P(AvanzateENascondi, ITastiRestanoSulPulsanteAlSuoPosto)
{
    const bool rvm = GetParam();
    avvioProgramma(modello("QKS"));
    if (HasFatalFailure())
        return;
    FlagEdizione.RVM = rvm;
    QTest::keyClick(home, Qt::Key_F4, Qt::ShiftModifier);
    pagina = qobject_cast<TranRil*>(RegistroPagine::istanza().pagina(Pagina::TranRil));
    ASSERT_NE(pagina, nullptr);
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && pagina->isEnabled() && IndiceLista(Lista::Lettura) == -1; }, 15000));
    // an active window, as the fitter's: Qt hands on the keys of a hidden control only there
    finestra->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(finestra.get()));
    pagina->Cartelle->setCurrentIndex(schedatr::OpenLoop);
    const auto fuoco = [] { return QApplication::focusWidget(); };
    // the RVM edition opens with the parameters shown, Hide in the place
    QPushButton* primo = rvm ? pagina->HideParametri : pagina->VisParametri;
    QPushButton* secondo = rvm ? pagina->VisParametri : pagina->HideParametri;
    ASSERT_TRUE(primo->isVisible());
    ASSERT_FALSE(secondo->isVisible());
    primo->setFocus();
    ASSERT_EQ(fuoco(), primo);
    for (QPushButton* atteso : {secondo, primo, secondo}) {
        SCOPED_TRACE(atteso->objectName().toStdString());
        QTest::keyClick(fuoco(), Qt::Key_Space);
        loop.advance(100);
        ASSERT_TRUE(atteso->isVisible());
        EXPECT_EQ(fuoco(), atteso) << "keys on " << (fuoco() ? fuoco()->objectName().toStdString() : "nothing");
        EXPECT_NE(fuoco(), pagina->DatoOL[0]);
        if (fuoco() != atteso)
            atteso->setFocus();
    }
    EXPECT_EQ(pagina->ParamOL->isVisible(), !rvm) << "three presses leave the parameters the other way";
}

INSTANTIATE_TEST_SUITE_P(Edizioni, AvanzateENascondi, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return std::string(i.param ? "RVM" : "STD"); });

} // namespace
} // namespace gasecu::test
