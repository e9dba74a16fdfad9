// The upload page in the whole program: opened from the home menu while the
// link is up, it lists the user-map tree and saves the simulated ECU's maps.
#include "../app/program_fixture.h"
#include "../mapfiles/srec_reader.h"
#include "tests/support/empty_map_names.h"
#include "tests/support/message_answers.h"

#include "home/home_page.h"
#include "ident/configuration.h"
#include "link/request.h"
#include "link/status.h"
#include "mapfiles/map_image.h"
#include "mapfiles/pages/upload_page.h"
#include "platform/files.h"
#include "shell/language.h"
#include "shell/program.h"
#include "sim/ecu_memory.h"

#include <QImage>
#include <functional>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

using namespace gasecu;
namespace fs = std::filesystem;

namespace {

class PaginaUpLoad : public test::Programma {
protected:
    // Connected to a QKS with a patterned map memory, the upload page opened
    // from the utilities' first option, with USER_MAPS/LPG/A/B/C on disk.
    void apro()
    {
        avvio(modello("QKS"));
        if (HasFatalFailure())
            return;
        for (int i = 0; i < sim::MemoriaEcu::ParoleMappa; ++i)
            memoria.mappa[std::size_t(i)] = std::uint16_t(i * 40503 + 17);
        memoria.installo(*ecu);
        QTest::keyClick(home, Qt::Key_F2);
        ASSERT_TRUE(loop.runUntil([] { return CollegamentoAttivo(); }, 5000));
        loop.advance(1000);
        ASSERT_TRUE(createFolders(cartellaC()));
        // The brand's logo, found by the folder's name in upper case.
        ASSERT_TRUE(createFolders(CartellaProgramma / "MARK"));
        QImage logo(16, 16, QImage::Format_RGB32);
        logo.fill(Qt::red);
        ASSERT_TRUE(logo.save(QString::fromStdString((CartellaProgramma / "MARK" / "A.BMP").string()), "BMP"));
        auto* seq = dynamic_cast<SeqFasato*>(home);
        ASSERT_NE(seq, nullptr);
        seq->clickFunzione(3);
        seq->clickOpzione(0);
        pagina = dynamic_cast<UpLoad*>(RegistroPagine::istanza().pagina(Pagina::UpLoad));
        ASSERT_NE(pagina, nullptr);
        ASSERT_TRUE(pagina->isVisible());
    }
    fs::path cartellaC() const { return CartellaProgramma / "USER_MAPS" / "LPG" / "A" / "B" / "C"; }
    QTreeWidgetItem* nodo(const fs::path& cartella) const
    {
        for (QTreeWidgetItemIterator it(pagina->LMappe); *it; ++it)
            if (fs::path((*it)->data(0, UpLoad::RuoloPercorso).toString().toStdString()) == cartella)
                return *it;
        return nullptr;
    }
    void clicco(QTreeWidgetItem* e)
    {
        pagina->LMappe->scrollToItem(e);
        QTest::mouseClick(pagina->LMappe->viewport(), Qt::LeftButton, {},
                          pagina->LMappe->visualItemRect(e).center());
    }
    static QString testo(const char* chiave) { return LeggoTestoLingua("UpLoad", chiave); }

    sim::MemoriaEcu memoria;
    UpLoad* pagina = nullptr;
};

TEST_F(PaginaUpLoad, ElencaLAlberoESalvaLaMappaDellaCentralina)
{
    apro();
    if (HasFatalFailure())
        return;
    // The tree's nodes keep their folders on disk.
    QTreeWidgetItem* c = nodo(cartellaC());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->text(0), "C");
    ASSERT_NE(c->parent(), nullptr);
    EXPECT_EQ(c->parent()->text(0), "B");
    ASSERT_NE(c->parent()->parent(), nullptr);
    EXPECT_FALSE(c->parent()->parent()->icon(0).isNull()) << "brand A has its logo";
    EXPECT_TRUE(c->parent()->icon(0).isNull());

    clicco(c);
    EXPECT_EQ(pagina->NomeMarca->text(), "A");
    EXPECT_EQ(pagina->NomeModello->text(), "B");
    EXPECT_EQ(pagina->NomeCentralina->text(), "C");
    pagina->NomeOwlMod->setFocus();
    // A point and a space are not name characters.
    QTest::keyClicks(pagina->NomeOwlMod, "te st.");
    EXPECT_EQ(pagina->NomeOwlMod->text(), "test");
    // A pasted name goes through the same rule.
    pagina->NomeOwlMod->insert("../x");
    EXPECT_EQ(pagina->NomeOwlMod->text(), "test");

    QTest::mouseClick(pagina->Salva, Qt::LeftButton);
    ASSERT_TRUE(loop.runUntil([this] { return pagina->BarraPercentuale->isVisible(); }, 5000));
    EXPECT_EQ(pagina->BarraPercentuale->maximum(), 80);
    int ultimo = 0;
    ASSERT_TRUE(loop.runUntil(
        [&] {
            if (pagina->BarraPercentuale->isVisible())
                ultimo = std::max(ultimo, pagina->BarraPercentuale->value());
            return pagina->Segnalazione1->text() == testo("SEGNALAZIONE1.4") ||
                   pagina->Segnalazione1->text() == testo("SEGNALAZIONE1.3");
        },
        60000));
    EXPECT_EQ(pagina->Segnalazione1->text(), testo("SEGNALAZIONE1.4"));
    EXPECT_EQ(ultimo, 79);
    EXPECT_FALSE(pagina->BarraPercentuale->isVisible());
    EXPECT_TRUE(pagina->isEnabled());
    EXPECT_TRUE(pagina->NomeOwlMod->text().isEmpty());

    const auto file = readFileWhole(cartellaC() / ("test" + ConfigurazioneCentralina.EstensioneMappa.toStdString()));
    ASSERT_TRUE(file.has_value());
    const test::LetturaS19 s = test::LeggoS19(*file);
    ASSERT_TRUE(s.errore.empty()) << s.errore;
    ASSERT_EQ(s.byte.size(), 8000u);
    for (std::size_t i = 0; i < memoria.mappa.size(); ++i) {
        const std::uint16_t w = i == 1 ? 0 : memoria.mappa[i]; // record 2 is written as 0
        const std::uint32_t a = 0xE0000 + std::uint32_t(2 * i);
        ASSERT_EQ(s.byte.at(a), w >> 8) << i;
        ASSERT_EQ(s.byte.at(a + 1), w & 0xFF) << i;
    }
    EXPECT_FALSE(fs::exists(PercorsoImmagineMappa()));

    // The refreshed tree offers the saved map under the same folder.
    c = nodo(cartellaC());
    ASSERT_NE(c, nullptr);
    clicco(c);
    EXPECT_EQ(pagina->NomeOwlMod->text(), "test");
    ASSERT_EQ(pagina->ListaBLN1->count(), 1);
    EXPECT_EQ(pagina->ListaBLN1->item(0)->text(), "test");
}

// Return on the question before a user map is replaced keeps the map there
// and reads nothing; the question names the map.
TEST_F(PaginaUpLoad, InvioSullaDomandaDiSostituzioneLasciaLaMappa)
{
    apro();
    if (HasFatalFailure())
        return;
    const fs::path vecchia = cartellaC() / ("test" + ConfigurazioneCentralina.EstensioneMappa.toStdString());
    const QByteArray prima = "S00600004844521B\r\nS804000000FB\r\n";
    ASSERT_TRUE(writeFileWhole(vecchia, prima));
    QTreeWidgetItem* c = nodo(cartellaC());
    ASSERT_NE(c, nullptr);
    clicco(c);
    pagina->NomeOwlMod->setFocus();
    pagina->NomeOwlMod->clear();
    QTest::keyClicks(pagina->NomeOwlMod, "test");
    const std::size_t inizio = ecu->requests.size();
    {
        test::InvioSullaDomanda invio;
        QTest::mouseClick(pagina->Salva, Qt::LeftButton);
        ASSERT_EQ(invio.testi.size(), 1);
        EXPECT_EQ(invio.testi[0], LeggoTestoLingua("SEGNALAZIONI", "SOSTITUISCO_MAPPA_UTENTE")
                                      .replace("XXX", "LPG/A/B/C/test" + ConfigurazioneCentralina.EstensioneMappa));
        EXPECT_EQ(invio.titoli[0], LeggoTestoLingua("SEGNALAZIONI", "TITOLO_2"));
    }
    loop.advance(1000);
    EXPECT_EQ(readFileWhole(vecchia), prima);
    EXPECT_FALSE(pagina->BarraPercentuale->isVisible()) << "no read started";
    for (std::size_t i = inizio; i < ecu->requests.size(); ++i)
        EXPECT_NE(ecu->requests[i].front(), 0x3B) << "nothing written to the ECU";
    EXPECT_TRUE(pagina->isEnabled());
}

struct LetturaFallita {
    const char* nome;
    sim::Fault guasto;
    bool barraNascosta; // a refusal leaves the bar where it was, disabled at 0
};
void PrintTo(const LetturaFallita& c, std::ostream* os) { *os << c.nome; }

class UpLoadInterrotto : public PaginaUpLoad, public ::testing::WithParamInterface<LetturaFallita> {};

TEST_P(UpLoadInterrotto, LasciaLaPaginaUsabileConIlSuoMessaggio)
{
    apro();
    if (HasFatalFailure())
        return;
    memoria.guastoLetturaMappa(10, GetParam().guasto);
    clicco(nodo(cartellaC()));
    pagina->NomeOwlMod->setFocus();
    QTest::keyClicks(pagina->NomeOwlMod, "test");
    QTest::mouseClick(pagina->Salva, Qt::LeftButton);
    ASSERT_TRUE(loop.runUntil([this] { return memoria.lettureMappa >= 10; }, 10000));
    ASSERT_TRUE(loop.runUntil([this] { return pagina->Segnalazione1->text() == testo("SEGNALAZIONE1.3"); }, 10000));
    loop.advance(200);

    EXPECT_TRUE(pagina->isEnabled());
    EXPECT_EQ(pagina->BarraPercentuale->isVisible(), !GetParam().barraNascosta);
    EXPECT_FALSE(pagina->BarraPercentuale->isEnabled());
    EXPECT_EQ(pagina->BarraPercentuale->value(), 0);
    EXPECT_FALSE(fs::exists(cartellaC() / ("test" + ConfigurazioneCentralina.EstensioneMappa.toStdString())));

    // Leaving gives the home page back.
    // the main window holds a click made while the link pauses its chain (the
    // ECU's restart after the silence) until the pause ends; this test's window
    // does not, so the click comes then
    ASSERT_TRUE(loop.runUntil([] { return !PausaInCorso(); }, 10000));
    QTest::mouseClick(pagina->Esci, Qt::LeftButton);
    loop.advance(500);
    EXPECT_FALSE(RegistroPagine::istanza().caricata(Pagina::UpLoad));
    EXPECT_TRUE(RegistroPagine::istanza().caricata(Pagina::SeqFasato));
}

INSTANTIATE_TEST_SUITE_P(Casi, UpLoadInterrotto,
                         ::testing::Values(LetturaFallita{"no reply at block 10", sim::Fault{sim::Fault::Silence}, true},
                                           LetturaFallita{"refusal at block 10", sim::Fault{sim::Fault::Negative, 0x31}, false}));

} // namespace

namespace {

// Save with a name missing, pressed by the keys, names it and hands the keys to
// it; nothing is read.
TEST_F(PaginaUpLoad, SalvaConUnNomeVuotoDiceQualeScrivereEViPortaITasti)
{
    apro();
    if (HasFatalFailure())
        return;
    finestra->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(finestra.get()));
    const std::size_t inizio = ecu->requests.size();
    auto scritture = [this, inizio] {
        int n = 0;
        for (std::size_t i = inizio; i < ecu->requests.size(); ++i)
            n += !ecu->requests[i].empty() && ecu->requests[i].front() == 0x3B;
        return n;
    };
    test::ProvoNomiVuoti({*pagina, pagina->Salva, pagina->Segnalazione1, nodo(CartellaProgramma / "USER_MAPS" / "LPG"),
                          [this](QTreeWidgetItem* e) { clicco(e); }, [](const char* k) { return testo(k); }, scritture,
                          [this] { loop.advance(1000); }});
}

// Passing through the names filled from the tree empties none of them; a
// brand changed empties the names that hang on it.
TEST_F(PaginaUpLoad, PassareTraINomiNonLiSvuota)
{
    apro();
    if (HasFatalFailure())
        return;
    QTreeWidgetItem* c = nodo(cartellaC());
    ASSERT_NE(c, nullptr);
    // the window has the keyboard, so leaving a box is seen as the fitter's Tab is
    QApplication::setActiveWindow(finestra.get());
    clicco(c);
    pagina->LMappe->setFocus();
    for (QLineEdit* e : {pagina->NomeMarca, pagina->NomeModello, pagina->NomeCentralina, pagina->NomeOwlMod})
        e->setFocus();
    pagina->LMappe->setFocus();
    EXPECT_EQ(pagina->NomeMarca->text(), "A");
    EXPECT_EQ(pagina->NomeModello->text(), "B");
    EXPECT_EQ(pagina->NomeCentralina->text(), "C");

    pagina->NomeMarca->setFocus();
    QTest::keyClicks(pagina->NomeMarca, "Z");
    pagina->NomeModello->setFocus();
    EXPECT_EQ(pagina->NomeMarca->text(), "AZ");
    EXPECT_TRUE(pagina->NomeModello->text().isEmpty()) << "a changed brand empties what hangs on it";
    EXPECT_TRUE(pagina->NomeCentralina->text().isEmpty());
}

// The four names typed into the boxes, then the fuel folder chosen by
// Return, by Space or by a click: a fuel folder names none of them, so what
// was typed stays.
TEST_F(PaginaUpLoad, SceltaLaCartellaDelCarburanteINomiScrittiRestano)
{
    apro();
    if (HasFatalFailure())
        return;
    QTreeWidgetItem* gpl = nodo(CartellaProgramma / "USER_MAPS" / "LPG");
    ASSERT_NE(gpl, nullptr);
    QTreeWidgetItem* radice = gpl->parent();
    ASSERT_NE(radice, nullptr);
    QApplication::setActiveWindow(finestra.get());
    const struct {
        const char* nome;
        std::function<void()> scelgo;
    } modi[] = {
        {"Return", [&] {
             pagina->LMappe->setFocus();
             pagina->LMappe->setCurrentItem(gpl);
             QTest::keyClick(pagina->LMappe, Qt::Key_Return);
         }},
        {"Space", [&] {
             pagina->LMappe->setFocus();
             pagina->LMappe->setCurrentItem(gpl);
             QTest::keyClick(pagina->LMappe, Qt::Key_Space);
         }},
        {"click", [&] { clicco(gpl); }},
    };
    int volta = 0;
    for (const auto& m : modi) {
        SCOPED_TRACE(m.nome);
        ++volta;
        clicco(radice); // no fuel folder chosen
        QLineEdit* caselle[] = {pagina->NomeMarca, pagina->NomeModello, pagina->NomeCentralina, pagina->NomeOwlMod};
        QStringList scritti;
        for (QLineEdit* e : caselle) {
            e->setFocus();
            QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
            const QString nome = e->objectName().mid(4, 3).toUpper() + QString::number(volta);
            QTest::keyClicks(e, nome);
            scritti << nome;
        }
        EXPECT_EQ(pagina->Segnalazione1->text(), testo("SEGNALAZIONE1.0")) << "no fuel folder yet";
        m.scelgo();
        attendo(100);
        QStringList visti;
        for (QLineEdit* e : caselle)
            visti << e->text();
        EXPECT_EQ(visti, scritti);
        EXPECT_EQ(pagina->LMappe->currentItem(), gpl);
        pagina->NomeMarca->setFocus();
        EXPECT_TRUE(pagina->Segnalazione1->text().isEmpty()) << "the fuel folder is chosen";
    }
}

} // namespace
