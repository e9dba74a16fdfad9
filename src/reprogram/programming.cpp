#include "reprogram/programming.h"

#include "params/builders.h"
#include "ident/configuration.h"
#include "ident/continuation.h"
#include "ident/identification.h"
#include "link/frames.h"
#include "link/scheduler.h"
#include "link/status.h"
#include "mapfiles/map_image.h"
#include "params/acknowledgements.h"
#include "params/write_queue.h"
#include "platform/files.h"
#include "platform/services.h"
#include "shell/conversions.h"
#include "shell/menu_state.h"
#include "shell/language.h"
#include "shell/program.h"

#include <QDate>
#include <algorithm>
#include <iterator>

namespace gasecu {

namespace {

constexpr const char* S82 = "SEGNALAZIONE_82";
constexpr const char* S84 = "SEGNALAZIONE_84";
constexpr const char* S66 = "SEGNALAZIONE_66";
constexpr const char* S23 = "SEGNALAZIONE_23";
constexpr const char* S69 = "SEGNALAZIONE_69";
constexpr const char* S21 = "SEGNALAZIONE_21";
constexpr const char* S76 = "SEGNALAZIONE_76";
constexpr const char* S5 = "SEGNALAZIONE_5";
constexpr const char* S75 = "SEGNALAZIONE_75";
constexpr const char* S78 = "SEGNALAZIONE_78";
constexpr const char* S20 = "SEGNALAZIONE_20";
constexpr const char* S70 = "SEGNALAZIONE_70";
constexpr const char* no = nullptr;

// The chains, one row per step. Columns: map, loader, saved map, start map, erase.
constexpr RigaFase Tabella[NumeroFasi] = {
    {Fase::Modo, {-1, -1, -1, 870, -1}, {-1, -1, -1, 2000, -1}, {no, no, no, S82, no}},
    {Fase::Informazioni, {135, -1, 600, 835, 1535}, {2000, -1, 2000, 2000, 2000}, {S82, no, S82, S82, S84}},
    {Fase::Riempimento, {136, -1, -1, 836, 1536}, {-1, -1, -1, -1, -1}, {no, no, no, no, no}},
    {Fase::Seme, {100, 160, 600, 800, 1500}, {10000, 10000, 10000, 10000, 10000}, {S82, S82, S82, S82, S84}},
    {Fase::Chiave, {101, 161, 601, 801, 1501}, {-1, -1, -1, -1, -1}, {no, no, no, no, no}},
    {Fase::Tester, {102, 162, 602, 802, 1502}, {-1, -1, -1, -1, -1}, {no, no, no, no, no}},
    {Fase::Data, {103, 163, 603, 803, 1503}, {-1, -1, -1, -1, -1}, {no, no, no, no, no}},
    {Fase::Azzeramento, {130, -1, 660, 845, 1504}, {-1, -1, -1, -1, -1}, {S66, no, S66, S66, S66}},
    {Fase::Cancellazione, {104, 164, 604, 804, 1505}, {10000, 10000, 10000, 10000, 10000}, {S23, S23, S23, S23, S69}},
    {Fase::RisultatoCancellazione, {105, 165, 605, 805, 1506}, {10000, 10000, 10000, 10000, 10000}, {no, no, no, no, no}},
    {Fase::RichiestaDownload, {110, 170, 610, 810, -1}, {5000, 5000, 5000, 5000, -1}, {no, no, no, no, no}},
    // with software the map's lines show SEGNALAZIONE_78
    {Fase::Trasferimento, {120, 180, 620, 820, -1}, {-1, -1, -1, -1, -1}, {S5, S75, S5, S5, no}},
    {Fase::FineTrasferimento, {121, 181, 621, 821, -1}, {-1, -1, -1, -1, -1}, {S21, S21, S21, S21, no}},
    {Fase::Verifica, {122, 182, 622, 822, -1}, {4000, 4000, 4000, 4000, -1}, {no, no, no, no, no}},
    {Fase::SecondaRichiesta, {140, -1, -1, 840, -1}, {5000, -1, -1, 5000, -1}, {no, no, no, no, no}},
    {Fase::SecondoTrasferimento, {150, -1, -1, 850, -1}, {-1, -1, -1, -1, -1}, {S5, no, no, S5, no}},
    {Fase::SecondaFine, {151, -1, -1, 851, -1}, {-1, -1, -1, -1, -1}, {S21, no, no, S21, no}},
    {Fase::SecondaVerifica, {152, -1, -1, 852, -1}, {4000, -1, -1, 4000, -1}, {no, no, no, no, no}},
    // the start map's reset text is the page's own (key SEGNALAZIONE.14 of its section)
    {Fase::Reset, {125, -1, 625, 825, 1510}, {-1, -1, -1, -1, 2000}, {S76, no, S76, no, S76}},
    {Fase::Riconnessione, {126, -1, 626, 826, 1511}, {-1, -1, -1, -1, -1}, {S70, no, no, no, no}},
};

constexpr bool righeInOrdine()
{
    for (int i = 0; i < NumeroFasi; ++i)
        if (static_cast<int>(Tabella[i].fase) != i)
            return false;
    return true;
}
static_assert(righeInOrdine(), "one row per step, in the order of Fase");

constexpr DefinizioneProcesso Processi[NumeroProcessi] = {
    {TipoProcesso::Mappa, 100, 20, 0xE0000, 0xE3FF0, 0xFBFF0, true, Fase::Informazioni, FineProcesso::ResetECU},
    {TipoProcesso::Caricatore, 160, 20, 0xE4000, 0xE8000, 0xE8000, false, Fase::Seme, FineProcesso::SenzaReset},
    {TipoProcesso::SalvaMappa, 600, 21, 0xE0000, 0xE3FF0, 0xE3FF0, true, Fase::Informazioni, FineProcesso::ResetECU},
    {TipoProcesso::MappaAvvio, 800, 24, 0xE0000, 0xE3FF0, 0xFBFF0, true, Fase::Modo, FineProcesso::ResetECU},
    {TipoProcesso::Cancellazione, 1500, 8, 0xE0000, 0xFBFF0, 0xFBFF0, false, Fase::Informazioni, FineProcesso::ResetECU},
};

int indice(TipoProcesso t) { return static_cast<int>(t); }

const RigaFase& rigaTabella(Fase f) { return Tabella[static_cast<int>(f)]; }

int timeoutFase(TipoProcesso t, Fase f) { return rigaTabella(f).timeout[std::size_t(indice(t))]; }

QString testo(const char* chiave)
{
    return SostituiscoSegnaposto(LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QString::fromLatin1(chiave)),
                                 QStringLiteral("Fxx"), ConfigurazioneCentralina.EstensioneMappa);
}

void fermoTimeout()
{
    if (TimeOutReq)
        TimeOutReq->setEnabled(false);
}

// Common step: the time-out held, the pause P3 between messages.
void pausa()
{
    fermoTimeout();
    Attendo(Parametri5Baud.MsgSuccessivi);
}

// Frames, traces and writes a request of the chain; the time-out restarts
// with timeoutMs, or with the interval it holds.
void mando(const Bytes& richiesta, int timeoutMs = -1)
{
    const Bytes trama = CreoTrama(richiesta);
    InvioTrama(trama);
    if (TimeOutReq) {
        TimeOutReq->setEnabled(false);
        if (timeoutMs > 0)
            TimeOutReq->setInterval(timeoutMs);
        TimeOutReq->setEnabled(true);
    }
}

Bytes conIndirizzi(Bytes m, std::uint32_t inizio, std::uint32_t fine)
{
    const Bytes s = CodificoInByte(inizio, 3, true), e = CodificoInByte(fine, 3, true);
    m.insert(m.end(), s.begin(), s.end());
    m.insert(m.end(), e.begin(), e.end());
    return m;
}


double indirizzoTipo(int n) { return ConfigurazioneCentralina.PosizioniMappa[std::size_t(n)]; }

bool tipoRecente() { return ConfigurazioneCentralina.ha(CapacitaFamiglia::InformazioniFF); }

// The programming-information record that opens a process.
Bytes recordInformazioni()
{
    const std::uint8_t c = tipoRecente() ? 0xFF : 0x00;
    return RichiestaScritturaMemoria(indirizzoTipo(0), Bytes{c, c, c, c, 0xFF, 0xFF, 0xFF, 0xFF});
}

QString oggi()
{
    const QDate d = servizi().loop ? servizi().loop->clock().now().date() : QDate::currentDate();
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

// Handler errors: the code found at entry comes back and the time-out recovers the page.
void riarmo(int codice)
{
    CodiceRichiesta = codice;
    if (TimeOutReq) {
        TimeOutReq->setEnabled(false);
        TimeOutReq->setInterval(200);
        TimeOutReq->setEnabled(true);
    }
}

} // namespace

const RigaFase& RigaDi(Fase fase) { return rigaTabella(fase); }

const DefinizioneProcesso& Definizione(TipoProcesso tipo) { return Processi[indice(tipo)]; }

int CodiceFase(TipoProcesso tipo, Fase fase) { return RigaDi(fase).codici[std::size_t(indice(tipo))]; }

bool InFase(TipoProcesso tipo, Fase fase, int codice)
{
    const int c = CodiceFase(tipo, fase);
    return c >= 0 && c == codice;
}

int PercentualeScaricamento()
{
    return CalcoloPercentuale(StatoScaricamento.ByteInviati, StatoScaricamento.ByteTotali);
}

// ---- the controller ------------------------------------------------------------

void ControlloreProgrammazione::aggiungo(OsservatoreProgrammazione* o)
{
    if (o && std::find(osservatori_.begin(), osservatori_.end(), o) == osservatori_.end())
        osservatori_.push_back(o);
}

void ControlloreProgrammazione::rimuovo(OsservatoreProgrammazione* o)
{
    osservatori_.erase(std::remove(osservatori_.begin(), osservatori_.end(), o), osservatori_.end());
}

bool ControlloreProgrammazione::osservato(const OsservatoreProgrammazione* o) const
{
    return std::find(osservatori_.begin(), osservatori_.end(), o) != osservatori_.end();
}

template <typename F>
void ControlloreProgrammazione::ogni(F&& f)
{
    const auto copia = osservatori_; // an observer may leave while it is told
    for (OsservatoreProgrammazione* o : copia)
        f(*o);
}

void ControlloreProgrammazione::statoTesto(const QString& t)
{
    ogni([&](OsservatoreProgrammazione& o) { o.testoStato(tipo_, t); });
}

void ControlloreProgrammazione::stato(const char* chiave)
{
    if (chiave)
        statoTesto(testo(chiave));
}

void ControlloreProgrammazione::secondario(const QString& t)
{
    ogni([&](OsservatoreProgrammazione& o) { o.testoSecondario(tipo_, t); });
}

void ControlloreProgrammazione::progresso(bool visibile)
{
    const int p = PercentualeScaricamento();
    ogni([&](OsservatoreProgrammazione& o) { o.avanzamento(tipo_, p, visibile); });
}

void ControlloreProgrammazione::termino(EsitoProcesso esito)
{
    chiudoFile();
    attivo_ = false;
    ogni([&](OsservatoreProgrammazione& o) { o.fine(tipo_, esito); });
}

void ControlloreProgrammazione::chiudoFile()
{
    aperto_ = nullptr;
    rigaSuccessiva_ = 0;
    StatoScaricamento.NumeroFileAperto = -1;
}

bool ControlloreProgrammazione::leggoRiga(QString& riga)
{
    if (!aperto_ || rigaSuccessiva_ >= aperto_->righe.size())
        return false;
    riga = aperto_->righe[rigaSuccessiva_++];
    StatoScaricamento.ByteInviati += std::int32_t(riga.size() + 2);
    return true;
}

void ControlloreProgrammazione::mandoInformazioni() { mando(recordInformazioni(), timeoutFase(tipo_, Fase::Informazioni)); }

void ControlloreProgrammazione::mandoAzzeramento()
{
    const double a = StatoScaricamento.IndirizzoInfo;
    mando(RichiestaScritturaMemoria(a, Bytes(8, a >= 1280 ? 0x00 : 0xFF)));
}

void ControlloreProgrammazione::mandoRiempimento()
{
    const double a = StatoScaricamento.IndirizzoInfo;
    const double resto = indirizzoTipo(4) - a + 1;
    const int n = int(std::clamp(resto, 0.0, 8.0));
    mando(RichiestaScritturaMemoria(a, Bytes(std::size_t(n), 0xFF)));
}

void ControlloreProgrammazione::mandoCancellazione(int codice)
{
    stato(RigaDi(Fase::Cancellazione).stato[std::size_t(indice(tipo_))]);
    CodiceRichiesta = codice;
    const DefinizioneProcesso& d = Definizione(tipo_);
    // the erase page always clears the whole map and software range
    const std::uint32_t inizio = tipo_ == TipoProcesso::Cancellazione ? d.inizio : std::uint32_t(StatoScaricamento.IndirizzoInizio);
    const std::uint32_t fine = tipo_ == TipoProcesso::Cancellazione ? d.fine : std::uint32_t(StatoScaricamento.IndirizzoFine);
    // from the request on, the ECU may have erased the range whatever it answers
    primaDellaCancellazione_ = lasciata_;
    if (tipo_ == TipoProcesso::Cancellazione)
        lasciata_ = Lasciata::Tutta;
    else if (tipo_ == TipoProcesso::Caricatore)
        lasciata_ = Lasciata::Caricatore;
    else
        lasciata_ = fine > Definizione(TipoProcesso::Mappa).fine ? Lasciata::MappaESoftware : Lasciata::Mappa;
    mando(conIndirizzi({0x31, 0x02}, inizio, fine), timeoutFase(tipo_, Fase::Cancellazione));
}

Bytes ControlloreProgrammazione::richiestaDownload(std::uint8_t formato) const
{
    Bytes m{0x34};
    const Bytes s = CodificoInByte(StatoScaricamento.IndirizzoInizio, 3, true);
    const Bytes e = CodificoInByte(StatoScaricamento.IndirizzoFine, 3, true);
    m.insert(m.end(), s.begin(), s.end());
    m.push_back(formato);
    m.insert(m.end(), e.begin(), e.end());
    return m;
}

bool ControlloreProgrammazione::inCorso() const
{
    if (!attivo_)
        return false;
    auto mio = [&](int c) {
        if (c < 0)
            return false;
        for (const RigaFase& r : Tabella)
            if (r.codici[std::size_t(indice(tipo_))] == c)
                return true;
        return false;
    };
    return mio(CodiceRichiesta) || (!RichiestaSingola.Messaggio.empty() && mio(RichiestaSingola.Codice));
}

QString ControlloreProgrammazione::memoriaLasciata() const
{
    switch (lasciata_) {
    case Lasciata::Mappa:
        return testo("MEMORIA_MAPPA");
    case Lasciata::MappaESoftware:
        return testo("MEMORIA_MAPPA_SOFTWARE");
    case Lasciata::Caricatore:
        return testo("MEMORIA_CARICATORE");
    case Lasciata::Tutta:
        return testo("MEMORIA_CANCELLATA");
    case Lasciata::Nulla:
        break;
    }
    return {};
}

QString ControlloreProgrammazione::testoInterruzione(const QString& testoPagina) const
{
    const QString t = memoriaLasciata();
    return t.isEmpty() ? testoPagina : t;
}

void ControlloreProgrammazione::rifiutata(int codice)
{
    if (attivo_ && InFase(tipo_, Fase::Cancellazione, codice))
        lasciata_ = primaDellaCancellazione_;
}

void ControlloreProgrammazione::azzero()
{
    attivo_ = false;
    lasciata_ = primaDellaCancellazione_ = Lasciata::Nulla;
    chiudoFile();
    primo_ = {};
    secondo_ = {};
    conSecondo_ = false;
    StatoScaricamento = {};
}

AvvioProcesso ControlloreProgrammazione::avvio(const RichiestaProcesso& r)
{
    AvvioProcesso esito;
    if (inCorso())
        return esito; // one process at a time
    const DefinizioneProcesso& d = Definizione(r.tipo);
    auto rifiuto = [&](const std::filesystem::path& file, const EsitoFileScarico& e) {
        esito.messaggio = TestoRifiutoScarico(file, e);
        return esito;
    };
    const bool conSecondo = r.tipo != TipoProcesso::SalvaMappa && r.tipo != TipoProcesso::Cancellazione
        && !r.secondoFile.empty();
    FileScarico primo, secondo;
    if (d.primoFile) {
        // without a second file the map closes the download with its S8
        auto p = PreparoFileScarico(r.primoFile, RegoleMappa(!conSecondo));
        if (!p.file)
            return rifiuto(r.primoFile, p);
        primo = std::move(*p.file);
    }
    if (r.tipo == TipoProcesso::Caricatore && !conSecondo) {
        EsitoFileScarico mancante;
        mancante.errore = ErroreFileScarico::Mancante;
        return rifiuto(r.secondoFile, mancante);
    }
    if (conSecondo) {
        auto s = PreparoFileScarico(r.secondoFile,
                                    r.tipo == TipoProcesso::Caricatore ? RegoleCaricatore() : RegoleSoftware());
        if (!s.file)
            return rifiuto(r.secondoFile, s);
        secondo = std::move(*s.file);
    }

    // what an earlier stop left erased stays so until a check passes
    const Lasciata lasciata = lasciata_;
    azzero();
    lasciata_ = lasciata;
    tipo_ = r.tipo;
    cancellaErrori_ = r.cancellaErrori;
    primo_ = std::move(primo);
    secondo_ = std::move(secondo);
    conSecondo_ = conSecondo;
    auto& s = StatoScaricamento;
    s.NomeFileScarico = d.primoFile ? QString::fromStdString(r.primoFile.string()) : QString();
    s.NomeFileScaricoSecondo = conSecondo ? QString::fromStdString(r.secondoFile.string()) : QString();
    s.IndirizzoInizio = std::int32_t(d.inizio);
    s.IndirizzoFine = std::int32_t(conSecondo ? d.fineConSoftware : d.fine);
    s.ByteTotali = std::int32_t(primo_.lunghezza + secondo_.lunghezza);
    s.ByteInviati = 0;
    s.ConSoftware = conSecondo && (r.tipo == TipoProcesso::Mappa || r.tipo == TipoProcesso::MappaAvvio);
    StatoCollegamento.RipetizioniRisultati = 0;
    attivo_ = true;

    Bytes prima;
    switch (d.primaFase) {
    case Fase::Modo:
        prima = RichiestaScrittura(idlocale::ModoCalibrazione, {0x00});
        break;
    case Fase::Informazioni:
        prima = recordInformazioni();
        break;
    default:
        prima = {0x27, 0x01};
        break;
    }
    if (r.tipo == TipoProcesso::MappaAvvio)
        secondario(QString());
    stato(RigaDi(d.primaFase).stato[std::size_t(indice(tipo_))]);
    PreparoMessaggio(prima, CodiceFase(tipo_, d.primaFase), 2000, 100);
    esito.avviato = true;
    return esito;
}

bool ControlloreProgrammazione::rispostaScrittura(const Bytes& dati)
{
    const int codice = CodiceRichiesta;
    // a code of a chain is never handed on, so no second chain can start from it
    bool diProcesso = false;
    for (const RigaFase& r : Tabella)
        for (int c : r.codici)
            diProcesso = diProcesso || (c >= 0 && c == codice);
    if (!attivo_) {
        // The save-map page's refusal leaves calibration mode and resets the
        // ECU without a process: the parameter image's handler sends the reset.
        const bool rifiuto = codice == CodiceFase(TipoProcesso::SalvaMappa, Fase::Reset) && dati.size() > 1
            && dati[1] == 0xCE;
        return diProcesso && !rifiuto;
    }
    const TipoProcesso t = tipo_;
    try {
        const std::uint8_t lid = ByteRisposta(dati, 2);
        if (lid == 0x98 && InFase(t, Fase::Tester, codice)) {
            pausa();
            // the later of today and the date the ECU holds
            const QString data = oggi();
            QString a = IdentificazioneCentralina.DataProgrammazione.trimmed();
            QString b;
            if (a.isEmpty())
                a = b = data;
            else
                b = ConfrontoDate(data, a) ? data : a;
            IdentificazioneCentralina.DataProgrammazione = a;
            IdentificazioneCentralina.SecondaData = b;
            const Bytes m = RecordDataProgrammazione(b);
            if (m.empty())
                throw RispostaCorta();
            CodiceRichiesta = CodiceFase(t, Fase::Data);
            mando(m);
            return true;
        }
        if (lid == 0x99 && InFase(t, Fase::Data, codice)) {
            pausa();
            const bool azzero = t != TipoProcesso::Caricatore && (t != TipoProcesso::SalvaMappa || cancellaErrori_);
            if (azzero) {
                stato(RigaDi(Fase::Azzeramento).stato[std::size_t(indice(t))]);
                StatoScaricamento.IndirizzoInfo = indirizzoTipo(1);
                CodiceRichiesta = CodiceFase(t, Fase::Azzeramento);
                mandoAzzeramento();
            } else {
                mandoCancellazione(CodiceFase(t, Fase::Cancellazione));
            }
            return true;
        }
        if (lid == 0xCE && InFase(t, Fase::Modo, codice)) {
            pausa();
            mando(RichiestaScritturaMemoria(indirizzoTipo(5), Bytes{0x00, 0x00}), 10000);
            return true;
        }
        if (lid != 0xB7)
            return diProcesso;
        if (InFase(t, Fase::Modo, codice)) {
            pausa();
            CodiceRichiesta = CodiceFase(t, Fase::Informazioni);
            mandoInformazioni();
        } else if (t == TipoProcesso::SalvaMappa && InFase(t, Fase::Informazioni, codice)) {
            // the saved map asks for the seed under the same code
            pausa();
            mando({0x27, 0x01}, timeoutFase(t, Fase::Seme));
        } else if (InFase(t, Fase::Informazioni, codice)) {
            pausa();
            CodiceRichiesta = CodiceFase(t, Fase::Riempimento);
            StatoScaricamento.IndirizzoInfo = indirizzoTipo(3);
            mandoRiempimento();
        } else if (InFase(t, Fase::Riempimento, codice)) {
            pausa();
            StatoScaricamento.IndirizzoInfo += 8;
            if (StatoScaricamento.IndirizzoInfo <= indirizzoTipo(4)) {
                mandoRiempimento();
            } else {
                CodiceRichiesta = CodiceFase(t, Fase::Seme);
                mando({0x27, 0x01}, timeoutFase(t, Fase::Seme));
            }
        } else if (InFase(t, Fase::Azzeramento, codice)) {
            fermoTimeout();
            Attendo(0.02);
            StatoScaricamento.IndirizzoInfo += 8;
            if (StatoScaricamento.IndirizzoInfo <= indirizzoTipo(2))
                mandoAzzeramento();
            else
                mandoCancellazione(CodiceFase(t, Fase::Cancellazione));
        } else {
            return diProcesso;
        }
        return true;
    } catch (...) {
        riarmo(codice);
        return true;
    }
}

void ControlloreProgrammazione::rispostaAvvioRoutine(const Bytes& dati)
{
    const int codice = CodiceRichiesta;
    if (!attivo_)
        return;
    const TipoProcesso t = tipo_;
    try {
        const std::uint8_t routine = ByteRisposta(dati, 2);
        if (routine == 0x01 && (InFase(t, Fase::FineTrasferimento, codice) || InFase(t, Fase::SecondaFine, codice))) {
            pausa();
            StatoCollegamento.PossoInviare = true;
            StatoCollegamento.RipetizioniRisultati = 0;
            PreparoMessaggio({0x33, 0x01}, codice + 1, timeoutFase(t, Fase::Verifica), 1000);
            CodiceRichiesta = -1; // the send timer sets the posted code
        } else if (routine == 0x02 && ByteRisposta(dati, 3) == 0x00 && InFase(t, Fase::Cancellazione, codice)) {
            pausa();
            StatoCollegamento.RipetizioniRisultati = 0;
            CodiceRichiesta = CodiceFase(t, Fase::RisultatoCancellazione);
            mando({0x33, 0x02}, timeoutFase(t, Fase::RisultatoCancellazione));
        } else if (routine == 0x02 && InFase(t, Fase::Cancellazione, codice)) {
            // The ECU did not carry the erase out: its memory is as it was. The
            // time-out still ends the chain.
            rifiutata(codice);
        }
    } catch (...) {
        riarmo(codice);
    }
}

void ControlloreProgrammazione::rispostaRisultatiRoutine(const Bytes& dati)
{
    const int codice = CodiceRichiesta;
    if (!attivo_)
        return;
    const TipoProcesso t = tipo_;
    try {
        const std::uint8_t routine = ByteRisposta(dati, 2);
        if (routine == 0x01 && (InFase(t, Fase::Verifica, codice) || InFase(t, Fase::SecondaVerifica, codice))) {
            // whatever follows the routine number, the check has passed
            fermoTimeout();
            chiudoFile();
            lasciata_ = Lasciata::Nulla;
            if (Definizione(t).termine == FineProcesso::SenzaReset) {
                Attendo(5);
                StatoCollegamento.PossoInviare = true;
                CursoreAttesa(false);
                progresso(false);
                CodiceRichiesta = -1;
                StatoMenu.PagineModificate.fill(false);
                stato(S70);
                termino(EsitoProcesso::Completato);
                return;
            }
            progresso(false);
            if (t == TipoProcesso::MappaAvvio) {
                statoTesto(LeggoTestoLingua(QStringLiteral("InizioTunnel"), QStringLiteral("SEGNALAZIONE.14")));
                secondario(QString());
            } else {
                StatoMenu.PagineModificate.fill(false);
                if (t == TipoProcesso::SalvaMappa) {
                    // the diagnostic copy belongs to the map just replaced
                    if (auto copia = findEntryNoCase(CartellaProgramma, QStringLiteral("OWLDIAGNOSI.TMP"))) {
                        std::error_code ec;
                        std::filesystem::remove(*copia, ec);
                    }
                }
                stato(RigaDi(Fase::Reset).stato[std::size_t(indice(t))]);
            }
            CodiceRichiesta = CodiceFase(t, Fase::Reset);
            mando({0x11, 0x01}, timeoutFase(t, Fase::Reset));
        } else if (routine == 0x02 && ByteRisposta(dati, 3) == 0x00
                   && InFase(t, Fase::RisultatoCancellazione, codice)) {
            pausa();
            if (t == TipoProcesso::Cancellazione) {
                stato(RigaDi(Fase::Reset).stato[std::size_t(indice(t))]);
                CodiceRichiesta = CodiceFase(t, Fase::Reset);
                mando({0x11, 0x01}, timeoutFase(t, Fase::Reset));
                return;
            }
            CodiceRichiesta = CodiceFase(t, Fase::RichiestaDownload);
            mando(richiestaDownload(t == TipoProcesso::Caricatore ? 0x05 : 0x00),
                  timeoutFase(t, Fase::RichiestaDownload));
        }
    } catch (...) {
        riarmo(codice);
    }
}

void ControlloreProgrammazione::rispostaRichiestaDownload(const Bytes& dati)
{
    const int codice = CodiceRichiesta;
    if (!attivo_)
        return;
    const TipoProcesso t = tipo_;
    auto fileVuoto = [&] {
        chiudoFile();
        progresso(false);
        stato(S20);
        if (t == TipoProcesso::MappaAvvio)
            secondario(QString());
        StatoCollegamento.PossoInviare = true;
        CodiceRichiesta = -1;
        termino(EsitoProcesso::FileVuoto);
    };
    try {
        if (ByteRisposta(dati, 2) != 0xFF)
            return;
        const bool primoFile = t != TipoProcesso::Caricatore && InFase(t, Fase::RichiestaDownload, codice);
        const bool secondoFile = InFase(t, Fase::SecondaRichiesta, codice)
            || (t == TipoProcesso::Caricatore && InFase(t, Fase::RichiestaDownload, codice));
        if (primoFile) {
            pausa();
            aperto_ = &primo_;
            rigaSuccessiva_ = 0;
            StatoScaricamento.NumeroFileAperto = 1;
            QString riga;
            if (!leggoRiga(riga)) {
                fileVuoto();
                return;
            }
            stato(StatoScaricamento.ConSoftware ? S78 : RigaDi(Fase::Trasferimento).stato[std::size_t(indice(t))]);
            progresso(true);
            CodiceRichiesta = CodiceFase(t, Fase::Trasferimento);
            Bytes m{0x36};
            const Bytes b = ConvertoRigaInByte(riga);
            m.insert(m.end(), b.begin(), b.end());
            mando(m);
        } else if (secondoFile) {
            pausa();
            aperto_ = &secondo_;
            rigaSuccessiva_ = 0;
            StatoScaricamento.NumeroFileAperto = 1;
            QString riga;
            leggoRiga(riga); // the header line is counted, never sent
            if (!leggoRiga(riga)) {
                fileVuoto();
                return;
            }
            if (t == TipoProcesso::Caricatore)
                stato(S75);
            else
                stato(StatoScaricamento.ConSoftware ? S78 : S5);
            progresso(true);
            CodiceRichiesta = t == TipoProcesso::Caricatore ? CodiceFase(t, Fase::Trasferimento)
                                                            : CodiceFase(t, Fase::SecondoTrasferimento);
            Bytes m{0x36};
            const Bytes b = ConvertoHexInByte(riga);
            m.insert(m.end(), b.begin(), b.end());
            mando(m);
        }
    } catch (...) {
        chiudoFile();
        riarmo(codice);
    }
}

void ControlloreProgrammazione::rispostaTrasferimentoDati(const Bytes&)
{
    const int codice = CodiceRichiesta;
    if (!attivo_)
        return;
    const TipoProcesso t = tipo_;
    const bool primo = InFase(t, Fase::Trasferimento, codice);
    const bool secondo = InFase(t, Fase::SecondoTrasferimento, codice);
    if (!primo && !secondo)
        return;
    try {
        pausa();
        QString riga;
        if (leggoRiga(riga)) {
            progresso(true);
            const bool esadecimale = secondo || t == TipoProcesso::Caricatore;
            Bytes m{0x36};
            const Bytes b = esadecimale ? ConvertoHexInByte(riga) : ConvertoRigaInByte(riga);
            m.insert(m.end(), b.begin(), b.end());
            mando(m);
            return;
        }
        chiudoFile();
        if (primo && conSecondo_ && CodiceFase(t, Fase::SecondaRichiesta) >= 0) {
            CodiceRichiesta = CodiceFase(t, Fase::SecondaRichiesta);
            mando(richiestaDownload(0x05), timeoutFase(t, Fase::SecondaRichiesta));
            return;
        }
        progresso(false);
        CodiceRichiesta = codice + 1;
        mando({0x37});
    } catch (...) {
        chiudoFile();
        riarmo(codice);
    }
}

void ControlloreProgrammazione::rispostaFineTrasferimento(const Bytes&)
{
    const int codice = CodiceRichiesta;
    if (!attivo_)
        return;
    const TipoProcesso t = tipo_;
    if (!InFase(t, Fase::FineTrasferimento, codice) && !InFase(t, Fase::SecondaFine, codice))
        return;
    try {
        pausa();
        stato(S21);
        Bytes m = conIndirizzi({0x31, 0x01}, std::uint32_t(StatoScaricamento.IndirizzoInizio),
                               std::uint32_t(StatoScaricamento.IndirizzoFine));
        m.push_back(0x00);
        m.push_back(0x00);
        mando(m);
    } catch (...) {
        riarmo(codice);
    }
}

void ControlloreProgrammazione::proseguo(int codicePagina)
{
    if (!inCorso())
        interrotto();
    const int codice = CodiceRichiesta;
    const TipoProcesso t = tipo_;
    const bool mio = attivo_ && Definizione(t).codicePagina == codicePagina;
    if (mio && InFase(t, Fase::Seme, codice)) {
        // a process kept over the reconnection asks for a new seed
        StatoCollegamento.PossoInviare = false;
        if (t == TipoProcesso::MappaAvvio)
            secondario(QString());
        stato(RigaDi(Fase::Seme).stato[std::size_t(indice(t))]);
        StatoScaricamento.ByteInviati = 0;
        StatoCollegamento.RipetizioniRisultati = 0;
        AvvioAccessoSicurezza();
        return;
    }
    if (mio && InFase(t, Fase::Riconnessione, codice)) {
        if (t == TipoProcesso::Mappa) {
            MappeLette = false;
            stato(S70);
        }
        if (t == TipoProcesso::Mappa || t == TipoProcesso::Cancellazione || osservatori_.empty())
            CodiceRichiesta = -1;
        // the save-map and start-map pages go on from their code
        termino(EsitoProcesso::Completato);
        if (t == TipoProcesso::SalvaMappa || t == TipoProcesso::MappaAvvio)
            ogni([&](OsservatoreProgrammazione& o) { o.proseguoPagina(codicePagina); });
        return;
    }
    ogni([&](OsservatoreProgrammazione& o) { o.proseguoPagina(codicePagina); });
}

bool ControlloreProgrammazione::interrotto()
{
    if (!attivo_)
        return false;
    termino(EsitoProcesso::Interrotto);
    return true;
}

// ---- registration --------------------------------------------------------------------

void RegistroGestoriRiprogrammazione()
{
    RegistroRisposte.registro(0x71, [](const Bytes& d) { Programmazione.rispostaAvvioRoutine(d); });
    RegistroRisposte.registro(0x73, [](const Bytes& d) { Programmazione.rispostaRisultatiRoutine(d); });
    RegistroRisposte.registro(0x74, [](const Bytes& d) { Programmazione.rispostaRichiestaDownload(d); });
    RegistroRisposte.registro(0x76, [](const Bytes& d) { Programmazione.rispostaTrasferimentoDati(d); });
    RegistroRisposte.registro(0x77, [](const Bytes& d) { Programmazione.rispostaFineTrasferimento(d); });
    // The chain's acknowledgements; every other code goes on to the parameter image.
    for (std::uint8_t lid : {std::uint8_t(0x98), std::uint8_t(0x99), std::uint8_t(0xB7), std::uint8_t(0xCE)}) {
        RegistroRisposte.registro(0x7B, lid, [](const Bytes& d) {
            if (!Programmazione.rispostaScrittura(d))
                GestiscoRispostaScritturaParametri(d);
        });
    }
}

bool PaginaDiProcesso(int codicePagina)
{
    for (const DefinizioneProcesso& d : Processi)
        if (d.codicePagina == codicePagina)
            return true;
    return false;
}

} // namespace gasecu
