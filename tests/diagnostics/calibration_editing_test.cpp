// Editing rules of the calibration panel: key filters, field texts, the
// detection time, the ordered checks, the final check and the panel's closing.
#include "calibration_fixture.h"
#include "diagnostics/calibration_editing.h"
#include "shell/host_recorder.h"

namespace gasecu::test {
namespace {

TEST(FiltroTasti, ValoriInteri)
{
    struct Caso {
        QChar tasto;
        const char* testo;
        bool negativo;
        EffettoTasto atteso;
    };
    // The minus sign is accepted once, as the first character, and only where negatives are
    // allowed. Separators are refused even there, since these values are whole numbers. Space
    // empties the field and Enter moves on, whatever it holds.
    const Caso casi[] = {
        {QLatin1Char('7'), "", false, EffettoTasto::Accetto},
        {QChar(TastoBackspace), "12", false, EffettoTasto::Accetto},
        {QLatin1Char('-'), "", true, EffettoTasto::Accetto},
        {QLatin1Char('-'), "-", true, EffettoTasto::Scarto},
        {QLatin1Char('-'), "", false, EffettoTasto::Scarto},
        {QLatin1Char(' '), "123", false, EffettoTasto::Svuoto},
        {QChar(TastoInvio), "1", false, EffettoTasto::Avanzo},
        {QLatin1Char('.'), "1", true, EffettoTasto::Scarto},
        {QLatin1Char(','), "1", true, EffettoTasto::Scarto},
        {QLatin1Char('a'), "", true, EffettoTasto::Scarto},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(FiltroTastoValore(c.tasto, QString::fromLatin1(c.testo), c.negativo), c.atteso)
            << int(c.tasto.unicode()) << " " << c.testo;
    EXPECT_TRUE(PuoEssereNegativo(-100, 100));
    EXPECT_FALSE(PuoEssereNegativo(0, 100));
    // Equal bounds mean that no range is given, so the negative minimum does not count.
    EXPECT_FALSE(PuoEssereNegativo(-1, -1)); // no range
}

TEST(TestiDeiCampi, IngressoEUscita)
{
    // Texts are right-aligned to eight characters. -1048849 just fits, while nine digits are shown
    // as ######## instead of being cut. An empty field becomes 0, and 7x keeps its leading number.
    const std::pair<const char*, const char*> dati[] = {
        {"12", "      12"}, {"", "       0"}, {"123456789", "########"}, {"-1048849", "-1048849"}, {"-5", "      -5"}, {"7x", "       7"},
    };
    for (const auto& [dentro, fuori] : dati)
        EXPECT_EQ(TestoUscitaBoxDati(QString::fromLatin1(dentro)), QString::fromLatin1(fuori)) << dentro;
    EXPECT_EQ(TestoIngressoBox("      12"), "12");
    // Additional parameters follow other rules: no padding, an empty or unreadable text stays as
    // typed, and a decimal is rounded, so 12,6 becomes 13. Keeping the empty text lets
    // ControlloAggiuntivi report it.
    const std::pair<const char*, const char*> aggiuntivi[] = {{"", ""}, {"12", "12"}, {"abc", "abc"}, {"12,6", "13"}};
    for (const auto& [dentro, fuori] : aggiuntivi)
        EXPECT_EQ(TestoUscitaBoxAggiuntivo(QString::fromLatin1(dentro)), QString::fromLatin1(fuori)) << dentro;
}

class ModificaTest : public CalibrazioneTest {
protected:
    // The order matters: the edition selects the diagnostic file, the databases and the map image
    // must be on disk, the table build supplies defaults and limits, and PrendoDatiFile then loads
    // the image's values into that table.
    void SetUp() override
    {
        CalibrazioneTest::SetUp();
        LeggoEdizione(QStringLiteral("RVM"));
        // No sensor rows: the limits are the diagnostic database's.
        creoDatabaseDiagnostica();
        creoDatabaseSensori("DELETE FROM MAP; DELETE FROM MAP_TAP; DELETE FROM P1_TGAS; DROP TABLE TEMPERATURA_ACQUA;");
        scrivo(fileMappa(), immagine({{481, 0x0001}, {162, 1}, {163, 0x31}, {164, 0x23}, {167, 4}, {513, 20}, {561, 11},
                                      {609, 20}, {657, 11}, {919, 10}, {918, 5}}));
        ASSERT_TRUE(InizializzoTabellaDiagnosi());
        ASSERT_TRUE(PrendoDatiFile().ok);
    }
public:
    // Public because the parameter cases hold plain functions that receive the test as an argument
    // and change entries from outside the class.
    VoceDiagnosi& voce(const char* codice) { return TabellaDiagnosi[std::size_t(PuntatoreDiagnosi(codice))]; }
    // The advanced view's boxes as the page fills them from the tables.
    std::array<QString, NumeroBoxDati> box(const char* codice)
    {
        const VoceDiagnosi& v = voce(codice);
        std::array<QString, NumeroBoxDati> b;
        // The first eight boxes are the code's own calibrations, in the order TaraturaDelBox
        // gives; the box number is not the index into Tarature.
        for (int i = 0; i < 8; ++i)
            b[std::size_t(i)] = v.Tarature[std::size_t(TaraturaDelBox(i))].Valore;
        // The remaining boxes show linked parameters. A slot without a link gives no positive
        // number and its box stays empty.
        for (int i = 8; i < NumeroBoxDati; ++i)
            if (const int n = AggiuntivoDelBox(v, i); n > 0)
                b[std::size_t(i)] = QString::number(ParametriAggiuntivi[std::size_t(n)].Valore);
        return b;
    }
};

TEST_F(ModificaTest, TempoDiRilevamentoErrore)
{
    struct Caso {
        const char* codice;
        double n1;
        std::array<double, 5> box;
        const char* atteso;
    };
    // These are the stored values. They apply when the code's own boxes do not supply the
    // parameter.
    ParametriAggiuntivi[22].Valore = 5;
    ParametriAggiuntivi[33].Valore = 250;
    voce("P1130").TempoCampionamento = 200;
    // The time is N1 multiplied by the interval between samples. For P1263 parameter 22 counts
    // units of 0.12 s: 10 * 5 * 0.12 = 6 s, or 8.4 s with 7 typed in the box. P2531 uses the
    // stored 250 ms, giving 2.5 s, and P1130 its own sampling time of 200 ms, giving 2 s.
    const Caso casi[] = {
        {"P1263", 10, {0, 5, 0, 0, 0}, "6.000"},  // its second link is parameter 22
        {"P1263", 10, {0, 7, 0, 0, 0}, "8.400"},  // the box wins over the stored value
        {"P2531", 10, {0, 0, 0, 0, 0}, "2.500"},
        {"P1130", 10, {0, 0, 0, 0, 0}, "2.000"},
    };
    for (const Caso& c : casi) {
        // Without links no box belongs to parameter 33, so P2531 has to take the stored value and
        // not the 0 in its boxes.
        voce("P2531").Aggiuntivi = {-1, -1, -1, -1, -1};
        EXPECT_EQ(TestoTempoRilevamento(TempoRilevamentoErrore(voce(c.codice), c.n1, c.box), QLatin1Char('.')), c.atteso)
            << c.codice;
    }
    EXPECT_EQ(TestoTempoRilevamento(2.5, QLatin1Char(',')), "2,500");
}

struct CasoControllo {
    const char* nome;
    const char* codice;
    // Pairs of box number and new text; boxes not listed keep the loaded values.
    std::vector<std::pair<int, const char*>> box; // changed boxes
    bool ok;
    int boxSegnato;
    // Optional change to the limits in the tables, for cases that the shipped rows cannot produce.
    std::function<void(ModificaTest&)> prepara;
};

class ControlloOrdinato : public ModificaTest, public ::testing::WithParamInterface<CasoControllo> {};

// Checks which box is reported, not just that the check fails, because the panel has to point the
// user to the first wrong field.
TEST_P(ControlloOrdinato, PrimoControlloFallito)
{
    const CasoControllo& c = GetParam();
    // Runs before the boxes are filled, so they reflect any change it makes to the tables.
    if (c.prepara)
        c.prepara(*this);
    auto b = box(c.codice);
    for (const auto& [i, testo] : c.box)
        b[std::size_t(i)] = QString::fromLatin1(testo);
    const EsitoControllo e = ControlloDatiCodice(PuntatoreDiagnosi(c.codice), b, AlimentazioneLPG);
    EXPECT_EQ(e.ok, c.ok) << c.nome;
    EXPECT_EQ(e.box, c.ok ? -1 : c.boxSegnato) << c.nome;
}

// Ranges are tested before the order of pairs: with N1 5 and Q1 300 the mark falls on box 1,
// although N1 is also below Q1. In a wrong pair the first box is marked. A linked parameter whose
// bounds are both 0 is not tested. Being in range is not enough: 50000 mV are 50000 * 1.6384 =
// 81920 counts, too large to be stored.
INSTANTIATE_TEST_SUITE_P(
    Casi, ControlloOrdinato,
    ::testing::Values(
        CasoControllo{"as loaded", "P1105", {}, true, -1, {}},
        CasoControllo{"N1 below Q1", "P1105", {{0, "5"}, {1, "7"}}, false, 0, {}},
        CasoControllo{"P1601 takes N1 below Q1", "P1601", {{0, "0"}, {1, "1"}, {2, "0"}, {3, "1"}}, true, -1, {}},
        CasoControllo{"Q1 out of range before the order", "P1105", {{0, "5"}, {1, "300"}}, false, 1, {}},
        CasoControllo{"N1 out of range", "P1105", {{0, "256"}}, false, 0, {}},
        CasoControllo{"N2 below Q2", "P1105", {{2, "3"}, {3, "4"}}, false, 2, {}},
        CasoControllo{"MinConv above MaxConv", "P1105", {{4, "3000"}, {5, "2000"}}, false, 4, {}},
        CasoControllo{"MinFis above MaxFis", "P1105", {{6, "3000"}, {7, "2000"}}, false, 6, {}},
        CasoControllo{"MaxFis out of range", "P1105", {{7, "70000"}}, false, 7, {}},
        CasoControllo{"linked parameter out of range", "P1105", {{9, "20000"}}, false, 9, {}},
        CasoControllo{"linked parameter without a range", "P1105", {{9, "20000"}}, true, -1,
                      [](ModificaTest&) { ParametriAggiuntivi[19].Minimo.fill(0), ParametriAggiuntivi[19].Massimo.fill(0); }},
        CasoControllo{"absent values are never tested", "P1605", {{0, "999"}, {1, "1000"}}, true, -1, {}},
        CasoControllo{"no range, stored form too large", "P1201", {{6, "70000"}}, false, 6, {}},
        CasoControllo{"in range, counts too large", "P1190", {{4, "50000"}, {5, "60000"}}, false, 4,
                      [](ModificaTest& t) { t.voce("P1190").Tarature[MaxConvmV].Massimo = 100000; }}));

TEST_F(ModificaTest, AccettazioneDeiValoriDelCodice)
{
    auto b = box("P1263");
    // The padded text is stored as it stands; AccettoDatiCodice neither trims nor converts the
    // calibration fields.
    b[0] = "      15";
    b[8] = "20";
    b[9] = "7";
    AccettoDatiCodice(PuntatoreDiagnosi("P1263"), b, {1, 0, 1});
    EXPECT_EQ(voce("P1263").Tarature[N1].Valore, "      15");
    EXPECT_EQ(voce("P1263").Ricommutazione.Valore, 1);
    EXPECT_EQ(voce("P1263").SpiaCheck.Valore, 1);
    // Boxes 8 and 9 are the first two links of P1263, so their numbers end up in the shared
    // parameters 23 and 22. Other codes linked to the same parameters see the new values too.
    EXPECT_EQ(ParametriAggiuntivi[23].Valore, 20);
    EXPECT_EQ(ParametriAggiuntivi[22].Valore, 7);
    // The enable flag is not among the values accepted here and must still equal what was read
    // from the file.
    EXPECT_EQ(voce("P1263").Abilitazione.Valore, voce("P1263").Abilitazione.ValoreLetto);
}

TEST_F(ModificaTest, ParametriLiberi)
{
    struct Caso {
        const char* nome;
        std::vector<BoxAggiuntivo> box;
        EsitoControllo atteso;
    };
    // Both bounds at 0 mean something else here than for a parameter linked to a code: 0 is then
    // the single value allowed, so "0" passes and "1" fails.
    ParametriAggiuntivi[14].Minimo.fill(0);
    ParametriAggiuntivi[14].Massimo.fill(0);
    // The first wrong box is the one reported, so 10001 in box 13 hides the "x" in box 15. An
    // empty box fails as well but without the red mark. Parameter 2 is not enabled, and its "abc"
    // is passed over.
    const Caso casi[] = {
        {"valid", {{13, "9000"}, {14, "0"}, {15, "100"}}, {true, -1, true}},
        {"empty", {{13, "9000"}, {15, ""}}, {false, 15, false}},
        {"out of range", {{13, "10001"}, {15, "x"}}, {false, 13, true}},
        {"single value only", {{14, "1"}}, {false, 14, true}},
        {"not enabled is skipped", {{2, "abc"}, {13, "1"}}, {true, -1, true}},
    };
    for (const Caso& c : casi) {
        const EsitoControllo e = ControlloAggiuntivi(c.box, AlimentazioneLPG);
        EXPECT_EQ(e.ok, c.atteso.ok) << c.nome;
        EXPECT_EQ(e.box, c.atteso.box) << c.nome;
        EXPECT_EQ(e.rosso, c.atteso.rosso) << c.nome;
    }
    // Parameter 2 is skipped on acceptance as well, so its 5 is not stored.
    AccettoAggiuntivi({{13, "9100"}, {2, "5"}});
    EXPECT_EQ(ParametriAggiuntivi[13].Valore, 9100);
    EXPECT_EQ(ParametriAggiuntivi[2].Valore, 0);
}

TEST_F(ModificaTest, ControlloFinaleConNomeDelParametro)
{
    QString report;
    EXPECT_TRUE(ControlloDati(report, AlimentazioneLPG));
    EXPECT_EQ(report, "");

    // Breaks one parameter, so the report carries its name in brackets.
    ParametriAggiuntivi[20].Valore = 20000;
    EXPECT_FALSE(ControlloDati(report, AlimentazioneLPG));
    EXPECT_EQ(report, "(Maximum MAP voltage)");

    // Back within range, so that the next failure comes from the code's own values.
    ParametriAggiuntivi[20].Valore = 100;
    voce("P1105").Tarature[Q1].Valore = "      30";
    EXPECT_FALSE(ControlloDati(report, AlimentazioneLPG)); // Q1 above N1
    // The same string held a parameter name after the previous call. It must be emptied, because a
    // wrong code value has no parameter to name.
    EXPECT_EQ(report, "");

    // Q1 is put below N1 again so that only the enable values are left to decide the result.
    voce("P1105").Tarature[Q1].Valore = "      11";
    voce("P1205").Abilitazione.Valore = 2; // not available: not checked
    EXPECT_TRUE(ControlloDati(report, AlimentazioneLPG));
    // The same value 2 on P1204, which is available with this file, makes the check fail.
    voce("P1204").Abilitazione.Valore = 2;
    EXPECT_FALSE(ControlloDati(report, AlimentazioneLPG));
}

struct CasoChiusura {
    const char* nome;
    std::function<void(ModificaTest&)> modifica;
    // Answers the recorder gives in place of the user; an empty list goes with the case where no
    // question is expected.
    std::vector<int> risposte;
    EsitoChiusuraPannello atteso;
    bool domanda, scritto;
    // The message returned to the caller when a check stops the save; empty in the other cases.
    const char* segnalazione;
};

class ChiusuraPannello : public ModificaTest, public ::testing::WithParamInterface<CasoChiusura> {};

TEST_P(ChiusuraPannello, DomandaESalvataggio)
{
    const CasoChiusura& c = GetParam();
    RegistratoreFinestra finestra;
    // Has to be set before the panel closes, since the question is answered from this list.
    finestra.risposte.assign(c.risposte.begin(), c.risposte.end());
    const QByteArray prima = leggo(fileMappa());
    c.modifica(*this);
    // A copy of the edited table, taken before closing, against which the Resta cases are
    // compared.
    const auto modificato = TabellaDiagnosi;
    QString segnalazione;
    EXPECT_EQ(ChiudoPannelloCalibrazione(AlimentazioneLPG, &segnalazione), c.atteso) << c.nome;
    EXPECT_EQ(finestra.messaggi.size(), c.domanda ? 1u : 0u) << c.nome;
    if (c.domanda) {
        EXPECT_EQ(finestra.messaggi[0].testo, "Do you want to keep the changes made?");
        EXPECT_EQ(finestra.messaggi[0].stile, 35);
    }
    // Compares the file's bytes, so a write would show even if the return value did not tell of
    // it. DiagnosiModificata must agree: it is set by a save and not by the edits.
    EXPECT_EQ(leggo(fileMappa()) != prima, c.scritto) << c.nome;
    EXPECT_EQ(DiagnosiModificata, c.scritto) << c.nome;
    EXPECT_EQ(segnalazione, QString::fromLatin1(c.segnalazione)) << c.nome;
    if (c.atteso == EsitoChiusuraPannello::Resta) { // the edits stay for correction
        EXPECT_EQ(TabellaDiagnosi[0].Tarature[N1].Valore, modificato[0].Tarature[N1].Valore) << c.nome;
    }
    // After No the tables must equal the values read from the file, so a second look finds no
    // change and closing again would not ask.
    if (c.risposte == std::vector<int>{EsitoNo}) {
        EXPECT_FALSE(ControlloCambiamenti()) << c.nome;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Casi, ChiusuraPannello,
    ::testing::Values(
        CasoChiusura{"nothing changed", [](ModificaTest&) {}, {}, EsitoChiusuraPannello::Chiuso, false, false, ""},
        CasoChiusura{"yes saves",
                     [](ModificaTest& t) { t.voce("P1105").Tarature[N1].Valore = "      25"; },
                     {EsitoSi}, EsitoChiusuraPannello::Chiuso, true, true, ""},
        CasoChiusura{"no reverts",
                     [](ModificaTest& t) {
                         // Touches a calibration, an enable flag and an additional parameter, so
                         // the revert is checked on three kinds of value.
                         t.voce("P1105").Tarature[N1].Valore = "      25";
                         t.voce("P1130").Abilitazione.Valore = 1;
                         ParametriAggiuntivi[23].Valore = 50;
                     },
                     {EsitoNo}, EsitoChiusuraPannello::Chiuso, true, false, ""},
        CasoChiusura{"cancel stays",
                     [](ModificaTest& t) { t.voce("P1105").Tarature[N1].Valore = "      25"; },
                     {EsitoAnnulla}, EsitoChiusuraPannello::Resta, true, false, ""},
        CasoChiusura{"a failed check stays",
                     [](ModificaTest& t) {
                         // N1 is valid here and only parameter 19 is out of range. The save is
                         // refused as a whole: nothing is written, the message names the
                         // parameter, and the valid edit stays in the table.
                         t.voce("P1105").Tarature[N1].Valore = "      25";
                         ParametriAggiuntivi[19].Valore = 20000;
                     },
                     {EsitoSi}, EsitoChiusuraPannello::Resta, true, false, "Values out of range: (Minimum MAP voltage)"}));

} // namespace
} // namespace gasecu::test
