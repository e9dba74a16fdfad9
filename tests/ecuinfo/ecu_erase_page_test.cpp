// The ECU erase page in the whole program, opened from the home menu, against
// the simulated ECU with its flash: the requests the ECU receives, what its
// flash holds afterwards and what the page shows.
#include "tests/ecuinfo/page_fixture.h"
#include "tests/support/destructive_controls.h"

#include "link/status.h"
#include "link_services/negative_responses.h"
#include "pages/ecuinfo/ecu_erase_page.h"
#include "shell/language.h"
#include "sim/sim_flash.h"
#include "tests/support/pendings.h"
#include "tests/support/fitter_waiting.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace gasecu::test {
namespace {

struct Disposizione {
    const char* tipo;
    Bytes informazioni;
    std::vector<Bytes> riempimento;
    int primoBlocco, blocchi;
    std::uint8_t valoreBlocchi;
};
struct Rifiuti {
    int rifiuti;
    bool completa;
};

class PaginaCancellazione : public ProgrammaPagina {
protected:
    void sequenza(const Disposizione& c);
    void rifiuti(const Rifiuti c);
    void apro(const char* tipo)
    {
        avvio(modello(tipo));
        if (HasFatalFailure())
            return;
        flash = sim::InstallFlash(*ecu, tipo);
        // a map and software programmed before, and a byte beyond the erased range
        for (std::uint32_t a = 0xE0000; a < 0xE0100; ++a)
            flash->flash[a] = std::uint8_t(a);
        flash->flash[0xFBFF0] = 0x12;
        flash->flash[0xFC000] = 0x34;
        collego();
        if (HasFatalFailure())
            return;
        QTest::keyClick(home, Qt::Key_F4);
        QTest::keyClick(home, Qt::Key_F2, Qt::ShiftModifier);
        pagina = qobject_cast<CancECU*>(RegistroPagine::istanza().pagina(Pagina::CancECU));
        ASSERT_NE(pagina, nullptr) << "the utilities' second option opens the erase page";
        EXPECT_EQ(CodicePagina, CancECU::Codice);
    }
    static QString testo(const char* chiave) { return LeggoTestoLingua("CancECU", chiave); }
    bool finita() const
    {
        return pagina->isEnabled() && fermo() && !Programmazione.inCorso()
            && (pagina->Segnalazione->text() == testo("SEGNALAZIONE.0")
                || pagina->Segnalazione->text() == testo("CANCELLAZIONE_FERMATA_INTATTA")
                || pagina->Segnalazione->text() == testo("CANCELLAZIONE_RIFIUTATA_INTATTA")
                || pagina->Segnalazione->text() == cancellata());
    }
    // past its erase request a stopped erase says what the ECU holds
    static QString cancellata()
    {
        return LeggoTestoLingua("SEGNALAZIONI", "MEMORIA_CANCELLATA");
    }
    // The requests of the process: from its first block write on, without the
    // link's own (TesterPresent, identification, session).
    std::vector<Bytes> processo(std::size_t da) const
    {
        std::vector<Bytes> r;
        bool iniziato = false;
        for (std::size_t i = da; i < ecu->requests.size(); ++i) {
            const Bytes& q = ecu->requests[i];
            iniziato = iniziato || (q.size() >= 2 && q[0] == 0x3B && q[1] == 0xB7);
            if (iniziato && q[0] != 0x3E && q[0] != 0x1A && q[0] != 0x10 && q[0] != 0x81)
                r.push_back(q);
        }
        return r;
    }

    std::shared_ptr<sim::FlashState> flash;
    CancECU* pagina = nullptr;
};

Bytes Blocco(int indirizzo, std::size_t n, std::uint8_t v)
{
    Bytes b{0x3B, 0xB7, std::uint8_t(indirizzo & 0xFF), std::uint8_t(indirizzo >> 8), std::uint8_t(n)};
    b.insert(b.end(), n, v);
    return b;
}

bool Inizia(const Bytes& q, const Bytes& prefisso)
{
    return q.size() >= prefisso.size() && std::equal(prefisso.begin(), prefisso.end(), q.begin());
}

// The whole erase of one ECU type, request by request.
void PaginaCancellazione::sequenza(const Disposizione& c)
{
    {
        apro(c.tipo);
        if (HasFatalFailure())
            return;
        EXPECT_EQ(pagina->Segnalazione1->text(), testo("SEGNALAZIONE1.0"));
        const std::size_t da = ecu->requests.size();
        // a second click while the first waits changes nothing
        pagina->Cancella->click();
        pagina->Cancella->click();
        EXPECT_EQ(pagina->azioneRichiesta(), CancECU::Cancellazione);
        ASSERT_TRUE(loop.runUntil([this] { return finita(); }, 60000));
        EXPECT_EQ(pagina->Segnalazione->text(), testo("SEGNALAZIONE.0"));

        std::vector<Bytes> atteso{c.informazioni};
        atteso.insert(atteso.end(), c.riempimento.begin(), c.riempimento.end());
        const std::vector<Bytes> r = processo(da);
        ASSERT_GE(r.size(), atteso.size() + 4 + std::size_t(c.blocchi) + 3);
        std::size_t i = 0;
        for (; i < atteso.size(); ++i)
            EXPECT_EQ(r[i], atteso[i]) << "request " << i;
        EXPECT_EQ(r[i++], (Bytes{0x27, 0x01}));
        EXPECT_TRUE(Inizia(r[i++], {0x27, 0x02}));
        EXPECT_TRUE(Inizia(r[i++], {0x3B, 0x98}));
        EXPECT_TRUE(Inizia(r[i++], {0x3B, 0x99}));
        for (int b = 0; b < c.blocchi; ++b, ++i)
            EXPECT_EQ(r[i], Blocco(c.primoBlocco + 8 * b, 8, c.valoreBlocchi)) << "memory block " << b;
        EXPECT_EQ(r[i++], (Bytes{0x31, 0x02, 0x0E, 0x00, 0x00, 0x0F, 0xBF, 0xF0}));
        EXPECT_EQ(r[i++], (Bytes{0x33, 0x02}));
        EXPECT_EQ(r[i++], (Bytes{0x11, 0x01}));
        EXPECT_EQ(i, r.size()) << "nothing follows the reset but the reconnection";

        // the ECU's flash over the map and software range reads as erased
        ASSERT_EQ(flash->erases.size(), 1u);
        EXPECT_EQ(flash->erases[0], std::make_pair(std::uint32_t(0xE0000), std::uint32_t(0xFBFF0)));
        EXPECT_EQ(flash->flash.lower_bound(0xE0000)->first, 0xFC000u);
        EXPECT_EQ(flash->flash.size(), 1u);
        EXPECT_EQ(flash->security.resets, 1);
        EXPECT_EQ(CodiceRichiesta, -1);
        EXPECT_TRUE(pagina->Esci->hasFocus() || !pagina->isActiveWindow());
        // the link colours its own status field, not the page's label of the same name
        EXPECT_EQ(pagina->Segnalazione->palette().color(QPalette::WindowText), QColor(Qt::black));
    }
}

TEST_F(PaginaCancellazione, DefaultLayoutFillsThreeBlocksAndClearsTwelve)
{
    sequenza({"F&G", {0x3B, 0xB7, 0x6C, 0x09, 0x08, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF},
              {Blocco(0x940, 8, 0xFF), Blocco(0x948, 8, 0xFF), Blocco(0x950, 8, 0xFF)}, 0xE80, 12, 0x00});
}

TEST_F(PaginaCancellazione, TwoUnitLayoutFillsAShortLastBlockAndClears91)
{
    sequenza({"QKA", {0x3B, 0xB7, 0x27, 0x02, 0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
              {Blocco(0x201, 8, 0xFF), Blocco(0x209, 8, 0xFF), Blocco(0x211, 4, 0xFF)}, 0x228, 91, 0xFF});
}

void PaginaCancellazione::rifiuti(const Rifiuti c)
{
    {
        apro("QKS");
        if (HasFatalFailure())
            return;
        flash->seedRefusals = c.rifiuti;
        pagina->Cancella->click();
        ASSERT_TRUE(loop.runUntil([this] { return finita(); }, 90000))
            << pagina->Segnalazione->text().toStdString() << ", code " << CodiceRichiesta;
        const int semi = conta({0x27, 0x01});
        if (c.completa) {
            EXPECT_EQ(pagina->Segnalazione->text(), testo("SEGNALAZIONE.0"));
            EXPECT_EQ(semi, 3);
            EXPECT_EQ(conta({0x31, 0x02, 0x0E, 0x00, 0x00, 0x0F, 0xBF, 0xF0}), 1);
            EXPECT_EQ(flash->security.resets, 3);
        } else {
            EXPECT_EQ(pagina->Segnalazione->text(), testo("CANCELLAZIONE_FERMATA_INTATTA"));
            EXPECT_EQ(semi, 3) << "no fourth seed request";
            EXPECT_EQ(flash->security.resets, 3);
            EXPECT_TRUE(flash->erases.empty());
            EXPECT_EQ(flash->flash.size(), 258u) << "nothing erased";
            // the page is enabled again and the erase can be asked for once more
            loop.advance(6000);
            EXPECT_EQ(conta({0x27, 0x01}), 3);
            EXPECT_TRUE(pagina->isEnabled());
            flash->seedRefusals = 0;
            pagina->Cancella->click();
            ASSERT_TRUE(loop.runUntil([this] { return finita() && !flash->erases.empty(); }, 60000));
            EXPECT_EQ(pagina->Segnalazione->text(), testo("SEGNALAZIONE.0"));
        }
    }
}

TEST_F(PaginaCancellazione, SeedRefusedTwiceIsAskedAgainAfterEachReset) { rifiuti({2, true}); }

TEST_F(PaginaCancellazione, SeedRefusedThreeTimesStopsTheEraseAndGivesThePageBack) { rifiuti({3, false}); }

TEST_F(PaginaCancellazione, DeleteStartsTheEraseClosingTheWindowLeavesOnlyWhenExitIsUsable)
{
    apro("QKS");
    if (HasFatalFailure())
        return;
    QTest::keyClick(pagina, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(pagina->azioneRichiesta(), CancECU::Nessuna);
    QTest::keyClick(pagina, Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_EQ(pagina->azioneRichiesta(), CancECU::Nessuna);
    QTest::keyClick(pagina, Qt::Key_Delete);
    EXPECT_EQ(pagina->azioneRichiesta(), CancECU::Cancellazione);
    loop.advance(1000);
    // the window closed while the erase runs stays: its exit button is not usable
    EXPECT_FALSE(pagina->close());
    EXPECT_EQ(pagina->azioneRichiesta(), CancECU::Nessuna);
    ASSERT_TRUE(loop.runUntil([this] { return finita(); }, 60000));
    EXPECT_FALSE(pagina->close());
    EXPECT_EQ(pagina->azioneRichiesta(), CancECU::Uscita) << "closing the window is the exit button";
    loop.advance(300);
    ASSERT_TRUE(RegistroPagine::istanza().caricata(Pagina::SeqFasato));
    EXPECT_FALSE(RegistroPagine::istanza().caricata(Pagina::CancECU));
}

// The page opens with the keys on Exit: one Return leaves, it never erases.
TEST_F(PaginaCancellazione, TheKeysStartOnExitSoOneReturnNeverErases)
{
    apro("QKS");
    if (HasFatalFailure())
        return;
    QApplication::setActiveWindow(finestra.get());
    loop.advance(300);
    QWidget* f = QApplication::focusWidget();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f, pagina->Esci) << f->objectName().toStdString();
    const std::size_t prima = ecu->requests.size();
    QTest::keyClick(f, Qt::Key_Return);
    EXPECT_NE(pagina->azioneRichiesta(), CancECU::Cancellazione);
    ASSERT_TRUE(loop.runUntil([] { return !RegistroPagine::istanza().caricata(Pagina::CancECU); }, 3000));
    for (std::size_t i = prima; i < ecu->requests.size(); ++i)
        EXPECT_NE(ecu->requests[i].at(0), 0x31) << "no erase routine";
    EXPECT_TRUE(flash->erases.empty()) << "the flash is as it was";
}

TEST_F(PaginaCancellazione, EscAfterTheEraseLeavesToTheHomePage)
{
    apro("QKS");
    if (HasFatalFailure())
        return;
    pagina->Cancella->click();
    ASSERT_TRUE(loop.runUntil([this] { return finita(); }, 60000));
    QTest::keyClick(pagina, Qt::Key_Escape);
    ASSERT_TRUE(loop.runUntil([] { return !RegistroPagine::istanza().caricata(Pagina::CancECU); }, 3000));
    EXPECT_EQ(CodicePagina, 0);
    EXPECT_TRUE(RegistroPagine::istanza().caricata(Pagina::SeqFasato));
}


TEST_F(PaginaCancellazione, NoAnswerToTheRoutineResultEndsTheEraseWithoutAReset)
{
    apro("QKS");
    if (HasFatalFailure())
        return;
    flash->overrides.push_back({Bytes{0x33, 0x02}, 1, std::nullopt});
    pagina->Cancella->click();
    ASSERT_TRUE(loop.runUntil([this] { return finita(); }, 60000));
    EXPECT_EQ(flash->erases.size(), 1u) << "the ECU erased its memory before it fell silent";
    EXPECT_EQ(pagina->Segnalazione->text(), cancellata());
    EXPECT_EQ(conta({0x33, 0x02}), 1) << "the step's time-out ends the process";
    EXPECT_EQ(conta({0x11, 0x01}), 0);
    EXPECT_FALSE(Programmazione.inCorso());
    // the link came back and the erase can be asked for again
    pagina->Cancella->click();
    ASSERT_TRUE(loop.runUntil([this] { return finita() && conta({0x11, 0x01}) == 1; }, 60000));
    EXPECT_EQ(pagina->Segnalazione->text(), testo("SEGNALAZIONE.0"));
}

TEST_F(PaginaCancellazione, RefusedRoutineEndsTheEraseWithTheReasonOnTheStatusLine)
{
    apro("QKS");
    if (HasFatalFailure())
        return;
    flash->overrides.push_back({Bytes{0x31, 0x02}, 1, Bytes{0x7F, 0x31, 0x12}});
    pagina->Cancella->click();
    ASSERT_TRUE(loop.runUntil([this] { return conta({0x31, 0x02, 0x0E, 0x00, 0x00, 0x0F, 0xBF, 0xF0}) == 1; }, 60000));
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && pagina->isEnabled(); }, 5000));
    // the reason stands on the link's line, the page says the ECU refused and is unchanged
    EXPECT_EQ(pagina->Segnalazione->text(), testo("CANCELLAZIONE_RIFIUTATA_INTATTA"));
    EXPECT_FALSE(Programmazione.inCorso());
    EXPECT_TRUE(Finestra()->testoStato(FinestraPrincipale::Campo::Segnalazione1).contains("12H"));
    loop.advance(3000);
    EXPECT_EQ(conta({0x33, 0x02}), 0);
    EXPECT_EQ(conta({0x11, 0x01}), 0);
    EXPECT_TRUE(flash->erases.empty());
}

// The ECU answers the erase routine without carrying it out: the page says the
// ECU refused it and is unchanged. Erased and then silent, it says what is erased.
TEST_F(PaginaCancellazione, TheEraseSaysWhetherTheEcuCarriedItOut)
{
    struct Caso {
        const char* nome;
        bool rifiuta; // 71 02 01 to the erase routine, nothing erased; else no answer to its result
        std::size_t cancellazioni;
    };
    const Caso casi[] = {
        {"erase refused", true, 0},
        {"erased, then silent", false, 1},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        apro("QKS");
        if (HasFatalFailure())
            return;
        if (c.rifiuta)
            flash->overrides.push_back({Bytes{0x31, 0x02}, 1, Bytes{0x71, 0x02, 0x01}});
        else
            flash->overrides.push_back({Bytes{0x33, 0x02}, 1, std::nullopt});
        pagina->Cancella->click();
        ASSERT_TRUE(finoA([this] { return finita(); }, 120000))
            << pagina->Segnalazione->text().toStdString() << ultimeTrame();
        EXPECT_EQ(pagina->Segnalazione->text(), c.rifiuta ? testo("CANCELLAZIONE_RIFIUTATA_INTATTA") : cancellata());
        EXPECT_EQ(flash->erases.size(), c.cancellazioni);
        EXPECT_EQ(conta({0x33, 0x02}), c.rifiuta ? 0 : 1);
        TearDown();
        esito = {};
    }
}


// The ECU refuses the erase routine's start, answering 71 02 01 (started,
// not carried out) or 7F 31 xx: the page says the ECU refused the erase, not
// that it was silent; with 71 02 01 it stays greyed, saying so, over the
// step's time-out and the new link. The status line names the step and the
// ECU's answer at once, and once the link is back, until the fitter erases
// again or leaves; it never says the ECU does not answer. Nothing of the
// erase follows.
TEST_F(PaginaCancellazione, UnaCancellazioneRifiutataLoDiceSubitoEFinoAlNuovoCollegamento)
{
    struct Caso {
        const char* nome;
        Bytes risposta;
        bool attesa; // 71 02 01: the step's time-out ends the erase, a wait, greyed
        bool esce;   // then the fitter leaves the page; else erases again
    };
    const Caso casi[] = {
        {"started, not carried out", {0x71, 0x02, 0x01}, true, false},
        {"started, not carried out, then left", {0x71, 0x02, 0x01}, true, true},
        {"conditions not correct", {0x7F, 0x31, 0x22}, false, true},
        {"request out of range", {0x7F, 0x31, 0x31}, false, false},
    };
    using Campo = FinestraPrincipale::Campo;
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        apro("QKS");
        if (HasFatalFailure())
            return;
        // the step refused and the ECU's answer as the status line gives them
        const QString parole = c.attesa ? LeggoTestoLingua("SEGNALAZIONI", "CANCELLAZIONE_NON_ESEGUITA").arg("71 02 01")
                                        : TestoCodiceNegativo(c.risposta[2]);
        const QString rifiuto = LeggoTestoLingua("SEGNALAZIONI", "RIFIUTO_CANCELLAZIONE").arg(parole);
        ASSERT_TRUE(rifiuto.contains(parole)) << rifiuto.toStdString();
        const QString muta = LeggoTestoLingua("SEGNALAZIONI", "SEGNALAZIONE_7");
        const QString collegato = LeggoTestoLingua("SEGNALAZIONI", "SEGNALAZIONE_6");
        flash->overrides = {{{0x31, 0x02}, 1, c.risposta}};
        pagina->Cancella->click();
        ASSERT_TRUE(finoA([this] { return conta({0x31, 0x02, 0x0E, 0x00, 0x00, 0x0F, 0xBF, 0xF0}) == 1; }, 60000));
        const std::size_t erase = ecu->requests.size();
        // told at once: the answer is in well within a second
        attendo(1000);
        EXPECT_TRUE(TestoStato(Campo::Segnalazione).endsWith(rifiuto)) << TestoStato(Campo::Segnalazione).toStdString();
        if (c.attesa) {
            EXPECT_EQ(pagina->Segnalazione->text(), testo("CANCELLAZIONE_RIFIUTATA_ATTESA"));
            EXPECT_FALSE(pagina->isEnabled()) << "the page is live while the erase still waits";
        }
        bool muto = false, vivaNellAttesa = false;
        QString statoAllaFine, altre;
        ASSERT_TRUE(finoA(
            [&] {
                muto = muto || TestoStato(Campo::Segnalazione).contains(muta);
                if (pagina->Segnalazione->text() == testo("CANCELLAZIONE_RIFIUTATA_INTATTA")) {
                    if (statoAllaFine.isEmpty())
                        statoAllaFine = TestoStato(Campo::Segnalazione);
                    return fermo() && pagina->isEnabled();
                }
                if (pagina->Segnalazione->text() != testo("CANCELLAZIONE_RIFIUTATA_ATTESA"))
                    altre = pagina->Segnalazione->text();
                vivaNellAttesa = vivaNellAttesa || pagina->isEnabled();
                return false;
            },
            60000))
            << pagina->Segnalazione->text().toStdString() << ultimeTrame();
        EXPECT_FALSE(vivaNellAttesa) << "the page was live before it said how the erase ended";
        EXPECT_TRUE(altre.isEmpty()) << "meanwhile the page said: " << altre.toStdString();
        EXPECT_TRUE(statoAllaFine.endsWith(rifiuto)) << statoAllaFine.toStdString();
        EXPECT_FALSE(Programmazione.inCorso());
        // the link is back, and the status line still says what the ECU refused
        attendo(5000);
        EXPECT_FALSE(muto) << "the status line said the ECU was silent";
        EXPECT_TRUE(TestoStato(Campo::Segnalazione).startsWith(collegato)) << TestoStato(Campo::Segnalazione).toStdString();
        EXPECT_TRUE(TestoStato(Campo::Segnalazione).endsWith(rifiuto)) << TestoStato(Campo::Segnalazione).toStdString();
        EXPECT_EQ(pagina->Segnalazione->text(), testo("CANCELLAZIONE_RIFIUTATA_INTATTA"));
        EXPECT_EQ(richiesteDi(erase, {0x27, 0x31, 0x33, 0x11, 0x3B, 0x34}), "") << "requests of the refused erase";
        EXPECT_TRUE(flash->erases.empty());
        EXPECT_EQ(flash->flash.size(), 258u) << "nothing erased";
        // erased again, or the page left, the refusal leaves the status line
        if (c.esce) {
            QTest::keyClick(pagina, Qt::Key_Escape);
            ASSERT_TRUE(finoA([] { return !RegistroPagine::istanza().caricata(Pagina::CancECU); }, 3000));
            attendo(3000);
        } else {
            pagina->Cancella->click();
            ASSERT_TRUE(finoA([this] { return finita() && pagina->Segnalazione->text() == testo("SEGNALAZIONE.0"); }, 60000))
                << pagina->Segnalazione->text().toStdString();
            attendo(2000);
            EXPECT_EQ(flash->erases.size(), 1u);
        }
        EXPECT_TRUE(TestoStato(Campo::Segnalazione).startsWith(collegato)) << TestoStato(Campo::Segnalazione).toStdString();
        EXPECT_FALSE(TestoStato(Campo::Segnalazione).contains(rifiuto)) << TestoStato(Campo::Segnalazione).toStdString();
        TearDown();
        esito = {};
    }
}

// The ECU falls silent while the erase is on its way (or while a
// TesterPresent waits and Delete is pressed): the page says the erase stopped
// with the ECU unchanged, and the link-lost page opens. The ECU answers
// again: the link is back and the box closes by itself, the keys are on a
// harmless control, and the Return meant for the box erases nothing. Nothing
// of the erase reaches the ECU after the stop.
TEST_F(PaginaCancellazione, AnEraseStoppedByASilenceStaysStoppedOverTheNewLink)
{
    struct Caso {
        const char* nome;
        Bytes silenzioDa; // the request the ECU falls silent on; empty: a TesterPresent
    };
    const Caso casi[] = {
        {"the first block write", {0x3B, 0xB7}},
        {"the seed", {0x27, 0x01}},
        {"a TesterPresent, Delete pressed meanwhile", {}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        apro("QKS");
        if (HasFatalFailure())
            return;
        QApplication::setActiveWindow(finestra.get());
        pagina->Cancella->setFocus(Qt::TabFocusReason); // Tab to Delete
        attendo(300);
        ASSERT_EQ(QApplication::focusWidget(), pagina->Cancella);
        if (c.silenzioDa.empty()) {
            ASSERT_TRUE(finoA([this] { return !PossoInviare() && ecu->requests.back() == Bytes{0x3E}; },
                              3000));
            ecu->setMute(true);
        } else {
            silenzioDa(c.silenzioDa);
        }
        QTest::keyClick(pagina->Cancella, Qt::Key_Space);
        ASSERT_TRUE(finoA([] { return RegistroPagine::istanza().caricata(Pagina::OutAgganci); }, 30000))
            << "the link-lost page opens";
        EXPECT_EQ(pagina->Segnalazione->text(), testo("CANCELLAZIONE_FERMATA_INTATTA"));
        const std::size_t fermata = ecu->requests.size();
        ASSERT_TRUE(lasciatoAndare(30000)) << "the link is back and the box closes by itself";
        QWidget* f = QApplication::focusWidget();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f, pagina->Esci) << "the keys go to the first harmless control, not "
                                   << f->objectName().toStdString();
        QTest::keyClick(f, Qt::Key_Return); // meant for the box that has gone
        attendo(15000);
        EXPECT_EQ(richiesteDi(fermata, {0x27, 0x31, 0x33, 0x11, 0x3B}), "") << "requests of the stopped erase";
        EXPECT_TRUE(flash->erases.empty()) << "the ECU is as it was";
        EXPECT_EQ(flash->flash.size(), 258u);
        TearDown();
        esito = {};
    }
}

TEST_F(PaginaCancellazione, RefusedKeyResetsTheEcuAndTheEraseEndsOnTheTimeOut)
{
    apro("QKS");
    if (HasFatalFailure())
        return;
    flash->overrides.push_back({Bytes{0x27, 0x02}, 1, Bytes{0x7F, 0x27, 0x22}});
    pagina->Cancella->click();
    ASSERT_TRUE(loop.runUntil([this] { return finita(); }, 60000));
    EXPECT_EQ(pagina->Segnalazione->text(), testo("CANCELLAZIONE_FERMATA_INTATTA"));
    EXPECT_EQ(conta({0x11, 0x01}), 1);
    EXPECT_EQ(conta({0x27, 0x01}), 1) << "no new seed after the key was refused";
    EXPECT_TRUE(flash->erases.empty());
}

// From Delete to "The ECU has been erased.", through the ECU's restarts and
// the new links after them, the page stays greyed and says what it waits for;
// keys and clicks on it are refused, and none of them acts later: the page is
// not left, nothing is erased again.
TEST_F(PaginaCancellazione, GrigiaDalCancellaAlleParoleDellaFineAttraversoIRiavvii)
{
    struct Caso {
        const char* nome;
        int tentativi; // attempts the ECU leaves unanswered after its final reset
        int rifiuti;   // seeds refused, each followed by a reset and a new link
    };
    const Caso casi[] = {
        {"the ECU back at once", 0, 0},
        {"the ECU back after some attempts", 4, 0},
        {"the seed refused once, the ECU reset and asked again", 0, 1},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        apro("QKS");
        if (HasFatalFailure())
            return;
        flash->seedRefusals = c.rifiuti;
        QApplication::setActiveWindow(finestra.get());
        attendo(300);
        QPointer<CancECU> p(pagina);
        // silent after the erase's own reset, not a refused seed's
        MutaDopoIlReset(*ecu, c.tentativi > 0, [this] { return flash->erases.size() == 1; });
        QTest::keyClick(pagina, Qt::Key_Delete);
        ASSERT_TRUE(finoA([] { return Programmazione.inCorso(); }, 2000)) << "the erase starts";
        int relink = 0;
        FitterInAttesa fitter(finestra.get(), {Qt::Key_Escape, Qt::Key_Delete, Qt::Key_Space, Qt::Key_Tab, Qt::Key_Return},
                              {p->Esci, p->Cancella});
        ASSERT_TRUE(finoA(
            [&] {
                if (!p || !p->isVisible())
                    return true;
                if (p->Segnalazione->text() == testo("SEGNALAZIONE.0") && fermo())
                    return true;
                relink += RiaggancioInCorso();
                if (c.tentativi > 0 && Tentativi() >= c.tentativi)
                    ecu->setMute(false);
                fitter.campiono(p->isEnabled(), p->Segnalazione->text(), p->Segnalazione->text().isEmpty(),
                                double(loop.monotonicMicros()) / 1000.0);
                return false;
            },
            300000));
        ASSERT_TRUE(p && p->isVisible()) << "the page was left while its erase ran";
        EXPECT_GT(relink, 0) << "the ECU restarted and the link came back";
        EXPECT_TRUE(fitter.senzaDifetti()) << fitter.difetti();
        ASSERT_TRUE(finoA([this] { return finita(); }, 30000));
        EXPECT_EQ(p->Segnalazione->text(), testo("SEGNALAZIONE.0"));
        attendo(3000);
        EXPECT_TRUE(RegistroPagine::istanza().caricata(Pagina::CancECU)) << "a key typed during the wait acted after it";
        EXPECT_EQ(flash->erases.size(), 1u) << "erased once";
        EXPECT_EQ(conta({0x27, 0x01}), 1 + c.rifiuti);
        TearDown();
        esito = {};
        pagina = nullptr;
    }
}

// Delete erases at one Return: the keys never land on it by themselves.
TEST_F(PaginaCancellazione, CancellaNonPrendeMaiITastiDaSolo)
{
    apro("QKS");
    if (HasFatalFailure())
        return;
    ControlliDistruttiviMaiConITasti(pagina, {pagina->Cancella}, [this](int ms) { loop.advance(ms); });
}

} // namespace
} // namespace gasecu::test

namespace gasecu::test {
namespace {

// The erase's results answered "response pending" 1, 2 or 10 times, 1 s
// apart, before the ECU's answer, or without end: the page says what the
// flash holds, "The ECU has been erased." once the erase is done, with one
// restart and nothing of the erase after it.
TEST_F(PaginaCancellazione, DopoUnaRispostaInSospesoLeParoleDellaFlash)
{
    struct Caso {
        Bytes passo;             // the step answered "pending"
        int pendenti;            // 0 without end
        long richiesteRisultati; // the erase's results requests the ECU gets (-1: not counted)
    };
    std::vector<Caso> casi{{{0x33, 0x02}, 1, 1}, {{0x33, 0x02}, 2, 1}, {{0x33, 0x02}, 10, 2}, {{0x33, 0x02}, 0, 21}};
    // the erase's other steps, once pending and without end
    for (const Bytes& passo : AltriPassiProgrammazione())
        if (passo[0] != 0x34 && passo[0] != 0x36 && passo[0] != 0x37 && passo != Bytes{0x31, 0x01})
            for (int pendenti : {1, 0})
                casi.push_back({passo, pendenti, -1});
    auto prefisso = [this](const Bytes& p) {
        return std::count_if(ecu->requests.begin(), ecu->requests.end(), [&](const Bytes& b) {
            return b.size() >= p.size() && std::equal(p.begin(), p.end(), b.begin());
        });
    };
    for (const Caso& c : casi) {
        const Bytes& passo = c.passo;
        const int pendenti = c.pendenti;
        const long richiesteRisultati = c.richiesteRisultati;
        SCOPED_TRACE(Esadecimale(passo) + " x" + std::to_string(pendenti));
        apro("QKS");
        if (HasFatalFailure())
            return;
        RispostaInSospesoSu(*ecu, *flash, passo, pendenti);
        pagina->Cancella->click();
        ASSERT_TRUE(finoA([&] { return prefisso(passo) > 0; }, 300000));
        ASSERT_TRUE(finoA([this] { return !Programmazione.inCorso() && fermo() && pagina->isEnabled(); }, 300000))
            << pagina->Segnalazione->text().toStdString();
        attendo(20000);
        const auto& r = ecu->requests;
        const auto reset = std::find(r.rbegin(), r.rend(), Bytes{0x11, 0x01});
        int dopo = 0;
        for (auto i = reset.base(); reset != r.rend() && i != r.end(); ++i)
            dopo += (*i)[0] != 0x3E && (*i)[0] != 0x81 && (*i)[0] != 0x1A && (*i)[0] != 0x10 && (*i)[0] != 0x21;
        EXPECT_EQ(dopo, 0) << "requests of the erase after its final restart";
        // asked again 2.5 s after the first pending, then after each pending to the retry, 20 times at most
        if (richiesteRisultati >= 0)
            EXPECT_EQ(std::count(r.begin(), r.end(), Bytes{0x33, 0x02}), richiesteRisultati);
        if (pendenti > 0) {
            EXPECT_EQ(pagina->Segnalazione->text(), testo("SEGNALAZIONE.0"));
            EXPECT_EQ(conta({0x11, 0x01}), 1) << "one restart";
        } else if (flash->erases.empty()) {
            EXPECT_EQ(pagina->Segnalazione->text(), testo("CANCELLAZIONE_FERMATA_INTATTA"));
        }
        std::printf("[pending] erase %s x%d: \"%s\", restarts %d, erase requests after the last restart %d\n",
                    Esadecimale(passo).c_str(), pendenti, pagina->Segnalazione->text().toStdString().c_str(), conta({0x11, 0x01}),
                    dopo);
        TearDown();
        esito = {};
    }
}

} // namespace
} // namespace gasecu::test
