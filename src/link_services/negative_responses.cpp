#include "link_services/negative_responses.h"

#include "ident/continuation.h"
#include "ident/identification.h"
#include "link/frames.h"
#include "link_services/recovery.h"
#include "link/request_codes.h"
#include "link/scheduler.h"
#include "link/status.h"
#include "link/wire.h"
#include "shell/language.h"
#include "shell/navigation.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace gasecu {

using Campo = FinestraPrincipale::Campo;

namespace {

// Codes that only inform the user.
constexpr std::uint8_t CodiciInformativi[] = {0x10, 0x11, 0x12, 0x13, 0x23, 0x31, 0x33, 0x35, 0x36, 0x37, 0x40,
                                              0x41, 0x42, 0x43, 0x71, 0x72, 0x74, 0x75, 0x76, 0x77, 0x79};

template <typename T, std::size_t N, typename V>
bool in(const T (&elenco)[N], const V& v)
{
    return std::find(std::begin(elenco), std::end(elenco), static_cast<T>(v)) != std::end(elenco);
}

QString testoErrore(const QString& chiave) { return LeggoTestoLingua(QStringLiteral("ERRORI"), chiave); }

struct Ripetizione {
    int limite;
    Bytes richiesta;
    TipoRichiesta tipo; // its time-out, and the interval of the retries after the first
    bool primaLunga;    // the first retry waits longer (TipoRichiesta::PrimaRipetizione)
    bool codiceLibero;  // CodiceRichiesta -1 until the send timer sends it
};

// The retry, left to the send tick; none once the limit is reached.
std::optional<Seguito> ripeto(const Ripetizione& r)
{
    // another pending of a request whose retry waits: the retry keeps its time
    if (!r.codiceLibero && RipetizioneArmata())
        return Seguito::Nessuno();
    auto& n = RipetizioniRisultati;
    if (n >= r.limite)
        return std::nullopt;
    ++n;
    const int intervallo = IntervalloDi(r.primaLunga && n < 2 ? TipoRichiesta::PrimaRipetizione : r.tipo);
    // after a pending the retry is part of the request; a busy ECU's is a request of its own
    if (!r.codiceLibero)
        return Seguito::RipetoDopoAttesa(r.richiesta, TimeoutDi(r.tipo), intervallo);
    return Seguito::Accodo(r.richiesta, CodiceRichiesta, TimeoutDi(r.tipo), intervallo, false);
}

} // namespace

QString TestoCodiceNegativo(std::uint8_t codice)
{
    const QString cifre = QString::number(codice, 16).toUpper();
    return testoErrore(cifre) + QStringLiteral(" (cod. ") + cifre + QStringLiteral("H )");
}

namespace {

Seguito dopoRifiuto(std::uint8_t servizio, const QString& testoRifiuto, bool senzaReset);

Seguito rispostaNegativa(const Bytes& dati)
{
    CursoreAttesa(false);
    const std::uint8_t servizio = dati[1];
    const std::uint8_t codice = dati[2];
    QString testo;
    bool senzaReset = false;

    // "Response pending": the ECU works on the request and answers it itself
    // (ISO 14230), so the link waits for that answer, the send tick held, each
    // pending stretching the time-out; the final answer is taken as it comes,
    // and a long silence still recovers. The erase's and the check's results
    // alone are asked again, as the ECU expects of them (below).
    const bool risultatoRipetuto = servizio == sid::RequestRoutineResultsByLocalIdentifier
                                   && (in(CodiciRisultatiVerifica, CodiceRichiesta) || in(CodiciRisultatiCancellazione, CodiceRichiesta));
    if (codice == nrc::RequestCorrectlyReceivedResponsePending && !risultatoRipetuto) {
        if (IdentificazioneCentralina.IdentificazioneCompleta)
            MostroRifiuto(testoErrore(QStringLiteral("ERR.1")));
        return Seguito::Attesa(TimeoutDi(TipoRichiesta::RispostaInSospeso));
    }

    if (in(CodiciInformativi, codice)) {
        testo = TestoCodiceNegativo(codice);
    } else if (codice == nrc::ServiceNotSupportedInActiveSession) {
        testo = TestoCodiceNegativo(codice);
        senzaReset = true;
    } else if (codice == nrc::ConditionsNotCorrect) {
        if (servizio == sid::SecurityAccess && CodiceRichiesta == codicecollegamento::UpLoad) {
            // the diagnosis lock's security access: the chain stops with a notice
            SvuotoCodaScrittura();
            // the send tick is free while the notice waits for the fitter
            return Seguito::Libero().poiDecide([servizio, senzaReset] {
                if (auto* p = RegistroRecuperi.per(Pagina::Diagnostica))
                    p->abilito(true);
                const QString testoStato = TestoStato(Campo::Segnalazione1);
                MostroMessaggio(LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("SEGNALAZIONE_95")), stile::Avviso,
                                LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("TITOLO_1")), 0);
                return dopoRifiuto(servizio, testoStato, senzaReset);
            });
        } else if (servizio == sid::SecurityAccess) {
            // the ECU is reset so that the process can ask for a new seed
            return Seguito::InvioStesso({sid::EcuReset, opzione::ResetAccensione}, TimeoutDi(TipoRichiesta::Richiesta));
        } else {
            testo = TestoCodiceNegativo(codice);
        }
    } else if (codice == nrc::BusyRepeatRequest || codice == nrc::RequestCorrectlyReceivedResponsePending) {
        const bool verifica = in(CodiciRisultatiVerifica, CodiceRichiesta);
        const bool cancellazione = in(CodiciRisultatiCancellazione, CodiceRichiesta);
        if (servizio == sid::RequestRoutineResultsByLocalIdentifier && codice == nrc::BusyRepeatRequest && verifica) {
            if (auto r = ripeto({LimiteRipetizioniOccupato, {sid::RequestRoutineResultsByLocalIdentifier, opzione::RoutineVerifica},
                                 TipoRichiesta::RipetizioneOccupata, false, true}))
                return std::move(*r);
        } else if (servizio == sid::RequestRoutineResultsByLocalIdentifier && codice == nrc::RequestCorrectlyReceivedResponsePending && cancellazione) {
            if (auto r = ripeto({LimiteRipetizioniAttesaCancellazione,
                                 {sid::RequestRoutineResultsByLocalIdentifier, opzione::RoutineCancellazione},
                                 TipoRichiesta::RipetizioneCancellazione, true, false}))
                return std::move(*r);
        } else if (servizio == sid::RequestRoutineResultsByLocalIdentifier && codice == nrc::RequestCorrectlyReceivedResponsePending && verifica) {
            if (auto r = ripeto({LimiteRipetizioniAttesaVerifica, {sid::RequestRoutineResultsByLocalIdentifier, opzione::RoutineVerifica},
                                 TipoRichiesta::RipetizioneVerifica, true, false}))
                return std::move(*r);
        }
        testo = TestoCodiceNegativo(codice);
    } else {
        testo = testoErrore(QStringLiteral("ERR.0"));
    }
    return dopoRifiuto(servizio, testo, senzaReset);
}

// What follows the refusal once its words are known: the page's recovery, then the request's end.
Seguito dopoRifiuto(std::uint8_t servizio, const QString& testoRifiuto, bool senzaReset)
{
    QString testo = testoRifiuto;
    // A refused session: the link is up at the initialisation rate.
    if (servizio == sid::StartDiagnosticSession) {
        CursoreAttesa(false);
        AbilitoPaginaAttiva(true);
        return Seguito::Fine().poiDecide([] {
            SegnoSessioneRifiutata();
            return PaginaAperta(Pagina::VisInf) ? Seguito::Nessuno() : ProseguoLavoroPagina();
        });
    }

    QString ricordato = TestoStato(Campo::Segnalazione);
    if ((PaginaAperta(Pagina::TaraturaA) || PaginaAperta(Pagina::InizioTunnel)) && CodiceRichiesta == -1) {
        testo.clear();
        ricordato = LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("SEGNALAZIONE_51"));
    }
    if (IdentificazioneCentralina.IdentificazioneCompleta)
        MostroRifiuto(testo);
    ScrivoStato(Campo::Segnalazione, ricordato);

    // A calibration ended by its page may have queued the writes that restore the ECU.
    EsitoRifiuto pagina = RecuperoPaginaDopoRifiuto(senzaReset);

    if (!pagina.restauro)
        FineLista(Lista::Scrittura);
    FineLista(Lista::Lettura);
    // The page's row decided the request's end (or the ECU's reset under a
    // code and time-out of its own): that is the reply's.
    if (pagina.seguito.tipo() != Seguito::Tipo::Nessuno)
        return std::move(pagina.seguito);
    // A refused identification has no later reply to wait for: the time-out's
    // recovery brings the link down and the next tick tries again.
    if (CodiceRichiesta == codicecollegamento::Identificazione)
        return Seguito::Fermo().poi(Seguito::Recupero(codicecollegamento::Identificazione));
    // The ECU's reset after a refusal holds the send tick until it is back;
    // the one a page's recovery sent just now runs under its own time-out.
    if (CodiceRichiesta == codicecollegamento::ResetDopoRifiuto || CodiceRichiesta == codicecollegamento::ResetDopoRifiutoAvvio)
        return TimeoutAttivo() ? Seguito::Nessuno() : Seguito::Fermo();
    return Seguito::Fine();
}

} // namespace

Seguito GestiscoRispostaNegativa(const Bytes& dati)
{
    if (dati.size() < 3)
        return Seguito::Nessuno();
    // Its time-out stops before a page's recovery below runs (it may show a
    // message); the send tick stays as it stands.
    return Seguito::Preso([dati] { return rispostaNegativa(dati); });
}

} // namespace gasecu
