/*
 * Drives the OBD dialogue: each reply or write acknowledgement is turned into page changes and a
 * Seguito that says what happens next. RegistroGestoriOBD connects two entry handlers, which
 * branch by local identifier, then by CodicePagina and CodiceRichiesta. On a live page a usable
 * status leads to a temporary list of special PIDs where supported, then to the list of wanted
 * channels, whose values arrive in the cycle. The handlers share ElencoPIDLetti, the list to go
 * back to, ElencoPIDInUso, the list being worked with, and ElencoSospeso, which pairs a temporary
 * list with the fitter's.
 */
#include "obd/replies.h"

#include "link/frames.h"
#include "link/scheduler.h"
#include "link/status.h"
#include "link/wire.h"
#include "obd/channels.h"
#include "obd/live_panel.h"
#include "obd/obd_settings.h"
#include "obd/pid_table.h"
#include "obd/pid_values.h"
#include "obd/ports.h"
#include "obd/settings_page.h"
#include "shell/editions.h"
#include "params/reread.h"
#include "shell/language.h"
#include "shell/navigation.h"
#include "sensordb/sensor_database.h"
#include "shell/settings.h"

#include <QStringList>
#include <exception>
#include <functional>

namespace gasecu {

namespace {

bool PaginaLive(int p)
{
    return p == CodiceDi(Pagina::VisualDati) || p == CodiceDi(Pagina::Memorf) || p == CodiceDi(Pagina::ImpReg);
}

// ---- The steps the handlers share --------------------------------------

void CursoreNormale() { CursoreAttesa(false); }

// The pause P3, then the rest of the chain; what fails in it is recovered as in
// the handler itself: the code as found, the time-out re-armed at 200 ms.
Seguito DopoPausaP3(std::function<Seguito()> dopo)
{
    // The code is captured now because the continuation runs after the pause, outside the try
    // block of ConRecupero, when CodiceRichiesta may already have changed.
    const int codiceArrivo = CodiceRichiesta;
    return Seguito::DopoP3([codiceArrivo, dopo = std::move(dopo)] {
        try {
            return dopo();
        } catch (const std::exception&) {
            return Seguito::Recupero(codiceArrivo);
        }
    });
}
// Entry k of the cycle: a framed request, or empty (the end of the cycle).
void Ciclica(int voce, const Bytes& messaggio)
{
    // An empty message is not framed, since the entry has to stay empty to mark the end of the
    // cycle.
    ImpostoVoceCiclica(voce, messaggio.empty() ? Bytes{} : CreoTrama(messaggio));
}
const Bytes RichiestaAlpha = RichiestaLettura(idlocale::Alpha, {0x70, 0x09, 0x04});

// The list is over: the request ends, then the page is enabled again through
// its view, when loaded.
template <class Vista>
Seguito FineSuPagina(Lista lista, Vista* VisteOBDT::*vista)
{
    // The view is passed as a member pointer and looked up only when the step runs, so a page
    // unloaded in the meantime is found as nullptr and skipped.
    return Seguito::Fine().poi([lista, vista] {
        CursoreNormale();
        FineLista(lista);
        // A page whose reads end on the OBD blocks (fine tuning's end on the OBD
        // list's write) has its reads done here: after a lost link, its copies as
        // read on entry come back, so an edit stays an edit.
        if (IndiceLista(Lista::Lettura) == -1 && CodicePagina < PrimaPaginaSenzaCodice)
            RimettoCopieLette(static_cast<Pagina>(CodicePagina));
        if (Vista* v = VisteOBD.*vista)
            v->abilito();
    });
}

void SvuotoValori()
{
    for (auto& k : TabellaCanaliOBD)
        k.Valore = ValoreVuotoOBD;
}

// The Alpha request follows the OBD request while its button is down.
void AggiuntaAlpha()
{
    // Entry 3 is emptied so that the cycle ends after the Alpha request. With the button up,
    // entries 2 and 3 stay as the caller left them.
    if (VisteOBD.live && VisteOBD.live->alpha()) {
        Ciclica(2, RichiestaAlpha);
        Ciclica(3, {});
    }
}

// Compares position by position, so the same PIDs in another order make a different list; entries
// past usati() are ignored.
bool StessiPID(const ElencoPIDT& a, const ElencoPIDT& b)
{
    if (a.usati() != b.usati())
        return false;
    for (int i = 0; i < a.usati(); ++i)
        if (a.PID[std::size_t(i)] != b.PID[std::size_t(i)])
            return false;
    return true;
}

bool PIDSpeciale(std::uint8_t p) { return p == 0x4F || p == 0x50 || p == 0x13 || p == 0x1D; }

// A list of special PIDs only: nothing the fitter could have chosen.
bool SoloSpeciali(const ElencoPIDT& e)
{
    for (int i = 0; i < e.usati(); ++i)
        if (!PIDSpeciale(e.PID[std::size_t(i)]))
            return false;
    // An empty list answers false, so MemorizzoElenco keeps it empty instead of putting the
    // default list in its place.
    return e.usati() > 0;
}

// The pair of lists is also kept in the settings, both in one value written
// whole, so that a run that ends before the real list is back (the link lost,
// the program closed or killed) leaves the next run the fitter's list.
const QString SezioneSospeso = QStringLiteral("OBD");
const QString ChiaveSospeso = QStringLiteral("ElencoSospeso");

// Writes two upper-case hexadecimal digits per PID, separated by blanks: 0x0C and 0x05 give "0C
// 05". An empty list gives an empty text. LeggoTestoElenco reads the same form back.
QString TestoElenco(const ElencoPIDT& e)
{
    QStringList pid;
    for (int i = 0; i < e.usati(); ++i)
        pid.append(QStringLiteral("%1").arg(uint(e.PID[std::size_t(i)]), 2, 16, QLatin1Char('0')).toUpper());
    return pid.join(QLatin1Char(' '));
}

// One bad part fails the whole text, and e may then hold the parts read before it, so it must not
// be used after false. An empty text reads as an empty list and returns true;
// RiprendoElencoSospeso accepts that for the fitter's list but not for the temporary one.
bool LeggoTestoElenco(const QString& t, ElencoPIDT& e)
{
    e.azzero();
    const QStringList parti = t.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parti.size() > VociElencoPID)
        return false;
    for (const QString& p : parti) {
        bool ok = false;
        const uint v = p.toUInt(&ok, 16);
        if (!ok || p.size() != 2 || v == 0)
            return false;
        e.aggiungo(std::uint8_t(v));
    }
    return true;
}

// The pair is still known in memory for this run; a failed save is told, as
// a later run could not give the fitter's list back. Inside a reply handler
// the box waits for the handler's end.
void ScrivoSospeso(const QString& valore)
{
    const auto file = FileImpostazioni();
    if (!ScrivoProfilo(file, SezioneSospeso, ChiaveSospeso, valore))
        SegnaloDatabase(TestoImpostazioneNonScritta(file));
}

void SalvoElencoSospeso()
{
    // The temporary list stands before the bar and the fitter's after it, the order
    // RiprendoElencoSospeso expects: 4F 13 standing in for 0C 0D is kept as "4F 13|0C 0D".
    ScrivoSospeso(TestoElenco(ElencoSospeso.temporaneo) + QLatin1Char('|') + TestoElenco(ElencoSospeso.delTecnico));
}

// The pair an earlier run left, when this run knows none; one that does not
// read whole is no pair.
void RiprendoElencoSospeso()
{
    // A pair already in memory is the one this run wrote or resumed, so the settings are consulted
    // only when there is none.
    if (ElencoSospeso.attivo)
        return;
    const QStringList parti =
        LeggoProfilo(FileImpostazioni(), SezioneSospeso, ChiaveSospeso, QString()).split(QLatin1Char('|'));
    ElencoPIDT temporaneo, tecnico;
    // The empty value ChiudoElencoSospeso writes splits into a single part and so reads as no
    // pair.
    if (parti.size() != 2 || !LeggoTestoElenco(parti[0], temporaneo) || temporaneo.usati() == 0
        || !LeggoTestoElenco(parti[1], tecnico))
        return;
    ElencoSospeso.attivo = true;
    ElencoSospeso.temporaneo = temporaneo;
    ElencoSospeso.delTecnico = tecnico;
}

// A real list is in the ECU again.
void ChiudoElencoSospeso()
{
    // The stored pair is taken up first, so that one left by an earlier run is cleared from the
    // settings too, even if this run had not met it yet.
    RiprendoElencoSospeso();
    if (!ElencoSospeso.attivo)
        return;
    ElencoSospeso.attivo = false;
    ScrivoSospeso(QString());
}

// A list of the relay's own (the special PIDs, or the fitter's list with the
// fuel trims of the fine-tuning page) written in place of the ECU's
// (ElencoPIDLetti), which is kept to be given back; sent under codice.
Seguito InvioElencoTemporaneo(int codice)
{
    RiprendoElencoSospeso();
    // With a pair already open only the temporary half changes. delTecnico keeps the list recorded
    // at the start, so a temporary list is not mistaken for the fitter's when another one replaces
    // it.
    if (!ElencoSospeso.attivo) {
        ElencoSospeso.attivo = true;
        ElencoSospeso.delTecnico = ElencoPIDLetti;
    }
    ElencoSospeso.temporaneo = ElencoPIDInUso;
    // Saved before the write goes out, so a run that ends between the write and its
    // acknowledgement still leaves the pair behind.
    SalvoElencoSospeso();
    return Seguito::Invio(MessaggioElencoPID(ElencoPIDInUso), codice);
}

// The relay's own writes of a temporary list.
bool CodiceTemporaneo(int codice)
{
    // An acknowledgement under another request code closes the suspended pair. A new kind of
    // temporary write therefore has to be added here, or its acknowledgement would discard the
    // fitter's list too early.
    return codice == codiceobd::LiveSpeciali || codice == codiceobd::Automappatura || codice == codiceobd::ParSpeciali
        || codice == codiceobd::ModiLight;
}

// ---- 61 DC ------------------------------------------------------------

Seguito StatoLive(const Bytes& r, int trovato, bool usabile)
{
    // Three outcomes follow: no communication found, which disables the panel; found but not
    // usable, which arms the request again and waits for another status; and usable, which goes on
    // to a PID list.
    AttivoRichiestaOBD(false);
    VistaOBDLive* v = VisteOBD.live;
    if (v)
        v->mostroComunicazione(TestoComunicazioneImpostata(ByteRisposta(r, 3)), TestoComunicazioneTrovata(trovato));
    if (trovato == 0) {
        if (v)
            v->abilitoPannello(false);
        StatoOBD = FaseOBD::Ferma;
        RichiestaDCInCiclo = -1;
        if (CodiceRichiesta == -1)
            return Seguito::Libero(); // the reply of the cycle: the page was never held
        CursoreNormale();
        if (VisteOBD.live)
            VisteOBD.live->abilito();
        return Seguito::Fine();
    }
    if (!usabile) {
        StatoOBD = FaseOBD::AttesaStato;
        RichiestaDCInCiclo = -1;
        AttivoRichiestaOBD(true);
        FineLista(Lista::Lettura);
        if (CodiceRichiesta != -1) {
            CursoreNormale();
            if (VisteOBD.live)
                VisteOBD.live->abilito();
        }
        return Seguito::Fine();
    }
    StatoOBD = FaseOBD::Ferma;
    RichiestaDCInCiclo = -1;
    ApplicoBitmapSupporto(r);
    // Special PIDs go first because they set scales and O2 channels. The channel texts and menus
    // are then prepared in RispostaDF, once those values are in; without special PIDs this is done
    // here.
    const bool speciali = PIDSpecialeSupportato();
    if (speciali) {
        PreparoElencoPIDSpeciali();
    } else {
        CaricoTestiCanaliOBD();
        SegnoCanaliOBDUsati();
        if (v) {
            v->configuroMenuVisualizzabili();
            v->configuroMenuGraficabili(true, true);
        }
        PreparoElencoPIDRichiesti(0);
    }
    if (ElencoPIDInUso.Numero > 0) {
        // The special list only stands in for the real one, so it goes through the function that
        // keeps the pair. The channel list is a real one: it is sent directly, and its
        // acknowledgement closes any open pair.
        if (speciali)
            return InvioElencoTemporaneo(codiceobd::LiveSpeciali);
        return Seguito::Invio(MessaggioElencoPID(ElencoPIDInUso), codiceobd::LiveCanali);
    }
    // With no PID to ask for, nothing is written: the request is armed again and the page is
    // released at once.
    AttivoRichiestaOBD(true);
    if (v)
        v->abilitoPannello(true);
    StatoOBD = FaseOBD::Ferma;
    RichiestaDCInCiclo = -1;
    return FineSuPagina(Lista::Lettura, &VisteOBDT::live);
}

Seguito StatoTransitori(const Bytes& r, int trovato, bool usabile)
{
    if (trovato != 0 && !usabile)
        return Seguito::Libero(); // 21 DC stays in the cycle
    const int aria = trovato == 0 ? 0 : ControlloPIDSupportato(r, 11);
    if (VisteOBD.transitori)
        VisteOBD.transitori->ariaDaOBD(aria, aria == 1 && FlagEdizione.RVM);
    // The answer is now final, so the status request is taken out of the cycle and the cycle
    // starts over with what is left.
    Ciclica(1, {});
    RiavvioCiclo();
    return Seguito::Libero();
}

Seguito StatoAutomappatura(const Bytes& r, bool usabile)
{
    // trovato is not needed here, as type 0 already makes usabile false in RispostaDC.
    if (!usabile) {
        Parametro& flag = FlagOBDMappa();
        // Clears bits 1 and 3 and leaves the others: 11 becomes 1. The parameter holds a double,
        // hence the detour through int for the mask.
        flag.Valore = double(int(flag.Valore) & ~(8 | 2));
        if (VisteOBD.automappatura)
            VisteOBD.automappatura->fineFaseOBD();
        return FineSuPagina(Lista::Lettura, &VisteOBDT::automappatura);
    }
    ApplicoBitmapSupporto(r);
    // With special PIDs the OBD step is not over yet: RispostaDF calls fineFaseOBD once their
    // values have arrived.
    if (PIDSpecialeSupportato()) {
        PreparoElencoPIDSpeciali();
        return InvioElencoTemporaneo(codiceobd::Automappatura);
    }
    PreparoElencoPIDDefault();
    if (VisteOBD.automappatura)
        VisteOBD.automappatura->fineFaseOBD();
    return FineSuPagina(Lista::Lettura, &VisteOBDT::automappatura);
}

Seguito StatoParOBD(const Bytes& r, int trovato, bool usabile)
{
    VistaParOBD* v = VisteOBD.parametri;
    if (v)
        v->mostroComunicazione(IndiceComunicazioneImpostata(ByteRisposta(r, 3)), TestoComunicazioneTrovata(trovato));
    if (trovato == 0) {
        // With no communication there is no OBD data to poll, so the cycle carries only
        // TesterPresent, which keeps the diagnostic session alive.
        Ciclica(0, {sid::TesterPresent});
        RiavvioCiclo();
        if (v) {
            v->abilitoTipo(true);
            v->scrivoSegnalazione(QString());
        }
        CursoreNormale();
        if (VisteOBD.parametri)
            VisteOBD.parametri->abilito();
        AggiornoVideataParOBD();
        return Seguito::Fine();
    }
    if (!usabile) {
        AggiornoVideataParOBD();
        Ciclica(0, RichiestaLettura(idlocale::StatoOBD)); // the status is asked again every cycle
        CursoreNormale();
        FineLista(Lista::Lettura);
        if (v) {
            v->abilitoParametri(true);
            v->abilitoElenchi(false);
        }
        if (VisteOBD.parametri)
            VisteOBD.parametri->abilito();
        return Seguito::Fine();
    }
    if (v) {
        v->abilitoTipo(true);
        v->scrivoSegnalazione(QString());
    }
    ApplicoBitmapSupporto(r);
    if (PIDSpecialeSupportato()) {
        // The page is completed in later steps: the acknowledgement puts 21 DF in the cycle,
        // RispostaDF writes the old list back under ParTipo, and the acknowledgement of that write
        // enables the parameter controls.
        PreparoElencoPIDSpeciali();
        return InvioElencoTemporaneo(codiceobd::ParSpeciali);
    }
    AggiornoVideataParOBD();
    Ciclica(0, {sid::TesterPresent});
    CursoreNormale();
    return Seguito::Fine().poi([] {
        if (VisteOBD.parametri) {
            VisteOBD.parametri->abilitoParametri(true);
            VisteOBD.parametri->abilito();
        }
    });
}

Seguito StatoModiLight(const Bytes& r, int trovato, bool usabile)
{
    if (trovato == 0) {
        // The cycle goes back to the acquisition request alone; entries 1 and 2 are where this
        // page puts its OBD requests.
        Ciclica(0, RichiestaLettura(idlocale::Acquisizione));
        Ciclica(1, {});
        Ciclica(2, {});
        RiavvioCiclo();
        ElencoPIDInUso.azzero();
        ElencoPIDInUso.Numero = -1; // OBD not available on this page
        TrimInElenco = 0;
        if (VisteOBD.correttori)
            VisteOBD.correttori->abilitoCorrettori();
        FineLista(Lista::Scrittura);
        CursoreNormale();
        if (VisteOBD.correttori)
            VisteOBD.correttori->abilito();
        return Seguito::Fine();
    }
    if (!usabile) {
        Ciclica(1, RichiestaLettura(idlocale::StatoOBD));
        Ciclica(2, {});
        CursoreNormale();
        FineLista(Lista::Scrittura);
        if (VisteOBD.correttori)
            VisteOBD.correttori->abilito();
        return Seguito::Fine();
    }
    ApplicoBitmapSupporto(r);
    Ciclica(0, RichiestaLettura(idlocale::Acquisizione));
    Ciclica(1, {});
    Ciclica(2, {});
    RiavvioCiclo();
    bool presenti = false;
    // Channels 3 to 6 are the fuel trims, PIDs 0x06 to 0x09 in the fixed map.
    for (int c = 3; c <= 6; ++c)
        presenti = presenti || TabellaCanaliOBD[std::size_t(c)].Presente != 0;
    if (!presenti) {
        if (VisteOBD.correttori)
            VisteOBD.correttori->abilitoCorrettori();
        return FineSuPagina(Lista::Lettura, &VisteOBDT::correttori);
    }
    for (int c = 3; c <= 6; ++c) {
        // Channel c owns bit c - 3 of TrimInElenco: channel 5 has bit 2, value 4. A trim is added
        // only if present, not yet listed and while there is room, so a full list can leave trims
        // out.
        const int bit = 1 << (c - 3);
        if (TabellaCanaliOBD[std::size_t(c)].Presente != 0 && !(TrimInElenco & bit) && ElencoPIDInUso.usati() < VociElencoPID) {
            ElencoPIDInUso.aggiungo(TabellaCanaliOBD[std::size_t(c)].PID);
            TrimInElenco = std::int16_t(TrimInElenco | bit);
        }
    }
    // MemorizzoElenco made both lists equal and the loop above only appends, so equal counts mean
    // that no trim was added and no write is needed.
    if (ElencoPIDInUso.Numero == ElencoPIDLetti.Numero) {
        if (VisteOBD.correttori)
            VisteOBD.correttori->abilitoCorrettori();
        return FineSuPagina(Lista::Lettura, &VisteOBDT::correttori);
    }
    // The fuel trims stand in the ECU's list only for this page: the list
    // the fitter chose is kept to be given back, so that the live page shows
    // what he asked for whichever pages came before it.
    return InvioElencoTemporaneo(codiceobd::ModiLight);
}

Seguito RispostaDC(const Bytes& r)
{
    const int pagina = CodicePagina;
    // Replies met on other pages are turned away before the communication types are touched.
    if (!PaginaLive(pagina) && pagina != CodiceDi(Pagina::TranRil) && pagina != CodiceDi(Pagina::T_TPS)
        && pagina != CodiceDi(Pagina::T_ParOBD) && pagina != CodiceDi(Pagina::ModiLight))
        return Seguito::Nessuno();
    if (pagina != CodiceDi(Pagina::TranRil))
        FineLista(Lista::Lettura);
    const std::uint8_t impostato = ByteRisposta(r, 3);
    const std::uint8_t trovato = ByteRisposta(r, 4);
    // Held as the settings reply holds it, so that a type outside 0, 15, 16 does
    // not count as a change of its own and the exit can still write it back.
    TipoComOBD.Valore = TipoComNormalizzato(impostato);
    TipoComTrovato = trovato;
    // All three conditions are needed: a type was found, ComunicazioneUsabile accepts it, and byte
    // 5 is 0xFF. Positions count from 1 with the service id first, so byte 5 is r[4].
    const bool usabile = trovato != 0 && ComunicazioneUsabile(trovato) && ByteRisposta(r, 5) == 0xFF;
    if (PaginaLive(pagina))
        return StatoLive(r, trovato, usabile);
    if (pagina == CodiceDi(Pagina::TranRil))
        return StatoTransitori(r, trovato, usabile);
    if (pagina == CodiceDi(Pagina::T_TPS))
        return StatoAutomappatura(r, usabile);
    if (pagina == CodiceDi(Pagina::T_ParOBD))
        return StatoParOBD(r, trovato, usabile);
    // Only ModiLight is left at this point, since the check at the top has turned the other pages
    // away.
    return StatoModiLight(r, trovato, usabile);
}

// ---- 61 DE ------------------------------------------------------------

// The handled PIDs of the default list that have a channel.
ElencoPIDT ElencoPIDPredefinito()
{
    // A pending database read is done first; without the rows no PID would count as handled and
    // the default list would come out empty.
    AssicuroTabellaPID();
    ElencoPIDT e;
    for (int pid = 1; pid <= PIDMassimo && e.usati() < VociElencoPID; ++pid) {
        const RecordPID& p = TabellaPID[std::size_t(pid)];
        if (p.Gestito != 0 && p.ReqDefault != 0 && p.CanaleOBD >= 0)
            e.aggiungo(std::uint8_t(pid));
    }
    return e;
}

void MemorizzoElenco(const Bytes& r)
{
    ElencoPIDLetti.azzero();
    ElencoPIDInUso.azzero();
    // At most 16, and no more than the reply carries.
    const int annunciati = ByteRisposta(r, 3);
    const int presenti = int(r.size()) - 3;
    // The smallest of the three limits wins: a reply of 6 bytes that announces 20 PIDs carries
    // only 3, taken from r[3] to r[5].
    const int n = std::max(0, std::min({annunciati, VociElencoPID, presenti}));
    for (int k = 1; k <= n; ++k) {
        ElencoPIDLetti.PID[std::size_t(k - 1)] = r[std::size_t(2 + k)];
        ElencoPIDInUso.PID[std::size_t(k - 1)] = r[std::size_t(2 + k)];
    }
    ElencoPIDLetti.Numero = std::int16_t(n);
    // Resumed before the comparison, so that a temporary list written by an earlier run is
    // recognised as well.
    RiprendoElencoSospeso();
    // The ECU still holds a temporary list of ours: the fitter's list is the
    // one it stands in for. One of special PIDs only that is not ours (left by
    // an earlier run) stands in for a list nobody knows: the default one then,
    // never an empty list the fitter did not choose.
    if (ElencoSospeso.attivo && StessiPID(ElencoPIDLetti, ElencoSospeso.temporaneo))
        ElencoPIDLetti = ElencoSospeso.delTecnico;
    else if (SoloSpeciali(ElencoPIDLetti))
        ElencoPIDLetti = ElencoPIDPredefinito();
    // Both lists leave here equal; StatoModiLight relies on that when it compares their counts.
    ElencoPIDInUso = ElencoPIDLetti;
}

Seguito RispostaDE(const Bytes& r)
{
    const int pagina = CodicePagina;
    const int codice = CodiceRichiesta;
    if (pagina == CodiceDi(Pagina::ModiLight) && codice == codiceobd::ModiLight) {
        MemorizzoElenco(r);
        // The mask is rebuilt from the list just stored, with bit c - 3 for the trim on channel c,
        // as in StatoModiLight.
        TrimInElenco = 0;
        for (int i = 0; i < ElencoPIDLetti.usati(); ++i)
            for (int c = 3; c <= 6; ++c)
                if (ElencoPIDLetti.PID[std::size_t(i)] == TabellaCanaliOBD[std::size_t(c)].PID) {
                    TrimInElenco = std::int16_t(TrimInElenco | (1 << (c - 3)));
                    break;
                }
        // With the trims of channels 3 to 6 all listed, nothing has to be added and the OBD
        // requests leave the cycle. Otherwise the status is asked under the same code, and
        // StatoModiLight adds the trims that are present but missing from the list.
        if (TrimInElenco == 0x0F) {
            Ciclica(0, RichiestaLettura(idlocale::Acquisizione));
            Ciclica(1, {});
            Ciclica(2, {});
            RiavvioCiclo();
            if (VisteOBD.correttori)
                VisteOBD.correttori->abilitoCorrettori();
            return FineSuPagina(Lista::Lettura, &VisteOBDT::correttori);
        }
        return DopoPausaP3([codice] { return Seguito::Invio(RichiestaLettura(idlocale::StatoOBD), codice); });
    }
    if (pagina == CodiceDi(Pagina::T_ParOBD) && (codice == codiceobd::ParIngresso || codice == codiceobd::ParTipo)) {
        MemorizzoElenco(r);
        // The same reply serves two courses: under ParTipo, after a communication write, the
        // status is read again; on entry the remaining reads of the list follow.
        if (codice == codiceobd::ParTipo)
            return DopoPausaP3([codice] {
                return Seguito::Invio(RichiestaLettura(idlocale::StatoOBD), codice, Parametri5Baud().Tempo_TP);
            });
        return DopoPausaP3([] {
            return Seguito::Prossima(Lista::Lettura, Seguito::Fine().poi([] {
                CursoreNormale();
                FineLista(Lista::Lettura);
                if (VisteOBD.parametri)
                    VisteOBD.parametri->abilito();
                AggiornoVideataParOBD();
            }));
        });
    }
    if (PaginaLive(pagina) && codice == codiceobd::LiveIngresso) {
        // The chart items are hidden while the channels present are unknown; StatoLive or
        // RispostaDF offers them again.
        if (VisteOBD.live)
            VisteOBD.live->configuroMenuGraficabili(false, true);
        MemorizzoElenco(r);
        return DopoPausaP3([] { return Seguito::Prossima(Lista::Lettura, FineSuPagina(Lista::Lettura, &VisteOBDT::live)); });
    }
    return Seguito::Nessuno();
}

// ---- 61 E0 ------------------------------------------------------------

Seguito RispostaE0(const Bytes& r)
{
    const int pagina = CodicePagina;
    const bool visInf = pagina == CodiceDi(Pagina::VisInf) && CodiceRichiesta == codiceobd::IdentificazioneLettura;
    const bool parOBD = pagina == CodiceDi(Pagina::T_ParOBD) && CodiceRichiesta == codiceobd::ParIngresso;
    if (!visInf && !parOBD)
        return Seguito::Nessuno();
    const std::uint8_t t = ByteRisposta(r, 3);
    const std::uint8_t o = ByteRisposta(r, 4);
    // Value and value as read are set together, so the page starts without an edit. The byte as
    // received is kept apart in TipoComOBDGrezzo, because the normalised type may differ from it.
    TipoComOBD.Valore = TipoComOBD.ValoreLetto = TipoComNormalizzato(t);
    TipoComOBDGrezzo = t;
    // Only 0, 1 and 17 are held as they come; an option of 5 is held as 0.
    OpzioneOBD.Valore = OpzioneOBD.ValoreLetto = o == 0 || o == 1 || o == 17 ? o : 0;
    // An option outside those shown goes back as the byte the ECU sent.
    RicordoGrezzo(OpzioneOBD, o, OpzioneOBD.Valore);
    return DopoPausaP3([visInf] {
        return Seguito::Prossima(Lista::Lettura, Seguito::Fine().poi([visInf] {
            CursoreNormale();
            FineLista(Lista::Lettura);
            if (visInf) {
                if (VisteOBD.identificazione)
                    VisteOBD.identificazione->abilito();
                return;
            }
            if (VisteOBD.parametri)
                VisteOBD.parametri->abilito();
            AggiornoVideataParOBD();
        }));
    });
}

// ---- 61 DF ------------------------------------------------------------

// Passes the special PIDs on; true when every PID of the list came with a value.
bool LeggoSpeciali(const Bytes& r)
{
    const int n = ElencoPIDInUso.usati();
    std::array<int, VociElencoPID> trovati{};
    bool completa = true;
    for (int k = 0; k < n; ++k) {
        const SlotOBD s = LeggoSlotOBD(r, k);
        trovati[std::size_t(k)] = s.pid;
        // Values are applied slot by slot, even if the list later proves incomplete; the callers
        // then wait for another 61 DF and apply them again.
        if (s.lunghezza > 0)
            LeggoParametriSpecialiOBD(s.pid, s.dati);
        else
            completa = false;
    }
    // Each requested PID must be among the slots, in whatever order, so a reply that still belongs
    // to another list does not count as complete. An empty list does count as complete.
    for (int i = 0; i < n && completa; ++i)
        completa = std::find(trovati.begin(), trovati.begin() + n, ElencoPIDInUso.PID[std::size_t(i)]) != trovati.begin() + n;
    return completa;
}

Seguito ValoriLive(const Bytes& r)
{
    const int n = ElencoPIDInUso.usati();
    // While BloccoOBD is set the slots are not decoded and the channels show the empty text.
    if (BloccoOBD) {
        SvuotoValori();
    } else {
        for (int k = 0; k < n; ++k) {
            const SlotOBD s = LeggoSlotOBD(r, k);
            // A slot without a value still names its PID, so the channel is blanked instead of
            // showing an old value.
            if (s.lunghezza > 0)
                ConvertoValorePID(s.pid, s.dati);
            else if (const int c = CanalePID(s.pid); c >= 0)
                TabellaCanaliOBD[std::size_t(c)].Valore = ValoreVuotoOBD;
        }
    }
    // The communication type follows the slots, which take 8 bytes each from byte 3: with two PIDs
    // it is byte 19, that is r[18]. A reply that ends earlier leaves the type as it was.
    const std::size_t posizione = 3 + 8 * std::size_t(n);
    if (r.size() >= posizione) {
        const std::uint8_t t = r[posizione - 1];
        if (t != TipoComTrovato) {
            TipoComTrovato = t;
            if (VisteOBD.live)
                VisteOBD.live->mostroComunicazioneTrovata(TestoComunicazioneTrovata(t));
            // The values decoded above are dropped again before the view shows them, as they do
            // not count under a type that is not usable.
            if (!ComunicazioneUsabile(t))
                SvuotoValori();
        }
    }
    if (VisteOBD.live)
        VisteOBD.live->visualizzoValori();
    RichiestaDCInCiclo = -1;
    return Seguito::Libero();
}

Seguito RispostaDF(const Bytes& r)
{
    const int pagina = CodicePagina;
    if (!PaginaLive(pagina) && pagina != CodiceDi(Pagina::T_TPS) && pagina != CodiceDi(Pagina::T_ParOBD))
        return Seguito::Nessuno();
    MostroConnessione();
    if (pagina == CodiceDi(Pagina::T_ParOBD)) {
        if (!LeggoSpeciali(r))
            return Seguito::Libero(); // 21 DF stays in the cycle
        Ciclica(0, {sid::TesterPresent});
        RiavvioCiclo();
        // The ECU gets back the list it had before the special PIDs.
        return Seguito::Invio(MessaggioElencoPID(ElencoPIDLetti), codiceobd::ParTipo);
    }
    if (pagina == CodiceDi(Pagina::T_TPS)) {
        // An incomplete reply changes no cycle entry, so 21 DF is asked again and the mapping
        // keeps waiting.
        if (LeggoSpeciali(r)) {
            Ciclica(2, {});
            RiavvioCiclo();
            PreparoElencoPIDDefault();
            if (VisteOBD.automappatura)
                VisteOBD.automappatura->fineFaseOBD();
        }
        return Seguito::Fine();
    }
    if (StatoOBD == FaseOBD::PIDSpeciali) {
        // The special values are read before the channel texts and the used channels are prepared,
        // because the O2 channels become present only when PID 0x13 or 0x1D is decoded.
        const bool letti = LeggoSpeciali(r);
        RichiestaDCInCiclo = -1;
        if (!letti)
            return Seguito::Libero();
        Ciclica(1, {});
        RiavvioCiclo();
        StatoOBD = FaseOBD::Ferma;
        CaricoTestiCanaliOBD();
        SegnoCanaliOBDUsati();
        if (VisteOBD.live) {
            VisteOBD.live->configuroMenuVisualizzabili();
            VisteOBD.live->configuroMenuGraficabili(true, true);
        }
        PreparoElencoPIDRichiesti(0);
        // The send tick stays held until the list's acknowledgement, however
        // this reply found it.
        return Seguito::Fermo().poi([elenco = MessaggioElencoPID(ElencoPIDInUso)] {
            EseguoSeguito(Seguito::Invio(elenco, codiceobd::LiveCanali));
        });
    }
    if (StatoOBD == FaseOBD::Valori)
        return ValoriLive(r);
    // Values that arrive in another phase, such as while a status is awaited, are not decoded.
    RichiestaDCInCiclo = -1;
    return Seguito::Libero();
}

// ---- 7B DE, 7B E0 -----------------------------------------------------

Seguito ChiusuraParOBD()
{
    // Shared by the acknowledgements of the list write and of the communication write on exit. The
    // next write goes out first, and the page closes only when the write list has come to its end.
    return Seguito::Prossima(Lista::Scrittura, Seguito::Fine().poi([] {
        CursoreNormale();
        FineLista(Lista::Scrittura);
        if (VisteOBD.parametri) {
            VisteOBD.parametri->abilito();
            VisteOBD.parametri->chiudo(StatoProceduraGuidata.ProceduraGuidata);
        }
    }));
}

void ScelgoCanaliAccettata()
{
    // Runs on the acknowledgement of the fitter's choice, so a write that is never acknowledged
    // leaves the displayed channels and ElencoPIDInUso as they were.
    int scelti = 0;
    for (auto& k : TabellaCanaliOBD) {
        k.Visualizzato = k.Selezionato;
        // The comparison adds exactly 1 per chosen channel, whatever non-zero value the flag
        // holds.
        scelti += k.Selezionato != 0;
    }
    NumeroCanaliOBDUsati = std::int16_t(scelti);
    ElencoPIDInUso = ElencoPIDNuovo;
}

Seguito ScritturaDE()
{
    const int pagina = CodicePagina;
    const int codice = CodiceRichiesta;
    VistaOBDLive* v = VisteOBD.live;
    if (PaginaLive(pagina) && codice == codiceobd::LiveSpeciali) {
        // This phase makes RispostaDF take the next values as scales and sensor positions, not as
        // channel values.
        StatoOBD = FaseOBD::PIDSpeciali;
        RichiestaDCInCiclo = -1;
        Ciclica(1, RichiestaLettura(idlocale::ValoriPIDOBD));
        // Emptied first so that an old request does not stay in the cycle; AggiuntaAlpha fills the
        // entry again when the button is down.
        Ciclica(2, {});
        AggiuntaAlpha();
        return FineSuPagina(Lista::Lettura, &VisteOBDT::live);
    }
    if (PaginaLive(pagina) && (codice == codiceobd::LiveCanali || codice == codiceobd::LiveScelta)) {
        // The choice has to be taken over before disegnoPannello, which lays the panel out for the
        // channels in use.
        if (codice == codiceobd::LiveScelta) {
            AttivoRichiestaOBD(false);
            ScelgoCanaliAccettata();
        }
        if (v) {
            v->disegnoPannello();
            if (codice == codiceobd::LiveScelta)
                v->configuroMenuGraficabili(true, true);
        }
        Ciclica(1, RichiestaLettura(idlocale::ValoriPIDOBD));
        AggiuntaAlpha();
        StatoOBD = FaseOBD::Valori;
        RichiestaDCInCiclo = -1;
        AttivoRichiestaOBD(false);
        if (v)
            v->abilitoPannello(true);
        return FineSuPagina(Lista::Scrittura, &VisteOBDT::live);
    }
    if (pagina == CodiceDi(Pagina::T_TPS) && codice == codiceobd::Automappatura) {
        Ciclica(2, RichiestaLettura(idlocale::ValoriPIDOBD));
        return FineSuPagina(Lista::Lettura, &VisteOBDT::automappatura);
    }
    if (pagina == CodiceDi(Pagina::ModiLight) && codice == codiceobd::ModiLight) {
        if (VisteOBD.correttori)
            VisteOBD.correttori->abilitoCorrettori();
        return FineSuPagina(Lista::Scrittura, &VisteOBDT::correttori);
    }
    if (pagina == CodiceDi(Pagina::T_ParOBD) && codice == codiceobd::ParSpeciali) {
        // 21 DF takes the place of entry 0 until LeggoSpeciali has found every requested value;
        // RispostaDF then puts TesterPresent back.
        Ciclica(0, RichiestaLettura(idlocale::ValoriPIDOBD));
        return FineSuPagina(Lista::Lettura, &VisteOBDT::parametri);
    }
    if (pagina == CodiceDi(Pagina::T_ParOBD) && codice == codiceobd::ParTipo) {
        ElencoPIDInUso.PID = ElencoPIDLetti.PID;
        AggiornoVideataParOBD();
        CursoreNormale();
        return Seguito::Fine().poi([] {
            if (VisteOBD.parametri) {
                VisteOBD.parametri->abilitoParametri(true);
                VisteOBD.parametri->abilito();
            }
        });
    }
    if (pagina == CodiceDi(Pagina::T_ParOBD) && codice == codiceobd::ParUscita)
        return ChiusuraParOBD();
    return Seguito::Nessuno();
}

Seguito ScritturaE0()
{
    const int pagina = CodicePagina;
    const int codice = CodiceRichiesta;
    if (pagina == CodiceDi(Pagina::VisInf)) {
        if (codice != codiceobd::IdentificazioneUscita && codice != codiceobd::IdentificazioneAnnullo)
            return Seguito::Libero(); // the cyclic switch-off write
        return Seguito::Prossima(Lista::Scrittura, Seguito::Fine().poi([codice] {
            CursoreNormale();
            FineLista(Lista::Scrittura);
            if (VisteOBD.identificazione) {
                VisteOBD.identificazione->abilito();
                // Both codes enable the page again, but only the exit code closes it.
                if (codice == codiceobd::IdentificazioneUscita)
                    VisteOBD.identificazione->chiudo();
            }
        }));
    }
    // After the new type is written, and any other pending write is done, the PID list is read
    // again; RispostaDE meets it under ParTipo and goes on to the status.
    if (pagina == CodiceDi(Pagina::T_ParOBD) && codice == codiceobd::ParTipo)
        return Seguito::Prossima(Lista::Scrittura, Seguito::InvioStesso(RichiestaLettura(idlocale::ElencoPIDOBD),
                                                                     Parametri5Baud().Tempo_TP));
    if (pagina == CodiceDi(Pagina::T_ParOBD) && codice == codiceobd::ParUscita)
        return ChiusuraParOBD();
    return Seguito::Nessuno();
}

// A run-time error: the code as found, the time-out re-armed at 200 ms.
template <typename F>
Seguito ConRecupero(F&& gestore)
{
    // Taken before the handler runs, since the handler may change the code before it throws. Steps
    // deferred to a later moment run outside this try block, which is why DopoPausaP3 has its own.
    const int codiceArrivo = CodiceRichiesta;
    try {
        return gestore();
    } catch (const std::exception&) {
        return Seguito::Recupero(codiceArrivo);
    }
}

} // namespace

QString TestoComunicazioneImpostata(int tipo)
{
    // The text key uses the list index, not the type: type 16 has index 1 and reads COMUNICOBD.1.
    // A type outside 0, 15 and 16 gives an empty text.
    const int n = IndiceComunicazioneImpostata(tipo);
    return n < 0 ? QString() : LeggoTestoLingua(QStringLiteral("TIPOCOMOBD"), QStringLiteral("COMUNICOBD.%1").arg(n));
}

QString TestoComunicazioneTrovata(int tipo)
{
    // Here the type itself is the key; one without a text is shown as its number, so 12 appears as
    // "12".
    if ((tipo >= 0 && tipo <= 9) || tipo == 15 || tipo == 16)
        return LeggoTestoLingua(QStringLiteral("TIPOCOMOBD"), QStringLiteral("COMUNICTROVATA.%1").arg(tipo));
    return QString::number(tipo);
}

int IndiceComunicazioneImpostata(int tipo) { return tipo == 0 ? 0 : tipo == 16 ? 1 : tipo == 15 ? 2 : -1; }

void ApplicoBitmapSupporto(const Bytes& r)
{
    // Comes first because it resets the channels and fills Supportato, on which the presence flags
    // below depend.
    LeggoPIDSupportati(r);
    struct Pressione {
        std::uint8_t pid;
        double fattore;
        const char* formato;
    };
    // Channel 7 is shared by four PIDs, and the first supported one in this order takes it, with
    // factor and format set together. If only 0x0A is supported, a data byte of 100 becomes 3.0 *
    // 100 = 300.
    constexpr Pressione scelte[] = {{0x59, 10.0, "#0"}, {0x23, 10.0, "#0"}, {0x22, 0.079, "#0.0"}, {0x0A, 3.0, "#0"}};
    auto& c7 = TabellaCanaliOBD[7];
    c7.Presente = 0;
    for (const auto& s : scelte)
        if (PIDSupportato(s.pid)) {
            c7.PID = s.pid;
            FattorePressioneCarburante = s.fattore;
            c7.Formato = QString::fromLatin1(s.formato);
            c7.Presente = -1;
            break;
        }
    for (int c = 0; c < NumeroCanaliOBD; ++c) {
        auto& k = TabellaCanaliOBD[std::size_t(c)];
        if (c == 7)
            continue;
        // Channels 13 to 24 belong to the O2 sensors. They stay absent and without a PID until
        // PosizioniSensoriO2 places them.
        if (c >= 13 && c <= 24) {
            k.Presente = 0;
            k.PID = 0;
        } else {
            k.Presente = PIDSupportato(k.PID) ? -1 : 0;
        }
    }
}

bool PIDSpecialeSupportato()
{
    return PIDSupportato(0x4F) || PIDSupportato(0x50) || PIDSupportato(0x13) || PIDSupportato(0x1D);
}

void PreparoElencoPIDSpeciali()
{
    ElencoPIDInUso.azzero();
    if (PIDSupportato(0x4F))
        ElencoPIDInUso.aggiungo(0x4F);
    if (PIDSupportato(0x50))
        ElencoPIDInUso.aggiungo(0x50);
    // One PID is enough for the sensor positions, and 0x13 has precedence when both are supported.
    if (PIDSupportato(0x13))
        ElencoPIDInUso.aggiungo(0x13);
    else if (PIDSupportato(0x1D))
        ElencoPIDInUso.aggiungo(0x1D);
}

SlotOBD LeggoSlotOBD(const Bytes& r, int k)
{
    SlotOBD s;
    // A slot is 8 bytes: L, the PID, then up to 6 data bytes. Slot 1 starts at byte 11, so L is
    // r[10], the PID r[11] and the data begin at r[12].
    const std::size_t inizio = 3 + 8 * std::size_t(k); // 1-based position of L
    if (r.size() < inizio)
        return s;
    const int l = r[inizio - 1];
    s.pid = r.size() > inizio ? r[inizio] : 0;
    if (l < 2)
        return s; // no value: L 0, and L 1 that cannot hold its own PID byte
    s.lunghezza = l;
    // L counts two bytes besides the data, so L 3 means one data byte. The limit of 6 keeps a
    // larger L from reading into the next slot, and a reply that ends early gives fewer bytes than
    // L says.
    const std::size_t n = std::min<std::size_t>(std::size_t(l - 2), 6);
    for (std::size_t i = 0; i < n && inizio + 1 + i < r.size(); ++i)
        s.dati.push_back(r[inizio + 1 + i]);
    return s;
}

Seguito GestiscoRispostaOBD(const Bytes& r)
{
    return ConRecupero([&] {
        // The identifier is read inside the lambda, so a std::exception raised by reading it also
        // ends in Recupero.
        switch (ByteRisposta(r, 2)) {
        case idlocale::StatoOBD:
            return RispostaDC(r);
        case idlocale::ElencoPIDOBD:
            return RispostaDE(r);
        case idlocale::ValoriPIDOBD:
            return RispostaDF(r);
        case idlocale::ComunicazioneOBD:
            return RispostaE0(r);
        default:
            return Seguito::Nessuno();
        }
    });
}

Seguito GestiscoRispostaScritturaOBD(const Bytes& r)
{
    return ConRecupero([&] {
        switch (ByteRisposta(r, 2)) {
        case idlocale::ElencoPIDOBD:
            // An acknowledgement under code -1 belongs to no single request and does not tell
            // which list was written, so the pair stays open. Other codes that are not temporary
            // mean a real list is in the ECU.
            if (CodiceRichiesta != -1 && !CodiceTemporaneo(CodiceRichiesta))
                ChiudoElencoSospeso();
            return ScritturaDE();
        case idlocale::ComunicazioneOBD:
            return ScritturaE0();
        default:
            return Seguito::Nessuno();
        }
    });
}

void RegistroGestoriOBD()
{
    CreoTimerRichiestaOBD();
    // RispostaPositiva gives the service id of the reply, 0x61 for a read (0x21) and 0x7B for a
    // write (0x3B). Status and values are only read, so they have no write handler.
    for (std::uint8_t lid : {idlocale::StatoOBD, idlocale::ElencoPIDOBD, idlocale::ValoriPIDOBD, idlocale::ComunicazioneOBD})
        RegistroRisposte.registro(RispostaPositiva(sid::ReadDataByLocalIdentifier), lid, GestiscoRispostaOBD);
    for (std::uint8_t lid : {idlocale::ElencoPIDOBD, idlocale::ComunicazioneOBD})
        RegistroRisposte.registro(RispostaPositiva(sid::WriteDataByLocalIdentifier), lid, GestiscoRispostaScritturaOBD);
}

} // namespace gasecu
