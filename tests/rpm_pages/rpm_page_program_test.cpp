// The RPM-signal page in the whole program, opened from the home menu,
// against the simulated ECU in virtual time.
#include "tests/support/message_answers.h"
#include "link/core/prova.h"
#include "tests/app/program_fixture.h"
#include "tests/support/short_blocks.h"

#include "diagnostics/diagnosis_table.h"
#include "live/sample.h"
#include "mapfiles/map_image.h"
#include "pages/rpm/numeric_box.h"
#include "pages/rpm/rpm_page.h"
#include "pages/rpm/rpm_params.h"
#include "platform/files.h"
#include "shell/editions.h"
#include "shell/language.h"
#include "shell/ui.h"
#include "sim/ecu_memory.h"
#include "sim/sim_rpm.h"

#include <map>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace gasecu::test {
namespace {

class PaginaGiri : public Programma, public RisposteMessaggi {
protected:
    void apro(const char* tipo = "QKS")
    {
        avvio(modello(tipo));
        if (HasFatalFailure())
            return;
        memoria.installo(*ecu);
        sensori.installo(*ecu, memoria);
        QTest::keyClick(home, Qt::Key_F2);
        ASSERT_TRUE(loop.runUntil([] { return fermo() && !ConfigurazioneCentralina.TipoCentralina.isEmpty(); }, 8000));
        ASSERT_TRUE(writeFileWhole(PercorsoImmagineMappa(), CreoImmagineMappa(std::vector<std::uint16_t>(4000, 0))));
        MappeLette = true;
        if (primaDiAprire)
            primaDiAprire();
        ecu->requests.clear();
        home = RegistroPagine::istanza().pagina(Pagina::SeqFasato);
        ASSERT_NE(home, nullptr);
        // Option 6 of the tuning function.
        QTest::keyClick(home, Qt::Key_F7, Qt::ShiftModifier);
        pagina = qobject_cast<T_Giri*>(RegistroPagine::istanza().pagina(Pagina::T_Giri));
        ASSERT_NE(pagina, nullptr) << "the home menu opens the RPM-signal page";
        ASSERT_TRUE(loop.runUntil([this] { return fermo() && pagina->isEnabled(); }, 8000));
    }
    static bool fermo()
    {
        return CollegamentoAttivo() && prova::RichiestaSingola().Messaggio.empty() && CodiceRichiesta == -1
            && PossoInviare();
    }
    bool chiusa() const { return !RegistroPagine::istanza().caricata(Pagina::T_Giri); }
    std::vector<Bytes> scritture() const
    {
        std::vector<Bytes> s;
        for (const Bytes& r : ecu->requests)
            if (!r.empty() && r[0] == 0x3B)
                s.push_back(r);
        return s;
    }

    sim::MemoriaEcu memoria;
    sim::SensoriGiri sensori;
    T_Giri* pagina = nullptr;
    std::function<void()> primaDiAprire; // the program runs, the page is not open yet
    static constexpr int Si = 0, No = 1, Annulla = 2;
    double record(int n) { return LeggoRecordMappa(PercorsoImmagineMappa(), n).value_or(-99999); }
    static QString segnalazione(const char* k) { return LeggoTestoLingua("SEGNALAZIONI", QString::fromLatin1(k)); }
};

TEST_F(PaginaGiri, IlMenuApreLaPaginaCheLeggeC8EPoiInterrogaA4EA7)
{
    apro();
    if (HasFatalFailure())
        return;
    EXPECT_EQ(CodicePagina, 13);
    ASSERT_FALSE(ecu->requests.empty());
    EXPECT_EQ(ecu->requests.front(), (Bytes{0x21, 0xC8}));
    loop.advance(1200);
    int a4 = 0, a7 = 0;
    for (const Bytes& r : ecu->requests) {
        a4 += r == Bytes{0x21, 0xA4};
        a7 += r == Bytes{0x21, 0xA7};
    }
    EXPECT_GE(a4, 2);
    EXPECT_GE(a7, 2);
    EXPECT_TRUE(pagina->AbilSensGiri[1]->isChecked()) << "the source the ECU sent";
    EXPECT_TRUE(pagina->CorvaneSemi[0]->isChecked());
    EXPECT_EQ(pagina->DatiTarGiri[0]->text(), "800");
    EXPECT_EQ(pagina->DatiTarGiri[2]->text(), "3.00") << "375 ticks";
    EXPECT_FALSE(pagina->DatiTarGiri[6]->isVisible()) << "four cylinders";
    EXPECT_EQ(pagina->ordineAccensione()[1], 3);
    EXPECT_EQ(CampoGiri(c8::TOut_Safety).Valore, 300);
    EXPECT_TRUE(scritture().empty()) << "showing the block writes nothing";
}

// The page opens with the keys on the source the ECU sent, as Tab into the
// choice would: on another option Space would choose that one (a disabled
// signal) without the fitter meaning to.
TEST_F(PaginaGiri, ITastiApronoSullaSorgenteLetta)
{
    primaDiAprire = [this] {
        finestra->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(finestra.get()));
    };
    apro();
    if (HasFatalFailure())
        return;
    loop.advance(600);
    QCoreApplication::processEvents();
    ASSERT_TRUE(pagina->AbilSensGiri[1]->isChecked());
    QWidget* tasti = QApplication::focusWidget();
    EXPECT_EQ(tasti, pagina->AbilSensGiri[1]) << "keys on " << (tasti ? tasti->objectName().toStdString() : "nothing");
}

// Block A4 at every length the ECU may send it, through the program's link
// and the page's decoder: a short reply shows what it holds (a field past its
// end reads 0; the injectors shown are the cylinder count of byte 7), the
// order only with its 8 bytes, the mode only with its own; nothing is read
// past the end.
TEST_F(PaginaGiri, IlBloccoA4AOgniLunghezzaMostraQuelloCheContiene)
{
    for (int i = 0; i < 8; ++i)
        sensori.stato.tempi[std::size_t(i)] = 125 * (i + 1); // i+1 ms
    sensori.stato.impulsi = 30; // its high byte stands before the cylinder count
    sensori.stato.modo = 1;
    std::unique_ptr<BloccoAccorciato> a4;
    primaDiAprire = [&] { a4 = std::make_unique<BloccoAccorciato>(*ecu, 0xA4); };
    apro();
    if (HasFatalFailure())
        return;
    OgniLunghezza(*a4, loop, [] { return fermo(); }, [&](const Bytes& r, const Bytes& intero) {
        ASSERT_EQ(intero.size(), 32u);
        const std::size_t l = r.size();
        EXPECT_TRUE(CollegamentoAttivo());
        EXPECT_EQ(pagina->DatiTarGiri[0]->text(), QString::number(CampoPresente(r, 3, 2)));
        const int cilindri = int(CampoPresente(r, 7, 1));
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(pagina->DatiTarGiri[2 + i]->isVisible(), i < cilindri) << "injector " << i + 1;
            EXPECT_EQ(pagina->DatiTarGiri[2 + i]->text(),
                      QString::number(CampoPresente(r, 8 + 2 * std::size_t(i), 2) * 0.008, 'f', 2))
                << "injector " << i + 1;
        }
        const QString ordine = QStringLiteral("1-3-4-2");
        EXPECT_EQ(pagina->Sequenza->text(), l >= 32 ? ordine + " " + pagina->CorvaneSemi[1]->text()
                                            : l == 31 ? ordine
                                                      : QString());
    });
}

// The caption over the firing order names the injection the ECU runs, which
// after a choice is the one written: from sequential to semi-sequential and
// back (the parameter is the choice made).
class DidascaliaSequenza : public PaginaGiri, public ::testing::WithParamInterface<int> {};

TEST_P(DidascaliaSequenza, SegueLIniezioneScritta)
{
    const int scelta = GetParam();
    primaDiAprire = [this, scelta] {
        Bytes c8 = sim::BloccoC8Campione();
        c8[0] = scelta == 1 ? 0x00 : 0x08;
        memoria.impostoBlocco(0xC8, c8);
    };
    apro();
    if (HasFatalFailure())
        return;
    loop.advance(600);
    const QString ordine = QStringLiteral("1-3-4-2 ");
    EXPECT_EQ(pagina->Sequenza->text(), ordine + pagina->CorvaneSemi[1 - scelta]->text());
    pagina->CorvaneSemi[scelta]->click();
    ASSERT_TRUE(loop.runUntil(
        [this, scelta] {
            const Bytes* c8 = memoria.blocco(0xC8);
            return c8 && !c8->empty() && (((*c8)[0] & 0x08) != 0) == (scelta == 1);
        },
        3000))
        << "the choice is written";
    loop.advance(1000);
    EXPECT_EQ(pagina->Sequenza->text(), ordine + pagina->CorvaneSemi[scelta]->text());
}

INSTANTIATE_TEST_SUITE_P(Scelte, DidascaliaSequenza, ::testing::Values(1, 0),
                         [](const auto& i) { return i.param == 1 ? std::string("SemiSequenziale") : std::string("Sequenziale"); });

TEST_F(PaginaGiri, EsciSenzaModificheChiudeSenzaDomandaNeScrittura)
{
    apro();
    if (HasFatalFailure())
        return;
    pagina->Esci->click();
    loop.advance(500);
    EXPECT_TRUE(chiusa());
    EXPECT_TRUE(domande.isEmpty());
    EXPECT_TRUE(scritture().empty());
}

TEST_F(PaginaGiri, LaBobinaScriveIDefaultEAvviaLaTaraturaDopoLaConferma)
{
    apro();
    if (HasFatalFailure())
        return;
    // The engine runs: status word 0 of 61 A7.
    memoria.impostoBlocco(0xA7, Bytes{1, 0, 0, 0, 0, 0, 0});
    pagina->AbilSensGiri[2]->click();
    ASSERT_TRUE(loop.runUntil([this] { return scritture().size() >= 2; }, 3000));
    const auto s = scritture();
    EXPECT_EQ(s[0], (Bytes{0x3B, 0xCE, 0x00}));
    ASSERT_GE(s[1].size(), 9u);
    EXPECT_EQ(s[1][3], 2) << "source 2";
    EXPECT_EQ(s[1][7] + 256 * s[1][8], 250) << "the coil's default safety time-out";
    ASSERT_TRUE(loop.runUntil([this] { return pagina->BoxTaratura->isVisible(); }, 3000))
        << "the calibration opens on the acknowledgement";
    EXPECT_TRUE(pagina->BoxTGiri[0]->isVisible());
    EXPECT_FALSE(pagina->TastoOKGiri[0]->isEnabled());
    EXPECT_FALSE(pagina->Esci->isEnabled());
    loop.advance(5200);
    EXPECT_TRUE(pagina->TastoOKGiri[0]->isEnabled()) << "the engine runs";
    pagina->TastoOKGiri[0]->click();
    EXPECT_TRUE(pagina->taratura().conta());
    sensori.stato.impulsi = 0;
    loop.advance(600);
    EXPECT_FALSE(pagina->TastoOKGiri[1]->isEnabled()) << "a count of 0";
    sensori.stato.impulsi = 120;
    loop.advance(600);
    EXPECT_EQ(pagina->GiriUC->text(), "120");
    ASSERT_TRUE(pagina->TastoOKGiri[1]->isEnabled());
    pagina->TastoOKGiri[1]->click();
    EXPECT_FALSE(pagina->taratura().conta());
    ASSERT_TRUE(loop.runUntil([this] { return pagina->BoxTGiri[2]->isVisible(); }, 3000))
        << "the parameter box opens on the acknowledgement";
    EXPECT_EQ(CampoGiri(c8::ImpulsiRPM).Valore, 4) << "120 impulses in 30 injections, cycle-timed";
}

TEST_F(PaginaGiri, NoRiscriveIValoriLettiEChiude)
{
    apro();
    if (HasFatalFailure())
        return;
    memoria.impostoBlocco(0xA7, Bytes{1, 0, 0, 0, 0, 0, 0});
    pagina->CorvaneSemi[1]->click();
    ASSERT_TRUE(loop.runUntil([this] { return pagina->BoxTaratura->isVisible(); }, 3000));
    loop.advance(5200);
    pagina->TastoEsciGiri[0]->click();
    ASSERT_TRUE(loop.runUntil([] { return fermo(); }, 3000));
    EXPECT_TRUE(pagina->CorvaneSemi[0]->isChecked()) << "cancel restores the entry values";
    // A change the cancel did not undo: the safety time-out typed in the box.
    CampoGiri(c8::TOut_Safety).Valore = 400;
    const std::size_t prima = scritture().size();
    rispondo({No});
    pagina->Esci->click();
    ASSERT_TRUE(loop.runUntil([this] { return chiusa(); }, 3000));
    const auto s = scritture();
    ASSERT_EQ(s.size(), prima + 2);
    EXPECT_EQ(s.back()[7] + 256 * s.back()[8], 300) << "the value read at entry goes back";
    EXPECT_EQ(domande.size(), 1);
}

} // namespace
} // namespace gasecu::test

namespace gasecu::test {
namespace {

// Escape in the parameters box closes the box alone, as its Cancel does:
// the page stays, nothing is written, the keys go back to Advanced.
TEST_F(PaginaGiri, EscNelRiquadroParametriChiudeSoloIlRiquadro)
{
    apro();
    if (HasFatalFailure())
        return;
    pagina->Avanzate->setFocus();
    QTest::keyClick(pagina->Avanzate, Qt::Key_Space);
    ASSERT_TRUE(pagina->BoxTGiri[2]->isVisible());
    ecu->requests.clear();
    for (QWidget* w : std::initializer_list<QWidget*>{pagina->TipoSegnaleGiri, pagina->DatiTarRPM[1], pagina->TastoOKGiri[2]}) {
        SCOPED_TRACE(w->objectName().toStdString());
        w->setFocus();
        QTest::keyClick(w, Qt::Key_Escape);
        loop.advance(500);
        EXPECT_FALSE(pagina->BoxTGiri[2]->isVisible()) << "Escape closes the box";
        EXPECT_FALSE(chiusa()) << "and only the box";
        EXPECT_EQ(pagina->focusWidget(), pagina->Avanzate);
        if (chiusa())
            return;
        pagina->Avanzate->click();
        ASSERT_TRUE(pagina->BoxTGiri[2]->isVisible());
    }
    EXPECT_TRUE(scritture().empty());
}

// A calibration started by keys: while it waits for the engine a control in
// sight holds the keys, and when it is cancelled (its button or Escape) they
// go back to the control used, also an option already ticked, or Advanced
// when the calibration was started from the box it opened.
struct AvvioDaTasti {
    const char* nome;
    std::function<QAbstractButton*(T_Giri*)> opzione;
    bool esc;
    std::function<QAbstractButton*(T_Giri*)> poi = nullptr; // pressed in the box that opened
};
void PrintTo(const AvvioDaTasti& a, std::ostream* os) { *os << a.nome; }

class TastiDellaTaratura : public PaginaGiri, public ::testing::WithParamInterface<AvvioDaTasti> {};

TEST_P(TastiDellaTaratura, TornanoAllOpzioneUsata)
{
    apro();
    if (HasFatalFailure())
        return;
    QAbstractButton* opzione = GetParam().opzione(pagina);
    opzione->setFocus();
    QTest::keyClick(opzione, Qt::Key_Space);
    if (GetParam().poi) {
        QAbstractButton* b = GetParam().poi(pagina);
        ASSERT_TRUE(loop.runUntil([b] { return b->isVisible() && b->isEnabled(); }, 3000));
        b->setFocus();
        QTest::keyClick(b, Qt::Key_Space);
    }
    ASSERT_TRUE(loop.runUntil([this] { return pagina->BoxTGiri[0]->isVisible() && fermo(); }, 3000))
        << "the calibration waits for the engine";
    auto tasti = [this] { return pagina->window()->focusWidget(); };
    QWidget* f = tasti();
    ASSERT_NE(f, nullptr);
    EXPECT_NE(f, pagina) << "the bare page holds the keys";
    EXPECT_TRUE(pagina->isAncestorOf(f) && f->isVisible() && f->isEnabled())
        << "the keys are on " << f->objectName().toStdString();
    if (GetParam().esc) {
        QTest::keyClick(f, Qt::Key_Escape);
    } else {
        ASSERT_TRUE(loop.runUntil([this] { return pagina->TastoEsciGiri[0]->isEnabled(); }, 6000));
        QTest::keyClick(pagina->TastoEsciGiri[0], Qt::Key_Space);
    }
    ASSERT_TRUE(loop.runUntil([this] { return !pagina->BoxTaratura->isVisible() && fermo() && pagina->isEnabled(); }, 3000))
        << "the calibration is cancelled";
    loop.advance(300);
    EXPECT_FALSE(chiusa()) << "only the calibration closes";
    EXPECT_EQ(tasti(), opzione) << "the keys are on " << (tasti() ? tasti()->objectName().toStdString() : "nothing");
}

INSTANTIATE_TEST_SUITE_P(
    Opzioni, TastiDellaTaratura,
    ::testing::Values(AvvioDaTasti{"SequenzialeGiaScelto_Esc", [](T_Giri* p) { return p->CorvaneSemi[0]; }, true},
                      AvvioDaTasti{"SequenzialeGiaScelto_Annulla", [](T_Giri* p) { return p->CorvaneSemi[0]; }, false},
                      AvvioDaTasti{"SemiSequenziale_Esc", [](T_Giri* p) { return p->CorvaneSemi[1]; }, true},
                      AvvioDaTasti{"Bobina_Annulla", [](T_Giri* p) { return p->AbilSensGiri[2]; }, false},
                      AvvioDaTasti{"AvanzateTaratura_Esc", [](T_Giri* p) { return p->Avanzate; }, true,
                                   [](T_Giri* p) { return p->TastoTarGiri; }}),
    [](const auto& i) { return std::string(i.param.nome); });

// While the calibration waits for the engine the keys stay on Cancel, where
// it put them: OK enabled after the wait does not take them, and Tab and
// Shift+Tab go round the box's own buttons, never onto a control outside it.
TEST_F(PaginaGiri, ITastiRestanoSuAnnullaEGiranoNelRiquadro)
{
    apro();
    if (HasFatalFailure())
        return;
    memoria.impostoBlocco(0xA7, Bytes{1, 0, 0, 0, 0, 0, 0}); // the engine runs
    finestra->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(finestra.get()));
    pagina->CorvaneSemi[1]->setFocus();
    QTest::keyClick(pagina->CorvaneSemi[1], Qt::Key_Space);
    ASSERT_TRUE(loop.runUntil([this] { return pagina->BoxTGiri[0]->isVisible() && fermo(); }, 3000));
    auto tasti = [] { return QApplication::focusWidget(); };
    auto nome = [&] { return tasti() ? tasti()->objectName().toStdString() : std::string("nothing"); };
    auto nelRiquadro = [&] { return tasti() && pagina->BoxTGiri[0]->isAncestorOf(tasti()) && tasti()->isEnabled(); };
    ASSERT_EQ(tasti(), pagina->TastoEsciGiri[0]) << "keys on " << nome();
    for (const bool motore : {false, true}) {
        SCOPED_TRACE(motore ? "OK enabled" : "waiting");
        if (motore) {
            loop.advance(5200);
            ASSERT_TRUE(pagina->TastoOKGiri[0]->isEnabled());
            EXPECT_EQ(tasti(), pagina->TastoEsciGiri[0]) << "keys on " << nome();
        }
        for (Qt::KeyboardModifiers m : {Qt::KeyboardModifiers(Qt::ShiftModifier), Qt::KeyboardModifiers(Qt::NoModifier)}) {
            QTest::keyClick(tasti(), Qt::Key_Tab, m);
            EXPECT_TRUE(nelRiquadro()) << "keys on " << nome();
            if (!nelRiquadro())
                pagina->TastoEsciGiri[0]->setFocus();
        }
    }
    QTest::keyClick(tasti(), Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(tasti(), pagina->TastoOKGiri[0]) << "keys on " << nome();
    QTest::keyClick(tasti(), Qt::Key_Return);
    EXPECT_TRUE(pagina->taratura().conta()) << "Return on OK counts the impulses";
}

// The parameters' box open under Advanced leaves the engine speed and the
// injection times above it live: they follow the engine, in sight and enabled,
// not a reading frozen at what it was (or 0) while the engine runs.
TEST_F(PaginaGiri, IlRiquadroAvanzatoLasciaVivoIlRegimeEITempi)
{
    apro();
    if (HasFatalFailure())
        return;
    pagina->Avanzate->click();
    ASSERT_TRUE(pagina->BoxTGiri[2]->isVisible());
    const QRect riquadro(pagina->BoxTaratura->mapTo(pagina, QPoint(0, 0)), pagina->BoxTaratura->size());
    for (int giri : {800, 2500}) {
        SCOPED_TRACE(giri);
        sensori.stato.giri = giri;
        // 125 ticks a millisecond: injector n at n ms, twice that at the higher speed
        const int perMs = giri == 800 ? 125 : 250;
        for (int i = 0; i < 4; ++i)
            sensori.stato.tempi[std::size_t(i)] = perMs * (i + 1);
        loop.advance(1500);
        EXPECT_EQ(pagina->DatiTarGiri[0]->text().toStdString(), std::to_string(giri));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(pagina->DatiTarGiri[std::size_t(2 + i)]->text(),
                      QString::number(double(perMs * (i + 1)) / 125, 'f', 2))
                << "injector " << i + 1;
        for (int i : {0, 2, 3, 4, 5}) {
            QLabel* l = pagina->DatiTarGiri[std::size_t(i)];
            EXPECT_TRUE(l->isVisible() && l->isEnabled()) << i;
            EXPECT_FALSE(riquadro.intersects(QRect(l->mapTo(pagina, QPoint(0, 0)), l->size()))) << "the box covers field " << i;
        }
    }
}

TEST_F(PaginaGiri, IlRiquadroParametriRifiutaICampiFuoriCampoEScriveQuelliBuoni)
{
    apro();
    if (HasFatalFailure())
        return;
    pagina->Avanzate->click();
    ASSERT_TRUE(pagina->BoxTGiri[2]->isVisible());
    // Enter on a list moves on and leaves the choice alone
    for (QComboBox* c : {pagina->PercWinDP, pagina->PercSafTON, pagina->PercWinTON}) {
        c->setFocus();
        const int scelta = c->currentIndex();
        QTest::keyClick(c, Qt::Key_Return);
        EXPECT_NE(pagina->focusWidget(), c) << c->objectName().toStdString();
        EXPECT_EQ(c->currentIndex(), scelta);
    }
    EXPECT_FALSE(pagina->Esci->isEnabled()) << "no exit while the box is open";
    EXPECT_GE(pagina->TipoSegnaleGiri->count(), 2) << "the signal types of the sensor database";
    EXPECT_TRUE(pagina->DatiTarRPM[0]->isReadOnly()) << "4 impulses: a listed type is selected";
    struct Caso {
        int campo;
        const char* testo;
        bool accettato;
        const char* didascalia; // the refusal names the field and says why
        const char* perche;
    };
    // each case alone: the other fields keep the values shown
    std::map<int, QString> shown;
    for (int k : {1, 4, 5})
        shown[k] = pagina->DatiTarRPM[k]->text();
    shown[7] = "1.000";
    for (const auto& [k, t] : shown)
        pagina->DatiTarRPM[k]->setText(t);
    for (const Caso& c : {Caso{1, "5", false, "LPARGIRI.2", "FUORI_LIMITI"},
                          Caso{7, "4.001", false, "LPARGIRI.3", "FUORI_LIMITI"},
                          Caso{4, "x", false, "LPARGIRI.4", "NON_NUMERO"},
                          Caso{5, "20000", false, "", "SEGNALAZIONEGIRI.2"}, Caso{1, "2000", true, "", ""}}) {
        SCOPED_TRACE(std::to_string(c.campo) + " " + c.testo);
        domande.clear();
        if (!c.accettato)
            rispondo(0);
        pagina->DatiTarRPM[c.campo]->setText(c.testo);
        EXPECT_EQ(pagina->ControlloDati_Giri(), c.accettato);
        if (c.accettato) {
            EXPECT_TRUE(domande.isEmpty());
        } else if (!*c.didascalia) {
            // the rpm field is not shown: its range is told
            EXPECT_EQ(domande, QStringList{LeggoTestoLingua("T_Giri", c.perche)});
        } else {
            ASSERT_EQ(domande.size(), 1);
            const QString nome = LeggoTestoLingua("T_Giri", c.didascalia).trimmed();
            const QString modello = LeggoTestoLingua("T_Giri", c.perche);
            EXPECT_TRUE(domande[0].startsWith(nome + QStringLiteral(": "))) << domande[0].toStdString();
            EXPECT_TRUE(domande[0].contains(QString::fromLatin1(c.testo)) || modello.count(QLatin1Char('%')) == 1);
            EXPECT_TRUE(domande[0].endsWith(modello.section(QLatin1Char(':'), -1))) << domande[0].toStdString();
        }
        for (const auto& [k, t] : shown)
            pagina->DatiTarRPM[k]->setText(t);
    }
    pagina->DatiTarRPM[1]->setText("2000");
    const std::size_t prima = scritture().size();
    pagina->TastoOKGiri[2]->click();
    ASSERT_TRUE(loop.runUntil([this, prima] { return scritture().size() >= prima + 2 && fermo(); }, 3000));
    const Bytes c8 = scritture().back();
    EXPECT_EQ(c8[7] + 256 * c8[8], 2000) << "the typed safety time-out";
    EXPECT_FALSE(pagina->BoxTaratura->isVisible());
    EXPECT_TRUE(pagina->Esci->isEnabled());
    EXPECT_EQ(pagina->focusWidget(), pagina->Esci) << "the keys go on to Exit, not back to the source option";
}

// The parameter box, one field edited and OK: C8 goes back with every other
// word as the ECU sent it. A word of 0x8000 (no value, shown 0) stops no write
// though its field's range has no 0, and a list whose entries do not hold the
// value read (the open-window share at 0x8000 or past its edges, a list the
// page even hides for the RPM signal) keeps it; an entry the fitter chooses is
// written; one chosen and cancelled is not.
struct CasoRiquadroGiri {
    const char* nome;
    std::map<int, int> parole; // C8 field -> the word the ECU sends
    void (*modifico)(T_Giri*);  // the fitter's one edit
    int campo;                  // its field
    int parola;                 // the word the field then carries
    int sorgente = -1;          // the source byte the ECU sends, -1: as the fixture has it
};

// Typed as the fitter types: the box's text replaced.
template <int Casella>
void Scrivo(T_Giri* p)
{
    static constexpr const char* Testi[8] = {"", "2000", "", "", "1", "", "", ""};
    CasellaNumerica* c = p->DatiTarRPM[Casella];
    c->setFocus();
    c->selectAll();
    QTest::keyClicks(c, QString::fromLatin1(Testi[Casella]));
}

// A failure names its case.
void PrintTo(const CasoRiquadroGiri& c, std::ostream* os) { *os << c.nome; }

class RiquadroGiri : public PaginaGiri, public ::testing::WithParamInterface<CasoRiquadroGiri> {};

TEST_P(RiquadroGiri, OgniParolaNonToccataTornaComeLetta)
{
    const CasoRiquadroGiri& k = GetParam();
    // the signed words of fields 6 to 12, two bytes each from byte 5
    auto pos = [](int campo) { return std::size_t(5 + 2 * (campo - 6)); };
    primaDiAprire = [this, &k, pos] {
        for (auto [campo, parola] : k.parole)
            ASSERT_TRUE(memoria.impostoByte(0xC8, pos(campo), {std::uint8_t(parola & 0xFF), std::uint8_t(parola >> 8)}));
        if (k.sorgente >= 0)
            ASSERT_TRUE(memoria.impostoByte(0xC8, 1, {std::uint8_t(k.sorgente)}));
    };
    apro();
    if (HasFatalFailure())
        return;
    Bytes atteso{0x3B, 0xC8};
    const Bytes letto = *memoria.blocco(0xC8);
    atteso.insert(atteso.end(), letto.begin(), letto.end());
    atteso[2 + pos(k.campo)] = std::uint8_t(k.parola & 0xFF);
    atteso[3 + pos(k.campo)] = std::uint8_t(k.parola >> 8);
    pagina->Avanzate->click();
    ASSERT_TRUE(pagina->BoxTGiri[2]->isVisible());
    k.modifico(pagina);
    const std::size_t prima = scritture().size();
    pagina->TastoOKGiri[2]->click();
    ASSERT_TRUE(loop.runUntil([this, prima] { return scritture().size() >= prima + 2 && fermo(); }, 3000))
        << "OK writes the block";
    EXPECT_EQ(scritture().back(), atteso);
}

const std::map<int, int> Tutte8000{{6, 0x8000}, {7, 0x8000}, {8, 0x8000}, {9, 0x8000}, {10, 0x8000}, {11, 0x8000}, {12, 0x8000}};

INSTANTIATE_TEST_SUITE_P(
    Parole, RiquadroGiri,
    ::testing::Values(CasoRiquadroGiri{"Sicurezza_Altre8000", Tutte8000, Scrivo<1>, 6, 2000},
                      CasoRiquadroGiri{"TempoMinimo_Sicurezza8000", Tutte8000, Scrivo<4>, 8, 125},
                      CasoRiquadroGiri{"Liste7FFF", {{7, 0x7FFF}, {9, 0x7FFF}}, Scrivo<1>, 6, 2000},
                      CasoRiquadroGiri{"Liste8001", {{7, 0x8001}, {9, 0x8001}}, Scrivo<1>, 6, 2000},
                      CasoRiquadroGiri{"ListeFFFF", {{7, 0xFFFF}, {9, 0xFFFF}}, Scrivo<1>, 6, 2000},
                      // 25 % chosen by the keys, two entries on from the one 0x8000 reads as: exponent 2
                      CasoRiquadroGiri{"SicurezzaScelta", Tutte8000,
                                       [](T_Giri* p) {
                                           p->PercSafTON->setFocus();
                                           QTest::keyClick(p->PercSafTON, Qt::Key_Down);
                                           QTest::keyClick(p->PercSafTON, Qt::Key_Down);
                                       },
                                       11, 2},
                      // the coil's open-window share chosen, the box cancelled and opened again: the
                      // list shows the word read again, and only the typed time-out goes out
                      CasoRiquadroGiri{"FinestraSceltaEAnnullata", Tutte8000,
                                       [](T_Giri* p) {
                                           ASSERT_TRUE(p->PercWinTON->isVisible());
                                           p->PercWinTON->setFocus();
                                           QTest::keyClick(p->PercWinTON, Qt::Key_Down);
                                           p->TastoEsciGiri[2]->click();
                                           ASSERT_FALSE(p->BoxTGiri[2]->isVisible());
                                           p->Avanzate->click();
                                           ASSERT_TRUE(p->BoxTGiri[2]->isVisible());
                                           Scrivo<1>(p);
                                       },
                                       6, 2000, 2}),
    [](const auto& i) { return std::string(i.param.nome); });

TEST_F(PaginaGiri, UnRifiutoDellaScritturaDiChiusuraFinisceLaProceduraGuidata)
{
    apro();
    if (HasFatalFailure())
        return;
    CampoGiri(c8::TOut_Safety).Valore = 400;
    ecu->setService(0x3B, 0xC8, [](sim::SimEcu&, const Bytes&) -> std::optional<Bytes> {
        return Bytes{0x7F, 0x3B, 0x22};
    });
    StatoProceduraGuidata.ProceduraGuidata = true;
    pagina->esci();
    ASSERT_TRUE(loop.runUntil([this] { return chiusa(); }, 4000)) << "the refused closing write gives the home page back";
    EXPECT_FALSE(StatoProceduraGuidata.ProceduraGuidata);
    EXPECT_EQ(IndiceLista(Lista::Scrittura), -1);
}

// Message box buttons, left to right.
constexpr int Si = 0, No = 1, Annulla = 2;

// Leaving with a change outside the guided set-up: which questions, what is
// saved in the map image and what is written.
struct CasoUscitaGiri {
    const char* nome;
    bool diagnosi; // the RPM-signal diagnosis is on in the map image
    bool rvm;
    bool fileCorto; // the map image cannot be stored
    std::vector<int> risposte;
    std::vector<const char*> domande;
    bool chiusa;
    bool salvato;
    int r483; // the diagnosis record after the exit
};

class UscitaGiri : public PaginaGiri, public ::testing::WithParamInterface<CasoUscitaGiri> {};

TEST_P(UscitaGiri, DomandeSalvataggioEScrittura)
{
    const CasoUscitaGiri& k = GetParam();
    const VoceDiagnosi prima = TabellaDiagnosi[34];
    struct Ripristino {
        VoceDiagnosi v;
        ~Ripristino()
        {
            TabellaDiagnosi[34] = v;
            FlagEdizione.RVM = false;
        }
    } ripristino{prima};
    apro();
    if (HasFatalFailure())
        return;
    TabellaDiagnosi[34].Previsto = true;
    TabellaDiagnosi[34].VersioneMinima = 0;
    FlagEdizione.RVM = k.rvm;
    ASSERT_TRUE(ScrivoRecordMappa(PercorsoImmagineMappa(), 483, k.diagnosi ? QByteArray("000004") : QByteArray("000000")));
    if (k.fileCorto) {
        ASSERT_TRUE(writeFileWhole(PercorsoImmagineMappa(), QByteArray(8 * 300 + 3, '0')));
    }
    CampoGiri(c8::TOut_Safety).Valore = 400;
    const std::size_t scritturePrima = scritture().size();
    const int ingresso = StatoProceduraGuidata.PassoCorrente;
    StatoProceduraGuidata.PassoCorrente = ingresso + 1;
    rispondo(k.risposte);
    QTest::keyClick(pagina, Qt::Key_Escape);
    loop.runUntil([this] { return chiusa() || (fermo() && risposte.empty()); }, 4000);
    loop.runUntil([this] { return chiusa(); }, 3000);
    QStringList attese;
    for (const char* d : k.domande)
        attese << (QByteArray(d) == "ERRORE_MAPPA" ? LeggoTestoLingua("T_Giri", "ERRORE_MAPPA") : segnalazione(d));
    EXPECT_EQ(domande, attese);
    EXPECT_EQ(chiusa(), k.chiusa);
    const auto s = scritture();
    if (k.salvato) {
        EXPECT_EQ(record(371), 400);
        EXPECT_EQ(record(483), k.r483);
        ASSERT_EQ(s.size(), scritturePrima + 2);
        EXPECT_EQ(s.back()[7] + 256 * s.back()[8], 400) << "the current values go to the ECU";
    } else {
        EXPECT_EQ(s.size(), scritturePrima) << "nothing written";
        if (!k.fileCorto) {
            EXPECT_EQ(record(371), 0) << "the map image is not touched";
            EXPECT_EQ(record(483), k.r483);
        }
        EXPECT_EQ(StatoProceduraGuidata.PassoCorrente, ingresso) << "the step is put back";
        EXPECT_EQ(CampoGiri(c8::TOut_Safety).Valore, 400) << "the values stay as edited";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Casi, UscitaGiri,
    ::testing::Values(
        CasoUscitaGiri{"si", false, false, false, {Si}, {"SEGNALAZIONE_55"}, true, true, 0},
        CasoUscitaGiri{"annulla", false, false, false, {Annulla}, {"SEGNALAZIONE_55"}, false, false, 0},
        CasoUscitaGiri{"diagnosi_spenta_col_si", true, false, false, {Si}, {"SEGNALAZIONE_85"}, true, true, 0},
        CasoUscitaGiri{"rvm_tiene_la_diagnosi", true, true, false, {Si, No}, {"SEGNALAZIONE_55", "SEGNALAZIONE_90"},
                       true, true, 4},
        CasoUscitaGiri{"rvm_annulla_alla_seconda", true, true, false, {Si, Annulla},
                       {"SEGNALAZIONE_55", "SEGNALAZIONE_90"}, false, false, 4},
        CasoUscitaGiri{"immagine_non_salvabile", false, false, true, {Si, 0}, {"SEGNALAZIONE_55", "ERRORE_MAPPA"},
                       false, false, 0}),
    [](const auto& i) { return std::string(i.param.nome); });

// The page as a step of the guided set-up: the block read goes straight back,
// "signal disabled" is not offered, and the keys move the set-up on or back.
struct CasoGuidaGiri {
    const char* nome;
    Qt::Key tasto;
    int passo;
    bool salvato;
};

class GuidaGiri : public PaginaGiri, public ::testing::WithParamInterface<CasoGuidaGiri> {};

TEST_P(GuidaGiri, TastiDellaProceduraGuidata)
{
    const CasoGuidaGiri& k = GetParam();
    primaDiAprire = [] {
        StatoProceduraGuidata.ProceduraGuidata = true;
        StatoProceduraGuidata.PassoCorrente = 4;
        StatoProceduraGuidata.NumeroPassi = 10;
    };
    apro();
    if (HasFatalFailure())
        return;
    EXPECT_FALSE(pagina->AbilSensGiri[0]->isVisibleTo(pagina));
    // the two signals left stand where the first two rows are, and the frame
    // ends under them: no empty row where the hidden choice was
    EXPECT_EQ(pagina->AbilSensGiri[1]->y(), pagina->AbilSensGiri[0]->y());
    EXPECT_EQ(pagina->AbilSensGiri[2]->y() - pagina->AbilSensGiri[1]->y(), Twip(450));
    EXPECT_LE(pagina->BoxAbil->height(), pagina->AbilSensGiri[2]->geometry().bottom() + 2 * pagina->AbilSensGiri[1]->y());
    EXPECT_TRUE(pagina->EsciTar->isVisibleTo(pagina));
    EXPECT_FALSE(pagina->Esci->isVisibleTo(pagina));
    const auto s = scritture();
    ASSERT_EQ(s.size(), 2u) << "the block read is written back at once";
    EXPECT_EQ(s[0], (Bytes{0x3B, 0xCE, 0x00}));
    EXPECT_EQ(s[1][3], 0) << "with the source of the map image, not the ECU's";
    // Esc asks whether to leave the set-up; No stays
    rispondo({No});
    QTest::keyClick(pagina, Qt::Key_Escape);
    EXPECT_EQ(domande, QStringList{segnalazione("SEGNALAZIONE_54")});
    EXPECT_FALSE(chiusa());
    CampoGiri(c8::TOut_Safety).Valore = 400;
    QTest::keyClick(pagina, k.tasto);
    ASSERT_TRUE(loop.runUntil([this] { return chiusa(); }, 4000));
    EXPECT_EQ(StatoProceduraGuidata.PassoCorrente, k.passo);
    EXPECT_TRUE(StatoProceduraGuidata.ProceduraGuidata);
    EXPECT_EQ(record(371), k.salvato ? 400 : 0);
    EXPECT_EQ(scritture().size(), k.salvato ? 4u : 2u);
}

INSTANTIATE_TEST_SUITE_P(Casi, GuidaGiri,
                         ::testing::Values(CasoGuidaGiri{"avanti_salva_e_scrive", Qt::Key_PageUp, 5, true},
                                           CasoGuidaGiri{"indietro_senza_salvare", Qt::Key_PageDown, 3, false}),
                         [](const auto& i) { return std::string(i.param.nome); });

// Picking a signal type in the parameter box takes that type's defaults from the
// sensor database, converted into the parameters' units and list entries.
TEST_F(PaginaGiri, IlTipoDiSegnaleSceltoPrendeIPredefinitiDelDatabase)
{
    apro();
    if (HasFatalFailure())
        return;
    pagina->Avanzate->click();
    ASSERT_TRUE(pagina->BoxTGiri[2]->isVisible());
    QComboBox* tipi = pagina->TipoSegnaleGiri;
    const int due = tipi->findData(2, Qt::UserRole);
    ASSERT_GT(due, 0) << "a listed type of 2 impulses";
    const double safety = CampoGiri(c8::PercSafetyTOn).Valore;
    tipi->setCurrentIndex(due);
    emit tipi->activated(due);
    EXPECT_EQ(CampoGiri(c8::ImpulsiRPM).Valore, 2);
    EXPECT_EQ(CampoGiri(c8::TOut_Safety).Valore, 250);
    EXPECT_EQ(CampoGiri(c8::GiriMaxAttendibilita).Valore, 7500) << "the row of the listed types";
    EXPECT_DOUBLE_EQ(CampoGiri(c8::PercWinTON).Valore, 25) << "32 / 1.28";
    EXPECT_EQ(CampoGiri(c8::PercWinDP).Valore, 4) << "an index of the list";
    EXPECT_EQ(CampoGiri(c8::PercSafetyTOn).Valore, 25) << "an entry of the list";
    EXPECT_NE(safety, 25) << "the block read held another value";
    EXPECT_EQ(pagina->PercWinDP->currentIndex(), 4);
    EXPECT_EQ(pagina->PercWinTON->currentText().trimmed(), "25");
    EXPECT_TRUE(pagina->DatiTarRPM[0]->isReadOnly());
    EXPECT_EQ(pagina->DatiTarRPM[1]->text().trimmed(), "250");
    // the first entry: the default type's row, impulses typed by the fitter
    tipi->setCurrentIndex(0);
    emit tipi->activated(0);
    EXPECT_FALSE(pagina->DatiTarRPM[0]->isReadOnly());
    EXPECT_EQ(CampoGiri(c8::TOut_Safety).Valore, 400);
    EXPECT_EQ(CampoGiri(c8::GiriMaxAttendibilita).Valore, 7000);
    EXPECT_EQ(scritture().size(), 0u) << "nothing is written until OK";
}

// The phonic wheel of a QKA ECU that sent the long block: the list shows the ECU's
// configuration, a new entry changes the parameter only, and the next write of the
// block carries it.
TEST_F(PaginaGiri, LaRuotaFonicaDiUnaQKAViaggiaConLaScritturaSeguente)
{
    apro("QKA");
    if (HasFatalFailure())
        return;
    ASSERT_EQ(ConfigurazioneCentralina.TipoCentralina, QStringLiteral("QKA"));
    pagina->Avanzate->click();
    ASSERT_TRUE(pagina->BoxTGiri[2]->isVisible());
    QComboBox* fonica = pagina->cmbConfFonica;
    EXPECT_TRUE(fonica->isVisible());
    EXPECT_TRUE(fonica->isEnabled()) << "the long block holds the configuration";
    EXPECT_EQ(fonica->currentIndex(), 1) << "242: the second configuration";
    fonica->setCurrentIndex(2);
    emit fonica->activated(2);
    EXPECT_EQ(CampoGiri(c8::ConfFonica).Valore, 244);
    loop.advance(500);
    EXPECT_TRUE(scritture().empty()) << "nothing is sent for the choice itself";
    pagina->TastoOKGiri[2]->click();
    ASSERT_TRUE(loop.runUntil([this] { return scritture().size() >= 2 && fermo(); }, 3000));
    const Bytes c8 = scritture().back();
    ASSERT_EQ(c8.size(), 2u + 33u) << "the long block";
    EXPECT_EQ(c8[2 + 29] + 256 * c8[2 + 30], 244);
}

} // namespace
} // namespace gasecu::test
