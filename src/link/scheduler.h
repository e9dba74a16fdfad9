#pragma once
// The link's face: what the program above the link may read of it and ask of
// it. The link's state, its send tick and time-out and the request's steps
// have internal linkage in the link core (src/link/core.cpp): they are read
// here through functions that cannot write them, and changed only by the
// verbs below and by what a reply handler returns (link/request.h).
#include "platform/clock.h"
#include "link/request.h"
#include "platform/serial_port.h"

#include <QString>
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
// The link's settings: what the link settings file holds, as the home page
// reads it (CaricoParametriCinqueBaud, link/link_settings.h), the session its
// pause between messages and the live page its period. Read here; set by the
// verbs below alone.
const Parametri5BaudT& Parametri5Baud();
// The link's settings become these.
void ImpostoParametri5Baud(const Parametri5BaudT& parametri);
// The pause between messages, P3 (MsgSuccessivi), in seconds.
void ImpostoPausaMessaggi(float secondi);
// The live data's acquisition period (TempoAcqDati), in ms.
void ImpostoTempoAcquisizione(std::int16_t ms);

// ---- The link's state, read ----

// The link is up: an initialisation reached the ECU (a session may still be
// under way, AttesaSessione).
bool CollegamentoAttivo();
// The link is up and its session started (or the ECU is polled without one).
bool SessioneInCorso();
// An attempt is under way that has not yet reached an identified session.
bool AttesaSessione();
// The identification of the new link is still awaited.
bool IdentificazioneInAttesa();
// How the link came up: 1 after a fast initialisation, 0 after a 5-baud one,
// -1 before either or once the session has moved to the working rate.
int FaseCollegamento();
// The failed attempts since the link was last up (or the count started again).
int Tentativi();
// The fitter closed the link-lost page: the open page is his again, link or
// not, until a session is up.
bool PerditaConfermata();
// The code in flight is that of a relink a process asked for itself
// (Seguito::Riaggancio), its session not yet back.
bool RiaggancioInCorso();
// Count of failed attempts that opens the link-lost page.
inline constexpr int TentativiPerCollegamentoPerso = 5;
// Idle time-outs that open the link-lost page: Int(15000 / Distanza_TP + 0.5), 0 never.
int LimiteTentativi(int distanzaTP);

// ---- The link's state, asked for ----

// The link stops: initialisations, pauses and the request in flight end, the
// send tick stops, the status line says so. The next link starts from the
// home page's link start.
void FermoComunicazione();
// The read list, the write queue and the single request left to the send
// tick are dropped (with a retry the request armed): nothing queued goes out.
void AzzeroCodaMessaggi();
// The failed attempts count from 0 again.
void AzzeroTentativi();
// The fitter has closed the link-lost page (PerditaConfermata).
void ConfermoPerdita();
// The relink a process asked for is over (its session is back, or it was
// given up): its code is the process's again and a later silence on it
// stops the process like any other.
void FineRiaggancio();
// The link is up at the initialisation rate, without a session of its own
// (an ECU the program does not serve, a 5-baud link): the send tick's polls
// go on.
void SegnoCollegamentoAttivo();
// A session refused: the link is up at the initialisation rate all the
// same, and the attempt counts as identified.
void SegnoSessioneRifiutata();
// The link counts as down: the next tick that may send initialises a new one.
void SegnoCollegamentoDaRifare();
// The identification of the new link has come.
void SegnoIdentificazioneRicevuta();
// The session is up: the port is reopened at the working rate baud (throws
// when it cannot be: the caller's error path), the link is up and the
// attempt counts as identified.
void SessioneAvviata(double baud);
// The port is closed, when open (the program ends, or leaves the port to
// another program).
void ChiudoPortaCollegamento();
// The connection text in the status line, in blue, only while a session is up.
void MostroConnessione();
// A refusal's text in the status line's second field, which comes back by
// itself a few seconds later (PortaCollegamento::fineDurataNeg).
void MostroRifiuto(const QString& testo);
// The refusal's text is given up before its time: the field shows what its
// caller writes there now.
void FineRifiuto();
// Checks the wall clock: secondi have passed since inizio (seconds since
// midnight, as the clock gives them; midnight wraps).
bool ControlloTempoTrascorso(double inizio, double secondi);

// The link-lost advice: once the fitter has closed it, it stays closed while
// he keeps the function he was on; it opens again after he chooses a
// function, changes the link settings, or a session has been up.
void TacioAvvisoPerdita();
void RiprendoAvvisoPerdita();
bool AvvisoPerditaTaciuto();

// A page whose reads had all ended when the link fell reads them again once
// the link is back (its read list restarts): that is a refresh of what the
// ECU holds, not a new entry to the page. Counted by the time-out, for the
// parameter image.
struct RiletturaDopoCadutaT {
    int conto = 0;    // one more at each such fall
    int pagina = -1;  // the page code it fell on
};
const RiletturaDopoCadutaT& RiletturaDopoCaduta();

// ---- The requests a page leaves to the send tick ----

struct RichiestaSingolaT {
    Bytes Messaggio; // data part; empty when none
    int Codice = -1;
    int Timeout = 0; // ms
};
// The single request left to the send tick (PreparoMessaggio); empty when none.
const RichiestaSingolaT& RichiestaSingolaInAttesa();
// The request the send tick writes next: the retry the request in flight
// armed after a pending, else the single request (empty when none).
RichiestaSingolaT ProssimaDelTick();
// The request the send tick or a request list wrote last, while it is still
// the last frame on the line (no frame of the link's own went after it):
// after a time-out, the request nobody answered. Empty otherwise.
RichiestaSingolaT RichiestaSenzaRisposta();
// That request goes again, as the send tick's single request (at the
// interval the tick has).
void RimettoRichiestaSingola(const RichiestaSingolaT& richiesta);
// The single request left to the send tick is dropped.
void TolgoRichiestaSingola();

// Stores the single request and sets the send interval (the timer keeps its
// enabled state; a running one restarts a full interval).
void PreparoMessaggio(const Bytes& messaggio, int codice, int timeoutMs, int intervalloMs);
// The same at the time-out and interval of a kind of request.
void PreparoMessaggio(const Bytes& messaggio, int codice, TipoRichiesta tipo = TipoRichiesta::Richiesta);
// The send tick's interval (a running tick counts it from now).
void ImpostoIntervalloInvio(int intervalloMs);
void ImpostoIntervalloInvio(TipoRichiesta tipo);

// ---- A page's request lists ----

// The layout of a request list: up to 121 messages (entries 0 to 120), each
// with its request code and time-out, and the entry in progress (-1 idle); a
// code of -1 ends the list. One more entry so a list filled to the end still
// has room for its -1 terminator. The two lists are the link's own (Lista):
// a page fills them through CodaRichieste, moves them through the verbs below
// and reads them through IndiceLista and VoceInLista; a ListaRichieste a page
// holds is a copy (CopiaLista), never the link's.
inline constexpr int VociListaRichieste = 122;
inline constexpr int UltimaVoceListaRichieste = 120;
struct ListaRichieste {
    std::array<Bytes, VociListaRichieste> Messaggio{};
    std::array<int, VociListaRichieste> Codice{};
    std::array<int, VociListaRichieste> Timeout{};
    int Indice = -1;
    ListaRichieste() { Codice.fill(-1); }
};

// The entry the list stands on: the one in progress, -1 when idle.
int IndiceLista(Lista lista);
// Entry voce of the list (0 to VociListaRichieste - 1; another throws
// std::out_of_range): its message, code and time-out.
RichiestaSingolaT VoceInLista(Lista lista, int voce);

// Fills a list from entry `primaVoce` on, up to UltimaVoceListaRichieste (the
// list keeps one more entry for the end mark); putting past it throws
// std::out_of_range and leaves the list as it was.
class CodaRichieste {
public:
    explicit CodaRichieste(Lista lista = Lista::Scrittura, int primaVoce = 0);

    // The message at the next entry, with its request code and time-out.
    CodaRichieste& metto(const Bytes& messaggio, int codice, int timeoutMs = TimeoutDi(TipoRichiesta::Richiesta));
    // A 0x3B write at the next entry.
    CodaRichieste& scrivo(std::uint8_t idLocale, const Bytes& dati, int codice,
                          int timeoutMs = TimeoutDi(TipoRichiesta::Richiesta));
    // The entry the next message goes to.
    int voce() const { return voce_; }
    // Puts the end mark after the last entry put (nothing is sent).
    CodaRichieste& chiudo();
    // Puts the end mark and hands entry 0 of the list to the send tick, at the given interval.
    void avvio(int intervalloMs = IntervalloDi(TipoRichiesta::Richiesta));

private:
    Lista lista_;
    int voce_;
};

// Hands entry 0 of a list already filled to the send tick (its code and
// time-out) as its single request; the list stands on entry 0.
void AvvioLista(Lista lista = Lista::Scrittura, int intervalloMs = IntervalloDi(TipoRichiesta::Richiesta));
// The same from entry `voce` (0 to UltimaVoceListaRichieste, another throws
// std::out_of_range): the list goes on from there.
void AvvioListaDa(Lista lista, int voce, int intervalloMs = IntervalloDi(TipoRichiesta::Richiesta));
// The list stands on entry `voce` (0 to VociListaRichieste - 1, another
// throws std::out_of_range), nothing sent now: the send tick sends that entry
// of the read list in its turn, and Seguito::Prossima goes on with the entry
// after it. On the end mark's entry, or one whose code is -1, the list is over.
void PosizionoLista(Lista lista, int voce);
// The list's walk is over (it stands idle): nothing more of it goes out, and
// its entries stay. A read list ended so reads again from its first entry
// after a lost link.
void FineLista(Lista lista);
// Empties a list: idle, and its first entry's code -1, so nothing of it is
// sent, not even after a lost link.
void SvuotoLista(Lista lista = Lista::Scrittura);
// Every entry of the list gone, and the list idle.
void AzzeroLista(Lista lista);
// A copy of the list as it stands, for RimettoLista.
ListaRichieste CopiaLista(Lista lista);
// The list becomes the copy again, entries and index (a write the link lost
// goes again with the rest of its queue).
void RimettoLista(Lista lista, const ListaRichieste& copia);

// The calibration the engines run, which the polling reads (set by the
// calibration engines, kept here so the scheduler does not depend on them):
// 4 and 5 a lambda probe's, while the polling holds on its first entry; 100
// the automatic mapping; -1 (or 0, before any) none.
int ModoCalibrazione();
void ImpostoModoCalibrazione(int modo);

// ---- The program's wiring ----

// Creates the link's timers on servizi().loop and hooks their handlers (the
// tick, the time-out handler, the status-line restore). Call once the loop is
// installed; calling again replaces them.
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
    // The refusal's text has had its time: the status line comes back.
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

} // namespace gasecu
