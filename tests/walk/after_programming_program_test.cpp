// A map programmed into the demo ECU from the programming page, then a page
// that asks on leaving opened and left at once with nothing touched: it asks
// nothing and writes nothing.
#include "tests/walk/walk_fixture.h"

#include "pages/deformation/vsr_page.h"
#include "pages/programming/programming_page.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QTreeWidget>

namespace gasecu::test {
namespace {

// Programs a sample map into the demo ECU through the real pages, then opens a tuning page and
// leaves it untouched, checking that no question is asked and nothing is written. The fixture's
// programmoMappa() does the shared first part, and the row given as test parameter says which page
// apro() opens. The order is fixed: start the walk, program, open, leave. A second suite built on
// the same fixture opens the VSR page twice and compares what it shows with the ECU's replies and
// between visits.
const QString CartellaMappaCampione = QStringLiteral("VTR_MAPS\\LPG\\SAMPLE_BRAND\\SAMPLE_MODEL\\41260001");

class DopoProgrammazione : public Giro {
protected:
    // The sample map programmed from the tree, the programming page left by Escape.
    void programmoMappa()
    {
        // The assertions here return from this helper alone, so a caller has to look at
        // HasFatalFailure() before going on.
        auto* casa = dynamic_cast<SeqFasato*>(RegistroPagine::istanza().pagina(Pagina::SeqFasato));
        ASSERT_NE(casa, nullptr);
        QTest::keyClick(casa, Qt::Key_F1);
        // Being idle is not enough: the type stays empty until the ECU has been identified, and
        // the next step must not start before that.
        ASSERT_TRUE(finoA([] { return fermo() && !ConfigurazioneCentralina.TipoCentralina.isEmpty(); }, 20000));
        casa->clickOpzione(0);
        ASSERT_TRUE(finoA([] { return RegistroPagine::istanza().caricata(Pagina::TaraturaA); }, 20000));
        auto* p = dynamic_cast<TaraturaA*>(RegistroPagine::istanza().pagina(Pagina::TaraturaA));
        ASSERT_NE(p, nullptr);
        QTreeWidgetItem* cartella = nullptr;
        const auto& nodi = p->albero().Nodi;
        // A tree item holds in its user data an index into the node list. The index is checked
        // against both ends before use, and the walk stops at the first folder whose full path
        // matches, whatever the case of its letters.
        for (QTreeWidgetItemIterator it(p->LMappe); *it && !cartella; ++it) {
            const int i = (*it)->data(0, Qt::UserRole).toInt();
            if (i >= 0 && std::size_t(i) < nodi.size()
                && nodi[std::size_t(i)].percorsoCompleto().compare(CartellaMappaCampione, Qt::CaseInsensitive) == 0)
                cartella = *it;
        }
        ASSERT_NE(cartella, nullptr) << "the sample folder in the tree";
        p->LMappe->setCurrentItem(cartella);
        // Return on the folder comes before the search in the file list, which is expected to show
        // that folder's files. Exactly one match is required, so a missing or doubled sample stops
        // the test here.
        QTest::keyClick(p->LMappe, Qt::Key_Return);
        const auto trovati = p->ListaBLN->findItems(QStringLiteral("SAMPLE_QKS.FFG"), Qt::MatchFixedString);
        ASSERT_EQ(trovati.size(), 1);
        p->ListaBLN->setCurrentItem(trovati.front());
        QTest::keyClick(p->ListaBLN, Qt::Key_Return);
        // Taken before the click. Without the 20 further requests in the wait below, an idle link
        // just after the click could pass for a finished programming.
        const std::size_t prima = ecu->requests.size();
        p->Programma->click();
        // The expected message is built from the language texts with its placeholder filled in, so
        // the comparison does not depend on the wording.
        const QString fatto = SostituiscoSegnaposto(LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("SEGNALAZIONE_70")),
                                                    QStringLiteral("Fxx"), QStringLiteral(".FFG"));
        // This wait is allowed 900000 against 20000 for the others, since the whole map goes
        // through the link. The three conditions must hold together: enough requests, an idle link
        // and the closing message.
        ASSERT_TRUE(finoA([&] { return ecu->requests.size() > prima + 20 && fermo() && p->Segnalazione1->text() == fatto; },
                          900000))
            << "the map is programmed; the page says: " << p->Segnalazione1->text().toStdString() << messaggi();
        // Escape is sent after the page reports itself ready; the wait that follows needs both the
        // home page loaded and an idle link, so the next page opens from a settled state.
        ASSERT_TRUE(pronta(p));
        tasto(p, Qt::Key_Escape);
        ASSERT_TRUE(finoA([] { return RegistroPagine::istanza().caricata(Pagina::SeqFasato) && fermo(); }, 20000));
    }
};

TEST_P(DopoProgrammazione, UnaPaginaLasciataSenzaToccareNonChiedeNulla)
{
    avvioGiro();
    // A fatal failure inside a helper does not end the test that called it, so it is checked after
    // each of the two preparation steps.
    if (HasFatalFailure())
        return;
    programmoMappa();
    if (HasFatalFailure())
        return;
    QWidget* pagina = apro();
    ASSERT_NE(pagina, nullptr);
    ASSERT_TRUE(esco(pagina, Annulla)) << "Escape leaves the page" << messaggi();
    EXPECT_FALSE(chiestoDiTenere()) << "an untouched page asks to keep changes" << messaggi();
    EXPECT_EQ(scrittureDallEntrata(), 0) << ultimeScritture(6);
    EXPECT_EQ(cambiate(), "");
}

// What the VSR page shows on its first visit after a programming, and on a
// second: the values of the D3 and B5 replies it read each time, the same.
std::vector<QString> VistaVSR(const PagVSR& p)
{
    // The first two entries are the strategy and the state of the petrol table. The test reads
    // them by index, so new items belong after them.
    std::vector<QString> v{p.AttivaVSR->isChecked() ? QStringLiteral("on") : QStringLiteral("off"),
                           p.TabPercPetrol->isEnabled() ? QStringLiteral("enabled") : QStringLiteral("greyed")};
    // Places in the field array may be null and are skipped.
    for (const QLineEdit* e : p.DatoVSR)
        if (e)
            v.push_back(e->text());
    // A cell without an item adds an empty text, so the later cells keep their positions and two
    // views can be compared one to one.
    for (const QTableWidget* t : {p.VettoreGiri, p.VettoreMAP, p.TabPercPetrol})
        for (int r = 0; r < t->rowCount(); ++r)
            for (int c = 0; c < t->columnCount(); ++c)
                v.push_back(t->item(r, c) ? t->item(r, c)->text() : QString());
    return v;
}

// An empty subclass gives this test a suite name of its own, so it runs on the VSR rows and not on
// all the tuning pages.
class VSRDopoProgrammazione : public DopoProgrammazione {};

TEST_P(VSRDopoProgrammazione, LaPrimaVisitaMostraLeRisposteLette)
{
    avvioGiro();
    if (HasFatalFailure())
        return;
    programmoMappa();
    if (HasFatalFailure())
        return;
    auto* prima = dynamic_cast<PagVSR*>(apro());
    ASSERT_NE(prima, nullptr);
    // The view is kept as texts, not as widgets, so it can still be compared after this visit has
    // ended and the page has been opened again.
    const std::vector<QString> primaVista = VistaVSR(*prima);
    // the programmed map's VSR word (record 3350) has the strategy off; the ECU's D3 has it on
    ASSERT_EQ(int(LeggoRecordMappa(PercorsoImmagineMappa(), 3350).value_or(-1)) & 1, 0);
    // The image and the ECU disagree here, so a page filled from the image would show off. An
    // unreadable record counts as -1 above, whose lowest bit is set, and so fails that check and
    // does not pass for a strategy that is off.
    EXPECT_EQ(primaVista[0], QStringLiteral("on")) << "the strategy of the D3 reply";
    EXPECT_EQ(primaVista[1], QStringLiteral("enabled"));
    ASSERT_TRUE(esco(prima, Annulla)) << messaggi();
    auto* seconda = dynamic_cast<PagVSR*>(apro());
    ASSERT_NE(seconda, nullptr);
    // The comparison covers fields, axes and table cells as well as the two states, so a first
    // visit that mixed old and newly read values would differ from the second.
    EXPECT_EQ(primaVista, VistaVSR(*seconda)) << "both visits read the same replies";
    ASSERT_TRUE(esco(seconda, Annulla)) << messaggi();
}

// The same page and option in both editions, the second row with rvm set.
const RigaGiro VSRDopo[] = {
    {.nome = "VSR", .pagina = Pagina::PagVSR, .funzione = 1, .opzione = 12},
    {.nome = "VSR RVM", .pagina = Pagina::PagVSR, .funzione = 1, .opzione = 12, .rvm = true},
};
INSTANTIATE_TEST_SUITE_P(Edizioni, VSRDopoProgrammazione, ::testing::ValuesIn(VSRDopo), NomeTestRiga);

// Every tuning page, in both editions.
const RigaGiro PagineDopoProgrammazione[] = {
    {.nome = "installation", .pagina = Pagina::T_Impianto, .funzione = 1, .opzione = 0},
    {.nome = "carburation", .pagina = Pagina::T_TPS, .funzione = 1, .opzione = 1},
    {.nome = "fine tuning", .pagina = Pagina::ModiLight, .funzione = 1, .opzione = 2, .ripristino = {0xC0}},
    {.nome = "transients", .pagina = Pagina::TranRil, .funzione = 1, .opzione = 3},
    {.nome = "changeover", .pagina = Pagina::Commutazione, .funzione = 1, .opzione = 4},
    {.nome = "tank", .pagina = Pagina::Serbatoio, .funzione = 1, .opzione = 5},
    {.nome = "RPM signal", .pagina = Pagina::T_Giri, .funzione = 1, .opzione = 6},
    {.nome = "MAP sensor", .pagina = Pagina::T_MAP, .funzione = 1, .opzione = 7},
    {.nome = "petrol pressure", .pagina = Pagina::T_PressBenz, .funzione = 1, .opzione = 8},
    {.nome = "OBD settings", .pagina = Pagina::T_ParOBD, .funzione = 1, .opzione = 9, .ripristino = {0xDE, 0xE0}},
    {.nome = "lambda", .pagina = Pagina::T_Lambda, .funzione = 1, .opzione = 10},
    {.nome = "VSR", .pagina = Pagina::PagVSR, .funzione = 1, .opzione = 12},
    {.nome = "installation RVM", .pagina = Pagina::T_Impianto, .funzione = 1, .opzione = 0, .rvm = true},
    {.nome = "carburation RVM", .pagina = Pagina::T_TPS, .funzione = 1, .opzione = 1, .rvm = true},
    {.nome = "fine tuning RVM", .pagina = Pagina::ModiLight, .funzione = 1, .opzione = 2, .rvm = true, .ripristino = {0xC0}},
    {.nome = "transients RVM", .pagina = Pagina::TranRil, .funzione = 1, .opzione = 3, .rvm = true},
    {.nome = "changeover RVM", .pagina = Pagina::Commutazione, .funzione = 1, .opzione = 4, .rvm = true},
    {.nome = "tank RVM", .pagina = Pagina::Serbatoio, .funzione = 1, .opzione = 5, .rvm = true},
    {.nome = "RPM signal RVM", .pagina = Pagina::T_Giri, .funzione = 1, .opzione = 6, .rvm = true},
    {.nome = "MAP sensor RVM", .pagina = Pagina::T_MAP, .funzione = 1, .opzione = 7, .rvm = true},
    {.nome = "petrol pressure RVM", .pagina = Pagina::T_PressBenz, .funzione = 1, .opzione = 8, .rvm = true},
    {.nome = "OBD settings RVM", .pagina = Pagina::T_ParOBD, .funzione = 1, .opzione = 9, .rvm = true,
     .ripristino = {0xDE, 0xE0}},
    {.nome = "lambda RVM", .pagina = Pagina::T_Lambda, .funzione = 1, .opzione = 10, .rvm = true},
    {.nome = "deformation maps RVM", .pagina = Pagina::Deformazione, .funzione = 1, .opzione = 11, .rvm = true},
    {.nome = "VSR RVM", .pagina = Pagina::PagVSR, .funzione = 1, .opzione = 12, .rvm = true},
};

// Each row programs the map anew before opening its page, so no row depends on another. Option 11,
// the deformation maps, has an RVM row alone; options 0 to 10 and 12 have one row for each
// edition.
INSTANTIATE_TEST_SUITE_P(Pagine, DopoProgrammazione, ::testing::ValuesIn(PagineDopoProgrammazione), NomeTestRiga);

} // namespace
} // namespace gasecu::test
