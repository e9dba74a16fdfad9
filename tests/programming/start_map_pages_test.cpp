// The guided set-up's first and last pages in the whole program against the
// simulated ECU with its flash: the start map sent and read back, the end mark.
#include "tests/programming/programming_fixture.h"
#include "tests/support/pendings.h"
#include "tests/layout/layout_check.h"
#include "tests/support/message_answers.h"
#include "tests/support/destructive_controls.h"
#include "tests/support/fitter_waiting.h"

#include "pages/programming/programming_choice.h"
#include "pages/programming/start_map_pages.h"
#include "pages/installation/installation_page.h"
#include "platform/ini_profile.h"
#include "reprogram/software_id.h"
#include "mapfiles/srecord.h"
#include "params/map_read.h"
#include "platform/port.h"
#include "shell/navigation.h"

#include <QGroupBox>
#include <QPointer>
#include <QTimer>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

namespace gasecu::test {
namespace {

namespace fs = std::filesystem;

class PagineTunnel : public ProgrammaConFlash {
protected:
    void aproInizio(const char* tipo = "QKS")
    {
        collego(tipo);
        if (HasFatalFailure())
            return;
        // the programming function's second option starts the guided set-up
        QTest::keyClick(home, Qt::Key_F2, Qt::ShiftModifier);
        inizioTunnel = qobject_cast<InizioTunnel*>(RegistroPagine::istanza().pagina(Pagina::InizioTunnel));
        ASSERT_NE(inizioTunnel, nullptr) << "the guided set-up opens with the start-map page";
        QProgressBar* barra = inizioTunnel->BarraLettura;
        QObject::connect(barra, &QProgressBar::valueChanged, [this, barra](int v) {
            if (v >= 0)
                (barra->maximum() == 80 ? lettura : scrittura).push_back(v);
        });
    }
    enum class Versione { Standard, ConUnClic, DaiTasti };
    void invioMappaAvvio(Versione versione, std::uint32_t fine, int download, const char* tipo = "QKS");
    // "Other version" and the list's row from the keys alone, as a fitter
    // without a mouse does: Down to the option, Tab into the list, Down to
    // the row, Tab to OK and Return.
    void altraVersioneDaiTasti();
    // "Other version" and the list's one row, with the mouse.
    void altraVersioneConUnClic()
    {
        inizioTunnel->Avanzate->click();
        ASSERT_TRUE(inizioTunnel->BoxSW->isVisible());
        inizioTunnel->TipoSW[1]->click();
        ASSERT_EQ(inizioTunnel->ListaSW->count(), 1);
        const QRect riga = inizioTunnel->ListaSW->visualItemRect(inizioTunnel->ListaSW->item(0));
        QTest::mouseClick(inizioTunnel->ListaSW->viewport(), Qt::LeftButton, {}, riga.center());
        inizioTunnel->TastoOK->click();
    }

    InizioTunnel* inizioTunnel = nullptr;
    std::vector<int> scrittura, lettura;
};

// The installer chooses LPG and the software, sends: the start map (and the
// software when the ECU runs another) goes out and comes back into the map image.
void PagineTunnel::invioMappaAvvio(Versione versione, std::uint32_t fine, int download, const char* tipo)
{
    const bool qks = std::string(tipo) == "QKS";
    aproInizio(tipo);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(CodicePagina, CodicePaginaInizioTunnel);
    const QString prodotto = CodiceProdotto(IdentificazioneCentralina.CodiceCentralina).trimmed();
    const QString standard = LeggoProfilo(FileElencoProdotti(), prodotto, "STANDARD", "");
    const QString altra = LeggoProfilo(FileElencoProdotti(), prodotto, "VERSIONE_1", "");
    if (qks) {
        EXPECT_TRUE(inizioTunnel->GPLMetano[0]->isVisible() && inizioTunnel->GPLMetano[1]->isVisible());
        inizioTunnel->GPLMetano[0]->click();
    }
    ASSERT_TRUE(inizioTunnel->GPLMetano[0]->isChecked());
    EXPECT_EQ(inizioTunnel->nomeSoftware(), standard);
    EXPECT_EQ(inizioTunnel->Versione[1]->text(), "012 ");
    if (versione == Versione::ConUnClic) {
        altraVersioneConUnClic();
        if (HasFatalFailure())
            return;
    } else if (versione == Versione::DaiTasti) {
        altraVersioneDaiTasti();
        if (HasFatalFailure())
            return;
    }
    if (versione != Versione::Standard) {
        EXPECT_FALSE(inizioTunnel->BoxSW->isVisible());
        EXPECT_EQ(inizioTunnel->chiaveVersione(), "VERSIONE_1");
        EXPECT_EQ(inizioTunnel->nomeSoftware(), altra);
        EXPECT_EQ(inizioTunnel->Versione[1]->text(), "013 ");
    }
    const fs::path mappa = inizioTunnel->mappaAvvio();
    ASSERT_TRUE(fs::exists(mappa)) << mappa;
    segno();
    QTest::keyClick(inizioTunnel, Qt::Key_PageUp);
    // sent, the ECU restarted, the new map read back: the next guided page follows
    ASSERT_TRUE(loop.runUntil([] { return fermo() && !RegistroPagine::istanza().caricata(Pagina::InizioTunnel); },
                              900000));
    EXPECT_EQ(StatoProceduraGuidata.PassoCorrente, 1);
    EXPECT_EQ(flash->modes.front(), 0x00) << "the start of the set-up";
    EXPECT_EQ(flash->security.resets, 1);
    EXPECT_EQ(flash->erases.front(), (std::pair<std::uint32_t, std::uint32_t>{0xE0000, fine}));
    EXPECT_EQ(richieste({0x34}), download);
    EXPECT_EQ(richieste({0x21, 0xF0}), 80);
    // the map image holds what the flash holds: the start map with the id of the software the ECU now runs
    std::vector<std::uint16_t> parole;
    for (std::uint32_t a = 0xE0000; a < 0xE1F40; a += 2)
        parole.push_back(std::uint16_t((flash->flash.at(a) << 8) | flash->flash.at(a + 1)));
    EXPECT_EQ(readFileWhole(PercorsoImmagineMappa()), CreoImmagineMappa(parole));
    Flash atteso = FlashDi(mappa);
    EXPECT_FALSE(std::filesystem::exists(dati("SOFTWARE/FILEULP.ULP"))) << "the download file is the work folder's";
    for (auto& [a, v] : FlashDi(fileScarico()))
        atteso[a] = v;
    for (std::uint32_t a = 0xE0000; a < 0xE1F40; ++a)
        ASSERT_EQ(flash->flash.at(a), atteso.at(a)) << std::hex << a;
    barraMossa(scrittura, 100);
    barraMossa(lettura, 79);
}

void PagineTunnel::altraVersioneDaiTasti()
{
    finestra->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(finestra.get()));
    auto tasti = [] { return QApplication::focusWidget(); };
    auto nome = [&] { return tasti() ? tasti()->objectName().toStdString() : std::string("nothing"); };
    inizioTunnel->Avanzate->setFocus();
    QTest::keyClick(tasti(), Qt::Key_Return);
    ASSERT_TRUE(inizioTunnel->BoxSW->isVisible());
    ASSERT_EQ(tasti(), inizioTunnel->TipoSW[0]) << "keys on " << nome();
    QTest::keyClick(tasti(), Qt::Key_Down);
    ASSERT_TRUE(inizioTunnel->TipoSW[1]->isChecked());
    QTest::keyClick(tasti(), Qt::Key_Tab);
    ASSERT_EQ(tasti(), inizioTunnel->ListaSW) << "keys on " << nome();
    QTest::keyClick(tasti(), Qt::Key_Down);
    ASSERT_EQ(inizioTunnel->ListaSW->selectedItems().size(), 1) << "the row shows chosen";
    for (int i = 0; i < 5 && tasti() != inizioTunnel->TastoOK; ++i)
        QTest::keyClick(tasti(), Qt::Key_Tab);
    ASSERT_EQ(tasti(), inizioTunnel->TastoOK) << "keys on " << nome();
    QTest::keyClick(tasti(), Qt::Key_Return);
}

TEST_F(PagineTunnel, LaMappaDiPartenzaSolaPerIlSoftwareCheLaCentralinaHa)
{
    invioMappaAvvio(Versione::Standard, 0xE3FF0, 1);
}

TEST_F(PagineTunnel, LaMappaDiPartenzaConIlSoftwareDiUnAltraVersione)
{
    invioMappaAvvio(Versione::ConUnClic, 0xFBFF0, 2);
}

// On the demo's ECU, the other version chosen from the keys alone goes out
// with its own start map, which the shipped data holds.
TEST_F(PagineTunnel, LAltraVersioneSceltaDaiTastiVaConLaSuaMappaDiPartenza)
{
    invioMappaAvvio(Versione::DaiTasti, 0xFBFF0, 2, "C31MY07");
}

// Tab passing through the list chooses nothing: OK asks for a row rather
// than take the version as chosen and Send then call its file missing.
TEST_F(PagineTunnel, LaListaAttraversataConTabNonSceglieNulla)
{
    aproInizio();
    if (HasFatalFailure())
        return;
    inizioTunnel->GPLMetano[0]->click();
    finestra->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(finestra.get()));
    inizioTunnel->Avanzate->setFocus();
    QTest::keyClick(inizioTunnel->Avanzate, Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    ASSERT_TRUE(inizioTunnel->TipoSW[1]->isChecked());
    for (int i = 0; i < 5 && QApplication::focusWidget() != inizioTunnel->TastoOK; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), inizioTunnel->TastoOK);
    QTest::keyClick(inizioTunnel->TastoOK, Qt::Key_Return);
    EXPECT_TRUE(inizioTunnel->BoxSW->isVisible());
    EXPECT_EQ(inizioTunnel->Segnalazione2->text(), LeggoTestoLingua("InizioTunnel", "SEGNALAZIONE.13"));
    EXPECT_TRUE(inizioTunnel->nomeSoftware().isEmpty());
}

// The count the first step's caption gives is the one the installation step
// opens with, the guided choices of the ECU's family: the caption keeps it
// when the set-up moves on, and so does the installation once confirmed
// as it opened.
TEST_F(PagineTunnel, IlPrimoPassoContaGiaIPassiCheLImpiantoPorta)
{
    invioMappaAvvio(Versione::Standard, 0xE3FF0, 1);
    if (HasFatalFailure())
        return;
    const int passi = StatoProceduraGuidata.NumeroPassi;
    QWidget* impianto = RegistroPagine::istanza().pagina(Pagina::T_Impianto);
    ASSERT_NE(impianto, nullptr) << "the installation is the second step";
    ASSERT_TRUE(loop.runUntil([] { return fermo() && IndiceLista(Lista::Lettura) == -1; }, 20000));
    const PortaNavigazione* n = Porta<PortaNavigazione>::attiva();
    ASSERT_NE(n, nullptr);
    const int portati = NumeroPassiTunnel(n->sorgenteGiri(), n->parolaSensoriImpianto(), n->parolaOpzioniImpianto());
    EXPECT_GT(portati, 6) << "the family's guided choices bring optional steps in";
    EXPECT_EQ(passi, portati) << "the first step counted " << passi << " steps";
    EXPECT_EQ(finestra->windowTitle(), SostituiscoNumeroPasso(LeggoTestoLingua("T_Impianto", "CAPTION.1")));
}

TEST_F(PagineTunnel, UnaMappaDiPartenzaInterrottaRendeLaPagina)
{
    struct Caso {
        const char* nome;
        Bytes prefisso;
        int volta;
        std::optional<Bytes> risposta; // nothing: the ECU falls silent
        const char* sezione;
        const char* messaggio;
        bool cancellata;
    };
    // before the erase the ECU is as it was; past it, the page says what it holds
    const Caso casi[] = {
        {"the ECU falls silent after the seed", {0x27, 0x02}, 1, std::nullopt, "InizioTunnel", "SEGNALAZIONE.5", false},
        {"the ECU falls silent after the erase", {0x33, 0x02}, 1, std::nullopt, "SEGNALAZIONI", "MEMORIA_MAPPA", true},
        {"the ECU falls silent during the transfer", {0x36}, 10, std::nullopt, "SEGNALAZIONI", "MEMORIA_MAPPA", true},
        {"the ECU refuses a line in its present mode", {0x36}, 10, Bytes{0x7F, 0x36, 0x80}, "SEGNALAZIONI", "MEMORIA_MAPPA",
         true},
        {"the ECU refuses a line", {0x36}, 10, Bytes{0x7F, 0x36, 0x72}, "SEGNALAZIONI", "MEMORIA_MAPPA", true},
        {"the ECU falls silent before the check", {0x33, 0x01}, 1, std::nullopt, "SEGNALAZIONI", "MEMORIA_MAPPA", true},
    };
    aproInizio();
    if (HasFatalFailure())
        return;
    inizioTunnel->GPLMetano[0]->click();
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        flash->overrides = {{c.prefisso, c.volta, c.risposta}};
        flash->erases.clear();
        segno();
        inizioTunnel->InviaTar->click();
        ASSERT_TRUE(loop.runUntil([&] { return richieste(c.prefisso) >= c.volta; }, 300000));
        // while the map goes out the page is disabled, and what it says is read all the same
        EXPECT_TRUE(inizioTunnel->isVisible());
        EXPECT_FALSE(inizioTunnel->isEnabled());
        EXPECT_FALSE(inizioTunnel->Segnalazione->text().isEmpty());
        const QStringList illeggibili = DifettiImpaginazione(inizioTunnel).filter(QStringLiteral("is greyed"));
        EXPECT_TRUE(illeggibili.isEmpty()) << illeggibili.join(QLatin1Char('\n')).toStdString();
        ASSERT_TRUE(loop.runUntil(
            [&] { return fermo() && !Programmazione.inCorso() && inizioTunnel->isEnabled(); }, 60000));
        EXPECT_EQ(inizioTunnel->Segnalazione->text(), LeggoTestoLingua(c.sezione, c.messaggio));
        EXPECT_EQ(!flash->erases.empty(), c.cancellata);
        if (!c.cancellata) {
            EXPECT_TRUE(flash->flash.empty()) << "nothing was erased or written";
        } else if (c.prefisso != Bytes{0x33, 0x01}) {
            EXPECT_LT(flash->flash.size(), 8000u) << "the map in the ECU is incomplete";
        }
        EXPECT_FALSE(inizioTunnel->BarraLettura->isVisible());
        EXPECT_TRUE(inizioTunnel->EsciTar->isEnabled());
        EXPECT_TRUE(inizioTunnel->InviaTar->isEnabled());
        EXPECT_EQ(richieste(c.prefisso), c.volta) << "nothing more is sent";
        EXPECT_EQ(richieste({0x21, 0xF0}), 0);
        EXPECT_TRUE(RegistroPagine::istanza().caricata(Pagina::InizioTunnel));
    }
}

// The check's or the erase's results answered "response pending" 1, 2 or 10
// times, 1 s apart, or without end, as the start map goes out alone or with
// the other software. A finished send restarts the ECU once and goes on to
// the next guided page with no request of the process after the restart; a
// given-up one says what the flash holds.
TEST_F(PagineTunnel, DopoUnaRispostaInSospesoLeParoleDellaFlash)
{
    struct Caso {
        bool software; // the start map with the other version's software
        Bytes passo;   // the results request answered "pending"
        int pendenti;  // 0: without end
    };
    std::vector<Caso> casi;
    for (bool software : {false, true})
        for (std::uint8_t passo : {0x01, 0x02})
            for (int pendenti : {1, 2, 10, 0})
                casi.push_back({software, {0x33, passo}, pendenti});
    // the start map's other steps, once pending
    for (const Bytes& passo : AltriPassiProgrammazione())
        casi.push_back({false, passo, 1});
    for (const Caso& c : casi) {
        const char* nome = c.software ? "start map + software" : "start map";
        const std::string passo = Esadecimale(c.passo);
        SCOPED_TRACE(std::string(nome) + " " + passo + " x" + std::to_string(c.pendenti));
        aproInizio();
        if (HasFatalFailure())
            return;
        inizioTunnel->GPLMetano[0]->click();
        if (c.software) {
            altraVersioneConUnClic();
            if (HasFatalFailure())
                return;
        }
        RispostaInSospesoSu(*ecu, *flash, c.passo, c.pendenti);
        segno();
        inizioTunnel->InviaTar->click();
        ASSERT_TRUE(finoA([&] { return richieste(c.passo) > 0; }, 900000));
        ASSERT_TRUE(finoA(
            [&] {
                return fermo() && !Programmazione.inCorso()
                    && (!RegistroPagine::istanza().caricata(Pagina::InizioTunnel) || inizioTunnel->isEnabled());
            },
            300000));
        attendo(20000);
        // what went after the final restart: the new link's requests and the
        // map read back (its calibration mode, then its reads) alone
        const auto& r = ecu->requests;
        const auto reset = std::find(r.rbegin(), r.rend(), Bytes{0x11, 0x01});
        int dopo = 0;
        std::string quali;
        for (auto i = reset.base(); i != r.end(); ++i)
            if ((*i)[0] != 0x3E && (*i)[0] != 0x81 && (*i)[0] != 0x1A && (*i)[0] != 0x10 && (*i)[0] != 0x21
                && *i != Bytes{0x3B, 0xCE, 0x00}) {
                ++dopo;
                for (std::uint8_t b : *i)
                    quali += QStringLiteral("%1 ").arg(b, 2, 16, QLatin1Char('0')).toStdString();
                quali += "| ";
            }
        EXPECT_EQ(dopo, 0) << "requests of the process after its final restart: " << quali;
        EXPECT_EQ(richieste({0x11, 0x01}), 1) << "restarts";
        QString parole;
        if (c.pendenti > 0) {
            EXPECT_FALSE(RegistroPagine::istanza().caricata(Pagina::InizioTunnel)) << "the next guided page follows";
            EXPECT_EQ(StatoProceduraGuidata.PassoCorrente, 1);
            EXPECT_EQ(flash->security.resets, 1);
            EXPECT_EQ(richieste({0x21, 0xF0}), 80) << "the map read back whole";
            parole = QStringLiteral("(next guided page)");
        } else {
            ASSERT_TRUE(RegistroPagine::istanza().caricata(Pagina::InizioTunnel));
            parole = inizioTunnel->Segnalazione->text();
            EXPECT_EQ(parole, LeggoTestoLingua("SEGNALAZIONI", c.software ? "MEMORIA_MAPPA_SOFTWARE" : "MEMORIA_MAPPA"));
            EXPECT_EQ(richieste({0x21, 0xF0}), 0);
        }
        std::printf("[pending] %s, %s x%d: \"%s\", restarts %d, process requests after the last restart %d\n", nome,
                    passo.c_str(), c.pendenti, parole.toStdString().c_str(), richieste({0x11, 0x01}), dopo);
        TearDown();
        esito = {};
    }
}

// The Advanced box takes the keys when it opens; its OK, or Escape, closes
// the box alone and gives them back to Advanced.
TEST_F(PagineTunnel, IlRiquadroAvanzatoPrendeERendeIlFuoco)
{
    aproInizio();
    if (HasFatalFailure())
        return;
    inizioTunnel->GPLMetano[0]->click();
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "OK");
        inizioTunnel->Avanzate->click();
        ASSERT_TRUE(inizioTunnel->BoxSW->isVisible());
        QWidget* fuoco = inizioTunnel->window()->focusWidget();
        ASSERT_TRUE(fuoco && inizioTunnel->BoxSW->isAncestorOf(fuoco) && fuoco->isEnabled());
        // Tab and Shift+Tab go round the open box, never to what lies under it
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(inizioTunnel->window()->focusWidget(), Qt::Key_Tab, i % 2 ? Qt::ShiftModifier : Qt::NoModifier);
            QTest::keyClick(inizioTunnel->window()->focusWidget(), Qt::Key_Tab);
            QWidget* f = inizioTunnel->window()->focusWidget();
            EXPECT_TRUE(f && inizioTunnel->BoxSW->isAncestorOf(f)) << "Tab " << i << " leaves the box for "
                                                                   << (f ? f->objectName().toStdString() : "nothing");
        }
        fuoco = inizioTunnel->window()->focusWidget();
        InvioSullaDomanda nessuna; // a question to leave the set-up would be one level too many
        if (escape)
            QTest::keyClick(fuoco, Qt::Key_Escape);
        else
            inizioTunnel->TastoOK->click();
        EXPECT_TRUE(nessuna.testi.isEmpty()) << nessuna.testi.join(" / ").toStdString();
        EXPECT_FALSE(inizioTunnel->BoxSW->isVisible());
        EXPECT_TRUE(RegistroPagine::istanza().caricata(Pagina::InizioTunnel));
        EXPECT_EQ(inizioTunnel->window()->focusWidget(), inizioTunnel->Avanzate);
    }
}

// A start-map software file that cannot be read is refused by its name.
TEST_F(PagineTunnel, UnSoftwareIlleggibileRifiutatoPerNome)
{
    aproInizio();
    if (HasFatalFailure())
        return;
    const fs::path standard = dati("SOFTWARE/QKS01012001.HEX");
    ASSERT_TRUE(writeFileWhole(standard, QByteArray("\x01\x02 not a software file\r\n\xff\xfe", 26)));
    inizioTunnel->GPLMetano[0]->click();
    EXPECT_EQ(inizioTunnel->nomeSoftware(), "QKS01012001.HEX");
    segno();
    inizioTunnel->InviaTar->click();
    loop.advance(1000);
    const QString t = inizioTunnel->Segnalazione1->text();
    EXPECT_TRUE(t.contains("QKS01012001.HEX")) << t.toStdString();
    EXPECT_EQ(t, TestoRifiutoScarico(standard, *SoftwareGuasto(standard)));
    EXPECT_EQ(ecu->requests.size() - inizio, std::size_t(richieste({0x21}))) << "only the status polling went out";
    EXPECT_TRUE(flash->erases.empty());
}

TEST_F(PagineTunnel, SceltaIncompletaNienteInviato)
{
    aproInizio();
    if (HasFatalFailure())
        return;
    segno();
    inizioTunnel->InviaTar->click();
    EXPECT_EQ(inizioTunnel->Segnalazione1->text(), LeggoTestoLingua("InizioTunnel", "SEGNALAZIONE.8"));
    // another version without a choice keeps the software box open
    inizioTunnel->GPLMetano[1]->click();
    inizioTunnel->Avanzate->click();
    inizioTunnel->TipoSW[1]->click();
    inizioTunnel->TastoOK->click();
    EXPECT_EQ(inizioTunnel->Segnalazione2->text(), LeggoTestoLingua("InizioTunnel", "SEGNALAZIONE.13"));
    EXPECT_TRUE(inizioTunnel->BoxSW->isVisible());
    EXPECT_FALSE(inizioTunnel->InviaTar->isEnabled());
    inizioTunnel->TipoSW[0]->click();
    inizioTunnel->TastoOK->click();
    // the CNG start map of the standard software, with its origin word cleared, is refused
    const fs::path mappa = inizioTunnel->mappaAvvio();
    QStringList righe = RigheDi(mappa);
    ASSERT_GT(righe.size(), 2);
    const QStringList intera = righe;
    // a start map cut at a line boundary: refused whole, before anything is sent
    ASSERT_TRUE(writeFileWhole(mappa, intera.mid(0, 100).join("\r\n").toLatin1() + "\r\n"));
    inizioTunnel->InviaTar->click();
    EXPECT_EQ(inizioTunnel->Segnalazione1->text(),
              Rifiuto(QString::fromStdString(mappa.filename().string()), "SCARICO_FINE"));
    QString r = righe[1];
    r.replace(14, 4, "0000");
    righe[1] = r.left(r.size() - 2) + CalcoloChecksumS19(r.mid(2, r.size() - 4));
    ASSERT_TRUE(writeFileWhole(mappa, righe.join("\r\n").toLatin1() + "\r\n"));
    inizioTunnel->InviaTar->click();
    EXPECT_EQ(inizioTunnel->Segnalazione1->text(), LeggoTestoLingua("InizioTunnel", "SEGNALAZIONE.12"));
    fs::remove(mappa);
    inizioTunnel->InviaTar->click();
    EXPECT_EQ(inizioTunnel->Segnalazione1->text(), LeggoTestoLingua("InizioTunnel", "SEGNALAZIONE.1"));
    loop.advance(1000);
    EXPECT_EQ(ecu->requests.size() - inizio, std::size_t(richieste({0x21}))) << "only the status polling went out";
    EXPECT_TRUE(flash->flash.empty());
}

// A software file damaged in one record is refused before anything is sent,
// and the map image read before stays where it was.
TEST_F(PagineTunnel, UnSoftwareGuastoRifiutatoLasciaLImmagineDellaMappa)
{
    aproInizio();
    if (HasFatalFailure())
        return;
    inizioTunnel->GPLMetano[0]->click();
    inizioTunnel->Avanzate->click();
    inizioTunnel->TipoSW[1]->click();
    ASSERT_EQ(inizioTunnel->ListaSW->count(), 1);
    inizioTunnel->ListaSW->setCurrentRow(0);
    inizioTunnel->clickListaSW();
    inizioTunnel->TastoOK->click();
    const fs::path software = dati("SOFTWARE/QKS01013001.HEX");
    QStringList righe = RigheDi(software);
    ASSERT_GT(righe.size(), 4);
    righe[3].replace(12, 1, righe[3][12] == QLatin1Char('7') ? "8" : "7"); // a data digit, its checksum not
    ASSERT_TRUE(writeFileWhole(software, righe.join("\r\n").toLatin1() + "\r\n"));
    const QByteArray immagine = CreoImmagineMappa(std::vector<std::uint16_t>(4000, 7));
    ASSERT_TRUE(writeFileWhole(PercorsoImmagineMappa(), immagine));
    MappeLette = true;
    segno();
    inizioTunnel->InviaTar->click();
    loop.advance(1000);
    EXPECT_EQ(inizioTunnel->Segnalazione1->text(), Rifiuto("QKS01013001.HEX", "SCARICO_RIGA", 4));
    EXPECT_EQ(ecu->requests.size() - inizio, std::size_t(richieste({0x21}))) << "only the status polling went out";
    EXPECT_TRUE(flash->flash.empty());
    EXPECT_EQ(readFileWhole(PercorsoImmagineMappa()), immagine);
    EXPECT_TRUE(MappeLette);
}

// The main window's caption says the guided step shown, also on coming back
// to the start map and on the end page; the refusal asking for a fuel goes
// once a fuel is picked.
TEST_F(PagineTunnel, LaDidascaliaSegueIlPassoEIlRifiutoDelCarburanteSparisceAllaScelta)
{
    aproInizio();
    if (HasFatalFailure())
        return;
    const auto didascalia = [](const char* sezione) {
        return SostituiscoNumeroPasso(LeggoTestoLingua(sezione, "CAPTION"));
    };
    EXPECT_EQ(finestra->windowTitle(), didascalia("InizioTunnel"));
    inizioTunnel->InviaTar->click();
    ASSERT_EQ(inizioTunnel->Segnalazione1->text(), LeggoTestoLingua("InizioTunnel", "SEGNALAZIONE.8"));
    inizioTunnel->GPLMetano[0]->click();
    EXPECT_TRUE(inizioTunnel->Segnalazione1->text().isEmpty());

    finestra->impostoTitolo(QStringLiteral("a later step"));
    RegistroPagine::istanza().scarico(Pagina::InizioTunnel);
    RegistroPagine::istanza().mostro(Pagina::InizioTunnel);
    EXPECT_EQ(finestra->windowTitle(), didascalia("InizioTunnel")) << "back to the start map";

    RegistroPagine::istanza().scarico(Pagina::InizioTunnel);
    StatoProceduraGuidata.PassoCorrente = StatoProceduraGuidata.NumeroPassi;
    ASSERT_NE(RegistroPagine::istanza().mostro(Pagina::FineTunnel), nullptr);
    EXPECT_EQ(finestra->windowTitle(), didascalia("FineTunnel"));
}

TEST_F(PagineTunnel, LaFineScriveIlSuoSegno)
{
    collego();
    if (HasFatalFailure())
        return;
    StatoProceduraGuidata.ProceduraGuidata = true;
    StatoProceduraGuidata.PassoCorrente = 9;
    segno();
    auto* pagina = qobject_cast<FineTunnel*>(RegistroPagine::istanza().mostro(Pagina::FineTunnel));
    ASSERT_NE(pagina, nullptr);
    EXPECT_EQ(CodicePagina, CodicePaginaFineTunnel);
    ASSERT_TRUE(loop.runUntil([&] { return fermo() && IndiceLista(Lista::Scrittura) == -1; }, 10000));
    EXPECT_TRUE(pagina->isEnabled());
    EXPECT_EQ(richieste({0x3B, 0xCE, 0x01}), 1);
    // the end mark in the programming information: the QKS keeps it at 0x200
    EXPECT_EQ(richieste({0x3B, 0xB7, 0x00, 0x02, 0x02, 0x01, 0x00}), 1);
    EXPECT_EQ(flash->modes, std::vector<std::uint8_t>{0x01});
    EXPECT_EQ(flash->info.at(0x200), 0x01);
    EXPECT_EQ(IndiceLista(Lista::Scrittura), -1);
    QTest::keyClick(pagina, Qt::Key_Escape);
    EXPECT_TRUE(RegistroPagine::istanza().caricata(Pagina::SeqFasato));
    EXPECT_FALSE(StatoProceduraGuidata.ProceduraGuidata);
}

// From Send until the next step shows, through the software, the ECU's
// restart and the new link after it, the page stays greyed and says what it
// waits for; keys and clicks on it are refused aloud, and none of them acts
// later: no question to leave the set-up opens, nothing is sent again.
TEST_F(PagineTunnel, GrigiaDallInvioAlPassoSuccessivoAttraversoIlRiaggancio)
{
    struct Caso {
        const char* nome;
        int tentativi; // attempts the ECU leaves unanswered after its reset
    };
    const Caso casi[] = {
        {"the ECU back at once", 0},
        {"the ECU back after some attempts", 4},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        aproInizio();
        if (HasFatalFailure())
            return;
        inizioTunnel->GPLMetano[0]->click();
        inizioTunnel->Avanzate->click();
        inizioTunnel->TipoSW[1]->click();
        inizioTunnel->ListaSW->setCurrentRow(0);
        inizioTunnel->clickListaSW();
        inizioTunnel->TastoOK->click();
        finestra->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(finestra.get()));
        QPointer<InizioTunnel> pagina(inizioTunnel);
        InvioSullaDomanda domande;
        MutaDopoIlReset(*ecu, c.tentativi > 0);
        segno();
        inizioTunnel->InviaTar->setFocus();
        QTest::keyClick(inizioTunnel->InviaTar, Qt::Key_Return);
        ASSERT_TRUE(Programmazione.inCorso());
        int relink = 0;
        FitterInAttesa fitter(finestra.get(), {Qt::Key_Escape, Qt::Key_Space, Qt::Key_Tab, Qt::Key_Return, Qt::Key_PageUp},
                              {pagina->EsciTar});
        ASSERT_TRUE(finoA(
            [&] {
                if (!pagina || !pagina->isVisible())
                    return true;
                relink += RiaggancioInCorso();
                if (Tentativi() >= c.tentativi && c.tentativi > 0)
                    ecu->setMute(false);
                fitter.campiono(pagina->isEnabled(), pagina->Segnalazione->text(), pagina->Segnalazione->text().isEmpty(),
                                double(loop.monotonicMicros()) / 1000.0);
                return false;
            },
            900000));
        EXPECT_GT(relink, 0) << "the ECU restarted and the link came back";
        EXPECT_TRUE(fitter.senzaDifetti()) << fitter.difetti();
        EXPECT_TRUE(domande.testi.isEmpty()) << domande.testi.join(" / ").toStdString();
        ASSERT_TRUE(finoA([] { return fermo() && RegistroPagine::istanza().caricata(Pagina::T_Impianto); }, 30000));
        attendo(2000);
        EXPECT_TRUE(domande.testi.isEmpty()) << "a key typed during the wait acted after it: "
                                             << domande.testi.join(" / ").toStdString();
        EXPECT_EQ(richieste({0x34}), 2) << "one map and one software, sent once";
        EXPECT_TRUE(StatoProceduraGuidata.ProceduraGuidata);
        EXPECT_EQ(StatoProceduraGuidata.PassoCorrente, 1);
        TearDown();
        esito = {};
    }
}

// Leaving the guided set-up while its start map goes out leaves nothing of
// it behind: Escape while the new map is read back asks nothing (or, if a
// question opens, the set-up goes on to its next step while it is open),
// the fitter leaves, and Installation opened from the home menu then is the
// page itself, not the set-up's step.
TEST_F(PagineTunnel, LInstallazioneApertaDopoAverLasciatoLaProceduraAMeta)
{
    aproInizio();
    if (HasFatalFailure())
        return;
    inizioTunnel->GPLMetano[0]->click();
    finestra->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(finestra.get()));
    QPointer<InizioTunnel> pagina(inizioTunnel);
    segno();
    inizioTunnel->InviaTar->click();
    const QString lettura = SostituiscoSegnaposto(LeggoTestoLingua("InizioTunnel", "SEGNALAZIONE.7"), "Fxx",
                                                  ConfigurazioneCentralina.EstensioneMappa);
    int campioni = 0;
    ASSERT_TRUE(finoA([&] { return pagina && pagina->Segnalazione->text() == lettura
                                  && (pagina->isEnabled() || ++campioni > 20); },
                      900000));
    // a question that opens is answered only once the set-up has gone on to its next step
    QStringList domande;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<MsgBox1*>(w); box && box->isVisible()) {
                domande << box->findChild<QLabel*>(QStringLiteral("Segnalazione"))->text();
                finoA([] { return RegistroPagine::istanza().caricata(Pagina::T_Impianto) && fermo(); }, 60000);
                box->tasti[0]->click(); // Yes, leave
            }
    });
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : finestra.get(), Qt::Key_Escape);
    EXPECT_TRUE(domande.isEmpty()) << "asked while the map was read back: " << domande.join(" / ").toStdString();
    // the fitter leaves the set-up from where it stands now
    ASSERT_TRUE(finoA([] { return fermo() && (RegistroPagine::istanza().caricata(Pagina::SeqFasato)
                                              || RegistroPagine::istanza().caricata(Pagina::T_Impianto)); },
                      60000));
    attendo(1000);
    if (auto* passo = qobject_cast<T_Impianto*>(RegistroPagine::istanza().pagina(Pagina::T_Impianto));
        passo && !RegistroPagine::istanza().caricata(Pagina::SeqFasato)) {
        ASSERT_TRUE(passo->EsciTar->isVisible()) << "the set-up's second step";
        RisposteMessaggi si;
        si.rispondo(0);
        passo->EsciTar->click();
    }
    ASSERT_TRUE(finoA([] { return RegistroPagine::istanza().caricata(Pagina::SeqFasato) && fermo(); }, 60000));
    EXPECT_FALSE(StatoProceduraGuidata.ProceduraGuidata);
    home = RegistroPagine::istanza().pagina(Pagina::SeqFasato);
    QTest::keyClick(home, Qt::Key_F2);
    ASSERT_TRUE(finoA([] { return fermo() && !ConfigurazioneCentralina.TipoCentralina.isEmpty(); }, 8000));
    home = RegistroPagine::istanza().pagina(Pagina::SeqFasato);
    ASSERT_NE(home, nullptr);
    QTest::keyClick(home, Qt::Key_F1, Qt::ShiftModifier);
    ASSERT_TRUE(finoA([] { return RegistroPagine::istanza().caricata(Pagina::T_Impianto) && fermo(); }, 60000));
    auto* impianto = qobject_cast<T_Impianto*>(RegistroPagine::istanza().pagina(Pagina::T_Impianto));
    ASSERT_NE(impianto, nullptr);
    attendo(1000);
    EXPECT_TRUE(impianto->Esci->isVisible()) << "Installation's own Exit";
    EXPECT_FALSE(impianto->EsciTar->isVisible()) << "the guided set-up's step opened instead of Installation";
    EXPECT_FALSE(impianto->AvantiTar->isVisible());
    EXPECT_FALSE(RegistroPagine::istanza().caricata(Pagina::SeqFasato)) << "the page shown is Installation";
}

// Send programs the start map at one Return: the keys never land on it by
// themselves.
TEST_F(PagineTunnel, InviaNonPrendeMaiITastiDaSolo)
{
    aproInizio();
    if (HasFatalFailure())
        return;
    inizioTunnel->GPLMetano[0]->click();
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && inizioTunnel->InviaTar->isEnabled(); }, 5000));
    ControlliDistruttiviMaiConITasti(inizioTunnel, {inizioTunnel->InviaTar}, [this](int ms) { loop.advance(ms); });
}

} // namespace
} // namespace gasecu::test
