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
void mostro(const QString& t, std::uint32_t colore, std::uint32_t sfondo)
{
    ColoroStato(Campo::SegnalazioneDiagnosi, colore, sfondo);
    ScrivoStato(Campo::SegnalazioneDiagnosi, t);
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
        mostro(testo(0), ColoreNero, ColoreBianco);
        return;
    }
    ConteggioErrori = dati[1];
    if (ConteggioErrori == ConteggioErroriPrecedente)
        return;
    if (ConteggioErrori == 255) {
        if (DiagnosiBloccata)
            mostro(testo(3), ColoreNero, ColoreGiallo);
        else
            mostro(testo(0), ColoreNero, ColoreBianco);
    } else if (ConteggioErrori >= 1) {
        DiagnosiBloccata = false;
        QString t = testo(2);
        const int p = t.toUpper().indexOf(QLatin1String("XXX"));
        if (p >= 0)
            t.replace(p, 3, QString::number(ConteggioErrori));
        mostro(t, ColoreNero, ColoreRosso);
    } else if (DiagnosiBloccata) {
        mostro(testo(3), ColoreNero, ColoreGiallo);
    } else {
        mostro(testo(1), ColoreBluScuro, ColoreBianco);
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
