// Every page walked every way a fitter can, over the demo ECU through the
// program's own wiring: nothing unconfirmed reaches the ECU, nothing repeats
// without the fitter, No gives back what was read, and Tab reaches every
// control in use and marks it. One row per page; the paths are shared.
#include "tests/walk/walk_fixture.h"

#include "pages/carburation/tps_page.h"
#include "pages/changeover/changeover_page.h"
#include "pages/changeover/tank_page.h"
#include "pages/deformation/vsr_page.h"
#include "pages/finetuning/finetuning_page.h"
#include "pages/installation/installation_page.h"
#include "pages/diagnostics/calibration_panel_widget.h"
#include "pages/diagnostics/faults_page_widget.h"
#include "pages/lambda/lambda_page.h"
#include "pages/rpm/rpm_page.h"

namespace gasecu::test {

const char* NomePercorso(Percorso p)
{
    switch (p) {
    case Percorso::AproELascio: return "open and leave";
    case Percorso::TabSenzaScrivere: return "Tab through, nothing typed";
    case Percorso::ClickSenzaScrivere: return "click each field, nothing typed";
    case Percorso::ClickPoiScrivo: return "click, then type, then No";
    case Percorso::ModificoSi: return "edit, leave with Yes";
    case Percorso::ModificoNo: return "edit, leave with No";
    case Percorso::ModificoAnnulla: return "edit, Cancel, then No";
    case Percorso::FuoriLimiti: return "out of range, Escape, No";
    case Percorso::VuotoEIncollato: return "empty and pasted text";
    case Percorso::Pannelli: return "each panel";
    }
    return "?";
}

namespace {

template <class P, class F>
std::function<QLineEdit*(QWidget*)> Campo(F f)
{
    return [f](QWidget* w) -> QLineEdit* {
        auto* p = dynamic_cast<P*>(w);
        return p ? f(p) : nullptr;
    };
}

constexpr Percorso Tutti[] = {Percorso::AproELascio,    Percorso::TabSenzaScrivere, Percorso::ClickSenzaScrivere,
                              Percorso::ClickPoiScrivo, Percorso::ModificoSi,       Percorso::ModificoNo,
                              Percorso::ModificoAnnulla, Percorso::FuoriLimiti,     Percorso::VuotoEIncollato,
                              Percorso::Pannelli};

using Pannelli = std::vector<std::pair<QAbstractButton*, std::function<QAbstractButton*()>>>;

bool Modifica(Percorso p)
{
    return p == Percorso::ClickPoiScrivo || p == Percorso::ModificoSi || p == Percorso::ModificoNo
        || p == Percorso::ModificoAnnulla || p == Percorso::FuoriLimiti || p == Percorso::VuotoEIncollato;
}

} // namespace

class GiroPagina : public Giro {
protected:
    // Escape after a path with no edit: no question, no write, the ECU as it was.
    void escoSenzaModifiche(QWidget* pagina)
    {
        ASSERT_TRUE(esco(pagina, No)) << "Escape leaves the page" << messaggi();
        EXPECT_FALSE(chiestoDiTenere()) << "asked to keep changes never made" << messaggi();
        EXPECT_EQ(scrittureDallEntrata(), 0) << ultimeScritture(6);
        EXPECT_EQ(cambiate(), "") << "the ECU changed with no edit";
    }

    void percorro(Percorso percorso)
    {
        const RigaGiro& r = GetParam();
        QWidget* pagina = apro();
        ASSERT_NE(pagina, nullptr);
        EXPECT_EQ(scrittureDallEntrata(), 0) << "writes on entry: " << ultimeScritture(6);
        quieto("entry");
        QLineEdit* campo = r.campo ? r.campo(pagina) : nullptr;
        switch (percorso) {
        case Percorso::AproELascio:
            escoSenzaModifiche(pagina);
            return;
        case Percorso::TabSenzaScrivere:
            giroTab(pagina, "the page");
            quieto("a Tab round");
            EXPECT_EQ(scrittureDallEntrata(), 0) << "a field passed by Tab writes: " << ultimeScritture(6);
            escoSenzaModifiche(pagina);
            return;
        case Percorso::ClickSenzaScrivere: {
            std::vector<QPointer<QLineEdit>> campi;
            for (QLineEdit* c : pagina->findChildren<QLineEdit*>())
                if (!c->isReadOnly() && utilizzabile(c) && !qobject_cast<QComboBox*>(c->parentWidget())
                    && !qobject_cast<QAbstractSpinBox*>(c->parentWidget()))
                    campi.emplace_back(c);
            for (const auto& c : campi)
                if (c && utilizzabile(c)) {
                    QTest::mouseClick(c, Qt::LeftButton);
                    attendo(300);
                }
            // and away from the last one, onto the page
            QTest::mouseClick(pagina, Qt::LeftButton, {}, QPoint(2, 2));
            if (QWidget* f = QApplication::focusWidget(); f && campi.size() && f == campi.back())
                QTest::keyClick(f, Qt::Key_Tab);
            quieto("the clicks");
            EXPECT_EQ(scrittureDallEntrata(), 0) << "a field clicked and left writes: " << ultimeScritture(6);
            escoSenzaModifiche(pagina);
            return;
        }
        case Percorso::Pannelli: {
            for (auto& [bottone, chiusura] : r.pannelli(pagina)) {
                SCOPED_TRACE(nome(bottone));
                ASSERT_TRUE(utilizzabile(bottone));
                bottone->setFocus(Qt::TabFocusReason);
                QTest::keyClick(bottone, Qt::Key_Return);
                attendo(500);
                giroTab(pagina, "a panel open");
                quieto("a Tab round on the panel");
                EXPECT_EQ(scrittureDallEntrata(), 0) << ultimeScritture(6);
                if (QAbstractButton* chiudo = chiusura ? chiusura() : nullptr) {
                    ASSERT_TRUE(utilizzabile(chiudo)) << nome(chiudo);
                    chiudo->setFocus(Qt::TabFocusReason);
                    QTest::keyClick(chiudo, Qt::Key_Return);
                } else {
                    tasto(pagina, Qt::Key_Escape);
                }
                attendo(500);
                ASSERT_TRUE(RegistroPagine::istanza().caricata(r.pagina)) << "Escape closes the panel, not the page";
            }
            ASSERT_TRUE(esco(pagina, No)) << "Escape leaves the page" << messaggi();
            return;
        }
        default:
            break;
        }
        // the edit paths
        ASSERT_NE(campo, nullptr);
        ASSERT_TRUE(utilizzabile(campo)) << nome(campo);
        auto lascio = [&] {
            if (r.invioConferma)
                QTest::keyClick(campo, Qt::Key_Return);
            attendo(300);
            if (QApplication::focusWidget() == campo)
                QTest::keyClick(campo, Qt::Key_Tab);
            attendo(500);
            ASSERT_TRUE(finoA([] { return fermo() && CodaScrittura.Indice == -1; }, 10000));
        };
        switch (percorso) {
        case Percorso::ClickPoiScrivo:
        case Percorso::ModificoSi:
        case Percorso::ModificoNo:
        case Percorso::ModificoAnnulla: {
            if (percorso == Percorso::ClickPoiScrivo)
                QTest::mouseClick(campo, Qt::LeftButton);
            else
                campo->setFocus(Qt::TabFocusReason);
            attendo(200);
            scrivo(campo, r.buono);
            EXPECT_EQ(campo->text().trimmed(), r.buono) << "typed into " << nome(campo);
            lascio();
            quieto("an edit");
            EXPECT_TRUE(avvisi.empty()) << "a value in range is refused" << messaggi();
            if (percorso == Percorso::ModificoAnnulla) {
                ASSERT_FALSE(esco(pagina, Annulla)) << "Cancel keeps the page";
                EXPECT_TRUE(chiestoDiTenere());
                quieto("Cancel");
                domande.clear();
            }
            const bool si = percorso == Percorso::ModificoSi;
            ASSERT_TRUE(esco(pagina, si ? Si : No)) << "the page closes" << messaggi();
            EXPECT_TRUE(chiestoDiTenere()) << "a real edit asks to keep it" << messaggi();
            quieto("the exit");
            if (si)
                EXPECT_NE(cambiate(), "") << "Yes keeps the edit in the ECU";
            else
                EXPECT_EQ(cambiate(), "") << "No gives back the values read on entry";
            EXPECT_TRUE(StatoCollegamento.CollegamentoAttivo);
            return;
        }
        case Percorso::FuoriLimiti:
            campo->setFocus(Qt::TabFocusReason);
            attendo(200);
            scrivo(campo, r.fuori);
            lascio();
            quieto("a refused value");
            EXPECT_EQ(cambiate(), "") << "a refused value reaches the ECU";
            avvisi.clear();
            ASSERT_TRUE(esco(pagina, No)) << "No leaves the page after a refusal" << messaggi();
            quieto("the exit");
            EXPECT_EQ(cambiate(), "") << "No gives back the values read on entry";
            EXPECT_TRUE(avvisi.empty()) << "a second message on the way out: " << avvisi.join(" / ").toStdString();
            EXPECT_TRUE(StatoCollegamento.CollegamentoAttivo) << "the link stays up";
            return;
        case Percorso::VuotoEIncollato:
            campo->setFocus(Qt::TabFocusReason);
            attendo(200);
            scrivo(campo, QString());
            lascio();
            quieto("an emptied field");
            EXPECT_EQ(cambiate(), "") << "an empty field reaches the ECU";
            QTest::mouseClick(campo, Qt::LeftButton);
            attendo(200);
            incollo(campo, QStringLiteral("abc"));
            lascio();
            quieto("a paste");
            EXPECT_EQ(cambiate(), "") << "pasted text reaches the ECU";
            // Yes keeps nothing that was refused: the page stays, or keeps what was read
            if (!esco(pagina, Si))
                ASSERT_TRUE(esco(pagina, No)) << "No leaves the page" << messaggi();
            quieto("the exit");
            EXPECT_EQ(cambiate(), "") << "empty or pasted text reaches the ECU on the way out" << messaggi();
            return;
        default:
            return;
        }
    }
};

TEST_P(GiroPagina, OgniPercorso)
{
    avvioGiro();
    if (HasFatalFailure())
        return;
    QTest::keyClick(home, Qt::Key_F2);
    ASSERT_TRUE(finoA([] { return fermo() && !ConfigurazioneCentralina.TipoCentralina.isEmpty(); }, 20000));
    const RigaGiro& r = GetParam();
    for (Percorso p : Tutti) {
        SCOPED_TRACE(NomePercorso(p));
        if (Modifica(p) && !r.campo)
            continue; // no edit of its own
        if (p == Percorso::Pannelli && !r.pannelli)
            continue;
        percorro(p);
        if (HasFatalFailure())
            return;
        if (RegistroPagine::istanza().caricata(r.pagina)) {
            ADD_FAILURE() << "the page is still open";
            return;
        }
    }
}


const RigaGiro Righe[] = {
    {.nome = "installation", .pagina = Pagina::T_Impianto, .funzione = 1, .opzione = 0},
    {.nome = "carburation", .pagina = Pagina::T_TPS, .funzione = 1, .opzione = 1,
     .pannelli =
         [](QWidget* w) {
             auto* p = dynamic_cast<T_TPS*>(w);
             return Pannelli{{p->Avanzate, [p] { return p->AnnullaErr; }}};
         }},
    {.nome = "fine tuning", .pagina = Pagina::ModiLight, .funzione = 1, .opzione = 2, .ripristino = {0xC0}},
    {.nome = "transients", .pagina = Pagina::TranRil, .funzione = 1, .opzione = 3},
    {.nome = "changeover", .pagina = Pagina::Commutazione, .funzione = 1, .opzione = 4},
    {.nome = "tank", .pagina = Pagina::Serbatoio, .funzione = 1, .opzione = 5,
     .campo = Campo<Serbatoio>([](Serbatoio* p) { return p->Livello[6]; }), .buono = QStringLiteral("95"),
     .fuori = QStringLiteral("120")},
    {.nome = "RPM signal", .pagina = Pagina::T_Giri, .funzione = 1, .opzione = 6,
     .pannelli = [](QWidget* w) {
         auto* p = dynamic_cast<T_Giri*>(w);
         return Pannelli{{p->Avanzate, [p]() -> QAbstractButton* {
                              for (QPushButton* b : p->TastoEsciGiri)
                                  if (b->isVisible())
                                      return b;
                              return nullptr;
                          }}};
     }},
    {.nome = "MAP sensor", .pagina = Pagina::T_MAP, .funzione = 1, .opzione = 7},
    {.nome = "petrol pressure", .pagina = Pagina::T_PressBenz, .funzione = 1, .opzione = 8},
    {.nome = "OBD settings", .pagina = Pagina::T_ParOBD, .funzione = 1, .opzione = 9, .ripristino = {0xDE, 0xE0}},
    {.nome = "lambda", .pagina = Pagina::T_Lambda, .funzione = 1, .opzione = 10},
    {.nome = "deformation maps RVM", .pagina = Pagina::Deformazione, .funzione = 1, .opzione = 11, .rvm = true},
    {.nome = "VSR", .pagina = Pagina::PagVSR, .funzione = 1, .opzione = 12,
     .campo = Campo<PagVSR>([](PagVSR* p) { return p->DatoVSRSempl[0]; }), .buono = QStringLiteral("450"),
     .fuori = QStringLiteral("9999"), .invioConferma = true},
    {.nome = "VSR RVM", .pagina = Pagina::PagVSR, .funzione = 1, .opzione = 12, .rvm = true},
    {.nome = "ECU information", .pagina = Pagina::VisInf, .funzione = 2, .opzione = 0, .ripristino = {0xE0}},
    {.nome = "actuator test", .pagina = Pagina::TestAttuatori, .funzione = 2, .opzione = 1, .ripristino = {0xCD}},
    {.nome = "live", .pagina = Pagina::VisualDati, .funzione = 2, .opzione = 2},
    {.nome = "fault codes", .pagina = Pagina::Diagnostica, .funzione = 2, .opzione = 3,
     .pannelli =
         [](QWidget* w) {
             auto* p = dynamic_cast<PaginaDiagnostica*>(w);
             return Pannelli{{p->Calibrazione, [p] { return p->BoxCal->TastoOK1; }}};
         }},
    {.nome = "save map", .pagina = Pagina::SalvaOWL, .funzione = 2, .opzione = 1, .mappeDaSalvare = true},
    {.nome = "erase", .pagina = Pagina::CancECU, .funzione = 3, .opzione = 1},
};

INSTANTIATE_TEST_SUITE_P(Pagine, GiroPagina, ::testing::ValuesIn(Righe),
                         [](const ::testing::TestParamInfo<RigaGiro>& i) {
                             std::string s;
                             for (char c : std::string(i.param.nome))
                                 s += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return s;
                         });

} // namespace gasecu::test
