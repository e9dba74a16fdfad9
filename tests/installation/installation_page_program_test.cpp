// The installation page in the whole program, opened from the home menu,
// against the simulated gas ECU.
#include "tests/support/message_answers.h"
#include "link/core/prova.h"
#include "tests/app/program_fixture.h"
#include "tests/support/short_blocks.h"

#include "live/sample.h"
#include "params/channels.h"
#include "mapfiles/map_image.h"
#include "pages/installation/installation_blocks.h"
#include "pages/installation/installation_page.h"
#include "pages/installation/installation_params.h"
#include "platform/files.h"
#include "shell/conversions.h"
#include "shell/editions.h"
#include "shell/language.h"
#include "shell/menu_state.h"
#include "shell/program.h"
#include "sim/ecu_memory.h"
#include "sim/sim_installation.h"
#include "sim/sim_live.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>

#include <algorithm>
#include <functional>
#include <map>

namespace gasecu::test {
namespace {

using namespace impianto;

void Parola(Bytes& b, std::size_t pos, int v)
{
    b[pos] = std::uint8_t(v & 0xFF);
    b[pos + 1] = std::uint8_t((v >> 8) & 0xFF);
}

class PaginaImpianto : public Programma, public RisposteMessaggi {
protected:
    void apro(const char* edizione = "")
    {
        avvio(modello("QKS"));
        if (HasFatalFailure())
            return;
        LeggoEdizione(QString::fromLatin1(edizione));
        if (HasFatalFailure())
            return;
        if (lingua)
            LinguaCorrente = QString::fromLatin1(lingua); // the start read the settings' own
        memoria.installo(*ecu);
        motore.installo(*ecu);
        sim::StatoImpianto = {};
        // C5: aspirated LPG, MAP sensor from the database, 1600 cm3, four
        // cylinders, P1 sensor 1 with the element of the sample database's
        // TAP table (saturation, offsets, amplification), the flow-meter byte
        // and the coil words.
        c5 = Bytes(35, 0);
        c5[3] = 0x02;
        Parola(c5, 5, 1600);
        c5[7] = 4;
        Parola(c5, 8, 2500);
        Parola(c5, 10, 520);
        Parola(c5, 12, 1331);
        Parola(c5, 14, 96);
        c5[29] = 1;
        if (bloccoC5)
            bloccoC5(c5);
        if (!blocchiVuoti)
            memoria.impostoBlocco(0xC5, c5);
        b4 = Bytes(68, 0);
        for (int i = 0; i < 17; ++i) {
            Parola(b4, std::size_t(2 * i), 600 + 400 * i);
            Parola(b4, std::size_t(34 + 2 * i), 150 + 50 * i);
        }
        if (assiB4)
            assiB4(b4);
        if (!blocchiVuoti)
            memoria.impostoBlocco(0xB4, b4);
        // The injector "Rail Horizon 2 ohm" of the shipped database.
        c6 = Bytes(42, 0);
        Parola(c6, 0, 120);
        Parola(c6, 2, 350);
        Parola(c6, 24, 6500);
        if (bloccoC6)
            bloccoC6(c6);
        if (!blocchiVuoti)
            memoria.impostoBlocco(0xC6, c6);

        QTest::keyClick(home, Qt::Key_F2);
        ASSERT_TRUE(loop.runUntil([] { return fermo() && !ConfigurazioneCentralina.TipoCentralina.isEmpty(); }, 8000));
        // The map keeps the gas-temperature curve of sensor 1 (records 17 to 64).
        for (int i = 0; i < 16; ++i) {
            mappa.try_emplace(17 + i, 250 + 280 * i);
            mappa.try_emplace(33 + i, 380 - 12 * i);
            mappa.try_emplace(49 + i, 1280 - 35 * i);
        }
        std::vector<std::uint16_t> parole(4000, 0);
        for (const auto& [record, valore] : mappa)
            parole[std::size_t(record - 1)] = std::uint16_t(valore);
        ASSERT_TRUE(writeFileWhole(PercorsoImmagineMappa(), CreoImmagineMappa(parole)));
        MappeLette = true;
        memoria.scritture.clear();
        home = RegistroPagine::istanza().pagina(Pagina::SeqFasato);
        ASSERT_NE(home, nullptr);
        if (guidata) {
            StatoProceduraGuidata.ProceduraGuidata = true;
            StatoProceduraGuidata.PassoCorrente = 1;
            RegistroPagine::istanza().mostro(Pagina::T_Impianto);
            RegistroPagine::istanza().scarico(Pagina::SeqFasato);
        } else {
            QTest::keyClick(home, Qt::Key_F1, Qt::ShiftModifier);
        }
        pagina = qobject_cast<T_Impianto*>(RegistroPagine::istanza().pagina(Pagina::T_Impianto));
        ASSERT_NE(pagina, nullptr) << "the home menu opens the installation page";
        ASSERT_TRUE(loop.runUntil([this] { return fermo() && pagina->isEnabled() && IndiceLista(Lista::Lettura) == -1; }, 8000));
    }
    // The map held in `mappa`, with the page's break points, opened as a file
    // off-line: no ECU behind the page. `primaDellaPagina` sets what the page
    // finds as it opens.
    void aproMappaFuoriLinea(const char* edizione = "", const std::function<void()>& primaDellaPagina = {})
    {
        for (int i = 0; i < 17; ++i) {
            mappa[3124 + i] = 600 + 400 * i;
            mappa[3141 + i] = 150 + 50 * i;
        }
        avvio(modello("QKS"));
        if (HasFatalFailure())
            return;
        LeggoEdizione(QString::fromLatin1(edizione));
        std::vector<std::uint16_t> parole(4000, 0);
        for (const auto& [r, v] : mappa)
            parole[std::size_t(r - 1)] = std::uint16_t(v);
        ASSERT_TRUE(writeFileWhole(PercorsoImmagineMappa(), CreoImmagineMappa(parole)));
        ModoFile = true;
        ConfigurazioneCentralina.TipoCentralina = QStringLiteral("QKS");
        if (primaDellaPagina)
            primaDellaPagina();
        RegistroPagine::istanza().mostro(Pagina::T_Impianto);
        RegistroPagine::istanza().scarico(Pagina::SeqFasato);
        pagina = qobject_cast<T_Impianto*>(RegistroPagine::istanza().pagina(Pagina::T_Impianto));
        ASSERT_NE(pagina, nullptr);
    }
    bool guidata = false;
    const char* lingua = nullptr;
    bool blocchiVuoti = false; // the simulated ECU's own blocks, all 0
    std::function<void(Bytes&)> assiB4; // changes the break points the ECU sends
    std::function<void(Bytes&)> bloccoC5; // changes the C5 the ECU sends
    std::function<void(Bytes&)> bloccoC6; // changes the C6 the ECU sends
    std::map<int, int> mappa;           // records of the map image
    static bool fermo()
    {
        return CollegamentoAttivo() && prova::RichiestaSingola().Messaggio.empty() && CodiceRichiesta == -1
            && PossoInviare();
    }
    bool chiusa() { return !RegistroPagine::istanza().caricata(Pagina::T_Impianto); }
    double record(int n) { return LeggoRecordMappa(PercorsoImmagineMappa(), n).value_or(-99999); }
    void scelgo(QComboBox* c, int i)
    {
        c->setCurrentIndex(i);
        emit c->activated(i);
    }
    static QString domanda(const char* chiave) { return LeggoTestoLingua("SEGNALAZIONI", chiave); }

    sim::MemoriaEcu memoria;
    sim::MotoreSimulato motore;
    Bytes c5, b4, c6;
    T_Impianto* pagina = nullptr;
    static constexpr int Si = 0, No = 1, Annulla = 2;
};

TEST_F(PaginaImpianto, IlMenuApreLaPaginaCheLeggeIBlocchiELiMostra)
{
    apro();
    if (HasFatalFailure())
        return;
    EXPECT_EQ(CodicePagina, 10);
    EXPECT_FALSE(RegistroPagine::istanza().caricata(Pagina::SeqFasato));
    EXPECT_EQ(motore.comandiCommutazione, std::vector<std::uint8_t>{0}) << "the read list ends with the calibration mode";
    EXPECT_TRUE(memoria.scritture.empty());
    EXPECT_EQ(pagina->NCilindri->currentText(), "4");
    EXPECT_EQ(pagina->Cilindrata->text(), "1600");
    EXPECT_EQ(pagina->TurboAsp->currentIndex(), 0);
    EXPECT_EQ(pagina->ListaSensMAP->currentIndex(), 0);
    EXPECT_EQ(pagina->ListaIniettori->currentText(), "Rail Horizon 2 ohm");
    EXPECT_EQ(pagina->SensoriP1TGAS->currentData().toInt(), 1);
    EXPECT_EQ(pagina->GPLMetano->text(), LeggoTestoLingua("T_Impianto", "GPLMETANO.0"));
    EXPECT_TRUE(pagina->cmbConfBobine->isVisible()) << "QKS shows its coil rows";
    EXPECT_FALSE(pagina->cmbConfFonica->isVisible());
    EXPECT_TRUE(pagina->Esci->isVisible());
    EXPECT_FALSE(pagina->AvantiTar->isVisible());
    EXPECT_EQ(LimitiGiri()[0].Valore, 800);
    EXPECT_FALSE(VerificoVariazioniImpianto()) << "showing the values read changes none";

    // Leaving without a change closes at once, with no question and no write.
    pagina->Esci->click();
    EXPECT_TRUE(chiusa());
    loop.advance(1000);
    EXPECT_TRUE(memoria.scritture.empty());
}

// Block A6 at every length the ECU may send it, through the program's link
// and the page's decoder: each reading shows the bytes present, the petrol
// pressure and the pump only when the reply holds them whole; the polling goes
// on and nothing is read past the end.
TEST_F(PaginaImpianto, IlBloccoA6AOgniLunghezzaMostraQuelloCheContiene)
{
    apro();
    if (HasFatalFailure())
        return;
    BloccoAccorciato a6(*ecu, 0xA6);
    const int larghezze[] = {LarghezzaCanale(can::P1), LarghezzaCanale(can::MAP), LarghezzaCanale(can::TEMPERATURAH2O), 2, 2};
    OgniLunghezza(a6, loop, [] { return fermo(); }, [&](const Bytes& r, const Bytes& intero) {
        std::size_t p = 5, fine = 4;
        for (int w : larghezze)
            fine += std::size_t(w);
        ASSERT_EQ(intero.size(), fine);
        EXPECT_TRUE(RegistroPagine::istanza().caricata(Pagina::T_Impianto));
        for (int k = 0; k < 5; ++k) {
            const int w = larghezze[k];
            const QString atteso = k >= 3 && p + std::size_t(w) - 1 > r.size() ? TestoMancante
                                                                                : QString::number(CampoPresente(r, p, w));
            EXPECT_EQ(pagina->DatoTar[k]->text(), atteso) << "reading " << k;
            p += std::size_t(w);
        }
    });
}

TEST_F(PaginaImpianto, CilindriCambiatiSiSalvaEScriveICinqueBlocchi)
{
    apro();
    if (HasFatalFailure())
        return;
    scelgo(pagina->NCilindri, 1); // 3 cylinders
    EXPECT_EQ(NumeroCilindri().Valore, 3);
    memoria.scritture.clear();
    rispondo({Si});
    pagina->Esci->click();
    EXPECT_EQ(domande, QStringList{domanda("SEGNALAZIONE_DATI_MOTORE")}) << "the engine data changed: the recompute question";
    ASSERT_TRUE(loop.runUntil([this] { return chiusa(); }, 8000)) << "the last acknowledgement closes the page";
    ASSERT_EQ(memoria.scritture.size(), 5u);
    const std::uint8_t blocchi[] = {0xB4, 0xC5, 0xC6, 0xCC, 0xDB};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(memoria.scritture[i][1], blocchi[i]) << i;
    Bytes atteso = c5;
    atteso[7] = 3;
    EXPECT_EQ(Bytes(memoria.scritture[1].begin() + 2, memoria.scritture[1].end()), atteso);
    // The recompute takes the default rpm break points: the ECU and the map get the same axis.
    const Bytes& scrittoB4 = memoria.scritture[0];
    ASSERT_EQ(scrittoB4.size(), 104u);
    EXPECT_EQ(Bytes(scrittoB4.end() - 34, scrittoB4.end()), Bytes(34, 0xFF));
    for (int i = 0; i < 34; ++i)
        EXPECT_EQ(scrittoB4[std::size_t(2 + 2 * i)] + 256 * scrittoB4[std::size_t(3 + 2 * i)], record(3124 + i)) << i;
    EXPECT_NE(record(3125), 800) << "not the break points read";
    EXPECT_EQ(record(167), 3);
    EXPECT_EQ(record(166), 1600);
    EXPECT_EQ(record(313), 67);
    EXPECT_TRUE(StatoMenu.MappeDaSalvare);
    EXPECT_TRUE(RegistroPagine::istanza().caricata(Pagina::SeqFasato));
}

// A change that is not of the break points sends them back as the ECU sent
// them, not rebuilt from the limits shown (which on this ECU's layout would
// put the centres and a marker in their place).
TEST_F(PaginaImpianto, IPuntiDelleLimitiNonToccateTornanoComeLetti)
{
    apro();
    if (HasFatalFailure())
        return;
    scelgo(pagina->CorvaneSemi, 1);
    memoria.scritture.clear();
    rispondo({Si});
    pagina->Esci->click();
    EXPECT_EQ(domande, QStringList{domanda("SEGNALAZIONE_55")});
    ASSERT_TRUE(loop.runUntil([this] { return chiusa(); }, 8000));
    ASSERT_FALSE(memoria.scritture.empty());
    const Bytes& scrittoB4 = memoria.scritture[0];
    ASSERT_EQ(scrittoB4[1], 0xB4);
    EXPECT_EQ(Bytes(scrittoB4.begin() + 2, scrittoB4.begin() + 70), b4) << "the break points as read";
    for (int i = 0; i < 17; ++i) {
        EXPECT_EQ(record(3124 + i), 600 + 400 * i) << i;
        EXPECT_EQ(record(3141 + i), 150 + 50 * i) << i;
    }
}

// A closing write the ECU does not answer is not lost with the link: once the
// link is up again the same write goes out first, byte for byte, the rest of
// the fitter's saved changes follow, and the page closes as asked.
TEST_F(PaginaImpianto, UnaScritturaSenzaRispostaVaInCentralinaAlRitorno)
{
    apro();
    if (HasFatalFailure())
        return;
    scelgo(pagina->NCilindri, 1);
    memoria.scritture.clear();
    rispondo({Si});
    ecu->queueFault(sim::Fault(sim::Fault::Silence));
    pagina->Esci->click();
    ASSERT_TRUE(loop.runUntil([] { return !CollegamentoAttivo(); }, 8000)) << "the time-out drops the link";
    EXPECT_FALSE(chiusa());
    ASSERT_EQ(memoria.scritture.size(), 1u) << "the write the ECU did not answer";
    const Bytes persa = memoria.scritture[0];
    ASSERT_TRUE(loop.runUntil([this] { return chiusa(); }, 20000)) << "the saved changes go out and the page closes";
    ASSERT_GT(memoria.scritture.size(), 1u);
    EXPECT_EQ(memoria.scritture[1], persa) << "the lost write goes out again first, as it was";
}

// The words asking for a displacement in range go once one is typed, by
// Return or by leaving the box; a refusal stays while the box is still wrong.
TEST_F(PaginaImpianto, LaRichiestaDellaCilindrataSparisceAUnaCilindrataValida)
{
    apro();
    if (HasFatalFailure())
        return;
    finestra->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(finestra.get()));
    const Parametro& cil = CilindrataMotore();
    const QString rifiuto = LeggoTestoLingua("T_Impianto", "SEGNALAZIONE.11")
                                .arg(FormattoNumero(cil.Minimo, "#0"), FormattoNumero(cil.Massimo, "#0"));
    struct Caso {
        const char* nome;
        const char* scritto;
        Qt::Key esco;
        bool resta;
    };
    const Caso casi[] = {
        {"nothing typed", "", Qt::Key_Return, true},
        {"a valid displacement, Return", "1600", Qt::Key_Return, false},
        {"a valid displacement, Tab", "1400", Qt::Key_Tab, false},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        pagina->Segnalazione->setText(rifiuto); // as the box emptied, or a save refused, left it
        pagina->Cilindrata->setFocus();
        pagina->Cilindrata->selectAll();
        QTest::keyClick(pagina->Cilindrata, Qt::Key_Backspace);
        QTest::keyClicks(pagina->Cilindrata, QString::fromLatin1(c.scritto));
        QTest::keyClick(pagina->Cilindrata, c.esco);
        EXPECT_EQ(pagina->Segnalazione->text() == rifiuto, c.resta) << pagina->Segnalazione->text().toStdString();
    }
}

// The page's edits wait for its closing write; a lost link in between and
// the page's re-read of the ECU once it is back lose none of them: the box
// still shows the fitter's displacement, leaving asks, Yes writes exactly it
// and No writes nothing. A value only the ECU changed meanwhile is shown as
// the ECU now holds it and is no edit: leaving asks nothing.
struct CasoCaduta {
    const char* nome;
    const char* scritto; // typed and entered before the fall (null: nothing)
    int cambiataInCentralina; // the displacement the ECU holds once back (0: as read)
    int risposta;             // to the question on leaving: 0 Yes, 1 No (the fixture's Si, No)
};

class CadutaImpianto : public PaginaImpianto, public ::testing::WithParamInterface<CasoCaduta> {};

TEST_P(CadutaImpianto, LaModificaInMemoriaSopravviveAllaRilettura)
{
    const CasoCaduta& c = GetParam();
    apro();
    if (HasFatalFailure())
        return;
    finestra->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(finestra.get()));
    if (c.scritto) {
        pagina->Cilindrata->setFocus();
        QTest::keyClick(pagina->Cilindrata, Qt::Key_End);
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(pagina->Cilindrata, Qt::Key_Backspace);
        QTest::keyClicks(pagina->Cilindrata, QString::fromLatin1(c.scritto));
        QTest::keyClick(pagina->Cilindrata, Qt::Key_Return);
        ASSERT_EQ(CilindrataMotore().Valore, 1800) << "Return enters the displacement";
    }
    ecu->setMute(true);
    ASSERT_TRUE(loop.runUntil([] { return !CollegamentoAttivo(); }, 10000)) << "the time-out drops the link";
    Bytes ora = c5;
    if (c.cambiataInCentralina) {
        Parola(ora, 5, c.cambiataInCentralina);
        memoria.impostoBlocco(0xC5, ora);
    }
    const std::size_t daRitorno = ecu->requests.size();
    ecu->setMute(false);
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && pagina->isEnabled() && IndiceLista(Lista::Lettura) == -1; }, 30000))
        << "the link comes back and the page reads the ECU again";
    const bool rilettoC5 = std::any_of(ecu->requests.begin() + std::ptrdiff_t(daRitorno), ecu->requests.end(),
                                       [](const Bytes& q) { return q.size() >= 2 && q[0] == 0x21 && q[1] == 0xC5; });
    ASSERT_TRUE(rilettoC5) << "the page reads its blocks again";
    ASSERT_TRUE(memoria.scritture.empty()) << "nothing written before leaving";
    const int mostrata = c.scritto ? 1800 : c.cambiataInCentralina ? c.cambiataInCentralina : 1600;
    EXPECT_EQ(pagina->Cilindrata->text().trimmed(), QString::number(mostrata));
    EXPECT_EQ(VerificoVariazioniImpianto(), c.scritto != nullptr) << "an edit is what the fitter changed, nothing else";

    rispondo({c.risposta});
    QWidget* chiave = QApplication::focusWidget();
    QTest::keyClick(chiave && pagina->isAncestorOf(chiave) ? chiave : pagina, Qt::Key_Escape);
    ASSERT_TRUE(loop.runUntil([this] { return chiusa() && fermo(); }, 20000)) << "Escape leaves the page";
    if (!c.scritto) {
        EXPECT_TRUE(domande.isEmpty()) << "asked: " << domande.join(QStringLiteral(" / ")).toStdString();
        loop.advance(2000);
        EXPECT_TRUE(memoria.scritture.empty()) << "the ECU's own value is not written back";
        return;
    }
    EXPECT_EQ(domande, QStringList{domanda("SEGNALAZIONE_DATI_MOTORE")}) << "leaving asks to keep the displacement";
    if (c.risposta == No) {
        loop.advance(2000);
        EXPECT_TRUE(memoria.scritture.empty()) << "No writes nothing: the ECU still holds what was read";
        return;
    }
    auto scrittoC5 = std::find_if(memoria.scritture.begin(), memoria.scritture.end(),
                                  [](const Bytes& w) { return w.size() >= 2 && w[1] == 0xC5; });
    ASSERT_NE(scrittoC5, memoria.scritture.end()) << "Yes writes the installation block";
    Bytes atteso = c5;
    Parola(atteso, 5, 1800);
    EXPECT_EQ(Bytes(scrittoC5->begin() + 2, scrittoC5->end()), atteso)
        << "the fitter's displacement, every other byte as the ECU sent it";
}

INSTANTIATE_TEST_SUITE_P(Rilettura, CadutaImpianto,
                         ::testing::Values(CasoCaduta{"EditKeptYesWritesIt", "1800", 0, 0},
                                           CasoCaduta{"EditKeptNoWritesNothing", "1800", 0, 1},
                                           CasoCaduta{"OnlyTheEcuChangedAsksNothing", nullptr, 2000, 0}),
                         [](const auto& i) { return std::string(i.param.nome); });

// The re-read after a lost link redraws the page; what greys a control apart
// from the redraw (the edition, the ECU's engine lock, an open box) greys it
// again: each control is enabled or greyed as it was before the fall, right
// after the re-read and once the next engine block is in.
struct CasoAspetto {
    const char* nome;
    const char* edizione;
    int blocco;   // the ECU's lock bit during the whole run
    bool riquadro; // the limits box open at the fall
};

class AspettoDopoCaduta : public PaginaImpianto, public ::testing::WithParamInterface<CasoAspetto> {
protected:
    std::map<QWidget*, bool> abilitati() const
    {
        std::map<QWidget*, bool> m;
        for (QWidget* w : pagina->findChildren<QWidget*>())
            m[w] = w->isEnabled();
        return m;
    }
    static std::string diversi(const std::map<QWidget*, bool>& prima, const std::map<QWidget*, bool>& ora)
    {
        std::string s;
        for (const auto& [w, a] : prima) {
            auto i = ora.find(w);
            if (i != ora.end() && i->second != a)
                s += ' ' + (w->objectName().isEmpty() ? std::string(w->metaObject()->className()) : w->objectName().toStdString())
                    + (a ? " greyed" : " enabled");
        }
        return s;
    }
    bool bloccoMotore()
    {
        const std::size_t da = ecu->requests.size();
        return loop.runUntil([this, da] {
            return PossoInviare() && CodiceRichiesta == -1
                && std::any_of(ecu->requests.begin() + std::ptrdiff_t(std::min(da, ecu->requests.size())), ecu->requests.end(),
                               [](const Bytes& q) { return q == Bytes{0x21, 0xA6}; });
        }, 5000);
    }
};

TEST_P(AspettoDopoCaduta, LaRiletturaLasciaIControlliComePrima)
{
    const CasoAspetto& c = GetParam();
    apro(c.edizione);
    if (HasFatalFailure())
        return;
    sim::StatoImpianto.blocco = c.blocco;
    ASSERT_TRUE(loop.runUntil([&] { return Campione[0].StatoCentralina[1] == c.blocco; }, 5000)) << "the engine block is in";
    ASSERT_TRUE(bloccoMotore());
    if (c.riquadro) {
        pagina->AvanzateImpianto->click();
        ASSERT_TRUE(pagina->BoxLimiti->isVisible());
    }
    const auto prima = abilitati();
    const QString segnalazione = pagina->Segnalazione->text();
    EXPECT_EQ(prima.at(pagina->PressBenzina), c.blocco == 0 && !c.riquadro && FlagEdizione.RVM)
        << "the petrol pressure sensor is the RVM's to choose";

    ecu->setMute(true);
    ASSERT_TRUE(loop.runUntil([] { return !CollegamentoAttivo(); }, 10000)) << "the time-out drops the link";
    const std::size_t daRitorno = ecu->requests.size();
    ecu->setMute(false);
    ASSERT_TRUE(loop.runUntil([this] { return fermo() && pagina->isEnabled() && IndiceLista(Lista::Lettura) == -1; }, 30000))
        << "the link comes back and the page reads the ECU again";
    ASSERT_TRUE(std::any_of(ecu->requests.begin() + std::ptrdiff_t(daRitorno), ecu->requests.end(),
                            [](const Bytes& q) { return q == Bytes{0x21, 0xC5}; }))
        << "the page reads its blocks again";
    EXPECT_EQ(diversi(prima, abilitati()), "") << "right after the re-read";
    EXPECT_EQ(pagina->Segnalazione->text(), segnalazione);
    ASSERT_TRUE(bloccoMotore());
    EXPECT_EQ(diversi(prima, abilitati()), "") << "with the next engine block";
    sim::StatoImpianto = {};
}

INSTANTIATE_TEST_SUITE_P(Rilettura, AspettoDopoCaduta,
                         ::testing::Values(CasoAspetto{"Std", "", 0, false}, CasoAspetto{"StdEngineLocked", "", 1, false},
                                           CasoAspetto{"StdLimitsBoxOpen", "", 0, true},
                                           CasoAspetto{"Rvm", "RVM", 0, false}),
                         [](const auto& i) { return std::string(i.param.nome); });

// What greys a control apart from the page's redraw stays: the pump PWM
// wants a petrol pressure sensor however the engine block comes, and a box
// closed while the ECU locks the installation leaves the lock's controls
// greyed, then and with the next engine block.
struct CasoGrigio {
    const char* nome;
    const char* edizione;
    int dispositivi;       // C5 byte 2: bit 3 the petrol pressure sensor
    bool bloccoConRiquadro; // the ECU locks while the limits box is open
    bool pwm;              // the pump PWM enabled
};

class GrigioCheResta : public PaginaImpianto, public ::testing::WithParamInterface<CasoGrigio> {};

TEST_P(GrigioCheResta, DopoIlBloccoMotoreEIlRiquadroChiuso)
{
    const CasoGrigio& c = GetParam();
    bloccoC5 = [d = c.dispositivi](Bytes& b) { b[2] = std::uint8_t(d); };
    apro(c.edizione);
    if (HasFatalFailure())
        return;
    ASSERT_FALSE(pagina->PWMPompa->isHidden()) << "the unit has a pump PWM";
    auto bloccoMotore = [this] {
        const std::size_t da = ecu->requests.size();
        return loop.runUntil([this, da] {
            return CodiceRichiesta == -1
                && std::count(ecu->requests.begin() + std::ptrdiff_t(std::min(da, ecu->requests.size())), ecu->requests.end(),
                              Bytes{0x21, 0xA6}) >= 2;
        }, 5000);
    };
    ASSERT_TRUE(bloccoMotore());
    EXPECT_EQ(pagina->PWMPompa->isEnabled(), c.pwm) << "with the engine block";

    pagina->AvanzateImpianto->click();
    ASSERT_TRUE(pagina->BoxLimiti->isVisible());
    if (c.bloccoConRiquadro) {
        sim::StatoImpianto.blocco = 1;
        ASSERT_TRUE(loop.runUntil([] { return Campione[0].StatoCentralina[1] == 1; }, 5000)) << "the lock is in";
    }
    pagina->AnnullaLimiti->click();
    ASSERT_FALSE(pagina->BoxLimiti->isVisible());
    const bool bloccata = c.bloccoConRiquadro;
    for (const char* quando : {"as the box closes", "with the next engine block"}) {
        SCOPED_TRACE(quando);
        EXPECT_EQ(pagina->PWMPompa->isEnabled(), c.pwm && !bloccata);
        for (QWidget* w : std::initializer_list<QWidget*>{pagina->NCilindri, pagina->Cilindrata, pagina->ListaIniettori,
                                                          pagina->TurboAsp, pagina->AvanzateImpianto, pagina->TastoTarature})
            EXPECT_EQ(w->isEnabled(), !bloccata) << w->objectName().toStdString();
        ASSERT_TRUE(bloccoMotore());
    }
    sim::StatoImpianto = {};
}

INSTANTIATE_TEST_SUITE_P(Impianto, GrigioCheResta,
                         ::testing::Values(CasoGrigio{"RvmNoPetrolPressureSensor", "RVM", 0x00, false, false},
                                           CasoGrigio{"RvmPetrolPressureSensor", "RVM", 0x08, false, true},
                                           CasoGrigio{"StdLockedWhileTheBoxIsOpen", "", 0x00, true, false},
                                           CasoGrigio{"RvmLockedWhileTheBoxIsOpen", "RVM", 0x08, true, true}),
                         [](const auto& i) { return std::string(i.param.nome); });

TEST_F(PaginaImpianto, NoChiudeSenzaScrivereEAnnullaResta)
{
    apro();
    if (HasFatalFailure())
        return;
    scelgo(pagina->TurboAsp, 1);
    EXPECT_EQ(ConfigurazioneImpianto().Valore, 1);
    memoria.scritture.clear();
    rispondo({Annulla});
    pagina->Esci->click();
    EXPECT_EQ(domande, QStringList{domanda("SEGNALAZIONE_55")});
    EXPECT_FALSE(chiusa());
    rispondo({No});
    pagina->Esci->click();
    EXPECT_TRUE(chiusa());
    loop.advance(2000);
    EXPECT_TRUE(memoria.scritture.empty());
    EXPECT_EQ(record(161), 0) << "nothing saved";
}

TEST_F(PaginaImpianto, UnControlloFallitoLasciaLaPaginaAperta)
{
    apro();
    if (HasFatalFailure())
        return;
    // No MAP sensor and no rpm signal: the installation cannot run.
    scelgo(pagina->ListaSensMAP, 2);
    EXPECT_EQ(Intero(ConfigurazioneSensori().Valore) & 0x22, 0);
    memoria.scritture.clear();
    rispondo({Si});
    pagina->Esci->click();
    EXPECT_EQ(pagina->Segnalazione->text(), LeggoTestoLingua("T_Impianto", "SEGNALAZIONE.3"));
    EXPECT_FALSE(chiusa());
    loop.advance(1000);
    EXPECT_TRUE(memoria.scritture.empty());
    EXPECT_EQ(record(164), 0);

    // An empty displacement box keeps the value; typed digits are taken on leaving.
    pagina->Cilindrata->clear();
    QTest::keyClicks(pagina->Cilindrata, "12a-.5");
    EXPECT_EQ(pagina->Cilindrata->text(), "125") << "digits only: no sign, no separator, no letter";
    QTest::keyClick(pagina->Cilindrata, Qt::Key_Space);
    EXPECT_TRUE(pagina->Cilindrata->text().isEmpty()) << "a space empties the box";
    pagina->Cilindrata->setText("0012");
    QFocusEvent fuori(QEvent::FocusOut);
    QApplication::sendEvent(pagina->Cilindrata, &fuori);
    EXPECT_EQ(pagina->Cilindrata->text(), "12");
    EXPECT_EQ(CilindrataMotore().Valore, 12);
}

TEST_F(PaginaImpianto, IlRiquadroLimitiControllaLOrdine)
{
    apro();
    if (HasFatalFailure())
        return;
    pagina->AvanzateImpianto->click();
    EXPECT_TRUE(pagina->BoxLimiti->isVisible());
    EXPECT_FALSE(pagina->TurboAsp->isEnabled());
    EXPECT_EQ(pagina->LimGiri[0]->text(), " 800");
    pagina->LimGiri[5]->setText("900");
    pagina->OKLimiti->click();
    EXPECT_TRUE(pagina->BoxLimiti->isVisible()) << "900 after 2400 is out of order";
    EXPECT_EQ(LimitiGiri()[5].Valore, 2800);
    pagina->LimGiri[0]->setText("800");
    pagina->LimGiri[15]->setText("6800");
    pagina->CalcoloLimGiri();
    EXPECT_EQ(pagina->LimGiri[1]->text(), "1200");
    EXPECT_EQ(pagina->LimGiri[14]->text(), "6400");
    pagina->OKLimiti->click();
    EXPECT_FALSE(pagina->BoxLimiti->isVisible());
    EXPECT_TRUE(pagina->TurboAsp->isEnabled());
    EXPECT_EQ(LimitiGiri()[5].Valore, 2800);
    EXPECT_EQ(LimitiGiri()[1].Valore, 1200);
}

TEST_F(PaginaImpianto, IlRiquadroIniettoreFuoriRVMModificaSoloRitardoEPreriscaldo)
{
    apro();
    if (HasFatalFailure())
        return;
    pagina->AvanzateIniettore->click();
    EXPECT_TRUE(pagina->BoxPInj->isVisible());
    EXPECT_EQ(pagina->ParInj[1]->text().trimmed(), "2.800") << "350 ticks of 8 us";
    EXPECT_FALSE(pagina->ParInj[12]->isEnabled());
    EXPECT_TRUE(pagina->ParInj[20]->isEnabled());
    pagina->ParInj[20]->setText("9");
    pagina->OkIniettore->click();
    EXPECT_TRUE(pagina->BoxPInj->isVisible()) << "9 ms is beyond the delay's range";
    pagina->ParInj[20]->setText("1.5");
    pagina->OkIniettore->click();
    EXPECT_FALSE(pagina->BoxPInj->isVisible());
    EXPECT_EQ(ParametroIniettore(20).Valore, 1.5);
    EXPECT_EQ(ParametroIniettore(12).Valore, 6500);
    EXPECT_EQ(pagina->ListaIniettori->currentText(), "Rail Horizon 2 ohm");
}

TEST_F(PaginaImpianto, NelSetUpGuidatoAvantiSalvaScriveTreBlocchiEPassaAlPassoSeguente)
{
    guidata = true;
    mappa = {{481, 0x0101}};
    apro();
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(pagina->AvantiTar->isVisible());
    EXPECT_TRUE(pagina->IndietroTar->isVisible());
    EXPECT_FALSE(pagina->Esci->isVisible());
    EXPECT_EQ(pagina->NCilindri->currentText(), "4") << "coming to the step without moving forward shows the values";
    memoria.scritture.clear();
    QTest::keyClick(pagina, Qt::Key_PageUp);
    ASSERT_TRUE(loop.runUntil([this] { return chiusa(); }, 8000));
    ASSERT_EQ(memoria.scritture.size(), 3u) << "no CC or DB in the guided set-up";
    EXPECT_EQ(memoria.scritture[0][1], 0xB4);
    EXPECT_EQ(memoria.scritture[1][1], 0xC5);
    EXPECT_EQ(memoria.scritture[2][1], 0xC6);
    EXPECT_EQ(StatoProceduraGuidata.PassoCorrente, 2);
    EXPECT_EQ(StatoProceduraGuidata.NumeroPassi, 6);
    EXPECT_EQ(record(481), 0) << "the guided set-up disables the map's diagnoses";
    EXPECT_EQ(record(1011), record(3142)) << "the MAP axis also goes into the deformation maps";
    EXPECT_FALSE(StatoMenu.MappeDaSalvare);
    EXPECT_TRUE(RegistroPagine::istanza().caricata(Pagina::SalvaOWL)) << "the next step of this installation";
}

TEST_F(PaginaImpianto, NelSetUpGuidatoUnControlloFallitoRiportaIlPasso)
{
    guidata = true;
    apro();
    if (HasFatalFailure())
        return;
    // An installation read without a MAP sensor and without an rpm signal.
    ConfigurazioneSensori().Valore = 0;
    memoria.scritture.clear();
    pagina->AvantiTar->click();
    EXPECT_EQ(pagina->Segnalazione->text(), LeggoTestoLingua("T_Impianto", "SEGNALAZIONE.3"));
    EXPECT_EQ(StatoProceduraGuidata.PassoCorrente, 1);
    EXPECT_FALSE(chiusa());
    // Back goes to the previous step without saving or writing.
    pagina->IndietroTar->click();
    EXPECT_TRUE(chiusa());
    EXPECT_EQ(StatoProceduraGuidata.PassoCorrente, 0);
    loop.advance(500);
    EXPECT_TRUE(memoria.scritture.empty());
    EXPECT_EQ(record(164), 0);
}

// In the guided set-up a box left empty stops Next with its name on the page.
TEST_F(PaginaImpianto, NelSetUpGuidatoUnaCasellaVuotaSiDiceConIlSuoNome)
{
    guidata = true;
    apro();
    if (HasFatalFailure())
        return;
    pagina->TurboAsp->setCurrentIndex(-1);
    memoria.scritture.clear();
    pagina->AvantiTar->click();
    QString motore = pagina->LTarImpianto[1]->text().trimmed(); // the caption beside the box
    motore = motore.chopped(1).trimmed();
    EXPECT_EQ(pagina->Segnalazione->text(), LeggoTestoLingua("T_Impianto", "SEGNALAZIONE.15").arg(motore));
    EXPECT_FALSE(chiusa());
    loop.advance(500);
    EXPECT_TRUE(memoria.scritture.empty());
    // asked again with the page's blocks coming: the request stays until the
    // box is filled, and a choice made there with the keys answers it
    pagina->AvantiTar->click();
    loop.advance(1000);
    ASSERT_EQ(pagina->Segnalazione->text(), LeggoTestoLingua("T_Impianto", "SEGNALAZIONE.15").arg(motore));
    QTest::keyClick(pagina->TurboAsp, Qt::Key_Down);
    ASSERT_GE(pagina->TurboAsp->currentIndex(), 0);
    EXPECT_EQ(pagina->Segnalazione->text().toStdString(), "") << "the engine is chosen";
}

// In the guided set-up the page's keys are the page's whichever control has
// the focus: the list or box keeps its value, Escape asks to leave, and Page
// Down goes back without writing the value a list would have moved to.
TEST_F(PaginaImpianto, NelSetUpGuidatoITastiDellaPaginaNonMuovonoIlControlloColFuoco)
{
    guidata = true;
    apro();
    if (HasFatalFailure())
        return;
    finestra->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(finestra.get()));
    struct Caso {
        const char* nome;
        QWidget* controllo;
        std::function<QString()> valore;
    } casi[] = {
        {"the injector list", pagina->ListaIniettori, [this] { return pagina->ListaIniettori->currentText(); }},
        {"the cylinders list", pagina->NCilindri, [this] { return pagina->NCilindri->currentText(); }},
        {"the capacity box", pagina->Cilindrata, [this] { return pagina->Cilindrata->text(); }},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        ASSERT_TRUE(QTest::qWaitForWindowActive(finestra.get())) << "the window has the keys again after a question";
        c.controllo->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), c.controllo);
        const QString prima = c.valore();
        domande.clear();
        rispondo({No});
        QTest::keyClick(c.controllo, Qt::Key_Escape);
        EXPECT_EQ(domande, QStringList{domanda("SEGNALAZIONE_54")}) << "Escape asks to leave the set-up";
        ASSERT_FALSE(chiusa());
        EXPECT_EQ(c.valore(), prima);
    }
    ASSERT_TRUE(QTest::qWaitForWindowActive(finestra.get()));
    pagina->ListaIniettori->setFocus();
    const QString iniettore = pagina->ListaIniettori->currentText();
    memoria.scritture.clear();
    QTest::keyClick(pagina->ListaIniettori, Qt::Key_PageDown);
    EXPECT_EQ(pagina->ListaIniettori->currentText(), iniettore) << "the list did not move";
    ASSERT_TRUE(loop.runUntil([this] { return chiusa(); }, 8000)) << "Page Down is Back";
    EXPECT_EQ(StatoProceduraGuidata.PassoCorrente, 0);
    loop.advance(500);
    EXPECT_TRUE(memoria.scritture.empty());
}

// A box closed by its buttons leaves the keys on a control the fitter can
// see, so that Escape still leaves the page.
TEST_F(PaginaImpianto, DopoUnRiquadroChiusoEscLasciaLaPagina)
{
    apro("RVM");
    if (HasFatalFailure())
        return;
    finestra->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(finestra.get()));
    const struct {
        const char* nome;
        QPushButton* apre;
        QPushButton* chiude;
        bool escape = false; // closed with Escape from the control with the keys
    } casi[] = {
        {"limits, cancelled", pagina->AvanzateImpianto, pagina->AnnullaLimiti},
        {"limits, confirmed", pagina->AvanzateImpianto, pagina->OKLimiti},
        {"limits, Escape", pagina->AvanzateImpianto, pagina->AnnullaLimiti, true},
        {"injector, cancelled", pagina->AvanzateIniettore, pagina->AnnullaIniettore},
        {"injector, Escape", pagina->AvanzateIniettore, pagina->AnnullaIniettore, true},
        {"electrical values", pagina->TastoTarature, pagina->TastoOKTar},
        {"electrical values, Escape", pagina->TastoTarature, pagina->TastoOKTar, true},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        ASSERT_TRUE(c.apre->isVisible() && c.apre->isEnabled());
        c.apre->click();
        ASSERT_TRUE(c.chiude->isVisible());
        c.chiude->setFocus();
        if (c.escape)
            QTest::keyClick(c.chiude, Qt::Key_Escape);
        else
            c.chiude->click();
        ASSERT_FALSE(c.chiude->isVisible());
        ASSERT_FALSE(chiusa()) << "Escape closes the box, not the page";
        QWidget* fuoco = QApplication::focusWidget();
        ASSERT_NE(fuoco, nullptr);
        EXPECT_TRUE(fuoco->isVisible() && fuoco->isEnabled()) << fuoco->objectName().toStdString();
        EXPECT_TRUE(pagina->isAncestorOf(fuoco)) << fuoco->objectName().toStdString();
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(loop.runUntil([this] { return chiusa(); }, 2000)) << "nothing changed: Escape leaves at once";
}

TEST_F(PaginaImpianto, EsciTarAbbandonaIlSetUpSoloSeConfermato)
{
    guidata = true;
    apro();
    if (HasFatalFailure())
        return;
    scelgo(pagina->NCilindri, 0);
    rispondo({No});
    QTest::keyClick(pagina, Qt::Key_Escape);
    EXPECT_EQ(domande, QStringList{domanda("SEGNALAZIONE_54")}) << "Esc leaves through EsciTar in the set-up";
    EXPECT_FALSE(chiusa());
    rispondo({Si});
    pagina->EsciTar->click();
    EXPECT_TRUE(chiusa());
    EXPECT_FALSE(StatoProceduraGuidata.ProceduraGuidata);
    EXPECT_TRUE(RegistroPagine::istanza().caricata(Pagina::SeqFasato));
    loop.advance(1000);
    EXPECT_TRUE(memoria.scritture.empty());
    EXPECT_EQ(record(167), 0);
}

TEST_F(PaginaImpianto, InModoFileSalvaEChiudeSenzaScrivere)
{
    mappa = {{161, 0}, {164, 2}, {166, 1800}, {167, 4}, {169, 1}, {230, 120}, {231, 350}};
    aproMappaFuoriLinea();
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(pagina->isEnabled());
    EXPECT_EQ(pagina->Cilindrata->text(), "1800") << "the page shows the map image";
    EXPECT_EQ(pagina->SensoriP1TGAS->currentData().toInt(), 1);
    EXPECT_TRUE(prova::RichiestaSingola().Messaggio.empty()) << "no read without the ECU";
    scelgo(pagina->NCilindri, 0);
    rispondo({Si});
    pagina->Esci->click();
    EXPECT_TRUE(chiusa()) << "nothing to wait for: the save closes the page";
    EXPECT_EQ(record(167), 2);
    EXPECT_TRUE(VoceInLista(Lista::Scrittura, 0).Codice == -1 || IndiceLista(Lista::Scrittura) == -1);
    ModoFile = false;
    ConfigurazioneCentralina = {};
}

// A map file opened off-line, no ECU and no engine block to redraw the page:
// the page as the load leaves it. The pump PWM is usable only with a petrol
// pressure sensor; the P1 sensor's data are the file's, not the database's
// element for that sensor (only the guided set-up takes those).
struct CasoFuoriLinea {
    const char* nome;
    int dispositivi; // record 163: bit 3 petrol pressure sensor, bit 2 pump PWM
    bool pwm;
};

class FuoriLinea : public PaginaImpianto, public ::testing::WithParamInterface<CasoFuoriLinea> {};

TEST_P(FuoriLinea, LaPaginaComeLaLasciaIlCaricamento)
{
    const CasoFuoriLinea& c = GetParam();
    // P1 sensor 1, with data of its own unlike its database element (2500, 520, 1331, 96)
    mappa = {{161, 0}, {163, c.dispositivi}, {166, 1800}, {167, 4}, {169, 1},
             {251, 2200}, {113, 500}, {114, 1200}, {115, 90}, {230, 120}, {231, 350}};
    aproMappaFuoriLinea("RVM", [] { ConfigurazioneCentralina.PWMPompa = ConfigurazioneCentralina.PetrolPress = true; });
    if (HasFatalFailure())
        return;
    loop.advance(1000);
    EXPECT_TRUE(prova::RichiestaSingola().Messaggio.empty()) << "no read without the ECU";
    ASSERT_FALSE(pagina->PWMPompa->isHidden());
    EXPECT_EQ(pagina->PWMPompa->isEnabled(), c.pwm);
    EXPECT_EQ(pagina->SensoriP1TGAS->currentData().toInt(), 1);
    EXPECT_EQ(P1Saturazione().Valore, 2200) << "the file's P1 data";
    EXPECT_EQ(OffsetCP1().Valore, 500);
    EXPECT_EQ(AmplificazioneP1().Valore, 1200);
    EXPECT_EQ(OffsetFP1().Valore, 90);
    pagina->Esci->click();
    EXPECT_TRUE(chiusa()) << "nothing changed: no question";
    EXPECT_EQ(record(251), 2200);
    ModoFile = false;
    ConfigurazioneCentralina = {};
}

INSTANTIATE_TEST_SUITE_P(Impianto, FuoriLinea,
                         ::testing::Values(CasoFuoriLinea{"PumpWithoutPetrolPressureSensor", 0x04, false},
                                           CasoFuoriLinea{"PumpWithPetrolPressureSensor", 0x0C, true}),
                         [](const auto& i) { return std::string(i.param.nome); });

TEST_F(PaginaImpianto, RVMAnnullaAllaDomandaDelleDiagnosiLasciaLaPaginaAperta)
{
    mappa = {{481, 1}};
    apro("RVM");
    if (HasFatalFailure())
        return;
    scelgo(pagina->NCilindri, 1);
    memoria.scritture.clear();
    rispondo({Si, Annulla});
    pagina->Esci->click();
    EXPECT_EQ(domande, (QStringList{domanda("SEGNALAZIONE_55"), domanda("SEGNALAZIONE_89")}))
        << "a cancel ends the exit: the recompute question is not asked";
    EXPECT_FALSE(chiusa());
    loop.advance(1000);
    EXPECT_TRUE(memoria.scritture.empty());
    EXPECT_EQ(record(167), 0);
    EXPECT_EQ(record(481), 1);
    LeggoEdizione(QString());
}

// RVM: after the first question, changed engine data ask whether the values
// that depend on them are recomputed, in the installation's own words.
TEST_F(PaginaImpianto, RVMCilindriCambiatiChiedonoIlRicalcolo)
{
    apro("RVM");
    if (HasFatalFailure())
        return;
    scelgo(pagina->NCilindri, 1);
    memoria.scritture.clear();
    rispondo({Si, Annulla});
    pagina->Esci->click();
    EXPECT_EQ(domande, (QStringList{domanda("SEGNALAZIONE_55"), domanda("SEGNALAZIONE_RICALCOLO")}));
    EXPECT_FALSE(chiusa()) << "cancel keeps the page open";
    // both questions come before anything is saved or sent: Cancel leaves the ECU and the map as they were
    loop.advance(1000);
    EXPECT_TRUE(memoria.scritture.empty());
    EXPECT_EQ(record(167), 0);
    LeggoEdizione(QString());
}

// The installation asks its own questions about changed engine data: the
// OBD settings page's questions under SEGNALAZIONE_92 and SEGNALAZIONE_94
// are about the intake-air temperature.
TEST(DomandeImpianto, NonSonoQuelleDellaPaginaOBD)
{
    const QString lingua = LinguaCorrente;
    const QByteArray d = qgetenv("GASECU_DATA_DIR");
    const auto cartella = CartellaProgramma;
    CartellaProgramma = std::filesystem::path(d.isEmpty() ? std::string("data") : d.toStdString());
    for (const char* l : {"ENGLISH", "ITALIANO", "ESPANOL"}) {
        LinguaCorrente = QString::fromLatin1(l);
        const auto t = [](const char* k) { return LeggoTestoLingua("SEGNALAZIONI", QString::fromLatin1(k)); };
        const QStringList obd{t("SEGNALAZIONE_92"), t("SEGNALAZIONE_94")};
        for (const char* k : {"SEGNALAZIONE_DATI_MOTORE", "SEGNALAZIONE_RICALCOLO"}) {
            SCOPED_TRACE(std::string(l) + " " + k);
            EXPECT_FALSE(t(k).trimmed().isEmpty());
            EXPECT_FALSE(obd.contains(t(k)));
            EXPECT_FALSE(t(k).contains(QStringLiteral("OBD")));
        }
    }
    LinguaCorrente = lingua;
    CartellaProgramma = cartella;
}

TEST_F(PaginaImpianto, IlBloccoDelMotoreInMotoBloccaLaPaginaEMostraIValoriElettrici)
{
    apro();
    if (HasFatalFailure())
        return;
    loop.advance(600);
    EXPECT_TRUE(pagina->TurboAsp->isEnabled());
    EXPECT_EQ(pagina->DatoTar[0]->text(), QString::number(500 + 1200));
    EXPECT_EQ(pagina->DatoTar[4]->text(), "1800");
    sim::StatoImpianto.blocco = 1;
    sim::StatoImpianto.datiElettrici = 4;
    loop.advance(600);
    EXPECT_EQ(pagina->Segnalazione->text(), domanda("SEGNALAZIONE_79"));
    EXPECT_FALSE(pagina->TurboAsp->isEnabled());
    EXPECT_FALSE(pagina->Cilindrata->isEnabled());
    EXPECT_TRUE(pagina->LTarImpianto[8]->isEnabled());
    EXPECT_TRUE(pagina->ListaCommutatori->isEnabled()) << "the lock leaves the switch list as it is";
    EXPECT_EQ(pagina->DatoTar[4]->text(), "--------");
    sim::StatoImpianto.blocco = 2; // only bit 0 counts
    loop.advance(600);
    EXPECT_TRUE(pagina->Segnalazione->text().isEmpty());
    EXPECT_TRUE(pagina->TurboAsp->isEnabled());
    sim::StatoImpianto = {};
}

TEST_F(PaginaImpianto, IlBloccoDelMotoreRiempieIlCampioneVivo)
{
    apro();
    if (HasFatalFailure())
        return;
    sim::StatoImpianto.statoMotore = 7;
    sim::StatoImpianto.blocco = 3; // bit 0 only: locked
    loop.advance(600);
    const auto& ora = Campione[0];
    EXPECT_EQ(ora.StatoCentralina[0], 7) << "the engine state";
    EXPECT_EQ(ora.StatoCentralina[1], 1) << "the lock bit alone";
    EXPECT_EQ(Campione[1].StatoCentralina[1], 1) << "the lock of the block before";
    EXPECT_EQ(pagina->Segnalazione->text(), domanda("SEGNALAZIONE_79"));
    // The readings in slots 2..6, right-aligned in 8 characters, as shown.
    EXPECT_EQ(ora.ValoreCanale[2], "    1700");
    EXPECT_EQ(ora.ValoreCanale[6], "    1800");
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(pagina->DatoTar[k]->text(), ora.ValoreCanale[std::size_t(2 + k)].trimmed()) << k;
    // An ECU without the pump reading leaves no old value in its slot.
    sim::StatoImpianto.datiElettrici = 4;
    loop.advance(600);
    EXPECT_EQ(Campione[0].ValoreCanale[6], "--------");
    EXPECT_NE(Campione[0].ValoreCanale[5], "--------");
    sim::StatoImpianto.blocco = 0;
    loop.advance(600);
    EXPECT_EQ(Campione[0].StatoCentralina[1], 0);
    EXPECT_EQ(Campione[1].StatoCentralina[1], 0) << "two unlocked blocks";
    EXPECT_TRUE(pagina->Segnalazione->text().isEmpty());
    sim::StatoImpianto = {};
}

TEST_F(PaginaImpianto, LeListeDelleBobineImpostanoIBitDelleDueParole)
{
    apro();
    if (HasFatalFailure())
        return;
    ConfigurazioneFonicaBobine().Valore = 0x0105;
    scelgo(pagina->cmbNBobine, 2);
    EXPECT_EQ(ConfigurazioneFonicaBobine().Valore, 0x45);
    // A coil interface whose code has bits in both words.
    pagina->cmbConfBobine->addItem("test", 0xA3);
    ConfigurazioneFonicaBobine().Valore = 0x40;
    ConfigurazioneBobine().Valore = 0x08;
    scelgo(pagina->cmbConfBobine, pagina->cmbConfBobine->count() - 1);
    EXPECT_EQ(ConfigurazioneFonicaBobine().Valore, 0x43);
    EXPECT_EQ(ConfigurazioneBobine().Valore, 0x0D);
    // No petrol pressure sensor, no pump PWM.
    ConfigurazioneDispositivi().Valore = 0x0C;
    scelgo(pagina->PressBenzina, 0);
    EXPECT_EQ(ConfigurazioneDispositivi().Valore, 0);
    EXPECT_EQ(pagina->PWMPompa->currentIndex(), 0);
    EXPECT_FALSE(pagina->PWMPompa->isEnabled());
    // The switch keeps its own low nibble.
    TipoCommutatore().Valore = 0x25;
    pagina->ListaCommutatori->addItem("test", 0x30);
    scelgo(pagina->ListaCommutatori, pagina->ListaCommutatori->count() - 1);
    EXPECT_EQ(TipoCommutatore().Valore, 0x35);
}

// Break points from the ECU that do not rise (all 0 on the MAP axis): the
// exit opens the limits box on a MAP box, says why and writes nothing; the
// rising limits the fitter then confirms are what the next exit checks,
// saves and writes.
TEST_F(PaginaImpianto, LeLimitiConfermateSonoQuelleCheSiControllanoESiScrivono)
{
    assiB4 = [](Bytes& b) {
        for (int i = 0; i < 17; ++i)
            Parola(b, std::size_t(34 + 2 * i), 0);
    };
    apro();
    if (HasFatalFailure())
        return;
    scelgo(pagina->CorvaneSemi, 1);
    memoria.scritture.clear();
    rispondo({Si});
    pagina->Esci->click();
    EXPECT_EQ(domande, QStringList{domanda("SEGNALAZIONE_55")});
    ASSERT_TRUE(pagina->BoxLimiti->isVisible());
    // Two equal neighbours fail at the second of them (the first one in the
    // layout without a marker).
    const int rosso = VersioneSoftware() >= 6 ? 1 : 0;
    EXPECT_EQ(pagina->LimMAP[rosso]->palette().color(QPalette::Base), QColor(Qt::red));
    EXPECT_EQ(pagina->Segnalazione->text(), LeggoTestoLingua("T_Impianto", "SEGNALAZIONE.12"));
    loop.advance(1000);
    EXPECT_FALSE(chiusa());
    EXPECT_TRUE(memoria.scritture.empty());

    pagina->LimMAP[0]->setText("200");
    pagina->LimMAP[15]->setText("950");
    pagina->CalcoloLimMAP();
    pagina->OKLimiti->click();
    ASSERT_FALSE(pagina->BoxLimiti->isVisible());
    EXPECT_TRUE(pagina->Segnalazione->text().isEmpty());
    rispondo({Si});
    pagina->Esci->click();
    ASSERT_TRUE(loop.runUntil([this] { return chiusa(); }, 8000)) << "the confirmed limits pass";
    ASSERT_EQ(memoria.scritture.size(), 3u);
    const Bytes& scrittoB4 = memoria.scritture[0];
    ASSERT_EQ(scrittoB4[1], 0xB4);
    std::vector<int> mappa;
    for (int i = 0; i < 17; ++i)
        mappa.push_back(scrittoB4[std::size_t(36 + 2 * i)] + 256 * scrittoB4[std::size_t(37 + 2 * i)]);
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(mappa[std::size_t(i)], record(3141 + i)) << i;
    for (int i = 2; i < 17; ++i)
        EXPECT_GT(mappa[std::size_t(i)], mappa[std::size_t(i - 1)]) << i;
    EXPECT_EQ(mappa[16], 950);
}

// An installation without a P1-TGAS sensor (turbo with no default sensor for
// it) is refused at the exit with the reason; nothing is written.
TEST_F(PaginaImpianto, SenzaSensoreP1SiDiceIlPercheENonSiScrive)
{
    apro();
    if (HasFatalFailure())
        return;
    scelgo(pagina->NCilindri, 1);
    SensoreP1TGAS().Valore = -1;
    pagina->SensoriP1TGAS->setCurrentIndex(-1);
    memoria.scritture.clear();
    rispondo({Si});
    pagina->Esci->click();
    EXPECT_FALSE(chiusa());
    EXPECT_EQ(pagina->Segnalazione->text(), LeggoTestoLingua("T_Impianto", "SEGNALAZIONE.9"));
    loop.advance(1000);
    EXPECT_TRUE(memoria.scritture.empty());
    EXPECT_EQ(record(167), 0) << "nothing saved";
}

// Text pasted into a number box (Ctrl+V, the middle button, the box's menu)
// goes through the key filter of typed text: its first line, and the whole of
// what the filter lets through within the box's typing limit or none of it.
TEST_F(PaginaImpianto, IlTestoIncollatoPassaPerLoStessoFiltroDelTestoScritto)
{
    apro();
    if (HasFatalFailure())
        return;
    enum class Via { CtrlV, Menu, TastoCentrale };
    struct Caso {
        const char* nome;
        Via via;
        bool iniettore; // the injector's delay (decimals, 9 at most), not the displacement (8)
        const char* copiato;
        const char* dopo;
    };
    const Caso casi[] = {
        {"the digits only", Via::CtrlV, false, "abc1800 -x", "1800"},
        {"decimals and a leading minus, as typed", Via::CtrlV, true, "x1,5.3ms", "1.53"},
        {"the menu's Paste, the digits only", Via::Menu, false, "abc1800 -x", "1800"},
        {"the menu's Paste, decimals", Via::Menu, true, "x1,5.3ms", "1.53"},
        {"the middle button, the digits only", Via::TastoCentrale, false, "abc12000", "12000"},
        {"nine digits into eight", Via::CtrlV, false, "123456789", ""},
        {"eight digits with letters between", Via::CtrlV, false, "1a2b3c4d5e6f7g8h", "12345678"},
        {"nine digits into eight, from the menu", Via::Menu, false, "123456789", ""},
        {"the first line of two", Via::CtrlV, false, "2500\n1600", "2500"},
    };
    QClipboard* appunti = QGuiApplication::clipboard();
    pagina->AvanzateIniettore->click();
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        if (c.via == Via::TastoCentrale && !appunti->supportsSelection())
            continue;
        QLineEdit* box = c.iniettore ? pagina->ParInj[20] : pagina->Cilindrata;
        box->clear();
        switch (c.via) {
        case Via::CtrlV:
            appunti->setText(QString::fromLatin1(c.copiato));
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
            break;
        case Via::Menu: {
            appunti->setText(QString::fromLatin1(c.copiato));
            // its Paste, by the words Qt gives it, chosen
            QTimer::singleShot(0, [] {
                if (QWidget* menu = QApplication::activePopupWidget()) {
                    for (QAction* a : menu->actions())
                        if (a->text().section(QLatin1Char('\t'), 0, 0) == QLatin1String("&Paste"))
                            a->trigger();
                    menu->close();
                }
            });
            QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), box->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(box, &menu);
            break;
        }
        case Via::TastoCentrale:
            appunti->setText(QString::fromLatin1(c.copiato), QClipboard::Selection);
            QTest::mouseClick(box, Qt::MiddleButton);
            break;
        }
        EXPECT_EQ(box->text().toStdString(), c.dopo);
    }
    // the value pasted is the one taken
    appunti->setText(QStringLiteral("abc1800 -x"));
    pagina->Cilindrata->clear();
    QTest::keyClick(pagina->Cilindrata, Qt::Key_V, Qt::ControlModifier);
    QFocusEvent fuori(QEvent::FocusOut);
    QApplication::sendEvent(pagina->Cilindrata, &fuori);
    EXPECT_EQ(CilindrataMotore().Valore, 1800);
}

// The simulated ECU's own blocks (all 0): a P1-TGAS code the list does not
// hold shows no entry; leaving without an edit asks nothing and writes
// nothing, and with an edit the empty sensor is refused with the reason.
TEST_F(PaginaImpianto, UnCodiceP1SconosciutoNonEUnaModifica)
{
    blocchiVuoti = true;
    apro();
    if (HasFatalFailure())
        return;
    EXPECT_EQ(pagina->SensoriP1TGAS->currentIndex(), -1);
    EXPECT_FALSE(VerificoVariazioniImpianto()) << "showing the values read changes none";
    scelgo(pagina->CorvaneSemi, 1);
    memoria.scritture.clear();
    rispondo({Si});
    pagina->Esci->click();
    EXPECT_FALSE(chiusa());
    EXPECT_EQ(pagina->Segnalazione->text(), LeggoTestoLingua("T_Impianto", "SEGNALAZIONE.9"));
    scelgo(pagina->CorvaneSemi, 0);
    pagina->Esci->click();
    EXPECT_TRUE(chiusa()) << "back to the values read: no question";
    EXPECT_EQ(domande, QStringList{domanda("SEGNALAZIONE_55")});
    loop.advance(1000);
    EXPECT_TRUE(memoria.scritture.empty());
}

// The P1-TGAS sensor data of the C5 read from the ECU, and the curve its map
// keeps, stay as read where the sensor database holds others: leaving
// untouched asks nothing and writes nothing. The sensor picked again in its
// list brings the database's data in: where they differ, a change, asked
// about at the exit and then written and saved with the database's values.
struct CasoSensoreLetto {
    const char* nome;
    std::function<void(Bytes&)> bloccoC5;
    std::map<int, int> mappa;
    bool cambiato; // the database's data differ from those read
    bool scelto;   // the sensor picked again in its list
};
void PrintTo(const CasoSensoreLetto& c, std::ostream* os) { *os << c.nome; }

class SensoreLetto : public PaginaImpianto, public ::testing::WithParamInterface<CasoSensoreLetto> {};

TEST_P(SensoreLetto, IValoriDelDatabaseSonoUnaModificaSoloDoveDifferiscono)
{
    const CasoSensoreLetto& c = GetParam();
    bloccoC5 = c.bloccoC5;
    mappa = c.mappa;
    apro();
    if (HasFatalFailure())
        return;
    Bytes letto(35, 0);
    Parola(letto, 12, 1331);
    if (c.bloccoC5)
        c.bloccoC5(letto);
    EXPECT_EQ(AmplificazioneP1().Valore, letto[12] | (letto[13] << 8)) << "as read";
    EXPECT_EQ(VTTGAS(0).Valore, c.mappa.count(17) ? c.mappa.at(17) : 250) << "the map's curve as read";
    if (c.scelto) {
        scelgo(pagina->SensoriP1TGAS, pagina->SensoriP1TGAS->currentIndex());
        EXPECT_EQ(AmplificazioneP1().Valore, 1331) << "the TAP table's element, for a QKS";
        EXPECT_EQ(OffsetCP1().Valore, 520);
        EXPECT_EQ(Bit(ConfigurazioneDispositivi().Valore, 7), 0) << "sensor 1 is not differential";
        EXPECT_EQ(VTTGAS(0).Valore, 250);
        EXPECT_EQ(VOffsetTGAS(15).Valore, 755);
    }
    const bool cambiato = c.scelto && c.cambiato;
    EXPECT_EQ(VerificoVariazioniImpianto(), cambiato);

    // A question where none is due is answered No, so the test does not wait on it.
    rispondo({cambiato ? Si : No});
    pagina->Esci->click();
    ASSERT_TRUE(loop.runUntil([this] { return chiusa(); }, 8000)) << pagina->Segnalazione->text().toStdString();
    if (!cambiato) {
        EXPECT_TRUE(domande.isEmpty());
        loop.advance(1000);
        EXPECT_TRUE(memoria.scritture.empty());
        return;
    }
    EXPECT_EQ(domande, QStringList{domanda("SEGNALAZIONE_55")});
    ASSERT_EQ(memoria.scritture.size(), 3u);
    const Bytes& scrittoC5 = memoria.scritture[1];
    ASSERT_EQ(scrittoC5[1], 0xC5);
    Bytes atteso(scrittoC5.begin() + 2, scrittoC5.end());
    Parola(c5, 12, 1331);
    c5[2] = std::uint8_t(c5[2] & 0x7F);
    EXPECT_EQ(atteso, c5) << "the database's element, the differential bit cleared";
    EXPECT_EQ(record(114), 1331);
    EXPECT_EQ(record(17), 250);
    EXPECT_EQ(record(64), 755);
}

INSTANTIATE_TEST_SUITE_P(
    Casi, SensoreLetto,
    ::testing::Values(CasoSensoreLetto{"UgualeAlDatabase", nullptr, {}, false, false},
                      CasoSensoreLetto{"AltraAmplificazione", [](Bytes& b) { Parola(b, 12, 1300); }, {}, true, false},
                      CasoSensoreLetto{"BitDifferenziale", [](Bytes& b) { b[2] = 0x80; }, {}, true, false},
                      CasoSensoreLetto{"AltraCurvaNellaMappa", nullptr, {{17, 300}, {64, 700}}, true, false},
                      CasoSensoreLetto{"UgualeAlDatabaseScelto", nullptr, {}, false, true},
                      CasoSensoreLetto{"AltraAmplificazioneScelta", [](Bytes& b) { Parola(b, 12, 1300); }, {}, true, true},
                      CasoSensoreLetto{"BitDifferenzialeScelto", [](Bytes& b) { b[2] = 0x80; }, {}, true, true},
                      CasoSensoreLetto{"AltraCurvaNellaMappaScelta", nullptr, {{17, 300}, {64, 700}}, true, true}),
                         [](const auto& i) { return std::string(i.param.nome); });

// A value the injector box refuses is marked and its range is told, in the
// units the box shows; a good value then closes the box and the message.
struct CasoRifiutoIniettore {
    const char* nome;
    const char* edizione;
    int box;
    const char* fuori, *buono;
    const char* minimo, *massimo;
};
void PrintTo(const CasoRifiutoIniettore& c, std::ostream* os) { *os << c.nome; }

class RifiutoIniettore : public PaginaImpianto, public ::testing::WithParamInterface<CasoRifiutoIniettore> {};

TEST_P(RifiutoIniettore, IlRiquadroDiceIlCampoAmmesso)
{
    const CasoRifiutoIniettore& c = GetParam();
    // Every other box in range, as the ECU of the simulator program holds them.
    bloccoC6 = [](Bytes& b) {
        Parola(b, 30, 312);
        Parola(b, 32, 1800);
        Parola(b, 36, 250);
    };
    apro(c.edizione);
    if (HasFatalFailure())
        return;
    pagina->AvanzateIniettore->click();
    ASSERT_TRUE(pagina->BoxPInj->isVisible());
    QLineEdit* box = pagina->ParInj[c.box];
    ASSERT_TRUE(box->isEnabled() && !box->isReadOnly());
    box->setText(QString::fromLatin1(c.fuori));
    pagina->OkIniettore->click();
    EXPECT_TRUE(pagina->BoxPInj->isVisible());
    EXPECT_EQ(box->palette().color(QPalette::Base), QColor(Qt::red));
    // the box named by its caption, as the fitter reads it
    EXPECT_EQ(pagina->Segnalazione->text(), LeggoTestoLingua("T_Impianto", "SEGNALAZIONE.14")
                                                .arg(LeggoTestoLingua("T_Impianto", QStringLiteral("LABINJ.%1").arg(c.box)),
                                                     QLatin1String(c.minimo), QLatin1String(c.massimo)));
    EXPECT_TRUE(pagina->Segnalazione->isVisible()) << "below the box, not behind it";
    box->setText(QString::fromLatin1(c.buono));
    pagina->OkIniettore->click();
    EXPECT_FALSE(pagina->BoxPInj->isVisible());
    EXPECT_TRUE(pagina->Segnalazione->text().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Casi, RifiutoIniettore,
    ::testing::Values(CasoRifiutoIniettore{"Ritardo", "", 20, "9", "1.5", "0.00", "8.00 ms"},
                      CasoRifiutoIniettore{"VMantInjRVM", "RVM", 12, "1000", "6500", "2000", "16000 mV"},
                      CasoRifiutoIniettore{"SpeedUpMaxRVM", "RVM", 15, "1", "2.5", "2.00", "60.00 ms"},
                      CasoRifiutoIniettore{"QInjGInMillisecondiRVM", "RVM", 1, "300", "2.8", "-262.136", "262.136 ms"}),
    [](const auto& i) { return std::string(i.param.nome); });

// RVM: an injector value of the ECU's that is out of range stops the exit with
// the box open on it and its range told; nothing is written.
TEST_F(PaginaImpianto, RVMUnValoreIniettoreFuoriCampoApreIlRiquadroEDiceIlCampo)
{
    bloccoC6 = [](Bytes& b) {
        Parola(b, 24, 1000);
        Parola(b, 30, 312);
        Parola(b, 32, 1800);
        Parola(b, 36, 250);
    };
    apro("RVM");
    if (HasFatalFailure())
        return;
    EXPECT_EQ(ParametroIniettore(12).Valore, 1000);
    scelgo(pagina->NCilindri, 1);
    memoria.scritture.clear();
    rispondo({Si, Si});
    pagina->Esci->click();
    EXPECT_FALSE(chiusa());
    EXPECT_TRUE(pagina->BoxPInj->isVisible());
    EXPECT_EQ(pagina->ParInj[12]->palette().color(QPalette::Base), QColor(Qt::red));
    EXPECT_EQ(pagina->Segnalazione->text(), LeggoTestoLingua("T_Impianto", "SEGNALAZIONE.14")
                                                .arg(LeggoTestoLingua("T_Impianto", "LABINJ.12"), "2000", "16000 mV"));
    loop.advance(1000);
    EXPECT_TRUE(memoria.scritture.empty());
}

// The injector box names each value in the fitter's language, from the
// language file; none of the ECU's own parameter names reaches the screen.
class DidascalieIniettore : public PaginaImpianto, public ::testing::WithParamInterface<const char*> {
protected:
    void TearDown() override
    {
        PaginaImpianto::TearDown();
        LinguaCorrente = lingua_;
    }
    QString lingua_ = LinguaCorrente;
};

TEST_P(DidascalieIniettore, ComeNelFileDellaLinguaSenzaNomiInterni)
{
    lingua = GetParam();
    apro("RVM");
    if (HasFatalFailure())
        return;
    pagina->AvanzateIniettore->click();
    ASSERT_TRUE(pagina->BoxPInj->isVisible());
    static const char* const Interni[] = {
        "AlphaInjG", "QInjG",     "DTonVBat",      "DTOnVBat",        "DTonVbat",      "DTonP1",          "VMantInj",
        "SUVbat",    "SpeedUp",   "DeltaP_Ref_SU", "M_SpeedUpDeltaP", "SpeedUpFreddo", "NInjSUIncreased", "DelayGasInjection",
        "WarmUpInjector", "Phi"};
    for (int k = 0; k < 22; ++k) {
        if (pagina->LabInj[k]->isHidden())
            continue;
        const QString nome = LeggoTestoLingua("T_Impianto", QStringLiteral("LABINJ.%1").arg(k));
        EXPECT_FALSE(nome.trimmed().isEmpty()) << GetParam() << " LABINJ." << k;
        EXPECT_EQ(pagina->LabInj[k]->text().toStdString(), nome.toStdString()) << GetParam() << " box " << k;
        const QString unita = LeggoTestoLingua("T_Impianto", QStringLiteral("MISINJ.%1").arg(k));
        EXPECT_EQ(pagina->MisInj[k]->text().trimmed().toStdString(), unita.trimmed().toStdString()) << GetParam() << " box " << k;
    }
    for (const QLabel* l : pagina->BoxPInj->findChildren<QLabel*>()) {
        if (!l->isVisibleTo(pagina->BoxPInj))
            continue;
        for (const char* n : Interni) {
            EXPECT_FALSE(l->text().contains(QLatin1String(n), Qt::CaseInsensitive))
                << GetParam() << " " << l->objectName().toStdString() << ": " << l->text().toStdString();
            EXPECT_FALSE(l->toolTip().contains(QLatin1String(n), Qt::CaseInsensitive)) << l->objectName().toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Lingue, DidascalieIniettore, ::testing::Values("ENGLISH", "ITALIANO", "ESPANOL"),
                         [](const auto& i) { return std::string(i.param); });

} // namespace
} // namespace gasecu::test
