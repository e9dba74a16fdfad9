// The live data page in the whole program: opened from the home menu, the
// live block on the wire, values and colours in the boxes, the charts, the
// display and chart menus kept in the settings, freeze, alpha and close.
#include "live_page_fixture.h"
#include "link/core/prova.h"

#include <QApplication>
#include <QFile>
#include <QTimer>

#include "obd/live_panel.h"
#include "obd/obd_state.h"
#include "obd/pid_table.h"
#include "params/changeover_switch.h"
#include "platform/files.h"
#include "sensordb/sensor_database.h"
#include "tests/support/message_answers.h"

#include "link/frames.h"
#include "link/link_settings.h"
#include "params/records.h"
#include "shell/conversions.h"
#include "shell/language.h"
#include "shell/editions.h"
#include "shell/program.h"
#include "shell/ui.h"

#include <QActionGroup>
#include <QGroupBox>
#include <QToolBar>

namespace gasecu::test {
namespace {

// Bare request payload. The simulated ECU logs requests without framing, so richieste() is given
// these bytes as they stand, while an entry of the cyclic list holds a framed message and is
// compared with CreoTrama(BloccoVivo).
const Bytes BloccoVivo{0x21, 0xA1};

// Walks the channels upwards, so the result is sorted and can be compared with a literal list
// whatever the order in which the channels were switched on. It reads the program's state, not the
// widgets; tests that care about the boxes check those apart.
std::vector<int> Mostrati()
{
    std::vector<int> v;
    for (int c = 0; c < NumeroCanali; ++c)
        if (Visualizzati.mostrato(c))
            v.push_back(c);
    return v;
}

// Checks the chain from the menu key to the pixels: the home page unloaded, the live block in
// entry 0 of the cyclic list, the default settings turned into boxes and chart traces, and then
// changes in the simulated engine arriving in the boxes and on the charts.
TEST_F(PaginaVivo, IlMenuApreLaPaginaCheChiedeIlBloccoVivoEMostraIValori)
{
    // An ASSERT inside apro() leaves only apro(), not the test. Without the check that follows, a
    // failed start would go on with pagina still null and crash at the first use of it.
    apro();
    if (HasFatalFailure())
        return;
    EXPECT_FALSE(RegistroPagine::istanza().caricata(Pagina::SeqFasato)) << "the page takes the home page's place";
    EXPECT_EQ(CodicePagina, 1);
    EXPECT_EQ(prova::ListaCiclica().Messaggio[0], CreoTrama(BloccoVivo));
    // apro() has waited for three samples, and a sample needs an answered live block, so at least
    // three requests must be in the ECU's log by now.
    EXPECT_GE(richieste(BloccoVivo), 3);
    EXPECT_GE(richieste(Bytes{0x21, 0xDE}), 1) << "the load reads the relayed PID list";

    // The default settings: nine boxes, two charts.
    EXPECT_EQ(Mostrati(), (std::vector<int>{0, 1, 2, 4, 6, 21, 22, 23, 25}));
    for (int c = 0; c < NumeroCanali; ++c) {
        SCOPED_TRACE(c);
        // The settings state is the reference: the menu mark, the box and its caption must agree
        // with it. Boxes of hidden channels do not exist at all, except for channel 0, whose box
        // belongs to the form and exists even when hidden; that is why 0 is left out of the null
        // check.
        const bool mostrato = Visualizzati.mostrato(c);
        EXPECT_EQ(pagina->chvisual[std::size_t(c)]->isChecked(), mostrato);
        if (mostrato) {
            ASSERT_NE(box(c), nullptr);
            EXPECT_TRUE(box(c)->isVisibleTo(pagina));
            EXPECT_TRUE(pagina->LabMot[std::size_t(c)]->text().startsWith(NomeCanale(c)));
        } else if (c != 0) {
            EXPECT_EQ(box(c), nullptr);
        }
    }
    EXPECT_EQ(TracceVivo.NGrafici, 2);
    // The two charts use four profiles in this order: P1 and MAP are 1 and 2, TONINJB and TONINJG
    // are 3 and 4. The point counts at the end of the test rely on this numbering, profile 5 being
    // unused.
    EXPECT_EQ(tracce(1), (std::vector<int>{can::P1, can::MAP}));
    EXPECT_EQ(tracce(2), (std::vector<int>{can::TONINJB, can::TONINJG}));
    EXPECT_EQ(pagina->GraficoDati->areeVisibili(), 2);
    EXPECT_TRUE(pagina->MenuG[1]->isChecked());

    // Values appear and follow the engine.
    refresco();
    EXPECT_EQ(box(can::GIRI)->text().trimmed(), "800");
    EXPECT_EQ(box(can::P1)->text().trimmed(), "1200");
    EXPECT_EQ(box(can::STATOCOM)->text(), LeggoTestoLingua("COMMUTATORE", "STATO.0"));
    // A change in the simulated engine is seen only with the next answered live block, so time has
    // to be advanced before the boxes are read again.
    motore.stato.giri = 2500;
    motore.stato.statoCommutatore = 1;
    refresco();
    EXPECT_EQ(box(can::GIRI)->text().trimmed(), "2500");
    EXPECT_EQ(box(can::STATOCOM)->text(), "GAS");
    // Only the lowest bit of the picture number is compared, as it is the one that carries the
    // switch state here; the other bits are left open.
    EXPECT_EQ(pagina->numeroImmagineCommutatore() & 1, 1) << "the switch picture follows the state";

    // The charts get points on their profiles.
    loop.advance(2000);
    // punti() takes a profile number, not a chart number: 1 to 4 are the default traces, and the
    // first free profile must have stayed empty.
    for (int p = 1; p <= 4; ++p)
        EXPECT_GT(pagina->GraficoDati->punti(p), 3) << p;
    EXPECT_EQ(pagina->GraficoDati->punti(5), 0);
}

// The usual colours are yellow text on black and an alarm swaps them. The test moves the gas and
// coolant temperatures around zero, then drives the petrol injection time into its duty cycle
// alarm and out again.
TEST_F(PaginaVivo, UnCanaleOltreIlLimiteHaIColoriDiAllarme)
{
    apro();
    if (HasFatalFailure())
        return;
    // The lambda below returns text colour first and background second, so {giallo, nero} is the
    // normal state and {nero, giallo} the alarm. It follows the box pointer without a check and
    // may be called only for a channel that has a box.
    const QColor giallo = ColoreQt(colore::Giallo), nero = ColoreQt(colore::Nero);
    auto colori = [this](int c) {
        const QPalette& p = box(c)->palette();
        return std::pair{p.color(QPalette::WindowText), p.color(QPalette::Window)};
    };
    refresco();
    EXPECT_EQ(colori(can::TEMPGAS), (std::pair{giallo, nero}));
    // The gas temperature below zero (the reducer icing) is black on yellow;
    // the coolant below zero is a winter's cold start, in the usual colours.
    // (-0.5 and 0 °C come as -0.8 and 0.3: the nearest the sensor reads either side.)
    const struct {
        // Engine temperatures in °C and the expected alarm of the gas box. The row {-5, -20, true}
        // has both below zero and must still leave the coolant in its usual colours, which shows
        // that the two channels are judged apart.
        double gas, acqua;
        bool allarmeGas;
    } casi[] = {{-5, 80, true}, {-0.5, 80, true}, {0, 80, false}, {20, -5, false}, {-5, -20, true}, {20, 80, false}};
    for (const auto& c : casi) {
        SCOPED_TRACE(std::to_string(c.gas) + " " + std::to_string(c.acqua));
        motore.stato.tempGas = c.gas;
        motore.stato.tempAcqua = c.acqua;
        refresco();
        // The sign in the text is checked before the colours. The sensor curve rounds the
        // temperature, so this proves that the value shown fell on the intended side of zero;
        // otherwise a wrong colour could come from the rounding rather than from the alarm rule.
        EXPECT_EQ(box(can::TEMPGAS)->text().contains('-'), c.gas < 0) << box(can::TEMPGAS)->text().toStdString();
        EXPECT_EQ(box(can::TEMPERATURAH2O)->text().contains('-'), c.acqua < 0)
            << box(can::TEMPERATURAH2O)->text().toStdString();
        EXPECT_EQ(colori(can::TEMPGAS), (c.allarmeGas ? std::pair{nero, giallo} : std::pair{giallo, nero}));
        EXPECT_EQ(colori(can::TEMPERATURAH2O), (std::pair{giallo, nero}));
    }

    // the petrol injection time alarms by its duty cycle, shown or not
    pagina->chvisual[can::TONINJB]->trigger();
    refresco();
    EXPECT_EQ(colori(can::TONINJB), (std::pair{giallo, nero}));
    motore.stato.giri = 6500;
    motore.stato.tempoBenzina = 30;
    refresco();
    // The alarm is on the box of TONINJB but is decided by another channel, DCINJB. These two
    // checks make sure that 6500 rpm with an injection time of 30 really takes the duty cycle to
    // 99 or more, so that the colour check after them tests the alarm and not the simulator. The
    // first one also guards the dereference in the second.
    ASSERT_TRUE(ValoreCanale(can::DCINJB));
    ASSERT_GE(ConvertoTestoInNumero(*ValoreCanale(can::DCINJB)), 99);
    EXPECT_EQ(colori(can::TONINJB), (std::pair{nero, giallo}));
    // Back at idle values the alarm must clear by itself: the colours follow the latest sample and
    // are not latched.
    motore.stato.giri = 800;
    motore.stato.tempoBenzina = 3;
    refresco();
    EXPECT_EQ(colori(can::TONINJB), (std::pair{giallo, nero}));
}

// The chart menu and the value menu open from different places and share a rule: a channel that
// cannot be drawn or shown is hidden from the menu. The chart menu also has to remember which
// chart was clicked, because its actions name only a channel.
TEST_F(PaginaVivo, IlTastoDestroApreIMenuDeiCanali)
{
    apro();
    if (HasFatalFailure())
        return;
    GraficoVivo* g = pagina->GraficoDati;
    // Charts are counted from 1. An empty rectangle would put the click at a meaningless point, so
    // the test stops here if the second chart is not laid out.
    const QRect secondo = g->rettangoloGrafico(2);
    ASSERT_FALSE(secondo.isEmpty());
    QTest::mousePress(g, Qt::RightButton, {}, secondo.center());
    EXPECT_TRUE(pagina->CanaliGraficabili->isVisible());
    EXPECT_TRUE(pagina->chgrafico[can::TONINJB]->isChecked()) << "the chart's channels carry their marks";
    EXPECT_FALSE(pagina->chgrafico[can::P1]->isChecked());
    EXPECT_FALSE(pagina->chgrafico[can::ABILSENS]->isVisible()) << "a channel the chart cannot draw";
    // The action adds GIRI to chart 2 because the right click that opened the menu landed there.
    // The new trace goes behind the existing two, which is the order tracce() returns.
    pagina->chgrafico[can::GIRI]->trigger();
    // Closing the menu also forgets the chosen chart. The next trigger of the same action
    // therefore has no target; were the choice kept, it would take GIRI off chart 2 again and
    // leave two traces.
    pagina->CanaliGraficabili->hide();
    EXPECT_EQ(tracce(2), (std::vector<int>{can::TONINJB, can::TONINJG, can::GIRI}));
    // a second click on the same channel without the menu: no chart chosen, nothing happens
    pagina->chgrafico[can::GIRI]->trigger();
    EXPECT_EQ(tracce(2).size(), 3u);

    // frozen, the chart menu does not open
    QTest::keyClick(pagina, Qt::Key_F3);
    // The click goes to chart 1, which is drawn and opens the menu when running, so only the
    // freeze can keep it shut. The second F3 releases the chart again.
    QTest::mousePress(g, Qt::RightButton, {}, g->rettangoloGrafico(1).center());
    EXPECT_FALSE(pagina->CanaliGraficabili->isVisible());
    QTest::keyClick(pagina, Qt::Key_F3);

    // the value boxes' menu opens at the frame's top right corner; a left click does nothing
    QTest::mousePress(box(can::GIRI), Qt::LeftButton);
    EXPECT_FALSE(pagina->CanaliVisualizzabili->isVisible());
    QTest::mousePress(box(can::GIRI), Qt::RightButton);
    EXPECT_TRUE(pagina->CanaliVisualizzabili->isVisible());
    EXPECT_FALSE(pagina->chvisual[can::ABILSENS]->isVisible());
    EXPECT_TRUE(pagina->chvisual[can::STATOCOM]->isVisible());
    pagina->CanaliVisualizzabili->hide();
}

// Shows how the shown channels are stored: key CanaleV with the channel number plus one holds the
// channel, or -1 when it is hidden. LIVELLOGAS is channel 3, so CanaleV4 becomes 3; P1 is channel
// 0, so CanaleV1 becomes -1. The page must build the same set from these keys when it opens again.
TEST_F(PaginaVivo, IlMenuDeiValoriScriveLeImpostazioniCheTornanoAllaRiapertura)
{
    apro();
    if (HasFatalFailure())
        return;
    pagina->chvisual[can::LIVELLOGAS]->trigger();
    pagina->chvisual[can::P1]->trigger();
    EXPECT_EQ(impostazione("VISUALIZZAZIONE", "CanaleV4"), "3");
    EXPECT_EQ(impostazione("VISUALIZZAZIONE", "CanaleV1"), "-1");
    ASSERT_NE(box(can::LIVELLOGAS), nullptr);
    EXPECT_FALSE(box(can::P1)->isVisibleTo(pagina)) << "the form's own box is hidden, not removed";
    // channel 3 stands between 2 and 4
    EXPECT_GT(box(can::LIVELLOGAS)->y(), box(can::TEMPGAS)->y());
    EXPECT_LT(box(can::LIVELLOGAS)->y(), box(can::Lambda1)->y());
    refresco();
    EXPECT_FALSE(box(can::LIVELLOGAS)->text().trimmed().isEmpty());

    // chiudo() clears pagina and aproPagina() fetches the page anew, so what is checked from here
    // on comes from the settings file and not from widgets left over.
    chiudo();
    aproPagina();
    if (HasFatalFailure())
        return;
    // Against the default list, 0 has gone and 3 has come, with the other eight channels
    // untouched.
    EXPECT_EQ(Mostrati(), (std::vector<int>{1, 2, 3, 4, 6, 21, 22, 23, 25}));
    ASSERT_NE(box(can::LIVELLOGAS), nullptr);
    EXPECT_TRUE(box(can::LIVELLOGAS)->isVisibleTo(pagina));
    EXPECT_TRUE(pagina->chvisual[can::LIVELLOGAS]->isChecked());
    EXPECT_FALSE(pagina->chvisual[can::P1]->isChecked());
}

// At most 15 values can be shown. The nine defaults plus the six switched on here reach exactly
// that limit, so QB is the sixteenth.
TEST_F(PaginaVivo, SedicesimoValoreRifiutato)
{
    apro();
    if (HasFatalFailure())
        return;
    for (int c : {3, 5, 7, 8, 9, 12}) // 15 shown
        pagina->chvisual[std::size_t(c)]->trigger();
    EXPECT_EQ(Visualizzati.NumeroVisualizzati, 15);
    pagina->chvisual[can::QB]->trigger();
    // A refusal has to undo the mark that triggering the checkable action sets, and must come
    // before a box is made. A mark left on would make the menu disagree with Visualizzati.
    EXPECT_FALSE(Visualizzati.mostrato(can::QB));
    EXPECT_FALSE(pagina->chvisual[can::QB]->isChecked());
    EXPECT_EQ(box(can::QB), nullptr);
    // VBATT is one of the 15 shown, so this trigger hides it and the count drops to 14; the same
    // request for QB then succeeds.
    pagina->chvisual[can::VBATT]->trigger();
    pagina->chvisual[can::QB]->trigger();
    EXPECT_TRUE(Visualizzati.mostrato(can::QB)) << "hiding one makes room";
}

// The settings file can hold anything, so loading must drop or correct bad entries one by one,
// keep the good ones and write the repaired values back. A page that merely opens is not enough:
// samples and chart points must still arrive.
TEST_F(PaginaVivo, ImpostazioniGuasteVengonoRiparateELaPaginaFunziona)
{
    avvioProgramma();
    if (HasFatalFailure())
        return;
    // Written between the start and the opening of the page, because the page reads these sections
    // while it opens. Text in place of a number, numbers out of range, a chart that does not exist
    // and a channel that cannot be drawn are all covered.
    scrivo("GRAFICI", "NGrafici", "tre");
    scrivo("GRAFICI", "CanaleP1", "xyz");
    scrivo("GRAFICI", "CanaleP2", "999");
    scrivo("GRAFICI", "GraficoP3", "7");
    scrivo("GRAFICI", "CanaleP4", "13"); // not chartable
    scrivo("VISUALIZZAZIONE", "CanaleV1", "abc");
    scrivo("VISUALIZZAZIONE", "CanaleV2", "99");
    scrivo("VISUALIZZAZIONE", "CanaleV21", "20"); // the DJX's channel on another ECU
    aproPagina();
    if (HasFatalFailure())
        return;
    // NGrafici not a number: 1; only channel 7 is left, on chart 3, which becomes chart 1.
    EXPECT_EQ(TracceVivo.NGrafici, 1);
    // P1 and P2 name no valid channel and P4 names one that cannot be drawn, so the only trace
    // left is profile 3, whose channel key was not touched.
    EXPECT_EQ(tracce(1), (std::vector<int>{can::TONINJB}));
    EXPECT_EQ(impostazione("GRAFICI", "NGrafici"), "1");
    EXPECT_EQ(impostazione("GRAFICI", "GraficoP3"), "1");
    EXPECT_EQ(pagina->GraficoDati->areeVisibili(), 1);
    // The default list without 0 and 1, whose keys hold abc and 99. The value 20 under CanaleV21
    // is a well-formed entry and is still refused, because that channel does not belong to this
    // ECU.
    EXPECT_EQ(Mostrati(), (std::vector<int>{2, 4, 6, 21, 22, 23, 25}));
    ASSERT_TRUE(loop.runUntil([] { return ContatoreCampioni >= 10; }, 6000));
    refresco();
    EXPECT_FALSE(box(can::GIRI)->text().trimmed().isEmpty());
    // The repair renumbers the chart but does not move the trace: it stays in profile 3, so its
    // points are looked up there although it is drawn on chart 1.
    EXPECT_GT(pagina->GraficoDati->punti(3), 0);
}

// Empty sections are treated differently on the two sides. A chart without traces is not allowed,
// so a fallback trace is made and saved, while an empty set of value boxes is a legal choice and
// stays empty.
TEST_F(PaginaVivo, SezioniVuoteDannoUnaTracciaEnessunValore)
{
    avvioProgramma();
    if (HasFatalFailure())
        return;
    for (int k = 1; k <= 10; ++k)
        scrivo("GRAFICI", QStringLiteral("CanaleP%1").arg(k), "-1");
    // Keys count from 1 and channels from 0, so these 53 keys stand for channels 0 to 52.
    for (int k = 1; k <= 53; ++k)
        scrivo("VISUALIZZAZIONE", QStringLiteral("CanaleV%1").arg(k), "-1");
    aproPagina();
    if (HasFatalFailure())
        return;
    EXPECT_EQ(tracce(1), (std::vector<int>{can::P1})) << "the lowest chartable channel of the block";
    // The value is the channel number: 0 is P1, not an empty entry, which would be -1. The
    // fallback is written back to the file at once, so the next opening finds a valid section.
    EXPECT_EQ(impostazione("GRAFICI", "CanaleP1"), "0");
    EXPECT_EQ(impostazione("GRAFICI", "GraficoP1"), "1");
    EXPECT_EQ(impostazione("GRAFICI", "NGrafici"), "1");
    EXPECT_TRUE(Mostrati().empty());
    for (QAction* a : pagina->chvisual)
        EXPECT_FALSE(a->isChecked());
}

// The axis covers 30 s and moves in a jump rather than with each sample: it still reads 0 to 30 at
// 29 s, and 5 to 35 once 31.5 s are passed. The limits given to runUntil are milliseconds, while
// TempoCampioni counts seconds.
TEST_F(PaginaVivo, LAsseDeiTempiScorreDopoTrentaSecondi)
{
    apro();
    if (HasFatalFailure())
        return;
    EXPECT_EQ(pagina->scalaTempo(), (std::pair<double, double>{0, 30}));
    ASSERT_TRUE(loop.runUntil([] { return TempoCampioni > 29.0; }, 60000));
    EXPECT_EQ(pagina->scalaTempo(), (std::pair<double, double>{0, 30}));
    ASSERT_TRUE(loop.runUntil([] { return TempoCampioni > 31.5; }, 10000));
    EXPECT_EQ(pagina->scalaTempo(), (std::pair<double, double>{5, 35}));
}

// Charts -> 1 -> 3 once the time axis runs: the axes keep their time and
// every trace drawn before keeps its points, so no chart stands blank over
// time it had read.
TEST_F(PaginaVivo, PiuGraficiTengonoIPuntiGiaDisegnati)
{
    apro();
    if (HasFatalFailure())
        return;
    // By 33 s the axis has left zero. Only then can the test tell a kept time range from one that
    // was reset to the start.
    ASSERT_TRUE(loop.runUntil([] { return TempoCampioni > 33.0; }, 60000));
    const std::pair<double, double> tempo = pagina->scalaTempo();
    ASSERT_GT(tempo.first, 0) << "the time axis runs";
    // Down to one chart and up to three: the traces of chart 2 are out of sight in between, and it
    // is their points that could get lost on the way.
    pagina->MenuG[0]->trigger();
    pagina->MenuG[2]->trigger();
    ASSERT_EQ(pagina->GraficoDati->areeVisibili(), 3);
    loop.advance(1000);
    for (int c : {can::P1, can::MAP, can::TONINJB, can::TONINJG}) {
        SCOPED_TRACE(c);
        // ProfiloCanale gives the profile number for a channel, so the check does not depend on
        // the slot a trace has after the menu changes.
        const QCPGraph* g = pagina->GraficoDati->profilo(ProfiloCanale[std::size_t(c)]);
        ASSERT_NE(g, nullptr);
        ASSERT_FALSE(g->data()->isEmpty());
        // The first point may lie at most one second after the left edge of the axis. A trace that
        // had been emptied and started again would begin near the right edge, about a second
        // before the end of the wait.
        EXPECT_LE(g->data()->constBegin()->key, g->keyAxis()->range().lower + 1) << "the trace starts inside the time shown";
        // The axis may have moved on during the extra second but must not have gone back.
        EXPECT_GE(g->keyAxis()->range().lower, tempo.first);
    }
}

// Freezing stops the points from reaching the chart while the polling goes on. On release the
// trace resumes at the current time with one gap, so the line does not join two moments that were
// not measured continuously.
TEST_F(PaginaVivo, BloccoFermaIPuntiESbloccoLasciaUnBuco)
{
    apro();
    if (HasFatalFailure())
        return;
    loop.advance(2000);
    GraficoVivo* g = pagina->GraficoDati;
    // Profile 1 is P1 on the first chart. The counts before the freeze are kept because the later
    // checks are relative: the same number while frozen, more after the release, and exactly one
    // more gap.
    const int prima = g->punti(1);
    const int buchi = g->buchi(1);
    ASSERT_GT(prima, 0);
    // the chart menu offers what the buttons do: freeze a running chart, release a frozen one
    const auto menu = [&] { return std::pair{pagina->MenuG[4]->isEnabled(), pagina->MenuG[5]->isEnabled()}; };
    EXPECT_EQ(menu(), (std::pair{true, false})) << "Freeze, Release with nothing frozen";
    QTest::keyClick(pagina, Qt::Key_F3);
    EXPECT_TRUE(pagina->graficoBloccato());
    // Freeze and release share F3 and take each other's place on the toolbar, so one key press
    // must swap the buttons as well as change the state.
    EXPECT_FALSE(pagina->tasto(TastoVivo::Blocca)->isVisible());
    EXPECT_TRUE(pagina->tasto(TastoVivo::Sblocca)->isEnabled());
    EXPECT_EQ(menu(), (std::pair{false, true})) << "Freeze, Release with the chart frozen";
    // Three seconds would bring many points to a running chart, so an equal count afterwards can
    // only come from the freeze.
    loop.advance(3000);
    EXPECT_EQ(g->punti(1), prima) << "a frozen chart takes no points";
    QTest::keyClick(pagina, Qt::Key_F3);
    EXPECT_FALSE(pagina->graficoBloccato());
    EXPECT_EQ(menu(), (std::pair{true, false})) << "Freeze, Release once released";
    loop.advance(2000);
    EXPECT_GT(g->punti(1), prima);
    EXPECT_EQ(g->buchi(1), buchi + 1) << "the new points start after a gap";
    // Shift+F3 is no key of the page
    QTest::keyClick(pagina, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_FALSE(pagina->graficoBloccato());
}

// Follows the trace settings through adding, removing, changing the number of charts and reopening
// the page. A profile k is stored as CanalePk, its channel or -1, and GraficoPk, its chart.
TEST_F(PaginaVivo, IMenuDeiGraficiScrivonoLeTracceCheTornanoAllaRiapertura)
{
    apro();
    if (HasFatalFailure())
        return;
    // add GIRI to chart 2 and remove MAP from chart 1
    pagina->clickCanaleGrafico(2, can::GIRI);
    EXPECT_EQ(tracce(2), (std::vector<int>{can::TONINJB, can::TONINJG, can::GIRI}));
    // The four default traces fill profiles 1 to 4, so GIRI, channel 6, lands in profile 5 and is
    // stored as CanaleP5 = 6 with GraficoP5 = 2.
    EXPECT_EQ(impostazione("GRAFICI", "CanaleP5"), "6");
    EXPECT_EQ(impostazione("GRAFICI", "GraficoP5"), "2");
    pagina->clickCanaleGrafico(1, can::MAP);
    EXPECT_EQ(tracce(1), (std::vector<int>{can::P1}));
    // Removing a trace frees its profile with -1 and does not shift the ones behind it; GIRI keeps
    // its place in profile 5.
    EXPECT_EQ(impostazione("GRAFICI", "CanaleP2"), "-1");
    // three charts: the new one gets the first free chartable channel
    pagina->MenuG[2]->trigger();
    EXPECT_EQ(TracceVivo.NGrafici, 3);
    // A chart may not be empty, so the third one is given a channel. P1 is in use on chart 1 and
    // MAP has just been freed, which makes MAP the first one available.
    EXPECT_EQ(tracce(3), (std::vector<int>{can::MAP}));
    EXPECT_EQ(impostazione("GRAFICI", "NGrafici"), "3");
    EXPECT_EQ(pagina->GraficoDati->areeVisibili(), 3);
    loop.advance(1500);
    EXPECT_GT(pagina->GraficoDati->punti(ProfiloCanale[can::MAP]), 0);

    chiudo();
    aproPagina();
    if (HasFatalFailure())
        return;
    EXPECT_EQ(TracceVivo.NGrafici, 3);
    EXPECT_EQ(tracce(1), (std::vector<int>{can::P1}));
    EXPECT_EQ(tracce(2), (std::vector<int>{can::TONINJB, can::TONINJG, can::GIRI}));
    EXPECT_EQ(tracce(3), (std::vector<int>{can::MAP}));
    EXPECT_TRUE(pagina->MenuG[2]->isChecked());
    // the chart counts exclude each other: the menu draws them as options, one always chosen
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(pagina->MenuG[std::size_t(i)]->actionGroup(), nullptr) << i;
        EXPECT_EQ(pagina->MenuG[std::size_t(i)]->actionGroup()->exclusionPolicy(), QActionGroup::ExclusionPolicy::Exclusive);
    }

    // one chart shows the first chart's traces; the others keep their chart
    pagina->MenuG[0]->trigger();
    EXPECT_EQ(tracce(1), (std::vector<int>{can::P1}));
    EXPECT_EQ(impostazione("GRAFICI", "GraficoP5"), "2");
    EXPECT_EQ(pagina->GraficoDati->areeVisibili(), 1);
    // two charts, reached from one after three, are the two charts of before
    pagina->MenuG[1]->trigger();
    EXPECT_EQ(pagina->GraficoDati->areeVisibili(), 2);
    EXPECT_EQ(tracce(1), (std::vector<int>{can::P1}));
    EXPECT_EQ(tracce(2), (std::vector<int>{can::TONINJB, can::TONINJG, can::GIRI}));
    pagina->MenuG[2]->trigger();
    EXPECT_EQ(tracce(3), (std::vector<int>{can::MAP})) << "the third chart comes back as it was, no channel added";
    // P1, TONINJB, TONINJG, GIRI and MAP make five. A sixth would mean that returning to three
    // charts had filled the third one again although it already had its trace.
    EXPECT_EQ(TracceVivo.NumeroProfili, 5);
}

// P1 equal to M.A.P. (the engine on petrol, before the changeover) draws one
// line over the other on the first chart: the line under its plot says so
// while that stretch is in sight, in one, two and three charts, and says
// nothing once the two have been apart over the whole time shown.
TEST_F(PaginaVivo, P1UgualeAllaMAPLoDiceSottoIlGrafico)
{
    apro();
    if (HasFatalFailure())
        return;
    // Collects the overlap lines as the user would see them. The immediate replot brings the chart
    // items up to date before they are read, hidden items are skipped, and a text is split because
    // one item can carry several lines.
    const auto detti = [&] {
        GraficoVivo* g = pagina->GraficoDati;
        g->replot(QCustomPlot::rpImmediateRefresh);
        QStringList l;
        for (int i = 0; i < g->itemCount(); ++i)
            if (auto* t = qobject_cast<QCPItemText*>(g->item(i)); t && t->visible() && t->objectName() == "TracceSovrapposte")
                l << t->text().split(QLatin1Char('\n'));
        return l;
    };
    const QString p1 = LeggoTestoLingua(QStringLiteral("PAR_CANALI"), QStringLiteral("P1.NOME"));
    const QString map = LeggoTestoLingua(QStringLiteral("PAR_CANALI"), QStringLiteral("MAP.NOME"));
    // The expected sentence is built from the same language file the page uses, with MAP as the
    // first name and P1 as the second. The comparison is for the whole line, so swapped names
    // would fail.
    const QString sovrapposte = LeggoTestoLingua(QStringLiteral("GRAFICI"), QStringLiteral("SOVRAPPOSTE")).replace("%1", map).replace("%2", p1);
    struct Tratto {
        double p1, map, secondi;
    };
    // The stretches are measured against the 30 s shown. 32 s fill the chart completely; 11 s
    // equal and 19 s apart make 30 s, so the equal stretch is still in sight; 32 s apart push it
    // out. The cases run one after the other on the same page, so the last one also has to flush
    // what the second left behind.
    const struct {
        const char* nome;
        std::vector<Tratto> tratti;
        bool detto;
    } casi[] = {
        {"equal over the time shown", {{558, 558, 32}}, true},
        {"equal for 11 s, then the changeover", {{558, 558, 11}, {1658, 558, 19}}, true},
        {"apart over the time shown", {{1658, 558, 32}}, false},
    };
    for (int grafici = 1; grafici <= 3; ++grafici) {
        pagina->MenuG[std::size_t(grafici - 1)]->trigger();
        for (const auto& c : casi) {
            SCOPED_TRACE(std::to_string(grafici) + " charts, " + c.nome);
            for (const Tratto& t : c.tratti) {
                // Set directly in the simulated engine and held while the time runs, so the chart
                // gets a flat stretch for the whole duration of t.
                motore.stato.p1 = t.p1;
                motore.stato.map = t.map;
                loop.advance(int(t.secondi * 1000));
            }
            const QStringList l = detti();
            EXPECT_EQ(l.contains(sovrapposte), c.detto) << l.join(" | ").toStdString();
        }
    }
}

// The cyclic list sends one entry per polling period. The alpha request takes a turn of its own,
// so live blocks come half as often and the sample clock must step twice as far for each of them.
TEST_F(PaginaVivo, AlphaEntraNelCicloERaddoppiaIlPasso)
{
    // Set before the page opens, so that no sample is timed any other way.
    motore.stato.conTimbro = false; // the sample clock steps by the polling period
    apro(true);
    if (HasFatalFailure())
        return;
    QAction* alpha = pagina->tasto(TastoVivo::Alpha);
    ASSERT_TRUE(alpha->isVisible());
    // the OBD relay's value request leaves the cycle
    prova::ListaCiclica().Messaggio[1] = {};
    prova::ListaCiclica().Messaggio[2] = {};
    // With entries 1 and 2 cleared, the index has to go back to the start, as it could be standing
    // on one of them.
    prova::ListaCiclica().Indice = 0;
    // Mean step of the sample clock: time gained divided by samples gained over 1.5 s. Differences
    // are used because samples have been counted since the page opened.
    const double passo = [&] {
        const double t0 = TempoCampioni;
        const int n0 = ContatoreCampioni;
        loop.advance(1500);
        return (TempoCampioni - t0) / (ContatoreCampioni - n0);
    }();
    EXPECT_NEAR(passo, 0.15, 1e-9);
    alpha->trigger();
    EXPECT_EQ(prova::ListaCiclica().Messaggio[1], CreoTrama({0x21, 0x20, 0x70, 0x09, 0x04}));
    loop.advance(1000);
    EXPECT_GE(richieste(Bytes{0x21, 0x20, 0x70, 0x09, 0x04}), 2);
    EXPECT_FALSE(pagina->txtAlpha->text().isEmpty()) << "the alpha ratio shows";
    const double t0 = TempoCampioni;
    const int n0 = ContatoreCampioni;
    loop.advance(2000);
    // Two entries at 0.15 s each: a live block returns after 0.30 s. The tight tolerance works
    // because the step is computed and not measured.
    EXPECT_NEAR((TempoCampioni - t0) / (ContatoreCampioni - n0), 0.30, 1e-9);
    alpha->trigger();
    EXPECT_TRUE(prova::ListaCiclica().Messaggio[1].empty());
}

// Alpha and the OBD value request can meet in the cyclic list in either order. Alpha takes the
// first free entry behind the live block, and taking it out must remove that entry alone and leave
// no hole before the OBD request.
TEST_F(PaginaVivo, AlphaConLaRichiestaOBDGiaNelCiclo)
{
    apro(true);
    if (HasFatalFailure())
        return;
    const Bytes obd = CreoTrama({0x21, 0xDF});
    const Bytes alpha = CreoTrama({0x21, 0x20, 0x70, 0x09, 0x04});
    QAction* a = pagina->tasto(TastoVivo::Alpha);
    // Put in place by hand, so that the starting order is certain whatever the OBD relay has done
    // by this moment.
    prova::ListaCiclica().Messaggio[1] = obd;
    a->trigger();
    EXPECT_EQ(prova::ListaCiclica().Messaggio[1], obd);
    EXPECT_EQ(prova::ListaCiclica().Messaggio[2], alpha);
    a->trigger();
    EXPECT_EQ(prova::ListaCiclica().Messaggio[1], obd);
    EXPECT_TRUE(prova::ListaCiclica().Messaggio[2].empty());
    // pressed with entry 1 empty, the OBD request placed behind it moves up
    prova::ListaCiclica().Messaggio[1] = {};
    a->trigger();
    EXPECT_EQ(prova::ListaCiclica().Messaggio[1], alpha);
    prova::ListaCiclica().Messaggio[2] = obd;
    a->trigger();
    // With alpha gone from entry 1, the OBD request moves up from 2 to 1. Entries 2 and 3 are then
    // checked to be empty, so that the move leaves no second copy that would be sent twice in a
    // cycle.
    EXPECT_EQ(prova::ListaCiclica().Messaggio[1], obd);
    EXPECT_TRUE(prova::ListaCiclica().Messaggio[2].empty());
    EXPECT_TRUE(prova::ListaCiclica().Messaggio[3].empty());
}

// Covers what leaves the page: the changeover command on F5, the refusal to record without a file,
// and Esc, which has to bring the home page back and also take the live block off the wire.
TEST_F(PaginaVivo, F5ChiedeLaCommutazioneEscChiudeEFermaIlBloccoVivo)
{
    apro();
    if (HasFatalFailure())
        return;
    refresco();
    QTest::keyClick(pagina, Qt::Key_F5);
    // The key press only asks for the command; it goes out later in the polling, hence the wait
    // for the simulator to log it.
    ASSERT_TRUE(loop.runUntil([this] { return !motore.comandiCommutazione.empty(); }, 2000));
    EXPECT_EQ(motore.comandiCommutazione.front(), 0x01) << "petrol to gas";
    // Waits for the command to be finished and for no request to be pending. The box is read only
    // afterwards, since the new switch state comes with a later live block.
    ASSERT_TRUE(loop.runUntil([] { return StatoComandoCommutazione() == ComandoCommutazione::Nessuno && CodiceRichiesta == -1; }, 3000));
    refresco();
    EXPECT_EQ(box(can::STATOCOM)->text(), "GAS");

    // without a recording file F1 tells the user and records nothing
    QTimer::singleShot(0, [] {
        // Runs from a timer set before the key press because the message box holds up keyClick
        // until it is answered. Its own event loop fires the timer, which finds the box among the
        // top level windows and presses the first button.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<MsgBox1*>(w); b && b->isVisible())
                b->tasti[0]->click();
    });
    QTest::keyClick(pagina, Qt::Key_F1);
    EXPECT_EQ(BufferRegistrazione.StatoRegistrazione, RegistrazioneFerma);
    EXPECT_TRUE(RegistroPagine::istanza().caricata(Pagina::VisualDati));

    // chiudo() sets pagina to null, so the checks from here on go through the page register and
    // the global state.
    chiudo();
    EXPECT_FALSE(RegistroPagine::istanza().caricata(Pagina::VisualDati));
    EXPECT_TRUE(RegistroPagine::istanza().caricata(Pagina::SeqFasato)) << "the home page comes back";
    EXPECT_EQ(CodicePagina, 0);
    EXPECT_EQ(VistaVivo(), nullptr);
    // Half a second lets a request already under way reach the ECU's log. Counting at once could
    // take that last request for a live read that goes on.
    loop.advance(500);
    const int dopo = richieste(BloccoVivo);
    loop.advance(3000);
    EXPECT_EQ(richieste(BloccoVivo), dopo) << "the live reads stop";
}

TEST_F(PaginaVivo, LaChiusuraRileggeIlPeriodoDiAcquisizione)
{
    apro();
    if (HasFatalFailure())
        return;
    // The file is changed behind the page's back while it is open. The new period must be in the
    // parameters after closing, and in the cyclic list after the next opening, where 200 ms gives
    // 5 points per send.
    ASSERT_TRUE(ScrivoProfilo(FileCollegamento(), "5_BAUD", "TempoAcqDati", "200"));
    chiudo();
    EXPECT_EQ(Parametri5Baud().TempoAcqDati, 200);
    aproPagina();
    if (HasFatalFailure())
        return;
    EXPECT_EQ(prova::ListaCiclica().Intervallo, 200);
    EXPECT_EQ(BufferGrafico.PuntiPerInvio, 5);
}

} // namespace
} // namespace gasecu::test

namespace gasecu::test {
namespace {

// Adds the wait for the relayed OBD data, which comes up after the live block: the channel list
// has to be read or written first, and only then do values flow and rows appear.
class PannelloOBD : public PaginaVivo {
protected:
    void aproConOBD()
    {
        apro();
        if (HasFatalFailure())
            return;
        // Both conditions are needed: the phase can be reached before the panel has its rows. The
        // extra second after it lets values arrive for the rows.
        ASSERT_TRUE(loop.runUntil([] { return StatoOBD == FaseOBD::Valori && !RighePannelloOBD().empty(); }, 10000))
            << "the relayed list is written and the panel drawn";
        loop.advance(1000);
    }
    // Reads the channel table and not the widgets. Tests use it to see what the program holds as
    // shown, apart from what the menu marks and the labels say.
    static bool mostrato(int c) { return TabellaCanaliOBD[std::size_t(c)].Visualizzato != 0; }
};

TEST_F(PannelloOBD, IlPannelloMostraICanaliRelayatiEIValori)
{
    aproConOBD();
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(pagina->BoxOBD->isEnabled());
    EXPECT_FALSE(pagina->ComTrovata->text().isEmpty());
    // Starts below any valid position, so that the first row passes too; from then on a label has
    // to lie lower than the one before it.
    int riga = -1;
    for (const RigaPannelloOBD& r : RighePannelloOBD()) {
        SCOPED_TRACE(r.canale);
        QLabel* lab = pagina->LabOBD[std::size_t(r.canale)];
        QLabel* dati = pagina->DatiOBD[std::size_t(r.canale)];
        ASSERT_NE(lab, nullptr);
        ASSERT_NE(dati, nullptr);
        EXPECT_TRUE(dati->isVisibleTo(pagina));
        EXPECT_EQ(lab->text(), r.etichetta);
        EXPECT_GT(lab->y(), riga) << "rows stack in channel order";
        riga = lab->y();
        EXPECT_TRUE(pagina->chvisualOBD[std::size_t(r.canale)]->isChecked());
        // When the value is reported as unchanged there is no new text to compare, so the label is
        // left unchecked for that channel.
        const ValoreMostratoOBD v = ValoreMostrato(r.canale);
        if (!v.invariato) {
            EXPECT_EQ(dati->text(), v.testo);
        }
    }
    // the fault lamp: its count on orange
    const int mil = CanalePID(0x01);
    ASSERT_GE(mil, 0);
    ASSERT_TRUE(mostrato(mil));
    // In PID 01 the top bit of the first byte is the fault lamp and the lower seven are the number
    // of codes: 0x85 is 0x80 + 5, lamp on with 5 codes. Sending 0x05 later keeps the count and
    // turns the lamp off, so only the background may change.
    car.valori[0x01] = {0x85};
    loop.advance(1500);
    QLabel* dati = pagina->DatiOBD[std::size_t(mil)];
    EXPECT_EQ(dati->text().trimmed(), "5");
    EXPECT_EQ(dati->palette().color(QPalette::Window), QColor(255, 128, 0));
    car.valori[0x01] = {0x05};
    loop.advance(1500);
    EXPECT_EQ(dati->palette().color(QPalette::Window), ColoreQt(colore::Nero));
}

// An EOBD database emptied to 0 bytes: the fitter is told once, in a box,
// and the panel that stays blank says why.
TEST_F(PannelloOBD, UnDatabaseEOBDVuotoEDettoNelPannello)
{
    avvioProgramma();
    if (HasFatalFailure())
        return;
    const std::filesystem::path file = CartellaProgramma / "SENSORI" / NomiFileEdizione.NomeDatabaseEOBD.toStdString();
    ASSERT_TRUE(std::filesystem::exists(file));
    ASSERT_TRUE(writeFileWhole(file, QByteArray()));
    PreparoTabellaPID(); // as a start finds it
    // Has to be in place before the page opens: the message comes up during the wait, and an
    // unanswered box would block it.
    RisposteMessaggi risposte;
    risposte.rispondo(0);
    aproPagina();
    if (HasFatalFailure())
        return;
    // Waits for both signs, the notice in the panel and the message box, as their order is not
    // fixed. The values streamed on failure tell which of them was missing.
    ASSERT_TRUE(loop.runUntil([&] { return pagina->AvvisoOBD->isVisibleTo(pagina) && !risposte.domande.isEmpty(); },
                              10000))
        << pagina->AvvisoOBD->isVisibleTo(pagina) << " " << risposte.domande.size() << " " << DannoDatabaseEOBD().toStdString()
        << " " << int(StatoOBD);
    EXPECT_EQ(pagina->AvvisoOBD->text(), LeggoTestoLingua(QStringLiteral("VisualDati"), QStringLiteral("OBD_DATABASE_DANNEGGIATO")));
    EXPECT_TRUE(pagina->AvvisoOBD->geometry().bottom() < pagina->BloccoDatiOBD->y());
    // Exactly one message, and it must name the file, so that the user knows which one is damaged.
    // A copy of the damaged file has to exist as well.
    ASSERT_EQ(risposte.domande.size(), 1);
    EXPECT_TRUE(risposte.domande[0].contains(QString::fromStdString(file.string()))) << risposte.domande[0].toStdString();
    EXPECT_TRUE(std::filesystem::exists(FileCopiaDanneggiato(file)));
    EXPECT_TRUE(RighePannelloOBD().empty());
}

// The ECU decides which PIDs it relays, so a click in the menu is only a request: the new list is
// written, and the mark and the row follow once the ECU has taken it.
TEST_F(PannelloOBD, IlMenuDelPannelloScriveLaNuovaListaAllaCentralina)
{
    aproConOBD();
    if (HasFatalFailure())
        return;
    QTest::mousePress(pagina->BoxOBD, Qt::RightButton);
    EXPECT_TRUE(pagina->OBDVisualizzabili->isVisible());
    pagina->OBDVisualizzabili->hide();
    const int c = CanalePID(0x04);
    ASSERT_GE(c, 0);
    ASSERT_FALSE(mostrato(c));
    ASSERT_TRUE(pagina->chvisualOBD[std::size_t(c)]->isVisible());
    // Opening the page may already have written a list. The count before the click is what proves
    // that the list inspected below is a new one.
    const std::size_t scritture = car.scritture.size();
    pagina->chvisualOBD[std::size_t(c)]->trigger();
    EXPECT_FALSE(pagina->chvisualOBD[std::size_t(c)]->isChecked()) << "checked once the ECU took the list";
    ASSERT_TRUE(loop.runUntil([&] { return mostrato(c) && StatoOBD == FaseOBD::Valori; }, 5000));
    ASSERT_GT(car.scritture.size(), scritture);
    const Bytes& lista = car.scritture.back();
    // The list carries PIDs, not channel indexes, so the byte looked for is 0x04 and not c.
    EXPECT_NE(std::find(lista.begin(), lista.end(), 0x04), lista.end());
    EXPECT_TRUE(pagina->chvisualOBD[std::size_t(c)]->isChecked());
    ASSERT_NE(pagina->DatiOBD[std::size_t(c)], nullptr);
    EXPECT_TRUE(pagina->DatiOBD[std::size_t(c)]->isVisibleTo(pagina));
    // the intake air cannot leave the panel
    const int aria = CanalePID(0x0F);
    ASSERT_TRUE(mostrato(aria));
    // The action toggles its own mark when triggered, so the page has to put it back. The second
    // of waiting would let a wrongly accepted removal reach the table.
    pagina->chvisualOBD[std::size_t(aria)]->trigger();
    loop.advance(1000);
    EXPECT_TRUE(mostrato(aria));
    EXPECT_TRUE(pagina->chvisualOBD[std::size_t(aria)]->isChecked());
}

// An OBD channel can be drawn for the session but is not saved. In the trace list it is numbered
// PrimoIdOBD plus its index, which keeps it apart from the channels of the live block.
TEST_F(PannelloOBD, UnCanaleOBDSulGraficoNonVaNelleImpostazioni)
{
    aproConOBD();
    if (HasFatalFailure())
        return;
    const int giri = CanalePID(0x0C);
    ASSERT_GE(giri, 0);
    QTest::mousePress(pagina->GraficoDati, Qt::RightButton, {}, pagina->GraficoDati->rettangoloGrafico(1).center());
    ASSERT_TRUE(pagina->CanaliGraficabili->isVisible());
    EXPECT_TRUE(pagina->chsep->isVisible());
    ASSERT_TRUE(pagina->chgraficoOBD[std::size_t(giri)]->isVisible());
    pagina->chgraficoOBD[std::size_t(giri)]->trigger();
    pagina->CanaliGraficabili->hide();
    EXPECT_EQ(tracce(1), (std::vector<int>{can::P1, can::MAP, PrimoIdOBD + giri}));
    EXPECT_EQ(impostazione("GRAFICI", "CanaleP5"), "<none>");
    loop.advance(2000);
    EXPECT_GT(pagina->GraficoDati->punti(ProfiloCanaleOBD[std::size_t(giri)]), 0);
}

// The values the OBD panel shows reach the other places that take them: a
// chart trace of an OBD channel and the recording's OBD fields and header.
TEST_F(PannelloOBD, IValoriOBDVannoNelGraficoENellaRegistrazione)
{
    avvioProgramma();
    if (HasFatalFailure())
        return;
    const QString file = QString::fromStdString((CartellaProgramma / "OBD.ACQ").string());
    // The page takes the recording file from the settings as it opens, so the path has to be
    // written first; without one F1 would only show a message.
    scrivo("MEMORIZZAZIONE", QStringLiteral("FileMemor"), file);
    aproPagina();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(loop.runUntil([] { return StatoOBD == FaseOBD::Valori && !RighePannelloOBD().empty(); }, 10000));
    const int giri = CanalePID(0x0C);
    ASSERT_GE(giri, 0);
    ASSERT_TRUE(mostrato(giri));
    // the car runs at 800 rpm (0C 80)
    ASSERT_TRUE(loop.runUntil([&] { return TabellaCanaliOBD[std::size_t(giri)].Valore.trimmed() == "800"; }, 3000));

    QTest::mousePress(pagina->GraficoDati, Qt::RightButton, {}, pagina->GraficoDati->rettangoloGrafico(1).center());
    ASSERT_TRUE(pagina->chgraficoOBD[std::size_t(giri)]->isVisible());
    pagina->chgraficoOBD[std::size_t(giri)]->trigger();
    pagina->CanaliGraficabili->hide();
    QTest::keyClick(pagina, Qt::Key_F1);
    loop.advance(3000);
    QTest::keyClick(pagina, Qt::Key_F2);

    const QCPGraph* traccia = pagina->GraficoDati->profilo(ProfiloCanaleOBD[std::size_t(giri)]);
    ASSERT_NE(traccia, nullptr);
    ASSERT_FALSE(traccia->data()->isEmpty());
    // The car sends 0C 80 for PID 0C, which counts quarter turns: 0x0C80 is 3200, and 3200 / 4 =
    // 800 rpm. The last point is read because the trace runs up to the end of the recording.
    EXPECT_DOUBLE_EQ((traccia->data()->constEnd() - 1)->value, 800);
    EXPECT_TRUE(traccia->valueAxis()->range().contains(800)) << "the scale follows the values";

    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QList<QByteArray> righe = f.readAll().split('\n');
    // Two header lines, at least one sample, and the empty piece that split() leaves behind the
    // final line end.
    ASSERT_GE(righe.size(), 4);
    righe.removeLast(); // after the last line end
    // The OBD fields close the row, so they are found by counting from the end: field c is at size
    // - NumeroCanaliOBD + c. This holds however many fields stand before them. A row too short for
    // them gives an empty string instead of an index out of range.
    const auto campoOBD = [](const QByteArray& riga, int c) {
        const QList<QByteArray> campi = riga.trimmed().split(';');
        return campi.size() >= NumeroCanaliOBD ? QString::fromUtf8(campi[campi.size() - NumeroCanaliOBD + c]).trimmed()
                                               : QString();
    };
    EXPECT_EQ(campoOBD(righe[0], giri), TabellaCanaliOBD[std::size_t(giri)].Nome.trimmed());
    // Needed beside the comparison above, which would also pass if the table and the file were
    // both blank.
    EXPECT_FALSE(campoOBD(righe[0], giri).isEmpty());
    EXPECT_EQ(campoOBD(righe[1], giri), TabellaCanaliOBD[std::size_t(giri)].Unita.trimmed());
    EXPECT_FALSE(campoOBD(righe[1], giri).isEmpty());
    EXPECT_EQ(campoOBD(righe.last(), giri), "800");
    EXPECT_EQ(campoOBD(righe.last(), CanalePID(0x05)), "80") << "the coolant temperature";
    chiudo();
}

// Stop OBD answers the keys: Tab reaches it, its caption carries an access key,
// and the menu key or Shift+F10 on it opens the OBD channel menu.
TEST_F(PannelloOBD, IlBloccoEIlMenuOBDRispondonoAiTasti)
{
    aproConOBD();
    if (HasFatalFailure())
        return;
    // Qt reports a focus widget only for the active window, so without this the loop below would
    // find none.
    QApplication::setActiveWindow(finestra.get());
    pagina->setFocus(Qt::OtherFocusReason);
    bool raggiunto = false;
    // The limit of 60 steps ends the test when Tab goes round without reaching the button. The key
    // is sent to whichever widget has the focus, as a real key press would be.
    for (int i = 0; i < 60 && !raggiunto; ++i) {
        QWidget* f = QApplication::focusWidget();
        ASSERT_NE(f, nullptr);
        raggiunto = f == pagina->BloccoDatiOBD;
        if (!raggiunto)
            QTest::keyClick(f, Qt::Key_Tab);
    }
    EXPECT_TRUE(raggiunto) << "Tab reaches Stop OBD";
    const QString blocca = LeggoTestoLingua("VisualDati", "BLOCCODATIOBD.CAPTION");
    ASSERT_TRUE(blocca.contains('&')) << "an access key";
    // The ampersand marks the access key in the caption and the letter behind it depends on the
    // language file, so it is read from there. Qt key codes for letters are the upper case
    // characters, hence toUpper().
    const QChar lettera = blocca.at(blocca.indexOf('&') + 1);
    EXPECT_EQ(pagina->BloccoDatiOBD->shortcut(), QKeySequence(Qt::ALT | Qt::Key(lettera.toUpper().unicode())))
        << "Alt and the underlined letter press it";

    for (const auto& [tasto, modificatori] :
         {std::pair{Qt::Key_Menu, Qt::KeyboardModifiers{}}, std::pair{Qt::Key_F10, Qt::KeyboardModifiers{Qt::ShiftModifier}}}) {
        // The focus is set again in both passes, because the menu opened by the first one may have
        // taken it.
        pagina->BloccoDatiOBD->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(pagina->OBDVisualizzabili->isEnabled());
        QTest::keyClick(pagina->BloccoDatiOBD, tasto, modificatori);
        EXPECT_TRUE(pagina->OBDVisualizzabili->isVisible()) << "key " << int(tasto);
        pagina->OBDVisualizzabili->hide();
    }
}

// Stop OBD takes the value request out of the cyclic list and the same button puts it back. Both
// the list and the ECU's log are checked: the first shows the intent, the second what was really
// sent.
TEST_F(PannelloOBD, IlBloccoFermaLeRichiesteOBD)
{
    aproConOBD();
    if (HasFatalFailure())
        return;
    const Bytes df = CreoTrama({0x21, 0xDF});
    ASSERT_EQ(prova::ListaCiclica().Messaggio[1], df);
    const QString riprendi = LeggoTestoLingua("VisualDati", "SBLOCCODATIOBD.CAPTION");
    pagina->BloccoDatiOBD->click();
    EXPECT_TRUE(prova::ListaCiclica().Messaggio[1].empty());
    EXPECT_EQ(pagina->BloccoDatiOBD->text(), riprendi);
    // A request already on its way may still arrive after the click; the count starts once it has.
    loop.advance(500);
    const int n = richieste(Bytes{0x21, 0xDF});
    loop.advance(2000);
    EXPECT_EQ(richieste(Bytes{0x21, 0xDF}), n);
    pagina->BloccoDatiOBD->click();
    EXPECT_EQ(prova::ListaCiclica().Messaggio[1], df);
    loop.advance(1000);
    EXPECT_GT(richieste(Bytes{0x21, 0xDF}), n);
}

} // namespace
} // namespace gasecu::test

namespace gasecu::test {
namespace {

// A reply lost while the recording card or settings stand over the live
// page: once the link is back and the live page has read its lists again, the
// dialog is usable and the polling goes on.
TEST_F(PaginaVivo, UnaRispostaPersaConUnDialogoApertoLoRidaUsabile)
{
    apro();
    if (HasFatalFailure())
        return;
    refresco();
    for (Pagina d : {Pagina::ImpReg, Pagina::Memorf}) {
        SCOPED_TRACE(int(d));
        // Page code 1 is the live page. It is set before the dialog is shown, and again in the
        // second pass, so that both dialogs open as if from the live page.
        CodicePagina = 1;
        QWidget* dialogo = RegistroPagine::istanza().mostro(d);
        ASSERT_NE(dialogo, nullptr);
        // One request goes unanswered. The time-out must drop the link without closing the dialog,
        // and the program has to connect again by itself.
        ecu->queueFault(sim::Fault(sim::Fault::Silence));
        ASSERT_TRUE(loop.runUntil([] { return !CollegamentoAttivo(); }, 5000)) << "the time-out drops the link";
        EXPECT_TRUE(RegistroPagine::istanza().caricata(d));
        EXPECT_EQ(prova::ListaCiclica().Messaggio[0], CreoTrama(BloccoVivo)) << "the live cycle is restored";
        const int n = ContatoreCampioni;
        ASSERT_TRUE(loop.runUntil([n] { return ContatoreCampioni > n + 3; }, 8000)) << "the polling goes on";
        EXPECT_TRUE(dialogo->isEnabled());
        // Unloads the first dialog so that the second one stands alone over the live page.
        RegistroPagine::istanza().scarico(d);
    }
}

// A changeover command sent while the recording settings stand over the live
// page: its acknowledgement gives the dialog back, not the page under it.
TEST_F(PaginaVivo, IlComandoDelCommutatoreConUnDialogoApertoLoRidaUsabile)
{
    apro();
    if (HasFatalFailure())
        return;
    refresco();
    // The click only notes the command as asked for. It is sent with the next live block, which
    // leaves time to open the dialog in between; that order is what the test needs.
    pagina->clickCommutatore();
    ASSERT_EQ(StatoComandoCommutazione(), ComandoCommutazione::Chiesto);
    CodicePagina = 1;
    QWidget* dialogo = RegistroPagine::istanza().mostro(Pagina::ImpReg);
    ASSERT_NE(dialogo, nullptr);
    // Emptied so that the count below covers only what is sent while the dialog is open: the
    // command must go out once and not be repeated.
    ecu->requests.clear();
    ASSERT_TRUE(loop.runUntil([] { return StatoComandoCommutazione() == ComandoCommutazione::Nessuno; }, 3000)) << "the next live block sends it";
    EXPECT_EQ(std::count(ecu->requests.begin(), ecu->requests.end(), Bytes{0x3B, 0xCE, 0x01}), 1);
    EXPECT_TRUE(dialogo->isEnabled()) << "the acknowledgement gives it back";
    // A later live block could disable the dialog again, so its state is checked a second time
    // after more polling.
    loop.advance(1000);
    EXPECT_TRUE(dialogo->isEnabled());
    EXPECT_TRUE(CollegamentoAttivo());
}

// After a lost live block the two optional requests are treated differently: alpha was chosen by
// the user and stays in the cycle, while the OBD request is dropped and its phase goes back to
// Ferma.
TEST_F(PaginaVivo, UnBloccoVivoPersoRipristinaIlCicloEIlRiquadroAlpha)
{
    apro(true);
    if (HasFatalFailure())
        return;
    pagina->tasto(TastoVivo::Alpha)->trigger();
    loop.advance(1000);
    ASSERT_FALSE(pagina->txtAlpha->text().isEmpty());
    // Placed behind alpha by hand, so that the recovery certainly finds both requests in the list.
    prova::ListaCiclica().Messaggio[2] = CreoTrama({0x21, 0xDF});
    ecu->queueFault(sim::Fault(sim::Fault::Silence));
    ASSERT_TRUE(loop.runUntil([this] { return pagina->txtAlpha->text().isEmpty(); }, 5000))
        << "the time-out clears the alpha box";
    // The colour has to go with the text, or an emptied box would keep the tint of its last value.
    EXPECT_EQ(pagina->txtAlpha->palette().color(QPalette::Base), ColoreQt(colore::Bianco));
    EXPECT_EQ(prova::ListaCiclica().Messaggio[0], CreoTrama({0x21, 0xA1}));
    EXPECT_EQ(prova::ListaCiclica().Messaggio[1], CreoTrama({0x21, 0x20, 0x70, 0x09, 0x04})) << "the alpha request stays";
    EXPECT_TRUE(prova::ListaCiclica().Messaggio[2].empty()) << "the OBD request leaves the cycle";
    EXPECT_EQ(StatoOBD, FaseOBD::Ferma);
    const int n = ContatoreCampioni;
    ASSERT_TRUE(loop.runUntil([n] { return ContatoreCampioni > n + 3; }, 5000)) << "the polling goes on";
    EXPECT_TRUE(pagina->isEnabled());
}

} // namespace
} // namespace gasecu::test

namespace gasecu::test {

// The toolbar drives the recording: F1 records into the chosen file, the
// buttons follow its state, F2 ends it; what was recorded is in the file.
TEST_F(PaginaVivo, F1RegistraNelFileSceltoEF2LaFinisce)
{
    avvioProgramma();
    if (HasFatalFailure())
        return;
    const QString file = QString::fromStdString((CartellaProgramma / "DRIVE.ACQ").string());
    // Has to come before the page opens, as the page decides from this setting whether recording
    // is possible.
    scrivo("MEMORIZZAZIONE", QStringLiteral("FileMemor"), file);
    aproPagina();
    if (HasFatalFailure())
        return;
    refresco();
    EXPECT_EQ(pagina->LabRegistro->text().isEmpty(), false);
    EXPECT_TRUE(pagina->tasto(TastoVivo::Inizio)->isEnabled());
    EXPECT_TRUE(pagina->tasto(TastoVivo::Start_Mem)->isEnabled());
    // nothing records: End is neither drawn pressed nor to be pressed
    EXPECT_FALSE(pagina->tasto(TastoVivo::Fine)->isChecked());
    EXPECT_FALSE(pagina->tasto(TastoVivo::Fine)->isEnabled());
    QTest::keyClick(pagina, Qt::Key_F1);
    EXPECT_TRUE(pagina->tasto(TastoVivo::Fine)->isEnabled());
    EXPECT_FALSE(pagina->tasto(TastoVivo::Fine)->isChecked());
    EXPECT_EQ(BufferRegistrazione.StatoRegistrazione, RegistrazioneInCorso);
    EXPECT_FALSE(pagina->tasto(TastoVivo::Inizio)->isVisible());
    EXPECT_TRUE(pagina->tasto(TastoVivo::Pausa)->isVisible());
    // Recording and storing exclude each other: Start_Mem is off from F1 until F2 and comes back
    // with the end of the recording.
    EXPECT_FALSE(pagina->tasto(TastoVivo::Start_Mem)->isEnabled()) << "no storing while recording";
    refresco(3000);
    QTest::keyClick(pagina, Qt::Key_F2);
    EXPECT_EQ(BufferRegistrazione.StatoRegistrazione, RegistrazioneFerma);
    EXPECT_TRUE(pagina->tasto(TastoVivo::Start_Mem)->isEnabled());
    EXPECT_FALSE(pagina->tasto(TastoVivo::Fine)->isChecked());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> righe = f.readAll().split('\n');
    // With a second request sharing the cycle a sample comes every 0.30 s, and 3 s give 10. The
    // count also includes the empty piece after the last line end, so the limit is a loose one.
    EXPECT_GE(righe.size(), 2 + 10) << "two header lines and the samples of 3 s";
    chiudo();
}

} // namespace gasecu::test
