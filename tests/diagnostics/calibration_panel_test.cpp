// The panel's rules without its widgets: check marks, Defaults, All-off, the
// free parameters and the advanced view of one code.
#include "calibration_fixture.h"
#include "diagnostics/calibration_panel.h"
#include "shell/host_recorder.h"
#include "shell/language.h"

namespace gasecu::test {
namespace {

class PannelloTest : public CalibrazioneTest {
protected:
    void apro(const char* edizione)
    {
        LeggoEdizione(QString::fromLatin1(edizione));
        creoDatabaseDiagnostica();
        // With the sensor tables emptied or dropped, no row in them can supply values, and the
        // load asserted below must still succeed.
        creoDatabaseSensori("DELETE FROM MAP; DELETE FROM MAP_TAP; DELETE FROM P1_TGAS; DROP TABLE TEMPERATURA_ACQUA;");
        // P1105 and P1130 on, four cylinders; P1130 off in the reference copy.
        scrivo(fileMappa(), immagine({{481, 0x0009}, {162, 1}, {163, 0x31}, {164, 0x23}, {167, 4}, {513, 33},
                                      {539, 3}, {918, 5}, {929, 250}}));
        // Written before PrendoDatiFile, which would otherwise make the reference from the map and
        // leave P1130 on in both. 0x0009 has bits 0 and 3 set, 0x0001 only bit 0.
        scrivo(fileRiferimento(), immagine({{481, 0x0001}}));
        ASSERT_TRUE(InizializzoTabellaDiagnosi());
        ASSERT_TRUE(PrendoDatiFile().ok);
    }

public:
    VoceDiagnosi& voce(const char* codice) { return TabellaDiagnosi[std::size_t(PuntatoreDiagnosi(codice))]; }
};

// spunto is the tick asked for and segno the tick left showing. valore is not used in rows with a
// message, as there the enable must keep its earlier value.
struct CasoSpunta {
    const char* nome;
    const char* edizione;
    int versioneSoftware;
    bool modificabile;
    std::uint8_t riferimento;
    bool spunto;
    bool segno, ripristinato;
    std::uint8_t valore;
    bool predefiniti; // N1 back to its default text
    bool messaggio;
};

class Spunte : public PannelloTest, public ::testing::WithParamInterface<CasoSpunta> {};

// Ticking writes the defaults only when the code is off in the reference and the edition is not
// RVM. Ticking a code that is not modifiable puts it back to its reference state, while unticking
// is allowed even then. A version below the minimum refuses both ways and shows a message.
TEST_P(Spunte, RegoleDelSegno)
{
    const CasoSpunta& c = GetParam();
    apro(c.edizione);
    // Has to exist before ApplicoSpunta is called, so that the message it shows is recorded in
    // messaggi.
    RegistratoreFinestra finestra;
    VoceDiagnosi& v = voce("P1130"); // N1 read as 20 from the map
    // 33 differs from the default 20, so the text afterwards tells whether the defaults were
    // written.
    v.Tarature[N1].Valore = "      33";
    v.VersioneMinima = 4;
    v.Modificabile = c.modificabile;
    v.Abilitazione.ValoreRiferimento = c.riferimento;
    // The code starts in the state opposite to the tick asked for, so every case is a real change.
    v.Abilitazione.Valore = c.spunto ? 0 : 1;
    const std::uint8_t prima = v.Abilitazione.Valore;
    const EsitoSpunta e = ApplicoSpunta(PuntatoreDiagnosi("P1130"), c.spunto, c.versioneSoftware);
    EXPECT_EQ(e.spuntato, c.segno) << c.nome;
    EXPECT_EQ(e.ripristinato, c.ripristinato) << c.nome;
    EXPECT_EQ(v.Abilitazione.Valore, c.messaggio ? prima : c.valore) << c.nome;
    EXPECT_EQ(v.Tarature[N1].Valore, c.predefiniti ? "      20" : "      33") << c.nome;
    ASSERT_EQ(finestra.messaggi.size(), c.messaggio ? 1u : 0u) << c.nome;
    if (c.messaggio) {
        EXPECT_EQ(finestra.messaggi[0].testo, "This diagnosis needs ECU software version 004 or later.");
        EXPECT_EQ(finestra.messaggi[0].stile, 64);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Casi, Spunte,
    ::testing::Values(CasoSpunta{"version too low, tick", "", 3, true, 0, true, false, true, 0, false, true},
                      CasoSpunta{"version too low, untick", "", 3, true, 1, false, true, true, 0, false, true},
                      CasoSpunta{"untick", "", 5, false, 1, false, false, false, 0, false, false},
                      CasoSpunta{"tick, off in the ECU", "", 5, true, 0, true, true, false, 1, true, false},
                      CasoSpunta{"tick, off in the ECU, RVM", "RVM", 5, true, 0, true, true, false, 1, false, false},
                      CasoSpunta{"tick, on in the ECU", "", 5, true, 1, true, true, false, 1, false, false},
                      CasoSpunta{"tick, not modifiable, off", "", 5, false, 0, true, false, true, 0, false, false},
                      CasoSpunta{"tick, not modifiable, on", "", 5, false, 1, true, true, true, 1, false, false}));

// RipristinoPredefiniti turns off a code that needs a newer version and keeps its values. A code
// not enabled or not available is turned off too, though P1421 still gets its default N1, and
// P1130 stays on with its default values. DisabilitoTutti changes the enables and leaves the
// values alone.
TEST_F(PannelloTest, PredefinitiETuttiSpenti)
{
    apro("");
    const int versione = 5;
    voce("P1105").VersioneMinima = 6; // too new for this ECU: off, values kept
    voce("P1105").Tarature[N1].Valore = "      33";
    voce("P1421").Abilitazione.Valore = 1; // not enabled for this edition
    voce("P1205").Abilitazione.Valore = 1; // not available on four cylinders
    voce("P1130").Tarature[Q1].Valore = "      99";
    voce("P1201").Buzzer.Valore = 0;
    ParametriAggiuntivi[20].Valore = 1;
    ParametriAggiuntivi[24].Valore = 1;
    RipristinoPredefiniti(versione, AlimentazioneCNG);
    EXPECT_EQ(voce("P1105").Abilitazione.Valore, 0);
    EXPECT_EQ(voce("P1105").Tarature[N1].Valore, "      33");
    EXPECT_EQ(voce("P1421").Abilitazione.Valore, 0);
    EXPECT_EQ(voce("P1421").Tarature[N1].Valore, "      20");
    EXPECT_EQ(voce("P1205").Abilitazione.Valore, 0);
    EXPECT_EQ(voce("P1130").Abilitazione.Valore, 1);
    EXPECT_EQ(voce("P1130").Tarature[Q1].Valore, "      11");
    EXPECT_EQ(voce("P1201").Buzzer.Valore, 1);
    EXPECT_EQ(voce("P1120").Buzzer.Valore, 0);
    EXPECT_EQ(ParametriAggiuntivi[20].Valore, 3700);
    EXPECT_EQ(ParametriAggiuntivi[24].Valore, 200);

    // Differs from the default 3700, so a DisabilitoTutti that wrote defaults would show.
    ParametriAggiuntivi[20].Valore = 5;
    DisabilitoTutti();
    for (const VoceDiagnosi& v : TabellaDiagnosi)
        EXPECT_EQ(v.Abilitazione.Valore, 0) << v.Codice.toStdString();
    EXPECT_EQ(voce("P1130").Tarature[Q1].Valore, "      11");
    EXPECT_EQ(ParametriAggiuntivi[20].Valore, 5);
}

TEST_F(PannelloTest, ElencoECodiciModificabili)
{
    apro("");
    // The list holds indexes into TabellaDiagnosi, and a code the installation rules out, such as
    // P1205 here, is absent.
    const std::vector<int> elenco = CodiciElencati();
    EXPECT_EQ(elenco.front(), 0);
    EXPECT_EQ(std::count(elenco.begin(), elenco.end(), PuntatoreDiagnosi("P1205")), 0);
    EXPECT_EQ(TestoRigaCodice(voce("P1130")), "P1130 - First lambda probe");
    VoceDiagnosi ignota = voce("P1130");
    ignota.Codice = QStringLiteral("P1999");
    EXPECT_EQ(TestoRigaCodice(ignota), "P1999") << "no name: the code alone";
    // every code has its name in each shipped language
    const QString lingua = LinguaCorrente;
    // The names are now read from the shipped files, not from the small text in the test folder;
    // folder and language are both put back before the later checks.
    CartellaProgramma = cartellaDati();
    for (const char* l : {"ENGLISH", "ITALIANO", "ESPANOL"}) {
        LinguaCorrente = QString::fromLatin1(l);
        for (const VoceDiagnosi& v : TabellaDiagnosi) {
            const QString t = TestoRigaCodice(v);
            // 3 is the length of the separator, so a name of no characters fails too.
            EXPECT_TRUE(t.startsWith(v.Codice + QStringLiteral(" - ")) && t.size() > v.Codice.size() + 3)
                << l << " " << t.toStdString();
        }
    }
    LinguaCorrente = lingua;
    CartellaProgramma = cartella;
    EXPECT_EQ(VersioneMinimaDiagnosi, 5);
    EXPECT_FALSE(PannelloModificabile(4));
    EXPECT_TRUE(PannelloModificabile(5));
    // A minimum of -1 lets even version 0 through; with 5, version 5 itself is accepted.
    VersioneMinimaDiagnosi = -1;
    EXPECT_TRUE(PannelloModificabile(0));
}

TEST_F(PannelloTest, ParametriLiberiSoloAbilitatiENonCollegati)
{
    apro("");
    // The sample database links 1, 5, 19, 20, 22, 23, 24 and 33 to codes;
    // 26 and 29 are for the RVM edition only.
    EXPECT_EQ(ParametriLiberi(), (std::vector<int>{13, 14, 15, 21, 25, 27, 28, 30, 31, 32, 34}));
    EXPECT_EQ(TestoIntervallo(-50, 200), "-50 - 200");
    // A column holds 11 rows, so n parameters take n / 11 columns rounded up: 33 fill 3 and 34
    // need a fourth. Cells count from 0, so index 24 = 2 x 11 + 2 is row 2 of column 2.
    const std::pair<int, int> colonne[] = {{0, 0}, {1, 1}, {11, 1}, {12, 2}, {33, 3}, {34, 4}};
    for (const auto& [n, c] : colonne)
        EXPECT_EQ(ColonneParametriLiberi(n), c) << n;
    EXPECT_EQ(CellaParametroLibero(10).colonna, 0);
    EXPECT_EQ(CellaParametroLibero(11).colonna, 1);
    EXPECT_EQ(CellaParametroLibero(11).riga, 0);
    EXPECT_EQ(CellaParametroLibero(24).riga, 2);
}

TEST_F(PannelloTest, AvvisoMentreLaCalibrazioneSalvataDifferisce)
{
    // Replaces the fixture's text file, which has no SEGNALAZIONE1.4. The notice follows
    // DiagnosiModificata and is empty when that is false.
    scrivo(cartella / "ENGLISH.DFG", "[Diagnostica]\nSEGNALAZIONE1.4=Program the map to send the calibration to the ECU.\n");
    DiagnosiModificata = true;
    EXPECT_EQ(TestoAvvisoDiagnosiModificata(), "Program the map to send the calibration to the ECU.");
    DiagnosiModificata = false;
    EXPECT_EQ(TestoAvvisoDiagnosiModificata(), "");
}

// slot lists the parameter number in each of the five places, with -1 for an empty one; visibili
// covers the eight value boxes.
struct CasoVista {
    const char* codice;
    const char* edizione;
    TipoTempoRilevamento tempo;
    const char* testoTempo;
    std::array<int, 5> slot;
    std::array<bool, 8> visibili;
};

class VistaAvanzataTest : public PannelloTest, public ::testing::WithParamInterface<CasoVista> {};

// The edition decides editing, not display: the two P1263 rows expect the same visible fields, but
// these are enabled only under RVM.
TEST_P(VistaAvanzataTest, CampiDelCodice)
{
    const CasoVista& c = GetParam();
    apro(c.edizione);
    const bool rvm = FlagEdizione.RVM;
    // Version 9 is high enough for the codes used here, so a view is returned rather than a
    // message.
    const auto vista = AproVistaAvanzata(PuntatoreDiagnosi(c.codice), 9, AlimentazioneLPG, rvm, QLatin1Char('.'));
    ASSERT_TRUE(vista);
    EXPECT_EQ(vista->tipoTempo, c.tempo) << c.codice;
    EXPECT_EQ(vista->testoTempo, QString::fromLatin1(c.testoTempo)) << c.codice;
    for (std::size_t s = 0; s < 5; ++s) {
        EXPECT_EQ(vista->aggiuntivi[s].parametro, c.slot[s]) << c.codice << " slot " << s;
        EXPECT_EQ(vista->aggiuntivi[s].campo.abilitato, rvm && c.slot[s] > 0) << c.codice;
    }
    for (std::size_t b = 0; b < 8; ++b) {
        EXPECT_EQ(vista->valori[b].visibile, c.visibili[b]) << c.codice << " box " << b;
        EXPECT_EQ(vista->valori[b].abilitato, rvm && c.visibili[b]) << c.codice << " box " << b;
    }
    EXPECT_EQ(vista->annullaVisibile, rvm);
    EXPECT_EQ(vista->opzioniAbilitate, rvm);
}

INSTANTIATE_TEST_SUITE_P(
    Casi, VistaAvanzataTest,
    ::testing::Values(
        // N1 of P1263 is 3 (record 539), parameter 22 is 5 (record 918): 3 x 120 x 5 / 1000.
        CasoVista{"P1263", "RVM", TipoTempoRilevamento::A800Giri, "1.800", {23, 22, -1, -1, -1},
                  {true, true, true, true, false, false, false, false}},
        CasoVista{"P1263", "", TipoTempoRilevamento::A800Giri, "1.800", {23, 22, -1, -1, -1},
                  {true, true, true, true, false, false, false, false}},
        CasoVista{"P1601", "RVM", TipoTempoRilevamento::Nessuno, "", {-1, -1, -1, -1, -1},
                  {true, true, true, true, false, false, false, false}},
        // Parameter 33 is 250 (record 929), N1 read as 0.
        CasoVista{"P2531", "RVM", TipoTempoRilevamento::Campionamento, "0.000", {33, -1, -1, -1, -1},
                  {true, true, true, true, false, false, false, false}},
        // N1 33 with 200 ms sampling; three linked parameters, the limits present.
        CasoVista{"P1105", "", TipoTempoRilevamento::Campionamento, "6.600", {1, 19, 20, -1, -1},
                  {true, true, true, true, true, true, true, true}}));

// The minimum is inclusive: version 11 gets the message and no view, version 12 opens it.
TEST_F(PannelloTest, VistaChiusaSeLaVersioneETroppoBassa)
{
    apro("RVM");
    RegistratoreFinestra finestra;
    voce("P1130").VersioneMinima = 12;
    EXPECT_FALSE(AproVistaAvanzata(PuntatoreDiagnosi("P1130"), 11, AlimentazioneLPG, true, QLatin1Char('.')));
    ASSERT_EQ(finestra.messaggi.size(), 1u);
    EXPECT_EQ(finestra.messaggi[0].testo, "This diagnosis needs ECU software version 012 or later.");
    EXPECT_TRUE(AproVistaAvanzata(PuntatoreDiagnosi("P1130"), 12, AlimentazioneLPG, true, QLatin1Char('.')));
}

TEST_F(PannelloTest, UnParametroNonAbilitatoLasciaLoSlotVuoto)
{
    apro("");
    // The slots keep their places: with parameter 19 off, slot 1 is empty and 20 stays in slot 2.
    ParametriAggiuntivi[19].Abilitato = false;
    const auto vista = AproVistaAvanzata(0, 9, AlimentazioneLPG, false, QLatin1Char(','));
    ASSERT_TRUE(vista);
    EXPECT_EQ(vista->aggiuntivi[0].parametro, 1);
    EXPECT_EQ(vista->aggiuntivi[1].parametro, -1);
    EXPECT_EQ(vista->aggiuntivi[2].parametro, 20);
    // 33 x 200 / 1000 = 6.6 s; the separator passed in, here a comma, takes the place of the
    // point.
    EXPECT_EQ(vista->testoTempo, "6,600");
    EXPECT_EQ(vista->valori[0].suggerimento, "0 - 255");
}

} // namespace
} // namespace gasecu::test
