// The save-map page in the whole program: the home page opens it in place of
// the action asked for while the maps are changed and not saved; it saves the
// map image as a user map and programs the simulated ECU's flash with it, or
// refuses and resets the ECU, then carries out the action it interrupted.
#include "../app/program_fixture.h"
#include "link/core/prova.h"
#include "../mapfiles/srec_reader.h"
#include "tests/support/destructive_controls.h"
#include "tests/support/empty_map_names.h"
#include "tests/support/message_answers.h"
#include "tests/support/fitter_waiting.h"

#include "home/home_page.h"
#include "ident/configuration.h"
#include "link/frames.h"
#include "link/scheduler.h"
#include "link/status.h"
#include "mapfiles/map_image.h"
#include "params/records.h"
#include "pages/savemap/save_map_page.h"
#include "reprogram/programming.h"
#include "mapfiles/srecord.h"
#include "platform/files.h"
#include "platform/port.h"
#include "platform/sync_watch.h"
#include "shell/language.h"
#include "shell/conversions.h"
#include "shell/menu_state.h"
#include "shell/program.h"
#include "shell/ui.h"
#include "sim/ecu_memory.h"
#include "sim/sim_flash.h"

#include <QCheckBox>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using namespace gasecu;
namespace fs = std::filesystem;

namespace {

// The user answers the message boxes that open, one after the other, with
// the buttons whose captions are given (Invio: the Return key on the button
// that holds the keys); the texts they showed are kept.
const QString Invio = QStringLiteral("\n");
struct Risposte {
    explicit Risposte(QStringList t) : tasti(std::move(t)) {}
    QStringList tasti;
    QStringList testi;
    // a look still armed when the answers go out of scope dies with them
    QObject guardia;
    void arma()
    {
        QTimer::singleShot(5, &guardia, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<MsgBox1*>(w);
                if (!box || !box->isVisible() || testi.size() >= tasti.size())
                    continue;
                auto* l = box->findChild<QLabel*>(QStringLiteral("Segnalazione"));
                testi << (l ? l->text() : QString());
                const QString t = tasti[testi.size() - 1];
                if (t == Invio) {
                    QTest::keyClick(box->focusWidget() ? box->focusWidget() : static_cast<QWidget*>(box), Qt::Key_Return);
                    break;
                }
                for (QPushButton* b : box->tasti)
                    if (b->text() == t) {
                        b->click();
                        break;
                    }
                break;
            }
            if (testi.size() < tasti.size())
                arma();
        });
    }
    bool viste() const { return testi.size() == tasti.size(); }
};

QString tasto(const char* k) { return LeggoTestoLingua(QStringLiteral("TASTI"), QString::fromLatin1(k)); }

class PaginaSalvaOWL : public test::Programma {
protected:
    // Connected to a QKS with its flash, the map image of a changed map on disk.
    void collego()
    {
        avvio(modello("QKS"));
        if (HasFatalFailure())
            return;
        memoria.impostoBlocco(0xA7, Bytes(7, 0));
        memoria.impostoBlocco(0xCE, Bytes(6, 0));
        memoria.installo(*ecu);
        flash = sim::InstallFlash(*ecu, "QKS");
        for (std::uint32_t a = 0xE0000; a < 0xE4000; ++a)
            flash->flash[a] = 0x55;
        ImpostoPausaMessaggi(0.005f);
        QTest::keyClick(home, Qt::Key_F2);
        ASSERT_TRUE(loop.runUntil([] { return CollegamentoAttivo(); }, 5000));
        loop.advance(1000);
        for (int i = 0; i < 4000; ++i)
            parole.push_back(std::uint16_t(i * 7 + 3));
        parole[1] = 0; // as a map read leaves it
        ASSERT_TRUE(writeFileWhole(PercorsoImmagineMappa(), CreoImmagineMappa(parole)));
        MappeLette = true;
        StatoMenu.MappeDaSalvare = true;
        StatoMenu.PagineModificate[3] = true;
    }
    // The home page's utilities function while the maps are unsaved: the save-map page instead.
    void apro()
    {
        collego();
        if (HasFatalFailure())
            return;
        StatoMenu.FunzioneCorrente = 1;
        auto* seq = dynamic_cast<SeqFasato*>(home);
        ASSERT_NE(seq, nullptr);
        seq->clickFunzione(3);
        pagina = dynamic_cast<SalvaOWL*>(RegistroPagine::istanza().pagina(Pagina::SalvaOWL));
        ASSERT_NE(pagina, nullptr);
        ASSERT_TRUE(pagina->isVisible());
        EXPECT_FALSE(home->isEnabled());
        EXPECT_EQ(pagina->LabMenu->text(), "3");
        EXPECT_EQ(CodicePagina, 21);
        // Nothing is offered before the ECU answers the status poll.
        EXPECT_FALSE(pagina->SalvaF->isEnabled());
        EXPECT_FALSE(pagina->NoF->isEnabled());
        EXPECT_TRUE(pagina->EsciF->isEnabled());
        ASSERT_TRUE(loop.runUntil([this] { return pagina->SalvaF->isEnabled(); }, 3000));
        EXPECT_TRUE(pagina->NoF->isEnabled());
        EXPECT_FALSE(pagina->CancellaErrori->isVisible()) << "only the RVM edition offers it";
        EXPECT_TRUE(pagina->CancellaErrori->isChecked());
    }
    // The page loaded as the guided set-up's save step (step 7 of 8).
    static QWidget* caricoNelPassoGuidato()
    {
        StatoProceduraGuidata.ProceduraGuidata = true;
        StatoProceduraGuidata.PassoCorrente = 6;
        StatoProceduraGuidata.NumeroPassi = 8;
        StatoProceduraGuidata.PaginaPasso = 8;
        return RegistroPagine::istanza().carico(Pagina::SalvaOWL);
    }
    // The guided set-up's second save step shown, over the map its first save wrote.
    void aproSecondoSalvataggioGuidato()
    {
        ASSERT_TRUE(createFolders(cartella()));
        ASSERT_TRUE(writeFileWhole(fileMappa("prima"), "S00600004844521B\r\nS804000000FB\r\n"));
        UltimaMappaSalvata = QString::fromStdString((cartella() / "prima").string());
        QWidget* w = caricoNelPassoGuidato();
        ASSERT_NE(w, nullptr);
        Porta<PortaNavigazione>::attiva()->compiloNomiSalvaOwl(w);
        RegistroPagine::istanza().mostro(Pagina::SalvaOWL);
        pagina = dynamic_cast<SalvaOWL*>(w);
        ASSERT_NE(pagina, nullptr);
    }
    QTreeWidgetItem* nodo(const QString& testo) const
    {
        for (QTreeWidgetItemIterator it(pagina->LMappe); *it; ++it)
            if ((*it)->text(0) == testo)
                return *it;
        return nullptr;
    }
    void clicco(QTreeWidgetItem* e)
    {
        pagina->LMappe->scrollToItem(e);
        QTest::mouseClick(pagina->LMappe->viewport(), Qt::LeftButton, {}, pagina->LMappe->visualItemRect(e).center());
    }
    // The LPG branch chosen and the four names typed.
    void scrivoNomi(const char* marca, const char* modello, const char* ecu, const char* nome)
    {
        QTreeWidgetItem* lpg = nodo("LPG");
        ASSERT_NE(lpg, nullptr);
        clicco(lpg);
        EXPECT_EQ(pagina->controllore().cartellaCarburante(), "USER_MAPS\\LPG");
        std::pair<QLineEdit*, const char*> campi[] = {
            {pagina->NomeMarca, marca}, {pagina->NomeModello, modello}, {pagina->NomeCentralina, ecu}, {pagina->NomeOwlMod, nome}};
        for (auto [c, t] : campi) {
            c->setFocus();
            QTest::keyClicks(c, t);
        }
        pagina->SalvaF->setFocus(); // the last field is left
    }
    fs::path cartella() const { return CartellaProgramma / "USER_MAPS" / "LPG" / "A" / "B" / "C"; }
    fs::path fileMappa(const char* nome) const
    {
        return cartella() / (std::string(nome) + ConfigurazioneCentralina.EstensioneMappa.toStdString());
    }
    // The requests since the mark, the key bytes left out.
    std::vector<Bytes> richieste(std::size_t da) const
    {
        std::vector<Bytes> r(ecu->requests.begin() + long(da), ecu->requests.end());
        for (Bytes& b : r)
            if (b.size() > 2 && b[0] == 0x27 && b[1] == 0x02)
                b.resize(2);
        return r;
    }
    int conta(std::size_t da, const Bytes& prefisso) const
    {
        int n = 0;
        for (const Bytes& b : richieste(da))
            n += b.size() >= prefisso.size() && std::equal(prefisso.begin(), prefisso.end(), b.begin());
        return n;
    }
    bool finito()
    {
        return loop.runUntil([this] { return pagina->TastoOK->isVisible() && CodiceRichiesta == -1; }, 600000);
    }
    static QString testo(const char* k) { return LeggoTestoLingua(QStringLiteral("SalvaOWL"), QString::fromLatin1(k)); }

    sim::MemoriaEcu memoria;
    std::shared_ptr<sim::FlashState> flash;
    std::vector<std::uint16_t> parole;
    SalvaOWL* pagina = nullptr;
};

// The request kinds in order, runs of one kind folded into one.
std::vector<Bytes> Sequenza(const std::vector<Bytes>& r)
{
    std::vector<Bytes> s;
    for (const Bytes& b : r) {
        if (b.empty() || b[0] == 0x3E || b[0] == 0x21)
            continue; // the status poll and TesterPresent around the run
        const std::size_t n = (b[0] == 0x3B || b[0] == 0x27 || b[0] == 0x31 || b[0] == 0x33 || b[0] == 0x11) ? 2 : 1;
        Bytes k(b.begin(), b.begin() + long(std::min(n, b.size())));
        if (s.empty() || s.back() != k)
            s.push_back(k);
    }
    return s;
}

TEST_F(PaginaSalvaOWL, SalvaLaCoppiaEProgrammaLaFlashDellaCentralina)
{
    apro();
    if (HasFatalFailure())
        return;
    scrivoNomi("A", "B", "C", "te st.");
    EXPECT_EQ(pagina->NomeOwlMod->text(), "test") << "a space and a point are no name characters";
    const std::size_t inizio = ecu->requests.size();
    QTest::mouseClick(pagina->SalvaF, Qt::LeftButton);

    // The user map, byte for byte the map image.
    const auto file = readFileWhole(fileMappa("test"));
    ASSERT_TRUE(file.has_value());
    const test::LetturaS19 s = test::LeggoS19(*file);
    ASSERT_TRUE(s.errore.empty()) << s.errore;
    ASSERT_EQ(s.byte.size(), 8000u);
    for (std::size_t i = 0; i < parole.size(); ++i) {
        const std::uint32_t a = 0xE0000 + std::uint32_t(2 * i);
        ASSERT_EQ(s.byte.at(a), parole[i] >> 8) << i;
        ASSERT_EQ(s.byte.at(a + 1), parole[i] & 0xFF) << i;
    }
    EXPECT_EQ(UltimiPercorsi.SalvaOnline, "USER_MAPS\\LPG\\A\\B\\C");
    EXPECT_EQ(UltimiPercorsi.SalvaFileOnline, "test");
    EXPECT_EQ(fs::path(UltimaMappaSalvata.toStdString()), cartella() / "test");
    // Locked while it is programmed, once the loop has told the page the pair
    // is written: only leaving is offered.
    loop.runPending();
    EXPECT_FALSE(pagina->SalvaF->isVisible());
    EXPECT_FALSE(pagina->NoF->isVisible());
    EXPECT_TRUE(pagina->Esci->isVisible());
    EXPECT_TRUE(pagina->NomeOwlMod->isReadOnly());

    ASSERT_TRUE(finito());
    EXPECT_EQ(pagina->Segnalazione->text(), testo("SEGNALAZIONE.9"));
    EXPECT_EQ(pagina->Segnalazione->palette().color(QPalette::WindowText), QColor(Qt::black))
        << "the window's status colours stay in its status bar";
    EXPECT_FALSE(pagina->Esci->isVisible());

    // The ECU's log: the save-map chain, the programming information cleared
    // (the box is ticked while hidden), the map's lines, the check and the reset.
    const auto righe = LeggoRighe(fileMappa("test"));
    ASSERT_TRUE(righe.has_value());
    const std::vector<Bytes> attesa{{0x3B, 0xB7}, {0x27, 0x01}, {0x27, 0x02}, {0x3B, 0x98}, {0x3B, 0x99},
                                    {0x3B, 0xB7}, {0x31, 0x02}, {0x33, 0x02}, {0x34},       {0x36},
                                    {0x37},       {0x31, 0x01}, {0x33, 0x01}, {0x11, 0x01}, {0x81}, {0x1A}};
    auto visto = Sequenza(richieste(inizio));
    ASSERT_GE(visto.size(), attesa.size());
    visto.resize(attesa.size());
    EXPECT_EQ(visto, attesa);
    EXPECT_EQ(conta(inizio, {0x36}), righe->size());
    EXPECT_EQ(conta(inizio, {0x31, 0x02, 0x0E, 0x00, 0x00, 0x0E, 0x3F, 0xF0}), 1);
    EXPECT_EQ(conta(inizio, {0x11, 0x01}), 1);
    // The flash holds the saved map.
    std::vector<std::string> linee;
    for (const QString& l : *righe)
        linee.push_back(l.toStdString());
    for (const auto& [a, b] : sim::FlashFromSRecords(linee))
        ASSERT_EQ(flash->flash.count(a) ? flash->flash.at(a) : 0xFF, b) << std::hex << a;
    for (std::size_t i = 0; i < parole.size(); ++i)
        ASSERT_EQ(flash->flash.at(0xE0000 + std::uint32_t(2 * i)), parole[i] >> 8) << i;

    // OK carries out the action that was interrupted.
    QTest::mouseClick(pagina->TastoOK, Qt::LeftButton);
    loop.advance(100);
    EXPECT_FALSE(RegistroPagine::istanza().caricata(Pagina::SalvaOWL));
    EXPECT_TRUE(home->isEnabled());
    EXPECT_EQ(StatoMenu.FunzioneCorrente, 3);
    EXPECT_FALSE(StatoMenu.MappeDaSalvare);
    EXPECT_FALSE(fs::exists(PercorsoImmagineMappa())) << "the saved map's work files go";
    EXPECT_EQ(CodicePagina, 0);
}

// The pair's syncs wait for the disk, behind every other program's writes
// to it: they are made away from the loop, each on what the save wrote, and
// the page goes on only once the loop is told they ended. The keys typed
// meanwhile reach nothing.
TEST_F(PaginaSalvaOWL, LaCoppiaSiSincronizzaFuoriDalCiclo)
{
    apro();
    if (HasFatalFailure())
        return;
    scrivoNomi("A", "B", "C", "test");
    struct Sync {
        SyncKind tipo;
        fs::path su;
        bool nelCiclo;
    };
    std::vector<Sync> visti;
    std::mutex lock;
    const std::thread::id ciclo = std::this_thread::get_id();
    const bool prima = writesSynced();
    setWritesSynced(true);
    setSyncWatcher([&](SyncKind k, const fs::path& p) {
        const std::lock_guard<std::mutex> l(lock);
        visti.push_back({k, p, std::this_thread::get_id() == ciclo});
    });
    QTest::mouseClick(pagina->SalvaF, Qt::LeftButton);
    setSyncWatcher({});
    setWritesSynced(prima);
    ASSERT_FALSE(visti.empty()) << "the pair was not synced";
    for (const Sync& v : visti)
        EXPECT_FALSE(v.nelCiclo) << v.su << " synced on the loop: the window stood still for it";
    for (fs::path f : {cartella(), cartella().parent_path(), CartellaLavoro()})
        EXPECT_TRUE(std::any_of(visti.begin(), visti.end(), [&](const Sync& v) { return v.tipo == SyncKind::Folder && v.su == f; }))
            << f << ": the entries the save changed were not synced";
    // the page is told once the loop runs; until then it is greyed, says
    // what it waits for, and what is typed waits
    EXPECT_TRUE(pagina->SalvaF->isVisible());
    EXPECT_FALSE(pagina->isEnabled());
    EXPECT_EQ(pagina->Segnalazione1->text(), testo("SALVO_MAPPA"));
    QTest::keyClicks(pagina->NomeOwlMod, "xy");
    EXPECT_EQ(pagina->NomeOwlMod->text(), "test");
    loop.runPending();
    EXPECT_FALSE(pagina->SalvaF->isVisible()) << "the page did not learn that the pair is written";
    EXPECT_TRUE(pagina->NomeOwlMod->isReadOnly());
    loop.advance(100);
    EXPECT_EQ(pagina->NomeOwlMod->text(), "test");
    ASSERT_TRUE(finito());
    EXPECT_EQ(pagina->Segnalazione->text(), testo("SEGNALAZIONE.9"));
}

TEST_F(PaginaSalvaOWL, LaDomandaPrimaDiSostituireUnaMappa)
{
    apro();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(createFolders(cartella()));
    const QByteArray vecchia = "S00600004844521B\r\nS804000000FB\r\n";
    ASSERT_TRUE(writeFileWhole(fileMappa("test"), vecchia));
    scrivoNomi("A", "B", "C", "test");
    const std::size_t inizio = ecu->requests.size();

    // Return and No keep the map; the question names it.
    const QString domanda = LeggoTestoLingua("SEGNALAZIONI", "SOSTITUISCO_MAPPA_UTENTE")
                                .replace("XXX", "LPG/A/B/C/test" + ConfigurazioneCentralina.EstensioneMappa);
    for (const QString& risposta : {Invio, tasto("NO")}) {
        SCOPED_TRACE(risposta.toStdString());
        Risposte no{{risposta}};
        no.arma();
        QTest::mouseClick(pagina->SalvaF, Qt::LeftButton);
        ASSERT_TRUE(no.viste());
        EXPECT_EQ(no.testi[0], domanda);
        EXPECT_EQ(readFileWhole(fileMappa("test")), vecchia);
        loop.advance(1000);
        EXPECT_EQ(conta(inizio, {0x3B}), 0) << "nothing is programmed";
        EXPECT_TRUE(pagina->SalvaF->isEnabled());
        EXPECT_TRUE(pagina->NomeOwlMod->hasFocus() || !QApplication::focusWidget());
    }

    Risposte si{{tasto("SI")}};
    si.arma();
    QTest::mouseClick(pagina->SalvaF, Qt::LeftButton);
    EXPECT_TRUE(si.viste());
    const auto nuova = readFileWhole(fileMappa("test"));
    ASSERT_TRUE(nuova.has_value());
    EXPECT_NE(*nuova, vecchia);
    EXPECT_EQ(test::LeggoS19(*nuova).byte.size(), 8000u);
    ASSERT_TRUE(loop.runUntil([&] { return conta(inizio, {0x3B, 0xB7}) > 0; }, 5000));
}

TEST_F(PaginaSalvaOWL, UnNomeFuoriRegolaERifiutato)
{
    apro();
    if (HasFatalFailure())
        return;
    scrivoNomi("A", "B", "C", "ok");
    // A pasted text goes through the same rule as typed keys.
    pagina->NomeModello->setFocus();
    pagina->NomeModello->insert("../x");
    EXPECT_EQ(pagina->NomeModello->text(), "B");
    // A name that reaches the save all the same is refused there.
    pagina->controllore().scrivoCampo(CampoMappa::Modello, "..");
    const std::size_t inizio = ecu->requests.size();
    QTest::mouseClick(pagina->SalvaF, Qt::LeftButton);
    EXPECT_EQ(pagina->Segnalazione1->text(), testo("NOME_NON_VALIDO"));
    EXPECT_FALSE(fs::exists(CartellaProgramma / "USER_MAPS" / "LPG" / "A" / "ok.FFG"));
    EXPECT_FALSE(fs::exists(CartellaProgramma / "USER_MAPS" / "LPG" / "A" / "C"));
    loop.advance(1000);
    EXPECT_EQ(conta(inizio, {0x3B}), 0);

    // The first missing name is told.
    pagina->controllore().scrivoCampo(CampoMappa::Modello, "");
    QTest::mouseClick(pagina->SalvaF, Qt::LeftButton);
    EXPECT_EQ(pagina->Segnalazione1->text(), testo("SEGNALAZIONE1.7"));
}

// Save with a name missing, pressed by the keys, names it and hands the keys to it.
TEST_F(PaginaSalvaOWL, SalvaConUnNomeVuotoDiceQualeScrivereEViPortaITasti)
{
    apro();
    if (HasFatalFailure())
        return;
    finestra->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(finestra.get()));
    const std::size_t inizio = ecu->requests.size();
    test::ProvoNomiVuoti({*pagina, pagina->SalvaF, pagina->Segnalazione1, nodo("LPG"), [this](QTreeWidgetItem* e) { clicco(e); },
                          [](const char* k) { return testo(k); }, [this, inizio] { return conta(inizio, {0x3B}); },
                          [this] { loop.advance(1000); }});
}

TEST_F(PaginaSalvaOWL, UnSalvataggioFallitoLasciaLaVecchiaCoppiaENonProgramma)
{
    apro();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(createFolders(cartella()));
    const QByteArray vecchia = "S00600004844521B\r\nS804000000FB\r\n";
    ASSERT_TRUE(writeFileWhole(fileMappa("test"), vecchia));
    // The new pair cannot be staged: the disk fails midway.
    ASSERT_TRUE(writeFileWhole(CartellaLavoro(), "no folder"));
    scrivoNomi("A", "B", "C", "test");
    const std::size_t inizio = ecu->requests.size();
    // The replacement confirmed; the failure is told in its own box.
    Risposte risposte{{tasto("SI"), tasto("OK")}};
    risposte.arma();
    QTest::mouseClick(pagina->SalvaF, Qt::LeftButton);
    loop.runPending(); // the page learns from the loop that the pair could not be written
    ASSERT_TRUE(risposte.viste());
    EXPECT_EQ(risposte.testi[1], SostituiscoSegnaposto(LeggoTestoLingua("SEGNALAZIONI", "SEGNALAZIONE_48"), "Fxx",
                                                       ConfigurazioneCentralina.EstensioneMappa));
    EXPECT_EQ(readFileWhole(fileMappa("test")), vecchia);
    loop.advance(3000);
    EXPECT_EQ(conta(inizio, {0x3B}), 0) << "nothing is programmed";
    EXPECT_FALSE(pagina->controllore().inAttesaCollegamento());
    EXPECT_TRUE(pagina->SalvaF->isVisible() && pagina->SalvaF->isEnabled()) << "the choice is offered again";
}

TEST_F(PaginaSalvaOWL, NoResettaLaCentralinaSenzaSalvare)
{
    apro();
    if (HasFatalFailure())
        return;
    const std::size_t inizio = ecu->requests.size();
    QTest::mouseClick(pagina->NoF, Qt::LeftButton);
    EXPECT_EQ(pagina->Segnalazione1->text(), testo("SEGNALAZIONE1.4"));
    ASSERT_TRUE(finito());
    EXPECT_EQ(pagina->Segnalazione->text(), testo("SEGNALAZIONE.12"));
    const std::vector<Bytes> attesa{{0x3B, 0xCE}, {0x11, 0x01}, {0x81}, {0x1A}};
    auto visto = Sequenza(richieste(inizio));
    ASSERT_GE(visto.size(), attesa.size());
    visto.resize(attesa.size());
    EXPECT_EQ(visto, attesa);
    EXPECT_EQ(conta(inizio, {0x3B, 0xCE, 0x00}), 1);
    EXPECT_EQ(conta(inizio, {0x11, 0x01}), 1);
    EXPECT_EQ(conta(inizio, {0x27}), 0);
    EXPECT_FALSE(fs::exists(cartella()));
}

// The result's OK, a page button and no dialog's, has the focus: Return and the
// keypad's Enter press it as Space does.
class InvioSullOK : public PaginaSalvaOWL, public ::testing::WithParamInterface<std::pair<Qt::Key, Qt::KeyboardModifiers>> {};

TEST_P(InvioSullOK, PremeIlPulsanteConIlFuoco)
{
    apro();
    if (HasFatalFailure())
        return;
    QTest::mouseClick(pagina->NoF, Qt::LeftButton);
    ASSERT_TRUE(finito());
    QWidget* fuoco = pagina->window()->focusWidget();
    ASSERT_EQ(fuoco, pagina->TastoOK);
    QTest::keyClick(fuoco, GetParam().first, GetParam().second);
    loop.advance(100);
    EXPECT_FALSE(RegistroPagine::istanza().caricata(Pagina::SalvaOWL)) << "OK carried out the action";
    EXPECT_TRUE(home->isEnabled());
    EXPECT_EQ(StatoMenu.FunzioneCorrente, 3);
}
// Back on the home page after No and OK, one mark only: no option is drawn
// pressed beside the one that holds the keys.
TEST_F(PaginaSalvaOWL, DopoNoEOkLaHomeHaUnSoloSegno)
{
    apro();
    if (HasFatalFailure())
        return;
    QTest::mouseClick(pagina->NoF, Qt::LeftButton);
    ASSERT_TRUE(finito());
    QTest::keyClick(pagina->TastoOK, Qt::Key_Return);
    loop.advance(300);
    ASSERT_FALSE(RegistroPagine::istanza().caricata(Pagina::SalvaOWL));
    auto* seq = dynamic_cast<SeqFasato*>(home);
    ASSERT_NE(seq, nullptr);
    for (int i = 0; i < 14; ++i) {
        auto* o = seq->findChild<ImmagineMenu*>(QStringLiteral("Opzioni_%1").arg(i));
        ASSERT_NE(o, nullptr);
        if (o->isVisible() && QApplication::focusWidget() != o)
            EXPECT_FALSE(o->immagine().contains(QStringLiteral("Down"))) << "option " << i << " drawn pressed";
    }
}

INSTANTIATE_TEST_SUITE_P(SalvaOWL, InvioSullOK,
                         ::testing::Values(std::pair{Qt::Key_Return, Qt::KeyboardModifiers(Qt::NoModifier)},
                                           std::pair{Qt::Key_Enter, Qt::KeyboardModifiers(Qt::KeypadModifier)}));

TEST_F(PaginaSalvaOWL, UscireLasciaLaHomeUsabile)
{
    struct Caso {
        const char* nome;
        bool tastoEsc;
    };
    for (const Caso k : {Caso{"cancel button", false}, Caso{"Escape key", true}}) {
        SCOPED_TRACE(k.nome);
        if (!pagina) {
            apro();
            if (HasFatalFailure())
                return;
        } else {
            auto* seq = dynamic_cast<SeqFasato*>(home);
            StatoMenu.FunzioneCorrente = 1;
            seq->clickFunzione(3);
            pagina = dynamic_cast<SalvaOWL*>(RegistroPagine::istanza().pagina(Pagina::SalvaOWL));
            ASSERT_NE(pagina, nullptr);
        }
        if (k.tastoEsc)
            QTest::keyClick(pagina->LMappe, Qt::Key_Escape);
        else
            QTest::mouseClick(pagina->EsciF, Qt::LeftButton);
        loop.advance(100);
        EXPECT_FALSE(RegistroPagine::istanza().caricata(Pagina::SalvaOWL));
        EXPECT_TRUE(home->isEnabled());
        EXPECT_EQ(CodicePagina, 0);
        EXPECT_TRUE(StatoMenu.MappeDaSalvare) << "nothing saved, nothing forgotten";
        EXPECT_EQ(prova::ListaCiclica().Messaggio[0], CreoTrama(Bytes{0x3E}));
    }
}

TEST_F(PaginaSalvaOWL, ChiusaDuranteLaProgrammazioneLaLasciaAlMotore)
{
    apro();
    if (HasFatalFailure())
        return;
    scrivoNomi("A", "B", "C", "test");
    const std::size_t inizio = ecu->requests.size();
    QTest::mouseClick(pagina->SalvaF, Qt::LeftButton);
    ASSERT_TRUE(loop.runUntil([&] { return conta(inizio, {0x36}) >= 2; }, 60000));
    ASSERT_TRUE(pagina->Esci->isVisible());
    pagina->controllore().esci(); // the page is disabled while each line is in flight
    loop.advance(10);
    EXPECT_FALSE(RegistroPagine::istanza().caricata(Pagina::SalvaOWL));
    EXPECT_TRUE(home->isEnabled());
    ASSERT_TRUE(loop.runUntil([&] { return conta(inizio, {0x11, 0x01}) == 1; }, 600000));
    ASSERT_TRUE(loop.runUntil([] { return CollegamentoAttivo() && CodiceRichiesta == -1; }, 30000));
    EXPECT_EQ(flash->checks, 1);
    for (std::size_t i = 0; i < parole.size(); ++i)
        ASSERT_EQ(flash->flash.at(0xE0000 + std::uint32_t(2 * i) + 1), parole[i] & 0xFF) << i;
}

// The ECU falls silent at the seed: the save and program stops with the
// ECU's map unchanged and nothing more of it goes on the new link; the keys
// are not on Save, and a Return programs nothing.
TEST_F(PaginaSalvaOWL, SenzaRispostaAlSemeSiFermaENonRiparte)
{
    apro();
    if (HasFatalFailure())
        return;
    QApplication::setActiveWindow(finestra.get());
    flash->overrides.push_back({{0x27, 0x01}, 1, std::nullopt});
    scrivoNomi("A", "B", "C", "test");
    const std::size_t inizio = ecu->requests.size();
    QTest::mouseClick(pagina->SalvaF, Qt::LeftButton);
    ASSERT_TRUE(finoA([&] { return conta(inizio, {0x27, 0x01}) == 1; }, 60000));
    ASSERT_TRUE(finoA([] { return !Programmazione.inCorso(); }, 60000));
    ASSERT_TRUE(finoA(
        [this] {
            return CollegamentoAttivo() && PossoInviare() && CodiceRichiesta == -1
                && pagina->isEnabled() && !RegistroPagine::istanza().caricata(Pagina::OutAgganci);
        },
        60000));
    attendo(300);
    EXPECT_EQ(pagina->Segnalazione1->text(), testo("SEGNALAZIONE.11"));
    QWidget* f = QApplication::focusWidget();
    ASSERT_NE(f, nullptr);
    EXPECT_NE(f, pagina->SalvaF) << "the keys are back on Save";
    QTest::keyClick(f, Qt::Key_Return);
    attendo(15000);
    EXPECT_EQ(conta(inizio, {0x27, 0x01}), 1);
    for (const Bytes& b : {Bytes{0x31}, Bytes{0x34}, Bytes{0x36}})
        EXPECT_EQ(conta(inizio, b), 0) << int(b[0]);
    EXPECT_TRUE(flash->erases.empty());
    EXPECT_EQ(flash->checks, 0);
}

// Stopped past its erase, the save and program says that the ECU's map is
// now erased or incomplete, and the flash holds less than the map.
TEST_F(PaginaSalvaOWL, FermataDopoLaCancellazioneDiceCheLaMappaNonCePiu)
{
    apro();
    if (HasFatalFailure())
        return;
    flash->overrides.push_back({{0x36}, 20, std::nullopt});
    scrivoNomi("A", "B", "C", "test");
    const std::size_t inizio = ecu->requests.size();
    QTest::mouseClick(pagina->SalvaF, Qt::LeftButton);
    ASSERT_TRUE(loop.runUntil([&] { return conta(inizio, {0x36}) >= 20; }, 300000));
    const QString lasciata = LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("MEMORIA_MAPPA"));
    ASSERT_TRUE(loop.runUntil(
        [&] { return !Programmazione.inCorso() && CollegamentoAttivo() && pagina->isEnabled(); }, 120000));
    EXPECT_EQ(pagina->Segnalazione1->text(), lasciata);
    EXPECT_EQ(flash->erases.size(), 1u);
    EXPECT_LT(flash->flash.size(), 0x4000u) << "the map in the ECU is incomplete";
    EXPECT_EQ(flash->checks, 0);
}

// Save saves the maps and programs the ECU with them at one Return: the keys
// never land on it by themselves.
TEST_F(PaginaSalvaOWL, SalvaNonPrendeMaiITastiDaSolo)
{
    apro();
    if (HasFatalFailure())
        return;
    test::ControlliDistruttiviMaiConITasti(pagina, {pagina->SalvaF}, [this](int ms) { loop.advance(ms); });
}

} // namespace

namespace {

// The second save step of the guided set-up: the names of the first save,
// locked; the save writes over that map without asking, programs it, and the
// page offers the next step.
TEST_F(PaginaSalvaOWL, SecondoSalvataggioGuidato)
{
    collego();
    if (HasFatalFailure())
        return;
    aproSecondoSalvataggioGuidato();
    if (HasFatalFailure())
        return;
    EXPECT_EQ(pagina->Segnalazione->text(), testo("SEGNALAZIONE.3"));
    EXPECT_EQ(pagina->controllore().cartellaCarburante(), "USER_MAPS\\LPG") << "the installation's fuel branch";
    EXPECT_EQ(pagina->NomeMarca->text(), "A");
    EXPECT_EQ(pagina->NomeModello->text(), "B");
    EXPECT_EQ(pagina->NomeCentralina->text(), "C");
    EXPECT_EQ(pagina->NomeOwlMod->text(), "prima");
    EXPECT_TRUE(pagina->NomeOwlMod->isReadOnly());
    EXPECT_FALSE(pagina->LMappe->isEnabled());
    EXPECT_FALSE(pagina->NoF->isVisible()) << "no refusal in the guided set-up";
    EXPECT_TRUE(pagina->IndietroTar->isVisible());
    ASSERT_TRUE(loop.runUntil([this] { return pagina->SalvaF->isEnabled(); }, 3000));
    EXPECT_TRUE(pagina->IndietroTar->isEnabled());

    Risposte nessuna{{tasto("NO")}};
    nessuna.arma();
    QTest::mouseClick(pagina->SalvaF, Qt::LeftButton);
    EXPECT_TRUE(nessuna.testi.isEmpty()) << "no question before writing over the first save";
    const auto nuova = readFileWhole(fileMappa("prima"));
    ASSERT_TRUE(nuova.has_value());
    EXPECT_EQ(test::LeggoS19(*nuova).byte.size(), 8000u);
    ASSERT_TRUE(loop.runUntil([this] { return pagina->AvantiTar->isVisible() && CodiceRichiesta == -1; }, 600000));
    nessuna.tasti.clear(); // the pending answer stops looking
    EXPECT_EQ(pagina->Segnalazione->text(), testo("SEGNALAZIONE.8"));
    EXPECT_TRUE(pagina->EsciF->isVisible());
    EXPECT_FALSE(pagina->TastoOK->isVisible());
    for (std::size_t i = 0; i < parole.size(); ++i)
        ASSERT_EQ(flash->flash.at(0xE0000 + std::uint32_t(2 * i) + 1), parole[i] & 0xFF) << i;

    QTest::keyClick(pagina->AvantiTar, Qt::Key_PageUp);
    loop.advance(10);
    EXPECT_FALSE(RegistroPagine::istanza().caricata(Pagina::SalvaOWL));
    EXPECT_EQ(StatoProceduraGuidata.PassoCorrente, 7);
}

} // namespace

namespace {

// An S1 record of the variator software at the address, with its checksum.
QString RigaS1(std::uint16_t indirizzo, std::uint8_t dato)
{
    const QString c = QStringLiteral("04%1%2").arg(indirizzo, 4, 16, QLatin1Char('0')).arg(dato, 2, 16, QLatin1Char('0')).toUpper();
    return QStringLiteral("S1") + c + CalcoloChecksumS19(c);
}

// With a variator software chosen the merged map goes to the ECU; without its
// file nothing is sent and no merged file is left behind.
class ConIlSoftwareDelVariatore : public PaginaSalvaOWL, public ::testing::WithParamInterface<bool> {};

TEST_P(ConIlSoftwareDelVariatore, UnioneInviata)
{
    const bool software = GetParam();
    apro();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(createFolders(CartellaProgramma / "SOFTWARE"));
    const QString sw = RigaS1(0x4000, 0x11) + "\r\n" + RigaS1(0x4001, 0x22) + "\r\nS9030000FC\r\n";
    if (software) {
        ASSERT_TRUE(writeFileWhole(CartellaProgramma / "SOFTWARE" / "VAR.S19", sw.toLatin1()));
    }
    SwVariatoreScelto = QStringLiteral("VAR.S19");
    scrivoNomi("A", "B", "C", "test");
    const std::size_t inizio = ecu->requests.size();
    QTest::mouseClick(pagina->SalvaF, Qt::LeftButton);
    loop.runPending(); // the page learns from the loop that the pair is written
    const fs::path unione = CartellaProgramma / "MAP_VAR.tmp";
    if (!software) {
        ASSERT_TRUE(loop.runUntil([this] { return !pagina->controllore().inAttesaCollegamento(); }, 3000));
        EXPECT_EQ(pagina->Segnalazione1->text(),
                  SostituiscoSegnaposto(LeggoTestoLingua("SEGNALAZIONI", "SEGNALAZIONE_48"), "Fxx",
                                        ConfigurazioneCentralina.EstensioneMappa));
        loop.advance(2000);
        EXPECT_EQ(conta(inizio, {0x3B}), 0);
        EXPECT_FALSE(fs::exists(unione));
        EXPECT_TRUE(pagina->Esci->isVisible() && pagina->Esci->isEnabled()) << "leaving stays offered";
        return;
    }
    ASSERT_TRUE(loop.runUntil([&] { return conta(inizio, {0x36}) > 0; }, 60000));
    const auto righe = LeggoRighe(unione);
    ASSERT_TRUE(righe.has_value());
    ASSERT_TRUE(finito());
    EXPECT_FALSE(fs::exists(unione)) << "the work files of the saved map go";
    const auto mappa = LeggoRighe(fileMappa("test"));
    ASSERT_TRUE(mappa.has_value());
    ASSERT_EQ(righe->size(), mappa->size() + 2);
    EXPECT_EQ(righe->at(righe->size() - 3), RigaS1(0x4000, 0x11));
    EXPECT_EQ(righe->back(), mappa->back()) << "the map's S8 record closes the merge";
    EXPECT_EQ(conta(inizio, {0x36}), righe->size());
    EXPECT_EQ(conta(inizio, {0x36, 'S', '1'}), 2);
    EXPECT_EQ(flash->flash.at(0xE0001), parole[0] & 0xFF);
    // OK forgets the software chosen.
    QTest::mouseClick(pagina->TastoOK, Qt::LeftButton);
    EXPECT_TRUE(SwVariatoreScelto.isEmpty());
}
INSTANTIATE_TEST_SUITE_P(SalvaOWL, ConIlSoftwareDelVariatore, ::testing::Bool());

// A variator software whose records overlap makes a merged map that is not
// one run of data: it is refused before the ECU is opened, naming the file.
TEST_F(PaginaSalvaOWL, UnioneGuastaNonParte)
{
    apro();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(createFolders(CartellaProgramma / "SOFTWARE"));
    const QString sw = RigaS1(0x4000, 0x11) + "\r\n" + RigaS1(0x4000, 0x22) + "\r\n";
    ASSERT_TRUE(writeFileWhole(CartellaProgramma / "SOFTWARE" / "VAR.S19", sw.toLatin1()));
    SwVariatoreScelto = QStringLiteral("VAR.S19");
    scrivoNomi("A", "B", "C", "test");
    const std::size_t inizio = ecu->requests.size();
    QTest::mouseClick(pagina->SalvaF, Qt::LeftButton);
    loop.runPending(); // the page learns from the loop that the pair is written
    ASSERT_TRUE(loop.runUntil([this] { return !pagina->controllore().inAttesaCollegamento(); }, 3000));
    const auto mappa = LeggoRighe(fileMappa("test"));
    ASSERT_TRUE(mappa.has_value());
    // the map's lines but its S8, then the two S1 records: the second overlaps the first
    const QString motivo = LeggoTestoLingua("SEGNALAZIONI", "SCARICO_SOVRAPPOSTO").arg(mappa->size() + 1);
    EXPECT_EQ(pagina->Segnalazione1->text(),
              LeggoTestoLingua("SEGNALAZIONI", "FILE_SCARICO_RIFIUTATO").arg("MAP_VAR.tmp", motivo));
    loop.advance(2000);
    EXPECT_EQ(conta(inizio, {0x3B}) + conta(inizio, {0x27}) + conta(inizio, {0x31}) + conta(inizio, {0x34})
                  + conta(inizio, {0x36}),
              0);
    EXPECT_TRUE(flash->erases.empty());
}

// A hard-locked ECU type is programmed only when the tank-level option alone
// has changes; otherwise the save ends with the map on disk and OK at once.
class CentralinaBloccata : public PaginaSalvaOWL, public ::testing::WithParamInterface<int> {};

TEST_P(CentralinaBloccata, ProgrammataSoloPerIlLivello)
{
    const int modificata = GetParam();
    const bool programmata = modificata == 5;
    apro();
    if (HasFatalFailure())
        return;
    ConfigurazioneCentralina.LockHard = true;
    StatoMenu.PagineModificate.fill(false);
    StatoMenu.PagineModificate[std::size_t(modificata)] = true;
    scrivoNomi("A", "B", "C", "test");
    const std::size_t inizio = ecu->requests.size();
    QTest::mouseClick(pagina->SalvaF, Qt::LeftButton);
    EXPECT_TRUE(fs::exists(fileMappa("test")));
    loop.runPending(); // the page learns from the loop that the pair is written
    if (programmata) {
        ASSERT_TRUE(finito());
        EXPECT_EQ(conta(inizio, {0x11, 0x01}), 1);
        return;
    }
    EXPECT_TRUE(pagina->TastoOK->isVisible());
    EXPECT_FALSE(pagina->SalvaF->isVisible());
    EXPECT_EQ(pagina->Segnalazione->text(), testo("SEGNALAZIONE.13"));
    loop.advance(2000);
    EXPECT_EQ(conta(inizio, {0x3B}), 0);
    EXPECT_FALSE(StatoMenu.PagineModificate[std::size_t(modificata)]);
    EXPECT_EQ(StatoMenu.FunzioneCorrente, 3);
}
INSTANTIATE_TEST_SUITE_P(SalvaOWL, CentralinaBloccata, ::testing::Values(5, 3));

} // namespace

namespace {

// Opened by the program's exit, the page ends the program once the ECU has
// confirmed the reset: no reconnection follows.
TEST_F(PaginaSalvaOWL, DallUscitaIlProgrammaFinisceDopoIlReset)
{
    collego();
    if (HasFatalFailure())
        return;
    StatoMenu.FunzioneCorrente = 1;
    auto* seq = dynamic_cast<SeqFasato*>(home);
    ASSERT_NE(seq, nullptr);
    seq->clickUscita();
    pagina = dynamic_cast<SalvaOWL*>(RegistroPagine::istanza().pagina(Pagina::SalvaOWL));
    ASSERT_NE(pagina, nullptr);
    EXPECT_EQ(pagina->LabMenu->text(), "99");
    ASSERT_TRUE(loop.runUntil([this] { return pagina->NoF->isEnabled(); }, 3000));
    const std::size_t inizio = ecu->requests.size();
    QTest::mouseClick(pagina->NoF, Qt::LeftButton);
    // The program's loop ends with its window: what was sent until then.
    ASSERT_TRUE(loop.runUntil([this] { return !finestra->isVisible(); }, 20000));
    const auto r = richieste(inizio);
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r.back(), (Bytes{0x11, 0x01})) << "nothing after the reset";
    EXPECT_EQ(conta(inizio, {0x3B, 0xCE, 0x00}), 1);
}

} // namespace

namespace {

// Passing through the four names by the keys empties none of them: Save finds
// them all. A tree node is taken by a click or by Enter, as the message says;
// the arrows alone only move to it.
TEST_F(PaginaSalvaOWL, PassareTraINomiNonLiSvuota)
{
    apro();
    if (HasFatalFailure())
        return;
    // the window has the keyboard, so leaving a box is seen as the fitter's Tab is
    QApplication::setActiveWindow(finestra.get());
    scrivoNomi("A", "B", "C", "nome");
    pagina->LMappe->setFocus();
    for (QLineEdit* e : {pagina->NomeMarca, pagina->NomeModello, pagina->NomeCentralina, pagina->NomeOwlMod})
        e->setFocus();
    pagina->SalvaF->setFocus();
    EXPECT_EQ(pagina->NomeMarca->text(), "A");
    EXPECT_EQ(pagina->NomeModello->text(), "B");
    EXPECT_EQ(pagina->NomeCentralina->text(), "C");
    EXPECT_EQ(pagina->NomeOwlMod->text(), "nome");
    EXPECT_EQ(pagina->controllore().campi().NomeOwlMod, "nome");

    // A changed model empties the ECU and the file name.
    pagina->NomeModello->setFocus();
    QTest::keyClicks(pagina->NomeModello, "2");
    pagina->NomeCentralina->setFocus();
    EXPECT_EQ(pagina->NomeMarca->text(), "A");
    EXPECT_TRUE(pagina->NomeCentralina->text().isEmpty());
    EXPECT_TRUE(pagina->NomeOwlMod->text().isEmpty());

    // The root chosen: no fuel; moving to LPG with the arrows takes nothing until Enter.
    QTreeWidgetItem* radice = pagina->LMappe->topLevelItem(0);
    ASSERT_NE(radice, nullptr);
    clicco(radice);
    ASSERT_TRUE(pagina->controllore().cartellaCarburante().isEmpty());
    QTest::mouseClick(pagina->SalvaF, Qt::LeftButton);
    EXPECT_EQ(pagina->Segnalazione1->text(), testo("SEGNALAZIONE1.0"));
    EXPECT_TRUE(pagina->Segnalazione1->text().contains("Enter")) << "the message names the key that takes a folder";
    pagina->LMappe->setFocus();
    pagina->LMappe->setCurrentItem(nodo("LPG"));
    EXPECT_TRUE(pagina->controllore().cartellaCarburante().isEmpty());
    QTest::keyClick(pagina->LMappe, Qt::Key_Return);
    EXPECT_EQ(pagina->controllore().cartellaCarburante(), "USER_MAPS\\LPG");
    // neither the root nor the fuel folder taken empties what was typed
    EXPECT_EQ(pagina->NomeMarca->text(), "A");
    EXPECT_EQ(pagina->NomeModello->text(), "B2");
    EXPECT_EQ(pagina->controllore().campi().NomeModello, "B2");
}

} // namespace

// In the guided set-up the tree offers the installation's own fuel, told by
// bit 1 of the installation's configuration word; its other bits say nothing
// of the fuel.
class FileDelCarburante : public PaginaSalvaOWL, public ::testing::WithParamInterface<int> {};

TEST_P(FileDelCarburante, LAlberoGuidatoEQuelloDelCarburanteDellImpianto)
{
    collego();
    if (HasFatalFailure())
        return;
    const int parola = GetParam();
    const bool metano = (parola & 2) != 0;
    ImmagineParametri.ParametriC5[1].Valore = parola;
    ASSERT_TRUE(createFolders(CartellaProgramma / "USER_MAPS" / "LPG"));
    ASSERT_TRUE(createFolders(CartellaProgramma / "USER_MAPS" / "CNG"));
    QWidget* w = caricoNelPassoGuidato();
    ASSERT_NE(w, nullptr);
    RegistroPagine::istanza().mostro(Pagina::SalvaOWL);
    pagina = dynamic_cast<SalvaOWL*>(w);
    ASSERT_NE(pagina, nullptr);
    EXPECT_EQ(nodo("CNG") != nullptr, metano) << "word " << parola;
    EXPECT_EQ(nodo("LPG") != nullptr, !metano) << "word " << parola;
}

INSTANTIATE_TEST_SUITE_P(SalvaOWL, FileDelCarburante, ::testing::Values(0, 1, 2, 3, 0xFD, 0xFE));

namespace {

// The offer opened by the home page in place of what the fitter chose says
// why, naming what was chosen and what comes after; opened by the fault-code
// page for its own save it adds nothing.
struct OffertaChiesta {
    const char* nome;
    int funzionePrima;                    // the home page's function before the choice
    std::vector<std::size_t> modificate; // the changed tuning pages
    std::function<void(SeqFasato&)> scelta;
    const char* chiave;  // SalvaOWL text, "" none
    const char* sezione; // SeqFasato key of the name in it
};

class OffertaInveceDi : public PaginaSalvaOWL, public ::testing::WithParamInterface<OffertaChiesta> {};

TEST_P(OffertaInveceDi, DicePercheSiEApertaAlPostoDellaPaginaScelta)
{
    const OffertaChiesta& c = GetParam();
    collego();
    if (HasFatalFailure())
        return;
    StatoMenu.PagineModificate.fill(false);
    for (std::size_t m : c.modificate)
        StatoMenu.PagineModificate[m] = true;
    auto* seq = dynamic_cast<SeqFasato*>(home);
    ASSERT_NE(seq, nullptr);
    seq->clickFunzione(c.funzionePrima);
    ASSERT_EQ(StatoMenu.FunzioneCorrente, c.funzionePrima);
    c.scelta(*seq);
    pagina = dynamic_cast<SalvaOWL*>(RegistroPagine::istanza().pagina(Pagina::SalvaOWL));
    ASSERT_NE(pagina, nullptr) << "the offer opened";
    ASSERT_TRUE(pagina->isVisible());
    QString atteso;
    if (*c.chiave)
        atteso = testo(c.chiave);
    if (*c.sezione) {
        const QString nome = LeggoTestoLingua("SeqFasato", c.sezione).remove('&');
        ASSERT_FALSE(nome.isEmpty());
        atteso = atteso.arg(nome);
    }
    ASSERT_EQ(atteso.isEmpty(), !*c.chiave) << "the shipped text is there";
    EXPECT_EQ(pagina->Segnalazione1->text().toStdString(), atteso.toStdString());
    EXPECT_EQ(pagina->Segnalazione->text(), testo("SEGNALAZIONE.0")) << "the page's own instruction stays";
}

INSTANTIATE_TEST_SUITE_P(
    SalvaOWL, OffertaInveceDi,
    ::testing::Values(
        OffertaChiesta{"AutoCalibration", 1, {3}, [](SeqFasato& s) { s.clickOpzione(1); }, "PERCHE.OPZIONE", "MESSAPUNTO.1"},
        OffertaChiesta{"Transients", 1, {1}, [](SeqFasato& s) { s.clickOpzione(3); }, "PERCHE.OPZIONE", "MESSAPUNTO.3"},
        OffertaChiesta{"ProgrammingMenu", 1, {3}, [](SeqFasato& s) { s.clickFunzione(0); }, "PERCHE.FUNZIONE", "FUNZIONE.0"},
        OffertaChiesta{"UtilitiesMenu", 1, {3}, [](SeqFasato& s) { s.clickFunzione(3); }, "PERCHE.FUNZIONE", "FUNZIONE.3"},
        OffertaChiesta{"ActuatorTest", 2, {3}, [](SeqFasato& s) { s.clickOpzione(1); }, "PERCHE.OPZIONE", "DIAGNOSTICA.1"},
        OffertaChiesta{"FaultCodes", 2, {3}, [](SeqFasato& s) { s.clickOpzione(3); }, "PERCHE.DIAGNOSI", "DIAGNOSTICA.3"},
        OffertaChiesta{"Exit", 1, {3}, [](SeqFasato& s) { s.clickUscita(); }, "PERCHE.USCITA", ""},
        OffertaChiesta{"FaultPageOwnSave", 2, {3},
                       [](SeqFasato&) {
                           StatoMenu.OpzioneCorrente = 3;
                           MostroSalvaMappa(QStringLiteral("2"), QStringLiteral("3"));
                       },
                       "", ""}),
    [](const ::testing::TestParamInfo<OffertaChiesta>& i) { return std::string(i.param.nome); });

} // namespace

// After No the ECU takes seconds to restart and come back: meanwhile Exit,
// the one thing left to press, holds the keys (Cancel has nothing left to
// cancel); left alone the page ends on OK, and Exit pressed during the wait
// leaves the home page usable once the link is back.
class AttesaDopoNo : public PaginaSalvaOWL, public ::testing::WithParamInterface<bool> {};

TEST_P(AttesaDopoNo, ITastiSonoSullEsciMentreLaCentralinaRiparte)
{
    const bool esco = GetParam();
    apro();
    if (HasFatalFailure())
        return;
    pagina->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(pagina->window()));
    pagina->NoF->setFocus();
    QTest::keyClick(pagina->NoF, Qt::Key_Space);
    ASSERT_TRUE(loop.runUntil([this] { return QApplication::focusWidget() == pagina->Esci; }, 5000))
        << "keys on " << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
    EXPECT_TRUE(PausaInCorso()) << "while the ECU restarts";
    EXPECT_FALSE(pagina->EsciF->isEnabled());
    EXPECT_FALSE(pagina->SalvaF->isEnabled());
    if (!esco) {
        ASSERT_TRUE(loop.runUntil([] { return !PausaInCorso(); }, 5000));
        EXPECT_EQ(CodiceRichiesta, 626) << "the new link, once the ECU is back";
    }
    if (!esco) {
        ASSERT_TRUE(finito());
        EXPECT_EQ(QApplication::focusWidget(), pagina->TastoOK);
        EXPECT_FALSE(pagina->Esci->isVisible());
        return;
    }
    QTest::keyClick(pagina->Esci, Qt::Key_Return);
    EXPECT_FALSE(RegistroPagine::istanza().caricata(Pagina::SalvaOWL));
    ASSERT_TRUE(loop.runUntil([] { return CollegamentoAttivo() && CodiceRichiesta == -1; }, 15000));
    EXPECT_TRUE(home->isEnabled());
}
INSTANTIATE_TEST_SUITE_P(SalvaOWL, AttesaDopoNo, ::testing::Values(false, true),
                         [](const auto& i) { return i.param ? "ExitDuringTheWait" : "LeftAlone"; });

namespace {

// From Save to the words of its end, through the programming, the ECU's
// restart and the new link after it (or the reset after a refused erase), the
// page stays greyed and says what it waits for; keys and clicks on it are
// refused, and none of them acts later: the page is not left, no question
// opens, nothing is sent again.
TEST_F(PaginaSalvaOWL, GrigiaDalSalvaAllaFineAttraversoIlRiaggancio)
{
    struct Caso {
        const char* nome;
        bool guidata; // the guided set-up's second save
        int tentativi; // attempts the ECU leaves unanswered after its reset
        bool rifiutata; // the erase answered 7F 31 22: the ECU reset, nothing sent
    };
    const Caso casi[] = {
        {"single page, the ECU back at once", false, 0, false},
        {"single page, the ECU back after some attempts", false, 4, false},
        {"guided set-up, the ECU back after some attempts", true, 4, false},
        {"single page, the erase refused and the ECU reset", false, 0, true},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        if (c.guidata) {
            collego();
            if (HasFatalFailure())
                return;
            aproSecondoSalvataggioGuidato();
            if (HasFatalFailure())
                return;
            ASSERT_TRUE(loop.runUntil([this] { return pagina->SalvaF->isEnabled(); }, 3000));
        } else {
            apro();
            if (HasFatalFailure())
                return;
            // a name of its own: no question to replace an earlier case's map
            scrivoNomi("A", "B", "C", &c == casi ? "prima" : &c == casi + 1 ? "seconda" : "terza");
        }
        pagina->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(pagina->window()));
        QPointer<SalvaOWL> p(pagina);
        test::InvioSullaDomanda domande;
        test::MutaDopoIlReset(*ecu, c.tentativi > 0);
        if (c.rifiutata)
            flash->overrides = {{{0x31, 0x02}, 1, Bytes{0x7F, 0x31, 0x22}}};
        const std::size_t inizio = ecu->requests.size();
        QTest::mouseClick(pagina->SalvaF, Qt::LeftButton);
        const auto finita = [&] {
            if (c.rifiutata)
                return p->isEnabled() && CollegamentoAttivo() && CodiceRichiesta == -1
                    && !Programmazione.inCorso() && !PausaInCorso();
            return (c.guidata ? p->AvantiTar->isVisible() : p->TastoOK->isVisible()) && CodiceRichiesta == -1;
        };
        bool riavviata = false;
        test::FitterInAttesa fitter(finestra.get(),
                                    {Qt::Key_Escape, Qt::Key_Space, Qt::Key_Tab, Qt::Key_Return, Qt::Key_PageDown},
                                    {c.guidata ? static_cast<QWidget*>(p->EsciF) : p->Esci});
        ASSERT_TRUE(finoA(
            [&] {
                if (!p || !p->isVisible() || finita())
                    return true;
                riavviata = riavviata || RiaggancioInCorso() || !CollegamentoAttivo();
                if (c.tentativi > 0 && Tentativi() >= c.tentativi)
                    ecu->setMute(false);
                fitter.campiono(p->isEnabled(), p->Segnalazione1->text(),
                                p->Segnalazione->text().isEmpty() && p->Segnalazione1->text().isEmpty(),
                                double(loop.monotonicMicros()) / 1000.0);
                return false;
            },
            900000));
        ASSERT_TRUE(p) << "the page was left while its process ran";
        EXPECT_TRUE(p->isVisible()) << "the page was left while its process ran";
        EXPECT_TRUE(riavviata) << "the ECU restarted and the link came back";
        EXPECT_TRUE(fitter.senzaDifetti()) << fitter.difetti();
        ASSERT_TRUE(finoA(finita, 30000));
        EXPECT_EQ(p->Segnalazione->text(),
                  testo(c.rifiutata ? "SEGNALAZIONE.11" : c.guidata ? "SEGNALAZIONE.8" : "SEGNALAZIONE.9"));
        EXPECT_TRUE(p->isEnabled());
        attendo(2000);
        EXPECT_TRUE(domande.testi.isEmpty()) << domande.testi.join(" / ").toStdString();
        EXPECT_TRUE(RegistroPagine::istanza().caricata(Pagina::SalvaOWL)) << "a key typed during the wait acted after it";
        EXPECT_EQ(conta(inizio, {0x34}), c.rifiutata ? 0 : 1) << "the map sent once";
        EXPECT_EQ(conta(inizio, {0x27, 0x01}), 1) << "the ECU opened once";
        EXPECT_EQ(conta(inizio, {0x11, 0x01}), 1);
        TearDown();
        esito = {};
        pagina = nullptr;
        parole.clear();
    }
}

// Save pressed as the ECU falls silent on the page's status poll: the run is
// waiting behind the poll when its silence drops the link. The run is
// stopped, not carried over: after the new link nothing of it reaches the
// ECU, whose flash is as it was, and the page says it stopped.
TEST_F(PaginaSalvaOWL, SalvaMentreLaCentralinaTaceNonParteColNuovoCollegamento)
{
    apro();
    if (HasFatalFailure())
        return;
    scrivoNomi("A", "B", "C", "test");
    std::size_t poll = 0;
    const std::size_t prima = ecu->requests.size();
    silenzioDa({0x21});
    ASSERT_TRUE(finoA(
        [&] {
            for (std::size_t i = prima; i < ecu->requests.size() && !poll; ++i)
                poll = ecu->requests[i][0] == 0x21 ? i + 1 : 0;
            return poll && !PossoInviare();
        },
        5000))
        << "a status poll the ECU leaves unanswered";
    const std::size_t inizio = ecu->requests.size();
    QTest::mouseClick(pagina->SalvaF, Qt::LeftButton);
    ASSERT_TRUE(finoA([] { return !prova::RichiestaSingola().Messaggio.empty() || !CollegamentoAttivo(); }, 5000));
    ASSERT_TRUE(CollegamentoAttivo() && Programmazione.inCorso()) << "the run waits behind the unanswered poll";
    ASSERT_TRUE(finoA([] { return !CollegamentoAttivo(); }, 10000)) << "the poll's silence drops the link";
    ASSERT_TRUE(lasciatoAndare(60000)) << "the link is back";
    attendo(15000);
    EXPECT_EQ(richiesteDi(inizio, {0x27, 0x31, 0x34, 0x36, 0x3B, 0x11}), "") << "requests of the stopped run";
    EXPECT_FALSE(Programmazione.inCorso());
    EXPECT_EQ(pagina->Segnalazione1->text(), testo("SEGNALAZIONE.11"));
    EXPECT_TRUE(pagina->isEnabled());
    EXPECT_TRUE(flash->erases.empty()) << "the ECU is as it was";
}

// The relink after a refused seed's reset is the run's own wait only until
// the ECU is back: the seed the run then asks again is a request of its own.
// The ECU silent on it stops the run on that request's time-out, before the
// link tries again, and nothing more of it reaches the ECU over the next link.
TEST_F(PaginaSalvaOWL, DopoIlRiaggancioDelSemeRifiutatoUnSilenzioFermaSubito)
{
    apro();
    if (HasFatalFailure())
        return;
    scrivoNomi("A", "B", "C", "test");
    flash->seedRefusals = 1;
    silenzioDa({0x27, 0x01}, 2);
    const std::size_t inizio = ecu->requests.size();
    QTest::mouseClick(pagina->SalvaF, Qt::LeftButton);
    ASSERT_TRUE(finoA([&] { return conta(inizio, {0x27, 0x01}) == 2; }, 60000)) << "the seed asked again after the relink";
    const std::size_t secondo = ecu->requests.size();
    ASSERT_TRUE(finoA([&] { return !Programmazione.inCorso() || ecu->requests.size() > secondo; }, 30000));
    EXPECT_EQ(richiesteDi(secondo, {0x81}), "") << "the silence waited on as the ECU's restart";
    EXPECT_FALSE(Programmazione.inCorso());
    EXPECT_EQ(pagina->Segnalazione1->text().toStdString(), testo("SEGNALAZIONE.11").toStdString());
    ASSERT_TRUE(lasciatoAndare(60000)) << "the link is back";
    attendo(15000);
    EXPECT_EQ(richiesteDi(secondo, {0x27, 0x31, 0x34, 0x36, 0x3B, 0x11}), "") << "requests of the stopped run";
    EXPECT_TRUE(pagina->isEnabled());
    EXPECT_TRUE(flash->erases.empty());
}

} // namespace
