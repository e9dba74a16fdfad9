// The fault-code page in the whole program, opened from the home menu, against
// the simulated ECU with three stored fault codes.
#include "tests/app/program_fixture.h"
#include "link/core/prova.h"
#include "tests/support/destructive_controls.h"

#include "app/reset.h"
#include "shell/editions.h"

#include "diagnostics/faults_page.h"
#include "diagnostics/faults_texts.h"
#include "ident/identification.h"
#include "mapfiles/map_image.h"
#include "pages/diagnostics/faults_page_widget.h"
#include "shell/ui.h"
#include "sim/ecu_memory.h"
#include "sim/ecu_security.h"
#include "sim/sim_faults.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>

namespace gasecu::test {
namespace {

Bytes Contesto(int a, int b, int d10, int d11, int d12, int d13, int d14)
{
    return Bytes{std::uint8_t(a), std::uint8_t(b), 0, 0, std::uint8_t(d10), std::uint8_t(d11), std::uint8_t(d12),
                 std::uint8_t(d13), std::uint8_t(d14)};
}

// The user answers the next message box with its button i, or with Return
// (i = -1) on the button that holds the keys; what it said goes to testo.
void RispondoAlMessaggioFault(int i, QString* testo = nullptr)
{
    QTimer::singleShot(0, [i, testo] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<MsgBox1*>(w); box && box->isVisible()) {
                if (testo)
                    *testo = box->findChild<QLabel*>(QStringLiteral("Segnalazione"))->text();
                if (i < 0)
                    QTest::keyClick(box->focusWidget() ? box->focusWidget() : static_cast<QWidget*>(box), Qt::Key_Return);
                else
                    box->tasti[std::size_t(i)]->click();
                return;
            }
    });
}

class PaginaErrori : public Programma {
protected:
    void apro()
    {
        avvio(modello("QKS"));
        if (HasFatalFailure())
            return;
        memoria.installo(*ecu);
        guasti.install(*ecu, sim::InstallSecurity(*ecu, "QKS"));
        guasti.set({
            {0x0123, 0x24, Contesto(0x10, 0x20, 0x45, 0x3C, 0x50, 0x64, 0x07)},
            {0x1700, 0x04, Contesto(0x05, 0x10, 0xFF, 0x01, 0x02, 0x03, 0x01)},
            {0xC100, 0x60, Contesto(0, 0, 0, 0, 0, 0, 0)},
        });
        // The diagnostics function starts the link; its fourth option opens the page.
        QTest::keyClick(home, Qt::Key_F3);
        ASSERT_TRUE(loop.runUntil([] { return fermo() && !ConfigurazioneCentralina.TipoCentralina.isEmpty(); }, 8000));
        // The maps were read before (the map read page is not part of this test).
        MappeLette = true;
        QTest::keyClick(home, Qt::Key_F4, Qt::ShiftModifier);
        pagina = qobject_cast<PaginaDiagnostica*>(RegistroPagine::istanza().pagina(Pagina::Diagnostica));
        ASSERT_NE(pagina, nullptr) << "the home menu opens the fault-code page";
        ASSERT_TRUE(loop.runUntil([this] { return fermo() && pagina->MappaErrori->rowCount() == 3; }, 8000));
    }
    static bool fermo()
    {
        return CollegamentoAttivo() && prova::RichiestaSingola().Messaggio.empty() && CodiceRichiesta == -1
            && PossoInviare();
    }
    bool chiesto(const Bytes& richiesta) const
    {
        return std::find(ecu->requests.begin(), ecu->requests.end(), richiesta) != ecu->requests.end();
    }

    sim::MemoriaEcu memoria;
    sim::FaultStore guasti;
    PaginaDiagnostica* pagina = nullptr;
};

TEST_F(PaginaErrori, IlMenuApreLaPaginaCheMostraITreCodiciConNomiEStati)
{
    apro();
    if (HasFatalFailure())
        return;
    EXPECT_FALSE(RegistroPagine::istanza().caricata(Pagina::SeqFasato)) << "the page takes the home page's place";
    EXPECT_EQ(CodicePagina, CodicePaginaDiagnostica);
    EXPECT_TRUE(chiesto(Bytes{0x21, 0xC5}));
    EXPECT_TRUE(chiesto(Bytes{0x18, 0x00, 0xFF, 0x00}));
    QTableWidget* g = pagina->MappaErrori;
    EXPECT_EQ(g->horizontalHeaderItem(0)->text(), "Code");
    EXPECT_EQ(g->horizontalHeaderItem(3)->text(), "State");
    const auto& righe = Diagnostica().righe();
    ASSERT_EQ(righe.size(), 3u);
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(g->item(r, 0)->text(), righe[std::size_t(r)].codice);
        EXPECT_FALSE(g->item(r, 1)->text().trimmed().isEmpty()) << "each code has its name";
        EXPECT_EQ(g->item(r, 1)->text(), righe[std::size_t(r)].nome);
        EXPECT_EQ(g->item(r, 3)->text(), righe[std::size_t(r)].stato);
        EXPECT_EQ(g->item(r, 3)->background().color(), ColoreQt(righe[std::size_t(r)].sfondoStato));
    }
    EXPECT_EQ(g->item(0, 0)->text(), "P0123");
    EXPECT_FALSE(g->item(0, 3)->text().trimmed().isEmpty());
    EXPECT_EQ(pagina->NErrori->text(), "3");
    // the first code's context and description beside the list
    EXPECT_TRUE(chiesto(Bytes{0x17, 0x01, 0x23}));
    EXPECT_TRUE(pagina->ContestoAss->toPlainText().startsWith("- P0123 -"));
    EXPECT_TRUE(pagina->GuidaDiagnosi->toPlainText().startsWith("- P0123 -"));
    EXPECT_TRUE(pagina->Cancella->isEnabled());
    EXPECT_TRUE(pagina->isEnabled());
    EXPECT_EQ(pagina->Esci->text(), "Exit");

    // The page enabled again gives the grid its focus back: that asks no new
    // context, so the page stays usable with the description shown.
    const auto contesti = [this] {
        return std::count_if(ecu->requests.begin(), ecu->requests.end(), [](const Bytes& r) { return r[0] == 0x17; });
    };
    const auto prima = contesti();
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        loop.advance(1000);
    }
    EXPECT_EQ(contesti(), prima);
    EXPECT_TRUE(pagina->isEnabled());
    EXPECT_TRUE(pagina->GuidaDiagnosi->toPlainText().startsWith("- P0123 -"));
}

TEST_F(PaginaErrori, SceltaUnAltraRigaLaPaginaChiedeIlSuoContesto)
{
    apro();
    if (HasFatalFailure())
        return;
    pagina->MappaErrori->setCurrentCell(1, 0);
    ASSERT_TRUE(loop.runUntil([] { return fermo(); }, 5000));
    EXPECT_TRUE(chiesto(Bytes{0x17, 0x17, 0x00}));
    EXPECT_TRUE(pagina->ContestoAss->toPlainText().startsWith("- " + Diagnostica().righe()[1].codice + " -"));
}

TEST_F(PaginaErrori, CancellaERispostaSiSvuotanoLaGriglia)
{
    apro();
    if (HasFatalFailure())
        return;
    // Return and No first: the same page then answers Yes. The question names
    // the ECU whose codes would go.
    const QString centralina = IdentificazioneCentralina.CodiceCentralina.trimmed();
    ASSERT_FALSE(centralina.isEmpty());
    struct { int tasto; bool cancellata; } casi[] = {{-1, false}, {1, false}, {0, true}};
    for (const auto& c : casi) {
        SCOPED_TRACE(c.tasto);
        ecu->requests.clear();
        QString domanda;
        RispondoAlMessaggioFault(c.tasto, &domanda);
        pagina->Cancella->click();
        EXPECT_TRUE(domanda.contains(centralina)) << domanda.toStdString();
        loop.advance(50);
        ASSERT_TRUE(loop.runUntil([] { return fermo(); }, 5000));
        EXPECT_EQ(chiesto(Bytes{0x14, 0xFF, 0x00}), c.cancellata);
        EXPECT_EQ(pagina->MappaErrori->rowCount(), c.cancellata ? 0 : 3);
        EXPECT_EQ(guasti.faults().empty(), c.cancellata);
        EXPECT_EQ(pagina->NErrori->text(), c.cancellata ? "0" : "3") << "the count the ECU holds";
        EXPECT_EQ(pagina->Cancella->isEnabled(), !c.cancellata);
        if (c.cancellata) {
            EXPECT_TRUE(pagina->ContestoAss->toPlainText().isEmpty());
            // read again: the ECU has nothing stored any more
            pagina->Rileggi->click();
            ASSERT_TRUE(loop.runUntil([] { return fermo(); }, 5000));
            EXPECT_EQ(pagina->MappaErrori->rowCount(), 0);
            EXPECT_EQ(pagina->NErrori->text(), "0");
        }
    }
}

// The diagnosis lock clears every stored code with its chain: it asks first,
// naming the ECU; Return or No sends nothing of the chain, Yes starts it.
TEST_F(PaginaErrori, IlBloccoDiagnosiChiedePrimaDiCancellareICodici)
{
    apro();
    if (HasFatalFailure())
        return;
    const QString centralina = IdentificazioneCentralina.CodiceCentralina.trimmed();
    ASSERT_FALSE(centralina.isEmpty());
    ASSERT_TRUE(pagina->BloccoDiagnosi->isEnabled());
    struct { int tasto; bool bloccata; } casi[] = {{-1, false}, {1, false}, {0, true}};
    for (const auto& c : casi) {
        SCOPED_TRACE(c.tasto);
        ecu->requests.clear();
        QString domanda;
        RispondoAlMessaggioFault(c.tasto, &domanda);
        // by keys, as the fitter reaches it
        pagina->BloccoDiagnosi->setFocus();
        QTest::keyClick(pagina->BloccoDiagnosi, Qt::Key_Space);
        EXPECT_TRUE(domanda.contains(centralina)) << domanda.toStdString();
        if (c.bloccata) {
            // Yes starts the chain: its unlock goes out
            EXPECT_TRUE(loop.runUntil([this] { return chiesto(Bytes{0x27, 0x01}); }, 8000));
            continue;
        }
        loop.advance(3000); // what the chain would take, on the virtual clock
        EXPECT_FALSE(chiesto(Bytes{0x27, 0x01}));
        EXPECT_FALSE(chiesto(Bytes{0x14, 0xFF, 0x00}));
        EXPECT_FALSE(guasti.faults().empty());
        EXPECT_EQ(pagina->MappaErrori->rowCount(), 3);
    }
}

// A clear the ECU does not answer: the page is given back with its clear
// button off and its exit on, and once the link is back it reads again what
// the ECU holds.
TEST_F(PaginaErrori, UnaCancellazioneSenzaRispostaSpegneIlClearERilegge)
{
    apro();
    if (HasFatalFailure())
        return;
    ecu->requests.clear();
    RispondoAlMessaggioFault(0);
    pagina->Cancella->click();
    ecu->queueFault(sim::Fault(sim::Fault::Silence)); // the clear itself
    ASSERT_TRUE(loop.runUntil([] { return !CollegamentoAttivo(); }, 8000)) << "the time-out drops the link";
    ASSERT_EQ(ecu->requests, (std::vector<Bytes>{{0x14, 0xFF, 0x00}}));
    EXPECT_TRUE(pagina->isEnabled());
    EXPECT_FALSE(pagina->Cancella->isEnabled());
    EXPECT_TRUE(pagina->Esci->isEnabled());
    ASSERT_TRUE(loop.runUntil([] { return fermo(); }, 8000)) << "the link comes up again";
    loop.advance(1000);
    EXPECT_TRUE(RegistroPagine::istanza().caricata(Pagina::Diagnostica));
    EXPECT_TRUE(pagina->isEnabled());
    EXPECT_EQ(pagina->MappaErrori->rowCount(), int(guasti.faults().size())) << "what the ECU holds, read again";
}

TEST_F(PaginaErrori, EscSenzaModificatoriRiportaAlMenu)
{
    struct { Qt::KeyboardModifiers modificatori; bool chiude; } casi[] = {
        {Qt::ShiftModifier, false}, {Qt::ControlModifier, false}, {Qt::AltModifier, false}, {Qt::NoModifier, true}};
    apro();
    if (HasFatalFailure())
        return;
    for (const auto& c : casi) {
        SCOPED_TRACE(int(c.modificatori));
        // the key reaches the grid first; the page sees it before the grid does
        QTest::keyClick(pagina->MappaErrori, Qt::Key_Escape, c.modificatori);
        loop.advance(10);
        QCoreApplication::processEvents();
        EXPECT_EQ(RegistroPagine::istanza().caricata(Pagina::Diagnostica), !c.chiude);
        EXPECT_EQ(RegistroPagine::istanza().caricata(Pagina::SeqFasato), c.chiude);
    }
    EXPECT_EQ(CodicePagina, 0);
    EXPECT_FALSE(Diagnostica().aperta());
}

// Report reads every code and its context again and writes them out: the keys
// stay on Report, the button the fitter used, not on the code list, in both
// editions.
class TastiDopoIlReport : public PaginaErrori, public ::testing::WithParamInterface<bool> {
protected:
    void TearDown() override
    {
        PaginaErrori::TearDown();
    }
};

TEST_P(TastiDopoIlReport, RestanoSulTastoReport)
{
    FlagEdizione.RVM = GetParam();
    apro();
    if (HasFatalFailure())
        return;
    finestra->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(finestra.get()));
    pagina->MemErrori->setFocus();
    const std::size_t prima = ecu->requests.size();
    QTest::keyClick(pagina->MemErrori, Qt::Key_Space);
    ASSERT_TRUE(loop.runUntil([&] { return ecu->requests.size() > prima + 3 && fermo() && pagina->isEnabled(); }, 8000));
    loop.advance(300);
    EXPECT_FALSE(pagina->Segnalazione1->text().isEmpty()) << "the report is written and told";
    QWidget* f = QApplication::focusWidget();
    EXPECT_EQ(f, pagina->MemErrori) << "keys on " << (f ? f->objectName().toStdString() : "nothing");
}
INSTANTIATE_TEST_SUITE_P(Edizioni, TastiDopoIlReport, ::testing::Values(false, true),
                         [](const auto& i) { return i.param ? "RVM" : "Standard"; });

// Clear clears the ECU's codes at one Return: the keys never land on it by
// themselves.
TEST_F(PaginaErrori, CancellaNonPrendeMaiITastiDaSolo)
{
    apro();
    if (HasFatalFailure())
        return;
    ControlliDistruttiviMaiConITasti(pagina, {pagina->Cancella}, [this](int ms) { loop.advance(ms); });
}

} // namespace
} // namespace gasecu::test
