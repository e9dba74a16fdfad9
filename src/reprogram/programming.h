#pragma once
#include "ident/continuation.h"
#include "link/request.h"
// The programming processes: one chain of single requests per process, each
// step a request code (process base + step), advanced by the reply handlers.
// The controller lives for the whole run; pages start a process and observe it.
#include "platform/serial_port.h"
#include "reprogram/download_files.h"

#include <QString>
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace gasecu {

enum class TipoProcesso {
    Mappa,         // map (and ECU software) from the programming page
    Caricatore,    // loader update from the programming page
    SalvaMappa,    // a saved map from the save-map page
    MappaAvvio,    // the start map of the guided set-up
    Cancellazione, // erase of the ECU
};
inline constexpr int NumeroProcessi = 5;

// The steps of the chains, in the order a process may pass them.
enum class Fase {
    Modo,               // 3B CE 00, then 3B B7 [5] 02 00 00
    Informazioni,       // 3B B7 [0] 08 c c c c FF FF FF FF
    Riempimento,        // 3B B7 fill writes [3]..[4]
    Seme,               // 27 01
    Chiave,             // 27 02
    Tester,             // 3B 98
    Data,               // 3B 99
    Azzeramento,        // 3B B7 writes [1]..[2]
    Cancellazione,      // 31 02
    RisultatoCancellazione, // 33 02
    RichiestaDownload,  // 34
    Trasferimento,      // 36 lines of the first file (of the loader file for the loader)
    FineTrasferimento,  // 37, then 31 01
    Verifica,           // 33 01
    SecondaRichiesta,   // 34 with 05 for the second file
    SecondoTrasferimento,
    SecondaFine,
    SecondaVerifica,
    Reset,              // 11 01
    Riconnessione,      // the link coming back after the reset
};
inline constexpr int NumeroFasi = 20;

// The time-out a step's request sets: the row of its kind of request, or
// none (the one running is kept).
struct TimeoutFase {
    bool proprio = false;
    TipoRichiesta tipo = TipoRichiesta::Richiesta;
};

// One row per step, a column per process (Mappa, Caricatore, SalvaMappa,
// MappaAvvio, Cancellazione): its code (-1: the process has no such step), the
// time-out its request sets and the status text (a key of SEGNALAZIONI;
// nullptr leaves the text); and, for every process, the status line's words
// when the ECU refuses the step (a key of SEGNALAZIONI with the answer as %1).
struct RigaFase {
    Fase fase;
    std::array<int, NumeroProcessi> codici;
    std::array<TimeoutFase, NumeroProcessi> timeout;
    std::array<const char*, NumeroProcessi> stato;
    const char* rifiuto;
};

// How each process starts and ends.
enum class FineProcesso { ResetECU, SenzaReset };
struct DefinizioneProcesso {
    TipoProcesso tipo;
    int base;
    int codicePagina; // the page that owns the process
    std::uint32_t inizio;
    std::uint32_t fine;            // map only
    std::uint32_t fineConSoftware; // with a second file
    bool primoFile;                // a first download file (S-records)
    Fase primaFase;
    FineProcesso termine;
};

const RigaFase& RigaDi(Fase fase);
const DefinizioneProcesso& Definizione(TipoProcesso tipo);
// Code of a step of a process, -1 when it has none.
int CodiceFase(TipoProcesso tipo, Fase fase);
// True when the code is that step of the process.
bool InFase(TipoProcesso tipo, Fase fase, int codice);

// The download state of the process running (or of the last one).
struct StatoScaricamentoT {
    QString NomeFileScarico;
    QString NomeFileScaricoSecondo;
    std::int32_t IndirizzoInizio = 0;
    std::int32_t IndirizzoFine = 0;
    std::int16_t NumeroFileAperto = -1;
    std::int32_t ByteInviati = 0;
    std::int32_t ByteTotali = 0;
    bool ConSoftware = false;
    double IndirizzoInfo = 0;
    std::int32_t IndirizzoLettura = 0;
};
inline StatoScaricamentoT StatoScaricamento;

// Progress of the characters sent over their total, 0..100 (0 with no total).
int PercentualeScaricamento();

enum class EsitoProcesso {
    Completato,  // the chain reached its end
    FileVuoto,   // a download file without a line to send: nothing written
    Interrotto,  // a time-out or a refusal left the chain
};

// What a page sees of a process. Every call has a do-nothing default.
class OsservatoreProgrammazione {
public:
    virtual ~OsservatoreProgrammazione() = default;
    // The process's status line (text already looked up).
    virtual void testoStato(TipoProcesso, const QString&) {}
    // The start-map page's second line, cleared during the download.
    virtual void testoSecondario(TipoProcesso, const QString&) {}
    virtual void avanzamento(TipoProcesso, int /*percento*/, bool /*visibile*/) {}
    virtual void fine(TipoProcesso, EsitoProcesso) {}
    // The ECU answered the erase's start without carrying it out ("71 02 01");
    // the step's time-out still ends the process.
    virtual void cancellazioneNonEseguita(TipoProcesso, const Bytes& /*risposta*/) {}
    // The link is up again and the code is none of a process: the page goes on
    // with its own job, and says what becomes of the request.
    virtual Seguito proseguoPagina(int /*codicePagina*/) { return Seguito::Nessuno(); }
};

// What a page asks for when it starts a process.
struct RichiestaProcesso {
    TipoProcesso tipo = TipoProcesso::Mappa;
    std::filesystem::path primoFile;   // FILEULP.ULP, the saved map; empty for the loader and the erase
    std::filesystem::path secondoFile; // ECU software or loader; empty when none
    bool cancellaErrori = false;       // save-map page: clear the programming information first
};
struct AvvioProcesso {
    bool avviato = false;
    QString messaggio; // why it was refused (language text); empty when started
};

class ControlloreProgrammazione {
public:
    void aggiungo(OsservatoreProgrammazione* o);
    void rimuovo(OsservatoreProgrammazione* o);
    bool osservato(const OsservatoreProgrammazione* o) const;

    // Checks both download files, fills the download state and posts the first
    // request. A refused file leaves the ECU untouched.
    AvvioProcesso avvio(const RichiestaProcesso& richiesta);

    // True from the start until the chain ends or a reply, time-out or refusal leaves it.
    bool inCorso() const;
    TipoProcesso tipo() const { return tipo_; }

    // The five download replies and the chain's write acknowledgements: what
    // follows for the request in flight.
    Seguito rispostaAvvioRoutine(const Bytes& dati);       // 71
    Seguito rispostaRisultatiRoutine(const Bytes& dati);   // 73
    Seguito rispostaRichiestaDownload(const Bytes& dati);  // 74
    Seguito rispostaTrasferimentoDati(const Bytes& dati);  // 76
    Seguito rispostaFineTrasferimento(const Bytes& dati);  // 77
    // 7B 98, 7B 99, 7B B7 and 7B CE; none when the code is none of a process
    // (the parameter image's handler then takes the reply).
    std::optional<Seguito> rispostaScrittura(const Bytes& dati);
    // The page's job once the session is up again (page code of a process page).
    Seguito proseguo(int codicePagina);
    // A time-out or a refusal left the chain (the page's recovery tells it; the
    // next reconnection finds it out when no page is there to tell). True when
    // a process was running and has ended here.
    bool interrotto();

    // What the ECU holds after a process stopped past its erase request: the
    // text naming the memory now erased or incomplete, that the car must not
    // run on gas and what mends it. Empty when no erase went out since the
    // last check that passed.
    QString memoriaLasciata() const;
    // A page's own text for a stop, unless the ECU was left erased: then what it holds.
    QString testoInterruzione(const QString& testoPagina) const;
    // The ECU refused the request of this code: a refused erase erased nothing.
    void rifiutata(int codice);
    // The ECU answered the erase of the process running (or of the last one) with a refusal.
    bool cancellazioneRifiutata() const { return cancellazioneRifiutata_; }
    // ... and the request of this code was that erase.
    bool cancellazioneRifiutata(int codice) const
    {
        return cancellazioneRifiutata_ && InFase(tipo_, Fase::Cancellazione, codice);
    }
    // That answer as the ECU gave it ("71 02 01").
    const Bytes& rispostaCancellazioneRifiutata() const { return rispostaCancellazione_; }
    // The ECU's own restart that ends the process is under way: its reset or
    // the new link after it, until that is answered or given up.
    bool riavvioFinale() const;

    // The status line tells the ECU's refusal of the step of this code, with
    // its answer, and keeps telling it once the link is back (ScrivoRifiutoPasso).
    void dicoRifiuto(int codice, const QString& risposta) const;
    // The same for the erase the ECU answered without carrying it out.
    void dicoCancellazioneNonEseguita() const;

    // Start-up reset.
    void azzero();

private:
    template <typename F>
    void ogni(F&& f);
    // The observers' jobs after a reconnection, each once the link has carried
    // out what the one before it decided.
    Seguito proseguoOsservatori(int codicePagina);
    Seguito proseguoDa(std::shared_ptr<const std::vector<OsservatoreProgrammazione*>> copia, std::size_t da,
                       int codicePagina);
    void stato(const char* chiave);
    void statoTesto(const QString& testo);
    void secondario(const QString& testo);
    void progresso(bool visibile);
    void termino(EsitoProcesso esito);
    void chiudoFile();
    bool leggoRiga(QString& riga);
    Bytes richiestaAzzeramento() const;
    Bytes richiestaRiempimento() const;
    Seguito cancellazione(int codice);
    Bytes richiestaDownload(std::uint8_t formato) const;

    std::vector<OsservatoreProgrammazione*> osservatori_;
    TipoProcesso tipo_ = TipoProcesso::Mappa;
    bool attivo_ = false;
    bool cancellaErrori_ = false;
    bool cancellazioneRifiutata_ = false;
    Bytes rispostaCancellazione_;
    FileScarico primo_, secondo_;
    bool conSecondo_ = false;
    const FileScarico* aperto_ = nullptr;
    qsizetype rigaSuccessiva_ = 0;
    // the memory the last erase request covered, until a check passes
    enum class Lasciata { Nulla, Mappa, MappaESoftware, Caricatore, Tutta };
    Lasciata lasciata_ = Lasciata::Nulla;
    Lasciata primaDellaCancellazione_ = Lasciata::Nulla;
};
inline ControlloreProgrammazione Programmazione;

// The status line's words for a step the ECU refused: the step of the
// process by the request's code, in a few words, and the ECU's answer.
QString TestoRifiutoPasso(TipoProcesso tipo, int codice, const QString& risposta);
// The ECU's answer to an erase it did not carry out: "not carried out (answer 71 02 01)".
QString TestoCancellazioneNonEseguita(const Bytes& risposta);
// A refusal in red on the status line, kept after the connection's text once
// the link is back, until the page empties NotaConnessione.
void ScrivoRifiutoPasso(const QString& rifiuto);

// Registers the download handlers and the chain's write acknowledgements with
// the link, and the process pages' continuation after a reconnection.
// A page code that owns one of the processes (the programming, save-map,
// start-map and erase pages).
bool PaginaDiProcesso(int codicePagina);

// The process goes on over a reconnection, whatever page shows it.
class ContinuazioneProgrammazione final : public ContinuazioneProcesso {
public:
    std::optional<Seguito> proseguo(int codicePagina) override
    {
        if (!PaginaDiProcesso(codicePagina))
            return std::nullopt;
        return Programmazione.proseguo(codicePagina);
    }
};
inline ContinuazioneProgrammazione ContinuazioneRiprogrammazione;
void RegistroGestoriRiprogrammazione();

} // namespace gasecu
