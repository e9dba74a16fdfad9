// The MAP and petrol-pressure calibration pages in the whole program, opened
// from the home menu, against the simulated ECU in virtual time.
#include "tests/support/message_answers.h"
#include "link/core/prova.h"
#include "tests/app/program_fixture.h"
#include "tests/support/short_blocks.h"

#include "live/sample.h"
#include "mapfiles/map_image.h"
#include "live/sample.h"
#include "pages/rpm/numeric_box.h"
#include "pages/rpm/pressure_page.h"
#include "platform/files.h"
#include "shell/program.h"
#include "shell/language.h"
#include "shell/typing_limit.h"
#include "sim/ecu_memory.h"
#include "sim/sim_rpm.h"

#include <QFrame>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>

namespace gasecu::test {
namespace {

class PaginaPressione : public Programma, public RisposteMessaggi {
protected:
    void apro(Pagina p)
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
        // Options 7 and 8 of the tuning function.
        if (dalMenu)
            QTest::keyClick(home, p == Pagina::T_MAP ? Qt::Key_F8 : Qt::Key_F9, Qt::ShiftModifier);
        else
            RegistroPagine::istanza().mostro(p);
        pagina = qobject_cast<PaginaTaraturaSensore*>(RegistroPagine::istanza().pagina(p));
        ASSERT_NE(pagina, nullptr) << "the home menu opens the page";
        ASSERT_TRUE(loop.runUntil([this] { return fermo() && pagina->isEnabled(); }, 8000));
        loop.advance(700);
    }
    static bool fermo()
    {
        return CollegamentoAttivo() && prova::RichiestaSingola().Messaggio.empty() && CodiceRichiesta == -1
            && PossoInviare();
    }
    bool chiusa(Pagina p) const { return !RegistroPagine::istanza().caricata(p); }
    std::vector<Bytes> scritture() const
    {
        std::vector<Bytes> s;
        for (const Bytes& r : ecu->requests)
            if (!r.empty() && r[0] == 0x3B)
                s.push_back(r);
        return s;
    }
    double record(int n) { return LeggoRecordMappa(PercorsoImmagineMappa(), n).value_or(-99999); }

    sim::MemoriaEcu memoria;
    sim::SensoriGiri sensori;
    PaginaTaraturaSensore* pagina = nullptr;
    std::function<void()> primaDiAprire; // the program runs, the page is not open yet
    const char* tipo = "QKS";             // the ECU on the line
    bool dalMenu = true;                  // else opened as the guided set-up opens it
    static constexpr int Si = 0, No = 1;
};

// Block C7 at every length the ECU may send it, through the program's link
// and each page's decoder: a short reply shows the bytes it holds and the
// page goes on polling; nothing is read past the end.
class C7Accorciato : public PaginaPressione, public ::testing::WithParamInterface<Pagina> {};

TEST_P(C7Accorciato, OgniLunghezzaMostraQuelloCheContiene)
{
    std::unique_ptr<BloccoAccorciato> c7;
    primaDiAprire = [&] { c7 = std::make_unique<BloccoAccorciato>(*ecu, 0xC7); };
    apro(GetParam());
    if (HasFatalFailure())
        return;
    OgniLunghezza(*c7, loop, [] { return fermo(); }, [&](const Bytes& r, const Bytes& intero) {
        ASSERT_EQ(intero.size(), 11u);
        EXPECT_TRUE(CollegamentoAttivo());
        EXPECT_EQ(Campione[0].ValoreCanale[0].trimmed(), QString::number(CampoPresente(r, 3, 2))) << "MAP";
        EXPECT_EQ(Campione[0].ValoreCanale[1].trimmed(), QString::number(CampoPresente(r, 5, 2))) << "petrol pressure";
        EXPECT_EQ(pagina->DatiTar->text().trimmed(), QString::number(CampoPresente(r, 7, 2))) << "engine speed";
    });
}

INSTANTIATE_TEST_SUITE_P(Pagine, C7Accorciato, ::testing::Values(Pagina::T_MAP, Pagina::T_PressBenz),
                         [](const auto& i) { return std::string(NomeForm(i.param).toStdString()); });

TEST_F(PaginaPressione, MAPLeggeD9MostraIPuntiEInterrogaC7)
{
    apro(Pagina::T_MAP);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(CodicePagina, 11);
    ASSERT_FALSE(ecu->requests.empty());
    EXPECT_EQ(ecu->requests.front(), (Bytes{0x21, 0xD9}));
    EXPECT_GE(std::count(ecu->requests.begin(), ecu->requests.end(), Bytes{0x21, 0xC7}), 2);
    EXPECT_EQ(pagina->DatoEl[0]->text(), "100");
    EXPECT_EQ(pagina->DatoFis[1]->text(), "1000");
    EXPECT_EQ(pagina->DatiTar->text(), "     800") << "the slot text, right-aligned in 8";
    EXPECT_TRUE(pagina->BoxMinimo->isEnabled());
    sensori.stato.statoAlimentazione = 2;
    loop.advance(700);
    EXPECT_FALSE(pagina->BoxMinimo->isEnabled()) << "supply state 2";
    EXPECT_FALSE(pagina->BoxSpento->isEnabled());
}

TEST_F(PaginaPressione, MAPAcquisisceRifiutaPuntiUgualiEScriveAllUscita)
{
    apro(Pagina::T_MAP);
    if (HasFatalFailure())
        return;
    pagina->acquisisco(0); // 420 at idle
    EXPECT_EQ(pagina->DatoEl[0]->text(), "420");
    pagina->acquisisco(1); // the same count for the engine off
    EXPECT_EQ(pagina->DatoEl[1]->text(), "900") << "an equal point is refused";
    EXPECT_EQ(pagina->Segnalazione_Spento->text(), LeggoTestoLingua("T_MAP", "SEGNALAZIONE.0"));
    sensori.stato.map = 980;
    loop.advance(700);
    pagina->acquisisco(1);
    EXPECT_EQ(pagina->DatoEl[1]->text(), "980");
    EXPECT_TRUE(pagina->Segnalazione_Spento->text().isEmpty());
    rispondo(Si);
    pagina->Esci->click();
    ASSERT_TRUE(loop.runUntil([this] { return chiusa(Pagina::T_MAP); }, 3000)) << "closed on the acknowledgement";
    ASSERT_EQ(scritture().size(), 1u);
    const Bytes w = scritture()[0];
    ASSERT_EQ(w.size(), 19u);
    EXPECT_EQ(w[1], 0xD9);
    // (420, 350) and (980, 1000): 650 / 560 * 1024 = 1188.57 -> 1189.
    EXPECT_EQ(w[4] + 256 * w[5], 1189);
    EXPECT_EQ(record(408), 420);
    EXPECT_EQ(record(409), 980);
    EXPECT_EQ(record(120), 1189);
    EXPECT_EQ(memoria.blocco(0xD9)->at(2) + 256 * memoria.blocco(0xD9)->at(3), 1189) << "the ECU holds the new gain";
}

TEST_F(PaginaPressione, MAPNoChiudeSenzaScrivereNeSalvare)
{
    apro(Pagina::T_MAP);
    if (HasFatalFailure())
        return;
    CasellaNumerica* f = pagina->DatoFis[0];
    QTest::keyClick(f, Qt::Key_Space);
    EXPECT_TRUE(f->text().isEmpty()) << "Space empties the box";
    QTest::keyClicks(f, "12a,5");
    EXPECT_EQ(f->text(), "125") << "no letter, no separator in a MAP value";
    emit f->lasciato(); // leaving the box takes the value
    EXPECT_EQ(CampoTaratura(Sensore::MAP, tar::FisMinimo).Valore, 125);
    rispondo(No);
    pagina->Esci->click();
    ASSERT_TRUE(loop.runUntil([this] { return chiusa(Pagina::T_MAP); }, 3000));
    EXPECT_EQ(domande.size(), 1);
    EXPECT_TRUE(scritture().empty());
    EXPECT_EQ(record(410), 0);
}

// A box filled to its typing limit takes no more digits nor the separator,
// yet Space still empties it (the box's own key, not a character to hold
// back) and the next digit goes in; a digit over a selection replaces it.
TEST_F(PaginaPressione, UnaCasellaPienaTieneIlLimiteMaSpazioLaSvuotaAncora)
{
    apro(Pagina::T_PressBenz);
    if (HasFatalFailure())
        return;
    CasellaNumerica* f = pagina->DatoFis[0];
    const int limite = LimiteBattitura::di(f);
    ASSERT_EQ(limite, 10);
    const QString pieno = QStringLiteral("1234567890");
    const auto riempio = [&] {
        QTest::keyClick(f, Qt::Key_Space);
        QTest::keyClicks(f, pieno);
        return f->text() == pieno;
    };
    ASSERT_TRUE(riempio()) << f->text().toStdString();
    QTest::keyClicks(f, QStringLiteral("4") + QLatin1Char(SeparatoreDecimale));
    EXPECT_EQ(f->text(), pieno) << "neither a digit nor the separator past the limit";
    QTest::keyClick(f, Qt::Key_Space);
    EXPECT_EQ(f->text(), QString()) << "Space empties the full box";
    QTest::keyClicks(f, "7");
    EXPECT_EQ(f->text(), "7");
    ASSERT_TRUE(riempio());
    f->setSelection(8, 2);
    QTest::keyClicks(f, "5");
    EXPECT_EQ(f->text(), "123456785") << "a digit in place of the selection fits";
    QTest::keyClicks(f, "66");
    EXPECT_EQ(f->text(), "1234567856");
}

TEST_F(PaginaPressione, PressioneBenzinaLeggeDAERifiutaPuntiUguali)
{
    apro(Pagina::T_PressBenz);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(CodicePagina, 12);
    EXPECT_EQ(ecu->requests.front(), (Bytes{0x21, 0xDA}));
    EXPECT_EQ(pagina->DatoFis[0]->text(), "3000");
    EXPECT_EQ(pagina->Mis[0]->text(), "[mbar]");
    pagina->acquisisco(0); // 610
    pagina->acquisisco(1);
    EXPECT_EQ(pagina->DatoEl[1]->text(), "900") << "equal points would give a gain of 0";
    // Nothing changed but the first point: the question, then the write of DA.
    rispondo(Si);
    pagina->Esci->click();
    ASSERT_TRUE(loop.runUntil([this] { return chiusa(Pagina::T_PressBenz); }, 3000));
    ASSERT_EQ(scritture().size(), 1u);
    EXPECT_EQ(scritture()[0][1], 0xDA);
    EXPECT_EQ(record(412), 610);
}

// A map image that cannot be stored: the fitter is told, the page stays open
// with the values as edited and nothing reaches the ECU.
TEST_F(PaginaPressione, MAPImmagineNonSalvabileNonScriveNulla)
{
    apro(Pagina::T_MAP);
    if (HasFatalFailure())
        return;
    CampoTaratura(Sensore::MAP, tar::FisMinimo).Valore = 125;
    pagina->DatoFis[0]->setText("125");
    ASSERT_TRUE(writeFileWhole(PercorsoImmagineMappa(), QByteArray(8 * 300 + 3, '0')));
    rispondo({Si, 0});
    pagina->Esci->click();
    loop.advance(1000);
    EXPECT_FALSE(chiusa(Pagina::T_MAP));
    ASSERT_EQ(domande.size(), 2);
    EXPECT_EQ(domande[1], LeggoTestoLingua("T_MAP", "ERRORE_MAPPA"));
    EXPECT_TRUE(scritture().empty());
    EXPECT_EQ(CampoTaratura(Sensore::MAP, tar::FisMinimo).Valore, 125);
    EXPECT_TRUE(pagina->isEnabled());
}

// The MAP page as a guided step: forward saves and writes even without an edit,
// an empty physical value keeps the page on its step, back writes nothing.
TEST_F(PaginaPressione, MAPProceduraGuidata)
{
    primaDiAprire = [] {
        StatoProceduraGuidata.ProceduraGuidata = true;
        StatoProceduraGuidata.PassoCorrente = 4;
        StatoProceduraGuidata.NumeroPassi = 10;
    };
    apro(Pagina::T_MAP);
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(pagina->AvantiTar->isVisibleTo(pagina));
    EXPECT_FALSE(pagina->Esci->isVisibleTo(pagina));
    const QString fisico = pagina->DatoFis[1]->text();
    pagina->DatoFis[1]->clear();
    QTest::keyClick(pagina, Qt::Key_PageUp);
    loop.advance(500);
    EXPECT_FALSE(chiusa(Pagina::T_MAP));
    EXPECT_EQ(StatoProceduraGuidata.PassoCorrente, 4) << "the step is put back";
    EXPECT_TRUE(scritture().empty());
    EXPECT_TRUE(domande.isEmpty()) << "no question in the guided set-up";
    pagina->DatoFis[1]->setText(fisico);
    QTest::keyClick(pagina, Qt::Key_PageUp);
    ASSERT_TRUE(loop.runUntil([this] { return chiusa(Pagina::T_MAP); }, 3000));
    EXPECT_EQ(StatoProceduraGuidata.PassoCorrente, 5);
    ASSERT_EQ(scritture().size(), 1u);
    EXPECT_EQ(scritture()[0][1], 0xD9);
    EXPECT_EQ(record(408), 100) << "saved although nothing was edited";
}

// In the guided set-up Page Up reaches the page from the numeric box that has
// the focus: the box keeps its text and the step moves on.
TEST_F(PaginaPressione, MAPNelSetUpGuidatoPaginaSuArrivaAllaPaginaDalControlloColFuoco)
{
    primaDiAprire = [] {
        StatoProceduraGuidata.ProceduraGuidata = true;
        StatoProceduraGuidata.PassoCorrente = 4;
        StatoProceduraGuidata.NumeroPassi = 10;
    };
    apro(Pagina::T_MAP);
    if (HasFatalFailure())
        return;
    finestra->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(finestra.get()));
    ASSERT_TRUE(QApplication::focusWidget() && pagina->isAncestorOf(QApplication::focusWidget()))
        << "the page has the keys on entry";
    QWidget* fuoco = pagina->DatoFis[0];
    fuoco->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), fuoco);
    const QString testi[2] = {pagina->DatoFis[0]->text(), pagina->DatoFis[1]->text()};
    QTest::keyClick(fuoco, Qt::Key_PageUp);
    EXPECT_EQ(pagina->DatoFis[0]->text(), testi[0]);
    EXPECT_EQ(pagina->DatoFis[1]->text(), testi[1]);
    ASSERT_TRUE(loop.runUntil([this] { return chiusa(Pagina::T_MAP); }, 3000)) << "Page Up is Next";
    EXPECT_EQ(StatoProceduraGuidata.PassoCorrente, 5);
    ASSERT_EQ(scritture().size(), 1u);
    EXPECT_EQ(scritture()[0][1], 0xD9);
}

// Equal electrical points as read from the ECU give no line: leaving with an
// edited physical value is refused with the reason and writes nothing, until
// a capture gives the second point a count of its own.
TEST_F(PaginaPressione, MAPPuntiElettriciUgualiNonDannoUnaRettaENonSiScrivono)
{
    primaDiAprire = [this] {
        Bytes d9 = sim::BloccoTaraturaCampione(true);
        d9[13] = 100; // the engine-off point on the idle point's count
        d9[14] = 0;
        memoria.impostoBlocco(0xD9, d9);
    };
    apro(Pagina::T_MAP);
    if (HasFatalFailure())
        return;
    ASSERT_EQ(pagina->DatoEl[1]->text(), "100");
    const Bytes primaNellECU = *memoria.blocco(0xD9);
    CasellaNumerica* f = pagina->DatoFis[0];
    f->selectAll();
    QTest::keyClicks(f, "400");
    emit f->lasciato();
    rispondo(Si);
    pagina->Esci->click();
    loop.advance(1000);
    EXPECT_FALSE(chiusa(Pagina::T_MAP));
    EXPECT_EQ(pagina->Segnalazione->text(), LeggoTestoLingua("T_MAP", "SEGNALAZIONE.4"));
    EXPECT_TRUE(pagina->DatoEl[1]->property("rosso").toBool());
    EXPECT_TRUE(scritture().empty());
    EXPECT_EQ(*memoria.blocco(0xD9), primaNellECU);
    EXPECT_EQ(record(410), 0) << "nothing saved";
    EXPECT_EQ(CampoTaratura(Sensore::MAP, tar::Amplificazione).Valore, 832) << "the gain is not computed";

    sensori.stato.map = 980;
    loop.advance(700);
    pagina->acquisisco(1);
    EXPECT_FALSE(pagina->DatoEl[1]->property("rosso").toBool());
    EXPECT_TRUE(pagina->Segnalazione->text().isEmpty());
    rispondo(Si);
    pagina->Esci->click();
    ASSERT_TRUE(loop.runUntil([this] { return chiusa(Pagina::T_MAP); }, 3000));
    ASSERT_EQ(scritture().size(), 1u);
    // (100, 400) and (980, 1000): 600 / 880 * 1024 = 698.2 -> 698.
    EXPECT_EQ(scritture()[0][4] + 256 * scritture()[0][5], 698);
    EXPECT_EQ(record(410), 400);
}

// An empty box or a pasted text is no value on either page: refused with a
// text, the record kept. The exit asks: Yes stays on the page writing
// nothing, No leaves it writing nothing. A box left without an edit keeps
// what the ECU gave, however it reads now.
struct CasoNonNumerico {
    Pagina pagina;
    const char* sezione;
    const char* testo;
};
class PaginaPressioneNonNumerica : public PaginaPressione, public ::testing::WithParamInterface<CasoNonNumerico> {};

TEST_P(PaginaPressioneNonNumerica, NonSiScriveComeZero)
{
    const CasoNonNumerico& c = GetParam();
    apro(c.pagina);
    if (HasFatalFailure())
        return;
    const Sensore s = pagina->sensore();
    const double prima = CampoTaratura(s, tar::FisMinimo).Valore;
    ASSERT_NE(prima, 0);
    CasellaNumerica* f = pagina->DatoFis[0];
    QTest::keyClick(f, Qt::Key_Space);
    f->insert(QString::fromUtf8(c.testo)); // as a middle-button paste puts it
    emit f->lasciato();
    EXPECT_EQ(CampoTaratura(s, tar::FisMinimo).Valore, prima) << "the record keeps its value";
    EXPECT_EQ(f->text(), QString::fromUtf8(c.testo));
    EXPECT_EQ(pagina->Segnalazione_Minimo->text(), LeggoTestoLingua(c.sezione, "SEGNALAZIONE.5"));
    rispondo(Si);
    pagina->Esci->click();
    loop.advance(1000);
    EXPECT_FALSE(chiusa(c.pagina)) << "Yes cannot keep it: the page stays";
    EXPECT_TRUE(scritture().empty());
    EXPECT_EQ(domande, QStringList{LeggoTestoLingua("SEGNALAZIONI", "SEGNALAZIONE_55")});
    EXPECT_EQ(pagina->Segnalazione_Minimo->text(), LeggoTestoLingua(c.sezione, "SEGNALAZIONE.5")) << "and says why";
    risposte.clear();
    domande.clear();

    // A number typed over it is taken and the text goes.
    QTest::keyClick(f, Qt::Key_Space);
    QTest::keyClicks(f, "2500");
    emit f->lasciato();
    EXPECT_EQ(CampoTaratura(s, tar::FisMinimo).Valore, 2500);
    EXPECT_TRUE(pagina->Segnalazione_Minimo->text().isEmpty());

    // Left with no edit, the box takes nothing, even if it now reads otherwise.
    f->setText("7");
    emit f->lasciato();
    EXPECT_EQ(CampoTaratura(s, tar::FisMinimo).Valore, 2500);
}

// Every value of the page says its unit the one way, "[unit]": the engine
// speed, the converter's counts of the captures and the pressures typed, in
// bar where the ECU carries the petrol pressure in tenths of a bar.
struct CasoUnita {
    const char* tipo;
    Pagina pagina;
    const char* fisica;
    bool dalMenu; // the sample DJX software has no tuning menu: its guided set-up opens the page
};
class PaginaPressioneUnita : public PaginaPressione, public ::testing::WithParamInterface<CasoUnita> {};

TEST_P(PaginaPressioneUnita, OgniValoreDiceLaSuaUnita)
{
    tipo = GetParam().tipo;
    dalMenu = GetParam().dalMenu;
    apro(GetParam().pagina);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(pagina->LabTar->text(), "Engine speed [rpm]");
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(pagina->Mis[2 + k]->text(), "[A/D units]") << "beside the captured count";
        EXPECT_EQ(pagina->Mis[k]->text(), GetParam().fisica) << "beside the pressure";
        EXPECT_EQ(pagina->Legenda[k]->isVisibleTo(pagina), QLatin1String(GetParam().fisica) == QLatin1String("[mbar]"));
    }
    // the caption stands whole beside the speed it names
    EXPECT_GE(pagina->LabTar->width(), pagina->LabTar->fontMetrics().horizontalAdvance(pagina->LabTar->text()));
    EXPECT_EQ(pagina->LabTar->geometry().right() + 1, pagina->DatiTar->x());
}

INSTANTIATE_TEST_SUITE_P(Sensori, PaginaPressioneUnita,
                         ::testing::Values(CasoUnita{"QKS", Pagina::T_MAP, "[mbar]", true},
                                           CasoUnita{"QKS", Pagina::T_PressBenz, "[mbar]", true},
                                           CasoUnita{"DJX", Pagina::T_PressBenz, "[bar]", false}),
                         [](const auto& i) {
                             return std::string(i.param.tipo) + (i.param.pagina == Pagina::T_MAP ? "_MAP" : "_PressioneBenzina");
                         });

INSTANTIATE_TEST_SUITE_P(Caselle, PaginaPressioneNonNumerica,
                         ::testing::Values(CasoNonNumerico{Pagina::T_MAP, "T_MAP", ""},
                                           CasoNonNumerico{Pagina::T_MAP, "T_MAP", "abc"},
                                           CasoNonNumerico{Pagina::T_PressBenz, "T_PressBenz", ""},
                                           CasoNonNumerico{Pagina::T_PressBenz, "T_PressBenz", "abc"}));

// The petrol pressure takes the decimal separator on every ECU and reads the
// value as a number: "3013.4" is 3013 mbar, not 30134.
TEST_F(PaginaPressione, PressioneBenzinaLeggeIDecimaliComeNumero)
{
    apro(Pagina::T_PressBenz);
    if (HasFatalFailure())
        return;
    ASSERT_EQ(pagina->Mis[0]->text(), "[mbar]");
    CasellaNumerica* f = pagina->DatoFis[0];
    QTest::keyClick(f, Qt::Key_Space);
    QTest::keyClicks(f, QStringLiteral("3013%14").arg(QChar::fromLatin1(SeparatoreDecimale)));
    emit f->lasciato();
    EXPECT_EQ(f->text(), "3013");
    EXPECT_NEAR(CampoTaratura(Sensore::PressBenz, tar::FisMinimo).Valore, 3013, 0.5);
}

} // namespace
} // namespace gasecu::test
