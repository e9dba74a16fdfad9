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

namespace gasecu {

using Campo = FinestraPrincipale::Campo;

namespace {

// Codes that only inform the user.
constexpr std::uint8_t CodiciInformativi[] = {0x10, 0x11, 0x12, 0x13, 0x23, 0x31, 0x33, 0x35, 0x36, 0x37, 0x40,
                                              0x41, 0x42, 0x43, 0x71, 0x72, 0x74, 0x75, 0x76, 0x77, 0x79};

template <typename T, std::size_t N, typename V>
bool in(const T (&elenco)[N], V v)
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

// True when the retry was stored (the handling ends there).
bool ripeto(const Ripetizione& r)
{
    FermoTimeout();
    ImpostoTimeout(TimeoutDi(TipoRichiesta::RispostaInSospeso));
    auto& n = StatoCollegamento.RipetizioniRisultati;
    if (n >= r.limite)
        return false;
    ++n;
    LiberoInvio();
    const int intervallo = IntervalloDi(r.primaLunga && n < 2 ? TipoRichiesta::PrimaRipetizione : r.tipo);
    PreparoMessaggio(r.richiesta, CodiceRichiesta, TimeoutDi(r.tipo), intervallo);
    if (r.codiceLibero)
        FineRichiesta();
    return true;
}

} // namespace

QString TestoCodiceNegativo(std::uint8_t codice)
{
    const QString cifre = QString::number(codice, 16).toUpper();
    return testoErrore(cifre) + QStringLiteral(" (cod. ") + cifre + QStringLiteral("H )");
}

void GestiscoRispostaNegativa(const Bytes& dati)
{
    if (dati.size() < 3)
        return;
    FermoTimeout();
    CursoreAttesa(false);
    const std::uint8_t servizio = dati[1];
    const std::uint8_t codice = dati[2];
    QString testo;
    bool senzaReset = false;

    // The identification is still being worked on: its reply is to come, so
    // the link waits for it instead of starting again. The long time-out still
    // recovers an ECU that then falls silent.
    if (servizio == sid::ReadEcuIdentification && codice == nrc::RequestCorrectlyReceivedResponsePending) {
        if (IdentificazioneCentralina.IdentificazioneCompleta) {
            if (DurataNeg)
                DurataNeg->setEnabled(false);
            ScrivoStato(Campo::Segnalazione1, testoErrore(QStringLiteral("ERR.1")));
            if (DurataNeg)
                DurataNeg->setEnabled(true);
        }
        RiavvioTimeout(TimeoutDi(TipoRichiesta::RispostaInSospeso));
        return;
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
            LiberoInvio();
            if (auto* p = RegistroRecuperi.per(Pagina::Diagnostica))
                p->abilito(true);
            testo = TestoStato(Campo::Segnalazione1);
            MostroMessaggio(LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("SEGNALAZIONE_95")), stile::Avviso,
                            LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("TITOLO_1")), 0);
        } else if (servizio == sid::SecurityAccess) {
            // the ECU is reset so that the process can ask for a new seed
            ImpostoTimeout(TimeoutDi(TipoRichiesta::Richiesta));
            const Bytes trama = CreoTrama({sid::EcuReset, opzione::ResetAccensione});
            InvioTrama(trama);
            AvvioTimeout();
            return;
        } else {
            testo = TestoCodiceNegativo(codice);
        }
    } else if (codice == nrc::BusyRepeatRequest || codice == nrc::RequestCorrectlyReceivedResponsePending) {
        const bool verifica = in(CodiciRisultatiVerifica, CodiceRichiesta);
        const bool cancellazione = in(CodiciRisultatiCancellazione, CodiceRichiesta);
        if (servizio == sid::RequestRoutineResultsByLocalIdentifier && codice == nrc::BusyRepeatRequest && verifica) {
            if (ripeto({LimiteRipetizioniOccupato, {sid::RequestRoutineResultsByLocalIdentifier, opzione::RoutineVerifica},
                        TipoRichiesta::RipetizioneOccupata, false, true}))
                return;
        } else if (servizio == sid::RequestRoutineResultsByLocalIdentifier && codice == nrc::RequestCorrectlyReceivedResponsePending && cancellazione) {
            if (ripeto({LimiteRipetizioniAttesaCancellazione,
                        {sid::RequestRoutineResultsByLocalIdentifier, opzione::RoutineCancellazione},
                        TipoRichiesta::RipetizioneCancellazione, true, false}))
                return;
        } else if (servizio == sid::RequestRoutineResultsByLocalIdentifier && codice == nrc::RequestCorrectlyReceivedResponsePending && verifica) {
            if (ripeto({LimiteRipetizioniAttesaVerifica, {sid::RequestRoutineResultsByLocalIdentifier, opzione::RoutineVerifica},
                        TipoRichiesta::RipetizioneVerifica, true, false}))
                return;
        }
        testo = codice == nrc::RequestCorrectlyReceivedResponsePending && servizio != sid::RequestRoutineResultsByLocalIdentifier
                  ? testoErrore(QStringLiteral("ERR.1"))
                  : TestoCodiceNegativo(codice);
    } else {
        testo = testoErrore(QStringLiteral("ERR.0"));
    }

    // A refused session: the link is up at the initialisation rate.
    if (servizio == sid::StartDiagnosticSession) {
        CursoreAttesa(false);
        AbilitoPaginaAttiva(true);
        FineRichiesta();
        StatoCollegamento.CollegamentoAttivo = true;
        LiberoInvio();
        SessioneIdentificata();
        if (!PaginaAperta(Pagina::VisInf))
            ProseguoLavoroPagina();
        return;
    }

    QString ricordato = TestoStato(Campo::Segnalazione);
    if ((PaginaAperta(Pagina::TaraturaA) || PaginaAperta(Pagina::InizioTunnel)) && CodiceRichiesta == -1) {
        testo.clear();
        ricordato = LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("SEGNALAZIONE_51"));
    }
    if (IdentificazioneCentralina.IdentificazioneCompleta) {
        if (DurataNeg)
            DurataNeg->setEnabled(false);
        ScrivoStato(Campo::Segnalazione1, testo);
        if (DurataNeg)
            DurataNeg->setEnabled(true);
    }
    ScrivoStato(Campo::Segnalazione, ricordato);

    // A calibration ended by its page may have queued the writes that restore the ECU.
    const bool restauro = RecuperoPaginaDopoRifiuto(senzaReset);

    const bool tiene = CodiceRichiesta == codicecollegamento::ResetDopoRifiuto ||
                       CodiceRichiesta == codicecollegamento::ResetDopoRifiutoAvvio ||
                       CodiceRichiesta == codicecollegamento::Identificazione;
    ImpostoInvio(!tiene);
    if (!tiene)
        FineRichiesta();
    // A refused identification has no later reply to wait for: the time-out's
    // recovery brings the link down and the next tick tries again.
    if (CodiceRichiesta == codicecollegamento::Identificazione)
        RiarmoTimeout();
    if (!restauro)
        CodaScrittura.Indice = -1;
    ListaLettura.Indice = -1;
}

} // namespace gasecu
