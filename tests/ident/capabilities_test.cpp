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
