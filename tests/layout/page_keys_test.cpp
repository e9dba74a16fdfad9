// The keys on the pages that clear something in the ECU: Tab goes along the
// controls as they stand on the screen, and the page opens with the keys on
// the first control that destroys nothing, so that a Return pressed by habit
// clears nothing.
#include "tests/layout/workshop_fixture.h"

#include "pages/diagnostics/faults_page_widget.h"
#include "pages/ecuinfo/ecu_info_page.h"
#include "shell/editions.h"

#include <QPushButton>
#include <QTableWidget>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace gasecu::test {
namespace {

struct PaginaATasti {
    const char* nome;
    Qt::Key tasto; // its key in the diagnostics menu, with Shift
    Pagina pagina;
    bool rvm; // the edition that shows every button
    // what clears, erases or switches off in the ECU at a press
    std::vector<const char*> distruttivi;
};

void PrintTo(const PaginaATasti& p, std::ostream* o) { *o << p.nome << (p.rvm ? " RVM" : ""); }

std::string NomeCasoTasti(const ::testing::TestParamInfo<PaginaATasti>& i)
{
    return std::string(i.param.nome) + (i.param.rvm ? "_RVM" : "");
}

class TastiPagina : public SchermoOfficina, public ::testing::WithParamInterface<PaginaATasti> {
protected:
    void SetUp() override
    {
        FlagEdizione.RVM = GetParam().rvm;
        avvioIn("ENGLISH");
        if (HasFatalFailure())
            return;
        pagina = aproDallaDiagnostica(GetParam().tasto, GetParam().pagina);
        ASSERT_NE(pagina, nullptr);
        if (auto* griglia = pagina->findChild<QTableWidget*>(QStringLiteral("MappaErrori"))) {
            ASSERT_TRUE(loop.runUntil([griglia] { return fermo() && griglia->rowCount() == 2; }, 8000));
        }
        // the window the fitter types into
        QApplication::setActiveWindow(finestra.get());
        loop.advance(300);
        QApplication::processEvents();
    }
    void TearDown() override
    {
        SchermoOfficina::TearDown();
        FlagEdizione.RVM = false;
    }
    bool distruttivo(const QWidget* w) const
    {
        const auto& d = GetParam().distruttivi;
        return std::any_of(d.begin(), d.end(), [w](const char* n) { return w->objectName() == QLatin1String(n); });
    }
    QWidget* pagina = nullptr;
};

TEST_P(TastiPagina, TabSegueIControlliComeStannoSulloSchermo)
{
    if (HasFatalFailure())
        return;
    foto(QStringLiteral("keys_%1%2").arg(GetParam().nome, GetParam().rvm ? "_RVM" : ""));
    EXPECT_EQ(DifettiOrdineTab(pagina).join(QLatin1Char('\n')).toStdString(), "");
}

TEST_P(TastiPagina, LaPaginaSiApreCoiTastiSulPrimoControlloCheNonDistruggeNulla)
{
    if (HasFatalFailure())
        return;
    QWidget* atteso = nullptr;
    for (QWidget* w : ControlliInOrdineDiLettura(pagina))
        if (!distruttivo(w)) {
            atteso = w;
            break;
        }
    ASSERT_NE(atteso, nullptr);
    QWidget* f = QApplication::focusWidget();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->objectName().toStdString(), atteso->objectName().toStdString());
    EXPECT_FALSE(distruttivo(f));
    // Return by habit: nothing is cleared, nothing switched off
    const std::size_t prima = ecu->requests.size();
    QTest::keyClick(f, Qt::Key_Return);
    loop.advance(2000);
    QApplication::processEvents();
    for (std::size_t i = prima; i < ecu->requests.size(); ++i) {
        const Bytes& r = ecu->requests[i];
        EXPECT_FALSE(r.size() >= 2 && r[0] == 0x3B && (r[1] == 0x9B || r[1] == 0x9C)) << "the counters are cleared";
        EXPECT_NE(r.at(0), 0x14) << "the codes are cleared";
    }
}

const PaginaATasti PagineATasti[] = {
    {"FaultCodes", Qt::Key_F4, Pagina::Diagnostica, false, {"Cancella"}},
    {"FaultCodes", Qt::Key_F4, Pagina::Diagnostica, true, {"Cancella"}},
    {"EcuInformation", Qt::Key_F1, Pagina::VisInf, false, {"CancellaContatori", "CancellaContatoriF", "TastoCOMOBD"}},
    {"EcuInformation", Qt::Key_F1, Pagina::VisInf, true, {"CancellaContatori", "CancellaContatoriF", "TastoCOMOBD"}},
};
INSTANTIATE_TEST_SUITE_P(Pagine, TastiPagina, ::testing::ValuesIn(PagineATasti), NomeCasoTasti);

} // namespace
} // namespace gasecu::test
