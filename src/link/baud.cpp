// The 5-baud initialisation, timed on the loop.
#include "link/baud.h"

#include "link/init.h"
#include "link/link_settings.h"
#include "link/scheduler.h"
#include "link/status.h"

#include <cmath>
#include <stdexcept>

namespace gasecu {

using Campo = FinestraPrincipale::Campo;

namespace {
QString numero(double v)
{
    if (v == std::floor(v) && std::fabs(v) < 1e15)
        return QString::number(static_cast<long long>(v));
    return QString::number(v, 'g', 7);
}
} // namespace

void ImpostoVelocitaSeriale(double baud)
{
    auto& s = StatoCollegamento;
    s.VelocitaLavoro = baud;
    Parametri5Baud.MsgSuccessivi = LeggoPausaMessaggi(QStringLiteral("0")).value_or(0.0f);
    const bool aperta = AproPortaCollegamento(static_cast<int>(std::lround(baud)));
    // the link is up: its next start reads the settings again
    DimenticoImpostazioniAggancio();
    if (!aperta)
        throw std::runtime_error("serial port");
    s.StatoPorta->setReceiveThreshold(1);
    if (InvioMessaggio)
        ImpostoIntervalloInvio(Parametri5Baud.Distanza_TP);
    s.StatoPorta->clearInput();
    ColoroStato(Campo::Segnalazione, ColoreBlu);
    ScrivoStatoNellaLingua(Campo::Segnalazione, CreoTestoConnessione);
}

QString CreoTestoConnessione()
{
    const float pausaMs = Parametri5Baud.MsgSuccessivi * 1000.0f;
    const double pausa = std::nearbyint(pausaMs * 1000.0f) / 1000.0;
    // the rate and the pause say what they are; no pause, no word of it
    QString dettagli = TestoSegnalazione(QStringLiteral("VELOCITA_COLLEGAMENTO")).arg(numero(StatoCollegamento.VelocitaLavoro));
    if (pausa > 0)
        dettagli += QStringLiteral(", ") + TestoSegnalazione(QStringLiteral("PAUSA_COLLEGAMENTO")).arg(numero(pausa));
    // a note takes the place of the details: the start of the field is what shows
    const QString nota = NotaConnessione();
    if (!nota.isEmpty())
        return TestoSegnalazione(QStringLiteral("SEGNALAZIONE_6")) + QStringLiteral(" \u2013 ") + nota;
    return TestoSegnalazione(QStringLiteral("SEGNALAZIONE_6")) + QStringLiteral(" (") + dettagli + QLatin1Char(')');
}

bool SessioneInCorso()
{
    return StatoCollegamento.CollegamentoAttivo && !StatoCollegamento.AttesaSessione;
}

void MostroConnessione()
{
    // a reply before the session is up (or after it fell) says nothing of the link
    if (!SessioneInCorso())
        return;
    ColoroStato(Campo::Segnalazione, ColoreBlu);
    ScrivoStatoNellaLingua(Campo::Segnalazione, CreoTestoConnessione);
}

} // namespace gasecu
