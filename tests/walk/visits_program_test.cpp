// Tuning pages opened one after another on the demo ECU and each left with
// nothing touched: the ECU holds at the end what it held before the first,
// whatever records the pages share in blocks or in the map image.
#include "tests/walk/walk_fixture.h"

#include "pages/finetuning/finetuning_page.h"

#include <QScrollBar>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace gasecu::test {
namespace {

struct Visita {
    int opzione;
    Pagina pagina;
};

// The pages the row's page comes after, by the row's name.
const std::map<std::string, std::vector<Visita>>& VisitePrima()
{
    static const std::map<std::string, std::vector<Visita>> v{
        {"fine tuning after RPM and carburation", {{6, Pagina::T_Giri}, {1, Pagina::T_TPS}}},
        {"fine tuning after RPM and carburation RVM", {{6, Pagina::T_Giri}, {1, Pagina::T_TPS}}},
        {"carburation after RPM and fine tuning", {{6, Pagina::T_Giri}, {2, Pagina::ModiLight}}},
        {"RPM after carburation and fine tuning", {{1, Pagina::T_TPS}, {2, Pagina::ModiLight}}},
    };
    return v;
}

class Visite : public Giro {
protected:
    // The page at the tuning option, opened, done with its reads and left by
    // Escape; a question to keep changes is answered No and counted.
    void visito(const Visita& v)
    {
        auto* casa = dynamic_cast<SeqFasato*>(RegistroPagine::istanza().pagina(Pagina::SeqFasato));
        ASSERT_NE(casa, nullptr);
        casa->clickOpzione(v.opzione);
        const Pagina p = v.pagina;
        ASSERT_TRUE(finoA([p] { return RegistroPagine::istanza().caricata(p); }, 60000));
        QWidget* pagina = RegistroPagine::istanza().pagina(p);
        ASSERT_TRUE(pronta(pagina)) << "the page ends its reads";
        rispostaTenere = No;
        tasto(pagina, Qt::Key_Escape);
        ASSERT_TRUE(finoA([p] { return !RegistroPagine::istanza().caricata(p) && fermo(); }, 20000));
    }
};

TEST_P(Visite, OgniPaginaLasciataSenzaToccareLasciaLaCentralinaComeEra)
{
    avvioGiroInTaratura();
    if (HasFatalFailure())
        return;
    const Memoria inizio = memoria();
    for (const Visita& v : VisitePrima().at(GetParam().nome)) {
        visito(v);
        if (HasFatalFailure())
            return;
    }
    QWidget* pagina = apro();
    ASSERT_NE(pagina, nullptr);
    ASSERT_TRUE(esco(pagina, No)) << messaggi();
    EXPECT_FALSE(chiestoDiTenere()) << "an untouched page asks to keep changes" << messaggi();
    EXPECT_EQ(cambiate(inizio), "") << ultimeScritture(6);
}

// The idle bar moved one step and back: the model is what the ECU sent again,
// and so is the cut-off threshold that follows it.
class VisiteAffinamento : public Visite {};

TEST_P(VisiteAffinamento, UnaBarraMossaERiportataRidaLaSogliaLetta)
{
    avvioGiroInTaratura();
    if (HasFatalFailure())
        return;
    for (const Visita& v : VisitePrima().at(GetParam().nome)) {
        visito(v);
        if (HasFatalFailure())
            return;
    }
    auto* pagina = dynamic_cast<ModiLight*>(apro());
    ASSERT_NE(pagina, nullptr);
    const Memoria letta = memoria();
    pagina->ModiQD->setFocus();
    for (Qt::Key k : {Qt::Key_Right, Qt::Key_Left}) {
        tasto(pagina, k);
        ASSERT_TRUE(finoA([] { return fermo() && codaFinita(); }, 5000));
    }
    EXPECT_EQ(cambiate(letta), "") << ultimeScritture(6);
    ASSERT_TRUE(esco(pagina, No)) << messaggi();
    EXPECT_FALSE(chiestoDiTenere()) << messaggi();
}

const RigaGiro AffinamentoDopoAltre[] = {
    {.nome = "fine tuning after RPM and carburation", .pagina = Pagina::ModiLight, .funzione = 1, .opzione = 2,
     .ripristino = {0xC0}},
    {.nome = "fine tuning after RPM and carburation RVM", .pagina = Pagina::ModiLight, .funzione = 1, .opzione = 2,
     .rvm = true, .ripristino = {0xC0}},
};

const RigaGiro PagineDopoAltre[] = {
    AffinamentoDopoAltre[0],
    AffinamentoDopoAltre[1],
    {.nome = "carburation after RPM and fine tuning", .pagina = Pagina::T_TPS, .funzione = 1, .opzione = 1},
    {.nome = "RPM after carburation and fine tuning", .pagina = Pagina::T_Giri, .funzione = 1, .opzione = 6},
};

INSTANTIATE_TEST_SUITE_P(Pagine, Visite, ::testing::ValuesIn(PagineDopoAltre), NomeTestRiga);
INSTANTIATE_TEST_SUITE_P(Pagine, VisiteAffinamento, ::testing::ValuesIn(AffinamentoDopoAltre), NomeTestRiga);

} // namespace
} // namespace gasecu::test
