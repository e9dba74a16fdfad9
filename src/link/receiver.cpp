#include "link/receiver.h"

#include "link/baud.h"
#include "link/chain.h"
#include "link/core/request_state.h"
#include "link/frames.h"
#include "link/request_codes.h"
#include "link/scheduler.h"
#include "link/status.h"
#include "link/wire.h"

#include <algorithm>

namespace gasecu {

using Campo = FinestraPrincipale::Campo;

void RicevoDallaPorta()
{
    auto& s = StatoCollegamento;
    if (!s.StatoPorta)
        return;
    // during a chain's pause the bytes wait in the port, as they would in a busy wait
    if (RicezioneTrattenuta())
        return;
    const Bytes arrivati = s.StatoPorta->readAll();
    if (arrivati.empty())
        return;
    s.BufferRicezione.insert(s.BufferRicezione.end(), arrivati.begin(), arrivati.end());
    if (s.BufferRicezione.size() > MassimoBufferRicezione)
        s.BufferRicezione.erase(s.BufferRicezione.begin(),
                                s.BufferRicezione.end() - static_cast<long>(MassimoBufferRicezione));
    AnalizzoRicezione();
}

namespace {

// The echo of the frame just written: it and everything before it go, so a
// reply left over from an earlier exchange never reaches the next request.
// 1 when it went, -1 while it is still arriving (its addresses are in, not its
// end: the call waits for the rest), 0 when it is not there.
int TolgoEco(Bytes& buf)
{
    Bytes& eco = StatoCollegamento.EcoAttesa;
    if (eco.empty())
        return 0;
    const auto trovata = std::search(buf.begin(), buf.end(), eco.begin(), eco.end());
    if (trovata != buf.end()) {
        buf.erase(buf.begin(), trovata + static_cast<long>(eco.size()));
        eco.clear();
        return 1;
    }
    constexpr std::size_t inizioSicuro = 3; // format, ECU, tester
    for (std::size_t n = std::min(buf.size(), eco.size() - 1); n >= inizioSicuro; --n)
        if (std::equal(eco.begin(), eco.begin() + static_cast<long>(n), buf.end() - static_cast<long>(n)))
            return -1;
    return 0;
}

} // namespace

void AnalizzoRicezione()
{
    auto& buf = StatoCollegamento.BufferRicezione;
    const std::uint8_t ecu = Parametri5Baud.Code_adresse;
    try {
        // the exact echo first; the pattern below still finds an echo that came back damaged or unannounced
        const int stato = TolgoEco(buf);
        if (stato < 0)
            return;
        bool ecoTolta = stato > 0;
        for (;;) {
            // The earliest place where an echo (ECU, F1) or a reply (F1, ECU) could start.
            std::size_t inizio = buf.size();
            bool risposta = false;
            for (std::size_t i = 0; i + 2 < buf.size(); ++i) {
                const bool eco = !ecoTolta && buf[i + 1] == ecu && buf[i + 2] == IndirizzoTester;
                const bool rep = buf[i + 1] == IndirizzoTester && buf[i + 2] == ecu;
                if (eco || rep) {
                    inizio = i;
                    risposta = rep && !eco;
                    break;
                }
            }
            if (inizio == buf.size())
                return;
            const std::uint8_t formato = buf[inizio];
            if (formato < 0x80) {
                // no valid length: this candidate is not a frame
                buf.erase(buf.begin() + static_cast<long>(inizio));
                continue;
            }
            const std::size_t lunghezza = (formato & 0x7Fu) + 4u;
            if (buf.size() - inizio < lunghezza)
                return; // a partial frame waits for the next receive event
            if (CalcoloChecksum(Bytes(buf.begin() + static_cast<long>(inizio),
                                      buf.begin() + static_cast<long>(inizio + lunghezza - 1)))
                != buf[inizio + lunghezza - 1]) {
                buf.erase(buf.begin() + static_cast<long>(inizio));
                continue;
            }
            Bytes trama(buf.begin() + static_cast<long>(inizio), buf.begin() + static_cast<long>(inizio + lunghezza));
            buf.erase(buf.begin(), buf.begin() + static_cast<long>(inizio + lunghezza));
            if (!risposta) {
                ecoTolta = true; // one echo per call, never traced
                continue;
            }
            RegistroMessaggio(trama);
            SmistoRisposta(Bytes(trama.begin() + 3, trama.end() - 1));
            return;
        }
    } catch (...) {
        // a handler's unexpected error ends the call; the time-out recovers
    }
}

void SmistoRisposta(const Bytes& dati)
{
    if (dati.empty())
        return;
    // a late answer of an ended request is in the trace, and no step of what runs now
    if (!RispostaAttesa(dati))
        return;
    if (dati[0] == RispostaPositiva(sid::ReadDiagnosticTroubleCodesByStatus) || dati[0] == RispostaPositiva(sid::EcuReset))
        if (auto* p = Porta<PortaCollegamento>::attiva())
            p->azzeroIndicatoreDiagnosi();
    if (const GestoreRisposta* g = RegistroRisposte.trovo(dati))
        EseguoSeguito((*g)(dati));
}

Seguito GestiscoRispostaTesterPresent(const Bytes& dati)
{
    if (auto* p = Porta<PortaCollegamento>::attiva())
        p->segnalazioneDiagnosi(dati);
    auto& s = StatoCollegamento;
    if (!s.IdentificazioneInAttesa) {
        // an identified ECU polled without a session (another brand's) is a working link
        if (s.AttesaSessione && s.IdentificazioneRicevuta && s.CollegamentoAttivo)
            SessioneIdentificata();
        RiprendoInterrogazione();
        return Seguito::Nessuno();
    }
    return Seguito::DopoP3([] {
        // Not "connected" yet: that waits for the session.
        ColoroStato(Campo::Segnalazione, ColoreBlu);
        ScrivoStato(Campo::Segnalazione, TestoSegnalazione(QStringLiteral("COLLEGAMENTO_IN_CORSO")));
        if (auto* p = Porta<PortaCollegamento>::attiva())
            p->azzeroIdentificazioneCentralina();
        const int codice = RiaggancioInCorso() ? CodiceRichiesta : codicecollegamento::Identificazione;
        return Seguito::Invio({sid::ReadEcuIdentification, opzione::Identificazione}, codice,
                              TimeoutDi(TipoRichiesta::Identificazione));
    });
}

void RegistroGestoriCollegamento()
{
    RegistroRisposte.registro(RispostaPositiva(sid::TesterPresent), GestiscoRispostaTesterPresent);
    RegistroRisposte.registro(RispostaPositiva(sid::StartCommunication), GestiscoRispostaComunicazione);
    RegistroRisposte.registro(RispostaPositiva(sid::StopCommunication), GestiscoRispostaComunicazione);
}

} // namespace gasecu
