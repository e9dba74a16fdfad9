/*
 * Handles the reply that opens a diagnostic session and registers the handlers for that reply and
 * for the identification ones. An accepted mode enables the active page, sets the message pause
 * and the working rate, and frees the request before the page's own work is chosen.
 */
#include "link_services/session.h"

#include "ident/continuation.h"
#include "ident/identification.h"
#include "link/frames.h"
#include "link/link_settings.h"
#include "link/scheduler.h"
#include "link/status.h"
#include "link/wire.h"
#include "shell/navigation.h"

namespace gasecu {

Seguito GestiscoRispostaAvvioSessione(const Bytes& dati)
{
    const int codice = CodiceRichiesta;
    try {
        const std::uint8_t modo = ByteRisposta(dati, 2);
        if (modo != 0x81 && modo != 0x85 && modo != 0x86)
            return Seguito::Nessuno(); // the armed time-out recovers
        AbilitoPaginaAttiva(true);
        // Without a readable setting the pause becomes 0.
        ImpostoPausaMessaggi(LeggoPausaMessaggi(QStringLiteral("0")).value_or(0.0f));
        SessioneAvviata(VelocitaLavoroImpostata(true));
        if (PaginaAperta(Pagina::VisInf))
            return Seguito::Libero();
        // the page's work starts once the reply is taken
        return Seguito::Libero().poiDecide([codice] {
            // This step runs after the handler has returned, where the outer catch can't reach it,
            // so it needs its own; the captured code names the request to recover.
            try {
                return ProseguoLavoroPagina();
            } catch (...) {
                return Seguito::Recupero(codice);
            }
        });
    } catch (...) {
        return Seguito::Recupero(codice);
    }
}

void RegistroGestoriSessione()
{
    RegistroRisposte.registro(RispostaPositiva(sid::StartDiagnosticSession), GestiscoRispostaAvvioSessione);
    RegistroRisposte.registro(RispostaPositiva(sid::ReadEcuIdentification), LeggoIdentificazioneCentralina);
    RegistroRisposte.registro(RispostaPositiva(sid::ReadEcuIdentification), opzione::IdentificazioneEstesa, LeggoIdentificazioneEstesa);
}

} // namespace gasecu
