// The changeover page in the whole program, opened from the home menu's tuning
// function, against the simulated ECU's blocks C3, D3 and A7.
#include "app/reset.h"
#include "link/core/prova.h"
#include "params/changeover_switch.h"
#include "tests/support/message_answers.h"
#include "tests/app/program_fixture.h"

#include "link/request.h"
#include "link/scheduler.h"
#include "live/requested_channels.h"
#include "mapfiles/map_image.h"
#include "pages/changeover/changeover_page.h"
#include "params/channels.h"
#include "params/records.h"
#include "platform/files.h"
#include "shell/editions.h"
#include "shell/language.h"
#include "shell/menu_state.h"
#include "sim/ecu_memory.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

namespace gasecu::test {
namespace {

// Raw rows of a C3 block every check passes.
const std::vector<int> RigheGrezze = {10,  548, 566, 300, 150,  1000, 4000, 1000, 25, 50, 50,  10,   500,
                                      740, 3000, 1500, 800, 519, 100, 250,  512,  125, 256, 0x24, 5000, 1500};

Bytes Blocco(const std::vector<int>& righe)
{
    Bytes b;
    for (int v : righe) {
        b.push_back(std::uint8_t(v & 0xFF));
        b.push_back(std::uint8_t((v >> 8) & 0xFF));
    }
    return b;
}

class PaginaCommutazione : public Programma, public RisposteMessaggi {
protected:
    void apro(bool vsr, std::vector<int> righe = RigheGrezze)
    {
        avvio(modello("QKS"));
        if (HasFatalFailure())
            return;
        FlagEdizione.WN = true; // the edition with the overlap frame
        memoria.impostoBlocco(0xC3, Blocco(righe));
        memoria.installo(*ecu);
        QTest::keyClick(home, Qt::Key_F2);
        ASSERT_TRUE(loop.runUntil([] { return fermo() && !ConfigurazioneCentralina.TipoCentralina.isEmpty(); }, 8000));
        // The ECU type's VSR flag comes from the sensor database.
        ConfigurazioneCentralina.VSR = vsr;
        ASSERT_TRUE(writeFileWhole(PercorsoImmagineMappa(), CreoImmagineMappa(std::vector<std::uint16_t>(4000, 0))));
        MappeLette = true;
        ecu->requests.clear();
        // Option 4 of the tuning function.
        QTest::keyClick(home, Qt::Key_F5, Qt::ShiftModifier);
        pagina = dynamic_cast<Commutazione*>(RegistroPagine::istanza().pagina(Pagina::Commutazione));
        ASSERT_NE(pagina, nullptr) << "the home menu opens the changeover page";
        ASSERT_TRUE(loop.runUntil([this] { return fermo() && pagina->isEnabled() && IndiceLista(Lista::Lettura) == -1; }, 8000));
    }
    static bool fermo()
    {
        return CollegamentoAttivo() && prova::RichiestaSingola().Messaggio.empty() && CodiceRichiesta == -1
            && PossoInviare();
    }
    std::vector<Bytes> scritture() const
    {
        std::vector<Bytes> v;
        for (const Bytes& r : ecu->requests)
            if (!r.empty() && r[0] == 0x3B)
                v.push_back(r);
        return v;
    }
    // The user types into a field and leaves it.
    void scrivo(int riga, const QString& t)
    {
        QLineEdit* c = pagina->DatoComm[riga];
        QFocusEvent dentro(QEvent::FocusIn);
        QApplication::sendEvent(c, &dentro);
        c->selectAll();
        c->insert(t); // as typed
        QFocusEvent fuori(QEvent::FocusOut);
        QApplication::sendEvent(c, &fuori);
    }
    bool chiusa() const { return !RegistroPagine::istanza().caricata(Pagina::Commutazione); }
    static Bytes C3(std::vector<int> righe)
    {
        Bytes m{0x3B, 0xC3};
        const Bytes b = Blocco(righe);
        m.insert(m.end(), b.begin(), b.end());
        return m;
    }

    sim::MemoriaEcu memoria;
    Commutazione* pagina = nullptr;
    static constexpr int Si = 0, No = 1, Annulla = 2;
};

TEST_F(PaginaCommutazione, SiApreLeggendoC3ED3EMostraIValori)
{
    apro(true);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(CodicePagina, 17);
    ASSERT_GE(ecu->requests.size(), 2u);
    EXPECT_EQ(ecu->requests[0], (Bytes{0x21, 0xC3}));
    EXPECT_EQ(ecu->requests[1], (Bytes{0x21, 0xD3}));
    EXPECT_EQ(pagina->DatoComm[1]->text(), "20.3");
    EXPECT_EQ(pagina->DatoComm[17]->text(), "-10.0");
    EXPECT_EQ(pagina->DatoComm[19]->text(), "2");
    EXPECT_EQ(pagina->sldPercBG->value(), 50);
    EXPECT_TRUE(pagina->chkLedRedMezzoLitro->isChecked());
    EXPECT_TRUE(pagina->chkLedRedSempre->isChecked());
    EXPECT_EQ(ImmagineParametri.IndiceMassimoCommutazione, 25);
    EXPECT_FALSE(pagina->BoxCom[2]->isHidden()) << "the overlap frame in this edition";
    EXPECT_TRUE(pagina->BoxCommPotenza->isEnabledTo(pagina->BoxCom[1]));
    EXPECT_EQ(pagina->LabComm[0]->text(), "Injector pulses before changeover");
    EXPECT_TRUE(scritture().empty()) << "opening writes nothing";
}

// The pause between C3's answer and the request of D3 is a step of the loop:
// the handler returns at once, nothing goes out during it, and D3 follows
// when it ends, P3 after the answer as before.
TEST_F(PaginaCommutazione, LaPausaTraC3ED3CorreSulCicloENonNelGestore)
{
    avvio(modello("QKS"));
    if (HasFatalFailure())
        return;
    memoria.impostoBlocco(0xC3, Blocco(RigheGrezze));
    memoria.installo(*ecu);
    QTest::keyClick(home, Qt::Key_F2);
    ASSERT_TRUE(loop.runUntil([] { return fermo() && !ConfigurazioneCentralina.TipoCentralina.isEmpty(); }, 8000));
    ConfigurazioneCentralina.VSR = true;
    ASSERT_TRUE(writeFileWhole(PercorsoImmagineMappa(), CreoImmagineMappa(std::vector<std::uint16_t>(4000, 0))));
    MappeLette = true;
    // P3 of a link settings file that asks for one (the default is none)
    struct P3 {
        P3() { ImpostoPausaMessaggi(0.03f); }
        ~P3() { ImpostoPausaMessaggi(0); }
    } p3;
    ecu->requests.clear();
    QTest::keyClick(home, Qt::Key_F5, Qt::ShiftModifier);
    ASSERT_TRUE(loop.runUntil([] { return PausaInCorso(); }, 8000)) << "C3's answer starts a pause on the loop";
    const std::int64_t inizio = loop.monotonicMicros();
    ASSERT_EQ(ecu->requests.size(), 1u);
    EXPECT_EQ(ecu->requests[0], (Bytes{0x21, 0xC3}));
    ASSERT_TRUE(loop.runUntil([] { return !PausaInCorso(); }, 2000));
    EXPECT_EQ(loop.monotonicMicros() - inizio, std::llround(Parametri5Baud().MsgSuccessivi * 1e6));
    EXPECT_EQ(ecu->requests.size(), 1u) << "nothing was sent during the pause";
    ASSERT_TRUE(loop.runUntil([this] { return ecu->requests.size() >= 2; }, 2000));
    EXPECT_EQ(ecu->requests[1], (Bytes{0x21, 0xD3}));
    pagina = dynamic_cast<Commutazione*>(RegistroPagine::istanza().pagina(Pagina::Commutazione));
    ASSERT_NE(pagina, nullptr);
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && pagina->isEnabled() && IndiceLista(Lista::Lettura) == -1; }, 8000));
    EXPECT_EQ(pagina->DatoComm[1]->text(), "20.3");
}

TEST_F(PaginaCommutazione, UnaModificaAccettataScriveC3EPoiD3)
{
    apro(true);
    if (HasFatalFailure())
        return;
    ecu->requests.clear();
    scrivo(0, "15");
    ASSERT_TRUE(loop.runUntil([] { return fermo(); }, 3000));
    std::vector<int> attese = RigheGrezze;
    attese[0] = 15;
    const auto w = scritture();
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0], C3(attese));
    EXPECT_EQ(w[1].at(1), 0xD3);
    EXPECT_EQ(w[1].size(), 34u);
    // The same number again writes nothing.
    ecu->requests.clear();
    scrivo(0, "15");
    loop.advance(500);
    EXPECT_TRUE(scritture().empty());
}

TEST_F(PaginaCommutazione, SenzaVSRSoloC3EIlCursoreDellaSovrapposizioneScriveLaQuota)
{
    apro(false);
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(pagina->fraCompensazione->isHidden());
    ecu->requests.clear();
    pagina->sldPercBG->setValue(40);
    ASSERT_TRUE(loop.runUntil([] { return fermo(); }, 3000));
    EXPECT_EQ(pagina->DatoComm[20]->text(), " 40");
    std::vector<int> attese = RigheGrezze;
    attese[20] = 410;
    EXPECT_EQ(scritture(), (std::vector<Bytes>{C3(attese)}));
    // Typing beyond the range: the maximum, and the slider follows.
    ecu->requests.clear();
    scrivo(19, "95");
    ASSERT_TRUE(loop.runUntil([] { return fermo(); }, 3000));
    EXPECT_EQ(pagina->DatoComm[19]->text(), "10");
    EXPECT_EQ(pagina->sldTempoBG->value(), 10);
    attese[19] = 1250;
    EXPECT_EQ(scritture(), (std::vector<Bytes>{C3(attese)}));
}

// A row takes every number of its range, both ends too, and refuses the first
// one past either end, naming the range.
TEST_F(PaginaCommutazione, UnaRigaPrendeIlSuoIntervalloEstremiCompresiENullAltro)
{
    apro(false);
    if (HasFatalFailure())
        return;
    const struct {
        int riga;
        const char* scritto;
        const char *minimo, *massimo; // the range named when refused; null: taken
    } casi[] = {{18, "200", "50", "199"}, {18, "199", nullptr, nullptr}, {18, "49", "50", "199"}, {18, "50", nullptr, nullptr},
                {0, "31", "0", "30"},     {0, "30", nullptr, nullptr}};
    rispondo(std::vector<int>(8, 0));
    for (const auto& c : casi) {
        SCOPED_TRACE(std::to_string(c.riga) + ": " + c.scritto);
        const qsizetype prima = domande.size();
        ecu->requests.clear();
        scrivo(c.riga, c.scritto);
        ASSERT_TRUE(loop.runUntil([] { return fermo(); }, 3000));
        if (c.minimo) {
            ASSERT_EQ(domande.size(), prima + 1);
            EXPECT_EQ(domande.back(), LeggoTestoLingua("Commutazione", "FUORI_LIMITI").arg(c.scritto, c.minimo, c.massimo));
            EXPECT_TRUE(scritture().empty());
        } else {
            EXPECT_EQ(domande.size(), prima);
            EXPECT_EQ(scritture().size(), 1u);
        }
    }
}

// A box left by Tab with a value refused: once the message is read the keys
// are on the box marked in red, not on the one Tab was going to; the box put
// right, Tab goes on.
TEST_F(PaginaCommutazione, UnValoreRifiutatoRiportaITastiSullaCasellaRossa)
{
    apro(true);
    if (HasFatalFailure())
        return;
    finestra->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(finestra.get()));
    auto nome = [] { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing"; };
    // types into the box with the keys and leaves it by Tab
    auto scrivoETab = [&](const char* t) {
        QWidget* campo = QApplication::focusWidget();
        ASSERT_TRUE(qobject_cast<QLineEdit*>(campo)) << "keys on " << nome();
        static_cast<QLineEdit*>(campo)->selectAll();
        QTest::keyClicks(campo, QString::fromLatin1(t));
        QTest::keyClick(campo, Qt::Key_Tab);
        ASSERT_TRUE(loop.runUntil([this] { return fermo() && risposte.empty() && !QApplication::activeModalWidget(); }, 3000));
        QCoreApplication::processEvents(); // the window below the message takes the keys back
    };
    const struct {
        const char* nome;
        int riga;
        const char* scritto;
        int rossa; // the box marked, which gets the keys
        const char* corretto; // typed there to put it right
    } casi[] = {{"out of range", 0, "99", 0, "12"}, {"hot below cold", 2, "15", 1, "10"}};
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        pagina->DatoComm[c.riga]->setFocus();
        rispondo(0);
        scrivoETab(c.scritto);
        if (HasFatalFailure())
            return;
        EXPECT_TRUE(pagina->DatoComm[c.rossa]->property("rosso").toBool());
        EXPECT_EQ(QApplication::focusWidget(), pagina->DatoComm[c.rossa]) << "keys on " << nome();
        scrivoETab(c.corretto);
        if (HasFatalFailure())
            return;
        EXPECT_FALSE(pagina->DatoComm[c.rossa]->property("rosso").toBool());
        EXPECT_NE(QApplication::focusWidget(), pagina->DatoComm[c.rossa]) << "Tab goes on";
    }
}

TEST_F(PaginaCommutazione, TemperatureFuoriOrdineSonoRifiutateSenzaScrivere)
{
    apro(false);
    if (HasFatalFailure())
        return;
    ecu->requests.clear();
    rispondo({0, 0}); // each refusal's box, with OK
    scrivo(1, "40"); // above the hot one read
    scrivo(2, "35"); // still below the cold one
    loop.advance(500);
    EXPECT_TRUE(scritture().empty());
    EXPECT_TRUE(pagina->DatoComm[1]->property("rosso").toBool());
    // the edit refused says why at once, naming both temperatures, and the red field keeps the reason
    const QString perche = LeggoTestoLingua("Commutazione", "ORDINE_TEMPERATURE").arg("35.0", "40.0");
    ASSERT_EQ(domande.size(), 2);
    EXPECT_EQ(domande[1], perche);
    EXPECT_EQ(pagina->DatoComm[1]->toolTip(), perche);
    EXPECT_EQ(ImmagineParametri.TabellaCommutazione[2].Valore, 35) << "the value stays in the table";
}

TEST_F(PaginaCommutazione, UnBloccoCortoNascondeLaSovrapposizioneEScriveDicianoveRighe)
{
    apro(false, std::vector<int>(RigheGrezze.begin(), RigheGrezze.begin() + 19));
    if (HasFatalFailure())
        return;
    EXPECT_EQ(ImmagineParametri.IndiceMassimoCommutazione, 18);
    EXPECT_TRUE(pagina->BoxCom[2]->isHidden());
    EXPECT_FALSE(pagina->BoxCommPotenza->isEnabledTo(pagina->BoxCom[1]));
    ecu->requests.clear();
    scrivo(0, "11");
    ASSERT_TRUE(loop.runUntil([] { return fermo(); }, 3000));
    std::vector<int> attese(RigheGrezze.begin(), RigheGrezze.begin() + 19);
    attese[0] = 11;
    EXPECT_EQ(scritture(), (std::vector<Bytes>{C3(attese)}));
}

TEST_F(PaginaCommutazione, UscireSenzaTenereRiscriveIValoriLettiEChiude)
{
    apro(true);
    if (HasFatalFailure())
        return;
    scrivo(5, "1200");
    ASSERT_TRUE(loop.runUntil([] { return fermo(); }, 3000));
    ecu->requests.clear();
    rispondo(No);
    pagina->Esci->click();
    ASSERT_TRUE(loop.runUntil([this] { return chiusa(); }, 5000));
    const auto w = scritture();
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0], C3(RigheGrezze)) << "the values read at entry";
    EXPECT_EQ(w[1].at(1), 0xD3);
    EXPECT_EQ(LeggoRecordMappa(PercorsoImmagineMappa(), 206), 0) << "the map image keeps what it had";
}

TEST_F(PaginaCommutazione, UscireTenendoSalvaNellImmagineEChiude)
{
    apro(true);
    if (HasFatalFailure())
        return;
    scrivo(5, "1200");
    ASSERT_TRUE(loop.runUntil([] { return fermo(); }, 3000));
    ecu->requests.clear();
    rispondo(Si);
    pagina->Esci->click();
    ASSERT_TRUE(loop.runUntil([this] { return chiusa(); }, 5000));
    EXPECT_TRUE(scritture().empty());
    EXPECT_EQ(LeggoRecordMappa(PercorsoImmagineMappa(), 206), 1200);
    EXPECT_EQ(LeggoRecordMappa(PercorsoImmagineMappa(), 202), 548);
    EXPECT_EQ(LeggoRecordMappa(PercorsoImmagineMappa(), 383), 250);
    EXPECT_TRUE(StatoMenu.MappeDaSalvare);
}

TEST_F(PaginaCommutazione, AnnullaNellaVistaAvanzataRestituisceIValoriAncheAllaCentralina)
{
    apro(false);
    if (HasFatalFailure())
        return;
    pagina->Avanzate->click();
    ASSERT_TRUE(pagina->avanzata());
    scrivo(10, "20");
    ASSERT_TRUE(loop.runUntil([] { return fermo(); }, 3000));
    std::vector<int> modificate = RigheGrezze;
    modificate[10] = 100;
    ASSERT_EQ(scritture().back(), C3(modificate));
    ecu->requests.clear();
    pagina->TastoAnnullaR->click();
    ASSERT_TRUE(loop.runUntil([] { return fermo(); }, 3000));
    EXPECT_FALSE(pagina->avanzata());
    EXPECT_EQ(pagina->DatoComm[10]->text(), "10");
    EXPECT_EQ(scritture(), (std::vector<Bytes>{C3(RigheGrezze)}));
    // Nothing left to keep: the exit closes without asking.
    pagina->Esci->click();
    EXPECT_TRUE(loop.runUntil([this] { return chiusa(); }, 3000));
}

TEST_F(PaginaCommutazione, IlCommutatoreMandaIlComandoInversoAllaPosizione)
{
    apro(false);
    if (HasFatalFailure())
        return;
    pagina->clickCommutatore();
    EXPECT_EQ(StatoComandoCommutazione(), ComandoCommutazione::Nessuno) << "no state read yet";
    memoria.impostoBlocco(0xA7, Bytes{5, 1, 0, 0, 0, 0, 0});
    ASSERT_TRUE(loop.runUntil(
        [] { return Campione[0].ValoreCanale[std::size_t(MappaPosizioniCanali[can::STATOCOM])].trimmed() == "1"; },
        3000));
    ecu->requests.clear();
    pagina->clickCommutatore();
    ASSERT_TRUE(loop.runUntil([this] { return !scritture().empty() && StatoComandoCommutazione() == ComandoCommutazione::Nessuno; }, 3000));
    EXPECT_EQ(scritture(), (std::vector<Bytes>{{0x3B, 0xCE, 0x00}}));
}

// A reply lost while a changeover command waits cancels the command: once the
// link is up again nothing is switched, and the page stays open and usable.
TEST_F(PaginaCommutazione, UnaRispostaPersaAnnullaIlComandoInAttesa)
{
    apro(false);
    if (HasFatalFailure())
        return;
    memoria.impostoBlocco(0xA7, Bytes{5, 1, 0, 0, 0, 0, 0});
    ASSERT_TRUE(loop.runUntil(
        [] { return Campione[0].ValoreCanale[std::size_t(MappaPosizioniCanali[can::STATOCOM])].trimmed() == "1"; },
        3000));
    ASSERT_TRUE(loop.runUntil([] { return fermo(); }, 3000));
    ecu->requests.clear();
    ecu->queueFault(sim::Fault(sim::Fault::Silence));
    pagina->clickCommutatore();
    ASSERT_NE(StatoComandoCommutazione(), ComandoCommutazione::Nessuno) << "the command waits for the next reply";
    ASSERT_TRUE(loop.runUntil([] { return !CollegamentoAttivo(); }, 5000)) << "the time-out drops the link";
    EXPECT_EQ(StatoComandoCommutazione(), ComandoCommutazione::Nessuno);
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && pagina->isEnabled(); }, 8000)) << "the link comes up again";
    loop.advance(2000);
    EXPECT_TRUE(scritture().empty()) << "nothing switched";
    EXPECT_FALSE(chiusa());
    EXPECT_TRUE(pagina->isEnabled());
}

// The line is cut while the page is open: the page takes no edit until the
// link is back, the status line never says "connected" meanwhile (nor while
// the link-lost page is shown, nor while an ECU that answers the wake-up stays
// silent on its identification), and once the link is up the page is the
// fitter's again and writes what he types.
TEST_F(PaginaCommutazione, ColCollegamentoGiuLaPaginaNonPrendeModifiche)
{
    apro(false);
    if (HasFatalFailure())
        return;
    QString collegatoSenzaLinea;
    const QString collegato = LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("SEGNALAZIONE_6"));
    ASSERT_FALSE(collegato.isEmpty());
    auto stato = [this] { return finestra->testoStato(FinestraPrincipale::Campo::Segnalazione); };
    ASSERT_TRUE(stato().startsWith(collegato));
    bool riscrivibile = false, perdita = false;
    // Watched at every step of the loop.
    auto sorveglio = [&](const std::function<bool()>& fine) {
        return [&, fine] {
            if (!CollegamentoAttivo() && stato().startsWith(collegato) && collegatoSenzaLinea.isEmpty())
                collegatoSenzaLinea = stato();
            if (!CollegamentoAttivo() && !PerditaConfermata()
                && pagina->DatoComm[0]->isEnabled())
                riscrivibile = true;
            perdita = perdita || RegistroPagine::istanza().caricata(Pagina::OutAgganci);
            return fine();
        };
    };
    // cut while an edit's write is on its way: its acknowledgement is lost
    scrivo(0, "15");
    ASSERT_TRUE(loop.runUntil([] { return CodiceRichiesta == 402; }, 3000));
    line.setPeerDropRate(1.0);
    ASSERT_TRUE(loop.runUntil(sorveglio([] { return !CollegamentoAttivo(); }), 5000));
    ecu->requests.clear();
    // the wake-up and TesterPresent are answered again, the identification never
    line.setPeerDropRate(0);
    const sim::SimEcu::Service muta = [](sim::SimEcu&, const Bytes&) -> std::optional<Bytes> { return std::nullopt; };
    ecu->setService(0x1A, muta);
    ecu->setService(0x1A, 0x80, muta);
    loop.runUntil(sorveglio([] { return false; }), 25000);
    EXPECT_TRUE(perdita) << "the link-lost page opened";
    EXPECT_TRUE(collegatoSenzaLinea.isEmpty()) << collegatoSenzaLinea.toStdString();
    EXPECT_FALSE(riscrivibile) << "the page took edits with the link down";
    EXPECT_TRUE(scritture().empty());
    // the ECU answers in full again
    sim::InstallModel(*ecu, modello("QKS"));
    memoria.installo(*ecu);
    ASSERT_TRUE(loop.runUntil(sorveglio([this] { return fermo() && pagina->isEnabled() && IndiceLista(Lista::Lettura) == -1; }),
                              20000));
    EXPECT_TRUE(collegatoSenzaLinea.isEmpty()) << collegatoSenzaLinea.toStdString();
    EXPECT_FALSE(RegistroPagine::istanza().caricata(Pagina::OutAgganci));
    EXPECT_TRUE(stato().startsWith(collegato));
    EXPECT_EQ(pagina->DatoComm[0]->text(), "15") << "read again from the ECU";
    ecu->requests.clear();
    scrivo(0, "16");
    ASSERT_TRUE(loop.runUntil([] { return fermo(); }, 3000));
    std::vector<int> attese = RigheGrezze;
    attese[0] = 16;
    ASSERT_FALSE(scritture().empty());
    EXPECT_EQ(scritture()[0], C3(attese));
}

// An edit whose acknowledgement was lost with the link stays an edit once the
// link is back and the page has read the ECU again: leaving asks; Yes keeps
// what the ECU holds in the map image, No gives the ECU back the entry values.
TEST_F(PaginaCommutazione, UnaModificaLaCuiConfermaSiPerdeColCollegamentoRestaUnaModifica)
{
    struct Caso {
        int risposta;
        int record206;
        bool riscrittura;
    };
    const Caso casi[] = {{Si, 1200, false}, {No, 0, true}};
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.risposta);
        apro(true);
        if (HasFatalFailure())
            return;
        scrivo(5, "1200");
        ASSERT_TRUE(loop.runUntil([] { return CodiceRichiesta == 402; }, 3000));
        line.setPeerDropRate(1.0); // the ECU takes the write, its answer is lost
        ASSERT_TRUE(loop.runUntil([] { return !CollegamentoAttivo(); }, 5000));
        line.setPeerDropRate(0);
        ASSERT_TRUE(loop.runUntil([this] { return fermo() && pagina->isEnabled() && IndiceLista(Lista::Lettura) == -1; }, 20000));
        loop.advance(1000);
        EXPECT_EQ(pagina->DatoComm[5]->text(), "1200") << "read again from the ECU";
        ecu->requests.clear();
        domande.clear();
        rispondo(c.risposta);
        pagina->Esci->click();
        ASSERT_TRUE(loop.runUntil([this] { return chiusa(); }, 5000));
        EXPECT_EQ(domande.size(), 1) << "leaving asks whether to keep the change";
        EXPECT_EQ(LeggoRecordMappa(PercorsoImmagineMappa(), 206), c.record206);
        const auto w = scritture();
        if (c.riscrittura) {
            ASSERT_FALSE(w.empty());
            EXPECT_EQ(w[0], C3(RigheGrezze)) << "the values read at entry";
        } else {
            EXPECT_TRUE(w.empty());
        }
        if (&c != &casi[std::size(casi) - 1]) {
            TearDown(); // the next case on a program started afresh
            esito = {};
        }
    }
}

// Once the fitter has closed the link-lost page he has been told: the page is
// his again, so that he can leave it while the ECU stays silent.
TEST_F(PaginaCommutazione, DopoLAvvisoDiCollegamentoPersoLaPaginaSiPuoLasciare)
{
    apro(false);
    if (HasFatalFailure())
        return;
    line.setPeerDropRate(1.0);
    ASSERT_TRUE(loop.runUntil([] { return RegistroPagine::istanza().caricata(Pagina::OutAgganci); }, 30000));
    EXPECT_FALSE(pagina->isEnabled());
    auto* avviso = RegistroPagine::istanza().pagina(Pagina::OutAgganci);
    ASSERT_NE(avviso, nullptr);
    QTest::keyClick(avviso, Qt::Key_Return);
    ASSERT_TRUE(loop.runUntil([] { return !RegistroPagine::istanza().caricata(Pagina::OutAgganci); }, 1000));
    loop.advance(3000);
    EXPECT_TRUE(pagina->isEnabled()) << "the time-outs that follow leave it to the fitter";
    EXPECT_FALSE(CollegamentoAttivo());
}

TEST_F(PaginaCommutazione, LaCompensazioneNonPortaConSeUnaRigaRifiutata)
{
    apro(true);
    if (HasFatalFailure())
        return;
    ecu->requests.clear();
    rispondo(0);
    scrivo(0, "99"); // beyond 30 pulses: refused, kept red in the table
    ASSERT_TRUE(pagina->DatoComm[0]->property("rosso").toBool());
    pagina->clickAvanzate();
    pagina->chkCompGas->click();
    EXPECT_TRUE(pagina->DatoVSR[0]->isEnabled());
    QLineEdit* dc = pagina->DatoVSR[0];
    QFocusEvent dentro(QEvent::FocusIn);
    QApplication::sendEvent(dc, &dentro);
    dc->selectAll();
    dc->insert("50");
    rispondo(0);
    QFocusEvent fuori(QEvent::FocusOut);
    QApplication::sendEvent(dc, &fuori);
    loop.advance(500);
    EXPECT_TRUE(scritture().empty()) << "the refused row would travel in the block";
    ASSERT_EQ(domande.size(), 2);
    EXPECT_EQ(domande[1], domande[0]) << "the compensation is held by the pulses' refusal, and says so";
    EXPECT_TRUE(pagina->avanzata()) << "an edit's check does not switch views";
    EXPECT_EQ(ImmagineParametri.D3[9].Valore, 50);
    pagina->clickOK();
    ASSERT_FALSE(pagina->avanzata());

    scrivo(0, "12");
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && scritture().size() == 2; }, 3000));
    const auto w = scritture();
    EXPECT_EQ(w[0].at(2), 12);
    ASSERT_EQ(w[1].size(), 34u);
    EXPECT_EQ(w[1][2], 0x80) << "compensation on";
    EXPECT_EQ(w[1][2 + 18], 64) << "50 % as 64/128";
}

// The OK of the advanced view refuses a petrol-to-gas window whose minimum
// RPM is not below its maximum, with the reason, not only the page's exit;
// nothing is written. A right window closes the view.
TEST_F(PaginaCommutazione, LOKDellaVistaAvanzataRifiutaIGiriMinimiSopraIMassimi)
{
    apro(false);
    if (HasFatalFailure())
        return;
    pagina->Avanzate->click();
    ASSERT_TRUE(pagina->avanzata());
    ASSERT_EQ(pagina->DatoComm[6]->text().trimmed(), "4000");
    rispondo(0);
    scrivo(5, "4500");
    loop.advance(1000);
    EXPECT_TRUE(scritture().empty()) << "the page's check already holds the write";
    rispondo(0);
    pagina->TastoOKR->click();
    EXPECT_TRUE(pagina->avanzata()) << "the view stays open";
    const QString giri = LeggoTestoLingua("Commutazione", "ORDINE_GIRI").arg("4500", "4000");
    EXPECT_EQ(domande, (QStringList{giri, giri})) << "told on leaving the box, and again by OK";
    EXPECT_EQ(pagina->DatoComm[5]->property("rosso").toBool(), true);
    // Out of range is told too.
    rispondo(0);
    scrivo(5, "99999");
    rispondo(0);
    pagina->TastoOKR->click();
    EXPECT_TRUE(pagina->avanzata());
    ASSERT_EQ(domande.size(), 4);
    EXPECT_TRUE(domande[2].startsWith("99999")) << domande[2].toStdString();
    EXPECT_TRUE(domande[3].startsWith("99999")) << domande[3].toStdString();
    loop.advance(1000);
    EXPECT_TRUE(scritture().empty());
    // and under it
    rispondo(0);
    scrivo(5, "-100");
    rispondo(0);
    pagina->TastoOKR->click();
    EXPECT_TRUE(pagina->avanzata());
    ASSERT_EQ(domande.size(), 6);
    EXPECT_EQ(domande[4], domande[5]);
    EXPECT_TRUE(domande[5].startsWith("-100")) << domande[5].toStdString();
    loop.advance(1000);
    EXPECT_TRUE(scritture().empty());

    scrivo(5, "3000");
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && !scritture().empty(); }, 3000));
    pagina->TastoOKR->click();
    EXPECT_FALSE(pagina->avanzata());
    EXPECT_EQ(domande.size(), 6);
}

// A value typed in the first box while the ECU falls silent: entered before
// the page greys, the page takes it and writes it once the link is back;
// typed and not yet entered when the page greys, the box keeps it over the
// re-read, still an edit. Either way Escape asks, Yes keeps the value in the
// ECU and No gives the ECU back what was read.
TEST_F(PaginaCommutazione, UnValoreScrittoNelSilenzioNonSiPerde)
{
    struct Caso {
        const char* nome;
        bool primaDelGrigio; // "2" and Return while the page still takes keys
        const char* casella; // what the box shows once the link is back
        int risposta;
        int centralina; // what the ECU holds once the page is left
    };
    const Caso casi[] = {
        {"entered before the page greys, kept", true, "12", Si, 12},
        {"entered before the page greys, given up", true, "12", No, 10},
        {"typed as the page greys, kept", false, "1", Si, 1},
        {"typed as the page greys, given up", false, "1", No, 10},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        apro(true);
        if (HasFatalFailure())
            return;
        QApplication::setActiveWindow(finestra.get());
        QLineEdit* campo = pagina->DatoComm[0];
        campo->setFocus(Qt::TabFocusReason);
        attendo(100);
        ASSERT_EQ(QApplication::focusWidget(), campo);
        campo->selectAll(); // as a double click leaves it
        QTest::keyClicks(campo, "1");
        ecu->setMute(true);
        if (c.primaDelGrigio) {
            attendo(500);
            ASSERT_TRUE(pagina->isEnabled());
            QTest::keyClicks(campo, "2");
            QTest::keyClick(campo, Qt::Key_Return);
        }
        ASSERT_TRUE(finoA([this] { return !pagina->isEnabled(); }, 30000)) << "the page greys while it waits";
        ecu->setMute(false);
        ASSERT_TRUE(finoA(
            [this] {
                return fermo() && pagina->isEnabled() && IndiceLista(Lista::Lettura) == -1
                    && !RegistroPagine::istanza().caricata(Pagina::OutAgganci);
            },
            60000));
        attendo(1000);
        EXPECT_EQ(campo->text().trimmed(), c.casella);
        const Bytes* b = memoria.blocco(0xC3);
        ASSERT_TRUE(b && !b->empty());
        EXPECT_EQ((*b)[0], c.primaDelGrigio ? 12 : 10) << "what the ECU holds before the exit";
        QWidget* f = QApplication::focusWidget() ? QApplication::focusWidget() : finestra.get();
        rispondo(c.risposta);
        QTest::keyClick(f, Qt::Key_Escape);
        EXPECT_EQ(domande.size(), 1) << "Escape asks";
        ASSERT_TRUE(finoA([this] { return chiusa() && fermo(); }, 10000));
        attendo(1000);
        EXPECT_EQ(memoria.blocco(0xC3)->at(0), c.centralina);
        TearDown();
        esito = {};
        domande.clear();
    }
}

// A value read is shown whole in its box however much longer it is than what
// the fitter may type there (8 characters); the typing limit still holds.
TEST_F(PaginaCommutazione, UnValoreLettoSiMostraInteroEBattendoSiRestaNelLimite)
{
    struct Caso {
        int riga, grezzo;
        const char* mostrato;
    };
    const Caso casi[] = {
        {1, 0x7FFF, "1048239.0"},
        {2, 0x8001, "-1048785.0"},
        {17, 0x8000, "-1048849.0"},
    };
    std::vector<int> righe = RigheGrezze;
    for (const Caso& c : casi)
        righe[std::size_t(c.riga)] = c.grezzo;
    apro(false, righe);
    if (HasFatalFailure())
        return;
    for (const Caso& c : casi)
        EXPECT_EQ(pagina->DatoComm[c.riga]->text().trimmed(), c.mostrato) << "row " << c.riga;

    QLineEdit* b = pagina->DatoComm[1];
    b->end(false);
    QTest::keyClick(b, Qt::Key_5);
    EXPECT_EQ(b->text().trimmed(), "1048239.0") << "no more characters while the value is longer than the limit";
    b->backspace();
    b->backspace();
    QTest::keyClick(b, Qt::Key_5);
    EXPECT_EQ(b->text().trimmed(), "10482395");
    QTest::keyClick(b, Qt::Key_6);
    EXPECT_EQ(b->text().trimmed(), "10482395") << "8 characters typed at most";
    b->selectAll();
    QTest::keyClicks(b, "123456789");
    EXPECT_EQ(b->text(), "12345678");
}

} // namespace
} // namespace gasecu::test
