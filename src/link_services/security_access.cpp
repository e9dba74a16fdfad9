/*
 * Answers the replies of the SecurityAccess exchange, choosing each step by the request code in
 * flight together with the mode byte of the reply. A seed leads to the computed key, and an
 * accepted key to the write of the tester identifier or, for the diagnosis lock, on to the write
 * queue. Nothing is sent from the handler itself: it hands back a Seguito whose work is deferred
 * through DopoP3.
 */
#include "link_services/security_access.h"

#include "ident/configuration.h"
#include "ident/identification.h"
#include "link/frames.h"
#include "link/request_codes.h"
#include "link_services/key_functions.h"
#include "link/scheduler.h"
#include "link/status.h"
#include "link/wire.h"
#include "shell/editions.h"
#include "shell/program.h"

namespace gasecu {

namespace {

namespace cp = codiceprocesso;

} // namespace

QString CodiceTesterProgramma()
{
    // In both chains the first flag set wins, so B10400 hides DIAG when the two are set together.
    const auto& f = FlagEdizione;
    const QString marca = f.VESTOL ? QStringLiteral("VST") : f.QU ? QStringLiteral("QU ") : QStringLiteral("VTR");
    QString edizione = QStringLiteral("STD");
    if (f.B10400)
        edizione = QStringLiteral("104");
    else if (f.DIAGV1)
        edizione = QStringLiteral("DIA");
    else if (f.DIAG)
        edizione = QStringLiteral("DI2");
    else if (f.OPV)
        edizione = QStringLiteral("OPV");
    else if (f.WN)
        edizione = QStringLiteral("WN ");
    else if (f.RVM)
        edizione = QStringLiteral("RVM");
    else if (f.KAIRO)
        edizione = QStringLiteral("KRO");
    // Brand and edition take three characters each, blanks included, so four are left for the
    // version: QU and WN with version text 12345 give "QU WN 1234".
    return (marca + edizione + VersioneProgramma()).left(10);
}

Seguito GestiscoRispostaAccessoSicurezza(const Bytes& dati)
{
    // Read once, so that the tests below and the recovery in the catch block name the same
    // request.
    const int codice = CodiceRichiesta;
    try {
        const std::uint8_t modo = ByteRisposta(dati, 2);
        if (const cp::PassiAccesso* a = cp::AccessoDelSeme(codice); a && modo == opzione::RichiestaSeme) {
            const Seme seme{ByteRisposta(dati, 3), ByteRisposta(dati, 4), ByteRisposta(dati, 5), ByteRisposta(dati, 6)};
            // Seed and key code are captured by value because the step runs after this handler has
            // returned.
            return Seguito::DopoP3([seme, chiave = a->chiave] {
                const Chiave k = CalcoloChiave(seme, ConfigurazioneCentralina.ha(CapacitaFamiglia::ChiaveMY07));
                return Seguito::Invio({sid::SecurityAccess, opzione::InvioChiave, k[0], k[1], k[2], k[3]}, chiave);
            });
        }
        // A negative tester code marks an access with no identifier write; its reply falls through
        // to the next test.
        if (const cp::PassiAccesso* a = cp::AccessoDellaChiave(codice); a && a->tester >= 0 && modo == opzione::InvioChiave) {
            return Seguito::DopoP3([tester = a->tester] {
                IdentificazioneCentralina.CodiceTester = CampoFisso(CodiceTesterProgramma(), 10);
                Bytes richiesta = RichiestaScrittura(idlocale::CodiceTester);
                const QByteArray testo = IdentificazioneCentralina.CodiceTester.toLatin1();
                richiesta.insert(richiesta.end(), testo.begin(), testo.end());
                return Seguito::Invio(std::move(richiesta), tester);
            });
        }
        if (modo == opzione::InvioChiave && codice == codicecollegamento::ChiaveBloccoDiagnosi) {
            // the diagnosis lock is open: the queued requests go on, or the chain ends
            return Seguito::DopoP3([] {
                return Seguito::Prossima(Lista::Scrittura, Seguito::Fine().poi([] {
                    CursoreAttesa(false);
                    FineLista(Lista::Scrittura);
                }));
            });
        }
        return Seguito::Nessuno(); // the running time-out recovers
    } catch (...) {
        return Seguito::Recupero(codice);
    }
}

} // namespace gasecu
