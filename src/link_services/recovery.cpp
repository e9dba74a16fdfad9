#include "link_services/recovery.h"

#include "ident/configuration.h"
#include "ident/identification.h"
#include "link/frames.h"
#include "link/scheduler.h"
#include "link/status.h"
#include "link/wire.h"
#include "shell/language.h"
#include "shell/navigation.h"

#include <algorithm>
#include <optional>

namespace gasecu {

using Campo = FinestraPrincipale::Campo;

void RegistroRecuperiT::registro(Pagina pagina, RecuperoPagina* recupero)
{
    rimuovo(pagina);
    voci_.push_back({pagina, recupero});
}

void RegistroRecuperiT::rimuovo(Pagina pagina)
{
    voci_.erase(std::remove_if(voci_.begin(), voci_.end(), [&](const Voce& v) { return v.pagina == pagina; }),
                voci_.end());
}

void RegistroRecuperiT::rimuovo(RecuperoPagina* recupero)
{
    voci_.erase(std::remove_if(voci_.begin(), voci_.end(), [&](const Voce& v) { return v.recupero == recupero; }),
                voci_.end());
}

RecuperoPagina* RegistroRecuperiT::per(Pagina pagina) const
{
    for (const Voce& v : voci_)
        if (v.pagina == pagina)
            return v.recupero;
    return nullptr;
}

RecuperoPagina* RegistroRecuperiT::perCodice(int codicePagina) const
{
    for (const Voce& v : voci_)
        if (CodiceDi(v.pagina) == codicePagina)
            return v.recupero;
    return nullptr;
}

void RegistroRecuperiT::azzero() { voci_.clear(); }

void SvuotoCodaScrittura()
{
    SvuotoLista(Lista::Scrittura);
}

Seguito ResettoCentralina(int codice)
{
    // the send tick stays held until the ECU is back
    return Seguito::Fermo().poi(Seguito::Invio({sid::EcuReset, opzione::ResetAccensione}, codice));
}

void RipristinoCicloVivo(bool alpha)
{
    ImpostoVoceCiclica(1, alpha ? CreoTrama(RichiestaLettura(idlocale::Alpha, {0x70, 0x09, 0x04})) : Bytes{});
    ImpostoVoceCiclica(2, {});
    RiavvioCiclo();
}

QString TestoIdentificazione()
{
    const auto& id = IdentificazioneCentralina;
    const QString& tipo = ConfigurazioneCentralina.TipoCentralina;
    QString riga;
    if (!tipo.trimmed().isEmpty())
        riga = tipo + QStringLiteral(" : ");
    riga += id.CodiceCentralina.trimmed();
    if (!id.CodiceSoftware.trimmed().isEmpty())
        riga += QStringLiteral(" - ") + id.CodiceSoftware.trimmed();
    return riga;
}

void RipristinoSegnalazione1()
{
    FineRifiuto();
    ScrivoStato(Campo::Segnalazione1, TestoIdentificazione());
}

namespace {
// A page's failure never stops the recovery's next step.
template <typename F>
void passo(F&& f)
{
    try {
        f();
    } catch (...) {
    }
}
} // namespace

namespace recupero {


RecuperoPagina* pagina(Pagina p) { return RegistroRecuperi.per(p); }

void abilito(Pagina form)
{
    passo([&] {
        if (auto* p = pagina(form))
            p->abilito(true);
    });
}

bool dopoTimeout(Pagina form, int codice)
{
    bool calibrazione = false;
    passo([&] {
        if (auto* p = pagina(form))
            calibrazione = p->dopoTimeout(codice);
    });
    return calibrazione;
}

bool dopoRifiuto(Pagina form, int codice, bool senzaReset)
{
    bool calibrazione = false;
    passo([&] {
        if (auto* p = pagina(form))
            calibrazione = p->dopoRifiuto(codice, senzaReset);
    });
    return calibrazione;
}

void chiudo(Pagina form)
{
    passo([&] { ChiudoPagina(form, false); });
}

// A lost leaving request ends the guided set-up: the home page comes back.
void chiudoFineGuidata(Pagina form)
{
    StatoProceduraGuidata.ProceduraGuidata = false;
    chiudo(form);
}

void annulloCommutatore()
{
    passo([] {
        if (auto* p = Porta<PortaCollegamento>::attiva())
            p->annulloComandoCommutatore();
    });
}

void statoRosso()
{
    ColoroStato(Campo::Segnalazione, ColoreRosso);
    ScrivoStatoNellaLingua(Campo::Segnalazione,
                           [] { return LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("SEGNALAZIONE_7")); });
}

bool tra(int c, int da, int a) { return c >= da && c <= a; }

// The live page and its two dialogs: the dialog enabled, the live page clears
// its alpha box, restores its cycle and stops the OBD requests.
Seguito recuperoVivo(Pagina form, bool rosso)
{
    abilito(form);
    dopoTimeout(Pagina::VisualDati, CodiceRichiesta);
    annulloCommutatore();
    if (rosso)
        statoRosso();
    return Seguito::Fine();
}

// The calibration pages whose exits follow the guided set-up.
void recuperoTaratura(Pagina form, int c)
{
    abilito(form);
    SvuotoCodaScrittura();
    dopoTimeout(form, c);
}

} // namespace recupero

namespace {
std::vector<RigaTimeout>& righeTimeout()
{
    static std::vector<RigaTimeout> v;
    return v;
}
std::vector<RigaRifiuto>& righeRifiuto()
{
    static std::vector<RigaRifiuto> v;
    return v;
}
} // namespace

RigaRifiuto RifiutoDellaPagina(Pagina p, EsitoRifiuto (*azione)(int, bool), int codicePagina)
{
    const RigaPagina& r = RigaDi(p);
    return {r.codiceDa, r.codiceA, codicePagina, azione};
}

void RegistroRecuperoPagine(std::span<const RigaTimeout> timeout, std::span<const RigaRifiuto> rifiuti)
{
    auto& t = righeTimeout();
    for (const RigaTimeout& r : timeout) {
        std::erase_if(t, [&](const RigaTimeout& x) { return x.pagina == r.pagina; });
        t.push_back(r);
    }
    auto& f = righeRifiuto();
    for (const RigaRifiuto& r : rifiuti) {
        const bool gia = std::any_of(f.begin(), f.end(), [&](const RigaRifiuto& x) {
            return x.da == r.da && x.a == r.a && x.codicePagina == r.codicePagina && x.azione == r.azione;
        });
        if (!gia)
            f.push_back(r);
    }
}

void AzzeroRecuperoPagine()
{
    righeTimeout().clear();
    righeRifiuto().clear();
}

namespace {
// A page of the tuning function edits the ECU itself: with the link down an
// edit would reach nobody and the re-read would put the old value back.
bool PaginaDiTaratura(int codicePagina)
{
    for (const RigaPagina& r : TabellaPagine())
        if (CodiceDi(r.pagina) == codicePagina)
            return r.opzioneTaratura >= 0;
    return false;
}

// The writes that start or end something on the ECU (a calibration mode, the
// injectors' mask, a memory write, a counter reset, an erase, the tester's
// code and date) belong to the run that sent them, never to a later link.
bool ComandoDelProcedimento(std::uint8_t idLocale)
{
    switch (idLocale) {
    case idlocale::CodiceTester:
    case idlocale::DataProgrammazione:
    case idlocale::AzzeroContatore2:
    case idlocale::AzzeroContatore1:
    case idlocale::CancelloAutoadattivita:
    case idlocale::ScritturaMemoria:
    case idlocale::MascheraIniettori:
    case idlocale::ModoCalibrazione:
        return true;
    default:
        return false;
    }
}

// The write of a tuning page's values that the ECU never answered: the
// fitter's edit it carries would be lost to the re-read that follows the new
// link, so it goes out again, as it was, before the page's reads. Not when
// the page's own recovery gave up its writes (a calibration's), closed the
// page, or a process of its own runs. A page whose row empties the queue for
// its calibrations still keeps a write of values alone, with the rest of its
// queue (the mode command it starts with included).
struct ScritturaPersa {
    RichiestaSingolaT richiesta;
    int pagina = -1;
    int voceCoda = -1; // the write queue's entry it was, -1 none
    std::optional<ListaRichieste> coda; // the queue as it stood, for a write of values alone

    static ScritturaPersa prima()
    {
        ScritturaPersa s;
        s.richiesta = RichiestaSenzaRisposta();
        const Bytes& m = s.richiesta.Messaggio;
        const RecuperoPagina* p = RegistroRecuperi.perCodice(CodicePagina);
        const bool valori = p && m.size() >= 3 && s.richiesta.Codice == CodiceRichiesta
                            && p->scritturaDiValori(CodiceRichiesta);
        if (m.size() < 3 || m[0] != sid::WriteDataByLocalIdentifier || (ComandoDelProcedimento(m[1]) && !valori)
            || s.richiesta.Codice != CodiceRichiesta || RiaggancioInCorso() || ModoCalibrazione() > 0
            || !PaginaDiTaratura(CodicePagina)) {
            s.richiesta = {};
            return s;
        }
        s.pagina = CodicePagina;
        const int i = IndiceLista(Lista::Scrittura);
        if (i >= 0 && i <= UltimaVoceListaRichieste && VoceInLista(Lista::Scrittura, i).Codice == s.richiesta.Codice
            && VoceInLista(Lista::Scrittura, i).Messaggio == m) {
            s.voceCoda = i;
            if (valori)
                s.coda = CopiaLista(Lista::Scrittura);
        }
        return s;
    }
    void dopo() const
    {
        if (richiesta.Messaggio.empty() || CodicePagina != pagina || !RichiestaSingolaInAttesa().Messaggio.empty())
            return;
        if (coda && IndiceLista(Lista::Scrittura) == -1)
            RimettoLista(Lista::Scrittura, *coda);
        if (voceCoda >= 0
            && (IndiceLista(Lista::Scrittura) != voceCoda || VoceInLista(Lista::Scrittura, voceCoda).Codice != richiesta.Codice))
            return;
        RimettoRichiestaSingola(richiesta);
    }
};
} // namespace

Seguito RecuperoPaginaDopoTimeout(bool& contaTimeout)
{
    const ScritturaPersa persa = ScritturaPersa::prima();
    Seguito deciso = Seguito::Nessuno();
    for (const RigaTimeout& r : righeTimeout()) {
        if (PaginaAperta(r.pagina)) {
            deciso = r.azione(CodiceRichiesta, contaTimeout);
            // the run the page said stopped sends nothing more of itself
            if (r.riaggancio == DopoRiaggancio::SoloLetture && !RiaggancioInCorso()) {
                SvuotoCodaScrittura();
                TolgoRichiestaSingola();
            }
            break;
        }
    }
    passo([&] { persa.dopo(); });
    // Given back by its row, a tuning page still takes no edit until the link
    // is up again (the session enables it), unless the fitter closed the
    // link-lost page and so knows.
    if (!PerditaConfermata() && PaginaDiTaratura(CodicePagina) && !RiaggancioInCorso())
        passo([] { AbilitoPaginaAttiva(false); });
    return deciso;
}

EsitoRifiuto RecuperoPaginaDopoRifiuto(bool senzaReset)
{
    const int c = CodiceRichiesta;
    for (const RigaRifiuto& r : righeRifiuto()) {
        if (c < r.da || c > r.a || (r.codicePagina >= 0 && r.codicePagina != CodicePagina))
            continue;
        return r.azione(c, senzaReset);
    }
    // the link's own requests: a refused extended identification lets the connection go on;
    // a refusal before the identity arrived (StartCommunication, 1A 80) does not
    if (!IdentificazioneCentralina.IdentificazioneCompleta && !IdentificazioneInAttesa())
        passo([] { EseguoSeguito(LeggoIdentificazioneEstesa({})); });
    return {Seguito::Nessuno()};
}

} // namespace gasecu

#include "link_services/ecu_reset.h"
#include "link_services/negative_responses.h"
#include "link_services/security_access.h"

namespace gasecu {

void InstalloRecuperoCollegamento()
{
    RegistroRisposte.registro(sid::NegativeResponse, GestiscoRispostaNegativa);
    RegistroRisposte.registro(RispostaPositiva(sid::EcuReset), GestiscoRispostaResetCentralina);
    RegistroRisposte.registro(RispostaPositiva(sid::SecurityAccess), GestiscoRispostaAccessoSicurezza);
}

} // namespace gasecu
