// The request in flight from its start to its end (what it armed ends with
// it), the time table of every kind of request, and the Seguito a reply
// handler returns.
#include "link/request.h"

#include "link/core/request_state.h"
#include "link/frames.h"
#include "link/scheduler.h"
#include "link/wire.h"
#include "platform/services.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace gasecu {

namespace {

// A time-out or interval the link settings give (section 5_BAUD).
constexpr int TempoTP = -2;        // Tempo_TP, the wait for TesterPresent's answer
constexpr int DistanzaTP = -3;     // Distanza_TP, the pause between two TesterPresent
constexpr int Acquisizione = -4;   // TempoAcqDati, the live data's sampling period
constexpr int NonUsato = 0;

struct RigaTempi {
    TipoRichiesta tipo;
    int timeoutMs;
    int intervalloMs;
};

// One row per kind: the response time-out and the interval of the send tick.
constexpr RigaTempi Tempi[] = {
    {TipoRichiesta::Richiesta, 2000, 100},
    {TipoRichiesta::Rapida, 2000, 50},
    {TipoRichiesta::SceltaPID, 2000, 10},
    {TipoRichiesta::Identificazione, 2000, NonUsato},
    {TipoRichiesta::Recupero, 200, NonUsato},
    // the longest an ECU may keep answering "response pending" (ISO 14230's P2* maximum)
    {TipoRichiesta::RispostaInSospeso, 5000, NonUsato},
    {TipoRichiesta::RipetizioneOccupata, 2000, 1000},
    {TipoRichiesta::RipetizioneCancellazione, 4000, 1000},
    {TipoRichiesta::RipetizioneVerifica, 2000, 1000},
    {TipoRichiesta::PrimaRipetizione, NonUsato, 2500},
    {TipoRichiesta::Verifica, 4000, 1000},
    {TipoRichiesta::PassoLento, 10000, NonUsato},
    {TipoRichiesta::RichiestaDownload, 5000, NonUsato},
    {TipoRichiesta::TickImmediato, NonUsato, 50},
    {TipoRichiesta::Interrogazione, 2000, 250},
    {TipoRichiesta::InterrogazioneLenta, 2000, 300},
    {TipoRichiesta::InterrogazioneAlTP, TempoTP, 250},
    {TipoRichiesta::Diagnosi, TempoTP, 300},
    {TipoRichiesta::Presenza, TempoTP, DistanzaTP},
    {TipoRichiesta::Aggancio, TempoTP, 100},
    {TipoRichiesta::Vivo, 2000, Acquisizione},
    {TipoRichiesta::InterrogazioneOBD, NonUsato, 500},
    {TipoRichiesta::RiavvioCentralina, NonUsato, 3000},
    {TipoRichiesta::RiavvioDopoMappa, NonUsato, 2000},
    {TipoRichiesta::RiavvioDopoCancellazione, NonUsato, 5000},
    {TipoRichiesta::RiavvioCaricatore, NonUsato, 5000},
    {TipoRichiesta::DopoAzzeramento, NonUsato, 20},
};

constexpr bool righeInOrdine()
{
    for (std::size_t i = 0; i < std::size(Tempi); ++i)
        if (static_cast<std::size_t>(Tempi[i].tipo) != i)
            return false;
    return true;
}
static_assert(righeInOrdine(), "one row per kind, in the order of TipoRichiesta");
static_assert(std::size(Tempi) == static_cast<std::size_t>(TipoRichiesta::DopoAzzeramento) + 1, "a row for every kind");

int valore(int v)
{
    switch (v) {
    case TempoTP:
        return Parametri5Baud.Tempo_TP;
    case DistanzaTP:
        return Parametri5Baud.Distanza_TP;
    case Acquisizione:
        return PeriodoAcquisizione(Parametri5Baud.TempoAcqDati);
    default:
        return v;
    }
}

} // namespace

TempiRichiesta TempiDi(TipoRichiesta tipo)
{
    const RigaTempi& r = Tempi[static_cast<std::size_t>(tipo)];
    return {valore(r.timeoutMs), valore(r.intervalloMs)};
}

int PeriodoAcquisizione(int tempoAcqDatiMs) { return tempoAcqDatiMs > 0 ? tempoAcqDatiMs : 150; }

Seguito Seguito::Nessuno() { return Seguito(Tipo::Nessuno); }
Seguito Seguito::Fine() { return Seguito(Tipo::Fine); }
Seguito Seguito::Libero() { return Seguito(Tipo::Libero); }
Seguito Seguito::Fermo() { return Seguito(Tipo::Fermo); }

Seguito Seguito::Recupero(int codice)
{
    Seguito s(Tipo::Recupero);
    s.codice_ = codice;
    return s;
}

Seguito Seguito::Invio(Bytes richiesta, int codice, int timeoutMs)
{
    Seguito s(Tipo::Invio);
    s.richiesta_ = std::move(richiesta);
    s.codice_ = codice;
    s.timeoutMs_ = timeoutMs;
    return s;
}

Seguito Seguito::InvioStesso(Bytes richiesta, int timeoutMs) { return Invio(std::move(richiesta), CodiceRichiesta, timeoutMs); }

Seguito Seguito::InvioTramaFatta(Bytes trama, int timeoutMs)
{
    Seguito s(Tipo::InvioTrama);
    s.richiesta_ = std::move(trama);
    s.codice_ = CodiceRichiesta;
    s.timeoutMs_ = timeoutMs;
    return s;
}

Seguito Seguito::Prossima(ListaRichieste& lista, Seguito finita)
{
    Seguito s(Tipo::Prossima);
    s.lista_ = &lista;
    s.altrimenti_ = std::make_shared<Seguito>(std::move(finita));
    return s;
}

Seguito Seguito::Accodo(Bytes richiesta, int codice, int timeoutMs, int intervalloMs, bool tengoCodice)
{
    Seguito s(Tipo::Accodo);
    s.richiesta_ = std::move(richiesta);
    s.codice_ = codice;
    s.timeoutMs_ = timeoutMs;
    s.intervalloMs_ = intervalloMs;
    s.tengoCodice_ = tengoCodice;
    return s;
}

Seguito Seguito::RipetoDopoAttesa(Bytes richiesta, int timeoutMs, int intervalloMs)
{
    Seguito s(Tipo::Ripeto);
    s.richiesta_ = std::move(richiesta);
    s.codice_ = CodiceRichiesta;
    s.timeoutMs_ = timeoutMs;
    s.intervalloMs_ = intervalloMs;
    return s;
}

Seguito Seguito::Pausa(double secondi, std::function<Seguito()> dopo)
{
    Seguito s(Tipo::Pausa);
    s.pausa_ = secondi;
    s.dopo_ = std::move(dopo);
    return s;
}

Seguito Seguito::Pausa(TipoRichiesta tipo, std::function<Seguito()> dopo)
{
    return Pausa(IntervalloDi(tipo) / 1000.0, std::move(dopo));
}

Seguito Seguito::Come(int codice, Seguito poi)
{
    Seguito s(Tipo::Come);
    s.codice_ = codice;
    s.altrimenti_ = std::make_shared<Seguito>(std::move(poi));
    return s;
}

Seguito Seguito::DopoP3(std::function<Seguito()> dopo) { return Pausa(Parametri5Baud.MsgSuccessivi, std::move(dopo)); }

Seguito Seguito::Riaggancio(int codice)
{
    Seguito s(Tipo::Riaggancio);
    s.codice_ = codice;
    return s;
}

Seguito Seguito::Ricollego() { return Seguito(Tipo::Ricollego); }

Seguito Seguito::Attesa(int timeoutMs)
{
    Seguito s(Tipo::Attesa);
    s.timeoutMs_ = timeoutMs;
    return s;
}

Seguito Seguito::Dimentico() { return Seguito(Tipo::Dimentico); }

Seguito Seguito::AttesaEsterna(std::function<Seguito()> lavoro)
{
    Seguito s(Tipo::AttesaEsterna);
    s.dopo_ = std::move(lavoro);
    return s;
}

Seguito Seguito::poi(std::function<void()> f) &&
{
    if (f)
        poi_.push_back(std::move(f));
    return std::move(*this);
}

Seguito& Seguito::poi(std::function<void()> f) &
{
    if (f)
        poi_.push_back(std::move(f));
    return *this;
}

Seguito Seguito::poi(Seguito seguente) &&
{
    poi_.push_back([s = std::make_shared<Seguito>(std::move(seguente))] { EseguoSeguito(std::move(*s)); });
    return std::move(*this);
}

Seguito Seguito::poiDecide(std::function<Seguito()> decido) &&
{
    if (decido)
        poi_.push_back([d = std::move(decido)] { EseguoSeguito(d()); });
    return std::move(*this);
}

namespace {

// The request in flight: its code, the service of its frame, how many times
// it went out (its frame, then each retry after a pending) and the retry it
// armed on the send tick.
struct Richiesta {
    std::uint8_t servizio = 0;
    int trame = 0;
    bool inSospeso = false; // the ECU answered "response pending": an answer is owed
    bool ripetizione = false;
    bool trattenuta = false; // the retry waits for a reply under way
    bool giaTrattenuta = false;
    Bytes datiRipetizione;
};
Richiesta inCorso;

// The answers still owed to a request that has ended (its retries'), awaited
// no longer than the ECU may take after its last pending.
struct Tardive {
    std::uint8_t servizio = 0;
    int attese = 0;
    std::int64_t finoAMicros = 0;
};
Tardive tardive;
int scartate = 0;

std::int64_t adessoMicros() { return servizi().loop ? servizi().loop->clock().monotonicMicros() : 0; }

std::int64_t attesaMassimaMicros() { return std::int64_t(TimeoutDi(TipoRichiesta::RispostaInSospeso)) * 1000; }

bool diServizio(const Bytes& d, std::uint8_t servizio)
{
    if (d.empty() || servizio == 0)
        return false;
    return d[0] == RispostaPositiva(servizio) || (d[0] == sid::NegativeResponse && d.size() >= 2 && d[1] == servizio);
}

bool inSospeso(const Bytes& d)
{
    return d.size() >= 3 && d[0] == sid::NegativeResponse && d[2] == nrc::RequestCorrectlyReceivedResponsePending;
}

// The service of the last frame written (after its header), 0 before any.
std::uint8_t servizioInviato()
{
    const Bytes& t = StatoCollegamento.UltimaTrama;
    return t.size() > 4 ? t[3] : 0;
}

// The retry the request armed goes, unless something else took its place on the send tick.
void tolgoRipetizione()
{
    if (inCorso.ripetizione && RipetizioneInAttesa()) {
        RichiestaSingola.Messaggio.clear();
        RichiestaSingola.Codice = -1;
    }
    inCorso.ripetizione = false;
    inCorso.trattenuta = inCorso.giaTrattenuta = false;
    inCorso.datiRipetizione.clear();
}

// The request ends: its retry with it; the answers owed to its retries, past
// the one it took (risposta), are late ones.
void chiudo(bool risposta)
{
    tolgoRipetizione();
    const int dovute = inCorso.trame - (risposta ? 1 : 0);
    if (dovute > 0 && (inCorso.trame > 1 || inCorso.inSospeso))
        tardive = {inCorso.servizio, dovute, adessoMicros() + attesaMassimaMicros()};
    inCorso = {};
}

} // namespace

void AvvioRichiesta(int codice, const Bytes& dati)
{
    chiudo(false);
    CodiceRichiesta = codice;
    inCorso.servizio = dati.empty() ? 0 : dati[0];
    inCorso.trame = 1;
    // a new request of the same service: what it gets now is its own answer
    if (inCorso.servizio == tardive.servizio)
        tardive = {};
}

bool RipetizioneTrattenuta()
{
    if (!RipetizioneInAttesa() || inCorso.giaTrattenuta || StatoCollegamento.BufferRicezione.empty())
        return false;
    inCorso.trattenuta = inCorso.giaTrattenuta = true;
    return true;
}

bool RipetizioneDopoRisposta() { return std::exchange(inCorso.trattenuta, false) && RipetizioneInAttesa(); }

void RipetizioneInviata()
{
    inCorso.ripetizione = false;
    inCorso.trattenuta = inCorso.giaTrattenuta = false;
    inCorso.datiRipetizione.clear();
    ++inCorso.trame;
}

bool RipetizioneInAttesa()
{
    return inCorso.ripetizione && !RichiestaSingola.Messaggio.empty() && RichiestaSingola.Messaggio == inCorso.datiRipetizione
        && RichiestaSingola.Codice == CodiceRichiesta;
}

void ArmoRipetizione(const Bytes& richiesta, int timeoutMs, int intervalloMs)
{
    PreparoMessaggio(richiesta, CodiceRichiesta, timeoutMs, intervalloMs);
    inCorso.ripetizione = true;
    inCorso.trattenuta = inCorso.giaTrattenuta = false;
    inCorso.datiRipetizione = richiesta;
    if (inCorso.servizio == 0 && !richiesta.empty())
        inCorso.servizio = richiesta[0];
}

void RichiestaPersaColCollegamento() { chiudo(false); }

bool RispostaAttesa(const Bytes& dati)
{
    if (tardive.attese > 0 && diServizio(dati, tardive.servizio)) {
        if (adessoMicros() > tardive.finoAMicros) {
            tardive = {};
        } else {
            // a pending of a late answer: the ECU takes its time again
            if (inSospeso(dati))
                tardive.finoAMicros = adessoMicros() + attesaMassimaMicros();
            else
                --tardive.attese;
            ++scartate;
            return false;
        }
    }
    // a pending names its request's service: one for another service than the
    // last frame sent is owed to a request that has ended
    if (inSospeso(dati) && dati[1] != servizioInviato()) {
        ++scartate;
        return false;
    }
    if (inCorso.trame > 0 && diServizio(dati, inCorso.servizio)) {
        if (inSospeso(dati)) {
            inCorso.inSospeso = true;
        } else {
            // the first answer to the request or to any of its retries ends its
            // retries; the send tick, freed for the retry, holds again as it did
            // for the request: what follows is the answer's to say
            if (inCorso.ripetizione)
                TrattengoInvio();
            tolgoRipetizione();
            if (inCorso.trame > 1)
                tardive = {inCorso.servizio, inCorso.trame - 1, adessoMicros() + attesaMassimaMicros()};
            inCorso.trame = 1;
            inCorso.inSospeso = false;
        }
    }
    return true;
}

int RisposteTardiveScartate() { return scartate; }

bool RipetizioneArmata() { return RipetizioneInAttesa(); }

void AzzeroRichiesta()
{
    inCorso = {};
    tardive = {};
    CodiceRichiesta = -1;
}

void InizioRichiesta(int codice)
{
    if (codice != CodiceRichiesta)
        chiudo(false);
    CodiceRichiesta = codice;
}

void FineRichiesta()
{
    chiudo(false);
    CodiceRichiesta = -1;
}

void RiarmoRichiesta(int codice)
{
    CodiceRichiesta = codice;
    RiarmoTimeout();
}

void InvioDiretto(const Bytes& messaggio, int timeoutMs)
{
    const Bytes trama = CreoTrama(messaggio);
    RegistroMessaggio(trama);
    ScrivoSuPorta(trama);
    if (TimeOutReq) {
        TimeOutReq->setEnabled(false);
        if (timeoutMs > 0)
            TimeOutReq->setInterval(timeoutMs);
        TimeOutReq->setEnabled(true);
    }
}

void AvvioTimeout() { AbilitoTimeout(true); }

void FermoTimeout() { AbilitoTimeout(false); }

void AbilitoTimeout(bool attivo)
{
    if (TimeOutReq)
        TimeOutReq->setEnabled(attivo);
}

void RiarmoTimeout() { RiavvioTimeout(TimeoutDi(TipoRichiesta::Recupero)); }

void RiavvioTimeout(int ms)
{
    if (TimeOutReq)
        TimeOutReq->restart(ms);
}

void ImpostoTimeout(int ms)
{
    if (TimeOutReq)
        TimeOutReq->setInterval(ms);
}

bool TimeoutAttivo() { return TimeOutReq && TimeOutReq->isEnabled(); }

void LiberoInvio() { ImpostoInvio(true); }

void TrattengoInvio() { ImpostoInvio(false); }

void ImpostoInvio(bool possoInviare) { StatoCollegamento.PossoInviare = possoInviare; }

bool PossoInviare() { return StatoCollegamento.PossoInviare; }

void NuovoCollegamento()
{
    RichiestaPersaColCollegamento();
    StatoCollegamento.PossoInviare = true;
    StatoCollegamento.CollegamentoAttivo = false;
    ProssimoTick();
}

void ProssimoTick()
{
    if (InvioMessaggio)
        InvioMessaggio->restart(IntervalloDi(TipoRichiesta::TickImmediato));
}

void AvvioTick()
{
    if (InvioMessaggio) {
        InvioMessaggio->setInterval(IntervalloDi(TipoRichiesta::TickImmediato));
        InvioMessaggio->setEnabled(true);
    }
}

void ImpostoListaCiclica(std::initializer_list<Bytes> trame, TipoRichiesta tipo)
{
    const TempiRichiesta t = TempiDi(tipo);
    ImpostoListaCiclica(trame, t.intervalloMs, t.timeoutMs);
}

void ImpostoListaCiclica(std::initializer_list<Bytes> trame, int intervalloMs, int timeoutMs)
{
    auto& l = ListaCiclica;
    l.Messaggio = {};
    std::copy_n(trame.begin(), std::min(trame.size(), l.Messaggio.size()), l.Messaggio.begin());
    l.Indice = 0;
    l.Intervallo = intervalloMs;
    l.Timeout = timeoutMs;
}

void ImpostoVoceCiclica(int voce, const Bytes& trama) { ListaCiclica.Messaggio.at(std::size_t(voce)) = trama; }

const Bytes& VoceCiclica(int voce) { return ListaCiclica.Messaggio.at(std::size_t(voce)); }

void RiavvioCiclo() { ListaCiclica.Indice = 0; }

int IndiceCiclico() { return ListaCiclica.Indice; }

int IntervalloCiclico() { return ListaCiclica.Intervallo; }

} // namespace gasecu
