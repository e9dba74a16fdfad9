// The tank-level page in the whole program, opened from the home menu's tuning
// function, against the simulated ECU's block B6 and tank reading.
#include "tests/app/program_fixture.h"
#include "link/core/prova.h"

#include "ident/configuration.h"
#include "live/sample.h"
#include "mapfiles/map_image.h"
#include "pages/changeover/tank_page.h"
#include "pages/changeover/tank_table.h"
#include "platform/files.h"
#include "shell/language.h"
#include "shell/menu_state.h"
#include "sim/ecu_memory.h"

#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QPushButton>
#include <QTimer>

namespace gasecu::test {
namespace {

// Builds a block payload: each value of campi becomes two bytes, low byte first, and each value of
// parole a single byte. 990 is 0x03DE and goes out as DE 03; eight levels and three closing bytes
// give 19 bytes.
Bytes B6(std::vector<int> campi, std::vector<int> parole)
{
    Bytes b;
    for (int v : campi) {
        b.push_back(std::uint8_t(v & 0xFF));
        b.push_back(std::uint8_t((v >> 8) & 0xFF));
    }
    for (int v : parole)
        b.push_back(std::uint8_t(v));
    return b;
}
// The levels the simulated ECU starts with, in the order of the page's Livello boxes. Entries 2 to
// 6 rise (7, 26, 45, 63, 85), so a test that changes one of them must mind its neighbours. The
// tests copy this list and alter single entries to get the block they expect.
const std::vector<int> Punti = {45, 990, 7, 26, 45, 63, 85, 0};

// Each test calls apro(), acts on the widgets, runs the loop until fermo() holds together with the
// effect it waits for, and then compares the requests recorded by the simulated ECU.
class PaginaSerbatoio : public Programma {
protected:
    // Connects, writes a map image and opens the page. The value of impianto becomes the last byte
    // of block B6: 0 makes the page offer the LPG defaults, 2 the CNG ones. A failed ASSERT only
    // returns from this method, so callers must check HasFatalFailure() before they use pagina.
    void apro(int impianto = 0)
    {
        avvio(modello("QKS"));
        if (HasFatalFailure())
            return;
        memoria.impostoBlocco(0xB6, B6(Punti, {0, 0, impianto}));
        // Low byte first this is 0x0210, or 528, the tank reading that the acquisition test waits
        // for.
        memoria.impostoBlocco(0x37, Bytes{0x10, 0x02});
        memoria.installo(*ecu);
        QTest::keyClick(home, Qt::Key_F2);
        ASSERT_TRUE(loop.runUntil([] { return fermo() && !ConfigurazioneCentralina.TipoCentralina.isEmpty(); }, 8000));
        // All 4000 records start at zero, so a nonzero record found later was put there by the
        // test or by the page.
        ASSERT_TRUE(writeFileWhole(PercorsoImmagineMappa(), CreoImmagineMappa(std::vector<std::uint16_t>(4000, 0))));
        MappeLette = true;
        // Drops the connection traffic, so that requests.at(0) is the first request made by
        // opening the page.
        ecu->requests.clear();
        // Option 5 of the tuning function.
        QTest::keyClick(home, Qt::Key_F6, Qt::ShiftModifier);
        pagina = dynamic_cast<Serbatoio*>(RegistroPagine::istanza().pagina(Pagina::Serbatoio));
        ASSERT_NE(pagina, nullptr) << "the home menu opens the tank-level page";
        // The page must be enabled and the reading list back at -1 before a test types; otherwise
        // the values still being read could mix with the typed ones.
        ASSERT_TRUE(loop.runUntil([this] { return fermo() && pagina->isEnabled() && IndiceLista(Lista::Lettura) == -1; }, 8000));
    }
    // True when the link is up and no request is pending. It can also hold before an action has
    // queued anything, so waits for a write add a condition on scritture() or scritturaEseguita().
    static bool fermo()
    {
        return CollegamentoAttivo() && prova::RichiestaSingola().Messaggio.empty() && CodiceRichiesta == -1
            && PossoInviare();
    }
    // Picks the requests that begin with 0x3B, which leaves out reads such as 21 B6. Writes to any
    // block are included, so a test that counts writes of B6 must also look at the second byte.
    std::vector<Bytes> scritture() const
    {
        std::vector<Bytes> v;
        for (const Bytes& r : ecu->requests)
            if (!r.empty() && r[0] == 0x3B)
                v.push_back(r);
        return v;
    }
    // Replaces the text of a level box between a focus-in and a focus-out event. Both are
    // delivered synchronously, so a message box raised on leaving the field blocks inside this
    // call: its answer must be armed beforehand with rispondo() or rispondoTenendo().
    void scrivo(int i, const QString& t)
    {
        QLineEdit* c = pagina->Livello[i];
        QFocusEvent dentro(QEvent::FocusIn);
        QApplication::sendEvent(c, &dentro);
        c->selectAll();
        c->insert(t); // as typed
        QFocusEvent fuori(QEvent::FocusOut);
        QApplication::sendEvent(c, &fuori);
    }
    // Arms the answer to a message box that is still to come. The timer also fires in the event
    // loop of a modal box; while no box is visible it arms itself again, and one call answers one
    // box.
    void rispondo(int tasto)
    {
        QTimer::singleShot(0, &contesto, [this, tasto] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<MsgBox1*>(w); box && box->isVisible()) {
                    box->tasti[std::size_t(tasto)]->click();
                    return;
                }
            rispondo(tasto);
        });
    }
    // Answers the next message box with its button and keeps its text.
    void rispondoTenendo(int tasto)
    {
        // Same polling as rispondo(), but the text is copied before the click, while the box is
        // certainly still there.
        QTimer::singleShot(0, &contesto, [this, tasto] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<MsgBox1*>(w); box && box->isVisible()) {
                    messaggi << box->findChild<QLabel*>(QStringLiteral("Segnalazione"))->text();
                    box->tasti[std::size_t(tasto)]->click();
                    return;
                }
            rispondoTenendo(tasto);
        });
    }
    QStringList messaggi;
    // Asks the registry and not the page, because pagina must not be used once the page has been
    // unloaded.
    bool chiusa() const { return !RegistroPagine::istanza().caricata(Pagina::Serbatoio); }
    // The whole write expected for a set of levels: 3B B6, sixteen level bytes and two zero bytes,
    // 20 in all. The third closing byte of the block as read is not part of the write.
    static Bytes Scrittura(std::vector<int> campi)
    {
        Bytes m{0x3B, 0xB6};
        const Bytes b = B6(std::move(campi), {0, 0});
        m.insert(m.end(), b.begin(), b.end());
        return m;
    }

    sim::MemoriaEcu memoria;
    // Context of the answer timers: when it is destroyed with the fixture, a timer still armed no
    // longer fires into a dead test.
    QObject contesto;
    Serbatoio* pagina = nullptr;
    static constexpr int Si = 0, No = 1;
};

TEST_F(PaginaSerbatoio, SiApreLeggendoB6EMostraLaTaratura)
{
    apro();
    if (HasFatalFailure())
        return;
    EXPECT_EQ(CodicePagina, 3);
    EXPECT_EQ(ecu->requests.at(0), (Bytes{0x21, 0xB6}));
    EXPECT_EQ(pagina->Livello[0]->text(), "45");
    EXPECT_EQ(pagina->Livello[1]->text(), "990");
    EXPECT_EQ(pagina->Livello[4]->text(), "45");
    EXPECT_EQ(ImmagineParametri.TabellaSerbatoio[4].Grezzo.Valore, 577);
    EXPECT_FALSE(pagina->Predefiniti[0]->isHidden()) << "the LPG set on an LPG installation";
    EXPECT_TRUE(pagina->Predefiniti[1]->isHidden());
    EXPECT_TRUE(pagina->BoxSens->isHidden());
    // Changes the unit of the boxes: the level shown as 45 must now appear as its raw value, 577.
    pagina->clickUniTar(0);
    EXPECT_EQ(pagina->Livello[4]->text().trimmed(), "577");
    EXPECT_EQ(pagina->LabS[4]->text(), "mV");
    EXPECT_TRUE(scritture().empty()) << "switching the view writes nothing";
}

TEST_F(PaginaSerbatoio, UnaSogliaAccettataScriveIlBloccoEUnaSbagliataNo)
{
    apro();
    if (HasFatalFailure())
        return;
    ecu->requests.clear();
    // 70 fits between its neighbours 45 and 85, so leaving the box sends the block at once.
    scrivo(5, "70");
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && !scritture().empty(); }, 3000));
    std::vector<int> attesi = Punti;
    attesi[5] = 70;
    EXPECT_EQ(scritture().at(0), Scrittura(attesi));
    ecu->requests.clear();
    rispondo(0);
    // 80 is still above the 70 in box 5, so the refusal does not come from the order of these two
    // levels.
    scrivo(6, "80");
    // Absence cannot be waited for with runUntil, so the loop runs on for a while to let an
    // unwanted write show up.
    loop.advance(500);
    EXPECT_TRUE(scritture().empty());
    EXPECT_TRUE(pagina->Livello[6]->property("rosso").toBool());
    scrivo(6, "100");
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && !scritture().empty(); }, 3000));
    // The block is always compared whole: the 70 accepted earlier must still be in it beside the
    // new 100.
    attesi[6] = 100;
    EXPECT_EQ(scritture().at(0), Scrittura(attesi));
}

TEST_F(PaginaSerbatoio, AcquisireIlPienoPrendeLaLetturaDelSerbatoio)
{
    apro();
    if (HasFatalFailure())
        return;
    // The button takes the current reading, so the sample must have arrived before the click.
    ASSERT_TRUE(loop.runUntil([] { return Campione[0].ValoreCanale[0].trimmed() == "528"; }, 3000));
    ecu->requests.clear();
    pagina->Acquisizione[1]->click();
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && !scritture().empty(); }, 3000));
    EXPECT_EQ(pagina->Livello[1]->text().trimmed(), "528");
    std::vector<int> attesi = Punti;
    attesi[1] = 528;
    EXPECT_EQ(scritture().at(0), Scrittura(attesi));
}

TEST_F(PaginaSerbatoio, UscireSenzaScrittureChiudeSubitoEConNoRiscriveLaLettura)
{
    apro();
    if (HasFatalFailure())
        return;
    pagina->Esci->click();
    ASSERT_TRUE(loop.runUntil([this] { return chiusa(); }, 2000)) << "nothing written: no question";

    // After the close, both the menu page and the tank page are fetched from the registry again
    // instead of through the earlier pointers.
    QTest::keyClick(RegistroPagine::istanza().pagina(Pagina::SeqFasato), Qt::Key_F6, Qt::ShiftModifier);
    pagina = dynamic_cast<Serbatoio*>(RegistroPagine::istanza().pagina(Pagina::Serbatoio));
    ASSERT_NE(pagina, nullptr);
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && pagina->isEnabled() && IndiceLista(Lista::Lettura) == -1; }, 8000));
    // 10 stays below the next level, 26, and is written; that write is what makes the exit ask a
    // question.
    scrivo(2, "10");
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && pagina->scritturaEseguita(); }, 3000));
    ecu->requests.clear();
    // With No the page sends back the block as read at entry, so level 2 returns from 10 to 7.
    rispondo(No);
    pagina->Esci->click();
    ASSERT_TRUE(loop.runUntil([this] { return chiusa(); }, 5000));
    ASSERT_FALSE(scritture().empty());
    EXPECT_EQ(scritture().at(0), Scrittura(Punti)) << "the values read at entry";
}

TEST_F(PaginaSerbatoio, SuMetanoIlTipoDiSensoreScelto)
{
    apro(2);
    if (HasFatalFailure())
        return;
    EXPECT_FALSE(pagina->BoxSens->isHidden());
    EXPECT_TRUE(pagina->SceltaSens[0]->isChecked()) << "the display selects the table's option";
    EXPECT_TRUE(scritture().empty()) << "showing the table writes nothing";
    EXPECT_FALSE(pagina->Predefiniti[1]->isHidden()) << "CNG defaults";
    ecu->requests.clear();
    pagina->SceltaSens[2]->click();
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && !scritture().empty(); }, 3000));
    // Runs past the first write, so that a second one for the same click would be counted below.
    loop.advance(500);
    const auto w = scritture();
    ASSERT_EQ(std::count_if(w.begin(), w.end(), [](const Bytes& b) { return b.at(1) == 0xB6; }), 1)
        << "one write per choice";
    // Two header bytes and sixteen level bytes come first, so index 18 is the first of the two
    // closing bytes.
    EXPECT_EQ(w[0].at(2 + 16), 0x02) << "electronic or optical sensor bit";
    if (w.size() > 1) {
        EXPECT_EQ(w[1].at(1), 0xB7) << "the copy into ECU memory of the newer types";
    }
    EXPECT_EQ(SensoreSerbatoio.CoeffA.Valore, -4128);
    EXPECT_FALSE(pagina->Predefiniti[2]->isHidden()) << "the optical set now";
}

// The sensor chosen reaches record 163 of the map image with the word's other
// bits kept, and the page opened again shows it.
TEST_F(PaginaSerbatoio, IlSensoreSceltoVaNellImmagineESiRivedeRiaprendo)
{
    apro(2);
    if (HasFatalFailure())
        return;
    // Sets a bit the sensor choice does not own. Saving must merge and not overwrite: 0x10 with
    // the sensor's 0x02 gives 0x12.
    ASSERT_TRUE(ScrivoRecordMappa(PercorsoImmagineMappa(), 163, TestoRecordMappa(0x10)));
    pagina->SceltaSens[1]->click();
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && pagina->scritturaEseguita(); }, 3000));
    rispondo(Si);
    pagina->Esci->click();
    ASSERT_TRUE(loop.runUntil([this] { return chiusa(); }, 5000));
    // The page may be gone while requests are still under way; the link must be idle before the
    // page is opened again.
    ASSERT_TRUE(loop.runUntil([] { return fermo(); }, 5000));
    EXPECT_EQ(LeggoRecordMappa(PercorsoImmagineMappa(), 163), 0x12);
    EXPECT_EQ(LeggoRecordMappa(PercorsoImmagineMappa(), 361), 1) << "the sensor type";

    home = RegistroPagine::istanza().pagina(Pagina::SeqFasato);
    ASSERT_NE(home, nullptr);
    QTest::keyClick(home, Qt::Key_F6, Qt::ShiftModifier);
    pagina = dynamic_cast<Serbatoio*>(RegistroPagine::istanza().pagina(Pagina::Serbatoio));
    ASSERT_NE(pagina, nullptr);
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && pagina->isEnabled() && IndiceLista(Lista::Lettura) == -1; }, 8000));
    EXPECT_TRUE(pagina->SceltaSens[1]->isChecked());
}

TEST_F(PaginaSerbatoio, TenereSalvaNellImmagineEScriveIlBloccoPrimaDiChiudere)
{
    apro();
    if (HasFatalFailure())
        return;
    scrivo(3, "30");
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && pagina->scritturaEseguita(); }, 3000));
    // The write caused by typing is dropped here, so the one found after closing comes from
    // answering Si.
    ecu->requests.clear();
    rispondo(Si);
    pagina->Esci->click();
    ASSERT_TRUE(loop.runUntil([this] { return chiusa(); }, 5000));
    std::vector<int> attesi = Punti;
    attesi[3] = 30;
    ASSERT_FALSE(scritture().empty());
    EXPECT_EQ(scritture().at(0), Scrittura(attesi));
    // Record 363 takes the changed level, while 368 and 367 show that the untouched levels are
    // saved too.
    EXPECT_EQ(LeggoRecordMappa(PercorsoImmagineMappa(), 363), 30);
    EXPECT_EQ(LeggoRecordMappa(PercorsoImmagineMappa(), 368), 990);
    EXPECT_EQ(LeggoRecordMappa(PercorsoImmagineMappa(), 367), 45);
}

// A LED level above "Extra full" is refused with the reason; the mark stays
// as long as the value does, leaving the box again or pressing Exit; nothing
// is written until the levels are in order again.
TEST_F(PaginaSerbatoio, UnLedSopraLExtraPienoERifiutatoConIlPerche)
{
    apro();
    if (HasFatalFailure())
        return;
    ecu->requests.clear();
    const QString perche = LeggoTestoLingua("Serbatoio", "CONTROLLO_ORDINE");
    rispondoTenendo(0);
    // 90 is more than the 85 in box 6, which breaks the order of the levels.
    scrivo(5, "90");
    loop.advance(500);
    EXPECT_EQ(messaggi, QStringList{perche});
    EXPECT_TRUE(pagina->Livello[5]->property("rosso").toBool());
    { // entered and left again without typing
        QFocusEvent dentro(QEvent::FocusIn), fuori(QEvent::FocusOut);
        QApplication::sendEvent(pagina->Livello[5], &dentro);
        QApplication::sendEvent(pagina->Livello[5], &fuori);
    }
    EXPECT_EQ(messaggi, QStringList{perche}) << "an unchanged box is not refused again";
    EXPECT_TRUE(pagina->Livello[5]->property("rosso").toBool()) << "the value is still wrong";
    // leaving asks first; keeping the changes shows why they cannot be kept
    const QString domanda = LeggoTestoLingua("SEGNALAZIONI", "SEGNALAZIONE_55");
    // Two answers for two boxes in a row: the first call answers the question, and the second
    // keeps polling until the refusal appears.
    rispondoTenendo(0);
    rispondoTenendo(0);
    pagina->Esci->click();
    loop.advance(500);
    EXPECT_FALSE(chiusa());
    EXPECT_EQ(messaggi, (QStringList{perche, domanda, perche}));
    EXPECT_TRUE(pagina->Livello[5]->property("rosso").toBool());
    EXPECT_TRUE(scritture().empty());

    // Raising box 6 to 95 makes the waiting 90 valid as well, so a single block carries both
    // values and the mark on box 5 goes.
    scrivo(6, "95");
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && !scritture().empty(); }, 3000));
    EXPECT_FALSE(pagina->Livello[5]->property("rosso").toBool()) << "the levels are in order again";
    std::vector<int> attesi = Punti;
    attesi[5] = 90;
    attesi[6] = 95;
    EXPECT_EQ(scritture().at(0), Scrittura(attesi));
    EXPECT_EQ(messaggi.size(), 3);
}

// Passing through the time box without changing it writes nothing; a new
// time is written once.
TEST_F(PaginaSerbatoio, IlTempoNonCambiatoNonSiScrive)
{
    apro();
    if (HasFatalFailure())
        return;
    ecu->requests.clear();
    QLineEdit* c = pagina->DatoTempo;
    QFocusEvent dentro(QEvent::FocusIn), fuori(QEvent::FocusOut);
    QApplication::sendEvent(c, &dentro);
    QApplication::sendEvent(c, &fuori);
    loop.advance(1000);
    EXPECT_TRUE(scritture().empty());
    QApplication::sendEvent(c, &dentro);
    c->selectAll();
    c->insert("12");
    QApplication::sendEvent(c, &fuori);
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && !scritture().empty(); }, 3000));
    // Leaves time for a repeated write, which the count of B6 blocks would reveal.
    loop.advance(1000);
    const auto w = scritture();
    EXPECT_EQ(std::count_if(w.begin(), w.end(), [](const Bytes& b) { return b.at(1) == 0xB6; }), 1);
}

} // namespace
} // namespace gasecu::test
