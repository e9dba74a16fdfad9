#include "link_services/security_access.h"

#include "ident/configuration.h"
#include "ident/identification.h"
#include "link/frames.h"
#include "link_services/key_functions.h"
#include "link/scheduler.h"
#include "link/status.h"
#include "shell/editions.h"
#include "shell/program.h"

namespace gasecu {

namespace {

bool tra(int c, std::initializer_list<int> codici)
{
    for (int x : codici)
        if (x == c)
            return true;
    return false;
}

void mando(const Bytes& dati)
{
    const Bytes trama = CreoTrama(dati);
    InvioTrama(trama);
    if (TimeOutReq)
        TimeOutReq->setEnabled(true);
}

} // namespace

QString CodiceTesterProgramma()
{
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
    return (marca + edizione + VersioneProgramma()).left(10);
}

void GestiscoRispostaAccessoSicurezza(const Bytes& dati)
{
    const int codice = CodiceRichiesta;
    try {
        const std::uint8_t modo = ByteRisposta(dati, 2);
        if (modo == 0x01 && tra(codice, {100, 160, 600, 800, 900, 1500})) {
            const Seme seme{ByteRisposta(dati, 3), ByteRisposta(dati, 4), ByteRisposta(dati, 5), ByteRisposta(dati, 6)};
            if (TimeOutReq)
                TimeOutReq->setEnabled(false);
            Attendo(Parametri5Baud.MsgSuccessivi);
            const Chiave k = CalcoloChiave(seme, ConfigurazioneCentralina.ha(CapacitaFamiglia::ChiaveMY07));
            CodiceRichiesta = codice + 1;
            mando({0x27, 0x02, k[0], k[1], k[2], k[3]});
        } else if (modo == 0x02 && tra(codice, {101, 161, 601, 801, 1501})) {
            if (TimeOutReq)
                TimeOutReq->setEnabled(false);
            Attendo(Parametri5Baud.MsgSuccessivi);
            IdentificazioneCentralina.CodiceTester = CampoFisso(CodiceTesterProgramma(), 10);
            Bytes richiesta{0x3B, 0x98};
            const QByteArray testo = IdentificazioneCentralina.CodiceTester.toLatin1();
            richiesta.insert(richiesta.end(), testo.begin(), testo.end());
            CodiceRichiesta = codice + 1;
            mando(richiesta);
        } else if (modo == 0x02 && codice == 901) {
            if (TimeOutReq)
                TimeOutReq->setEnabled(false);
            Attendo(Parametri5Baud.MsgSuccessivi);
            if (!InvioProssimaRichiesta(CodaScrittura)) {
                CursoreAttesa(false);
                CodiceRichiesta = -1;
                CodaScrittura.Indice = -1;
                StatoCollegamento.PossoInviare = true;
            }
        }
        // anything else: the running time-out recovers
    } catch (...) {
        CodiceRichiesta = codice;
        if (TimeOutReq)
            TimeOutReq->restart(200);
    }
}

} // namespace gasecu
