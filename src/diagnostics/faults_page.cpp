/*
 * Runs the fault-code page as chains of requests and replies. The buttons mostly just start a
 * request or a list; the reply handlers do the rest and recognise their own request by
 * CodiceRichiesta. A list reply fills the grid and asks for the first code's context; in report
 * mode each context reply adds a section and asks for the next code, until the report is written.
 * ListaErrori, righe_, modoReport_ and indiceReport_ carry the state between replies. The page may
 * close while a reply is awaited, so handlers and pauses test aperta() before they use the view.
 */
#include "diagnostics/faults_page.h"

#include "diagnostics/calibration_map.h"
#include "diagnostics/calibration_panel.h"
#include "diagnostics/diagnosis_table.h"
#include "diagnostics/fault_report.h"
#include "diagnostics/faults_context.h"
#include "diagnostics/faults_texts.h"
#include "ident/configuration.h"
#include "ident/diagnosis.h"
#include "ident/ecu_name.h"
#include "ident/identification.h"
#include "link/frames.h"
#include "link/scheduler.h"
#include "link/status.h"
#include "link/wire.h"
#include "params/write_queue.h"
#include "platform/services.h"
#include "shell/conversions.h"
#include "shell/editions.h"
#include "shell/file_utils.h"
#include "shell/menu_state.h"
#include "shell/host.h"
#include "shell/disk_fault.h"
#include "shell/language.h"
#include "shell/navigation.h"
#include "shell/questions.h"

#include <filesystem>

namespace gasecu {

using Campo = FinestraPrincipale::Campo;
namespace cd = codice_diagnostica;

namespace {

const Bytes RichiestaC5 = RichiestaLettura(idlocale::BloccoC5);
const Bytes RichiestaLista{sid::ReadDiagnosticTroubleCodesByStatus, 0x00, 0xFF, 0x00};
// The reply to the clear must repeat these two bytes, FF 00; rispostaCancellazione ignores one
// that does not.
const Bytes RichiestaCancellazione{sid::ClearDiagnosticInformation, 0xFF, 0x00};
const Bytes RichiestaSeme{sid::SecurityAccess, opzione::RichiestaSeme};

QString dfg(const QString& chiave)
{
    return LeggoTestoLingua(QStringLiteral("Diagnostica"), chiave, QStringLiteral(".DFG"));
}

// Takes the date from the service loop's clock when there is a loop, so the report follows the
// clock that drives the link; the system date is the fallback.
QDate oggi()
{
    return servizi().loop ? servizi().loop->clock().now().date() : QDate::currentDate();
}

// A reply for a page that has gone: the exchange ends, nothing is shown.
Seguito liberoRichiesta()
{
    // Both lists are ended, because the reply may belong to the read chain or to the lock's chain.
    return Seguito::Fine().poi([] {
        CursoreAttesa(false);
        FineLista(Lista::Lettura);
        FineLista(Lista::Scrittura);
    });
}

// Handlers run under the request code at entry; an unexpected failure gives it
// back and lets the time-out recover the page.
template <typename F>
Seguito protetto(F&& f)
{
    // Copied before the handler runs, because the handler may change the global and the recovery
    // needs the code the reply came under.
    const int codice = CodiceRichiesta;
    try {
        return f();
    } catch (...) {
        return Seguito::Recupero(codice);
    }
}

// The rest of a chain after its pause, under the same protection.
template <typename F>
std::function<Seguito()> dopoPausa(int codice, F f)
{
    // The code is captured with the function: when the pause is over, CodiceRichiesta may already
    // belong to something else.
    return [codice, f = std::move(f)]() mutable -> Seguito {
        try {
            return f();
        } catch (...) {
            return Seguito::Recupero(codice);
        }
    };
}

} // namespace

// One controller serves the whole program and is made at the first call. Its fields outlive a
// closed page, so apro has to set again those that a new visit must not inherit.
ControlloDiagnostica& Diagnostica()
{
    static ControlloDiagnostica c;
    return c;
}

// Writes the fields directly instead of going through abilitoControllo, so no view is told. vista_
// is emptied along with the rest, and the page then counts as closed.
void ControlloDiagnostica::azzero()
{
    RegistroRecuperi.rimuovo(this);
    vista_ = nullptr;
    versioneSoftware_ = 0;
    tabellaValida_ = false;
    calibrazioneCaricata_ = false;
    cancellaAbilitata_ = false;
    cancellaPrimaDellaCalibrazione_ = false;
    modoReport_ = false;
    indiceReport_ = 0;
    report_.abbandono();
    selezioneInCorso_ = false;
    grigliaAbilitata_ = true;
    esciAbilitato_ = true;
    fuocoAllaGriglia_ = true;
    righe_.clear();
    numeroErrori_.clear();
    ListaErrori.fill({});
}

// ---- load and exit -----------------------------------------------------------

void ControlloDiagnostica::apro(VistaErrori& vista)
{
    // The view must be in place first: abilitoControllo passes a state on only when vista_ is set,
    // and the calls below would otherwise change just the controller's own fields.
    vista_ = &vista;
    CodicePagina = CodicePaginaDiagnostica;
    RegistroRecuperi.registro(Pagina::Diagnostica, this);
    selezioneInCorso_ = false;
    modoReport_ = false;
    report_.abbandono();
    grigliaAbilitata_ = true;
    fuocoAllaGriglia_ = true;
    righe_.clear();
    numeroErrori_.clear();

    const bool rvm = FlagEdizione.RVM;
    vista.mostroControllo(ControlloErrori::EsportaCSV, rvm);
    abilitoControllo(ControlloErrori::EsportaCSV, rvm);
    abilitoControllo(ControlloErrori::BloccoDiagnosi, ConteggioErrori != 255);
    // The layout leaves Esci and Rileggi usable and Cancella off until a list is read.
    abilitoControllo(ControlloErrori::Esci, true);
    abilitoControllo(ControlloErrori::Rileggi, true);
    abilitoControllo(ControlloErrori::Cancella, false);

    // Characters 6 to 8 of the software code are the version number: "ABCDE123XY" gives 123.
    versioneSoftware_ = int(ArrotondoPari(ConvertoTestoInNumero(IdentificazioneCentralina.CodiceSoftware.mid(5, 3))));
    QString erroreDatabase;
    tabellaValida_ = InizializzoTabellaDiagnosi(&erroreDatabase);
    calibrazioneCaricata_ = false;
    if (tabellaValida_) {
        // A map image that cannot be read leaves the calibration off: editing
        // it would save over a map the page never saw.
        const EsitoCalibrazione caricata = PrendoDatiFile();
        calibrazioneCaricata_ = caricata.ok;
        if (!caricata.ok) {
            vista.scrivoSegnalazione1(caricata.messaggio);
            qWarning("diagnostic calibration not loaded: %s", qPrintable(caricata.dettaglio));
        }
    } else {
        // Software older than the minimum gets its own message and any other cause the general
        // one. What the database reported goes on a line of its own beneath.
        const bool vecchia = versioneSoftware_ < VersioneMinimaDiagnosi;
        QString segnalazione = dfg(vecchia ? QStringLiteral("SEGNALAZIONE1.7") : QStringLiteral("SEGNALAZIONE1.3"));
        if (!erroreDatabase.isEmpty())
            segnalazione += QLatin1Char('\n') + erroreDatabase;
        vista.scrivoSegnalazione1(segnalazione);
    }
    const bool senzaTaratura = FlagEdizione.DIAGV1 || FlagEdizione.KAIRO;
    vista.mostroControllo(ControlloErrori::Calibrazione, !senzaTaratura);
    // Comes after the loading above, because calibrazioneAbilitata reads tabellaValida_ and
    // calibrazioneCaricata_.
    abilitoControllo(ControlloErrori::Calibrazione, calibrazioneAbilitata());

    AzzeroLista(Lista::Scrittura);
    ImpostoListaCiclica({CreoTrama({sid::TesterPresent})}, TipoRichiesta::Diagnosi);
    AzzeroLista(Lista::Lettura);
    // C5 takes index 0 and the fault list index 1. rileggo and report restart from 1 and depend on
    // this order, and the context decoder needs the C5 word before the first context arrives.
    CodaRichieste(Lista::Lettura).metto(RichiestaC5, cd::Lettura).metto(RichiestaLista, cd::Lettura).avvio();
}

void ControlloDiagnostica::esco()
{
    if (!aperta())
        return;
    // The pointer is kept aside because vista_ is emptied before chiudo runs. Anything that calls
    // back into the controller while the view closes then finds the page closed and does nothing.
    VistaErrori* v = vista_;
    CodicePagina = CodiceDi(Pagina::SeqFasato);
    AzzeroCodaMessaggi();
    RegistroRecuperi.rimuovo(this);
    vista_ = nullptr;
    report_.abbandono();
    v->chiudo(StatoMenu.DiagnosiModificata);
}

// Escape follows the state of the Esci button, so it cannot leave the page while the calibration
// panel is open: aproCalibrazione has turned Esci off.
void ControlloDiagnostica::tasto(int codice, bool modificatori)
{
    if (codice == 27 && !modificatori && esciAbilitato_)
        esco();
}

// ---- calibration panel -------------------------------------------------------------

void ControlloDiagnostica::aproCalibrazione()
{
    if (!aperta())
        return;
    // Saved before the loop below turns it off. Whether Cancella may be used depends on what was
    // read or cleared earlier, so closing the panel has to bring back this state and not simply
    // enable the button.
    cancellaPrimaDellaCalibrazione_ = cancellaAbilitata_;
    for (ControlloErrori c : {ControlloErrori::Cancella, ControlloErrori::Rileggi, ControlloErrori::MemErrori,
                              ControlloErrori::EsportaCSV, ControlloErrori::BloccoDiagnosi,
                              ControlloErrori::Calibrazione, ControlloErrori::Griglia, ControlloErrori::Esci})
        abilitoControllo(c, false);
}

void ControlloDiagnostica::chiudoCalibrazione()
{
    if (!aperta())
        return;
    vista_->scrivoSegnalazione1(TestoAvvisoDiagnosiModificata());
    abilitoControllo(ControlloErrori::Griglia, true);
    abilitoControllo(ControlloErrori::EsportaCSV, FlagEdizione.RVM);
    abilitoBlocco();
    vista_->chiudoRiquadriCalibrazione();
    abilitoControllo(ControlloErrori::Cancella, cancellaPrimaDellaCalibrazione_);
    for (ControlloErrori c : {ControlloErrori::Rileggi, ControlloErrori::MemErrori, ControlloErrori::Esci})
        abilitoControllo(c, true);
    abilitoControllo(ControlloErrori::Calibrazione, calibrazioneAbilitata());
    // Keeps the keyboard focus where it is when the reading started here ends. The end of that
    // chain sets the flag back, so it holds for one reading only.
    fuocoAllaGriglia_ = false;
    rileggo();
}

// ---- buttons -------------------------------------------------------------------

void ControlloDiagnostica::rileggo()
{
    // Without a link no list is started, and the rows shown and a report under way stay as they
    // are.
    if (!aperta() || !CollegamentoAttivo())
        return;
    modoReport_ = false;
    report_.abbandono();
    // The fault codes again; C5 is read once, at entry.
    AvvioListaDa(Lista::Lettura, 1);
}

void ControlloDiagnostica::report()
{
    if (!aperta())
        return;
    // The mode outlives this call: rispostaLista sees it and starts the report with its header,
    // then asks for the contexts under the report's own request code.
    modoReport_ = true;
    // the keys stay on Report, the button the fitter used
    fuocoAllaGriglia_ = false;
    // The report before stays until the new one is whole.
    report_.abbandono();
    CreoCartella(CartellaReport());
    // The fault codes again; C5 is read once, at entry.
    AvvioListaDa(Lista::Lettura, 1);
}

void ControlloDiagnostica::cancello()
{
    if (!aperta() || !CollegamentoAttivo())
        return;
    // The question names the ECU whose codes go, and Return keeps them.
    if (!ConfermoDistruzione(TestoConNome(
            LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("CANCELLO_ERRORI_CENTRALINA")),
            NomeMostratoCentralina())))
        return;
    // Only a request is sent here. The grid is emptied in rispostaCancellazione once the ECU has
    // confirmed, so a refused or lost request leaves the codes on screen.
    PreparoMessaggio(RichiestaCancellazione, cd::Cancellazione);
}

void ControlloDiagnostica::bloccoDiagnosi()
{
    if (!aperta())
        return;
    // The lock clears every stored code too: the codes are the fitter's
    // evidence, so it asks first, naming the ECU, and Return keeps them.
    if (!ConfermoDistruzione(TestoConNome(
            LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("BLOCCO_DIAGNOSI_CENTRALINA")),
            NomeMostratoCentralina())))
        return;
    // No later time-out may start the page's read list again.
    SvuotoLista(Lista::Lettura);
    AzzeroLista(Lista::Scrittura);
    // The list read and the clear carry the code Blocco: it makes rispostaLista skip the data and
    // step on, and rispostaCancellazione finish the lock. The seed request between them has a code
    // of its own, and its reply goes to none of the three handlers registered below. The clear
    // stands last because its reply is what marks the diagnosis as locked.
    CodaRichieste()
        .metto(RichiestaLista, cd::Blocco)
        .metto(RichiestaSeme, cd::Seme)
        .metto(RichiestaCancellazione, cd::Blocco)
        .avvio();
}

void ControlloDiagnostica::esportoCSV()
{
    if (!aperta() || !FlagEdizione.RVM)
        return;
    // The codes come from the rows on screen and not from a new reading, so the export needs no
    // link. With an empty grid the line still goes out, with its fixed columns only.
    QStringList codici;
    for (const RigaErrore& r : righe_)
        codici << r.codice;
    QString errore;
    if (AggiungoRigaCSV(RigaCSV(codici, numeroErrori_, oggi()), &errore))
        vista_->scrivoSegnalazione1(
            dfg(QStringLiteral("CSV_SCRITTO")).replace(QStringLiteral("%1"), TestoPercorso(PercorsoCSV().parent_path())));
    else
        vista_->scrivoSegnalazione1(LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("ERRORE_CSV_DIAGNOSI")));
}

void ControlloDiagnostica::cambioCella(int riga)
{
    // selezioneInCorso_ is set while rispostaLista selects row 1 itself. That handler asks for the
    // context on its own, and without this test the selection would send a second request.
    if (!aperta() || selezioneInCorso_ || !grigliaAbilitata_ || righe_.empty())
        return;
    // Picking a row ends report mode, so the context that comes back is shown on the page and not
    // added to a report.
    modoReport_ = false;
    report_.abbandono();
    vista_->scrivoGuida({});
    vista_->scrivoContesto({});
    // Rows count from 1 and ListaErrori from 0: row 1 is entry 0. Row 0, or a row past the last
    // code, only clears the two texts.
    if (riga < 1 || riga - 1 > MassimoErrori - 1 || riga > int(righe_.size()))
        return;
    // A code text that cannot be turned into a number gives a negative value, and then nothing is
    // sent. Otherwise the number goes out high byte first: 0x0123 as 01 23.
    const int numero = CodificoCodiceErrore(ListaErrori[std::size_t(riga - 1)].Codice);
    if (numero < 0)
        return;
    PreparoMessaggio({sid::ReadStatusOfDiagnosticTroubleCodes, std::uint8_t(numero >> 8), std::uint8_t(numero & 0xFF)}, cd::Contesto);
}

void ControlloDiagnostica::focoGriglia(int riga)
{
    if (grigliaAbilitata_)
        cambioCella(riga);
}

// ---- recovery ------------------------------------------------------------------

void ControlloDiagnostica::abilito(bool abilitata)
{
    if (vista_)
        vista_->abilitoPagina(abilitata);
}

// An interrupted report is announced whichever page the request belonged to. The buttons change
// only for this page's own requests: Cancella stays off until a list has been read again, and Esci
// comes on so that the page can be left.
bool ControlloDiagnostica::dopoTimeout(int codiceRichiesta)
{
    reportInterrotto();
    if (aperta() && CodiceDellaPagina(Pagina::Diagnostica, codiceRichiesta)) {
        abilitoControllo(ControlloErrori::Cancella, false);
        abilitoControllo(ControlloErrori::Esci, true);
    }
    return false;
}

bool ControlloDiagnostica::dopoRifiuto(int, bool)
{
    reportInterrotto();
    return false;
}

// ---- helpers -------------------------------------------------------------------

void ControlloDiagnostica::abilitoControllo(ControlloErrori c, bool a)
{
    // The controller keeps its own copy of three states because it asks for them itself: the
    // grid's in cambioCella, Esci's in tasto and Cancella's in aproCalibrazione. They are updated
    // even when there is no view.
    if (c == ControlloErrori::Griglia)
        grigliaAbilitata_ = a;
    if (c == ControlloErrori::Esci)
        esciAbilitato_ = a;
    if (c == ControlloErrori::Cancella)
        cancellaAbilitata_ = a;
    if (vista_)
        vista_->abilitoControllo(c, a);
}

void ControlloDiagnostica::svuotoGriglia()
{
    // The rows go before the view is emptied, so a cell change raised by the emptying finds righe_
    // empty and asks the ECU for nothing. ListaErrori is not touched here.
    righe_.clear();
    vista_->svuotoGriglia();
}

// Every condition must hold: an edition with calibration, no lock on the ECU, a valid table and a
// map that was really loaded. The callers ask again after each reading, since the locks can change
// between them.
bool ControlloDiagnostica::calibrazioneAbilitata() const
{
    return !FlagEdizione.DIAGV1 && !FlagEdizione.KAIRO && !ConfigurazioneCentralina.LockHard
        && !ConfigurazioneCentralina.LockSoft && tabellaValida_ && calibrazioneCaricata_;
}

void ControlloDiagnostica::abilitoBlocco()
{
    abilitoControllo(ControlloErrori::BloccoDiagnosi, !StatoMenu.DiagnosiModificata && ConteggioErrori != 255);
}

QString ControlloDiagnostica::testoFineReport() const
{
    // what was written and where the fitter takes it from: the program's own
    // folder is no place of his
    return dfg(QStringLiteral("REPORT_SCRITTO"));
}

// Ends a chain that read or cleared codes. With pagina false the page is not enabled again, while
// the list and the wait cursor are released all the same.
Seguito ControlloDiagnostica::fineCatena(bool pagina)
{
    return Seguito::Fine().poi([this, pagina] {
        fuocoAllaGriglia_ = true;
        FineLista(Lista::Lettura);
        if (pagina && vista_)
            vista_->abilitoPagina(true);
        CursoreAttesa(false);
    });
}

// The lock's chain has no next request: the page is given back.
Seguito ControlloDiagnostica::fineBlocco()
{
    // Differs from fineCatena in the list it ends: the lock's requests run in Scrittura, and the
    // read list was already emptied when the lock began.
    return Seguito::Fine().poi([this] {
        CursoreAttesa(false);
        FineLista(Lista::Scrittura);
        if (vista_)
            vista_->abilitoPagina(true);
    });
}

// The whole report goes to disk once its last section is in.
void ControlloDiagnostica::chiudoReport()
{
    // scrivo ends the report in both cases. erroreReport can still name the cause, since that is
    // kept after the text is gone.
    if (report_.scrivo())
        vista_->scrivoSegnalazione1(testoFineReport());
    else
        erroreReport();
}

// A chain cut short writes nothing: the report before stays, and the page says so.
void ControlloDiagnostica::reportInterrotto()
{
    // abbandono answers true only if a report was under way, so a time-out or refusal during
    // ordinary reading shows no such message.
    if (report_.abbandono() && vista_)
        vista_->scrivoSegnalazione1(dfg(QStringLiteral("REPORT_INTERROTTO")));
}

// A report that cannot be written is said once, naming the file; the report
// ends there and the link goes on.
void ControlloDiagnostica::erroreReport()
{
    // Turned off first, so that the contexts still to come are handled as ordinary ones and the
    // failure is not reported again at the end of the chain.
    modoReport_ = false;
    QString testo = LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("ERRORE_REPORT_DIAGNOSI"));
    const int x = testo.indexOf(QStringLiteral("XXX"));
    const QString percorso = TestoPercorso(PercorsoReport());
    // A text without the placeholder gets the path at its end. The search for "YYY" then starts
    // behind the inserted path, so a folder that has those letters in its name is not overwritten
    // with the cause.
    testo = x >= 0 ? testo.left(x) + percorso + testo.mid(x + 3) : testo + QLatin1Char(' ') + percorso;
    // the cause the system gave, in the fitter's words
    const qsizetype y = testo.indexOf(QStringLiteral("YYY"), x >= 0 ? x + percorso.size() : 0);
    const QString causa = TestoCausaDisco(report_.causa());
    testo = y >= 0 ? testo.left(y) + causa + testo.mid(y + 3) : testo + QLatin1Char(' ') + causa;
    MostroMessaggio(testo, stile::Avviso, LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("TITOLO_1")), 0);
}

Seguito ControlloDiagnostica::chiedoContesto(int indice, int codice, int timeoutMs)
{
    // indice counts from 0 and must point to a filled entry: unlike cambioCella, nothing here
    // stops a code that has no number.
    const int numero = CodificoCodiceErrore(ListaErrori[std::size_t(indice)].Codice);
    return Seguito::Invio({sid::ReadStatusOfDiagnosticTroubleCodes, std::uint8_t((numero >> 8) & 0xFF), std::uint8_t(numero & 0xFF)},
                          codice, timeoutMs);
}

// ---- reply handlers ------------------------------------------------------------

Seguito ControlloDiagnostica::rispostaLista(const Bytes& dati)
{
    // Copied because the rest of the chain runs after a pause and needs the code of this reply.
    const int codice = CodiceRichiesta;
    if (codice != cd::Lettura && codice != cd::Blocco)
        return Seguito::Nessuno(); // not ours: the request's time-out runs on
    if (!aperta())
        return liberoRichiesta();
    // In the lock's chain the list is read but not shown: its data is passed over and the next
    // request follows after the pause.
    if (codice == cd::Blocco) {
        return Seguito::DopoP3(dopoPausa(codice, [this] {
            if (!aperta())
                return liberoRichiesta();
            return Seguito::Prossima(Lista::Scrittura, fineBlocco());
        }));
    }

    const ListaLetta lista = DecodificoListaErrori(dati);
    // its message waits until the request's time-out is held
    const bool testataScritta = !modoReport_ || report_.ScrivoTestataReport(TestataReport(lista.annunciati, oggi()));
    // This is the count the ECU announced, while the rows come from the entries decoded, so the
    // two can differ.
    numeroErrori_ = FormattoNumero(lista.annunciati, "#0");
    vista_->scrivoNumeroErrori(numeroErrori_);
    // With the grid off, cambioCella ignores the cell changes raised while the rows are replaced.
    abilitoControllo(ControlloErrori::Griglia, false);
    svuotoGriglia();
    vista_->scrivoContesto({});
    vista_->scrivoGuida({});
    // Every slot is written, the unused ones as empty. If five codes were read before and two now,
    // slots 2 to 4 must not keep old ones, because the report goes on until it meets an empty
    // slot.
    for (std::size_t k = 0; k < ListaErrori.size(); ++k) {
        if (k >= lista.errori.size()) {
            ListaErrori[k] = {};
            continue;
        }
        ListaErrori[k] = lista.errori[k];
        const TestiErrore t = PrendoTestiErrore(ListaErrori[k]);
        RigaErrore r{ListaErrori[k].Codice, t.Nome, t.TipoErrore, t.TestoStato, t.ColoreStato, t.ColoreTestoStato};
        righe_.push_back(r);
        vista_->aggiungoRiga(r);
    }
    abilitoControllo(ControlloErrori::Griglia, true);
    vista_->chiudoRiquadriCalibrazione();
    for (ControlloErrori c : {ControlloErrori::Rileggi, ControlloErrori::MemErrori, ControlloErrori::Cancella,
                              ControlloErrori::Esci})
        abilitoControllo(c, true);
    abilitoControllo(ControlloErrori::Calibrazione, calibrazioneAbilitata());
    return Seguito::DopoP3(dopoPausa(codice, [this] {
        if (!aperta())
            return liberoRichiesta();
        Seguito dopo = Seguito::Nessuno();
        if (!righe_.empty()) {
            // Row 1 is selected only to match the context requested just below; the flag keeps
            // cambioCella from acting on it.
            selezioneInCorso_ = true;
            vista_->selezionoRiga(1);
            selezioneInCorso_ = false;
            indiceReport_ = 0;
            dopo = chiedoContesto(0, modoReport_ ? cd::ContestoReport : cd::Contesto, 2000);
        } else {
            dopo = fineCatena();
            // With no codes there is no context to wait for, so the report consists of its header
            // alone and is written as soon as the chain ends.
            if (modoReport_)
                dopo.poi([this] { chiudoReport(); });
        }
        return std::move(dopo).poi([this] { abilitoBlocco(); });
    })).poi([this, testataScritta] {
        if (!testataScritta)
            erroreReport();
    });
}

Seguito ControlloDiagnostica::rispostaContesto(const Bytes& dati)
{
    const int codice = CodiceRichiesta;
    if (codice != cd::Contesto && codice != cd::ContestoReport)
        return Seguito::Nessuno();
    if (!aperta())
        return liberoRichiesta();
    const ContestoErrore c = DecodificoContesto(dati);
    const QString descrizione = PrendoDescrizioneErrore(c.Codice, c.Stato);
    // An ordinary request is always shown. In a report only the first code's texts are, since row
    // 1 is the one selected and the later contexts belong to other rows.
    if (codice == cd::Contesto || indiceReport_ == 0) {
        const QString intestazione = QStringLiteral("- ") + c.Codice + QStringLiteral(" -\r\n");
        vista_->scrivoContesto(intestazione + c.Testo);
        vista_->scrivoGuida(intestazione + descrizione);
    }
    bool fine = true;
    if (modoReport_) {
        const ErroreRilevato& voce = ListaErrori[std::size_t(indiceReport_)];
        report_.AggiungoSezioneReport(SezioneReport(voce.Codice, PrendoTestiErrore(voce), descrizione, c.Testo));
        // The index moves on only while a slot is left, so it never passes the end of ListaErrori.
        // With three codes it goes 0, 1, 2 and then 3, where the empty slot ends the chain; a full
        // list ends at its last entry.
        if (indiceReport_ < MassimoErrori - 1) {
            ++indiceReport_;
            fine = ListaErrori[std::size_t(indiceReport_)].vuoto();
        }
    }
    if (!fine)
        return chiedoContesto(indiceReport_, cd::ContestoReport, Parametri5Baud().Tempo_TP);
    return Seguito::Fine().poi([this] {
        FineLista(Lista::Lettura);
        vista_->abilitoPagina(true);
        CursoreAttesa(false);
        // The report is written after the list has ended and the page is usable again, so a
        // message about a failed write does not hold up the exchange.
        if (modoReport_)
            chiudoReport();
        if (!righe_.empty() && fuocoAllaGriglia_)
            vista_->focoGriglia();
        // Restored after use, so a press of Report or a closed calibration panel holds the focus
        // back for one chain only.
        fuocoAllaGriglia_ = true;
    });
}

Seguito ControlloDiagnostica::rispostaCancellazione(const Bytes& dati)
{
    if (dati.size() < 3 || dati[1] != 0xFF || dati[2] != 0x00)
        return Seguito::Nessuno(); // another answer: the time-out recovers
    const int codice = CodiceRichiesta;
    if (codice != cd::Cancellazione && codice != cd::Blocco)
        return Seguito::Nessuno();
    if (!aperta())
        return liberoRichiesta();
    // With the codes gone there is nothing to clear until a list is read again. During the lock
    // the button is left as it is.
    if (codice == cd::Cancellazione)
        abilitoControllo(ControlloErrori::Cancella, false);
    svuotoGriglia();
    vista_->scrivoContesto({});
    vista_->scrivoGuida({});
    // the ECU took the clear: it holds no fault now
    numeroErrori_ = FormattoNumero(0, "#0");
    vista_->scrivoNumeroErrori(numeroErrori_);
    if (codice == cd::Cancellazione)
        return fineCatena();
    return Seguito::DopoP3(dopoPausa(codice, [this] {
        if (!aperta())
            return liberoRichiesta();
        // The clear was the lock's last request, so Prossima finds no other and takes the closing
        // steps given to it. Only there is the diagnosis marked as locked, on the status line and
        // in DiagnosiBloccata; a chain that breaks off earlier leaves both unchanged.
        return Seguito::Prossima(Lista::Scrittura, fineBlocco().poi([this] {
            ScrivoStato(Campo::SegnalazioneDiagnosi,
                        LeggoTestoLingua(QStringLiteral("MDISEQF"), QStringLiteral("SEGNALAZIONEDIAGNOSI.3")));
            ColoroStato(Campo::SegnalazioneDiagnosi, ColoreNero, ColoreGiallo);
            DiagnosiBloccata = true;
            abilitoControllo(ControlloErrori::BloccoDiagnosi, false);
        }));
    }));
}

// ---- registration --------------------------------------------------------------

Seguito GestiscoRispostaLetturaErrori(const Bytes& dati)
{
    // The registry takes plain functions, so these three pass the reply to the one controller,
    // each inside protetto so that an exception ends in the recovery path.
    return protetto([&] { return Diagnostica().rispostaLista(dati); });
}
Seguito InterpretoContestoErrore(const Bytes& dati)
{
    return protetto([&] { return Diagnostica().rispostaContesto(dati); });
}
Seguito InterpretoCancellazioneErrori(const Bytes& dati)
{
    return protetto([&] { return Diagnostica().rispostaCancellazione(dati); });
}

void RegistroGestoriErrori()
{
    // Replies are looked up by their positive response id, which in this protocol is the request's
    // id plus hex 40: request 17 is answered by 57. Until this has run, none of the page's replies
    // reaches its handler.
    RegistroRisposte.registro(RispostaPositiva(sid::ReadDiagnosticTroubleCodesByStatus), GestiscoRispostaLetturaErrori);
    RegistroRisposte.registro(RispostaPositiva(sid::ReadStatusOfDiagnosticTroubleCodes), InterpretoContestoErrore);
    RegistroRisposte.registro(RispostaPositiva(sid::ClearDiagnosticInformation), InterpretoCancellazioneErrori);
}

} // namespace gasecu
