// The shipped injector catalogues hold values that the injector records take:
// choosing one of them in the guided set-up must never be refused, and a
// whole-number field gets a whole number, which the ECU then holds unrounded.
#include "tests/app/program_fixture.h"

#include "pages/installation/installation_lookups.h"
#include "pages/installation/installation_params.h"
#include "platform/database.h"
#include "shell/editions.h"
#include "shell/program.h"

#include <QSqlQuery>

#include <cmath>

namespace gasecu::test {
namespace {

using namespace impianto;

TEST_F(Programma, OgniIniettoreSpeditoStaNeiLimitiDeiParametriDelBloccoC6)
{
    avvio(modello("QKS"));
    if (HasFatalFailure())
        return;
    const auto file = CartellaProgramma / "SENSORI" / NomiFileEdizione.NomeDatabaseSensori.toStdString();
    // LPG and CNG, gaseous and liquid phase
    for (const int configurazione : {0, 4, 2, 6}) {
        QStringList nomi;
        {
            auto db = Database::open(file, false);
            ASSERT_TRUE(db && db->isOpen());
            QSqlQuery q = db->query(QStringLiteral("SELECT NOME FROM %1 WHERE Gaseus_Liquid = ?")
                                        .arg((configurazione & 2) ? "INIETTORI_CNG" : "INIETTORI_LPG"),
                                    {(configurazione & 4) ? 1 : 0});
            while (q.next())
                nomi << q.value(0).toString();
        }
        ASSERT_FALSE(nomi.isEmpty()) << configurazione;
        for (const QString& nome : nomi) {
            SCOPED_TRACE(nome.toStdString());
            for (int i = 0; i < 22; ++i)
                ParametroIniettore(i).Valore = ParametroIniettore(i).Minimo;
            LeggoParametriIniettore(configurazione, nome);
            for (int i = 0; i < 22; ++i) {
                const Parametro& p = ParametroIniettore(i);
                if (p.Minimo < p.Massimo) {
                    EXPECT_GE(p.Valore, p.Minimo) << "field " << i + 1;
                    EXPECT_LE(p.Valore, p.Massimo) << "field " << i + 1;
                }
                if (p.Formato == QLatin1String("#0")) {
                    EXPECT_EQ(p.Valore, std::round(p.Valore)) << "field " << i + 1;
                }
            }
        }
    }
}

} // namespace
} // namespace gasecu::test
