// What the diagnosis indicator says in each shipped language, with the shipped
// language files: each state has its own text and a fault count is shown.
#include "ident/diagnosis.h"
#include "ident/identification.h"
#include "shell/host_recorder.h"
#include "shell/language.h"
#include "shell/program.h"

#include <gtest/gtest.h>

using namespace gasecu;

namespace {

std::filesystem::path DatiSpediti()
{
    const QByteArray d = qgetenv("GASECU_DATA_DIR");
    return std::filesystem::path(d.isEmpty() ? std::string("data") : d.toStdString());
}

} // namespace

TEST(DiagnosisTexts, EachStateReadsAsWhatItIsInEveryLanguage)
{
    struct Caso {
        const char* lingua;
        QString nessuno, conteggio7, nonDisponibile, cancellati;
    };
    const Caso casi[] = {
        {"ENGLISH", "No faults stored", "Faults stored: 7", "Fault count not available", "Faults cleared"},
        {"ITALIANO", "Nessun errore memorizzato", "Errori memorizzati: 7", "Errori: non disponibile",
         "Errori cancellati"},
        {"ESPANOL", "Ningún error memorizado", "Errores memorizados: 7",
         "Errores: no disponible", "Errores borrados"},
    };
    RegistratoreFinestra finestra;
    CartellaProgramma = DatiSpediti();
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.lingua);
        LinguaCorrente = c.lingua;
        IdentificazioneCentralina = {};
        IdentificazioneCentralina.VersioneSoftware = 12;
        AzzeroIndicatoreDiagnosi();
        const auto mostra = [&finestra](std::uint8_t conteggio) {
            AggiornoSegnalazioneDiagnosi({0x7E, conteggio});
            return finestra.testoStato(FinestraPrincipale::Campo::SegnalazioneDiagnosi);
        };
        EXPECT_EQ(mostra(0), c.nessuno);
        // one stored fault is a count like any other, up to the last one
        for (const int n : {1, 7, 254})
            EXPECT_EQ(mostra(std::uint8_t(n)), QString(c.conteggio7).replace("7", QString::number(n)));
        EXPECT_EQ(mostra(255), c.nonDisponibile);
        DiagnosiBloccata = true;
        EXPECT_EQ(mostra(0), c.cancellati);
        DiagnosiBloccata = false;
        // an ECU too old to count its faults
        IdentificazioneCentralina.VersioneSoftware = 4;
        EXPECT_EQ(mostra(3), c.nonDisponibile);
    }
    IdentificazioneCentralina = {};
    AzzeroIndicatoreDiagnosi();
    LinguaCorrente.clear();
    CartellaProgramma.clear();
}
