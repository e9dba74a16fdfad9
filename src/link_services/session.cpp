#include "link_services/session.h"

#include "link/baud.h"
#include "ident/continuation.h"
#include "ident/identification.h"
#include "link/frames.h"
#include "link/link_settings.h"
#include "link/receiver.h"
#include "link/scheduler.h"
#include "link/status.h"
#include "link/wire.h"
#include "shell/navigation.h"

namespace gasecu {

void GestiscoRispostaAvvioSessione(const Bytes& dati)
{
    const int codice = CodiceRichiesta;
    try {
        const std::uint8_t modo = ByteRisposta(dati, 2);
        if (modo != 0x81 && modo != 0x85 && modo != 0x86)
            return; // the armed time-out recovers
        FermoTimeout();
        if (StatoCollegamento.StatoPorta)
            StatoCollegamento.StatoPorta->close();
        AbilitoPaginaAttiva(true);
        LiberoInvio();
        StatoCollegamento.FaseCollegamento = -1;
        Parametri5Baud.MsgSuccessivi = LeggoPausaMessaggi(QStringLiteral("0")).value_or(0.0f);
        ImpostoVelocitaSeriale(VelocitaLavoroImpostata(true));
        StatoCollegamento.CollegamentoAttivo = true;
        SessioneIdentificata();
        if (!PaginaAperta(Pagina::VisInf))
            ProseguoLavoroPagina();
    } catch (...) {
        RiarmoRichiesta(codice);
    }
}

void RegistroGestoriSessione()
{
    RegistroRisposte.registro(RispostaPositiva(sid::StartDiagnosticSession), [](const Bytes& d) { GestiscoRispostaAvvioSessione(d); return Seguito::Nessuno(); });
    RegistroRisposte.registro(RispostaPositiva(sid::ReadEcuIdentification), [](const Bytes& d) { LeggoIdentificazioneCentralina(d); return Seguito::Nessuno(); });
    RegistroRisposte.registro(RispostaPositiva(sid::ReadEcuIdentification), opzione::IdentificazioneEstesa, [](const Bytes& d) { LeggoIdentificazioneEstesa(d); return Seguito::Nessuno(); });
}

} // namespace gasecu
