/*
 * Runs the ECU programming processes as chains of steps driven by the replies. avvio checks the
 * files whole, fills the shared StatoScaricamento and queues the first request; from then on each
 * reply handler compares CodiceRichiesta with the table cell of the running process and answers
 * with a Seguito that sends the next request, mostly after a pause. The code of the request is
 * thus the position in the chain, and a reply that fits no expected step moves nothing forward.
 * The chain passes through the opening records, the erase, the line by line download, the check
 * and the reset, and proseguo closes it when the link is back. Observers hear of texts, progress
 * and the end, while lasciata_ remembers what an erase may have taken from the ECU until a check
 * passes.
 */
#include "reprogram/programming.h"

#include "params/builders.h"
#include "ident/configuration.h"
#include "ident/continuation.h"
#include "ident/identification.h"
#include "link/frames.h"
#include "link/request_codes.h"
#include "link/scheduler.h"
#include "link/status.h"
#include "link/wire.h"
#include "link_services/negative_responses.h"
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

// Keys of the SEGNALAZIONI section of the language texts, which testo() looks up; short names keep
// a table row on one line.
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
// A step with this key tells the observers nothing, because stato() skips a null key.
constexpr const char* no = nullptr;

// The steps' time-outs, by kind of request.
constexpr TimeoutFase Nt{}; // none of its own
// A cell stores just the kind of request; timeoutFase asks TimeoutDi for the value when the step's
// request is built.
constexpr TimeoutFase Rq{true, TipoRichiesta::Richiesta};
constexpr TimeoutFase Ln{true, TipoRichiesta::PassoLento};
constexpr TimeoutFase Dl{true, TipoRichiesta::RichiestaDownload};
constexpr TimeoutFase Vf{true, TipoRichiesta::Verifica};

// What the status line calls a step the ECU refused.
constexpr const char* Accesso = "RIFIUTO_ACCESSO";
constexpr const char* Informazioni = "RIFIUTO_INFORMAZIONI";
constexpr const char* Cancella = "RIFIUTO_CANCELLAZIONE";
constexpr const char* Invio = "RIFIUTO_INVIO";
// Used for the transfer end steps too, because the check routine is started under the same code as
// RequestTransferExit: a refusal of either one is told with this text.
constexpr const char* Verifica = "RIFIUTO_VERIFICA";
constexpr const char* Riavvio = "RIFIUTO_RIAVVIO";

// The chains, one row per step. Columns: map, loader, saved map, start map, erase.
constexpr RigaFase Tabella[NumeroFasi] = {
    {Fase::Modo, {-1, -1, -1, 870, -1}, {Nt, Nt, Nt, Rq, Nt}, {no, no, no, S82, no}, Informazioni},
    {Fase::Informazioni, {135, -1, 600, 835, 1535}, {Rq, Nt, Rq, Rq, Rq}, {S82, no, S82, S82, S84}, Informazioni},
    {Fase::Riempimento, {136, -1, -1, 836, 1536}, {Nt, Nt, Nt, Nt, Nt}, {no, no, no, no, no}, Informazioni},
    {Fase::Seme, {100, 160, 600, 800, 1500}, {Ln, Ln, Ln, Ln, Ln}, {S82, S82, S82, S82, S84}, Accesso},
    {Fase::Chiave, {101, 161, 601, 801, 1501}, {Nt, Nt, Nt, Nt, Nt}, {no, no, no, no, no}, Accesso},
    {Fase::Tester, {102, 162, 602, 802, 1502}, {Nt, Nt, Nt, Nt, Nt}, {no, no, no, no, no}, Accesso},
    {Fase::Data, {103, 163, 603, 803, 1503}, {Nt, Nt, Nt, Nt, Nt}, {no, no, no, no, no}, Accesso},
    {Fase::Azzeramento, {130, -1, 660, 845, 1504}, {Nt, Nt, Nt, Nt, Nt}, {S66, no, S66, S66, S66}, Informazioni},
    {Fase::Cancellazione, {104, 164, 604, 804, 1505}, {Ln, Ln, Ln, Ln, Ln}, {S23, S23, S23, S23, S69}, Cancella},
    {Fase::RisultatoCancellazione, {105, 165, 605, 805, 1506}, {Ln, Ln, Ln, Ln, Ln}, {no, no, no, no, no}, Cancella},
    {Fase::RichiestaDownload, {110, 170, 610, 810, -1}, {Dl, Dl, Dl, Dl, Nt}, {no, no, no, no, no}, Invio},
    // with software the map's lines show SEGNALAZIONE_78
    {Fase::Trasferimento, {120, 180, 620, 820, -1}, {Nt, Nt, Nt, Nt, Nt}, {S5, S75, S5, S5, no}, Invio},
    {Fase::FineTrasferimento, {121, 181, 621, 821, -1}, {Nt, Nt, Nt, Nt, Nt}, {S21, S21, S21, S21, no}, Verifica},
    {Fase::Verifica, {122, 182, 622, 822, -1}, {Vf, Vf, Vf, Vf, Nt}, {no, no, no, no, no}, Verifica},
    {Fase::SecondaRichiesta, {140, -1, -1, 840, -1}, {Dl, Nt, Nt, Dl, Nt}, {no, no, no, no, no}, Invio},
    {Fase::SecondoTrasferimento, {150, -1, -1, 850, -1}, {Nt, Nt, Nt, Nt, Nt}, {S5, no, no, S5, no}, Invio},
    {Fase::SecondaFine, {151, -1, -1, 851, -1}, {Nt, Nt, Nt, Nt, Nt}, {S21, no, no, S21, no}, Verifica},
    {Fase::SecondaVerifica, {152, -1, -1, 852, -1}, {Vf, Nt, Nt, Vf, Nt}, {no, no, no, no, no}, Verifica},
    // the start map's reset text is the page's own (key SEGNALAZIONE.14 of its section)
    {Fase::Reset, {125, -1, 625, 825, 1510}, {Nt, Nt, Nt, Nt, Rq}, {S76, no, S76, no, S76}, Riavvio},
    // the loader has no reset: the ECU restarts on it by itself, and the link comes back the same way
    {Fase::Riconnessione, {126, 186, 626, 826, 1511}, {Nt, Nt, Nt, Nt, Nt}, {S70, no, no, no, no}, Riavvio},
};

// Tabella is read with the number of the Fase as index. A row added or moved out of order would
// give a step the codes, time-outs and texts of another step, so the build stops instead.
constexpr bool righeInOrdine()
{
    for (int i = 0; i < NumeroFasi; ++i)
        if (static_cast<int>(Tabella[i].fase) != i)
            return false;
    return true;
}
static_assert(righeInOrdine(), "one row per step, in the order of Fase");

// The steps the link services tell apart by name are these cells of the table.
namespace cp = codiceprocesso;
// Same lookup as rigaTabella, but constexpr, so that the assertions below can compare whole rows
// while compiling.
constexpr const std::array<int, NumeroProcessi>& codiciDi(Fase f) { return Tabella[static_cast<int>(f)].codici; }
static_assert(codiciDi(Fase::Seme) == std::array{cp::SemeMappa, cp::SemeCaricatore, cp::SemeSalvaMappa, cp::SemeMappaAvvio, cp::SemeCancellazione});
static_assert(codiciDi(Fase::Chiave) == std::array{cp::ChiaveMappa, cp::ChiaveCaricatore, cp::ChiaveSalvaMappa, cp::ChiaveMappaAvvio, cp::ChiaveCancellazione});
static_assert(codiciDi(Fase::Tester) == std::array{cp::TesterMappa, cp::TesterCaricatore, cp::TesterSalvaMappa, cp::TesterMappaAvvio, cp::TesterCancellazione});
static_assert(codiciDi(Fase::Informazioni)[0] == cp::InformazioniMappa);
static_assert(codiciDi(Fase::Reset) == std::array{cp::ResetMappa, -1, cp::ResetSalvaMappa, cp::ResetMappaAvvio, cp::ResetCancellazione});
// (the loader's new link is its own: no reset reply names it)
static_assert(codiciDi(Fase::Riconnessione)[0] == cp::RiconnessioneMappa && codiciDi(Fase::Riconnessione)[2] == cp::RiconnessioneSalvaMappa
              && codiciDi(Fase::Riconnessione)[3] == cp::RiconnessioneMappaAvvio
              && codiciDi(Fase::Riconnessione)[4] == cp::RiconnessioneCancellazione);

// The rows follow the numbers of TipoProcesso, and the columns of Tabella use the same order;
// indice() serves both, so a new process needs its place in each. The three addresses are the
// start, the end and the end with software: a map alone stops at 0xE3FF0, one followed by software
// at 0xFBFF0. The number after the type equals the process's cell in the Seme row.
constexpr DefinizioneProcesso Processi[NumeroProcessi] = {
    {TipoProcesso::Mappa, 100, CodiceDi(Pagina::TaraturaA), 0xE0000, 0xE3FF0, 0xFBFF0, true, Fase::Informazioni, FineProcesso::ResetECU},
    {TipoProcesso::Caricatore, 160, CodiceDi(Pagina::TaraturaA), 0xE4000, 0xE8000, 0xE8000, false, Fase::Seme, FineProcesso::SenzaReset},
    {TipoProcesso::SalvaMappa, 600, CodiceDi(Pagina::SalvaOWL), 0xE0000, 0xE3FF0, 0xE3FF0, true, Fase::Informazioni, FineProcesso::ResetECU},
    {TipoProcesso::MappaAvvio, 800, CodiceDi(Pagina::InizioTunnel), 0xE0000, 0xE3FF0, 0xFBFF0, true, Fase::Modo, FineProcesso::ResetECU},
    {TipoProcesso::Cancellazione, 1500, CodiceDi(Pagina::CancECU), 0xE0000, 0xFBFF0, 0xFBFF0, false, Fase::Informazioni, FineProcesso::ResetECU},
};

int indice(TipoProcesso t) { return static_cast<int>(t); }

const RigaFase& rigaTabella(Fase f) { return Tabella[static_cast<int>(f)]; }

// Gives -1 for a step without a time-out of its own; the kind stored in such a cell is not looked
// at.
int timeoutFase(TipoProcesso t, Fase f)
{
    const TimeoutFase c = rigaTabella(f).timeout[std::size_t(indice(t))];
    return c.proprio ? TimeoutDi(c.tipo) : -1;
}

// The texts can hold Fxx where the extension of the map files belongs; it is taken from the ECU
// configuration at each call, so a text fetched earlier does not follow a later change of ECU
// type.
QString testo(const char* chiave)
{
    return SostituiscoSegnaposto(LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QString::fromLatin1(chiave)),
                                 QStringLiteral("Fxx"), ConfigurazioneCentralina.EstensioneMappa);
}

// The rest of a step, run after its pause; an unexpected failure gives the
// request back to the time-out, as one in the reply handler does.
template <typename F>
std::function<Seguito()> poiPausa(int codice, F f)
{
    // The step runs after its reply handler has returned, so f is moved in and must own what it
    // uses: a lambda that captured the handler's locals by reference would read variables that are
    // gone. It is mutable so that f may change its own captures.
    return [codice, f = std::move(f)]() mutable -> Seguito {
        try {
            return f();
        } catch (...) {
            return Seguito::Recupero(codice);
        }
    };
}

// Common step: the pause P3 between messages, then the rest.
template <typename F>
Seguito dopoP3(int codice, F f)
{
    return Seguito::DopoP3(poiPausa(codice, std::move(f)));
}

// Adds the two addresses with three bytes each after the bytes already in m. With the service and
// the routine number in front, an erase request is eight bytes long.
Bytes conIndirizzi(Bytes m, std::uint32_t inizio, std::uint32_t fine)
{
    const Bytes s = CodificoInByte(inizio, 3, true), e = CodificoInByte(fine, 3, true);
    m.insert(m.end(), s.begin(), s.end());
    m.insert(m.end(), e.begin(), e.end());
    return m;
}


// Positions by index: 0 is the programming-information record, 1 and 2 are the first and last
// address of the clearing step, 3 and 4 the first and last address of the fill step, and 5 is
// where the two zero bytes go after calibration mode.
double indirizzoTipo(int n) { return ConfigurazioneCentralina.PosizioniMappa[std::size_t(n)]; }

bool tipoRecente() { return ConfigurazioneCentralina.ha(CapacitaFamiglia::InformazioniFF); }

// The programming-information record that opens a process.
Bytes recordInformazioni()
{
    // The capability changes the first four bytes of the record; the last four are FF for every
    // type.
    const std::uint8_t c = tipoRecente() ? 0xFF : 0x00;
    return RichiestaScritturaMemoria(indirizzoTipo(0), Bytes{c, c, c, c, 0xFF, 0xFF, 0xFF, 0xFF});
}

QString oggi()
{
    // The clock of the event loop goes before the system date, so a loop that runs on its own
    // clock also decides the date written to the ECU. The text is compared by ConfrontoDate and
    // packed by RecordDataProgrammazione, so its format cannot be changed here alone.
    const QDate d = servizi().loop ? servizi().loop->clock().now().date() : QDate::currentDate();
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace

const RigaFase& RigaDi(Fase fase) { return rigaTabella(fase); }

const DefinizioneProcesso& Definizione(TipoProcesso tipo) { return Processi[indice(tipo)]; }

// Gives -1 when the process has no such step; callers that can meet this go through InFase or test
// for a negative code before sending.
int CodiceFase(TipoProcesso tipo, Fase fase) { return RigaDi(fase).codici[std::size_t(indice(tipo))]; }

bool InFase(TipoProcesso tipo, Fase fase, int codice)
{
    // Without the test for a negative code, a step the process lacks would match a request code of
    // -1.
    const int c = CodiceFase(tipo, fase);
    return c >= 0 && c == codice;
}

int PercentualeScaricamento()
{
    // ByteInviati grows in leggoRiga, so the figure moves when a line is taken for sending and not
    // when its reply arrives.
    return CalcoloPercentuale(StatoScaricamento.ByteInviati, StatoScaricamento.ByteTotali);
}

// ---- the controller ------------------------------------------------------------

void ControlloreProgrammazione::aggiungo(OsservatoreProgrammazione* o)
{
    // A null pointer or an observer already in the list is ignored, so nobody is told the same
    // thing twice.
    if (o && std::find(osservatori_.begin(), osservatori_.end(), o) == osservatori_.end())
        osservatori_.push_back(o);
}

// The list holds plain pointers and owns nothing: an observer has to leave before it is destroyed.
// Removing one that is not in the list does nothing.
void ControlloreProgrammazione::rimuovo(OsservatoreProgrammazione* o)
{
    osservatori_.erase(std::remove(osservatori_.begin(), osservatori_.end(), o), osservatori_.end());
}

// proseguoDa asks this before each call, since its copy of the list outlives the call that made it
// and may name an observer that has left since.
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
    // Worked out once before the round, so every observer gets the same figure.
    const int p = PercentualeScaricamento();
    ogni([&](OsservatoreProgrammazione& o) { o.avanzamento(tipo_, p, visibile); });
}

void ControlloreProgrammazione::termino(EsitoProcesso esito)
{
    // The process is switched off before the observers are told, so inCorso is already false
    // inside their fine callback. lasciata_ is kept on purpose of the texts: memoriaLasciata can
    // still say what the ECU lost after the process has ended.
    chiudoFile();
    attivo_ = false;
    ogni([&](OsservatoreProgrammazione& o) { o.fine(tipo_, esito); });
}

void ControlloreProgrammazione::chiudoFile()
{
    // The lines are held in memory, so closing just drops the pointer and the position. primo_,
    // secondo_ and the byte counts stay as they are.
    aperto_ = nullptr;
    rigaSuccessiva_ = 0;
    StatoScaricamento.NumeroFileAperto = -1;
}

bool ControlloreProgrammazione::leggoRiga(QString& riga)
{
    // False both at the end of the file and when no file is open; riga is then left unchanged.
    if (!aperto_ || rigaSuccessiva_ >= aperto_->righe.size())
        return false;
    riga = aperto_->righe[rigaSuccessiva_++];
    // The two extra characters stand for the CR LF removed when the file was read, because
    // ByteTotali counts bytes on disk: a line of 44 characters adds 46.
    StatoScaricamento.ByteInviati += std::int32_t(riga.size() + 2);
    return true;
}

Bytes ControlloreProgrammazione::richiestaAzzeramento() const
{
    const double a = StatoScaricamento.IndirizzoInfo;
    // Eight bytes of one value, chosen by the block's first address: a block at 1272 is written
    // with FF, one at 1280 with 00.
    return RichiestaScritturaMemoria(a, Bytes(8, a >= 1280 ? 0x00 : 0xFF));
}

Bytes ControlloreProgrammazione::richiestaRiempimento() const
{
    const double a = StatoScaricamento.IndirizzoInfo;
    // The last address belongs to the range, hence the + 1. With a last address of 1299, the block
    // at 1288 has 12 bytes left and takes 8, while the block at 1296 has 4 left and takes 4, so
    // nothing is written past the end. A negative remainder gives 0 bytes.
    const double resto = indirizzoTipo(4) - a + 1;
    const int n = int(std::clamp(resto, 0.0, 8.0));
    return RichiestaScritturaMemoria(a, Bytes(std::size_t(n), 0xFF));
}

Seguito ControlloreProgrammazione::cancellazione(int codice)
{
    // Reached from the date's reply when nothing has to be cleared, otherwise from the reply to
    // the last clearing write. Both callers are already past their pause.
    stato(RigaDi(Fase::Cancellazione).stato[std::size_t(indice(tipo_))]);
    const DefinizioneProcesso& d = Definizione(tipo_);
    // the erase page always clears the whole map and software range
    const std::uint32_t inizio = tipo_ == TipoProcesso::Cancellazione ? d.inizio : std::uint32_t(StatoScaricamento.IndirizzoInizio);
    const std::uint32_t fine = tipo_ == TipoProcesso::Cancellazione ? d.fine : std::uint32_t(StatoScaricamento.IndirizzoFine);
    // from the request on, the ECU may have erased the range whatever it answers
    primaDellaCancellazione_ = lasciata_;
    // Notes what the erase may take away. The erase page and the loader are told by their type,
    // the others by the end address: 0xFBFF0 lies past the map's own end of 0xE3FF0 and gives
    // MappaESoftware, while 0xE3FF0 itself gives Mappa.
    if (tipo_ == TipoProcesso::Cancellazione)
        lasciata_ = Lasciata::Tutta;
    else if (tipo_ == TipoProcesso::Caricatore)
        lasciata_ = Lasciata::Caricatore;
    else
        lasciata_ = fine > Definizione(TipoProcesso::Mappa).fine ? Lasciata::MappaESoftware : Lasciata::Mappa;
    return Seguito::Invio(conIndirizzi({sid::StartRoutineByLocalIdentifier, opzione::RoutineCancellazione}, inizio, fine), codice,
                          timeoutFase(tipo_, Fase::Cancellazione));
}

Bytes ControlloreProgrammazione::richiestaDownload(std::uint8_t formato) const
{
    // Eight bytes: the service, the start address, the format byte and the end address, not a
    // length. A chain with two downloads names the same range in both, since the addresses stay as
    // avvio set them. The format is 0x00 for a map and 0x05 for the files sent pair by pair.
    Bytes m{sid::RequestDownload};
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
    // Looks in the column of the running process alone, so the code of another process does not
    // count. Negative codes are turned away first, because they would match the empty cells.
    auto mio = [&](int c) {
        if (c < 0)
            return false;
        for (const RigaFase& r : Tabella)
            if (r.codici[std::size_t(indice(tipo_))] == c)
                return true;
        return false;
    };
    // A request still waiting to go out has its code in the queued message and not yet in
    // CodiceRichiesta, as can happen right after avvio. An empty message means that nothing waits,
    // whatever code stands beside it.
    const RichiestaSingolaT& accodata = RichiestaSingolaInAttesa();
    return mio(CodiceRichiesta) || (!accodata.Messaggio.empty() && mio(accodata.Codice));
}

QString ControlloreProgrammazione::memoriaLasciata() const
{
    // There is no default case, so a compiler can warn when a new value of Lasciata has no text.
    // Nulla gives an empty string, which testoInterruzione takes as the sign to use the page's own
    // text.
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
    // What the ECU has lost goes before the page's general text, since it tells the fitter what
    // must be programmed again.
    const QString t = memoriaLasciata();
    return t.isEmpty() ? testoPagina : t;
}

void ControlloreProgrammazione::rifiutata(int codice)
{
    // Goes back to the value from before the request and not to Nulla. If an interrupted map erase
    // left Mappa and a loader erase is then refused, the value returns from Caricatore to Mappa,
    // because the earlier loss still stands. A refusal in another step changes nothing.
    if (attivo_ && InFase(tipo_, Fase::Cancellazione, codice))
        lasciata_ = primaDellaCancellazione_;
}

bool ControlloreProgrammazione::riavvioFinale() const
{
    if (!attivo_)
        return false;
    if (InFase(tipo_, Fase::Reset, CodiceRichiesta))
        return true;
    // the new link after the reset, until it comes or its attempts run out
    const int limite = LimiteTentativi(Parametri5Baud().Distanza_TP);
    // A limit of zero or less means no limit. With a limit of 3 the restart still counts as
    // running at 0, 1 and 2 attempts, and no longer at 3.
    return InFase(tipo_, Fase::Riconnessione, CodiceRichiesta) && RiaggancioInCorso()
        && (limite <= 0 || Tentativi() < limite);
}

void ControlloreProgrammazione::azzero()
{
    // Clears the process and the shared StatoScaricamento, but leaves the observers and tipo_.
    // lasciata_ is cleared too, so a caller that must keep it, as avvio does, has to save it
    // around the call.
    attivo_ = false;
    cancellazioneRifiutata_ = false;
    rispostaCancellazione_.clear();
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
    // Leaves without a message and before any state is touched, so the running process goes on
    // undisturbed.
    if (inCorso())
        return esito; // one process at a time
    const DefinizioneProcesso& d = Definizione(r.tipo);
    auto rifiuto = [&](const std::filesystem::path& file, const EsitoFileScarico& e) {
        esito.messaggio = TestoRifiutoScarico(file, e);
        return esito;
    };
    // Saving a map and erasing take no second file, so a path given for them is ignored instead of
    // widening the range to the software's end.
    const bool conSecondo = r.tipo != TipoProcesso::SalvaMappa && r.tipo != TipoProcesso::Cancellazione
        && !r.secondoFile.empty();
    // The files are read into locals first: if either is refused, the members and
    // StatoScaricamento are still as they were. They are moved into primo_ and secondo_ after
    // azzero, which would otherwise empty them.
    FileScarico primo, secondo;
    if (d.primoFile) {
        // without a second file the map closes the download with its S8
        auto p = PreparoFileScarico(r.primoFile, RegoleMappa(!conSecondo));
        if (!p.file)
            return rifiuto(r.primoFile, p);
        primo = std::move(*p.file);
    }
    // The loader travels as the second file and has no first one, so without it there is nothing
    // to send and the start is refused as a missing file.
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
    // This one value is used by the erase, both download requests and the check. A map with
    // software runs to 0xFBFF0, a map alone to 0xE3FF0, and the loader to 0xE8000 in either
    // column.
    s.IndirizzoFine = std::int32_t(conSecondo ? d.fineConSoftware : d.fine);
    // Both files are added up before the first line goes out, so the percentage runs once from
    // start to end and does not begin again at the second file.
    s.ByteTotali = std::int32_t(primo_.lunghezza + secondo_.lunghezza);
    s.ByteInviati = 0;
    // The loader is left out although it has a second file: the flag chooses the text for a map
    // that software follows.
    s.ConSoftware = conSecondo && (r.tipo == TipoProcesso::Mappa || r.tipo == TipoProcesso::MappaAvvio);
    RipetizioniRisultati = 0;
    attivo_ = true;

    Bytes prima;
    // The start map enters calibration mode first, the loader goes straight to the seed, and the
    // other three begin with the programming-information record.
    switch (d.primaFase) {
    case Fase::Modo:
        prima = RichiestaScrittura(idlocale::ModoCalibrazione, {0x00});
        break;
    case Fase::Informazioni:
        prima = recordInformazioni();
        break;
    default:
        prima = {sid::SecurityAccess, opzione::RichiestaSeme};
        break;
    }
    if (r.tipo == TipoProcesso::MappaAvvio)
        secondario(QString());
    stato(RigaDi(d.primaFase).stato[std::size_t(indice(tipo_))]);
    // The request is queued under the code of the first step; the reply handlers know the chain by
    // that code and need no other mark of the position.
    PreparoMessaggio(prima, CodiceFase(tipo_, d.primaFase));
    esito.avviato = true;
    return esito;
}

std::optional<Seguito> ControlloreProgrammazione::rispostaScrittura(const Bytes& dati)
{
    // Read once on entry and captured by the steps below, because they run after a pause and must
    // go by the request that this reply answers.
    const int codice = CodiceRichiesta;
    // a code of a chain is never handed on, so no second chain can start from it
    bool diProcesso = false;
    // Searches the codes of all processes, not just the running one, so a late reply of another
    // chain is kept from the parameter image too.
    for (const RigaFase& r : Tabella)
        for (int c : r.codici)
            diProcesso = diProcesso || (c >= 0 && c == codice);
    const auto miaSeProcesso = [&]() -> std::optional<Seguito> {
        // Nessuno means the reply is used up here without a follow-up, while nullopt hands it on
        // to GestiscoRispostaScritturaParametri.
        if (diProcesso)
            return Seguito::Nessuno();
        return std::nullopt;
    };
    if (!attivo_) {
        // The save-map page's refusal leaves calibration mode and resets the
        // ECU without a process: the parameter image's handler sends the reset.
        const bool rifiuto = codice == CodiceFase(TipoProcesso::SalvaMappa, Fase::Reset) && dati.size() > 1
            && dati[1] == idlocale::ModoCalibrazione;
        if (rifiuto)
            return std::nullopt;
        return miaSeProcesso();
    }
    const TipoProcesso t = tipo_;
    try {
        // ByteRisposta counts from 1: byte 2 is the local identifier, the same byte as dati[1]
        // above.
        const std::uint8_t lid = ByteRisposta(dati, 2);
        // Identifier and step must both fit. Several steps are answered with the same identifier,
        // and one code can cover two requests, so neither test is enough alone.
        if (lid == idlocale::CodiceTester && InFase(t, Fase::Tester, codice)) {
            return dopoP3(codice, [t] {
                // the later of today and the date the ECU holds
                const QString data = oggi();
                QString a = IdentificazioneCentralina.DataProgrammazione.trimmed();
                QString b;
                if (a.isEmpty())
                    a = b = data;
                else
                    b = ConfrontoDate(data, a) ? data : a;
                // DataProgrammazione keeps the date the ECU held, or today when that was blank;
                // SecondaData is the date that is sent.
                IdentificazioneCentralina.DataProgrammazione = a;
                IdentificazioneCentralina.SecondaData = b;
                const Bytes m = RecordDataProgrammazione(b);
                // An empty record means no request can be built from the date. The exception is
                // caught in poiPausa, which gives the request back to the time-out.
                if (m.empty())
                    throw RispostaCorta();
                return Seguito::Invio(m, CodiceFase(t, Fase::Data));
            });
        }
        if (lid == idlocale::DataProgrammazione && InFase(t, Fase::Data, codice)) {
            return dopoP3(codice, [this, t] {
                // A local flag, not the method of the same name. The loader has no clearing step,
                // saving a map clears when the caller asked for it, and the other processes clear
                // every time.
                const bool azzero = t != TipoProcesso::Caricatore && (t != TipoProcesso::SalvaMappa || cancellaErrori_);
                if (!azzero)
                    return cancellazione(CodiceFase(t, Fase::Cancellazione));
                stato(RigaDi(Fase::Azzeramento).stato[std::size_t(indice(t))]);
                // IndirizzoInfo is the running address of both write loops, the fill and the
                // clearing, so each loop has to set its own start before its first request.
                StatoScaricamento.IndirizzoInfo = indirizzoTipo(1);
                return Seguito::Invio(richiestaAzzeramento(), CodiceFase(t, Fase::Azzeramento));
            });
        }
        // The start map sends two requests under this one code. The reply to calibration mode
        // brings its own identifier and leads to the memory write; the reply to that write comes
        // with ScritturaMemoria and is handled further down.
        if (lid == idlocale::ModoCalibrazione && InFase(t, Fase::Modo, codice)) {
            return dopoP3(codice, [codice] {
                return Seguito::Invio(RichiestaScritturaMemoria(indirizzoTipo(5), Bytes{0x00, 0x00}), codice,
                                      TimeoutDi(TipoRichiesta::PassoLento));
            });
        }
        // From here on every reply is a memory write, and the step's code alone tells which one.
        if (lid != idlocale::ScritturaMemoria)
            return miaSeProcesso();
        if (InFase(t, Fase::Modo, codice)) {
            return dopoP3(codice, [t] {
                return Seguito::Invio(recordInformazioni(), CodiceFase(t, Fase::Informazioni), timeoutFase(t, Fase::Informazioni));
            });
        }
        // Must stand before the general case below: in this process the information record and the
        // seed share code 600, and the fill step has no code, so the general case would send a
        // fill request under -1.
        if (t == TipoProcesso::SalvaMappa && InFase(t, Fase::Informazioni, codice)) {
            // the saved map asks for the seed under the same code
            return dopoP3(codice, [t, codice] {
                return Seguito::Invio({sid::SecurityAccess, opzione::RichiestaSeme}, codice, timeoutFase(t, Fase::Seme));
            });
        }
        if (InFase(t, Fase::Informazioni, codice)) {
            return dopoP3(codice, [this, t] {
                StatoScaricamento.IndirizzoInfo = indirizzoTipo(3);
                return Seguito::Invio(richiestaRiempimento(), CodiceFase(t, Fase::Riempimento));
            });
        }
        if (InFase(t, Fase::Riempimento, codice)) {
            return dopoP3(codice, [this, t, codice] {
                // The address moves on when the write is confirmed, and the last address still
                // belongs to the range. From 1280 to 1299 the writes start at 1280, 1288 and 1296;
                // the next would be 1304, so the seed is asked for instead.
                StatoScaricamento.IndirizzoInfo += 8;
                if (StatoScaricamento.IndirizzoInfo <= indirizzoTipo(4))
                    return Seguito::Invio(richiestaRiempimento(), codice);
                return Seguito::Invio({sid::SecurityAccess, opzione::RichiestaSeme}, CodiceFase(t, Fase::Seme), timeoutFase(t, Fase::Seme));
            });
        }
        if (InFase(t, Fase::Azzeramento, codice)) {
            // the ECU takes a little longer over each of these writes
            return Seguito::Pausa(TipoRichiesta::DopoAzzeramento, poiPausa(codice, [this, t, codice] {
                StatoScaricamento.IndirizzoInfo += 8;
                // Walks like the fill, up to position 2 inclusive, but every write is a full block
                // of eight bytes.
                if (StatoScaricamento.IndirizzoInfo <= indirizzoTipo(2))
                    return Seguito::Invio(richiestaAzzeramento(), codice);
                return cancellazione(CodiceFase(t, Fase::Cancellazione));
            }));
        }
        return miaSeProcesso();
    } catch (...) {
        return Seguito::Recupero(codice);
    }
}

Seguito ControlloreProgrammazione::rispostaAvvioRoutine(const Bytes& dati)
{
    const int codice = CodiceRichiesta;
    if (!attivo_)
        return Seguito::Nessuno();
    const TipoProcesso t = tipo_;
    try {
        const std::uint8_t routine = ByteRisposta(dati, 2);
        // The start of the check is answered under the code of the transfer's end, because
        // rispostaFineTrasferimento sends it without changing the code.
        if (routine == opzione::RoutineVerifica && (InFase(t, Fase::FineTrasferimento, codice) || InFase(t, Fase::SecondaFine, codice))) {
            // the check's result is asked for by the send tick, under the next code
            return dopoP3(codice, [t, codice] {
                // The count of result requests starts from zero for each check, or the tries of an
                // earlier erase or check would be counted in.
                RipetizioniRisultati = 0;
                // The code captured from the reply picks the matching check: for a map, 121 leads
                // to 122 and, after the software, 151 leads to 152.
                const Fase verifica = InFase(t, Fase::FineTrasferimento, codice) ? Fase::Verifica : Fase::SecondaVerifica;
                return Seguito::Accodo({sid::RequestRoutineResultsByLocalIdentifier, opzione::RoutineVerifica}, CodiceFase(t, verifica),
                                       timeoutFase(t, Fase::Verifica), IntervalloDi(TipoRichiesta::Verifica));
            });
        }
        // Byte 3 must be 0x00 for the erase to count as started; any other value falls through to
        // the refusal below, so the order of these two tests matters.
        if (routine == opzione::RoutineCancellazione && ByteRisposta(dati, 3) == 0x00 && InFase(t, Fase::Cancellazione, codice)) {
            return dopoP3(codice, [t] {
                RipetizioniRisultati = 0;
                return Seguito::Invio({sid::RequestRoutineResultsByLocalIdentifier, opzione::RoutineCancellazione},
                                      CodiceFase(t, Fase::RisultatoCancellazione), timeoutFase(t, Fase::RisultatoCancellazione));
            });
        }
        if (routine == opzione::RoutineCancellazione && InFase(t, Fase::Cancellazione, codice)) {
            // The ECU did not carry the erase out: its memory is as it was. The
            // time-out still ends the chain, and the page tells a refusal.
            rifiutata(codice);
            // The reply is kept until the next azzero so that dicoCancellazioneNonEseguita can
            // show its bytes later. lasciata_ has already been put back, so an observer told in
            // the next step reads the right state of the memory.
            cancellazioneRifiutata_ = true;
            rispostaCancellazione_ = dati;
            ogni([&](OsservatoreProgrammazione& o) { o.cancellazioneNonEseguita(t, dati); });
        }
        return Seguito::Nessuno();
    } catch (...) {
        return Seguito::Recupero(codice);
    }
}

Seguito ControlloreProgrammazione::rispostaRisultatiRoutine(const Bytes& dati)
{
    const int codice = CodiceRichiesta;
    if (!attivo_)
        return Seguito::Nessuno();
    const TipoProcesso t = tipo_;
    try {
        const std::uint8_t routine = ByteRisposta(dati, 2);
        if (routine == opzione::RoutineVerifica && (InFase(t, Fase::Verifica, codice) || InFase(t, Fase::SecondaVerifica, codice))) {
            // whatever follows the routine number, the check has passed
            chiudoFile();
            // The memory holds a complete, checked download again, so a stop from here on is told
            // with the page's own text and no longer as lost memory.
            lasciata_ = Lasciata::Nulla;
            if (Definizione(t).termine == FineProcesso::SenzaReset) {
                // The ECU restarts on its new loader by itself, ending the
                // session: the update is over once the link is back with it.
                progresso(false);
                StatoMenu.PagineModificate.fill(false);
                stato(S76);
                // No reset is sent for the loader: after the pause for its restart the link is
                // sought again, under code 186.
                return Seguito::Pausa(TipoRichiesta::RiavvioCaricatore,
                                      [t] { return Seguito::Riaggancio(CodiceFase(t, Fase::Riconnessione)); });
            }
            progresso(false);
            // The start map has its text in its own section and leaves PagineModificate as it is;
            // the map and the saved map clear it and take their text from the table.
            if (t == TipoProcesso::MappaAvvio) {
                statoTesto(LeggoTestoLingua(QStringLiteral("InizioTunnel"), QStringLiteral("SEGNALAZIONE.14")));
                secondario(QString());
            } else {
                StatoMenu.PagineModificate.fill(false);
                if (t == TipoProcesso::SalvaMappa) {
                    // the diagnostic copy belongs to the map just replaced
                    if (auto copia = findEntryNoCase(CartellaProgramma, QStringLiteral("OWLDIAGNOSI.TMP"))) {
                        // The error code is not looked at: a copy that cannot be removed must not
                        // keep the ECU from its reset.
                        std::error_code ec;
                        std::filesystem::remove(*copia, ec);
                    }
                }
                stato(RigaDi(Fase::Reset).stato[std::size_t(indice(t))]);
            }
            // the reset is a step like the others: P3 after the check's answer
            return dopoP3(codice, [t] {
                return Seguito::Invio({sid::EcuReset, opzione::ResetAccensione}, CodiceFase(t, Fase::Reset), timeoutFase(t, Fase::Reset));
            });
        }
        if (routine == opzione::RoutineCancellazione && ByteRisposta(dati, 3) == 0x00
            && InFase(t, Fase::RisultatoCancellazione, codice)) {
            return dopoP3(codice, [this, t] {
                // The erase page has nothing to download, so its chain goes from the finished
                // erase straight to the reset.
                if (t == TipoProcesso::Cancellazione) {
                    stato(RigaDi(Fase::Reset).stato[std::size_t(indice(t))]);
                    return Seguito::Invio({sid::EcuReset, opzione::ResetAccensione}, CodiceFase(t, Fase::Reset), timeoutFase(t, Fase::Reset));
                }
                // The loader's lines go out as plain hex bytes, like the software's, and take
                // format 0x05; a map takes 0x00.
                return Seguito::Invio(richiestaDownload(t == TipoProcesso::Caricatore ? 0x05 : 0x00), CodiceFase(t, Fase::RichiestaDownload),
                                      timeoutFase(t, Fase::RichiestaDownload));
            });
        }
        return Seguito::Nessuno();
    } catch (...) {
        return Seguito::Recupero(codice);
    }
}

Seguito ControlloreProgrammazione::rispostaRichiestaDownload(const Bytes& dati)
{
    const int codice = CodiceRichiesta;
    if (!attivo_)
        return Seguito::Nessuno();
    const TipoProcesso t = tipo_;
    // Captures by value, since primaRiga keeps a copy and calls it after the pause. The observers
    // hear of the end once the session has been closed by Fine.
    auto fileVuoto = [this, t] {
        chiudoFile();
        progresso(false);
        stato(S20);
        if (t == TipoProcesso::MappaAvvio)
            secondario(QString());
        return Seguito::Fine().poi([this] { termino(EsitoProcesso::FileVuoto); });
    };
    // the first line of the file opened, sent under its transfer code
    auto primaRiga = [this, t, codice, fileVuoto](bool secondoFile) -> Seguito {
        try {
            // Points at the member itself and not at a copy, so primo_ and secondo_ must not be
            // replaced while lines are going out; avvio sees to that by refusing a start while the
            // process is running.
            aperto_ = secondoFile ? &secondo_ : &primo_;
            rigaSuccessiva_ = 0;
            StatoScaricamento.NumeroFileAperto = 1;
            QString riga;
            if (secondoFile)
                leggoRiga(riga); // the header line is counted, never sent
            // Also true for a second file that holds a header and nothing more: the header is read
            // above, and no line is left to send.
            if (!leggoRiga(riga))
                return fileVuoto();
            if (!secondoFile)
                stato(StatoScaricamento.ConSoftware ? S78 : RigaDi(Fase::Trasferimento).stato[std::size_t(indice(t))]);
            else if (t == TipoProcesso::Caricatore)
                stato(S75);
            else
                stato(StatoScaricamento.ConSoftware ? S78 : S5);
            progresso(true);
            // The loader sends its second file under its ordinary transfer code, 180, because its
            // cell for the second transfer is -1. The software that follows a map uses 150, or 850
            // for the start map.
            const int codiceRiga = !secondoFile || t == TipoProcesso::Caricatore ? CodiceFase(t, Fase::Trasferimento)
                                                                                   : CodiceFase(t, Fase::SecondoTrasferimento);
            Bytes m{sid::TransferData};
            // A map line keeps its record mark as two characters before the binary bytes, while
            // software and loader lines are hex pairs throughout. rispostaTrasferimentoDati has to
            // make the same choice for the lines that follow.
            const Bytes b = secondoFile ? ConvertoHexInByte(riga) : ConvertoRigaInByte(riga);
            m.insert(m.end(), b.begin(), b.end());
            return Seguito::Invio(m, codiceRiga);
        } catch (...) {
            chiudoFile();
            return Seguito::Recupero(codice);
        }
    };
    try {
        // With any other value in byte 2 no line is sent and the chain stays at this step.
        if (ByteRisposta(dati, 2) != 0xFF)
            return Seguito::Nessuno();
        // The same step means a different file for the loader: its first download request already
        // opens the second file, the one file it has.
        const bool primoFile = t != TipoProcesso::Caricatore && InFase(t, Fase::RichiestaDownload, codice);
        const bool secondoFile = InFase(t, Fase::SecondaRichiesta, codice)
            || (t == TipoProcesso::Caricatore && InFase(t, Fase::RichiestaDownload, codice));
        // Goes without poiPausa because primaRiga catches its own failures, and has to close the
        // file before it gives the request back.
        if (primoFile || secondoFile)
            return Seguito::DopoP3([primaRiga, secondoFile] { return primaRiga(secondoFile); });
        return Seguito::Nessuno();
    } catch (...) {
        chiudoFile();
        return Seguito::Recupero(codice);
    }
}

Seguito ControlloreProgrammazione::rispostaTrasferimentoDati(const Bytes&)
{
    const int codice = CodiceRichiesta;
    if (!attivo_)
        return Seguito::Nessuno();
    const TipoProcesso t = tipo_;
    // Each reply sends one line under an unchanged code, so the chain stays at this step until
    // leggoRiga finds no more lines.
    const bool primo = InFase(t, Fase::Trasferimento, codice);
    const bool secondo = InFase(t, Fase::SecondoTrasferimento, codice);
    if (!primo && !secondo)
        return Seguito::Nessuno();
    return Seguito::DopoP3([this, t, codice, primo, secondo]() -> Seguito {
        try {
            QString riga;
            if (leggoRiga(riga)) {
                progresso(true);
                const bool esadecimale = secondo || t == TipoProcesso::Caricatore;
                Bytes m{sid::TransferData};
                const Bytes b = esadecimale ? ConvertoHexInByte(riga) : ConvertoRigaInByte(riga);
                m.insert(m.end(), b.begin(), b.end());
                return Seguito::Invio(m, codice);
            }
            chiudoFile();
            // A map followed by software asks for the second download here, with no
            // RequestTransferExit between the two files: the codes run 120, 140, 150, 151, 152.
            // The loader also has a second file, but its code for this step is -1, so it goes on
            // to the exit.
            if (primo && conSecondo_ && CodiceFase(t, Fase::SecondaRichiesta) >= 0)
                return Seguito::Invio(richiestaDownload(0x05), CodiceFase(t, Fase::SecondaRichiesta), timeoutFase(t, Fase::SecondaRichiesta));
            progresso(false);
            // The bar is hidden just above, once no file is left to send. The exit goes under 121
            // after a map alone, 181 after the loader and 151 after the software.
            return Seguito::Invio({sid::RequestTransferExit}, CodiceFase(t, primo ? Fase::FineTrasferimento : Fase::SecondaFine));
        } catch (...) {
            chiudoFile();
            return Seguito::Recupero(codice);
        }
    });
}

Seguito ControlloreProgrammazione::rispostaFineTrasferimento(const Bytes&)
{
    const int codice = CodiceRichiesta;
    if (!attivo_)
        return Seguito::Nessuno();
    const TipoProcesso t = tipo_;
    // The code stays the same for the exit and for the check it starts; the two replies reach
    // different handlers because their services differ.
    if (!InFase(t, Fase::FineTrasferimento, codice) && !InFase(t, Fase::SecondaFine, codice))
        return Seguito::Nessuno();
    return dopoP3(codice, [this, codice] {
        stato(S21);
        // The check covers the whole range set by avvio, so after a second file it takes in the
        // map as well. Two zero bytes close the request, which makes it ten bytes long.
        Bytes m = conIndirizzi({sid::StartRoutineByLocalIdentifier, opzione::RoutineVerifica}, std::uint32_t(StatoScaricamento.IndirizzoInizio),
                               std::uint32_t(StatoScaricamento.IndirizzoFine));
        m.push_back(0x00);
        m.push_back(0x00);
        // the check under the code of the transfer's end
        return Seguito::Invio(m, codice);
    });
}

Seguito ControlloreProgrammazione::proseguoOsservatori(int codicePagina)
{
    // the observers as they stand now; one that leaves meanwhile is not told
    auto copia = std::make_shared<const std::vector<OsservatoreProgrammazione*>>(osservatori_);
    return proseguoDa(copia, 0, codicePagina);
}

Seguito ControlloreProgrammazione::proseguoDa(std::shared_ptr<const std::vector<OsservatoreProgrammazione*>> copia,
                                              std::size_t da, int codicePagina)
{
    for (; da < copia->size(); ++da) {
        OsservatoreProgrammazione* o = (*copia)[da];
        if (!osservato(o))
            continue;
        // The next observer is called when the continuation of this one has finished, not at once,
        // so the requests of two observers do not mix. The index goes on at da + 1 in the same
        // copy.
        return o->proseguoPagina(codicePagina).poiDecide(
            [this, copia, da, codicePagina] { return proseguoDa(copia, da + 1, codicePagina); });
    }
    return Seguito::Nessuno();
}

Seguito ControlloreProgrammazione::proseguo(int codicePagina)
{
    // A process marked active without a current or queued request of its own has been left behind;
    // it is ended here, so that the tests below see it as inactive. interrotto does nothing when
    // no process is active.
    if (!inCorso())
        interrotto();
    const int codice = CodiceRichiesta;
    const TipoProcesso t = tipo_;
    const bool mio = attivo_ && Definizione(t).codicePagina == codicePagina;
    if (mio && InFase(t, Fase::Seme, codice)) {
        // a process kept over the reconnection asks for a new seed
        return Seguito::Fermo().poiDecide([this, t] {
            if (t == TipoProcesso::MappaAvvio)
                secondario(QString());
            stato(RigaDi(Fase::Seme).stato[std::size_t(indice(t))]);
            // The files stay loaded, but the chain goes through the erase and sends them from the
            // first line again, so the count starts over.
            StatoScaricamento.ByteInviati = 0;
            RipetizioniRisultati = 0;
            return ChiedoSeme();
        });
    }
    // The link is back after the restart, which is the last step of every process.
    if (mio && InFase(t, Fase::Riconnessione, codice)) {
        if (t == TipoProcesso::Mappa)
            MappeLette = false;
        if (t == TipoProcesso::Mappa || t == TipoProcesso::Caricatore) {
            CursoreAttesa(false);
            stato(S70);
        }
        // The map, the loader and the erase page close the session when they are done. Saving a
        // map and the start map keep it for the pages that go on, unless no observer is left to do
        // so.
        const bool fine = t == TipoProcesso::Mappa || t == TipoProcesso::Caricatore || t == TipoProcesso::Cancellazione
            || osservatori_.empty();
        return (fine ? Seguito::Fine() : Seguito::Nessuno()).poiDecide([this, t, codicePagina] {
            // the save-map and start-map pages go on from their code
            termino(EsitoProcesso::Completato);
            // Comes after termino, so the process is already inactive when a page goes on and may
            // start another one.
            if (t == TipoProcesso::SalvaMappa || t == TipoProcesso::MappaAvvio)
                return proseguoOsservatori(codicePagina);
            return Seguito::Nessuno();
        });
    }
    return proseguoOsservatori(codicePagina);
}

bool ControlloreProgrammazione::interrotto()
{
    // False when nothing was running, so a second call does not tell the observers of the end
    // again.
    if (!attivo_)
        return false;
    termino(EsitoProcesso::Interrotto);
    return true;
}

// ---- registration --------------------------------------------------------------------

void RegistroGestoriRiprogrammazione()
{
    RegistroRisposte.registro(RispostaPositiva(sid::StartRoutineByLocalIdentifier), [](const Bytes& d) { return Programmazione.rispostaAvvioRoutine(d); });
    RegistroRisposte.registro(RispostaPositiva(sid::RequestRoutineResultsByLocalIdentifier),
                              [](const Bytes& d) { return Programmazione.rispostaRisultatiRoutine(d); });
    RegistroRisposte.registro(RispostaPositiva(sid::RequestDownload), [](const Bytes& d) { return Programmazione.rispostaRichiestaDownload(d); });
    RegistroRisposte.registro(RispostaPositiva(sid::TransferData), [](const Bytes& d) { return Programmazione.rispostaTrasferimentoDati(d); });
    RegistroRisposte.registro(RispostaPositiva(sid::RequestTransferExit), [](const Bytes& d) { return Programmazione.rispostaFineTrasferimento(d); });
    // The chain's acknowledgements; every other code goes on to the parameter image.
    for (std::uint8_t lid : {idlocale::CodiceTester, idlocale::DataProgrammazione, idlocale::ScritturaMemoria,
                              idlocale::ModoCalibrazione}) {
        RegistroRisposte.registro(RispostaPositiva(sid::WriteDataByLocalIdentifier), lid, [](const Bytes& d) {
            // An empty result means that the write was not part of a chain; the parameter image
            // then handles the reply.
            if (auto s = Programmazione.rispostaScrittura(d))
                return std::move(*s);
            return GestiscoRispostaScritturaParametri(d);
            return Seguito::Nessuno();
        });
    }
}

QString TestoRifiutoPasso(TipoProcesso tipo, int codice, const QString& risposta)
{
    // The first row that fits decides. For a saved map code 600 stands in two rows, and
    // Informazioni comes before Seme, so its text is used. A code outside the process gets the
    // general text below.
    for (const RigaFase& r : Tabella)
        if (InFase(tipo, r.fase, codice))
            return testo(r.rifiuto).arg(risposta);
    return testo("RIFIUTO_CENTRALINA").arg(risposta);
}

void ControlloreProgrammazione::dicoRifiuto(int codice, const QString& risposta) const
{
    ScrivoRifiutoPasso(TestoRifiutoPasso(tipo_, codice, risposta));
}

void ControlloreProgrammazione::dicoCancellazioneNonEseguita() const
{
    // Reads the reply kept by rispostaAvvioRoutine, so it has to be called before another start
    // clears it.
    dicoRifiuto(CodiceFase(tipo_, Fase::Cancellazione), TestoCancellazioneNonEseguita(rispostaCancellazione_));
}

QString TestoCancellazioneNonEseguita(const Bytes& risposta)
{
    QStringList l;
    // Two digits per byte, padded with a zero and in capitals: 0x7F and 0x0A read as 7F 0A.
    for (std::uint8_t x : risposta)
        l << QStringLiteral("%1").arg(x, 2, 16, QLatin1Char('0')).toUpper();
    return testo("CANCELLAZIONE_NON_ESEGUITA").arg(l.join(QLatin1Char(' ')));
}

void ScrivoRifiutoPasso(const QString& rifiuto)
{
    // Colour and text go to the same field of the status line, and NotaConnessione receives the
    // same words.
    ColoroStato(FinestraPrincipale::Campo::Segnalazione, ColoreRosso);
    ScrivoStato(FinestraPrincipale::Campo::Segnalazione, rifiuto);
    NotaConnessione(rifiuto);
}

bool PaginaDiProcesso(int codicePagina)
{
    // The map and the loader share one page code, so a match tells that a page runs processes, not
    // which one.
    for (const DefinizioneProcesso& d : Processi)
        if (d.codicePagina == codicePagina)
            return true;
    return false;
}

} // namespace gasecu
