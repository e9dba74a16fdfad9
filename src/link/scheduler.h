#pragma once
// The link core's state and its send tick: the link settings, the link state,
// the one-shot request and the request lists, the polling list, the timers,
// the reply handlers by service and what the link asks of the program above
// it.
#include "platform/clock.h"
#include "link/request.h"
#include "platform/serial_port.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "platform/port.h"

namespace gasecu {

// The link settings of section "5_BAUD" of the link settings file.
struct Parametri5BaudT {
    std::uint8_t Code_adresse = 0x91;
    std::uint8_t Synchro = 0x55;
    std::int16_t Tempo_Synchro = 250;
    std::uint8_t MotClef_1 = 0xE9;
    std::int16_t Tempo_MotClef1 = 60;
    std::uint8_t MotClef_2 = 0x8F;
    std::int16_t Tempo_MotClef2 = 60;
    std::int16_t Tempo_MotClef2Neg = 300;
    std::int16_t Tempo_CodeAdresseNeg = 250;
    std::int16_t Distanza_TP = 500;
    std::int16_t Tempo_TP = 400;
    std::int16_t Tipo_Agg = 1;
    float MsgSuccessivi = 0; // P3, seconds (the file holds milliseconds)
    std::int16_t TempoAcqDati = 150;
};
inline Parametri5BaudT Parametri5Baud;

// The link state.
struct StatoCollegamentoT {
    bool CollegamentoAttivo = false;
    bool PossoInviare = false;
    Bytes BufferRicezione;
    // The frame last written, until its echo is back.
    Bytes EcoAttesa;
    // The frame last written, echoed or not.
    Bytes UltimaTrama;
    // Why the port last failed to open, in the system's words; empty once it opens.
    std::string ErrorePorta;
    SerialPort::Fault GuastoPorta = SerialPort::Fault::None;
    int FaseCollegamento = -1; // 1 after a fast init, 0 after a 5-baud init
    bool IdentificazioneInAttesa = false;
    bool IdentificazioneRicevuta = false;
    int Tentativi = 0;
    // An attempt is under way that has not yet reached an identified session.
    bool AttesaSessione = false;
    int RipetizioniRisultati = 0;
    // The serial port (Comunic); it replaces the port settings record and handle.
    std::unique_ptr<SerialPort> StatoPorta;
    double VelocitaLavoro = 0;
    // The fitter closed the link-lost page: the open page is his again, link
    // or not, until a session is up.
    bool PerditaConfermata = false;
    // The request code of a relink a process asked for itself, -1 none (see RiaggancioVoluto).
    int CodiceRiaggancio = -1;
};
inline StatoCollegamentoT StatoCollegamento;

// A relink the process in flight asks for itself: it has reset the ECU on
// purpose and waits for it to come back. CodiceRichiesta := codice and the
// link goes down; the code goes over the new link (the initialisation, the
// identification and the session keep it), so that the process takes its next
// step from it when the page's job goes on. Meanwhile each failed attempt is a
// step of the wait, counted to the attempt limit without the link-lost page.
// Any other code in flight ends with the link: what a page goes on with after
// a relink is the page's own decision, never the link's.
void RiaggancioVoluto(int codice);
// The code in flight is that of such a relink, its session not yet back.
bool RiaggancioInCorso();
// The session is back (or the wait was given up): the code is the process's again.
void FineRiaggancio();

struct RichiestaSingolaT {
    Bytes Messaggio; // data part; empty when none
    int Codice = -1;
    int Timeout = 0; // ms
};
inline RichiestaSingolaT RichiestaSingola;
// The request the send tick writes next: the retry the request in flight
// armed after a pending, else the one-shot request (empty when none).
RichiestaSingolaT ProssimaDelTick();
// The request the send tick or a request list wrote last, while it is still
// the last frame on the line (no frame of the link's own went after it):
// after a time-out, the request nobody answered. Empty otherwise.
RichiestaSingolaT RichiestaSenzaRisposta();

// Up to 121 messages (entries 0 to 120); one more entry so a list filled to the
// end still has room for its -1 terminator.
inline constexpr int VociListaRichieste = 122;
inline constexpr int UltimaVoceListaRichieste = 120;
struct ListaRichieste {
    std::array<Bytes, VociListaRichieste> Messaggio{};
    std::array<int, VociListaRichieste> Codice{};
    std::array<int, VociListaRichieste> Timeout{};
    int Indice = -1;
    ListaRichieste() { Codice.fill(-1); }
};
inline ListaRichieste ListaLettura;
inline ListaRichieste CodaScrittura;

// Polling list: entries already framed with CreoTrama; an empty one ends the cycle.
struct ListaCiclicaT {
    std::array<Bytes, VociListaCiclica> Messaggio{};
    int Intervallo = 0; // ms
    int Timeout = 0;    // ms
    int Indice = -1;
};
inline ListaCiclicaT ListaCiclica;

// Calibration state read by the polling (owned by the calibration engines; kept
// here so the scheduler does not depend on them).
inline int ModoCalibrazione = 0;

// The main window's timers, created from servizi().loop by CreoTimerCollegamento.
// The response time-out is the request's own (TimeoutInCorso).
inline std::unique_ptr<Timer> InvioMessaggio; // send tick
inline std::unique_ptr<Timer> DurataNeg;      // restores the status line after a refusal
// The response time-out of the request on the line (tests look at it); null
// before CreoTimerCollegamento. It ends with its request.
Timer* TimeoutInCorso();

// Creates the timers on servizi().loop and hooks their handlers
// (the tick, the time-out handler, the status-line restore). Call once the loop
// is installed; calling again replaces them.
void CreoTimerCollegamento();
// Drops the timers and the port (tests, program end).
void DistruggoTimerCollegamento();
// Start-up reset of the link state and request tables (part of InizializzoVariabiliGlobali).
void AzzeroStatoCollegamento();

// Reply handlers by service id. Other subsystems register theirs at start-up;
// a reply whose service has no handler is ignored. A handler receives the data
// part (service id at index 0) and returns what follows for the request in
// flight, which the link carries out.
using GestoreRisposta = std::function<Seguito(const Bytes& dati)>;
class RegistroRisposteT {
public:
    // Handler for every reply of a service.
    void registro(std::uint8_t servizio, GestoreRisposta gestore);
    // Handler for the replies of a service whose second byte (local id, option) is sottocodice;
    // it takes precedence over the service's general handler.
    void registro(std::uint8_t servizio, std::uint8_t sottocodice, GestoreRisposta gestore);
    void rimuovo(std::uint8_t servizio);
    void rimuovo(std::uint8_t servizio, std::uint8_t sottocodice);
    // The handler for a data part, or nullptr.
    const GestoreRisposta* trovo(const Bytes& dati) const;
    void azzero();

private:
    std::map<std::uint8_t, GestoreRisposta> perServizio_;
    std::map<std::pair<std::uint8_t, std::uint8_t>, GestoreRisposta> perSottocodice_;
};
inline RegistroRisposteT RegistroRisposte;

// Registers the link core's own reply handlers (0x7E, 0xC1, 0xC2). Idempotent.
void RegistroGestoriCollegamento();

// What the link asks of the program above it; src/app installs it
// (Porta<PortaCollegamento>). Without it the link runs alone, as its own tests do.
class PortaCollegamento {
public:
    virtual ~PortaCollegamento() = default;
    // Opens, shows and focuses the link-lost page.
    virtual void mostroCollegamentoPerso() = 0;
    // Page recovery by CodicePagina after a time-out; may clear contaTimeout
    // (the programming page's wait after a reset). Returns what becomes of the
    // request, for the time-out to carry out.
    virtual Seguito recuperoPaginaDopoTimeout(bool& contaTimeout) = 0;
    // DurataNeg expired: the status line comes back after a refusal.
    virtual void fineDurataNeg() = 0;
    // The diagnosis indicator: a reply whose byte 2 is the ECU's fault count
    // (TesterPresent); before a fault-code read or ECU reset reply (the block
    // cleared, the next count repaints); after a time-out (both counts -1).
    virtual void segnalazioneDiagnosi(const Bytes& dati) = 0;
    virtual void azzeroIndicatoreDiagnosi() = 0;
    virtual void azzeroConteggiDiagnosi() = 0;
    // A map read (codes 240-249) abandoned by a time-out: the map-read page
    // closes, the home menu's current option is cleared and its bar redrawn.
    virtual void abbandonoLetturaMappa() = 0;
    // Enables or disables the page shown in the main window (its active child).
    virtual void abilitoPaginaAttiva(bool abilitata) = 0;
    // No changeover command pending.
    virtual void annulloComandoCommutatore() = 0;
    // The ECU is forgotten: identification, its status field, the configuration.
    virtual void azzeroIdentificazioneCentralina() = 0;
    // The link dropped: the next ECU counts as supported and fully identified
    // until its identification says otherwise.
    virtual void collegamentoCaduto() = 0;
    // Ends the program at once (the reset at the end of a programming that the
    // home page's exit asked for); the trace and the port are closed before.
    virtual void terminoProgramma() = 0;
};

// Stores the one-shot request and sets the send interval (the timer keeps its
// enabled state; a running one restarts a full interval).
void PreparoMessaggio(const Bytes& messaggio, int codice, int timeoutMs, int intervalloMs);
// The same at the time-out and interval of a kind of request.
void PreparoMessaggio(const Bytes& messaggio, int codice, TipoRichiesta tipo = TipoRichiesta::Richiesta);
void ImpostoIntervalloInvio(int intervalloMs);
void ImpostoIntervalloInvio(TipoRichiesta tipo);
// Sends the next entry of a list; false when the list is idle or finished.
bool InvioProssimaRichiesta(ListaRichieste& lista);
void AzzeroCodaMessaggi();
void AvanzoIndiceMessaggi();
void RiprendoInterrogazione();
void VisualizzoTentativi(int tipo);
// The attempt reached an identified session: the failed-attempt count starts again.
void SessioneIdentificata();
void FermoComunicazione();
bool ControlloTempoTrascorso(double inizio, double secondi);

// The send timer's tick and the response time-out handler.
void TickInvioMessaggio();
void TimeOutRisposta();
// Idle time-outs that open the link-lost page: Int(15000 / Distanza_TP + 0.5), 0 never.
int LimiteTentativi(int distanzaTP);

} // namespace gasecu
