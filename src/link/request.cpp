#include "link/request.h"

#include "link/frames.h"
#include "link/scheduler.h"

#include <algorithm>
#include <iterator>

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
};

constexpr bool righeInOrdine()
{
    for (std::size_t i = 0; i < std::size(Tempi); ++i)
        if (static_cast<std::size_t>(Tempi[i].tipo) != i)
            return false;
    return true;
}
static_assert(righeInOrdine(), "one row per kind, in the order of TipoRichiesta");
static_assert(std::size(Tempi) == static_cast<std::size_t>(TipoRichiesta::InterrogazioneOBD) + 1, "a row for every kind");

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

Seguito Seguito::Pausa(double secondi, std::function<Seguito()> dopo)
{
    Seguito s(Tipo::Pausa);
    s.pausa_ = secondi;
    s.dopo_ = std::move(dopo);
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

void InizioRichiesta(int codice) { CodiceRichiesta = codice; }

void FineRichiesta() { CodiceRichiesta = -1; }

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

int DurataTimeout() { return TimeOutReq ? TimeOutReq->interval() : 0; }

TimeoutSospeso::TimeoutSospeso() : era_(TimeoutAttivo())
{
    if (era_)
        FermoTimeout();
}

TimeoutSospeso::~TimeoutSospeso()
{
    if (era_)
        AvvioTimeout();
}

void LiberoInvio() { ImpostoInvio(true); }

void TrattengoInvio() { ImpostoInvio(false); }

void ImpostoInvio(bool possoInviare) { StatoCollegamento.PossoInviare = possoInviare; }

bool PossoInviare() { return StatoCollegamento.PossoInviare; }

void NuovoCollegamento()
{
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
