/*
 * Drives the OBD parameters page: on entry it queues reads of the communication type, the PID list
 * and the OBD status, and on exit it writes values back to the control unit. The shared variables
 * for type, option and PID lists hold the working state, and VideataParOBD mirrors them for the
 * view. Choices made on the page update them, and the exit path decides between saving, restoring
 * the read values and staying. The view pointer can be null, so logic and lists work without it
 * and each use is guarded.
 */
#include "obd/settings_page.h"

#include "link/frames.h"
#include "link/scheduler.h"
#include "link/wire.h"
#include "mapfiles/map_image.h"
#include "obd/channels.h"
#include "obd/obd_settings.h"
#include "obd/ports.h"
#include "obd/replies.h"
#include "params/write_queue.h"
#include "shell/editions.h"
#include "shell/menu_state.h"
#include "shell/host.h"
#include "shell/language.h"
#include "shell/navigation.h"

namespace gasecu {

namespace {
QString TestoPagina(const QString& chiave) { return LeggoTestoLingua(QStringLiteral("T_ParOBD"), chiave); }
QString TestoSegnalazioni(const QString& chiave) { return LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), chiave); }

// Precondition: c is a valid row of the channel table. The cast would turn a negative index into a
// huge one.
QString NomeCanaleOBD(int c) { return TabellaCanaliOBD[std::size_t(c)].Nome.trimmed(); }

QString TestoPID(std::uint8_t pid)
{
    const int c = CanalePID(pid);
    if (c >= 0)
        return NomeCanaleOBD(c);
    // Eight consecutive PIDs fall on rows 13 to 20 when no channel currently claims them: 0x16
    // gives 13 + 0x16 - 0x14 = 15.
    if (pid >= 0x14 && pid <= 0x1B)
        return NomeCanaleOBD(13 + pid - 0x14);
    if (pid == 0x0A || pid == 0x22 || pid == 0x23 || pid == 0x59)
        return NomeCanaleOBD(7);
    // Padded to two digits, so 0x5 reads "05 Hex". Upper-casing comes before the suffix is joined,
    // which keeps "Hex" in mixed case.
    return QString::number(pid, 16).rightJustified(2, QLatin1Char('0')).toUpper() + QStringLiteral(" Hex");
}
} // namespace

void AvvioParOBD()
{
    CodicePagina = CodiceDi(Pagina::T_ParOBD);
    CaricoTestiCanaliOBD();
    // Forward and back count from this saved step, so pressing forward again after a refused exit
    // does not advance twice.
    PassoIngressoParOBD = StatoProceduraGuidata.PassoCorrente;
    DefaultApplicato = false;
    TipoComOBD.Valore = TipoComOBD.ValoreLetto = 0;
    TipoComTrovato = 0;
    ImpostoListaCiclica({CreoTrama({sid::TesterPresent})}, TipoRichiesta::InterrogazioneLenta);
    AzzeroLista(Lista::Lettura);
    CodaRichieste letture(Lista::Lettura);
    for (const Bytes& m : {RichiestaLettura(idlocale::ComunicazioneOBD), RichiestaLettura(idlocale::ElencoPIDOBD), RichiestaLettura(idlocale::StatoOBD)})
        letture.metto(m, codiceobd::ParIngresso);
    letture.chiudo();
    PosizionoLista(Lista::Lettura, 0);
    SvuotoLista();
    LeggoParametriOBDMappa(PercorsoImmagineMappa());
    AvvioLista(Lista::Lettura);
    // The first read goes as the page's one-shot request; the list goes on from it.
}

// Splits the read list in two: the texts show every nonzero PID, while ElencoPIDInUso receives
// only the supported ones. The texts can therefore outnumber the list in use, and their positions
// need not match.
void RiempioElencoPIDRichiesti()
{
    ElencoPIDInUso.azzero();
    VideataParOBD.pidRichiesti.clear();
    for (int i = 0; i < ElencoPIDLetti.usati(); ++i) {
        const std::uint8_t pid = ElencoPIDLetti.PID[std::size_t(i)];
        if (pid == 0)
            continue;
        QString testo = TestoPID(pid);
        if (PIDSupportato(pid))
            ElencoPIDInUso.aggiungo(pid);
        else
            testo += QStringLiteral(" (") + TestoPagina(QStringLiteral("NONDISPONIBILE.CAPTION")) + QLatin1Char(')');
        VideataParOBD.pidRichiesti << testo;
    }
}

// Builds the proposal in ascending PID order from rows that are supported, flagged as default and
// tied to a channel, stopping when the list is full. It stays separate from the list in use until
// ApplicoElencoDefault copies it.
void RiempioElencoPIDDefault()
{
    ElencoPIDNuovo.azzero();
    VideataParOBD.pidDefault.clear();
    for (int pid = 1; pid <= PIDMassimo && ElencoPIDNuovo.Numero < VociElencoPID; ++pid) {
        const auto& r = TabellaPID[std::size_t(pid)];
        if (r.Supportato != 0 && r.ReqDefault != 0 && r.CanaleOBD >= 0) {
            ElencoPIDNuovo.aggiungo(std::uint8_t(pid));
            VideataParOBD.pidDefault << NomeCanaleOBD(r.CanaleOBD);
        }
    }
}

void AggiornoVideataParOBD()
{
    auto& v = VideataParOBD;
    v.indiceTipo = IndiceComunicazioneImpostata(int(TipoComOBD.Valore));
    // The names must be loaded before the two lists, which copy them into their texts.
    CaricoTestiCanaliOBD();
    RiempioElencoPIDRichiesti();
    RiempioElencoPIDDefault();
    v.parametriAbilitati = true;
    v.elenchiAbilitati = TipoComOBD.Valore != 0 && TipoComTrovato >= 1 && TipoComTrovato <= 9;
    v.m6Spuntato = OpzioneOBD.Valore != 0;
    v.quandoVisibile = v.m6Spuntato;
    // -1 means no choice while the option is off; 17 selects entry 0 and any other nonzero value
    // entry 1.
    v.quandoAbil = !v.m6Spuntato ? -1 : OpzioneOBD.Valore == 17 ? 0 : 1;
    v.m6Abilitato = TipoComOBD.Valore != 0;
    if (VisteOBD.parametri)
        VisteOBD.parametri->aggiorno();
}

void SceltaTipoComOBD(int indice)
{
    // Inverse of IndiceComunicazioneImpostata; an index of -1 also ends up as type 0.
    TipoComOBD.Valore = indice == 1 ? 16 : indice == 2 ? 15 : 0;
    ImpostoVoceCiclica(0, CreoTrama({sid::TesterPresent}));
    RiavvioCiclo();
    if (VistaParOBD* v = VisteOBD.parametri) {
        v->abilitoTipo(false);
        v->scrivoSegnalazione(TestoPagina(QStringLiteral("SEGNALAZIONE.0")));
    }
    MandoTipoComOBD(Valori::Correnti, 0, codiceobd::ParTipo, Invio::Avvio);
}

void ApplicoElencoDefault()
{
    // List and texts are replaced together so that they keep describing the same PIDs. The flag
    // makes the exit ask about saving even if no other change is found.
    ElencoPIDInUso = ElencoPIDNuovo;
    VideataParOBD.pidRichiesti = VideataParOBD.pidDefault;
    DefaultApplicato = true;
}

void ImpostoMemory6(bool spuntato)
{
    // Ticking always starts from 1; only SceltaQuandoAbil can set 17.
    OpzioneOBD.Valore = spuntato ? 1 : 0;
    VideataParOBD.m6Spuntato = spuntato;
    VideataParOBD.quandoVisibile = spuntato;
    VideataParOBD.quandoAbil = spuntato ? 1 : -1;
}

void SceltaQuandoAbil(int n)
{
    OpzioneOBD.Valore = n == 0 ? 17 : 1;
    VideataParOBD.quandoAbil = n == 0 ? 0 : 1;
}

// The option is checked first, so when both values are wrong only the option is reported.
EsitoControlloOBD ControlloDati_EOBD()
{
    const double o = OpzioneOBD.Valore;
    if (o != 0 && o != 1 && o != 17)
        return EsitoControlloOBD::OpzioneNonValida;
    const double t = TipoComOBD.Valore;
    return t == 0 || t == 15 || t == 16 ? EsitoControlloOBD::Valido : EsitoControlloOBD::TipoNonValido;
}

void AggiungoPID01()
{
    // In these cases the read list goes back whole, including PIDs that the support filter
    // dropped. This must precede the addition of 0x01, which the rebuild would otherwise erase.
    if (TipoComOBD.Valore == 0 || TipoComTrovato == 0 || TipoComTrovato == 15 || TipoComTrovato == 16) {
        ElencoPIDInUso.azzero();
        for (int i = 0; i < ElencoPIDLetti.usati(); ++i)
            ElencoPIDInUso.aggiungo(ElencoPIDLetti.PID[std::size_t(i)]);
    }
    // With at most 15 entries used, the addition brings the list to 16 at most; a fuller list is
    // left as it is.
    if (OpzioneOBD.Valore != 0 && !ElencoPIDInUso.contiene(0x01) && ElencoPIDInUso.usati() <= 15)
        ElencoPIDInUso.aggiungo(0x01);
}

bool StatoTAria()
{
    if (TipoComOBD.Valore == 0 || TipoComTrovato < 1 || TipoComTrovato > 9 || (FlagOBDFile & 2))
        return false;
    const std::uint8_t aria = TabellaCanaliOBD[11].PID;
    // Scans all slots, so zeros are skipped: an empty slot must not match a channel whose PID is
    // 0.
    for (std::uint8_t p : ElencoPIDInUso.PID)
        if (p != 0 && p == aria)
            return true;
    return false;
}

// Returns Chiusa without a link, Resta when a check or the user stops the exit, and Scritture once
// the writes are queued. The optional controllo is filled only when there are changes to check.
EsitoUscitaOBD EsciParOBD(EsitoControlloOBD* controllo)
{
    if (!CollegamentoAttivo()) {
        StatoProceduraGuidata.ProceduraGuidata = false;
        if (VisteOBD.parametri)
            VisteOBD.parametri->chiudo(false);
        return EsitoUscitaOBD::Chiusa;
    }
    // Stays true when nothing changed or the answer is No, so the values read on entry are sent
    // back.
    bool ripristino = true;
    if (ControlloModificheParOBD() || DefaultApplicato) {
        const EsitoControlloOBD c = ControlloDati_EOBD();
        if (controllo)
            *controllo = c;
        if (c != EsitoControlloOBD::Valido)
            return EsitoUscitaOBD::Resta;
        const int sensori = int(ConfigurazioneSensoriOBD().Valore);
        // Bits 0 and 6 set with bit 3 clear need a nonzero type: 65 (64 + 1) is stopped here, 73
        // (64 + 8 + 1) passes.
        if ((sensori & 1) && !(sensori & 8) && (sensori & 64) && TipoComOBD.Valore == 0) {
            if (VisteOBD.parametri)
                VisteOBD.parametri->scrivoSegnalazione(TestoPagina(QStringLiteral("SEGNALAZIONE.1")));
            return EsitoUscitaOBD::Resta;
        }
        bool offerta = StatoTAria();
        const QString titolo = TestoSegnalazioni(QStringLiteral("TITOLO_1"));
        int risposta;
        // This edition asks twice: No to the second question still saves, but without the offer,
        // and anything other than Yes or No cancels the whole exit. Otherwise a single message
        // covers both, and Yes accepts the offer too.
        if (FlagEdizione.RVM) {
            risposta = MostroMessaggio(TestoSegnalazioni(QStringLiteral("SEGNALAZIONE_55")), stile::SiNoAnnulla | stile::Domanda, titolo);
            if (risposta == EsitoSi && offerta) {
                const int seconda = MostroMessaggio(TestoSegnalazioni(QStringLiteral("SEGNALAZIONE_94")), stile::SiNoAnnulla | stile::Domanda, titolo);
                if (seconda == EsitoNo)
                    offerta = false;
                else if (seconda != EsitoSi)
                    risposta = EsitoAnnulla;
            }
        } else {
            risposta = MostroMessaggio(TestoSegnalazioni(offerta ? QStringLiteral("SEGNALAZIONE_92") : QStringLiteral("SEGNALAZIONE_55")),
                                       stile::SiNoAnnulla | stile::Domanda, titolo);
        }
        if (risposta == EsitoSi) {
            // Must run before the save and the writes below, so that both see the completed list.
            AggiungoPID01();
            if (StatoMenu.OpzioneCorrente >= 0 && StatoMenu.OpzioneCorrente < int(StatoMenu.PagineModificate.size()))
                StatoMenu.PagineModificate[std::size_t(StatoMenu.OpzioneCorrente)] = true;
            // a request in flight does not time out over the save
            InAttesaEsterna([offerta] { SalvoParametriOBDMappa(PercorsoImmagineMappa(), offerta); });
            ripristino = false;
        } else if (risposta != EsitoNo) {
            return EsitoUscitaOBD::Resta;
        }
    }
    const Valori valori = ripristino ? Valori::Letti : Valori::Correnti;
    // The type is only queued; the PID list call behind it starts the sending, so both leave in
    // this order.
    MandoTipoComOBD(valori, 0, codiceobd::ParUscita, Invio::SoloCoda);
    MandoElencoPIDOBD(valori, 1, codiceobd::ParUscita, Invio::Avvio);
    return EsitoUscitaOBD::Scritture;
}

EsitoUscitaOBD AvantiParOBD(EsitoControlloOBD* controllo)
{
    StatoProceduraGuidata.AvantiGuidato = true;
    StatoProceduraGuidata.PassoCorrente = PassoIngressoParOBD + 1;
    return EsciParOBD(controllo);
}

void IndietroParOBD()
{
    StatoProceduraGuidata.AvantiGuidato = false;
    StatoProceduraGuidata.PassoCorrente = PassoIngressoParOBD - 1;
    // Going back asks nothing and queues no writes, unlike the forward exit.
    if (VisteOBD.parametri)
        VisteOBD.parametri->chiudo(StatoProceduraGuidata.ProceduraGuidata);
}

bool EsciGuidataParOBD()
{
    if (MostroMessaggio(TestoSegnalazioni(QStringLiteral("SEGNALAZIONE_54")), stile::SiNo | stile::Domanda, TestoSegnalazioni(QStringLiteral("TITOLO_1")))
        != EsitoSi)
        return false;
    StatoProceduraGuidata.ProceduraGuidata = false;
    if (VisteOBD.parametri)
        VisteOBD.parametri->chiudo(false);
    return true;
}

// Empties the lists even without a view, then unlocks the page with its parameters disabled. A
// refusal also disables the Memory6 controls. If the failed request belonged to the exit writes,
// guided mode ends and the page closes, as the exit was already under way.
void RecuperoParOBD(int codice, bool rifiuto)
{
    ElencoPIDLetti.azzero();
    ElencoPIDInUso.azzero();
    ElencoPIDNuovo.azzero();
    VistaParOBD* v = VisteOBD.parametri;
    if (v) {
        v->abilitoParametri(false);
        if (rifiuto)
            v->abilitoMemory6(false);
        v->abilito();
    }
    if (codice == codiceobd::ParUscita) {
        StatoProceduraGuidata.ProceduraGuidata = false;
        if (v)
            v->chiudo(false);
    }
}

} // namespace gasecu
