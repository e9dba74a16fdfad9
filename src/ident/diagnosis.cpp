#include "ident/diagnosis.h"

#include "ident/identification.h"
#include "link/status.h"
#include "shell/language.h"

#include <optional>
#include <utility>

namespace gasecu {

using Campo = FinestraPrincipale::Campo;

namespace {
QString testo(int n)
{
    return LeggoTestoLingua(QStringLiteral("MDISEQF"), QStringLiteral("SEGNALAZIONEDIAGNOSI.%1").arg(n));
}
// The indicator's text `n` (the count in it when there is one), made again in
// the language chosen later.
void mostro(int n, std::uint32_t colore, std::uint32_t sfondo, int conteggio = 0)
{
    ColoroStato(Campo::SegnalazioneDiagnosi, colore, sfondo);
    ScrivoStatoNellaLingua(Campo::SegnalazioneDiagnosi, [n, conteggio] {
        QString t = testo(n);
        const int p = t.toUpper().indexOf(QLatin1String("XXX"));
        if (p >= 0)
            t.replace(p, 3, QString::number(conteggio));
        return t;
    });
}
// A keep-alive answered before the ECU is identified: whether its count can be
// read depends on the software, so it waits for the identification.
std::optional<Bytes> RispostaInAttesa;
} // namespace

void AggiornoSegnalazioneDiagnosi(const Bytes& dati)
{
    const auto& id = IdentificazioneCentralina;
    if (id.VersioneSoftware == 0 && id.CodiceSoftware.trimmed().isEmpty()) {
        RispostaInAttesa = dati;
        return;
    }
    RispostaInAttesa.reset();
    ConteggioErroriPrecedente = ConteggioErrori;
    if (IdentificazioneCentralina.VersioneSoftware <= 4 || dati.size() < 2) {
        mostro(0, ColoreNero, ColoreBianco);
        return;
    }
    ConteggioErrori = dati[1];
    if (ConteggioErrori == ConteggioErroriPrecedente)
        return;
    if (ConteggioErrori == 255) {
        if (DiagnosiBloccata)
            mostro(3, ColoreNero, ColoreGiallo);
        else
            mostro(0, ColoreNero, ColoreBianco);
    } else if (ConteggioErrori >= 1) {
        DiagnosiBloccata = false;
        mostro(2, ColoreNero, ColoreRosso, ConteggioErrori);
    } else if (DiagnosiBloccata) {
        mostro(3, ColoreNero, ColoreGiallo);
    } else {
        mostro(1, ColoreBluScuro, ColoreBianco);
    }
    ConteggioErroriPrecedente = ConteggioErrori;
}

void AzzeroConteggiDiagnosi()
{
    ConteggioErrori = -1;
    ConteggioErroriPrecedente = -1;
}

void RivedoSegnalazioneDiagnosi()
{
    if (const std::optional<Bytes> r = std::exchange(RispostaInAttesa, std::nullopt))
        AggiornoSegnalazioneDiagnosi(*r);
}

void AzzeroIndicatoreDiagnosi()
{
    RispostaInAttesa.reset();
    // Both counts, so an unchanged count still repaints once the block is gone.
    AzzeroConteggiDiagnosi();
    DiagnosiBloccata = false;
}

} // namespace gasecu
