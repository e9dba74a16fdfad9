// The lambda-probe page through the whole program: what it reads and shows,
// what its option clicks write, and how it is left.
#include "lambda_fixture.h"
#include "link/core/prova.h"

#include "diagnostics/diagnosis_table.h"
#include "pages/lambda/lambda_continuations.h"
#include "params/records.h"

#include <QCheckBox>

namespace gasecu::test {
namespace {

using namespace lambda;

bool Scelta(T_Lambda* p, int sonda)
{
    return p->AbilSensPrecat[std::size_t(sonda)][0]->isChecked() || p->AbilSensPrecat[std::size_t(sonda)][1]->isChecked();
}

TEST_F(PaginaLambda, ApreLeggeEntrambeLeSondeEMostraSenzaScrivere)
{
    apro();
    if (HasFatalFailure())
        return;
    EXPECT_EQ(CodicePagina, 14);
    EXPECT_EQ(VistaLambda(), static_cast<VistaSondaLambda*>(pagina)) << "the wiring hands it the live block";
    const auto r = richieste();
    ASSERT_GE(r.size(), 2u);
    EXPECT_EQ(r[0], (Bytes{0x21, 0xBA, 0x00}));
    EXPECT_EQ(r[1], (Bytes{0x21, 0xBA, 0x01}));
    EXPECT_TRUE(scrittureBA().empty()) << "showing the values read writes nothing";
    EXPECT_EQ(SogliaSup(1).Valore, 480);
    EXPECT_EQ(OpzioniSonda(1).ValoreLetto, 1);
    // probe 1 shown: enabled, its values right-aligned in 8 characters
    EXPECT_TRUE(pagina->AbilSensPrecat[0][1]->isChecked());
    EXPECT_EQ(pagina->SogliaLH->text(), QStringLiteral("     500"));
    EXPECT_EQ(pagina->LambdaM[0]->text(), QStringLiteral("     100"));
    EXPECT_FALSE(pagina->BoxS[4]->isVisible()) << "the other probe's frames are hidden";
    EXPECT_TRUE(pagina->BoxLambda->isVisibleTo(pagina));
    EXPECT_FALSE(pagina->BoxInfLambda->isVisibleTo(pagina)) << "the limits are the RVM edition's";
    EXPECT_TRUE(pagina->BoxS[2]->isVisibleTo(pagina));
    EXPECT_FALSE(pagina->BoxS[2]->isEnabled()) << "emulation is locked outside the RVM edition";
    // then the live block and the status block are polled
    loop.advance(1500);
    const auto dopo = richieste();
    EXPECT_GE(std::count(dopo.begin(), dopo.end(), Bytes{0x21, 0xA1}), 2);
    EXPECT_GE(std::count(dopo.begin(), dopo.end(), Bytes{0x21, 0xA7}), 2);
    EXPECT_FALSE(pagina->DatiTarLambda[0]->text().isEmpty()) << "the speed readout follows the live block";

    // Showing probe 2 keeps which buttons may be chosen.
    pagina->Sonda[1]->click();
    EXPECT_EQ(SondaPaginaLambda, 1);
    EXPECT_EQ(pagina->SogliaLH->text(), QStringLiteral("     480"));
    EXPECT_TRUE(pagina->OpzioniPre[1][T_Lambda::CorrTens][1]->isChecked());
    EXPECT_TRUE(pagina->Sonda[0]->isEnabled());
    EXPECT_EQ(pagina->GraficoLambda->yAxis->label(), NomeCanale(can::Lambda2) + QStringLiteral(" [mV]"))
        << "the chart is the probe shown, in its unit";
    EXPECT_EQ(pagina->GraficoLambda->graph(0)->name(), pagina->GraficoLambda->yAxis->label()) << "and its legend";
    pagina->Sonda[0]->click();
    EXPECT_EQ(pagina->GraficoLambda->yAxis->label(), NomeCanale(can::Lambda1) + QStringLiteral(" [mV]"));
}

TEST_F(PaginaLambda, SenzaSondeSupportateNonMandaNullaDiVecchio)
{
    avvioProgramma();
    if (HasFatalFailure())
        return;
    ConfigurazioneCentralina.Lambda1 = false;
    ConfigurazioneCentralina.Lambda2 = false;
    // an entry another page left in the queue must not go out
    prova::CodaScrittura().Messaggio[0] = Bytes{0x3B, 0xC8, 1, 2};
    prova::CodaScrittura().Codice[0] = 522;
    // the menu offers no probe page for such an ECU: the page is opened directly
    apro(false);
    if (HasFatalFailure())
        return;
    loop.advance(1000);
    for (const Bytes& b : richieste())
        EXPECT_NE(b.at(0), 0x3B);
    EXPECT_TRUE(pagina->isEnabled());
}

// "Sonda invertita" on PRECAT2 writes both blocks with the current values, state 251.
TEST_F(PaginaLambda, OpzioneScriveEntrambiIBlocchi)
{
    apro();
    if (HasFatalFailure())
        return;
    pagina->Sonda[1]->click();
    pagina->OpzioniPre[1][T_Lambda::DirInv][1]->click();
    EXPECT_EQ(OpzioniSonda(1).Valore, 0x09);
    ASSERT_TRUE(loop.runUntil([this] { return scrittureBA().size() == 2 && fermo(); }, 4000));
    const auto w = scrittureBA();
    EXPECT_EQ(w[0], (Bytes{0x3B, 0xBA, 0x00, 0x30, 0x11, 0x22, 0x00, 100, 0, 0x84, 0x03, 0x90, 0x01, 0xF4, 0x01}));
    EXPECT_EQ(w[1][2], 0x01);
    EXPECT_EQ(w[1][6], 0x09);
    EXPECT_FALSE(chiusa());
    EXPECT_TRUE(pagina->isEnabled());

    // Disabling PRECAT1 clears its bit in both blocks.
    pagina->Sonda[0]->click();
    memoria.scritture.clear();
    pagina->AbilSensPrecat[0][0]->click();
    ASSERT_TRUE(loop.runUntil([this] { return scrittureBA().size() == 2 && fermo(); }, 4000));
    EXPECT_EQ(scrittureBA()[0][3], 0x20);
    EXPECT_EQ(scrittureBA()[1][3], 0x20);
    EXPECT_FALSE(pagina->BoxLambda->isVisibleTo(pagina));
    EXPECT_FALSE(pagina->BoxS[0]->isVisibleTo(pagina));
    // an enable click on the probe not shown changes nothing
    memoria.scritture.clear();
    pagina->AbilSensPrecat[1][0]->click();
    loop.advance(500);
    EXPECT_TRUE(scrittureBA().empty());
    EXPECT_TRUE(Abilitata(1));
}

// A click on the radio button already chosen changes nothing and writes
// nothing: an option, the enabling; the other choice of each still writes.
TEST_F(PaginaLambda, UnClicSullaSceltaGiaFattaNonScrive)
{
    apro();
    if (HasFatalFailure())
        return;
    for (int p = 0; p < 2; ++p) {
        SCOPED_TRACE(::testing::Message() << "probe " << p + 1);
        pagina->Sonda[std::size_t(p)]->click();
        memoria.scritture.clear();
        const int opzioni = int(OpzioniSonda(p).Valore);
        ASSERT_TRUE(pagina->AbilSensPrecat[std::size_t(p)][1]->isChecked());
        pagina->AbilSensPrecat[std::size_t(p)][1]->click();
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i < 2; ++i) {
                QRadioButton* r = pagina->OpzioniPre[std::size_t(p)][std::size_t(k)][std::size_t(i)];
                if (r->isChecked() && r->isEnabled())
                    r->click();
            }
        loop.advance(1000);
        EXPECT_TRUE(scrittureBA().empty()) << richiesteDi(0, {0x3B});
        EXPECT_EQ(int(OpzioniSonda(p).Valore), opzioni);
        EXPECT_TRUE(Abilitata(p));
    }
    // the other choice is a change: both blocks go
    pagina->OpzioniPre[1][T_Lambda::DirInv][1]->click();
    ASSERT_TRUE(loop.runUntil([this] { return scrittureBA().size() == 2 && fermo(); }, 4000));
}

TEST_F(PaginaLambda, CaselleValoriFiltranoERifiutanoCioCheNonEntraInDueByte)
{
    avvioProgramma();
    if (HasFatalFailure())
        return;
    FlagEdizione.RVM = true; // the limits are the RVM edition's
    apro();
    if (HasFatalFailure())
        return;
    CampoValore* b = pagina->SogliaLH;
    b->setFocus();
    b->clear();
    QTest::keyClicks(b, QStringLiteral("12a-"));
    EXPECT_EQ(b->text(), QStringLiteral("12"));
    emit b->lasciato();
    EXPECT_EQ(b->text(), QStringLiteral("      12"));
    EXPECT_EQ(SogliaSup(0).Valore, 12);
    // a space empties the box; leaving it empty keeps the record, shows it again and says why
    const QString perche = LeggoTestoLingua("T_Lambda", "VALORE_NON_VALIDO").arg(pagina->LTarLambda[0]->text().trimmed());
    QTest::keyClick(b, Qt::Key_Space);
    EXPECT_TRUE(b->text().isEmpty());
    rispondo(0);
    emit b->lasciato();
    EXPECT_EQ(SogliaSup(0).Valore, 12);
    EXPECT_EQ(b->text(), QStringLiteral("      12"));
    EXPECT_EQ(domande, QStringList{perche});
    // 70000 would reach the ECU as 4464
    QTest::keyClick(b, Qt::Key_Space);
    QTest::keyClicks(b, QStringLiteral("70000"));
    rispondo(0);
    emit b->lasciato();
    EXPECT_EQ(SogliaSup(0).Valore, 12);
    EXPECT_EQ(b->text(), QStringLiteral("      12"));
    EXPECT_EQ(domande, (QStringList{perche, perche}));
    EXPECT_TRUE(scrittureBA().empty()) << "the boxes write nothing themselves";
}

struct CasoUscita {
    const char* nome;
    bool rvm;
    int modifica;          // 0 LambdaMin of probe 0, 1 its emulation bit, 2 the second shared byte
    std::vector<int> risposte;
    bool domanda;
    bool chiusa;
    int scrittura;          // -1 none, 0 current values, 1 values as read
};

class UscitaLambda : public PaginaLambda, public ::testing::WithParamInterface<CasoUscita> {};

TEST_P(UscitaLambda, DomandaEScritture)
{
    const CasoUscita& k = GetParam();
    apro();
    if (HasFatalFailure())
        return;
    FlagEdizione.RVM = k.rvm;
    if (k.modifica == 1)
        OpzioniSonda(0).Valore = 0x04;
    else if (k.modifica == 2)
        ComuneB().Valore = 0x55;
    else
        LambdaMin(0).Valore = -100;
    if (!k.risposte.empty())
        rispondo(k.risposte);
    QTest::keyClick(pagina, Qt::Key_Escape);
    loop.runUntil([this] { return chiusa() || (fermo() && risposte.empty()); }, 4000);
    loop.runUntil([this] { return chiusa(); }, 3000);
    EXPECT_EQ(!domande.isEmpty(), k.domanda);
    if (k.domanda) {
        EXPECT_EQ(domande.front(), segnalazione("SEGNALAZIONE_55"));
    }
    EXPECT_EQ(chiusa(), k.chiusa);
    const auto w = scrittureBA();
    if (k.scrittura == -1) {
        EXPECT_TRUE(w.empty());
    } else {
        ASSERT_EQ(w.size(), 2u);
        // LambdaMin of probe 0: bytes 7-8 after the service and local id
        const Bytes atteso = k.scrittura == 0 ? Bytes{0x9C, 0xFF} : Bytes{100, 0};
        EXPECT_EQ(Bytes(w[0].begin() + 7, w[0].begin() + 9), atteso);
    }
    if (k.scrittura == 0) {
        EXPECT_EQ(record(261), -100);
        EXPECT_EQ(record(163), 0x30);
        EXPECT_EQ(record(270), 480);
        EXPECT_EQ(record(162), 7) << "records 162 and 164 are not the page's to write";
        EXPECT_EQ(record(164), 9);
    } else {
        EXPECT_EQ(record(261), 0) << "the map image is not touched";
    }
    if (!k.chiusa && k.modifica == 0) {
        EXPECT_EQ(LambdaMin(0).Valore, -100) << "cancel keeps the values as edited";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Casi, UscitaLambda,
    ::testing::Values(CasoUscita{"emulazione_fuori_RVM", false, 1, {}, false, true, -1},
                      CasoUscita{"emulazione_RVM", true, 1, {Annulla}, true, false, -1},
                      CasoUscita{"secondo_byte_comune", false, 2, {}, false, true, -1},
                      CasoUscita{"annulla", false, 0, {Annulla}, true, false, -1},
                      CasoUscita{"no_riscrive_i_letti", false, 0, {No}, true, true, 1},
                      CasoUscita{"si_salva_e_scrive", false, 0, {Si}, true, true, 0}),
    [](const auto& i) { return std::string(i.param.nome); });

TEST_F(PaginaLambda, SalvataggioFallitoLasciaLaPaginaApertaSenzaScrivere)
{
    apro();
    if (HasFatalFailure())
        return;
    LambdaMin(0).Valore = 222;
    // a map image cut short is refused whole
    QByteArray corto(8 * 100 + 3, '0');
    ASSERT_TRUE(writeFileWhole(PercorsoImmagineMappa(), corto));
    rispondo({Si, 0});
    QTest::keyClick(pagina, Qt::Key_Escape);
    loop.runUntil([this] { return risposte.empty(); }, 3000);
    loop.advance(1000);
    EXPECT_FALSE(chiusa());
    EXPECT_TRUE(scrittureBA().empty());
    ASSERT_EQ(domande.size(), 2);
    EXPECT_EQ(domande[1], LeggoTestoLingua("T_Lambda", "ERRORE_MAPPA"));
    EXPECT_EQ(LambdaMin(0).ValoreLetto, 100);
}

TEST_F(PaginaLambda, ProceduraGuidataAvantiMostraLaSecondaSondaPoiEsce)
{
    avvioProgramma();
    if (HasFatalFailure())
        return;
    passoGuidato();
    // the map image has probe 1 in use as well
    ASSERT_TRUE(ScrivoRecordMappa(PercorsoImmagineMappa(), 163, QByteArray("000048")));
    apro();
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(pagina->AvantiTar->isVisible());
    EXPECT_FALSE(pagina->Esci->isVisible());
    // the enabled probe chosen at load waits for the ECU's block: the reads go first
    ASSERT_GE(richieste().size(), 2u);
    EXPECT_EQ(richieste()[0], (Bytes{0x21, 0xBA, 0x00}));
    EXPECT_EQ(richieste()[1], (Bytes{0x21, 0xBA, 0x01}));
    memoria.scritture.clear();
    pagina->Sonda[0]->setFocus(Qt::TabFocusReason);
    QTest::keyClick(pagina, Qt::Key_PageUp);
    EXPECT_EQ(SondaPaginaLambda, 1) << "forward shows probe 2 first";
    EXPECT_EQ(pagina->window()->focusWidget(), pagina->Sonda[1]) << "the keys follow the chosen probe: one mark";
    EXPECT_FALSE(chiusa());
    QTest::keyClick(pagina, Qt::Key_PageUp);
    ASSERT_TRUE(loop.runUntil([this] { return chiusa(); }, 4000)) << "a second forward leaves the page";
    EXPECT_EQ(scrittureBA().size(), 2u);
    EXPECT_EQ(StatoProceduraGuidata.PassoCorrente, 5);
}

TEST_F(PaginaLambda, SoloLaSecondaSondaUnaSolaLettura)
{
    avvioProgramma();
    if (HasFatalFailure())
        return;
    ConfigurazioneCentralina.Lambda1 = false;
    apro();
    if (HasFatalFailure())
        return;
    const auto r = richieste();
    EXPECT_EQ(std::count(r.begin(), r.end(), Bytes{0x21, 0xBA, 0x00}), 0);
    EXPECT_EQ(std::count(r.begin(), r.end(), Bytes{0x21, 0xBA, 0x01}), 1);
    EXPECT_FALSE(pagina->Sonda[0]->isEnabled()) << "a probe the ECU type lacks cannot be chosen";
    EXPECT_FALSE(pagina->AbilSensLambda[0]->isEnabled());
    EXPECT_TRUE(pagina->Sonda[1]->isEnabled());
}

// A changed probe whose diagnosis is on in the map: the other question, and
// on Yes the diagnosis goes off in the map image with the values saved.
TEST_F(PaginaLambda, DiagnosiAttivaChiedeESpegneLaDiagnosi)
{
    apro();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(ScrivoRecordMappa(PercorsoImmagineMappa(), 481, QByteArray("000040")));
    ASSERT_TRUE(ScrivoRecordMappa(PercorsoImmagineMappa(), 481, QByteArray("000008")));
    const VoceDiagnosi prima = TabellaDiagnosi[3];
    TabellaDiagnosi[3].Previsto = true;
    TabellaDiagnosi[3].VersioneMinima = 0;
    struct Ripristino {
        VoceDiagnosi v;
        ~Ripristino() { TabellaDiagnosi[3] = v; }
    } ripristino{prima};
    LambdaMin(0).Valore = 123;
    rispondo({Si});
    QTest::keyClick(pagina, Qt::Key_Escape);
    ASSERT_TRUE(loop.runUntil([this] { return chiusa(); }, 4000));
    ASSERT_FALSE(domande.isEmpty());
    EXPECT_EQ(domande.front(), segnalazione("SEGNALAZIONE_85"));
    EXPECT_EQ(record(481), 0);
    EXPECT_EQ(record(261), 123);
    EXPECT_EQ(scrittureBA().size(), 2u);
}

// Guided set-up, probe 1 fitted but its use not chosen: leaving forward is
// refused with probe 1 shown; back leaves without saving or writing.
TEST_F(PaginaLambda, ProceduraGuidataSceltaObbligatoriaEIndietro)
{
    memoria.impostoBlocco(0xBA, 0, BloccoSonda(0, 0x00, 0x11, 0x22, 0x00, {100, 900, 400, 500}));
    memoria.impostoBlocco(0xBA, 1, BloccoSonda(1, 0x00, 0x11, 0x22, 0x01, {150, 850, 420, 480}));
    avvioProgramma();
    if (HasFatalFailure())
        return;
    passoGuidato();
    apro();
    if (HasFatalFailure())
        return;
    EXPECT_FALSE(Scelta(pagina, 0)) << "neither choice is made for the fitter";
    EXPECT_FALSE(pagina->BoxS[0]->isVisibleTo(pagina));
    QTest::keyClick(pagina, Qt::Key_PageUp);
    ASSERT_EQ(SondaPaginaLambda, 1);
    QTest::keyClick(pagina, Qt::Key_PageUp);
    loop.advance(500);
    EXPECT_FALSE(chiusa());
    EXPECT_EQ(SondaPaginaLambda, 0) << "the probe to choose for is shown";
    EXPECT_EQ(StatoProceduraGuidata.PassoCorrente, 4);
    EXPECT_TRUE(scrittureBA().empty());
    EXPECT_EQ(record(163), 0);
    QTest::keyClick(pagina, Qt::Key_PageDown);
    ASSERT_TRUE(loop.runUntil([this] { return chiusa(); }, 2000));
    EXPECT_EQ(StatoProceduraGuidata.PassoCorrente, 3);
    EXPECT_TRUE(scrittureBA().empty());
}

// The diagnosis boxes stay hidden and locked whatever the page shows; a clear
// the diagnostic table does not allow puts back the code's default, and the box
// touches neither the block, the change test nor the map image.
TEST_F(PaginaLambda, CaselleDiagnosiNascosteEProtette)
{
    apro();
    if (HasFatalFailure())
        return;
    auto nascoste = [this] {
        for (QCheckBox* c : pagina->AbilDiagnosi)
            if (c->isVisibleTo(pagina) || !c->testAttribute(Qt::WA_ForceDisabled))
                return false;
        return true;
    };
    EXPECT_TRUE(nascoste());
    pagina->Sonda[1]->click();
    pagina->AbilSensPrecat[1][0]->click();
    ASSERT_TRUE(loop.runUntil([this] { return scrittureBA().size() == 2 && fermo(); }, 4000));
    pagina->AbilSensPrecat[1][1]->click();
    ASSERT_TRUE(loop.runUntil([this] { return scrittureBA().size() == 4 && fermo(); }, 4000));
    pagina->Sonda[0]->click();
    EXPECT_TRUE(nascoste()) << "neither probe selection nor enable clicks offer them";

    struct Caso {
        int sonda;
        bool modificabile, predefinito, rvm;
    };
    const std::array<VoceDiagnosi, 2> prima{TabellaDiagnosi[3], TabellaDiagnosi[5]};
    struct Ripristino {
        std::array<VoceDiagnosi, 2> v;
        ~Ripristino()
        {
            TabellaDiagnosi[3] = v[0];
            TabellaDiagnosi[5] = v[1];
        }
    } ripristino{prima};
    ASSERT_TRUE(ScrivoRecordMappa(PercorsoImmagineMappa(), 481, QByteArray("000040")));
    memoria.scritture.clear();
    for (const Caso& k : {Caso{0, true, true, false}, Caso{0, false, true, false}, Caso{1, false, true, true},
                          Caso{1, false, false, false}}) {
        SCOPED_TRACE(testing::Message() << "probe " << k.sonda << " modifiable " << k.modificabile << " rvm " << k.rvm);
        FlagEdizione.RVM = k.rvm;
        VoceDiagnosi& v = TabellaDiagnosi[std::size_t(k.sonda == 0 ? 3 : 5)];
        v.Modificabile = k.modificabile;
        v.Abilitato = k.predefinito;
        pagina->Sonda[std::size_t(k.sonda)]->click();
        EXPECT_TRUE(nascoste());
        QCheckBox* c = pagina->AbilDiagnosi[std::size_t(k.sonda)];
        // as a design that offered the box would have it
        c->setChecked(true);
        c->setEnabled(true);
        c->click();
        if (k.modificabile) {
            EXPECT_FALSE(c->isChecked());
            EXPECT_FALSE(c->testAttribute(Qt::WA_ForceDisabled));
        } else {
            EXPECT_EQ(c->isChecked(), k.predefinito) << "back to the code's default";
            EXPECT_EQ(!c->testAttribute(Qt::WA_ForceDisabled), k.rvm) << "only the RVM edition may try again";
        }
        // a box that is locked, or that is set rather than cleared, is left as it is
        c->setEnabled(true);
        c->setChecked(false);
        c->click();
        EXPECT_TRUE(c->isChecked());
        c->setEnabled(false);
        c->setChecked(false);
        c->click();
        EXPECT_FALSE(c->isChecked());
    }
    loop.advance(500);
    EXPECT_TRUE(scrittureBA().empty()) << "the boxes write nothing to the ECU";
    EXPECT_FALSE(ControlloModificheLambda(0, true));
    EXPECT_FALSE(ControlloModificheLambda(1, true));
    QTest::keyClick(pagina, Qt::Key_Escape);
    ASSERT_TRUE(loop.runUntil([this] { return chiusa(); }, 2000)) << "nothing changed: the page closes at once";
    EXPECT_TRUE(domande.isEmpty());
    EXPECT_EQ(record(481), 40) << "the map image's diagnosis is not the boxes' to change";
}

// Working on a map file: the page shows the map image, reads and writes nothing,
// and Yes saves and closes at once instead of waiting for an acknowledgement.
TEST_F(PaginaLambda, InModoFileSalvaEChiudeSenzaLeggereNeScrivere)
{
    avvioProgramma();
    if (HasFatalFailure())
        return;
    std::vector<std::uint16_t> parole(4000, 0);
    parole[163 - 1] = 0x10;
    parole[261 - 1] = 123;
    parole[264 - 1] = 456;
    ASSERT_TRUE(writeFileWhole(PercorsoImmagineMappa(), CreoImmagineMappa(parole)));
    ModoFile = true;
    struct Ripristino {
        ~Ripristino() { ModoFile = false; }
    } ripristino;
    ecu->requests.clear();
    RegistroPagine::istanza().mostro(Pagina::T_Lambda);
    RegistroPagine::istanza().scarico(Pagina::SeqFasato);
    pagina = qobject_cast<T_Lambda*>(RegistroPagine::istanza().pagina(Pagina::T_Lambda));
    ASSERT_NE(pagina, nullptr);
    loop.advance(1000);
    EXPECT_TRUE(pagina->isEnabled());
    for (const Bytes& b : richieste())
        EXPECT_NE(b, (Bytes{0x21, 0xBA, 0x00})) << "no read without the ECU";
    EXPECT_EQ(pagina->LambdaM[0]->text(), QStringLiteral("     123")) << "the page shows the map image";
    EXPECT_EQ(pagina->SogliaLH->text(), QStringLiteral("     456"));
    pagina->OpzioniPre[0][T_Lambda::DirInv][1]->click();
    EXPECT_EQ(OpzioniSonda(0).Valore, 0x08);
    rispondo({Si});
    QTest::keyClick(pagina, Qt::Key_Escape);
    EXPECT_TRUE(chiusa()) << "nothing to wait for: the save closes the page";
    EXPECT_EQ(record(260), 8);
    loop.advance(1000);
    EXPECT_TRUE(scrittureBA().empty());
    EXPECT_TRUE(prova::RichiestaSingola().Messaggio.empty()) << "no write left for a later session";

    // A map image cut short before the probe records is refused whole.
    parole.resize(200);
    parole[163 - 1] = 0;
    ASSERT_TRUE(writeFileWhole(PercorsoImmagineMappa(), CreoImmagineMappa(parole)));
    AbilitazioneSonde().Valore = AbilitazioneSonde().ValoreLetto = 0x30;
    RegistroPagine::istanza().mostro(Pagina::T_Lambda);
    RegistroPagine::istanza().scarico(Pagina::SeqFasato);
    pagina = qobject_cast<T_Lambda*>(RegistroPagine::istanza().pagina(Pagina::T_Lambda));
    ASSERT_NE(pagina, nullptr);
    EXPECT_EQ(AbilitazioneSonde().Valore, 0x30) << "not half-read";
    EXPECT_TRUE(pagina->AbilSensPrecat[0][1]->isChecked());
}

// The ECU refuses the probe read: the page is usable on the map image's values,
// and the fitter's own enable click still sends the block.
TEST_F(PaginaLambda, LetturaRifiutataLaSceltaDelTecnicoScriveComunque)
{
    avvioProgramma();
    if (HasFatalFailure())
        return;
    std::vector<std::uint16_t> parole(4000, 0);
    parole[163 - 1] = 0x30;
    parole[261 - 1] = 77;
    ASSERT_TRUE(writeFileWhole(PercorsoImmagineMappa(), CreoImmagineMappa(parole)));
    home = RegistroPagine::istanza().pagina(Pagina::SeqFasato);
    ASSERT_NE(home, nullptr);
    ASSERT_TRUE(loop.runUntil([] { return fermo(); }, 4000));
    memoria.scritture.clear();
    ecu->requests.clear();
    ecu->queueFault(sim::Fault(sim::Fault::Negative, 0x22));
    QTest::keyClick(home, Qt::Key_F11, Qt::ShiftModifier);
    pagina = qobject_cast<T_Lambda*>(RegistroPagine::istanza().pagina(Pagina::T_Lambda));
    ASSERT_NE(pagina, nullptr);
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && pagina->isEnabled() && pagina->Esci->isEnabled(); }, 6000));
    ASSERT_FALSE(richieste().empty());
    EXPECT_EQ(richieste()[0], (Bytes{0x21, 0xBA, 0x00}));
    EXPECT_EQ(LambdaMin(0).Valore, 77) << "the map image's values stay";
    EXPECT_TRUE(scrittureBA().empty());
    pagina->AbilSensPrecat[0][0]->click();
    ASSERT_TRUE(loop.runUntil([this] { return scrittureBA().size() == 2 && fermo(); }, 4000));
    EXPECT_EQ(scrittureBA()[0][3], 0x20);
    EXPECT_EQ(scrittureBA()[0][7], 77);
}

} // namespace
} // namespace gasecu::test
