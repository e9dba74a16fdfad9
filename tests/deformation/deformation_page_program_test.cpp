// The deformation page in the whole program, opened from the home menu,
// against the simulated ECU.
#include "app/reset.h"
#include "link/core/prova.h"
#include "pages/deformation/deformation_continuations.h"
#include "tests/support/message_answers.h"
#include "tests/app/program_fixture.h"

#include "live/channel_table.h"
#include "mapfiles/map_image.h"
#include "pages/deformation/deformation_page.h"
#include "params/records.h"
#include "platform/files.h"
#include "shell/editions.h"
#include "shell/language.h"
#include "shell/menu_state.h"
#include "sim/ecu_memory.h"
#include "sim/sim_deformation.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

namespace gasecu::test {
namespace {

// Builds the 32 bytes of a 16-cell map row. Each cell starts at base, then the pairs (column,
// value) replace single cells. Columns must be 0 to 15, since the array index is not checked.
Bytes Riga(std::initializer_list<std::pair<int, int>> celle, int base = 0)
{
    std::array<int, 16> v{};
    v.fill(base);
    for (auto [c, x] : celle)
        v[std::size_t(c)] = x;
    Bytes b;
    for (int x : v) {
        // Low byte first, and a negative value comes out in two's complement: 1200 (0x04B0) gives
        // B0 04, while -7 gives F9 FF.
        b.push_back(std::uint8_t(x & 0xFF));
        b.push_back(std::uint8_t((x >> 8) & 0xFF));
    }
    return b;
}

// The write request a map row is expected to cause: 3B B5, the sub-identifier, then the row. The
// cells start at byte 3, so cell c has its low byte at 3 + 2c and its high byte right after it.
Bytes Richiesta(int sottoId, const Bytes& riga)
{
    Bytes b{0x3B, 0xB5, std::uint8_t(sottoId)};
    b.insert(b.end(), riga.begin(), riga.end());
    return b;
}

// Fixture for the tests below. avvioProgramma prepares the simulated ECU and the map image, apro
// opens the page and waits for its reads, and scelgo picks a probe. The page is then judged by its
// widgets, by the parameters in memory and by what the ECU received.
class PaginaDeformazione : public Programma, public RisposteMessaggi {
protected:
    // Brings the program up to a connected home menu. The ECU's blocks are filled before the
    // connection, and the map image is written after it. A failed ASSERT leaves just the function
    // it stands in, which is why callers test HasFatalFailure after each helper.
    void avvioProgramma()
    {
        avvio(modello("QKS"));
        if (HasFatalFailure())
            return;
        // The page is offered in the editions that tune the deformation.
        FlagEdizione.WN = true;
        memoria.installo(*ecu);
        vivo.installo(*ecu, &memoria);
        // Both probes fitted (field 2 of BA), probe 1 deformation on with its first map off.
        for (int p = 0; p < 2; ++p) {
            // Byte 0 is the probe and byte 4 its flag word: 4 is deformation on, 1 is first map
            // off, so 0x05 is both. In a write request these bytes stand two places later, behind
            // 3B BA, so the flag word is found at index 6.
            Bytes ba(13, 0);
            ba[0] = std::uint8_t(p);
            ba[1] = 0x30;
            ba[4] = p == 1 ? 0x05 : 0x00;
            memoria.impostoBlocco(0xBA, std::uint8_t(p), ba);
        }
        Bytes b9, b8;
        // Seventeen axis points, 0, 500 up to 8000. The first test looks for 250 in the first RPM
        // column, halfway between 0 and 500.
        for (int i = 0; i < 17; ++i) {
            b9.push_back(std::uint8_t((500 * i) & 0xFF));
            b9.push_back(std::uint8_t((500 * i) >> 8));
        }
        // Sixteen axis points, 100 to 1600. The 250 that the first test expects in the second
        // M.A.P. column is halfway between 200 and 300.
        for (int i = 1; i < 17; ++i) {
            b8.push_back(std::uint8_t((100 * i) & 0xFF));
            b8.push_back(std::uint8_t((100 * i) >> 8));
        }
        memoria.impostoBlocco(0xB9, b9);
        memoria.impostoBlocco(0xB8, b8);
        // The sub-identifier is 0x40 x probe, plus 0x10 for the second map, plus the row. So 0x03
        // and 0x13 are row 3 of probe 0's two maps, and 0x42 to 0x44 are rows 2 to 4 of probe 1's
        // first map. Cell 5 differs from its neighbours, so that a shifted column would show.
        memoria.impostoBlocco(0xB5, 0x03, Riga({{5, 1234}}, 10));
        memoria.impostoBlocco(0xB5, 0x13, Riga({{5, -7}}));
        memoria.impostoBlocco(0xB5, 0x42, Riga({}, 100));
        memoria.impostoBlocco(0xB5, 0x43, Riga({}, 100));
        memoria.impostoBlocco(0xB5, 0x44, Riga({}, 100));
        QTest::keyClick(home, Qt::Key_F2);
        // An idle link is not enough here: the ECU type must have been filled in too, which shows
        // that the identification has arrived.
        ASSERT_TRUE(loop.runUntil([] { return fermo() && !ConfigurazioneCentralina.TipoCentralina.isEmpty(); }, 8000));
        // The map image has probe 1's deformation on.
        std::vector<std::uint16_t> parole(4000, 0);
        // Flag word 5, the same as probe 1's in the ECU. The save test looks for it again at
        // record 266.
        parole[265] = 5;
        ASSERT_TRUE(writeFileWhole(PercorsoImmagineMappa(), CreoImmagineMappa(parole)));
        MappeLette = true;
    }
    // Can be called again once the page is closed. The program is started just when there is no
    // ECU yet, so a test may call avvioProgramma itself, change the map image and then open the
    // page.
    void apro()
    {
        if (!ecu)
            avvioProgramma();
        if (HasFatalFailure())
            return;
        // Both logs are emptied before the page opens, so what they hold afterwards comes from
        // this opening.
        ecu->requests.clear();
        memoria.scritture.clear();
        home = RegistroPagine::istanza().pagina(Pagina::SeqFasato);
        ASSERT_NE(home, nullptr);
        // Option 11 of the tuning function.
        QTest::keyClick(home, Qt::Key_F12, Qt::ShiftModifier);
        pagina = qobject_cast<Deformazione*>(RegistroPagine::istanza().pagina(Pagina::Deformazione));
        ASSERT_NE(pagina, nullptr) << "the home menu opens the deformation page";
        // The page is ready when the link is idle, the page is enabled and the read list is back
        // at -1, its value at rest.
        ASSERT_TRUE(loop.runUntil([this] { return fermo() && pagina->isEnabled() && IndiceLista(Lista::Lettura) == -1; }, 30000));
    }
    // Clicks a probe's button and waits for 1800 in the first readout, the sign that live data has
    // reached the page. After an earlier choice that text may be there already, so the first test
    // waits on Cartelle when it changes to probe 1.
    void scelgo(int sonda)
    {
        ASSERT_TRUE(pagina->SondaInMem[sonda]->isEnabled());
        pagina->SondaInMem[sonda]->click();
        ASSERT_TRUE(loop.runUntil([this] { return pagina->DatoAnt[0]->text() == QLatin1String("1800"); }, 3000));
    }
    // True when the link is up, no request is pending and a new one may be sent. Live polls keep
    // coming, so the tests wait for this state instead of checking it once.
    static bool fermo()
    {
        return CollegamentoAttivo() && prova::RichiestaSingola().Messaggio.empty() && CodiceRichiesta == -1
            && PossoInviare();
    }
    bool chiusa() const { return !RegistroPagine::istanza().caricata(Pagina::Deformazione); }
    // Copies the recorded writes whose second byte is the given block identifier, in the order
    // they arrived. Being copies, they outlive a later clear of the log.
    std::vector<Bytes> scritture(std::uint8_t lid) const
    {
        std::vector<Bytes> v;
        for (const Bytes& s : memoria.scritture)
            if (s.size() > 1 && s[1] == lid)
                v.push_back(s);
        return v;
    }
    // Clicks the centre of a cell. The event goes to the viewport, because that is the widget
    // which receives a table's mouse events. The cell must have an item.
    void clickCella(QTableWidget* g, int r, int c, Qt::KeyboardModifiers m = {})
    {
        QTest::mouseClick(g->viewport(), Qt::LeftButton, m, g->visualItemRect(g->item(r, c)).center());
    }
    // The next message box is answered with its button i.
    double record(int n) { return LeggoRecordMappa(PercorsoImmagineMappa(), n).value_or(-99999); }

    // vivo is given a pointer to memoria, so memoria is declared first and destroyed after it.
    sim::MemoriaEcu memoria;
    sim::VivoDeformazione vivo;
    // Set anew by each apro. Once the page may have closed, the tests ask chiusa(), which looks in
    // the registry and does not touch this pointer.
    Deformazione* pagina = nullptr;
    // Button positions handed to rispondo for the exit question.
    static constexpr int Si = 0, No = 1, Annulla = 2;
};

TEST_F(PaginaDeformazione, IlMenuApreLaPaginaCheLeggeAssiSondeEMappe)
{
    apro();
    if (HasFatalFailure())
        return;
    std::vector<Bytes> letture;
    // The A5 polls are left out because their number depends on elapsed time; the remaining reads
    // have a fixed order.
    for (const Bytes& r : ecu->requests)
        if (r.size() >= 2 && r[0] == 0x21 && r[1] != 0xA5)
            letture.push_back(r);
    // The two axes, then for each probe its BA block and 32 rows: 2 + 2 x 33 = 68 reads. The last
    // is 0x40 + 0x10 + 0x0F = 0x5F.
    std::vector<Bytes> attese{{0x21, 0xB8}, {0x21, 0xB9}};
    for (int p = 0; p < 2; ++p) {
        attese.push_back({0x21, 0xBA, std::uint8_t(p)});
        for (int ss : {0x00, 0x10})
            for (int r = 0; r < 16; ++r)
                attese.push_back({0x21, 0xB5, std::uint8_t(0x40 * p + ss + r)});
    }
    EXPECT_EQ(letture, attese);
    EXPECT_TRUE(pagina->isVisible());
    EXPECT_FALSE(pagina->Cartelle->isEnabled()) << "no probe chosen yet";
    EXPECT_FALSE(pagina->AbilDef->isEnabled());
    EXPECT_TRUE(pagina->SondaInMem[0]->isEnabled());
    EXPECT_TRUE(pagina->SondaInMem[1]->isEnabled());
    EXPECT_FALSE(pagina->SondaInMem[2]->isEnabled());
    EXPECT_FALSE(pagina->SondaInMem[2]->isVisible()) << "a choice never open is not offered";
    // the ECU's state byte is named beside its box
    EXPECT_TRUE(pagina->LabStatoRicCiclo->isVisible());
    EXPECT_FALSE(pagina->LabStatoRicCiclo->text().isEmpty());
    EXPECT_EQ(pagina->LabStatoRicCiclo->x(), pagina->StatoRicCiclo->x());
    EXPECT_LT(pagina->LabStatoRicCiclo->geometry().bottom(), pagina->StatoRicCiclo->y());
    // The rows have been read by now, but the cell stays blank until a probe is chosen.
    EXPECT_TRUE(pagina->MappaAnt->item(3, 5)->text().isEmpty());
    EXPECT_EQ(pagina->VettGiriA->item(0, 0)->text(), "250");
    EXPECT_EQ(pagina->VettMAPA->item(0, 1)->text(), "250");

    // Probe 0: its maps from the ECU, deformation off, the live cell marked.
    scelgo(0);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(pagina->MappaAnt->item(3, 5)->text(), "1234");
    EXPECT_EQ(pagina->MappaAnt->item(3, 4)->text(), "10");
    EXPECT_EQ(pagina->MappaRit->item(3, 5)->text(), "-7");
    EXPECT_FALSE(pagina->AbilDef->isChecked());
    EXPECT_FALSE(pagina->Cartelle->isEnabled());
    EXPECT_EQ(pagina->DatoAnt[2]->text(), "450");
    EXPECT_EQ(pagina->MappaAnt->item(3, 5)->background().color(), QColor(Qt::blue));
    EXPECT_EQ(pagina->MappaRit->item(3, 5)->background().color(), QColor(Qt::blue));
    EXPECT_TRUE(std::count(ecu->requests.begin(), ecu->requests.end(), Bytes{0x21, 0xA5, 0x00}) > 0);

    // The cell moves: the old one is white again, one blue cell a map.
    vivo.ix = 4;
    // ix is the row and iy the column, so the mark is expected at (4, 6).
    vivo.iy = 6;
    ASSERT_TRUE(loop.runUntil([this] { return pagina->MappaAnt->item(4, 6)->background().color() == Qt::blue; }, 2000));
    EXPECT_EQ(pagina->MappaAnt->item(3, 5)->background().color(), QColor(Qt::white));
    int blu = 0;
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c)
            blu += pagina->MappaRit->item(r, c)->background().color() == Qt::blue;
    EXPECT_EQ(blu, 1);

    // Probe 1: deformation on and its first map off, taken from the live flag word too.
    pagina->SondaInMem[1]->click();
    // isEnabledTo leaves the page's own state out, so the wait does not depend on whether the page
    // is disabled at that moment.
    ASSERT_TRUE(loop.runUntil([this] { return pagina->Cartelle->isEnabledTo(pagina); }, 2000));
    EXPECT_TRUE(pagina->AbilDef->isChecked());
    EXPECT_EQ(pagina->Cartelle->currentIndex(), 1);
    EXPECT_FALSE(pagina->Cartelle->isTabEnabled(0));
    EXPECT_EQ(pagina->MappaAnt->item(2, 0)->text(), "100");

    // Nothing changed: the exit closes without a question.
    ASSERT_TRUE(loop.runUntil([] { return fermo(); }, 2000));
    pagina->Esci->click();
    EXPECT_TRUE(chiusa());
    EXPECT_TRUE(domande.isEmpty());
    EXPECT_TRUE(memoria.scritture.empty());
}

// Until a probe is chosen the maps stand blank and locked: the page says what
// to do; each map says what its rows and columns are, in the page's language.
TEST_F(PaginaDeformazione, SenzaSondaSceltaLaPaginaDiceDiSceglierlaEOgniMappaNominaISuoiAssi)
{
    for (const char* lingua : {"ENGLISH", "ITALIANO"}) {
        SCOPED_TRACE(lingua);
        LinguaCorrente = QString::fromLatin1(lingua);
        // The channel names checked below depend on the language, so their table is loaded again
        // after each change and before the page opens.
        CaricoTabellaCanali();
        apro();
        if (HasFatalFailure())
            return;
        const QString scegli = LeggoTestoLingua(QStringLiteral("Deformazione"), QStringLiteral("SCEGLI_SONDA"));
        ASSERT_FALSE(scegli.isEmpty());
        EXPECT_EQ(pagina->Segnalazione->text(), scegli);
        EXPECT_TRUE(pagina->Segnalazione->isVisible());
        const auto* assi = pagina->findChild<QLabel*>(QStringLiteral("Assi"));
        ASSERT_NE(assi, nullptr);
        EXPECT_TRUE(assi->isVisible());
        for (int canale : {can::GIRI, can::MAP})
            for (const QString& parte : {NomeCanale(canale).trimmed(), UnitaCanale(canale).trimmed()}) {
                ASSERT_FALSE(parte.isEmpty());
                EXPECT_TRUE(assi->text().contains(parte)) << assi->text().toStdString() << " lacks " << parte.toStdString();
            }
        scelgo(0);
        if (HasFatalFailure())
            return;
        EXPECT_NE(pagina->Segnalazione->text(), scegli) << "a probe is chosen";
        ASSERT_TRUE(loop.runUntil([] { return fermo(); }, 2000));
        pagina->Esci->click();
        ASSERT_TRUE(chiusa());
    }
    // The language is global and would carry over into later tests.
    LinguaCorrente = QStringLiteral("ENGLISH");
    CaricoTabellaCanali();
}

// An operating point outside the 16 x 16 maps is refused whole: no cell, no
// chart point; the next good one is taken again.
TEST_F(PaginaDeformazione, UnPuntoDiLavoroFuoriDalleMappeERifiutato)
{
    apro();
    if (HasFatalFailure())
        return;
    scelgo(0);
    if (HasFatalFailure())
        return;
    // 16 is the first index past the last row or column, 15. Each case breaks one axis and keeps
    // the other valid.
    struct Caso {
        int ix, iy;
    } casi[] = {{16, 5}, {3, 16}};
    for (const Caso& c : casi) {
        SCOPED_TRACE(testing::Message() << "ix " << c.ix << ", iy " << c.iy);
        vivo.ix = c.ix;
        vivo.iy = c.iy;
        // Lets polls already under way finish before the chart time is noted, so that a late good
        // point is not taken for a bad one.
        loop.advance(1000);
        const double t = StatoDeformazione.TempoGrafico;
        loop.advance(3000);
        EXPECT_EQ(StatoDeformazione.TempoGrafico, t) << "no chart point from a point outside the maps";
        EXPECT_EQ(pagina->MappaAnt->item(3, 5)->background().color(), QColor(Qt::blue)) << "the last good cell stays";
        vivo.ix = 3;
        vivo.iy = 5;
        // The chart moving on again shows that polling never stopped, so the still time above was
        // a refusal.
        ASSERT_TRUE(loop.runUntil([t] { return StatoDeformazione.TempoGrafico > t; }, 10000));
    }
}

TEST_F(PaginaDeformazione, BloccoDigitatoScriveLeRigheESiSalvaAllUscita)
{
    apro();
    if (HasFatalFailure())
        return;
    scelgo(1);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(loop.runUntil([] { return fermo(); }, 2000));
    // Probe 1 has its first map off and the tab locked, so the test opens it by hand to reach the
    // cells.
    pagina->Cartelle->setTabEnabled(0, true);
    pagina->Cartelle->setCurrentIndex(0);
    QTableWidget* g = pagina->MappaAnt;
    // Anchor (4, 5) and far corner (2, 3) select rows 2 to 4 and columns 3 to 5.
    clickCella(g, 4, 5);
    clickCella(g, 2, 3, Qt::ShiftModifier);
    QTest::keyClick(g, Qt::Key_Space);
    QTest::keyClicks(g, "1200");
    EXPECT_EQ(g->item(3, 4)->text(), "1200");
    EXPECT_EQ(ImmagineParametri.Banchi[1].MappaAnt[3][4].Valore, 100) << "typing changes only texts";
    QTest::keyClick(g, Qt::Key_Return);
    ASSERT_TRUE(loop.runUntil([this] { return scritture(0xB5).size() == 3 && fermo(); }, 5000));
    const auto righe = scritture(0xB5);
    // Written from the block's anchor row towards its far corner.
    EXPECT_EQ(righe[0], Richiesta(0x44, Riga({{3, 1200}, {4, 1200}, {5, 1200}}, 100)));
    EXPECT_EQ(righe[1][2], 0x43);
    EXPECT_EQ(righe[2][2], 0x42);
    // Cell 3 of the row: 3 + 2 x 3 = 9 is its low byte, and B0 04 is 1200.
    EXPECT_EQ(righe[1][9], 0xB0);
    EXPECT_EQ(righe[1][10], 0x04);
    EXPECT_EQ(ImmagineParametri.Banchi[1].MappaAnt[3][4].Valore, 1200);

    // Out of range, or emptied: the block shows its values again, says why and writes nothing.
    for (const char* t : {"5001", ""}) {
        SCOPED_TRACE(t);
        memoria.scritture.clear();
        // Cleared so that the message checked below belongs to this entry.
        pagina->Segnalazione->clear();
        QTest::keyClick(g, Qt::Key_Space);
        QTest::keyClicks(g, t);
        QTest::keyClick(g, Qt::Key_Return);
        loop.advance(1000);
        EXPECT_TRUE(scritture(0xB5).empty());
        EXPECT_EQ(g->item(3, 4)->text(), "1200");
        EXPECT_EQ(pagina->Segnalazione->text(), LeggoTestoLingua("Deformazione", "CELLA_RIFIUTATA").arg("0", "5000"));
    }

    // A row with an empty cell outside the block sends nothing and changes nothing.
    memoria.scritture.clear();
    // A row is sent whole, so one blank cell at column 0 is enough to hold back an edit made at
    // column 1.
    g->item(3, 0)->setText(QString());
    clickCella(g, 3, 1);
    QTest::keyClick(g, Qt::Key_Space);
    QTest::keyClicks(g, "7");
    QTest::keyClick(g, Qt::Key_Return);
    loop.advance(1000);
    EXPECT_TRUE(scritture(0xB5).empty());
    EXPECT_EQ(ImmagineParametri.Banchi[1].MappaAnt[3][1].Valore, 100);
    g->item(3, 0)->setText(QStringLiteral("100"));
    g->item(3, 1)->setText(QStringLiteral("100"));

    // Exit, Yes: the map image gets the edited cells and the option its mark.
    rispondo(Si);
    pagina->Esci->click();
    ASSERT_TRUE(loop.runUntil([this] { return chiusa(); }, 5000));
    EXPECT_EQ(domande, QStringList{LeggoTestoLingua("SEGNALAZIONI", "SEGNALAZIONE_55")});
    // A map takes 256 records, row after row, and 1539 is the first cell of probe 1's first map.
    // Cell (3, 4) is record 1591; cell (2, 2), just outside the block, must still be 100.
    EXPECT_EQ(record(1539 + 16 * 3 + 4), 1200);
    EXPECT_EQ(record(1539 + 16 * 2 + 2), 100);
    EXPECT_EQ(record(266), 5);
    EXPECT_TRUE(StatoMenu.PagineModificate[11]);
    EXPECT_TRUE(StatoMenu.MappeDaSalvare);
}

TEST_F(PaginaDeformazione, EsciAnnullaRestaEdEscSoloSenzaModificatori)
{
    apro();
    if (HasFatalFailure())
        return;
    scelgo(0);
    if (HasFatalFailure())
        return;
    // Changed in memory, past the grid, so the exit finds an edit although no row was ever sent.
    ImmagineParametri.Banchi[0].MappaRit[0][0].Valore = 3;
    ASSERT_TRUE(loop.runUntil([] { return fermo(); }, 2000));
    QTest::keyClick(pagina, Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_TRUE(domande.isEmpty());
    rispondo(Annulla);
    QTest::keyClick(pagina, Qt::Key_Escape);
    EXPECT_EQ(domande.size(), 1);
    EXPECT_FALSE(chiusa());
    // Record 1283 is cell (0, 0) of probe 0's second map; the 3 must not have reached the image.
    EXPECT_EQ(record(1283), 0);
    EXPECT_TRUE(memoria.scritture.empty());
}

} // namespace
} // namespace gasecu::test

namespace gasecu::test {
namespace {

// Follows one flag from the check box to the ECU, then undoes it by leaving with No. The undo must
// restore the values read at opening, both for the flag just sent and for a cell changed in memory
// alone.
TEST_F(PaginaDeformazione, AbilDefScriveIlBloccoDelleDueSondeEIlNoRiscriveTutto)
{
    apro();
    if (HasFatalFailure())
        return;
    scelgo(0);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(loop.runUntil([] { return fermo(); }, 2000));
    ASSERT_FALSE(pagina->AbilDef->isChecked());
    pagina->AbilDef->click();
    ASSERT_TRUE(loop.runUntil([this] { return scritture(0xBA).size() == 2 && fermo(); }, 5000));
    const auto ba = scritture(0xBA);
    EXPECT_EQ(ba[0][2], 0) << "probe 0 first";
    EXPECT_EQ(ba[0][3], 0x30) << "the other fields at their current values";
    EXPECT_EQ(ba[0][6] & 4, 4) << "deformation on for probe 0";
    EXPECT_EQ(ba[1][2], 1);
    EXPECT_EQ(ba[1][6], 5) << "probe 1 as it is";
    EXPECT_EQ(ImmagineParametri.Banchi[0].Flag.Valore, 4);
    EXPECT_TRUE(pagina->isEnabled());

    // Leaving without keeping: both BA blocks, then all 64 rows, as read; the
    // page closes on the last acknowledgement and the map image is left alone.
    ImmagineParametri.Banchi[1].MappaRit[7][7].Valore = 99;
    memoria.scritture.clear();
    rispondo(No);
    pagina->Esci->click();
    ASSERT_TRUE(loop.runUntil([this] { return chiusa() && fermo(); }, 30000));
    // Two BA blocks plus 2 probes x 2 maps x 16 rows.
    ASSERT_EQ(memoria.scritture.size(), 66u);
    EXPECT_EQ(memoria.scritture[0][1], 0xBA);
    EXPECT_EQ(memoria.scritture[0][6] & 4, 0) << "probe 0 as read: deformation off";
    EXPECT_EQ(memoria.scritture[1][1], 0xBA);
    EXPECT_EQ(memoria.scritture[2], Richiesta(0x00, Riga({}, 0)));
    EXPECT_EQ(memoria.scritture[5], Richiesta(0x03, Riga({{5, 1234}}, 10)));
    EXPECT_EQ(memoria.scritture[65][2], 0x5F);
    // Past the two BA blocks, probe 0's 32 rows and probe 1's first map, row 7 is write 57, with
    // sub-identifier 0x40 + 0x10 + 7 = 0x57. Its cell 7 starts at byte 3 + 14.
    EXPECT_EQ(memoria.scritture[2 + 32 + 16 + 7][2], 0x57);
    EXPECT_EQ(memoria.scritture[2 + 32 + 16 + 7][3 + 14], 0) << "cell (7, 7) of probe 1 as read";
    EXPECT_EQ(record(1795 + 16 * 7 + 7), 0);
    EXPECT_FALSE(StatoMenu.PagineModificate[11]);
}

// Choosing a probe, and clicking a map cell or an axis without typing, is no
// edit: Exit closes at once, with no question and nothing written.
TEST_F(PaginaDeformazione, SceltaDellaSondaSenzaModificheNonChiedeNulla)
{
    avvioProgramma();
    if (HasFatalFailure())
        return;
    // The map image has probe 0's deformation on, the ECU has it off: the ECU's is what was read.
    std::vector<std::uint16_t> parole(4000, 0);
    // The flag words of the two probes lie six words apart, 259 and 265.
    parole[259] = 4;
    parole[265] = 5;
    ASSERT_TRUE(writeFileWhole(PercorsoImmagineMappa(), CreoImmagineMappa(parole)));
    for (const bool rvm : {false, true}) {
        SCOPED_TRACE(rvm ? "RVM" : "WN");
        FlagEdizione.RVM = rvm;
        apro();
        if (HasFatalFailure())
            return;
        QTest::mouseClick(pagina->SondaInMem[0], Qt::LeftButton);
        ASSERT_TRUE(loop.runUntil([this] { return pagina->DatoAnt[0]->text() == QLatin1String("1800"); }, 3000));
        ASSERT_TRUE(loop.runUntil([] { return fermo(); }, 2000));
        for (QTableWidget* g : {pagina->MappaAnt, pagina->MappaRit}) {
            clickCella(g, 2, 3);
            clickCella(g, 5, 5);
            loop.advance(300);
        }
        QTest::mouseClick(pagina->SondaInMem[1], Qt::LeftButton);
        loop.advance(1000);
        clickCella(pagina->MappaAnt, 0, 0);
        QTest::keyClick(pagina->MappaAnt, Qt::Key_Right);
        loop.advance(1000);
        // No question is expected. If one came, this answer would dismiss it and the text would be
        // listed in domande for the check below.
        rispondo(Annulla);
        QTest::mouseClick(pagina->Esci, Qt::LeftButton);
        loop.advance(500);
        EXPECT_TRUE(domande.isEmpty()) << domande.join(" | ").toStdString();
        EXPECT_TRUE(chiusa());
        EXPECT_TRUE(memoria.scritture.empty()) << "nothing written";
        // The answer prepared above was not used, and left in place it would answer a question in
        // the next round.
        risposte.clear();
        domande.clear();
    }
}

} // namespace
} // namespace gasecu::test
