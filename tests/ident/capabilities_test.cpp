// The table of the ECU families' capabilities: what any row must satisfy for
// the code's questions to reach it.
#include "ident/capabilities.h"
#include "sim/ecu_models.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace gasecu;

TEST(FamilyCapabilities, EveryFamilyHasOneRowSpeltAsTheTypeTablesGiveIt)
{
    std::set<std::string> visti;
    for (const FamigliaCentralina& f : TabellaFamiglie()) {
        const QString tipo = QString::fromLatin1(f.tipo);
        EXPECT_TRUE(visti.insert(f.tipo).second) << f.tipo << " listed twice: the second row is never read";
        // the type is stored trimmed and upper-cased when the ECU is configured
        EXPECT_EQ(tipo, tipo.trimmed().toUpper()) << f.tipo << " can never match";
    }
    for (const sim::EcuModel& m : sim::EcuModels())
        EXPECT_TRUE(visti.count(m.type)) << m.type << " has no row: it would have no capability";
}

TEST(FamilyCapabilities, EveryCapabilityBelongsToSomeFamily)
{
    for (int c = 0; c < int(CapacitaFamiglia::Numero); ++c) {
        bool tenuta = false;
        for (const FamigliaCentralina& f : TabellaFamiglie())
            tenuta = tenuta || f.ha(CapacitaFamiglia(c));
        EXPECT_TRUE(tenuta) << "capability " << c << " is held by no family";
    }
}

namespace {
std::string S(const char* s) { return s ? s : "(none)"; }
} // namespace

// Each family's row holds what that family is: its loader in the programming
// files, the sensor tables the installation lists it from, the database
// column of its foreseen codes, its files' extensions, its product name; a
// family not served its own notice.
TEST(FamigliaDi, OgniRigaTieneQuelloCheLaFamigliaE)
{
    struct Attesa {
        const char* tipo;
        const char* kernel;
        const char* colonnaP1TGAS;
        const char* tabellaPressione;
        const char* previsto;
        const char* copia;
        const char* mappa;
        const char* prodotto;
        const char* segnalazione;
    };
    const Attesa attese[] = {
        {"F&G", "KER-QKD", "QKD", "P1", "Previsto", ".MFG", ".FFG", "Corvane Fit&Go", nullptr},
        {"DJX", "KER-DJX", "DJX", "P1", "PrevistoDJX", ".MJX", ".FJX", "Corvane DJX", nullptr},
        {"C31MY07", "KERMY07", "C31MY07", "P1", "PrevistoMY07", ".M3K", ".F3K", "Corvane 31 MY07", nullptr},
        {"QKS", "KER-QKS", "QKD", "P1_TAP", "Previsto", ".MFG", ".FFG", "Corvane Fit&Go", nullptr},
        {"QKA", "KER-QKA", "QKD", "P1_TAP", "Previsto", ".MFG", ".FFG", "Corvane Fit&Go", nullptr},
        {"QKN", "KER-QKN", "QKD", "P1_TAP", "Previsto", ".MFG", ".FFG", "Corvane Fit&Go", nullptr},
        {"C31MY10", "KER-Y10", "C31MY07", "P1_TAP", "PrevistoMY07", ".MFG", ".FFG", "Corvane Fit&Go", nullptr},
        {"QKX", "KER-QKX", "QKD", "P1", "Previsto", ".MFG", ".FFG", "Corvane Fit&Go", nullptr},
        {"HLK", "KER-QKD", "HLK", "P1", "PrevistoHLK", ".MFG", ".FFG", "LUMA Ride", nullptr},
        {"C31", nullptr, nullptr, "P1", nullptr, ".MFG", ".FFG", nullptr, "SEGNALAZIONE_67"},
        {"C62", nullptr, nullptr, "P1", nullptr, ".MFG", ".FFG", nullptr, "SEGNALAZIONE_87"},
    };
    EXPECT_EQ(TabellaFamiglie().size(), std::size(attese)) << "a family without its expected row";
    for (const Attesa& a : attese) {
        SCOPED_TRACE(a.tipo);
        const FamigliaCentralina* f = FamigliaDi(QString::fromLatin1(a.tipo));
        ASSERT_TRUE(f);
        EXPECT_EQ(S(f->kernel), S(a.kernel));
        EXPECT_EQ(S(f->sensori.colonnaP1TGAS), S(a.colonnaP1TGAS));
        EXPECT_EQ(S(f->sensori.tabellaPressione), S(a.tabellaPressione));
        EXPECT_EQ(S(f->colonnaPrevisto), S(a.previsto));
        EXPECT_EQ(S(f->estensioneCopia), S(a.copia));
        EXPECT_EQ(S(f->estensioneMappa), S(a.mappa));
        EXPECT_EQ(S(f->prodotto), S(a.prodotto));
        EXPECT_EQ(S(f->segnalazione), S(a.segnalazione));
        // a family not served is recognised by nothing
        EXPECT_EQ(f->ha(CapacitaFamiglia::Riconosciuta), a.segnalazione == nullptr && std::string(a.tipo) != "HLK");
        const auto sensori = SensoriDi(QString::fromLatin1(a.tipo));
        EXPECT_EQ(sensori.has_value(), a.colonnaP1TGAS != nullptr);
    }
    EXPECT_FALSE(FamigliaDi(QStringLiteral("QKZ")));
}
