// The receive buffer and the dispatcher of replies; the link's own replies
// (TesterPresent, the communication).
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

bool AnalizzoUnaRisposta(Bytes& buf, std::uint8_t ecu);
bool Smisto(const Bytes& dati);

} // namespace

void AnalizzoRicezione()
{
    auto& buf = StatoCollegamento.BufferRicezione;
    const std::uint8_t ecu = Parametri5Baud.Code_adresse;
    // One reply per receive event; a late answer dropped does not count, so
    // that a burst of them leaves no reply waiting for bytes that may never come.
    for (std::size_t prese = 0; prese < MassimoBufferRicezione; ++prese)
        if (!AnalizzoUnaRisposta(buf, ecu))
            return;
}

namespace {

// Takes the first whole reply in the buffer, if any; true when it was a late
// answer, dropped, and more bytes wait.
bool AnalizzoUnaRisposta(Bytes& buf, std::uint8_t ecu)
{
    try {
        // the exact echo first; the pattern below still finds an echo that came back damaged or unannounced
        const int stato = TolgoEco(buf);
        if (stato < 0)
            return false;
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
                return false;
            const std::uint8_t formato = buf[inizio];
            if (formato < 0x80) {
                // no valid length: this candidate is not a frame
                buf.erase(buf.begin() + static_cast<long>(inizio));
                continue;
            }
            const std::size_t lunghezza = (formato & 0x7Fu) + 4u;
            if (buf.size() - inizio < lunghezza)
                return false; // a partial frame waits for the next receive event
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
            if (Smisto(Bytes(trama.begin() + 3, trama.end() - 1)))
                return false;
            return !buf.empty() && !PausaInCorso();
        }
    } catch (...) {
        // a handler's unexpected error ends the call; the time-out recovers
    }
    return false;
}

} // namespace

namespace {

// false when the reply is the late answer of an ended request: it is in the
// trace, and no step of what runs now.
bool Smisto(const Bytes& dati)
{
    if (dati.empty())
        return true;
    if (!RispostaAttesa(dati))
        return false;
    if (dati[0] == RispostaPositiva(sid::ReadDiagnosticTroubleCodesByStatus) || dati[0] == RispostaPositiva(sid::EcuReset))
        if (auto* p = Porta<PortaCollegamento>::attiva())
            p->azzeroIndicatoreDiagnosi();
    if (const GestoreRisposta* g = RegistroRisposte.trovo(dati))
        EseguoSeguito((*g)(dati));
    // a retry held while this reply arrived goes now, unless the reply ended it
    if (RipetizioneDopoRisposta())
        TickInvioMessaggio();
    return true;
}

} // namespace

void SmistoRisposta(const Bytes& dati) { Smisto(dati); }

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
        ScrivoStatoNellaLingua(Campo::Segnalazione, [] { return TestoSegnalazione(QStringLiteral("COLLEGAMENTO_IN_CORSO")); });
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
