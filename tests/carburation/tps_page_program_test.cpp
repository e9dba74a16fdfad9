// The carburation page in the whole program, opened from the home menu,
// against the simulated ECU with an idling engine behind it, in virtual time.
#include "pages/carburation/automapping_step.h"
#include "link/core/prova.h"
#include "tests/support/message_answers.h"
#include "tests/app/program_fixture.h"
#include "tests/support/short_blocks.h"

#include "ident/configuration.h"
#include "link/status.h"
#include "live/channel_table.h"
#include "live/indicators.h"
#include "live/sample.h"
#include "mapfiles/map_image.h"
#include "obd/obd_state.h"
#include "pages/carburation/tps_page.h"
#include "pages/carburation/tps_parameters.h"
#include "platform/files.h"
#include "shell/language.h"
#include "shell/menu_state.h"
#include "shell/program.h"
#include "shell/conversions.h"
#include "shell/editions.h"
#include "sim/ecu_memory.h"
#include "sim/sim_carburation.h"

#include <optional>
#include <QFile>
#include <QFrame>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QImage>
#include <QLabel>
#include <QTimer>
#include <qcustomplot.h>

namespace gasecu::test {
namespace {

// Fixture for the page running inside the program. The simulated engine works on the same ECU
// memory the page reads and writes, and ecu->requests records the traffic. Tests act on the
// widgets, move virtual time with loop, then compare the screen, the parameters and the recorded
// writes.
class PaginaTPS : public Programma, public RisposteMessaggi {
protected:
    // Brings the program to an identified ECU without opening the page. Tests that must change a
    // block or a flag before the page reads it call this, make the change, then call aproPagina.
    void avvioProgramma(int cilindri = 4, bool mapAbilitata = true)
    {
        avvio(modello("QKS"));
        // A failed ASSERT returns only from the helper it is in, so each caller has to look for
        // the failure and stop itself.
        if (HasFatalFailure())
            return;
        // Memory and engine must answer before F2 starts the connection, because the wait below
        // needs the ECU type that identification fills in.
        memoria.installo(*ecu);
        motore.installo(*ecu);
        motore.blocchiPredefiniti(cilindri, mapAbilitata);
        QTest::keyClick(home, Qt::Key_F2);
        ASSERT_TRUE(loop.runUntil([] { return fermo() && !ConfigurazioneCentralina.TipoCentralina.isEmpty(); }, 8000));
        // The image starts with every record at zero, so a nonzero record found later was put
        // there by the page.
        ASSERT_TRUE(writeFileWhole(PercorsoImmagineMappa(), CreoImmagineMappa(std::vector<std::uint16_t>(4000, 0))));
        MappeLette = true;
    }
    void apro(int cilindri = 4, bool mapAbilitata = true)
    {
        avvioProgramma(cilindri, mapAbilitata);
        if (HasFatalFailure())
            return;
        aproPagina();
    }
    // The page opened from the home menu on the program already started.
    void aproPagina()
    {
        // Taken before the key press, so that the page's opening reads are counted too. Everything
        // earlier belongs to the connection and is ignored by scritture.
        inizio = ecu->requests.size();
        home = RegistroPagine::istanza().pagina(Pagina::SeqFasato);
        ASSERT_NE(home, nullptr);
        // Option 1 of the tuning function.
        QTest::keyClick(home, Qt::Key_F2, Qt::ShiftModifier);
        pagina = qobject_cast<T_TPS*>(RegistroPagine::istanza().pagina(Pagina::T_TPS));
        // The cast gives null both when no page was opened and when the registry holds a page of
        // another type.
        ASSERT_NE(pagina, nullptr) << "the home menu opens the carburation page";
        // An idle link alone is not enough, since it could be seen before the opening reads are
        // over; the page must be enabled as well.
        ASSERT_TRUE(loop.runUntil([this] { return fermo() && pagina->isEnabled(); }, 8000));
    }
    // Quiet means connected, with no single request queued, no request code pending and permission
    // to send. A dropped link is not quiet, so a wait on this times out instead of passing.
    static bool fermo()
    {
        return CollegamentoAttivo() && prova::RichiestaSingola().Messaggio.empty() && CodiceRichiesta == -1
            && PossoInviare();
    }
    // The 0x3B writes since the page opened, in order.
    std::vector<Bytes> scritture() const
    {
        // Walks the recorded requests from the page's own starting point; an empty request is
        // passed over before its first byte is looked at.
        std::vector<Bytes> s;
        for (std::size_t i = inizio; i < ecu->requests.size(); ++i)
            if (!ecu->requests[i].empty() && ecu->requests[i][0] == 0x3B)
                s.push_back(ecu->requests[i]);
        return s;
    }
    // Shortens each write to service and block id so that sequences can be compared without their
    // data. CE and CD stay whole because their data, the mode and the injector mask, is what the
    // sequences are about. Each frame must have at least two bytes.
    static std::vector<Bytes> lid(const std::vector<Bytes>& v)
    {
        std::vector<Bytes> l;
        for (const Bytes& b : v)
            l.push_back(b[1] == 0xCE || b[1] == 0xCD ? b : Bytes{b[0], b[1]});
        return l;
    }
    // Asks the registry and not the pagina pointer, so it can still be called once the page has
    // gone.
    bool chiusa() { return !RegistroPagine::istanza().caricata(Pagina::T_TPS); }
    // Gives an empty list when the log cannot be opened; tests that look at single rows check the
    // size first.
    static QList<QByteArray> log()
    {
        QFile f(QString::fromStdString((CartellaProgramma / "AUTOMAPPATURA.TXT").string()));
        return f.open(QIODevice::ReadOnly) ? f.readAll().split('\n') : QList<QByteArray>{};
    }
    // Counts the rows with a given start. Each row opens with its phase number, so "3;" counts the
    // rows of the third phase.
    static int conta(const QList<QByteArray>& righe, const char* inizio)
    {
        return int(std::count_if(righe.begin(), righe.end(), [&](const QByteArray& r) { return r.startsWith(inizio); }));
    }
    // The next message box is answered with its button i.
    QString msg(int n) const { return LeggoTestoLingua("T_TPS", QStringLiteral("MSG_TPS.%1").arg(n)); }
    // Runs the mapping from the start button to the step where it waits for the fitter's OK, then on.
    void avvioMappatura()
    {
        // The times given to runUntil are virtual milliseconds. The helper returns right after the
        // OK click, so the caller must still wait for the step it wants to examine.
        pagina->IniTarTPS->click();
        ASSERT_TRUE(loop.runUntil([this] { return pagina->OkProseguo->isVisible(); }, 20000));
        EXPECT_EQ(pagina->Msg_TPS->text(), msg(0));
        pagina->OkProseguo->click();
    }
    // The page open and a mapping started on an engine that keeps accelerating.
    void apriEAvvioMappaturaLunga()
    {
        apro();
        if (HasFatalFailure())
            return;
        // Set before the start, this holds the run in the accelerations, which gives a test a
        // stable step in which to cancel, lose a reply or let the chart run on.
        motore.secondiAccelerata = 1000;
        avvioMappatura();
    }

    // Must stay above motore, which is built from it: members are initialised in the order they
    // are declared.
    sim::MemoriaEcu memoria;
    sim::MotoreAutomappatura motore{memoria};
    T_TPS* pagina = nullptr;
    std::size_t inizio = 0;
    // Positions of the buttons in the exit question, as passed to rispondo.
    static constexpr int Si = 0, No = 1, Annulla = 2;
};

// Blocks A8 and A9 at every length the ECU may send them, through the
// program's link and the page: the polling goes on past a short reply, the
// page stays, and nothing is read past the end.
TEST_F(PaginaTPS, IBlocchiA8EA9AOgniLunghezzaSiLeggonoFinDoveArrivano)
{
    apro();
    if (HasFatalFailure())
        return;
    // These are the two blocks the page polls continuously, so a short reply to either reaches it
    // again and again while it is open.
    for (const std::uint8_t lid : {std::uint8_t(0xA8), std::uint8_t(0xA9)}) {
        SCOPED_TRACE(::testing::Message() << "block " << std::hex << int(lid));
        BloccoAccorciato b(*ecu, lid);
        OgniLunghezza(b, loop, [] { return CollegamentoAttivo(); }, [&](const Bytes&, const Bytes&) {
            EXPECT_TRUE(RegistroPagine::istanza().caricata(Pagina::T_TPS));
        });
    }
}

TEST_F(PaginaTPS, IlMenuApreLaPaginaCheLeggeIQuattroBlocchiEMostraIlModello)
{
    apro();
    if (HasFatalFailure())
        return;
    EXPECT_EQ(CodicePagina, 15);
    std::vector<Bytes> letture;
    // The polling of A8 and A9 can fall between the opening reads. Leaving it out makes the order
    // of the other four blocks comparable by position.
    for (std::size_t i = inizio; i < ecu->requests.size(); ++i)
        if (ecu->requests[i].size() == 2 && ecu->requests[i][0] == 0x21 && ecu->requests[i][1] != 0xA8
            && ecu->requests[i][1] != 0xA9)
            letture.push_back(ecu->requests[i]);
    ASSERT_GE(letture.size(), 4u);
    EXPECT_EQ(letture[0], (Bytes{0x21, 0xCC}));
    EXPECT_EQ(letture[1], (Bytes{0x21, 0xD0}));
    EXPECT_EQ(letture[2], (Bytes{0x21, 0xCD}));
    EXPECT_EQ(letture[3], (Bytes{0x21, 0xC0}));
    // The ECU holds the gain and offset as scaled integers, so they come back slightly rounded:
    // -1.2 x 1024 is stored as -1229, which reads as -1.2002. Kd below is compared exactly.
    EXPECT_NEAR(tps::M().Valore, 1.2, 1e-4);
    EXPECT_NEAR(tps::Q().Valore, -1.2, 1e-3);
    EXPECT_DOUBLE_EQ(tps::Kd().Valore, 8.4);
    EXPECT_EQ(tps::Cilindri(), 4);
    EXPECT_EQ(pagina->DatoCalMappa[0]->text(), "1.200");
    EXPECT_EQ(pagina->DatoCalMappa[1]->text(), "-1.200");
    EXPECT_EQ(pagina->DatoCalMAP->text(), "900");
    EXPECT_TRUE(pagina->IniTarTPS->isVisible());
    EXPECT_FALSE(pagina->AnnullaTPS->isVisible());
    EXPECT_FALSE(pagina->BoxMolt->isVisible());
    // The ratio is -Q / M, the petrol time at which the line gives no gas: 1.2 / 1.2, with the
    // storage rounding lost in three decimals.
    EXPECT_EQ(pagina->T_TPS::FormattoRapportoOffsetGuadagno(), "1.000");
    // The live blocks follow and fill the readouts.
    ASSERT_TRUE(loop.runUntil([this] { return pagina->DatiTPS[0]->text() == "800"; }, 3000));
    EXPECT_EQ(pagina->DatiTPS[1]->text(), "350");
    EXPECT_TRUE(scritture().empty());
    // Outside the guided set-up nothing starts by itself.
    loop.advance(3000);
    // -1 stands for no calibration in progress. Three seconds of live blocks must not change it,
    // because only the guided set-up starts a mapping from an idle block.
    EXPECT_EQ(ModoCalibrazione(), -1);
    EXPECT_EQ(StatoCarburazione.Passo, PassoAutomappatura::Nessuno);
}

TEST_F(PaginaTPS, UscitaSenzaModificheChiudeSenzaScrivere)
{
    apro();
    if (HasFatalFailure())
        return;
    pagina->Esci->click();
    // Checked without moving the clock: with nothing changed the page closes within the click
    // itself.
    EXPECT_TRUE(chiusa());
    EXPECT_TRUE(scritture().empty());
}

TEST_F(PaginaTPS, UscitaConModificheRispostaNoRiscriveIValoriLetti)
{
    apro();
    if (HasFatalFailure())
        return;
    // Changing the parameter directly has the effect of a finished calibration: the value now
    // differs from the one read, and Exit has something to ask about.
    tps::Q().Valore = -0.5;
    rispondo(No);
    pagina->Esci->click();
    ASSERT_TRUE(loop.runUntil([this] { return chiusa(); }, 5000));
    const auto s = scritture();
    // D0 starts with the two ids, then four bytes of M and four of Q, low byte first. This is why
    // Q is looked for at positions 6 to 9.
    ASSERT_EQ(lid(s), (std::vector<Bytes>{{0x3B, 0xCC}, {0x3B, 0xD0}}));
    // Q as read: -1.2 x 1024 = -1229 (0xFFFFFB33).
    EXPECT_EQ(Bytes(s[1].begin() + 6, s[1].begin() + 10), (Bytes{0x33, 0xFB, 0xFF, 0xFF}));
    EXPECT_EQ(domande.size(), 1);
}

TEST_F(PaginaTPS, UscitaConModificheRispostaSiSalvaLaMappaEScriveIValoriNuovi)
{
    apro();
    if (HasFatalFailure())
        return;
    tps::Q().Valore = -0.5;
    rispondo(Si);
    pagina->Esci->click();
    ASSERT_TRUE(loop.runUntil([this] { return chiusa(); }, 5000));
    const auto s = scritture();
    ASSERT_EQ(lid(s), (std::vector<Bytes>{{0x3B, 0xCC}, {0x3B, 0xD0}}));
    EXPECT_EQ(Bytes(s[1].begin() + 6, s[1].begin() + 10), (Bytes{0x00, 0xFE, 0xFF, 0xFF})); // -512
    // Records 283 and 284 take the high and low words of Q. -0.5 x 1024 = -512 fits in the low
    // word, and the high word carries the sign as -1.
    EXPECT_EQ(LeggoRecordMappa(PercorsoImmagineMappa(), 283), -1);
    EXPECT_EQ(LeggoRecordMappa(PercorsoImmagineMappa(), 284), -512);
    // The new values are in the image on disk, and the program is told that this image has changes
    // still to be saved.
    EXPECT_TRUE(StatoMenu.MappeDaSalvare);
}

TEST_F(PaginaTPS, UscitaAnnullataRestaSullaPagina)
{
    apro();
    if (HasFatalFailure())
        return;
    tps::Q().Valore = -0.5;
    rispondo(Annulla);
    pagina->Esci->click();
    // The second of waiting would let a delayed write or a late closing show up.
    loop.advance(1000);
    EXPECT_FALSE(chiusa());
    EXPECT_TRUE(scritture().empty());
}

// The mapping's mode byte goes out with bit 0 cleared and bit 3 set, whatever
// bit 0 the ECU held: the other bits stay as read.
TEST_F(PaginaTPS, LaMappaturaScriveIlModoConIlBit0SpentoAncheSeLettoAcceso)
{
    avvioProgramma();
    if (HasFatalFailure())
        return;
    // Has to come between the program start and the opening of the page, which reads C0 once and
    // builds its mode byte from that reading.
    memoria.impostoBlocco(0xC0, {0x03, 0x00});
    aproPagina();
    if (HasFatalFailure())
        return;
    avvioMappatura();
    if (HasFatalFailure())
        return;
    // Finds the first C0 write. The later one that restores the mode would show a different byte,
    // so the order of the search matters.
    const auto modo = [this]() -> std::optional<Bytes> {
        for (const Bytes& b : scritture())
            if (b.size() >= 3 && b[1] == 0xC0)
                return b;
        return std::nullopt;
    };
    ASSERT_TRUE(loop.runUntil([&] { return modo().has_value(); }, 30000));
    // 0x03 without bit 0 is 0x02, and with bit 3 set 0x0A. Bit 1 survives, which shows that the
    // byte was edited and not replaced.
    EXPECT_EQ((*modo())[2], 0x0A);
}

TEST_F(PaginaTPS, UnaMappaturaCompletaArrivaAllaFineEScriveIlModelloCorretto)
{
    apro();
    if (HasFatalFailure())
        return;
    avvioMappatura();
    if (HasFatalFailure())
        return;
    // The steps are compared as they pass in virtual time, and the number streamed after each wait
    // tells where a stalled run stopped.
    ASSERT_TRUE(loop.runUntil([this] { return StatoCarburazione.Passo == PassoAutomappatura::Accelerate; }, 30000)) << int(StatoCarburazione.Passo);
    EXPECT_EQ(pagina->Msg_TPS->text(), msg(3));
    EXPECT_TRUE(pagina->Box3A->isVisible());
    // The first estimate from the three accelerations: G = 8.4 x 400 x 1000 / 4 x 1e-5, over 8 - 1 ms.
    ASSERT_TRUE(loop.runUntil([this] { return StatoCarburazione.Passo >= PassoAutomappatura::AttesaRiferimento; }, 30000)) << int(StatoCarburazione.Passo);
    EXPECT_EQ(pagina->Lab3Accelerate->text(), "");
    // 8.4 ms over 7 ms gives the gain 1.2, and the zero at 1 ms gives the offset -1.2. The tight
    // tolerance holds because these copies are the page's own numbers and not values read back
    // from the ECU.
    EXPECT_NEAR(pagina->statoAutomappatura().copiaM, 1.2, 1e-9);
    EXPECT_NEAR(pagina->statoAutomappatura().copiaQ, -1.2, 1e-9);
    // Ten minutes of virtual time for the reference, the injector turns and the correction phases
    // together; it is a ceiling and not a duration.
    ASSERT_TRUE(loop.runUntil([this] { return StatoCarburazione.Passo == PassoAutomappatura::Nessuno; }, 600000)) << int(StatoCarburazione.Passo);
    EXPECT_EQ(pagina->Msg_TPS->text(), msg(7));
    EXPECT_EQ(ModoCalibrazione(), -1);
    EXPECT_TRUE(pagina->IniTarTPS->isVisible());
    EXPECT_TRUE(pagina->Esci->isEnabled());

    // The wire: mode 80, the mode bytes, thresholds cleared then set, the model,
    // the injectors one turn at a time, gas mode 81, and the end (C0, mode 01).
    const auto s = lid(scritture());
    // Checked with ASSERT because the lines below index the first writes directly.
    ASSERT_GE(s.size(), 10u);
    EXPECT_EQ(s[0], (Bytes{0x3B, 0xCE, 0x80}));
    EXPECT_EQ(s[1], (Bytes{0x3B, 0xC0}));
    EXPECT_EQ(s[2], (Bytes{0x3B, 0xDC}));
    const auto volte = [&](const Bytes& b) { return std::count(s.begin(), s.end(), b); };
    EXPECT_EQ(volte({0x3B, 0xCE, 0x81}), 2);
    EXPECT_EQ(volte({0x3B, 0xCE, 0x01}), 1);
    // Mode 00 belongs to the restore after a cancelled or failed run. Here the new model must
    // stay, so the run has to end with 01 alone.
    EXPECT_EQ(volte({0x3B, 0xCE, 0x00}), 0) << "no restore after a run to its end";
    // Turns 1, 4, 2, 3: the mask grows.
    std::vector<int> maschere;
    for (const Bytes& b : s)
        if (b[1] == 0xCD)
            maschere.push_back(b[2]);
    // Each turn adds the bit of one cylinder and keeps those already on: 1 is 0x01, 4 adds 0x08, 2
    // adds 0x02 and 3 adds 0x04. The leading 0x00 is the moment with every injector off gas.
    EXPECT_EQ(maschere, (std::vector<int>{0x00, 0x01, 0x09, 0x0B, 0x0F}));
    EXPECT_EQ(s.back(), (Bytes{0x3B, 0xCE, 0x01}));
    // Q moved towards what the engine takes: 1.1 x 2.5 - 0.4 = 2.35 ms at 2.5 ms.
    const double g = motore.guadagno() * 2.47 + motore.offset();
    // The gain and offset are asked of the simulated engine, so this measures the model that
    // reached the ECU and not just the page's copy.
    EXPECT_NEAR(g, 2.35, 0.15) << motore.offset();
    EXPECT_GT(tps::Q().Valore, -1.0);
    // The intercept stayed in its band: no third phase.
    const double x = -tps::Q().Valore / tps::M().Valore;
    // 0.35 and 1.1 ms are the limits of the band; an intercept outside it sends the run through a
    // rotation and a third phase, as the next test shows.
    EXPECT_GE(x, 0.35);
    EXPECT_LE(x, 1.1);
    // The log: its header, then rows of phase 1 and 2 only.
    const QList<QByteArray> righe = log();
    // Guards the indexing below, since a log that could not be opened comes back as an empty list.
    ASSERT_GT(righe.size(), 10);
    EXPECT_TRUE(righe[0].startsWith("FASE;Tempo;Stato inj;"));
    EXPECT_EQ(righe[0].count(';'), 18);
    EXPECT_TRUE(righe[1].startsWith("1;"));
    EXPECT_EQ(conta(righe, "3;"), 0);
    EXPECT_GT(conta(righe, "2;"), 0);
}

TEST_F(PaginaTPS, UnIntercettaFuoriBandaVieneRuotataEPassaPerLaTerzaFase)
{
    motore.qVero = 0.5; // the engine wants more gas at idle than the first estimate gives
    apro();
    if (HasFatalFailure())
        return;
    avvioMappatura();
    if (HasFatalFailure())
        return;
    // Caught at the pause before phase 3, while the line is just as the rotation left it; once
    // that phase corrects the offset, the zero point is free to move.
    ASSERT_TRUE(loop.runUntil([this] { return StatoCarburazione.Passo == PassoAutomappatura::PausaFase3; }, 600000)) << int(StatoCarburazione.Passo);
    // The line turned about the mean phase time: its zero point is 0.35 ms.
    EXPECT_NEAR(-tps::Q().Valore / tps::M().Valore, 0.35, 1e-9);
    ASSERT_TRUE(loop.runUntil([this] { return StatoCarburazione.Passo == PassoAutomappatura::Nessuno; }, 600000)) << int(StatoCarburazione.Passo);
    EXPECT_EQ(pagina->Msg_TPS->text(), msg(7));
    // The log has to agree with the steps: rows marked 3 exist only when the third phase has run.
    EXPECT_GT(conta(log(), "3;"), 0);
}

TEST_F(PaginaTPS, AnnullataNelleAccelerateRipristinaValoriEModi)
{
    apro(6);
    if (HasFatalFailure())
        return;
    motore.secondiAccelerata = 1000; // the fitter never accelerates
    avvioMappatura();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(loop.runUntil([this] { return StatoCarburazione.Passo == PassoAutomappatura::Accelerate; }, 30000)) << int(StatoCarburazione.Passo);
    // Counted before the cancel, so that the restore can be checked write by write from this
    // position.
    const std::size_t prima = scritture().size();
    pagina->AnnullaTPS->click();
    // The mode and the step are cleared within the click, with no time passing. The restore writes
    // need the link, which is why the wait for the start button follows.
    EXPECT_EQ(ModoCalibrazione(), -1);
    EXPECT_EQ(StatoCarburazione.Passo, PassoAutomappatura::Nessuno);
    EXPECT_EQ(pagina->Msg_TPS->text(), msg(6));
    ASSERT_TRUE(loop.runUntil([this] { return pagina->IniTarTPS->isVisible(); }, 5000));
    const auto s = scritture();
    // The restore is exactly four writes in a fixed order: the model as read, mode 00, the
    // injector mask and the original mode bytes. For six cylinders the mask has six bits set,
    // 0x3F.
    ASSERT_EQ(s.size(), prima + 4);
    EXPECT_EQ(s[prima][1], 0xD0);
    EXPECT_EQ(s[prima + 1], (Bytes{0x3B, 0xCE, 0x00}));
    EXPECT_EQ(s[prima + 2], (Bytes{0x3B, 0xCD, 0x3F, 10})) << "six cylinders: every injector back";
    EXPECT_EQ(s[prima + 3][1], 0xC0);
    // The parameters in the program go back as well, not just those in the ECU; otherwise leaving
    // the page would find a change to ask about.
    EXPECT_NEAR(tps::M().Valore, 1.2, 1e-4);
    EXPECT_NEAR(tps::Q().Valore, -1.2, 1e-3);
    EXPECT_TRUE(pagina->Esci->isEnabled());
    EXPECT_FALSE(pagina->AnnullaTPS->isVisible());
}

// While the mapping runs the page's Exit is greyed: Escape cancels the run as
// its Cancel does, at the first step's OK and in the accelerations, and the
// page stays open with the keys on the button that starts a run.
TEST_F(PaginaTPS, EscDuranteLaMappaturaLAnnullaComeAnnulla)
{
    apro();
    if (HasFatalFailure())
        return;
    motore.secondiAccelerata = 1000;
    // Keyboard focus is only meaningful in an active window, and this test both sends its key to
    // the focused widget and checks where the focus ends up.
    pagina->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(pagina->window()));
    // The second pass starts from what the first one left, so it also shows that a run cancelled
    // by Escape can be started again.
    for (bool accelerate : {false, true}) {
        SCOPED_TRACE(accelerate ? "in the accelerations" : "at the first OK");
        pagina->IniTarTPS->click();
        ASSERT_TRUE(loop.runUntil([this] { return pagina->OkProseguo->isVisible(); }, 20000));
        if (accelerate) {
            pagina->OkProseguo->click();
            ASSERT_TRUE(loop.runUntil([] { return StatoCarburazione.Passo == PassoAutomappatura::Accelerate; }, 30000))
                << int(StatoCarburazione.Passo);
        }
        ASSERT_FALSE(pagina->Esci->isEnabled()) << "the page's Exit is greyed while the run goes on";
        // Escape goes to whatever holds the focus, as a real key press would, and has to find its
        // way from there to the page.
        QWidget* f = pagina->window()->focusWidget();
        ASSERT_TRUE(f && pagina->isAncestorOf(f));
        QTest::keyClick(f, Qt::Key_Escape);
        EXPECT_EQ(StatoCarburazione.Passo, PassoAutomappatura::Nessuno) << "Escape leaves the run going";
        EXPECT_EQ(pagina->Msg_TPS->text(), msg(6));
        ASSERT_TRUE(loop.runUntil([this] { return pagina->IniTarTPS->isVisible() && pagina->Esci->isEnabled(); }, 5000));
        EXPECT_TRUE(RegistroPagine::istanza().caricata(Pagina::T_TPS)) << "Escape closes the run, not the page";
        EXPECT_EQ(ModoCalibrazione(), -1);
        // Half a second for any late move of the focus, before checking where it has settled.
        loop.advance(500);
        QWidget* dopo = pagina->window()->focusWidget();
        EXPECT_EQ(dopo, pagina->IniTarTPS) << "after the run the keys are on "
                                           << (dopo ? dopo->objectName().toStdString() : std::string("nothing"));
    }
}

TEST_F(PaginaTPS, AlimentazioneAZeroInterrompeConIlMessaggioDelMotore)
{
    apro();
    if (HasFatalFailure())
        return;
    avvioMappatura();
    if (HasFatalFailure())
        return;
    // The comparison relies on the order of the step values: anything from the first idle onwards
    // will do, since the feed is watched during the run.
    ASSERT_TRUE(loop.runUntil([this] { return StatoCarburazione.Passo >= PassoAutomappatura::PrimoMinimo; }, 30000));
    motore.statoAlimentazione = 0;
    ASSERT_TRUE(loop.runUntil([] { return StatoCarburazione.Passo == PassoAutomappatura::Nessuno; }, 5000));
    // Two messages on two lines: the run was interrupted, and why. A plain cancel shows the first
    // one alone.
    EXPECT_EQ(pagina->Msg_TPS->text(), msg(6) + "\r\n" + msg(16));
    ASSERT_TRUE(loop.runUntil([this] { return pagina->IniTarTPS->isVisible(); }, 5000));
    // Read from the simulated engine, so the mode write of the restore must have arrived and not
    // merely been queued.
    EXPECT_EQ(motore.modo, 0) << "the calibration mode is left";
}

TEST_F(PaginaTPS, UnGuadagnoNulloNonArrivaAllaCentralina)
{
    apro();
    if (HasFatalFailure())
        return;
    tps::Kd().Valore = 0; // the first estimate would give M = 0
    avvioMappatura();
    if (HasFatalFailure())
        return;
    // Waits for the start button too, because the step is already cleared while the restore is
    // still going out.
    ASSERT_TRUE(loop.runUntil([this] { return StatoCarburazione.Passo == PassoAutomappatura::Nessuno && pagina->IniTarTPS->isVisible(); }, 60000))
        << int(StatoCarburazione.Passo);
    EXPECT_TRUE(pagina->Msg_TPS->text().endsWith(msg(17)));
    // Looks at every D0 write since the page opened, the restore included. Bytes 2 to 5 are the
    // gain, and all four at zero would be M = 0.
    for (const Bytes& b : scritture()) {
        if (b[1] != 0xD0)
            continue;
        EXPECT_NE(Bytes(b.begin() + 2, b.begin() + 6), (Bytes{0, 0, 0, 0})) << "no zero gain written";
    }
}

} // namespace
} // namespace gasecu::test

namespace gasecu::test {
namespace {

TEST_F(PaginaTPS, UnaRispostaPersaDuranteLaMappaturaRipristinaLaCentralina)
{
    apriEAvvioMappaturaLunga();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(loop.runUntil([this] { return StatoCarburazione.Passo == PassoAutomappatura::Accelerate; }, 30000)) << int(StatoCarburazione.Passo);
    // The fault is queued while the run waits in the accelerations, so the reply that gets lost is
    // expected to be one of the polling and not one of a write.
    const std::size_t prima = scritture().size();
    ecu->queueFault(sim::Fault(sim::Fault::Silence));
    ASSERT_TRUE(loop.runUntil([this] { return pagina->IniTarTPS->isVisible(); }, 20000)) << int(StatoCarburazione.Passo);
    EXPECT_EQ(ModoCalibrazione(), -1);
    EXPECT_EQ(pagina->Msg_TPS->text(), msg(6));
    const auto s = lid(scritture());
    // lid keeps one entry per write, so prima, counted on the full list, is a valid position in
    // the shortened one.
    ASSERT_GE(s.size(), prima + 4);
    EXPECT_EQ(s[prima], (Bytes{0x3B, 0xD0}));
    EXPECT_EQ(s[prima + 1], (Bytes{0x3B, 0xCE, 0x00}));
    // 0x0F is one bit for each of the four cylinders.
    EXPECT_EQ(s[prima + 2], (Bytes{0x3B, 0xCD, 0x0F, 10}));
    EXPECT_EQ(s[prima + 3], (Bytes{0x3B, 0xC0}));
    EXPECT_EQ(motore.modo, 0);
    EXPECT_TRUE(pagina->Esci->isEnabled());
}

TEST_F(PaginaTPS, NellaProceduraGuidataLaMappaturaPartedaSolaEAvantiScriveIlRisultato)
{
    avvioProgramma();
    if (HasFatalFailure())
        return;
    // Set before the page opens, because the page shows the guided buttons in place of Exit when
    // it is created for the set-up.
    StatoProceduraGuidata.ProceduraGuidata = true;
    aproPagina();
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(pagina->AvantiTar->isVisible());
    // Forward would take the set-up on with the old model, so it stays grey until the run has
    // ended.
    EXPECT_FALSE(pagina->AvantiTar->isEnabled()) << "forward waits for the mapping";
    EXPECT_FALSE(pagina->Esci->isVisible());
    // The first idle block after the reads starts it.
    ASSERT_TRUE(loop.runUntil([this] { return pagina->OkProseguo->isVisible(); }, 20000)) << int(StatoCarburazione.Passo);
    pagina->OkProseguo->click();
    ASSERT_TRUE(loop.runUntil([] { return StatoCarburazione.Passo == PassoAutomappatura::Nessuno; }, 600000)) << int(StatoCarburazione.Passo);
    EXPECT_EQ(pagina->Msg_TPS->text(), msg(12));
    EXPECT_TRUE(pagina->AvantiTar->isEnabled());
    EXPECT_TRUE(pagina->IndietroTar->isEnabled());
    // The final model went out once more, and C2 follows Q.
    const auto s = lid(scritture());
    // An ordinary run ends with mode 01, while a guided one sends the model once more after it.
    EXPECT_EQ(s.back(), (Bytes{0x3B, 0xD0}));
    EXPECT_DOUBLE_EQ(tps::C2().Valore, tps::Q().Valore);
    // Forward writes CC and D0 and leaves the page.
    const std::size_t prima = scritture().size();
    pagina->AvantiTar->click();
    ASSERT_TRUE(loop.runUntil([this] { return chiusa(); }, 10000));
    EXPECT_EQ(lid(scritture()).size(), prima + 2);
    // A record that cannot be read counts as 0 and fails here, since C2 follows a nonzero Q.
    EXPECT_EQ(LeggoRecordMappa(PercorsoImmagineMappa(), 305).value_or(0),
              std::round(tps::C2().Valore * 1024));
}

} // namespace
} // namespace gasecu::test

namespace gasecu::test {
namespace {

TEST_F(PaginaTPS, NellEdizioneRVMIlRiquadroAvanzatoControllaICampi)
{
    apro();
    if (HasFatalFailure())
        return;
    // The edition is a setting of the whole program, switched here with the page already open. It
    // must be put back at the end, or the tests that follow would run in RVM.
    LeggoEdizione(QStringLiteral("RVM"));
    ASSERT_TRUE(FlagEdizione.RVM);
    pagina->Avanzate->click();
    ASSERT_TRUE(pagina->BoxMolt->isVisible());
    EXPECT_FALSE(pagina->Avanzate->isVisible());
    EXPECT_EQ(pagina->DatoCal[0]->text(), "8.400");
    struct Caso {
        const char *kd, *tb0, *map0;
        bool accettato;
    };
    // The first four rows each break one limit: 3.9 and 14.1 lie just outside 4 to 14, 1.41 is
    // just above 1.4, and 0 is not positive. The last two sit on the limits 4, 14, 0 and 1.4,
    // which are accepted.
    const Caso casi[] = {
        {"3.9", "1", "300", false}, {"14.1", "1", "300", false}, {"8", "1.41", "300", false},
        {"8", "1", "0", false},     {"4", "0", "300", true},     {"14", "1.4", "1", true},
    };
    for (const Caso& c : casi) {
        // A refusal leaves the panel open with the typed values in it, so it is opened again only
        // after a row that was accepted.
        if (!pagina->BoxMolt->isVisible())
            pagina->Avanzate->click();
        pagina->DatoCal[0]->setText(c.kd);
        pagina->DatoCal[1]->setText(c.tb0);
        pagina->DatoCal[2]->setText(c.map0);
        pagina->ErrMax->setValue(12);
        domande.clear();
        // An answer is queued only when a message is expected. An accepted row must ask nothing,
        // which the empty list of questions confirms below.
        if (!c.accettato)
            rispondo(0);
        pagina->OKErr->click();
        EXPECT_EQ(!pagina->BoxMolt->isVisible(), c.accettato) << c.kd << " " << c.tb0 << " " << c.map0;
        // a refusal says which box and what it takes
        if (!c.accettato) {
            // Follows the order in which the boxes are checked, Kd first, then the base time, then
            // the pressure, because only the first box at fault is named.
            const bool kd = ConvertoTestoInNumero(c.kd) < 4 || ConvertoTestoInNumero(c.kd) > 14;
            const bool tb0 = !kd && ConvertoTestoInNumero(c.tb0) > 1.4;
            // the box named by its caption, without the colon
            auto nome = [](const char* chiave) { return LeggoTestoLingua("T_TPS", chiave).remove(QLatin1Char(':')).trimmed(); };
            const QString atteso = kd    ? LeggoTestoLingua("T_TPS", "CAL_FUORI").arg(nome("LABTT.11"), "4", "14")
                                   : tb0 ? LeggoTestoLingua("T_TPS", "CAL_FUORI").arg(nome("LABTT.13"), "0", "1.4")
                                         : LeggoTestoLingua("T_TPS", "CAL_POSITIVO").arg(nome("LABTT.12"));
            EXPECT_EQ(domande, QStringList{atteso}) << c.kd << " " << c.tb0 << " " << c.map0;
        } else {
            EXPECT_TRUE(domande.isEmpty());
        }
        if (c.accettato) {
            EXPECT_DOUBLE_EQ(tps::Kd().Valore, ConvertoTestoInNumero(c.kd));
            EXPECT_DOUBLE_EQ(pagina->ErroreMassimo, 12);
        }
    }
    // Cancel gives the settings back as they were when the box opened.
    pagina->Avanzate->click();
    pagina->ErrMax->setValue(3);
    pagina->PercErr->setValue(50);
    EXPECT_DOUBLE_EQ(pagina->PercentualeErrore, 50) << "a scroll bar applies at once";
    pagina->AnnullaErr->click();
    // The maximum error goes back to the 12 of the last accepted row and not to its value when the
    // page opened; the scroll bar's 50, already in force, is undone as well.
    EXPECT_DOUBLE_EQ(pagina->ErroreMassimo, 12);
    EXPECT_DOUBLE_EQ(pagina->PercentualeErrore, 0);
    LeggoEdizione(QString());
}

TEST_F(PaginaTPS, FuoriDalMinimoDuranteLAttesaCompareLAvviso)
{
    apro();
    if (HasFatalFailure())
        return;
    avvioMappatura();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(loop.runUntil([] { return StatoCarburazione.Passo == PassoAutomappatura::MinimoSoglie; }, 30000)) << int(StatoCarburazione.Passo);
    // 2500 rpm is off idle for this step. The speed is changed on the engine, so it reaches the
    // page through the live blocks like a real one.
    motore.giri = 2500;
    loop.advance(3000);
    EXPECT_FALSE(pagina->Informo->isVisible()) << "shown only after 5 s off idle";
    ASSERT_TRUE(loop.runUntil([this] { return pagina->Informo->isVisible(); }, 5000));
    EXPECT_EQ(pagina->Informo->text(), LeggoTestoLingua("SEGNALAZIONI", "SEGNALAZIONE_31"));
    // The notice does not abort the run; the step is kept until the engine is back at idle.
    EXPECT_EQ(StatoCarburazione.Passo, PassoAutomappatura::MinimoSoglie) << "the idle window waits";
    motore.giri = 800;
    ASSERT_TRUE(loop.runUntil([this] { return !pagina->Informo->isVisible(); }, 2000));
    // Over 8 s have passed by now, most of them off idle. The 15 s allowed leave room for a full
    // window counted again after the return to idle.
    ASSERT_TRUE(loop.runUntil([] { return StatoCarburazione.Passo == PassoAutomappatura::Accelerate; }, 15000)) << "the 10 s window from the start";
}

} // namespace
} // namespace gasecu::test

namespace gasecu::test {
namespace {

TEST_F(PaginaTPS, LaScalaDeiTempiAvanzaDiVentiSecondiOltreIlBordo)
{
    apriEAvvioMappaturaLunga();
    if (HasFatalFailure())
        return;
    // The upper and lower charts have separate time axes; one graph from each is enough to see
    // that they move together.
    QCPAxis* sopra = pagina->GraficoTPS->graph(0)->keyAxis();
    QCPAxis* sotto = pagina->GraficoTPS->graph(5)->keyAxis();
    // The limit is strict. At exactly 100 s the range is still 0 to 100, and the first sample
    // beyond it moves both ends by 20, to 20 and 120.
    ASSERT_TRUE(loop.runUntil([this] { return pagina->TempoGrafico >= 100; }, 200000));
    EXPECT_DOUBLE_EQ(pagina->TempoGrafico, 100);
    EXPECT_DOUBLE_EQ(sopra->range().lower, 0) << "100 s is still inside";
    ASSERT_TRUE(loop.runUntil([this] { return pagina->TempoGrafico > 100; }, 2000));
    EXPECT_DOUBLE_EQ(sopra->range().lower, 20);
    EXPECT_DOUBLE_EQ(sopra->range().upper, 120);
    EXPECT_DOUBLE_EQ(sotto->range().upper, 120);
}

} // namespace
} // namespace gasecu::test

namespace gasecu::test {
namespace {

TEST_F(PaginaTPS, UnaScritturaRifiutataInterrompeLaMappaturaConIlRipristino)
{
    apro();
    if (HasFatalFailure())
        return;
    // The engine refuses writes to the blocks listed here. Naming only CC lets the mode and
    // threshold writes before it succeed, so the run gets as far as its first estimate.
    motore.rifiutati = {0xCC}; // the first estimate's CC
    avvioMappatura();
    if (HasFatalFailure())
        return;
    // Seeing this step first shows that the run was stopped by the refused write and not by
    // something earlier.
    ASSERT_TRUE(loop.runUntil([] { return StatoCarburazione.Passo == PassoAutomappatura::AttesaPrimaStima; }, 60000)) << int(StatoCarburazione.Passo);
    ASSERT_TRUE(loop.runUntil([this] { return pagina->IniTarTPS->isVisible(); }, 10000)) << int(StatoCarburazione.Passo);
    EXPECT_EQ(StatoCarburazione.Passo, PassoAutomappatura::Nessuno);
    EXPECT_EQ(ModoCalibrazione(), -1);
    EXPECT_EQ(pagina->Msg_TPS->text(), msg(6));
    EXPECT_EQ(motore.modo, 0) << "the restore writes went out";
    const auto s = lid(scritture());
    ASSERT_GE(s.size(), 4u);
    // Counted from the end, because the number of writes before the failure is not what matters:
    // mode 00, the injector mask and C0 close the restore.
    EXPECT_EQ(s[s.size() - 3], (Bytes{0x3B, 0xCE, 0x00}));
    EXPECT_EQ(s.back(), (Bytes{0x3B, 0xC0}));
    EXPECT_TRUE(pagina->Esci->isEnabled());
    EXPECT_TRUE(pagina->isEnabled());
}

} // namespace
} // namespace gasecu::test

namespace gasecu::test {
namespace {

// The colours are read from the palette, so the result does not depend on how the style draws the
// label.
QColor Sfondo(const QLabel* l) { return l->palette().color(QPalette::Window); }
QColor Inchiostro(const QLabel* l) { return l->palette().color(QPalette::WindowText); }

TEST_F(PaginaTPS, IBlocchiViviRiempionoLeLettureEIlRiquadroAvanzato)
{
    apro();
    if (HasFatalFailure())
        return;
    // Longer than one round of live blocks, so every readout has had fresh values when it is
    // checked.
    loop.advance(1200);
    // Engine speed, MAP, petrol time, the two peaks, gas time.
    EXPECT_EQ(pagina->DatiTPS[0]->text(), "800");
    EXPECT_EQ(pagina->DatiTPS[1]->text(), "350");
    EXPECT_EQ(pagina->DatiTPS[3]->text(), "350") << "the highest MAP";
    EXPECT_NEAR(ConvertoTestoInNumero(pagina->DatiTPS[4]->text()), 2.5, 0.01) << "the highest petrol time";
    EXPECT_EQ(pagina->DatiTPS[4]->text(), ValoreCanale(can::TONINJBMASSIMO)->trimmed());
    // Mapping idle: state 0 on yellow; feed 192 on green; petrol on red; each state with its words.
    EXPECT_EQ(pagina->DatoTT2[2]->text(), TestoStatoAutomappatura("0"));
    EXPECT_EQ(Sfondo(pagina->DatoTT2[2]), QColor(Qt::yellow));
    EXPECT_EQ(pagina->DatoTT2[4]->text(), TestoStatoAlimentazione("192"));
    EXPECT_EQ(Sfondo(pagina->DatoTT2[4]), QColor(Qt::green));
    EXPECT_EQ(Inchiostro(pagina->DatoTT2[4]), QColor(Qt::black));
    EXPECT_EQ(pagina->DatoTT2[1]->text(), LeggoTestoLingua("COMMUTATORE", "STATO.0"));
    EXPECT_EQ(Sfondo(pagina->DatoTT2[1]), QColor(Qt::red));
    // Water 80 over its 60 and 30 s over 20 s: both past their threshold.
    for (std::size_t k = 0; k < 2; ++k) {
        // isHidden looks at the flag of the widget itself. isVisible would be false for both while
        // the panel around them is closed.
        EXPECT_TRUE(pagina->BarraTT2[k]->isHidden()) << k;
        EXPECT_FALSE(pagina->TT2Color[k]->isHidden()) << k;
    }
    EXPECT_EQ(pagina->TT2Color[1]->toolTip(), ValoreCanale(can::TEMPERATURAH2O)->trimmed());
    EXPECT_FALSE(pagina->TT2Color[1]->toolTip().isEmpty());
    EXPECT_EQ(pagina->DatoTT2[0]->text(), "1000");
    EXPECT_EQ(Sfondo(pagina->DatoTT2[0]), QColor(Qt::green));
    EXPECT_EQ(Sfondo(pagina->DatoTT2[3]), QColor(Qt::green));

    struct Caso {
        double acqua, tempo;
        int delta;
        double gas, sogliaGas;
        int alimentazione;
        int quotaAcqua, quotaTempo;
        QColor delta_, gas_;
        const char* perche;
    };
    // The water bar runs from -40 to the threshold of 60: at 10 degrees it is (10 + 40) / 100 = 50
    // % full, at -40 empty. Time starts from 0, so 10 s of 20 is 50 % too. The pressure difference
    // must exceed 800: 800 is red, 801 green.
    const Caso casi[] = {
        {10, 10, 800, 25, -5, 100, 50, 50, Qt::red, Qt::green, "equal difference red; a negative gas threshold counts as 0"},
        {-40, 0, 801, 20, 30, 64, 0, 0, Qt::green, Qt::red, "gas below its threshold red"},
    };
    for (const Caso& c : casi) {
        motore.acqua = c.acqua;
        motore.tempo = c.tempo;
        motore.deltaPressione = c.delta;
        motore.tempGas = c.gas;
        motore.sogliaTempGas = c.sogliaGas;
        motore.statoAlimentazione = c.alimentazione;
        loop.advance(1200);
        EXPECT_FALSE(pagina->BarraTT2[1]->isHidden()) << c.perche;
        EXPECT_TRUE(pagina->TT2Color[1]->isHidden()) << c.perche;
        // Temperatures travel as a root: a point off either way.
        // the bar fills as far as the share of the way to the threshold; its
        // scale and text are the temperature, as its caption says
        const QProgressBar* acqua = pagina->BarraTT2[1];
        // The fill is worked out from the bar's own limits, since its value is a temperature in
        // tenths of a degree and not a percentage.
        const double riempita = 100.0 * (acqua->value() - acqua->minimum()) / (acqua->maximum() - acqua->minimum());
        EXPECT_NEAR(riempita, c.quotaAcqua, 1) << c.perche;
        EXPECT_NEAR(acqua->value(), c.acqua * 10, 10) << c.perche;
        EXPECT_EQ(acqua->text(), ValoreCanale(can::TEMPERATURAH2O)->trimmed()) << c.perche;
        EXPECT_EQ(pagina->BarraTT2[0]->value(), c.quotaTempo) << c.perche;
        EXPECT_EQ(pagina->BarraTT2[1]->toolTip(), ValoreCanale(can::TEMPERATURAH2O)->trimmed());
        EXPECT_EQ(Sfondo(pagina->DatoTT2[0]), c.delta_) << c.perche;
        EXPECT_EQ(Sfondo(pagina->DatoTT2[3]), c.gas_) << c.perche;
    }
    // Feed 64 is yellow; 100 is outside every range: green on black.
    EXPECT_EQ(Sfondo(pagina->DatoTT2[4]), QColor(Qt::yellow));
    // The first row of the table also used 100 but did not look at this label; the colour is
    // checked here, coming from the yellow of 64.
    motore.statoAlimentazione = 100;
    loop.advance(1200);
    EXPECT_EQ(Sfondo(pagina->DatoTT2[4]), QColor(Qt::black));
    EXPECT_EQ(Inchiostro(pagina->DatoTT2[4]), QColor(Qt::green));
}

TEST_F(PaginaTPS, DuranteLaMappaturaLoStatoEIlCommutatoreCambianoColore)
{
    apro();
    if (HasFatalFailure())
        return;
    motore.secondiAccelerata = 1000;
    // State 3 is reported only while a mapping is active, so it must be set before the start; at
    // rest the page shows state 0 on yellow.
    motore.statoAutomappaAttivo = 3;
    avvioMappatura();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(loop.runUntil([this] { return pagina->DatoTT2[2]->text() == TestoStatoAutomappatura("3"); }, 30000)) << int(StatoCarburazione.Passo);
    EXPECT_EQ(Sfondo(pagina->DatoTT2[2]), QColor(Qt::green));
    // Changed in the middle of the run: the colour has to follow each live block and not only the
    // start.
    motore.statoAutomappaAttivo = 1;
    ASSERT_TRUE(loop.runUntil([this] { return pagina->DatoTT2[2]->text() == TestoStatoAutomappatura("1"); }, 3000));
    EXPECT_EQ(Sfondo(pagina->DatoTT2[2]), QColor(Qt::red));
}

} // namespace
} // namespace gasecu::test

namespace gasecu::test {
namespace {

// Leaving the guided set-up from the page: asked once, the OBD reminder on
// an ECU with EOBD, then the values as read go back and the page closes.
class PaginaTPSUscitaGuidata : public PaginaTPS, public ::testing::WithParamInterface<bool> {};

TEST_P(PaginaTPSUscitaGuidata, LasciareLaProceduraGuidataRiscriveIValoriLetti)
{
    const bool eobd = GetParam();
    avvioProgramma();
    if (HasFatalFailure())
        return;
    StatoProceduraGuidata.ProceduraGuidata = true; // the start ends any set-up: it begins after
    aproPagina();
    if (HasFatalFailure())
        return;
    // Set after the connection, because identification fills in this configuration and would
    // otherwise decide the value.
    ConfigurazioneCentralina.EOBD = eobd;
    // The guided page starts its mapping at once; cancelled, the exits come back.
    ASSERT_TRUE(loop.runUntil([this] { return pagina->OkProseguo->isVisible(); }, 20000)) << int(StatoCarburazione.Passo);
    pagina->AnnullaTPS->click();
    // The link must be quiet too, so that all the restore writes are already in the count taken on
    // the next line.
    ASSERT_TRUE(loop.runUntil([this] { return pagina->EsciTar->isEnabled() && fermo(); }, 10000));
    const std::size_t prima = scritture().size();
    tps::Q().Valore = -0.5; // a change that must not reach the ECU
    // The first round answers No, which must leave both the page and the set-up as they are; the
    // second goes through with it.
    rispondo(No);
    pagina->EsciTar->click();
    EXPECT_EQ(domande, QStringList{LeggoTestoLingua("SEGNALAZIONI", "SEGNALAZIONE_54")});
    EXPECT_FALSE(chiusa()) << "No keeps the page";
    EXPECT_TRUE(StatoProceduraGuidata.ProceduraGuidata);

    domande.clear();
    // With EOBD a second box follows the question, so a second answer is queued for its only
    // needed button, 0.
    rispondo(eobd ? std::vector<int>{Si, 0} : std::vector<int>{Si});
    pagina->EsciTar->click();
    ASSERT_TRUE(loop.runUntil([this] { return chiusa(); }, 5000));
    QStringList attese{LeggoTestoLingua("SEGNALAZIONI", "SEGNALAZIONE_54")};
    if (eobd)
        attese << LeggoTestoLingua("T_TPS", "SEGNALAZIONE.1");
    EXPECT_EQ(domande, attese);
    EXPECT_FALSE(StatoProceduraGuidata.ProceduraGuidata);
    const auto s = scritture();
    ASSERT_EQ(s.size(), prima + 2);
    EXPECT_EQ(lid({s[prima], s[prima + 1]}), (std::vector<Bytes>{{0x3B, 0xCC}, {0x3B, 0xD0}}));
    // Q as read, -1.2; nothing saved to the map image either.
    EXPECT_EQ(Bytes(s[prima + 1].begin() + 6, s[prima + 1].begin() + 10), (Bytes{0x33, 0xFB, 0xFF, 0xFF}));
    // The image was created with zeros, and -0.5 would have left -512 in this record.
    EXPECT_EQ(LeggoRecordMappa(PercorsoImmagineMappa(), 284), 0);
}

INSTANTIATE_TEST_SUITE_P(EOBD, PaginaTPSUscitaGuidata, ::testing::Bool());

// The OBD status read at the end of a run: refused or unanswered, the run
// still ends with its outcome, without OBD data.
class PaginaTPSStatoOBD : public PaginaTPS, public ::testing::WithParamInterface<sim::Fault::Kind> {};

TEST_P(PaginaTPSStatoOBD, UnaLetturaOBDFallitaConcludeLaMappaturaSenzaDatiOBD)
{
    apro();
    if (HasFatalFailure())
        return;
    // The fault is tied to the OBD status read, so the whole mapping runs normally and only its
    // last request fails.
    motore.guastoStatoOBD = sim::Fault(GetParam(), 0x22);
    avvioMappatura();
    if (HasFatalFailure())
        return;
    // Waiting for this step first makes sure that the run got to the OBD read and did not finish
    // by another route.
    ASSERT_TRUE(loop.runUntil([] { return StatoCarburazione.Passo == PassoAutomappatura::AttesaOBD; }, 600000)) << int(StatoCarburazione.Passo);
    ASSERT_TRUE(loop.runUntil([] { return StatoCarburazione.Passo == PassoAutomappatura::Nessuno; }, 10000)) << int(StatoCarburazione.Passo);
    EXPECT_EQ(pagina->Msg_TPS->text(), msg(7));
    EXPECT_EQ(ModoCalibrazione(), -1);
    EXPECT_TRUE(pagina->IniTarTPS->isVisible());
    EXPECT_TRUE(pagina->Esci->isEnabled());
    EXPECT_TRUE(pagina->isEnabled());
    const auto s = lid(scritture());
    // The list of PIDs is built from the status, so with no status there is nothing to write, and
    // the count of PIDs in use stays at -1.
    EXPECT_EQ(std::count(s.begin(), s.end(), Bytes{0x3B, 0xDE}), 0) << "no PID list without an OBD status";
    EXPECT_EQ(std::count(s.begin(), s.end(), Bytes{0x3B, 0xCE, 0x00}), 0) << "a finished run is not restored";
    EXPECT_EQ(ElencoPIDInUso.Numero, -1);
    // The live blocks go on.
    const std::size_t richieste = ecu->requests.size();
    // After a silence the link must still be alive, which is seen from requests that keep being
    // sent.
    loop.advance(1500);
    EXPECT_GT(ecu->requests.size(), richieste);
}

INSTANTIATE_TEST_SUITE_P(Guasti, PaginaTPSStatoOBD, ::testing::Values(sim::Fault::Negative, sim::Fault::Silence));

} // namespace
} // namespace gasecu::test

namespace gasecu::test {
namespace {

// With the MAP sensor off, the mapping asks to turn it on before it starts
// and to turn it off again before it ends.
TEST_F(PaginaTPS, ConIlMAPSpentoLaMappaturaLoAccendeELoSpegneConDueDomande)
{
    apro(4, false);
    if (HasFatalFailure())
        return;
    // Gives -1 for a frame too short to hold the byte, which can match neither 2, MAP on, nor 0,
    // MAP off.
    const auto d0Config164 = [](const Bytes& b) { return b.size() > 15 ? int(b[15]) : -1; };
    ASSERT_TRUE(QTest::qWaitForWindowActive(finestra.get()));
    // Started from the keyboard so that the start button holds the focus, the place where it has
    // to return after the run.
    pagina->IniTarTPS->setFocus();
    QTest::keyClick(pagina->IniTarTPS, Qt::Key_Space);
    ASSERT_TRUE(loop.runUntil([this] { return pagina->BoxMAP->isVisible(); }, 20000)) << int(StatoCarburazione.Passo);
    EXPECT_EQ(pagina->SegnalazioneMAP->text(), LeggoTestoLingua("T_TPS", "SEGNALAZIONEMAP.0"));
    EXPECT_EQ(StatoCarburazione.Passo, PassoAutomappatura::AttesaOKCompensazioneMAP);
    // each question has the keys: Return answers it
    const auto tasti = [] { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing"; };
    EXPECT_EQ(tasti(), "TastoOKMAP");
    loop.advance(2000);
    EXPECT_EQ(StatoCarburazione.Passo, PassoAutomappatura::AttesaOKCompensazioneMAP) << "the question waits for the fitter";
    const std::size_t prima = scritture().size();
    pagina->TastoOKMAP->click();
    EXPECT_FALSE(pagina->BoxMAP->isVisible());
    ASSERT_TRUE(loop.runUntil([this] { return pagina->OkProseguo->isVisible(); }, 10000)) << int(StatoCarburazione.Passo);
    auto s = scritture();
    // The calibration mode goes out before the sensor is turned on, and neither is written until
    // the question has been answered.
    ASSERT_EQ(s.size(), prima + 2);
    EXPECT_EQ(s[prima], (Bytes{0x3B, 0xCE, 0x80}));
    ASSERT_EQ(s[prima + 1][1], 0xD0);
    EXPECT_EQ(d0Config164(s[prima + 1]), 2) << "MAP on for the mapping";
    pagina->OkProseguo->click();

    ASSERT_TRUE(loop.runUntil([this] { return pagina->BoxMAP->isVisible(); }, 600000)) << int(StatoCarburazione.Passo);
    EXPECT_EQ(StatoCarburazione.Passo, PassoAutomappatura::AttesaOKFineCompensazioneMAP);
    EXPECT_EQ(pagina->SegnalazioneMAP->text(), LeggoTestoLingua("T_TPS", "SEGNALAZIONEMAP.1"));
    EXPECT_EQ(tasti(), "TastoOKMAP");
    // Taken while the question is open, so the first two writes after it are those that follow the
    // answer: the mode bytes, then D0 with the MAP off.
    const std::size_t dopo = scritture().size();
    pagina->TastoOKMAP->click();
    ASSERT_TRUE(loop.runUntil([] { return StatoCarburazione.Passo == PassoAutomappatura::Nessuno; }, 20000)) << int(StatoCarburazione.Passo);
    EXPECT_EQ(pagina->Msg_TPS->text(), msg(7));
    EXPECT_EQ(tasti(), "IniTarTPS") << "the run over, the keys are back on the button that started it";
    s = scritture();
    ASSERT_GE(s.size(), dopo + 2);
    EXPECT_EQ(s[dopo][1], 0xC0);
    ASSERT_EQ(s[dopo + 1][1], 0xD0);
    EXPECT_EQ(d0Config164(s[dopo + 1]), 0) << "MAP off again";
    EXPECT_EQ(int(tps::Config164().Valore), 0);

    // Leaving with the new model saved: CC and D0 carry the MAP as it was.
    rispondo(Si);
    pagina->Esci->click();
    ASSERT_TRUE(loop.runUntil([this] { return chiusa(); }, 5000));
    s = scritture();
    ASSERT_GE(s.size(), 2u);
    // Leaving writes CC and then D0, so CC is the last but one. Both carry the MAP setting, and a
    // stale 2 in either would turn the sensor on again.
    const Bytes& cc = s[s.size() - 2];
    ASSERT_EQ(cc[1], 0xCC);
    EXPECT_EQ(cc[4], 0) << "cfg164 of block CC";
    EXPECT_EQ(d0Config164(s.back()), 0);
}

TEST_F(PaginaTPS, AnnullataDopoLAccensioneDelMAPLaMappaturaLoRispegne)
{
    apro(4, false);
    if (HasFatalFailure())
        return;
    pagina->IniTarTPS->click();
    ASSERT_TRUE(loop.runUntil([this] { return pagina->BoxMAP->isVisible(); }, 20000)) << int(StatoCarburazione.Passo);
    pagina->TastoOKMAP->click();
    ASSERT_TRUE(loop.runUntil([this] { return pagina->OkProseguo->isVisible(); }, 10000)) << int(StatoCarburazione.Passo);
    // Makes sure that the MAP really is on before the cancel; without this the zero found after
    // the restore would show nothing.
    ASSERT_EQ(int(tps::Config164().Valore), 2);
    const std::size_t prima = scritture().size();
    pagina->AnnullaTPS->click();
    ASSERT_TRUE(loop.runUntil([this] { return pagina->IniTarTPS->isVisible(); }, 5000));
    const auto s = scritture();
    ASSERT_EQ(s.size(), prima + 4);
    ASSERT_EQ(s[prima][1], 0xD0);
    EXPECT_EQ(s[prima][15], 0) << "the restore turns the MAP off again";
    EXPECT_EQ(int(tps::Config164().Valore), 0);
    // Nothing changed since the page opened: leaving asks nothing and writes nothing.
    pagina->Esci->click();
    EXPECT_TRUE(chiusa());
    // The new model and the MAP setting are both back to the values read, so Exit sees no
    // difference.
    EXPECT_EQ(scritture().size(), prima + 4);
}

TEST_F(PaginaTPS, AnnullataAllaDomandaDelMAPNonScriveIlMAP)
{
    apro(4, false);
    if (HasFatalFailure())
        return;
    pagina->IniTarTPS->click();
    ASSERT_TRUE(loop.runUntil([this] { return pagina->BoxMAP->isVisible(); }, 20000)) << int(StatoCarburazione.Passo);
    const std::size_t prima = scritture().size();
    pagina->TastoAnnullaMAP->click();
    EXPECT_FALSE(pagina->BoxMAP->isVisible());
    EXPECT_EQ(pagina->Msg_TPS->text(), msg(6));
    ASSERT_TRUE(loop.runUntil([this] { return pagina->IniTarTPS->isVisible(); }, 5000));
    const auto s = lid(scritture());
    // The full restore goes out although the sensor was never touched, because the mapping had
    // already begun when it put the question.
    ASSERT_EQ(s.size(), prima + 4);
    EXPECT_EQ(s[prima + 1], (Bytes{0x3B, 0xCE, 0x00}));
    EXPECT_EQ(int(tps::Config164().Valore), 0);
}

// While the advanced panel is up, what lies under it takes neither Tab nor a
// key: Return on the covered "Change calibration" starts no mapping. Closing
// the panel gives the page its controls back.
TEST_F(PaginaTPS, IlRiquadroAvanzatoCopreIControlliSottoDiLui)
{
    apro();
    if (HasFatalFailure())
        return;
    // Moves the starting point forward, so that scritture covers only what happens with the panel
    // in play.
    inizio = ecu->requests.size();
    // Collects what Tab can reach: visible, enabled and accepting Tab focus. isEnabled also takes
    // disabled parents into account, so a control in a greyed box drops out.
    const auto raggiungibili = [this] {
        std::vector<QWidget*> v;
        for (QWidget* w : pagina->findChildren<QWidget*>())
            if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
                v.push_back(w);
        return v;
    };
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        QTest::keyClick(pagina->Avanzate, Qt::Key_Space);
        ASSERT_TRUE(pagina->BoxMolt->isVisible());
        const QRect pannello = pagina->BoxMolt->geometry();
        for (QWidget* w : raggiungibili()) {
            if (pagina->BoxMolt->isAncestorOf(w))
                continue;
            // Brought into the page's coordinates, since the position of a nested widget is
            // relative to its own parent and could not be compared with the panel.
            const QRect r(w->mapTo(pagina, QPoint(0, 0)), w->size());
            EXPECT_FALSE(r.intersects(pannello)) << w->objectName().toStdString() << " is under the panel";
        }
        EXPECT_FALSE(pagina->IniTarTPS->isEnabled() && pagina->BoxCal->isEnabled());
        QTest::keyClick(pagina->IniTarTPS, Qt::Key_Return);
        QTest::keyClick(pagina->IniTarTPS, Qt::Key_Space);
        // Called directly as well, past the disabled button, so the start itself has to refuse
        // while the panel is open.
        pagina->iniTarTPS();
        loop.advance(2000);
        EXPECT_TRUE(scritture().empty()) << "no mapping starts";
        EXPECT_EQ(StatoCarburazione.Passo, PassoAutomappatura::Nessuno);

        // Both ways of closing must give the controls back, hence the two passes of the loop.
        QTest::keyClick(ok ? pagina->OKErr : pagina->AnnullaErr, Qt::Key_Space);
        ASSERT_FALSE(pagina->BoxMolt->isVisible());
        const std::vector<QWidget*> v = raggiungibili();
        EXPECT_NE(std::find(v.begin(), v.end(), pagina->IniTarTPS), v.end()) << "given back";
        EXPECT_NE(std::find(v.begin(), v.end(), pagina->Esci), v.end());
    }
}

} // namespace
} // namespace gasecu::test

namespace gasecu::test {
namespace {

// The RVM edition's mapping readouts: out of sight while they hold nothing,
// shown with their values once a mapping runs; never in the other editions.
class PaginaTPSRiquadroMappatura : public PaginaTPS, public ::testing::WithParamInterface<bool> {};

TEST_P(PaginaTPSRiquadroMappatura, IValoriDellaMappaturaSiVedonoSoloQuandoCiSono)
{
    const bool rvm = GetParam();
    avvioProgramma();
    if (HasFatalFailure())
        return;
    if (rvm)
        LeggoEdizione(QStringLiteral("RVM"));
    // Confirms that the edition really is the one under test before the page builds its layout
    // from it.
    ASSERT_EQ(FlagEdizione.RVM, rvm);
    aproPagina();
    if (HasFatalFailure())
        return;
    EXPECT_FALSE(pagina->Boxdebug->isVisible()) << "no values yet";
    motore.secondiAccelerata = 1000;
    avvioMappatura();
    if (HasFatalFailure())
        return;
    // The same run is made in both editions, so the box must appear in one and stay hidden in the
    // other.
    EXPECT_EQ(pagina->Boxdebug->isVisible(), rvm);
    if (rvm) {
        EXPECT_FALSE(pagina->DatoDebug[5]->text().isEmpty()) << "the pressure correction is shown";
        EXPECT_LE(pagina->GraficoTPS->geometry().right(), pagina->Boxdebug->x()) << "the chart leaves the box its column";
    }
}

INSTANTIATE_TEST_SUITE_P(Edizioni, PaginaTPSRiquadroMappatura, ::testing::Bool());

} // namespace
} // namespace gasecu::test

namespace gasecu::test {
namespace {

// The automatic mapping's initial correction is the ECU's: its configuration
// byte, read with D0 (CNG, not turbo: -20 %), and not record 161 of a map
// image that says otherwise, in either edition.
struct CasoCorrezione {
    // An empty name stands for the standard edition. Record 161 and the D0 byte are given opposite
    // values, so the result shows which of the two was used.
    const char* edizione;
    int record161, byteD0;
    bool corretto;
};
// Lets the test framework print a readable case when one fails, instead of the raw bytes of the
// struct.
void PrintTo(const CasoCorrezione& c, std::ostream* o)
{
    *o << (*c.edizione ? c.edizione : "standard") << ", record 161 " << c.record161 << ", D0 byte " << c.byteD0;
}
class CorrezioneIniziale : public PaginaTPS, public ::testing::WithParamInterface<CasoCorrezione> {};

TEST_P(CorrezioneIniziale, VieneDalByteDellaCentralina)
{
    const CasoCorrezione& c = GetParam();
    // Set before avvio, because the edition is taken from this text when the program starts.
    commentoBuild = QString::fromLatin1(c.edizione);
    avvio(modello("QKN"));
    if (HasFatalFailure())
        return;
    memoria.installo(*ecu);
    motore.installo(*ecu);
    motore.blocchiPredefiniti(4, true);
    // Works on a copy of the default block and changes one byte, so the model and the other
    // settings stay as the page expects them. It has to be done before the page opens and reads
    // D0.
    Bytes d0 = *memoria.blocco(0xD0);
    d0.at(18) = std::uint8_t(c.byteD0); // field 9, after M, Q, four words and two bytes
    memoria.impostoBlocco(0xD0, d0);
    QTest::keyClick(home, Qt::Key_F2);
    ASSERT_TRUE(loop.runUntil([] { return fermo() && !ConfigurazioneCentralina.TipoCentralina.isEmpty(); }, 8000));
    std::vector<std::uint16_t> parole(4000, 0);
    // Records are numbered from 1 and the array from 0.
    parole[161 - 1] = std::uint16_t(c.record161);
    ASSERT_TRUE(writeFileWhole(PercorsoImmagineMappa(), CreoImmagineMappa(parole)));
    MappeLette = true;
    aproPagina();
    if (HasFatalFailure())
        return;
    ASSERT_EQ(FlagEdizione.RVM, *c.edizione != 0);
    // what the fitter sees in the advanced box
    pagina->Avanzate->click();
    EXPECT_EQ(pagina->PortataIni->text(), c.corretto ? "-20" : "0");
    pagina->AnnullaErr->click();
    avvioMappatura();
    ASSERT_TRUE(loop.runUntil([] { return StatoCarburazione.Passo == PassoAutomappatura::AttesaIniettoriSpenti; }, 60000));
    // Q is taken with the injectors off, just before the correction step. The change between these
    // two steps can then be put down to the correction and not to the first estimate.
    const double prima = tps::Q().Valore;
    ASSERT_TRUE(loop.runUntil([] { return StatoCarburazione.Passo == PassoAutomappatura::AttesaCorrezioneIniziale; }, 60000));
    if (c.corretto)
        EXPECT_LT(tps::Q().Valore, prima) << "the offset lowered by the correction";
    else
        EXPECT_EQ(tps::Q().Valore, prima) << "no correction";
}
// Byte 2 gives the correction in both editions, whatever record 161 says; 0 gives none, and
// neither does 6.
INSTANTIATE_TEST_SUITE_P(Edizioni, CorrezioneIniziale,
                         ::testing::Values(CasoCorrezione{"", 2, 0, false}, CasoCorrezione{"RVM", 2, 0, false},
                                           CasoCorrezione{"", 0, 2, true}, CasoCorrezione{"RVM", 0, 2, true},
                                           CasoCorrezione{"RVM", 0, 6, false}));

// The Advanced panel's six readouts of the model are read, not typed into:
// no Tab stop, and drawn on the panel's own background, not the white of a
// box one types into.
TEST_F(PaginaTPS, LeLettureDelRiquadroAvanzatoNonSembranoCaselle)
{
    apro();
    if (HasFatalFailure())
        return;
    pagina->Avanzate->click();
    ASSERT_TRUE(pagina->BoxMolt->isVisible());
    std::vector<QLabel*> letture(pagina->DatoCalMappa.begin(), pagina->DatoCalMappa.end());
    letture.push_back(pagina->DatoCalMAP);
    letture.push_back(pagina->DatoCalTON);
    // Four readouts of the map and two single ones; the check fails if the array changes size and
    // the list no longer matches the panel.
    ASSERT_EQ(letture.size(), 6u);
    const QColor sfondo = pagina->BoxMolt->palette().color(QPalette::Window);
    // If the panel itself were white, the comparison below could not tell a readout from an input
    // box.
    ASSERT_NE(sfondo, QColor(Qt::white));
    for (QLabel* l : letture) {
        SCOPED_TRACE(l->objectName().toStdString());
        EXPECT_FALSE(l->focusPolicy() & Qt::TabFocus);
        // Uses the drawn image and not the palette, since a style sheet can paint a different
        // background. The pixel is near the left edge at half height, inside a frame if there is
        // one.
        const QImage disegno = l->grab().toImage();
        EXPECT_EQ(disegno.pixelColor(3, disegno.height() / 2), sfondo);
    }
}

} // namespace
} // namespace gasecu::test

