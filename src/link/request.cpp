// The request in flight from its start to its end (what it armed ends with
// it), the time table of every kind of request, and the Seguito a reply
// handler returns.
#include "link/request.h"

#include "link/core/request_state.h"
#include "link/frames.h"
#include "link/request_codes.h"
#include "link/scheduler.h"
#include "link/wire.h"
#include "platform/services.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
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

// The request on the line, from the frame it writes to its end: its code is
// CodiceRichiesta's, and it holds what it armed. Its time-out (P2, or P2*
// after a pending) and its retry after a pending are its members: when it
// ends they go with it, so no time-out or retry of an ended request can fire.
class Richiesta {
public:
    // The time-out starts stopped, over intervalloMs.
    Richiesta(EventLoop* loop, int intervalloMs)
    {
        if (!loop)
            return;
        timeout_ = loop->createTimer();
        timeout_->setEnabled(false);
        timeout_->setInterval(intervalloMs);
        timeout_->setHandler([] { TimeOutRisposta(); });
    }
    // The count of the line's wait handed on (see chiudo).
    explicit Richiesta(std::unique_ptr<Timer> timeout) : timeout_(std::move(timeout)) {}
    Richiesta(const Richiesta&) = delete;
    Richiesta& operator=(const Richiesta&) = delete;

    Timer* timeout() const { return timeout_.get(); }
    std::unique_ptr<Timer> cedoTimeout() { return std::move(timeout_); }
    int intervallo() const { return timeout_ ? timeout_->interval() : 1000; }
    bool conta() const { return timeout_ && timeout_->isEnabled(); }

    // The retry after a pending, waiting for the send tick.
    struct Ripetizione {
        Bytes dati;
        int timeoutMs = 0;
        bool trattenuta = false; // waits for a reply under way
        bool giaTrattenuta = false;
    };
    std::optional<Ripetizione> ripetizione;

    std::uint8_t servizio = 0;
    int trame = 0;          // its frame, then each retry after a pending
    bool inSospeso = false; // the ECU answered "response pending": an answer is owed

private:
    std::unique_ptr<Timer> timeout_;
};

// The loop the link's timers run on, between CreoTimerCollegamento and DistruggoTimerCollegamento.
EventLoop* loopCollegamento = nullptr;
std::unique_ptr<Richiesta> inCorso;

Richiesta& corrente()
{
    if (!inCorso)
        inCorso = std::make_unique<Richiesta>(loopCollegamento, 1000);
    return *inCorso;
}

Timer* timeoutCorrente() { return corrente().timeout(); }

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

// The request on the line ends and a new one takes its place, its time-out
// stopped over the same interval: the ended one's time-out goes with it. The
// answers owed to its retries, past the one it took (risposta), are late ones.
// Only when the frame on the line is still awaited (seguitaAttesa: a page
// forgets its code while a poll's frame is out, or the request goes on under
// another code) does a running count go on, handed to the request that
// follows, which holds nothing else of the ended one (its retry, its pending).
void chiudo(bool risposta, bool seguitaAttesa = false)
{
    Richiesta& r = corrente();
    const int dovute = r.trame - (risposta ? 1 : 0);
    if (dovute > 0 && (r.trame > 1 || r.inSospeso))
        tardive = {r.servizio, dovute, adessoMicros() + attesaMassimaMicros()};
    std::unique_ptr<Richiesta> dopo;
    if (seguitaAttesa && r.conta())
        dopo = std::make_unique<Richiesta>(r.cedoTimeout());
    else
        dopo = std::make_unique<Richiesta>(loopCollegamento, r.intervallo());
    inCorso = std::move(dopo);
}

} // namespace

void AvvioRichiesta(int codice, const Bytes& dati)
{
    chiudo(false);
    CodiceRichiesta = codice;
    Richiesta& r = corrente();
    r.servizio = dati.empty() ? 0 : dati[0];
    r.trame = 1;
    // a new request of the same service: what it gets now is its own answer
    if (r.servizio == tardive.servizio)
        tardive = {};
}

void AvvioAttesa() { chiudo(false); }

bool RipetizioneTrattenuta()
{
    Richiesta& r = corrente();
    if (!r.ripetizione || r.ripetizione->giaTrattenuta || StatoCollegamento.BufferRicezione.empty())
        return false;
    r.ripetizione->trattenuta = r.ripetizione->giaTrattenuta = true;
    return true;
}

bool RipetizioneDopoRisposta()
{
    Richiesta& r = corrente();
    return r.ripetizione && std::exchange(r.ripetizione->trattenuta, false);
}

std::optional<RichiestaSingolaT> RipetizioneDaInviare()
{
    const Richiesta& r = corrente();
    if (!r.ripetizione)
        return std::nullopt;
    return RichiestaSingolaT{r.ripetizione->dati, CodiceRichiesta, r.ripetizione->timeoutMs};
}

void RipetizioneInviata()
{
    Richiesta& r = corrente();
    r.ripetizione.reset();
    ++r.trame;
}

void TolgoRipetizione() { corrente().ripetizione.reset(); }

bool RipetizioneArmata() { return corrente().ripetizione.has_value(); }

void ArmoRipetizione(const Bytes& richiesta, int timeoutMs, int intervalloMs)
{
    // the send tick's own request, if any, gives way to it, as the retry takes its slot
    RichiestaSingola.Messaggio.clear();
    RichiestaSingola.Codice = -1;
    ImpostoIntervalloInvio(intervalloMs);
    Richiesta& r = corrente();
    r.ripetizione = Richiesta::Ripetizione{richiesta, timeoutMs};
    if (r.servizio == 0 && !richiesta.empty())
        r.servizio = richiesta[0];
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
    Richiesta& r = corrente();
    if (r.trame > 0 && diServizio(dati, r.servizio)) {
        if (inSospeso(dati)) {
            r.inSospeso = true;
        } else {
            // the first answer to the request or to any of its retries ends its
            // retries; the send tick, freed for the retry, holds again as it did
            // for the request: what follows is the answer's to say
            if (r.ripetizione)
                TrattengoInvio();
            r.ripetizione.reset();
            if (r.trame > 1)
                tardive = {r.servizio, r.trame - 1, adessoMicros() + attesaMassimaMicros()};
            r.trame = 1;
            r.inSospeso = false;
        }
    }
    return true;
}

int RisposteTardiveScartate() { return scartate; }

void AzzeroRichiesta()
{
    const int intervallo = corrente().intervallo();
    inCorso = std::make_unique<Richiesta>(loopCollegamento, intervallo);
    tardive = {};
    CodiceRichiesta = -1;
}

void CreoTimerRichiesta(EventLoop& loop)
{
    loopCollegamento = &loop;
    inCorso = std::make_unique<Richiesta>(loopCollegamento, 1000);
}

void DistruggoTimerRichiesta()
{
    inCorso.reset();
    loopCollegamento = nullptr;
}

Timer* TimeoutInCorso() { return timeoutCorrente(); }

void InizioRichiesta(int codice)
{
    if (codice != CodiceRichiesta)
        chiudo(false, true);
    CodiceRichiesta = codice;
}

void FineRichiesta()
{
    chiudo(false);
    CodiceRichiesta = -1;
}

void DimenticoRichiesta()
{
    chiudo(false, true);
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
    if (Timer* t = timeoutCorrente()) {
        t->setEnabled(false);
        if (timeoutMs > 0)
            t->setInterval(timeoutMs);
        t->setEnabled(true);
    }
}

void AvvioTimeout() { AbilitoTimeout(true); }

void FermoTimeout() { AbilitoTimeout(false); }

void AbilitoTimeout(bool attivo)
{
    if (Timer* t = timeoutCorrente())
        t->setEnabled(attivo);
}

void RiarmoTimeout() { RiavvioTimeout(TimeoutDi(TipoRichiesta::Recupero)); }

void RiavvioTimeout(int ms)
{
    if (Timer* t = timeoutCorrente())
        t->restart(ms);
}

void ImpostoTimeout(int ms)
{
    if (Timer* t = timeoutCorrente())
        t->setInterval(ms);
}

bool TimeoutAttivo() { return corrente().conta(); }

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

void InizioInterrogazioneDiRiposo(std::initializer_list<Bytes> trame, TipoRichiesta tipo)
{
    // what a closed page left is no step of the home's: its answer finds no
    // code of it; the link's own requests while it comes up are no page's and go on
    const bool delCollegamento = CodiceRichiesta == codicecollegamento::Identificazione
        || CodiceRichiesta == codicecollegamento::Riservato || RiaggancioInCorso();
    if (!delCollegamento)
        EseguoSeguito(Seguito::Fine());
    ImpostoListaCiclica(trame, tipo);
}

void ImpostoVoceCiclica(int voce, const Bytes& trama) { ListaCiclica.Messaggio.at(std::size_t(voce)) = trama; }

const Bytes& VoceCiclica(int voce) { return ListaCiclica.Messaggio.at(std::size_t(voce)); }

void RiavvioCiclo() { ListaCiclica.Indice = 0; }

int IndiceCiclico() { return ListaCiclica.Indice; }

int IntervalloCiclico() { return ListaCiclica.Intervallo; }

} // namespace gasecu
