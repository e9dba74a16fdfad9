// Every question the program asks besides a page's "keep the changes?" (which
// the walk's paths end every way on every page), in the whole program over the
// demo ECU, ended every way a box can end: a button, Return, Escape, the
// frame's close box, the program closing every box. Only Yes does what the
// question asks; every other ending leaves the ECU, the page and the program
// as they were (Return answers as the button that holds the keys: No, but on
// the guided set-up's exit). Each question wears the question's icon.
#include "tests/walk/walk_fixture.h"
#include "tests/support/question_endings.h"

#include "pages/deformation/vsr_page.h"
#include "pages/diagnostics/faults_page_widget.h"
#include "pages/ecuinfo/ecu_info_page.h"
#include "pages/transients/transients_page.h"

#include <QTabBar>
#include <QTabWidget>

namespace gasecu::test {
namespace {

class OgniDomanda;

// How the fitter comes to the question, and what Yes does, seen.
struct Domanda {
    std::function<void(OgniDomanda&, QWidget* pagina)> chiedo;
    // What Yes does, once done; by default a write reaches the ECU.
    std::function<bool(OgniDomanda&)> fatto = {};
    // Asked on the home menu, not on a page.
    bool suCasa = false;
    // Done before the page opens (the step of the guided set-up it stands for).
    std::function<void()> primaDiAprire = {};
    // No holds the keys as the box opens (else Return answers as the button that does).
    bool noAlFuoco = true;
};

const Domanda& DomandaDellaRiga(const std::string& riga);

class OgniDomanda : public Giro {
public:
    int scrittureOra() const { return scritture(); }
    void attesa(double ms) { attendo(ms); }
    void scrivoNelCampo(QWidget* campo, const QString& testo) { scrivo(campo, testo); }
    QWidget* casa() const { return home; }
    bool programmaAperto() const { return finestra && finestra->isVisible(); }
    int scrittePrima = 0;
};

// Yes last: it does what was asked.
std::vector<FineDomanda> FiniConSiInFondo()
{
    std::vector<FineDomanda> f;
    for (FineDomanda x : FiniSiNo())
        if (x != FineDomanda::Si)
            f.push_back(x);
    f.push_back(FineDomanda::Si);
    return f;
}

TEST_P(OgniDomanda, FinisceInOgniModo)
{
    const RigaGiro& r = GetParam();
    const Domanda& d = DomandaDellaRiga(r.nome);
    avvioGiroInTaratura();
    if (HasFatalFailure())
        return;
    rispostaAutomatica(false);
    QWidget* pagina = nullptr;
    for (const FineDomanda fine : FiniConSiInFondo()) {
        SCOPED_TRACE(NomeFine(fine));
        if (d.suCasa) {
            pagina = home;
        } else if (!pagina || !RegistroPagine::istanza().caricata(r.pagina)) {
            if (d.primaDiAprire)
                d.primaDiAprire();
            rispostaAutomatica(true);
            pagina = apro();
            rispostaAutomatica(false);
            ASSERT_NE(pagina, nullptr);
        }
        scrittePrima = scritture();
        DomandaVista vista;
        {
            ChiudoLaDomanda chiudo(fine);
            d.chiedo(*this, pagina);
            vista = chiudo.vista();
        }
        ASSERT_TRUE(vista.vista) << "the question was not asked";
        EXPECT_EQ(vista.icona, IconaMessaggio::Domanda) << "a question wears the question's icon";
        EXPECT_EQ(vista.esiti, (std::vector<int>{EsitoSi, EsitoNo}));
        if (d.noAlFuoco)
            EXPECT_EQ(vista.esitoDelFuoco, EsitoNo) << "No holds the keys as the box opens";
        auto fatto = [&] { return d.fatto ? d.fatto(*this) : scritture() > scrittePrima; };
        if (fine == FineDomanda::Si || (fine == FineDomanda::Invio && vista.esitoDelFuoco == EsitoSi)) {
            EXPECT_TRUE(finoA(fatto, 20000)) << "Yes does not do what it asked" << messaggi();
            if (fine == FineDomanda::Si)
                return;
            continue;
        }
        attendo(2000);
        ASSERT_TRUE(programmaAperto()) << "the program ended without a Yes";
        EXPECT_FALSE(fatto()) << "done without a Yes: " << ultimeScritture(6) << messaggi();
        EXPECT_EQ(scritture(), scrittePrima) << ultimeScritture(6);
        if (!d.suCasa)
            ASSERT_TRUE(RegistroPagine::istanza().caricata(r.pagina)) << "the page is left";
        QWidget* f = QApplication::focusWidget();
        EXPECT_TRUE(f && pagina->isAncestorOf(f)) << "after the question the keys are on " << nome(f);
    }
}

void Clicco(QAbstractButton* b)
{
    ASSERT_TRUE(b && b->isVisible() && b->isEnabled()) << "the button that asks is not there to press";
    QTest::mouseClick(b, Qt::LeftButton);
}

// The guided set-up left from its step's page: the page closes and the set-up ends.
Domanda LascioLaGuida(Pagina p)
{
    return {.chiedo = [](OgniDomanda&, QWidget* w) { Clicco(w->findChild<QPushButton*>(QStringLiteral("EsciTar"))); },
            .fatto = [p](OgniDomanda&) {
                return !RegistroPagine::istanza().caricata(p) && !StatoProceduraGuidata.ProceduraGuidata;
            },
            .primaDiAprire = [] {
                StatoProceduraGuidata.ProceduraGuidata = true;
                StatoProceduraGuidata.PassoCorrente = 2;
                StatoProceduraGuidata.NumeroPassi = 10;
            },
            .noAlFuoco = false};
}

const std::map<std::string, Domanda>& Domande()
{
    static const std::map<std::string, Domanda> d = {
        {"leaving the guided set-up on the installation", LascioLaGuida(Pagina::T_Impianto)},
        {"leaving the guided set-up on the petrol pressure", LascioLaGuida(Pagina::T_PressBenz)},
        {"leaving the guided set-up on the OBD settings", LascioLaGuida(Pagina::T_ParOBD)},
        {"leaving the guided set-up on the lambda", LascioLaGuida(Pagina::T_Lambda)},
        {"the program's exit",
         {.chiedo =
              [](OgniDomanda& t, QWidget* casa) {
                  QWidget* opzione = casa->findChild<QWidget*>(QStringLiteral("Funzione_0"));
                  ASSERT_NE(opzione, nullptr);
                  opzione->setFocus(Qt::TabFocusReason);
                  QTest::keyClick(opzione, Qt::Key_Escape);
                  t.attesa(200);
              },
          .fatto = [](OgniDomanda& t) { return !t.programmaAperto(); },
          .suCasa = true}},
        {"clearing the fault codes",
         {.chiedo = [](OgniDomanda&, QWidget* p) { Clicco(dynamic_cast<PaginaDiagnostica*>(p)->Cancella); }}},
        {"locking the diagnosis",
         {.chiedo = [](OgniDomanda&, QWidget* p) { Clicco(dynamic_cast<PaginaDiagnostica*>(p)->BloccoDiagnosi); }}},
        {"resetting the ECU's times",
         {.chiedo = [](OgniDomanda&, QWidget* p) { Clicco(dynamic_cast<VisInf*>(p)->CancellaContatori); }}},
        {"resetting the ECU's counters",
         {.chiedo = [](OgniDomanda&, QWidget* p) { Clicco(dynamic_cast<VisInf*>(p)->CancellaContatoriF); }}},
        {"erasing the learned petrol quantities",
         {.chiedo = [](OgniDomanda&, QWidget* p) { Clicco(dynamic_cast<PagVSR*>(p)->cmdEraseQBVSR); }}},
        // a threshold raised past the other one pulls it along once the fitter says so
        {"dragging the other changeover threshold",
         {.chiedo =
              [](OgniDomanda& t, QWidget* w) {
                  auto* p = dynamic_cast<TranRil*>(w);
                  if (p->Cartelle->currentIndex() != 0)
                      QTest::mouseClick(p->Cartelle->tabBar(), Qt::LeftButton, {},
                                        p->Cartelle->tabBar()->tabRect(0).center());
                  QLineEdit* campo = p->DatoRComm[0];
                  const double altra = p->DatoRComm[1]->text().toDouble();
                  campo->setFocus(Qt::TabFocusReason);
                  t.scrivoNelCampo(campo, QString::number(int(altra) + 100));
                  QTest::keyClick(campo, Qt::Key_Tab);
                  t.attesa(200);
              }}},
    };
    return d;
}

const Domanda& DomandaDellaRiga(const std::string& riga) { return Domande().at(riga); }

const RigaGiro Righe[] = {
    {.nome = "leaving the guided set-up on the installation", .pagina = Pagina::T_Impianto, .funzione = 1, .opzione = 0},
    {.nome = "leaving the guided set-up on the petrol pressure", .pagina = Pagina::T_PressBenz, .funzione = 1,
     .opzione = 8},
    {.nome = "leaving the guided set-up on the OBD settings", .pagina = Pagina::T_ParOBD, .funzione = 1, .opzione = 9,
     .ripristino = {0xDE, 0xE0}},
    {.nome = "leaving the guided set-up on the lambda", .pagina = Pagina::T_Lambda, .funzione = 1, .opzione = 10},
    {.nome = "the program's exit", .pagina = Pagina::SeqFasato, .funzione = 1, .opzione = 0},
    {.nome = "clearing the fault codes", .pagina = Pagina::Diagnostica, .funzione = 2, .opzione = 3},
    {.nome = "locking the diagnosis", .pagina = Pagina::Diagnostica, .funzione = 2, .opzione = 3},
    {.nome = "resetting the ECU's times", .pagina = Pagina::VisInf, .funzione = 2, .opzione = 0, .rvm = true,
     .ripristino = {0xE0}},
    {.nome = "resetting the ECU's counters", .pagina = Pagina::VisInf, .funzione = 2, .opzione = 0,
     .ripristino = {0xE0}},
    {.nome = "erasing the learned petrol quantities", .pagina = Pagina::PagVSR, .funzione = 1, .opzione = 12,
     .rvm = true},
    {.nome = "dragging the other changeover threshold", .pagina = Pagina::TranRil, .funzione = 1, .opzione = 3},
};

INSTANTIATE_TEST_SUITE_P(Domande, OgniDomanda, ::testing::ValuesIn(Righe), NomeTestRiga);

} // namespace
} // namespace gasecu::test
