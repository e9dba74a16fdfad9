// The automatic mapping's step machine: one pass per idle-group live block
// while the mapping runs. A step that queues writes waits for their
// acknowledgement, which moves the step on.
#include "pages/carburation/automapping.h"

#include "ident/configuration.h"
#include "link/scheduler.h"
#include "link/wire.h"
#include "live/channel_table.h"
#include "live/requested_channels.h"
#include "live/sample.h"
#include "obd/channels.h"
#include "obd/obd_state.h"
#include "pages/carburation/tps_parameters.h"
#include "params/builders.h"
#include "params/carburation_model.h"
#include "params/write_queue.h"
#include "platform/services.h"
#include "shell/conversions.h"
#include "shell/editions.h"
#include "shell/engine_units.h"
#include "shell/language.h"
#include "shell/navigation.h"
#include "shell/program.h"

#include <cmath>

namespace gasecu {

using namespace tps;
using namespace carburazione;
using A = StatoAutomappatura;
using P = PassoAutomappatura;

namespace {

QString testo(const QString& chiave) { return LeggoTestoLingua(QStringLiteral("T_TPS"), chiave); }
QString msg(int n) { return testo(QStringLiteral("MSG_TPS.%1").arg(n)); }

QString formato(double x, const QString& f) { return TestoValore(x, f); }
QString formato(double x, const char* f) { return TestoValore(x, QString::fromLatin1(f)); }

double adesso() { return servizi().loop ? servizi().loop->clock().secondsSinceMidnight() : 0; }
bool trascorso(double inizio, double secondi) { return ControlloTempoTrascorso(inizio, secondi); }

std::filesystem::path fileLog()
{
    return CartellaProgramma / NomeFileAutomappatura.toStdString();
}

void voce(int i, const Bytes& m, int codice) { CodaRichieste(Lista::Scrittura, i).metto(m, codice); }
void avvioCoda(int fine, int intervallo) { CodaRichieste(Lista::Scrittura, fine).avvio(intervallo); }
void unoSolo(const Bytes& m, int codice) { PreparoMessaggio(m, codice, TipoRichiesta::Rapida); }

std::uint8_t byte(double v) { return std::uint8_t(int(v) & 0xFF); }

Bytes soglie(const StatoAutomappatura& a)
{
    Bytes d;
    for (double v : {a.sogliaTempoBassa, a.sogliaTempoAlta, a.sogliaMAPBassa, a.sogliaMAPAlta}) {
        const Bytes b = CodificoInByte(v, 2);
        d.insert(d.end(), b.begin(), b.end());
    }
    return RichiestaScrittura(idlocale::SoglieAutomappatura, d);
}

Bytes mascheraCD(int maschera, int ritardo)
{
    return RichiestaScrittura(idlocale::MascheraIniettori, {byte(maschera), byte(ritardo)});
}
Bytes modoCE(std::uint8_t modo) { return RichiestaScrittura(idlocale::ModoCalibrazione, {modo}); }
Bytes bloccoC0(double b1, double b2, double b3)
{
    return RichiestaScrittura(idlocale::BloccoC0, {byte(b1), byte(b2), byte(b3)});
}

bool bit(double parola, int n) { return (int(parola) >> n) & 1; }

} // namespace

// ---- start and end ---------------------------------------------------------------

Automappatura::Automappatura(VistaAutomappatura& vista) : vista_(vista)
{
    StatoCarburazione.Passo = P::Nessuno;
    StatoCarburazione.AvvioAutomappaturaGuidata = false;
    // The calibration-mode bytes of C0 until the page's read brings the ECU's.
    for (int b = 1; b <= 3; ++b) {
        const double v = b == 2 ? 255 : 0;
        ModoC0(b).Valore = ModoC0(b).ValoreLetto = v;
    }
    ImpostoModoCalibrazione(-1);
}

Automappatura::~Automappatura() { StatoCarburazione.Passo = P::Nessuno; }

bool Automappatura::inCorso() const { return ModoCalibrazione() == 100; }

void Automappatura::avvio()
{
    StatoCarburazione.AvvioAutomappaturaGuidata = false;
    am_ = StatoAutomappatura{};
    am_.correzionePressione = CalcoloCorrezionePressione(int(Config317().Valore), int(Config161().Valore));
    StatoCarburazione.Passo = P::Avvio;
    vista_.avviata();
    vista_.datoDebug(5, formato(am_.correzionePressione, "#0.000"));
    am_.copiaM = M().Valore;
    am_.copiaQ = Q().Valore;
    am_.copiaTOnMinGas = TOnMinGas().Valore;
    am_.copiaTOnMinCutOff = TOnMinCutOff().Valore;
    ImpostoModoCalibrazione(100);
}

void Automappatura::termino(bool ripristino)
{
    const bool avviata = StatoCarburazione.Passo == P::Avvio;
    vista_.chiusa();
    ImpostoModoCalibrazione(-1);
    M().Valore = am_.copiaM;
    Q().Valore = am_.copiaQ;
    TOnMinGas().Valore = am_.copiaTOnMinGas;
    TOnMinCutOff().Valore = am_.copiaTOnMinCutOff;
    vista_.mostroParametri();
    if (ripristino) {
        QString t = msg(6);
        if (int(NumeroCanale(can::STATOALIM)) == 0 && !avviata)
            t += QStringLiteral("\r\n") + msg(16);
        vista_.messaggio(t);
        Parametro& w6 = Config164();
        if (bit(w6.Valore, 1) != bit(w6.ValoreLetto, 1))
            w6.Valore = double(int(w6.Valore) & ~2 & ~0x20);
        MandoGuadagnoOffsetIniezione(Valori::Correnti, 0, Invio::SoloCoda, A::Ripristino);
        voce(1, modoCE(0x00), A::Ripristino);
        const int n = Cilindri();
        MascheraIniettori.Maschera = (1 << n) - 1;
        voce(2, mascheraCD(MascheraIniettori.Maschera, MascheraIniettori.RitardoLetto), A::Ripristino);
        Parametro& b1 = ModoC0(1);
        b1.ValoreLetto = double(int(b1.ValoreLetto) & 0xF7);
        voce(3, bloccoC0(b1.ValoreLetto, ModoC0(2).ValoreLetto, ModoC0(3).ValoreLetto),
             A::Ripristino);
        avvioCoda(4, 100);
    } else {
        SvuotoLista();
        vista_.ripristinata();
    }
    StatoCarburazione.Passo = P::Nessuno;
}

void Automappatura::proseguo() { StatoCarburazione.Passo = P::Proseguo; }

void Automappatura::rispostaMAP() { StatoCarburazione.Passo = Successivo(StatoCarburazione.Passo); }

void Automappatura::fineFaseOBD()
{
    if (LetturaStatoOBD(StatoCarburazione.Passo))
        StatoCarburazione.Passo = P::Esito;
}

bool Automappatura::recupero(int codice)
{
    if (ModoCalibrazione() == -1 && StatoCarburazione.Passo == P::Nessuno)
        return false;
    if (codice == A::StatoOBD)
        StatoCarburazione.Passo = P::Esito;
    else
        termino(codice != A::Ripristino);
    return true;
}

// A zero gain or cylinder count would send a broken model to the ECU.
void Automappatura::interrompoPerDivisione()
{
    termino(true);
    vista_.messaggio(msg(6) + QStringLiteral("\r\n") + msg(17));
}

void Automappatura::statoFinale()
{
    const bool interrotta = StatoCarburazione.Passo == P::FineInterrotta;
    ImpostoModoCalibrazione(-1);
    StatoCarburazione.Passo = P::Nessuno;
    vista_.conclusa(interrotta);
}

// ---- every pass ------------------------------------------------------------------

Seguito Automappatura::bloccoMinimo()
{
    if (ModoCalibrazione() == -1 && StatoCarburazione.AvvioAutomappaturaGuidata && StatoProceduraGuidata.ProceduraGuidata)
        avvio();
    else if (inCorso())
        return passo();
    return Seguito::Nessuno();
}

Seguito Automappatura::passo()
{
    const double n = NumeroCanale(can::GIRI);
    const double t = NumeroCanale(can::TONINJB);
    const double c38 = NumeroCanale(can::TONINJBMASSIMO);
    const double p = NumeroCanale(can::MAP);
    const double c39 = NumeroCanale(can::MAPMASSIMA);
    const double c40 = NumeroCanale(can::PRESSIONEBAROMETRICA);
    const auto q = ValoreCanale(can::QB);
    const double tQB = CalcoloInversoModello(q.value_or(QString()), M().Valore, Q().Valore).value_or(t);
    const int sAlim = int(NumeroCanale(can::STATOALIM));
    const int sMap = int(NumeroCanale(can::STATOAUTOMAPPA));
    if (sAlim == 0) {
        // Neither entry a pass queues is left to be sent again.
        CodaRichieste().chiudo();
        CodaRichieste(Lista::Scrittura, 1).chiudo();
        SvuotoLista();
        // the live block's handler has stopped the time-out and frees the send tick
        return Seguito::Dimentico().poi([this] { termino(true); });
    }
    passiPreparazione(n, p, t, c38, c39, c40, sMap);
    passiCorrezione(p, tQB, sMap, sAlim);
    passiFine();
    return Seguito::Nessuno();
}

// ---- preparation, idle and the first estimate ------------------------------------

void Automappatura::avvisoNonMinimo()
{
    if (am_.inizioAvviso == -1)
        am_.inizioAvviso = adesso();
    if (trascorso(am_.inizioAvviso, 5))
        vista_.avviso(LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("SEGNALAZIONE_31")));
    am_.inizioPasso = -1;
}

bool Automappatura::attesaMinimo(double finestra, bool primo, double n)
{
    if (n > 0 && n < 1300) {
        vista_.avviso(QString());
        if (am_.inizioPasso == -1) {
            am_.inizioPasso = adesso();
            if (primo)
                am_.inizioAvviso = adesso() - 5;
        }
        return trascorso(am_.inizioPasso, finestra);
    }
    avvisoNonMinimo();
    return false;
}

void Automappatura::passiPreparazione(double n, double p, double t, double c38, double c39, double c40, int sMap)
{
    PassoAutomappatura& s = StatoCarburazione.Passo;
    if (s == P::Avvio) {
        std::error_code ec;
        std::filesystem::remove(fileLog(), ec);
        am_.righe.svuoto();
        Parametro &b1 = ModoC0(1), &b2 = ModoC0(2), &b3 = ModoC0(3);
        b1.Valore = double((int(b1.Valore) & 0xFE) | 8);
        b2.Valore = 255;
        b3.Valore = 0;
        voce(0, modoCE(0x80), A::Scrittura);
        voce(1, bloccoC0(b1.Valore, b2.Valore, b3.Valore), A::Scrittura);
        s = P::AttesaAvvio;
        avvioCoda(2, 50);
    }
    if (s == P::AzzeroSoglie) {
        s = P::AttesaAzzeroSoglie;
        unoSolo(RichiestaScrittura(idlocale::SoglieAutomappatura, Bytes(8, 0)), A::Scrittura);
    }
    if (s == P::ControlloCompensazioneMAP) {
        if (bit(Config164().Valore, 1)) {
            s = P::ChiedoProseguo;
        } else {
            s = P::AttesaOKCompensazioneMAP;
            vista_.domandaMAP(true);
        }
    }
    if (s == P::ScrivoCompensazioneMAP) {
        Config164().Valore = double((int(Config164().Valore) | 2) & ~0x20);
        s = P::AttesaCompensazioneMAP;
        MandoGuadagnoOffsetIniezione(Valori::Correnti, 1, Invio::Avvio, A::Modello);
    }
    if (s == P::CompensazioneMAPScritta)
        s = P::ChiedoProseguo;
    if (s == P::ChiedoProseguo) {
        vista_.messaggio(msg(0));
        s = P::AttesaProseguo;
        vista_.chiedoProseguo();
    }
    if (s == P::Proseguo) {
        vista_.messaggio(msg(1));
        s = P::AttesaStatoMappatura;
    }
    if (s == P::AttesaStatoMappatura && sMap == 1) {
        vista_.messaggio(msg(2));
        am_.inizioPasso = am_.inizioAvviso = -1;
        s = P::PrimoMinimo;
    }
    if (s == P::PrimoMinimo) {
        if (sMap != 1) {
            s = P::MappaturaInterrotta;
        } else if (attesaMinimo(1, true, n)) {
            am_.inizioPasso = am_.inizioAvviso = -1;
            s = P::MinimoSoglie;
        }
    }
    if (s == P::MinimoSoglie) {
        if (sMap != 1) {
            s = P::MappaturaInterrotta;
        } else if (attesaMinimo(10, false, n)) {
            am_.sogliaMAPBassa = p * 1.3;
            am_.sogliaTempoBassa = t * 1.3;
            am_.sogliaTempoAlta = t * 2.2;
            am_.sogliaMAPAlta = std::max(p * 1.7, 750.0);
            if (c40 - 100 < am_.sogliaMAPAlta && c40 - 200 > am_.sogliaMAPBassa)
                am_.sogliaMAPAlta = c40 - 100;
            vista_.soglie(am_.sogliaMAPBassa, am_.sogliaMAPAlta, am_.sogliaTempoBassa, am_.sogliaTempoAlta);
            s = P::AttesaSoglie;
            unoSolo(soglie(am_), A::Scrittura);
        }
    }
    if (s == P::ChiedoAccelerate) {
        am_.contoPicchiMAP = am_.contoPicchiTempo = 0;
        am_.inizioPasso = am_.inizioAvviso = -1;
        vista_.messaggio(msg(3));
        vista_.accelerateChieste();
        s = P::Accelerate;
    }
    if (s == P::Accelerate) {
        if (am_.contoPicchiMAP < 3 || am_.contoPicchiTempo < 3)
            rilevoAccelerata(n, p, t, c38, c39);
        else
            primaStima();
    }
    if (s == P::PrimaStimaScritta) {
        vista_.fineAccelerate();
        vista_.messaggio(msg(4).trimmed() + QStringLiteral(": \r\n") + msg(5).trimmed());
        vista_.iniettori(true);
        am_.inizioPasso = -1;
        s = P::AttesaRiferimento;
    }
}

void Automappatura::rilevoAccelerata(double n, double p, double t, double c38, double c39)
{
    if (n <= 0) {
        avvisoNonMinimo();
        return;
    }
    vista_.avviso(QString());
    const int a = c39 > am_.sogliaMAPAlta ? (p < am_.sogliaMAPBassa ? 2 : 1) : 0;
    const int b = c38 > am_.sogliaTempoAlta ? (t < am_.sogliaTempoBassa ? 2 : 1) : 0;
    if (a == 2 && b == 2) {
        if (am_.contoPicchiMAP < 3)
            ++am_.contoPicchiMAP;
        if (am_.contoPicchiTempo < 3)
            ++am_.contoPicchiTempo;
        am_.picchiTempo[std::size_t(am_.contoPicchiTempo - 1)] = c38;
        am_.picchiMAP[std::size_t(am_.contoPicchiMAP - 1)] = c39;
        vista_.accelerata(am_.contoPicchiMAP, c39, c38);
    }
    if ((a == 2 && b == 2) || (a == 2 && b == 0) || (a == 0 && b == 2)) {
        StatoCarburazione.Passo = P::AttesaRiarmo;
        unoSolo(soglie(am_), A::Riarmo);
    }
}

void Automappatura::primaStima()
{
    vista_.accelerateFatte();
    const double t0 = Tb0().Valore;
    const double tPicco = (am_.picchiTempo[0] + am_.picchiTempo[1] + am_.picchiTempo[2]) / 3;
    if (2 * t0 >= tPicco) {
        vista_.messaggio(msg(10));
        StatoCarburazione.Passo = P::StimaImpossibile;
        return;
    }
    const double pPicco = (am_.picchiMAP[0] + am_.picchiMAP[1] + am_.picchiMAP[2]) / 3;
    const bool dimezzo = bit(ImmagineParametri.ParametriC5[1].Valore, 3);
    const auto stima = CalcoloPrimaStima(Kd().Valore, Parametro166().Valore, pPicco, Cilindri(), dimezzo, tPicco, t0);
    if (!stima) {
        interrompoPerDivisione();
        return;
    }
    TONMax().Valore = tPicco;
    MAPMax().Valore = pPicco;
    am_.tempoGasPicco = stima->tempoGasPicco;
    M().Valore = stima->modello.m;
    Q().Valore = stima->modello.q;
    am_.copiaM = M().Valore;
    am_.copiaQ = Q().Valore;
    if (StatoProceduraGuidata.ProceduraGuidata) {
        C2().Valore = Q().Valore;
        C1().Valore = tPicco * M().Valore / pPicco;
    }
    vista_.mostroParametri();
    StatoCarburazione.Passo = P::AttesaPrimaStima;
    PreparoScritturaBloccoCC(Valori::Correnti, 0, Invio::SoloCoda, A::Modello);
    MandoGuadagnoOffsetIniezione(Valori::Correnti, 1, Invio::Avvio, A::Modello);
    am_.inizioPasso = am_.inizioAvviso = -1;
}

// ---- reference, correction windows and the ECU's modes given back ----------------

bool Automappatura::finestraRiferimento(double p, double tQB, int sMap)
{
    if (sMap != 1) {
        am_.inizioPasso = -1;
        am_.mappaRif = am_.contoMappaRif = am_.tempoRif = am_.contoTempoRif = 0;
        return false;
    }
    if (am_.inizioPasso == -1)
        am_.inizioPasso = adesso();
    am_.mappaRif += p;
    am_.contoMappaRif += 1;
    am_.tempoRif += tQB;
    am_.contoTempoRif += 1;
    if (!trascorso(am_.inizioPasso, 10))
        return false;
    am_.mappaRif /= am_.contoMappaRif;
    am_.tempoRif /= am_.contoTempoRif;
    vista_.datoDebug(4, formato(am_.mappaRif, "#0"));
    vista_.datoDebug(1, formato(am_.tempoRif, "#0.000"));
    const auto s = CalcoloPendenza(am_.mappaRif, am_.tempoRif, MAP0().Valore, Tb0().Valore);
    am_.pendenza = s.value_or(0);
    vista_.datoDebug(0, formato(am_.pendenza, "#0.00000"));
    am_.inizioPasso = -1;
    if (!s) {
        vista_.messaggio(msg(9));
        StatoCarburazione.Passo = P::StimaImpossibile;
        return false;
    }
    return true;
}

void Automappatura::accodoRiga(double tQB)
{
    auto canale = [](int c) { return ValoreCanale(c).value_or(TestoMancante); };
    const QString fB = FormatoCanale(can::TONINJB);
    CampiRigaAutomappatura c;
    c.tempo = formato(vista_.tempoGrafico(), "#0.00");
    c.statoIniettori = formato(MascheraIniettori.Maschera, "#0");
    c.tonInjB = canale(can::TONINJB);
    c.tonInjG = canale(can::TONINJG);
    c.tonObiettivo = formato(am_.sommaModello, fB);
    c.map = canale(can::MAP);
    c.mapBenzina = formato(am_.mappaRif, FormatoCanale(can::MAP));
    c.tonInjBBenzina = formato(am_.tempoRif, fB);
    c.m = formato(M().Valore, "#0.0000");
    c.q = formato(Q().Valore, "#0.0000");
    c.c1 = formato(C1().Valore, "#0.0000");
    c.c2 = formato(C2().Valore, "#0.0000");
    c.deltaVE = formato(am_.correzionePressione, "#0.000");
    c.lambda1 = canale(can::Lambda1);
    c.qb = canale(can::QB);
    c.tonInjBQB = formato(tQB, fB);
    am_.righe.accodo(RigaAutomappatura(c));
}

void Automappatura::finestraCorrezione(int fase, double p, double tQB, int sAlim)
{
    if (sAlim != 192) {
        am_.inizioPasso = am_.inizioFase = am_.inizioTolleranza = -1;
        return;
    }
    if (am_.inizioFase == -1)
        am_.inizioFase = adesso();
    double trascorsi = adesso() - am_.inizioFase;
    if (trascorsi < 0)
        trascorsi += 86400;
    vista_.datoDebug(9, formato(trascorsi, "#0.00"));
    if (am_.inizioPasso == -1) {
        am_.inizioPasso = adesso();
        am_.sommaErrore = am_.contoErrore = am_.sommaModello = 0;
        if (fase > 1)
            am_.sommaFase = am_.contoFase = 0;
    }
    const auto flush = [&] {
        if (am_.righe.numero() >= RigheAutomappatura::Capacita)
            am_.righe.scrivo(fileLog(), fase);
    };
    accodoRiga(tQB);
    flush();
    const RiferimentoBenzina rif{am_.mappaRif, am_.tempoRif, am_.pendenza};
    const double m = CalcoloMiscelaModello(rif, Tb0().Valore, p, am_.correzionePressione);
    vista_.datoDebug(2, formato(m, "#0.000"));
    am_.sommaModello += m;
    if (fase > 1) {
        am_.sommaFase += m;
        am_.contoFase += 1;
    }
    am_.sommaErrore += tQB - m;
    am_.contoErrore += 1;
    if (!trascorso(am_.inizioPasso, 2.5))
        return;
    am_.sommaModello /= am_.contoErrore;
    const double media = am_.sommaModello;
    const BandaOffset banda = CalcoloBandaAutomappatura(am_.copiaQ, am_.copiaM, M().Valore, media);
    vista_.datoDebug(7, formato(banda.alta, Q().Formato));
    vista_.datoDebug(8, formato(banda.bassa, Q().Formato));
    const auto r = ErroreRelativo(am_.sommaErrore / am_.contoErrore, media, M().Valore, Q().Valore);
    if (!r) {
        interrompoPerDivisione();
        return;
    }
    const ImpostazioniAutomappatura imp = vista_.impostazioni();
    const bool entro = !(std::abs(*r * 100) > imp.erroreMassimo);
    vista_.errore(*r * 100, entro);
    if (!entro)
        am_.inizioTolleranza = -1;
    else if (am_.inizioTolleranza == -1)
        am_.inizioTolleranza = adesso();
    const double ra = ErroreApplicato(*r);
    vista_.datoDebug(6, formato(ra * 100, "#0.0"));
    accodoRiga(tQB);
    // The closing row carries the window's errors in place of its last column.
    am_.righe.sostituiscoUltima(RigaChiusura(am_.righe.ultima(), *r, ra));
    flush();
    Q().Valore += CalcoloTempoGasObiettivo(imp.percentualeErrore, M().Valore, Q().Valore, ra, media);
    vista_.mostroValore(ValoreModello::Q);
    vista_.datoDebug(3, TestoRapportoOffsetGuadagno());
    StatoCarburazione.Passo = Successivo(StatoCarburazione.Passo);
    am_.inizioPasso = -1;
    MandoGuadagnoOffsetIniezione(Valori::Correnti, 0, Invio::Avvio, A::Offset);
}

bool Automappatura::fineTurno(double limite)
{
    if (am_.inizioTolleranza == -1)
        am_.inizioTolleranza = adesso();
    const bool stabile = trascorso(am_.inizioTolleranza, 15);
    const bool tempo = am_.inizioFase != -1 && trascorso(am_.inizioFase, limite);
    if (!stabile && !tempo)
        return false;
    am_.timeoutFase = tempo;
    return true;
}

void Automappatura::risultatoFase()
{
    if (am_.contoFase > 0)
        TOnMinGas().Valore = TONMinGasInTick(am_.sommaFase / am_.contoFase);
    if (!bit(Config317().Valore, 1) && M().Valore != 0) {
        const double x = std::max(0.0, -Q().Valore / M().Valore);
        TOnMinCutOff().Valore = Arrotondo(x, 3);
    }
}

void Automappatura::controlloIntercetta()
{
    vista_.iniettori(false);
    vista_.datoDebug(3, TestoRapportoOffsetGuadagno());
    const auto z = ZeroModello(M().Valore, Q().Valore);
    if (!z) {
        interrompoPerDivisione();
        return;
    }
    const double x = *z;
    if (x >= 0.35 && x <= 1.1) {
        StatoCarburazione.Passo = P::Ripristino;
        return;
    }
    const double xp = x < 0.35 ? 0.35 : 1.1;
    vista_.datoDebug(3, formato(xp, "#0.000"));
    const double T = TONMinGasInMillisecondi(TOnMinGas());
    const auto ruotato = RuotoModello({M().Valore, Q().Valore}, T, xp);
    if (!ruotato) {
        StatoCarburazione.Passo = P::Ripristino;
        return;
    }
    if (ruotato->m == 0 || !std::isfinite(ruotato->m)) {
        interrompoPerDivisione();
        return;
    }
    M().Valore = ruotato->m;
    Q().Valore = ruotato->q;
    vista_.mostroParametri();
    vista_.datoDebug(3, TestoRapportoOffsetGuadagno());
    StatoCarburazione.Passo = P::AttesaModelloRuotato;
    MandoGuadagnoOffsetIniezione(Valori::Correnti, 0, Invio::Avvio, A::Modello);
    am_.inizioPasso = -1;
}

void Automappatura::passiCorrezione(double p, double tQB, int sMap, int sAlim)
{
    PassoAutomappatura& s = StatoCarburazione.Passo;
    const auto& tabella = ImmagineParametri.TabellaIniettoriAutomappatura;
    const auto attesaRiferimento = [&](double secondi, PassoAutomappatura prossimo) {
        if (sMap != 1) {
            am_.inizioPasso = -1;
            return;
        }
        vista_.avviso(QString());
        if (am_.inizioPasso == -1)
            am_.inizioPasso = adesso();
        if (trascorso(am_.inizioPasso, secondi)) {
            am_.inizioPasso = -1;
            am_.mappaRif = am_.contoMappaRif = am_.tempoRif = am_.contoTempoRif = 0;
            s = prossimo;
        }
    };
    const auto inizioFinestre = [&](bool fase) {
        am_.inizioPasso = am_.inizioFase = -1;
        am_.timeoutFase = false;
        am_.inizioTolleranza = adesso();
        am_.sommaErrore = am_.contoErrore = am_.sommaModello = 0;
        if (fase)
            am_.sommaFase = am_.contoFase = 0;
        vista_.iniettori(true);
    };
    if (s == P::AttesaRiferimento)
        attesaRiferimento(15, P::Riferimento);
    if (s == P::Riferimento && finestraRiferimento(p, tQB, sMap)) {
        MascheraIniettori.Maschera = 0;
        voce(0, mascheraCD(0, MascheraIniettori.Ritardo), A::Scrittura);
        s = P::AttesaIniettoriSpenti;
        avvioCoda(1, 100);
    }
    if (s == P::CorrezioneIniziale) {
        Q().Valore += CalcoloTempoGasObiettivo(vista_.impostazioni().percentualeErrore, M().Valore, Q().Valore,
                                               vista_.impostazioni().correzioneIniziale / 100, am_.tempoRif);
        vista_.mostroValore(ValoreModello::Q);
        s = P::AttesaCorrezioneIniziale;
        am_.inizioPasso = -1;
        MandoGuadagnoOffsetIniezione(Valori::Correnti, 0, Invio::Avvio, A::Modello);
    }
    if (s == P::PassoAGas) {
        s = P::AttesaGas;
        unoSolo(modoCE(0x81), A::Scrittura);
    }
    if (s == P::InizioGruppi) {
        am_.indicePosizione = 0;
        am_.timeoutPosizione.fill(false);
        s = P::ProssimoGruppo;
    }
    if (s == P::ProssimoGruppo) {
        const int i = am_.indicePosizione;
        am_.inizioPasso = -1;
        if (i < 5 && tabella[std::size_t(i)] != 0) {
            int& maschera = MascheraIniettori.Maschera;
            maschera |= 1 << (tabella[std::size_t(i)] - 1);
            if (tabella[std::size_t(i) + 5] != 0)
                maschera |= 1 << (tabella[std::size_t(i) + 5] - 1);
            voce(0, mascheraCD(maschera, MascheraIniettori.Ritardo), A::Scrittura);
            s = P::AttesaGruppo;
            avvioCoda(1, 100);
        } else {
            vista_.errore(std::nullopt, true);
            // No turn ran at all (i = 0): nothing timed out.
            if (i > 0 && am_.timeoutPosizione[std::size_t(i - 1)]) {
                MascheraIniettori.Ritardo = 30;
                voce(0, mascheraCD(MascheraIniettori.Maschera, 0x1E), A::Scrittura);
                s = P::AttesaRitardo;
                avvioCoda(1, 100);
            } else {
                s = P::RitornoBenzina;
            }
        }
    }
    if (s == P::PausaGruppo) {
        if (am_.inizioPasso == -1)
            am_.inizioPasso = adesso();
        if (trascorso(am_.inizioPasso, 1)) {
            inizioFinestre(false);
            s = P::FinestraGruppo;
        }
    }
    if (s == P::FinestraGruppo)
        finestraCorrezione(1, p, tQB, sAlim);
    if (s == P::FineTurnoGruppo) {
        if (fineTurno(50)) {
            am_.timeoutPosizione[std::size_t(std::min(am_.indicePosizione, 4))] = am_.timeoutFase;
            am_.righe.scrivo(fileLog(), 1);
            ++am_.indicePosizione;
            s = P::ProssimoGruppo;
        } else {
            s = P::FinestraGruppo;
        }
    }
    if (s == P::RitardoScritto)
        s = P::RitornoBenzina;
    if (s == P::RitornoBenzina) {
        s = P::AttesaBenzina;
        am_.inizioPasso = -1;
        unoSolo(modoCE(0x80), A::Scrittura);
    }
    if (s == P::AttesaSecondoRiferimento)
        attesaRiferimento(10, P::SecondoRiferimento);
    if (s == P::SecondoRiferimento && finestraRiferimento(p, tQB, sMap)) {
        s = P::AttesaSecondoGas;
        unoSolo(modoCE(0x81), A::Scrittura);
    }
    if (s == P::PausaFase2 || s == P::PausaFase3) {
        if (am_.inizioPasso == -1)
            am_.inizioPasso = adesso();
        if (trascorso(am_.inizioPasso, 5)) {
            inizioFinestre(true);
            s = s == P::PausaFase2 ? P::FinestraFase2 : P::FinestraFase3;
        }
    }
    if (s == P::FinestraFase2)
        finestraCorrezione(2, p, tQB, sAlim);
    if (s == P::FineFase2) {
        if (fineTurno(90)) {
            am_.righe.scrivo(fileLog(), 2);
            risultatoFase();
            s = P::AttesaModelloFase2;
            MandoGuadagnoOffsetIniezione(Valori::Correnti, 0, Invio::Avvio, A::Modello);
        } else {
            s = P::FinestraFase2;
        }
    }
    if (s == P::ControlloIntercetta)
        controlloIntercetta();
    if (s == P::FinestraFase3)
        finestraCorrezione(3, p, tQB, sAlim);
    if (s == P::FineFase3) {
        if (fineTurno(90)) {
            am_.righe.scrivo(fileLog(), 3);
            risultatoFase();
            s = P::AttesaModelloFase3;
            MandoGuadagnoOffsetIniezione(Valori::Correnti, 0, Invio::Avvio, A::Modello);
        } else {
            s = P::FinestraFase3;
        }
    }
    if (s == P::ModelloFase3Scritto)
        s = P::Ripristino;
    if (s == P::Ripristino) {
        Parametro& b1 = ModoC0(1);
        b1.ValoreLetto = double(int(b1.ValoreLetto) & 0xF7);
        voce(0, bloccoC0(b1.ValoreLetto, ModoC0(2).ValoreLetto, ModoC0(3).ValoreLetto),
             A::Scrittura);
        voce(1, modoCE(0x01), A::Scrittura);
        s = P::AttesaRipristino;
        avvioCoda(2, 50);
    }
    if (s == P::ControlloFineCompensazioneMAP) {
        if (bit(Config164().ValoreLetto, 1)) {
            s = P::LetturaOBD;
        } else {
            s = P::AttesaOKFineCompensazioneMAP;
            vista_.domandaMAP(false);
        }
    }
    if (s == P::ScrivoFineCompensazioneMAP) {
        Config164().Valore = double(int(Config164().Valore) & ~2 & ~0x20);
        s = P::AttesaFineCompensazioneMAP;
        MandoGuadagnoOffsetIniezione(Valori::Correnti, 1, Invio::Avvio, A::Modello);
    }
    if (s == P::FineCompensazioneMAPScritta)
        s = P::LetturaOBD;
}

// ---- the OBD state and the result ------------------------------------------------

void Automappatura::passiFine()
{
    PassoAutomappatura& s = StatoCarburazione.Passo;
    if (s == P::LetturaOBD) {
        AzzeroCanaliOBD();
        ElencoPIDInUso.Numero = -1;
        voce(0, RichiestaLettura(idlocale::StatoOBD), A::StatoOBD);
        s = P::AttesaOBD;
        avvioCoda(1, 50);
    }
    if (DopoLEsito(s))
        vista_.iniettori(false);
    if (s == P::Esito) {
        const bool g = StatoProceduraGuidata.ProceduraGuidata;
        bool scrivo = true;
        if (am_.timeoutFase) {
            vista_.messaggio(g ? msg(14) + QStringLiteral("\r\n") + msg(15) : msg(14));
        } else if (!g) {
            vista_.messaggio(msg(7));
            scrivo = false;
            s = P::Fine;
        } else {
            vista_.messaggio(msg(12));
            C2().Valore = Q().Valore;
            if (MAPMax().Valore != 0)
                C1().Valore = (am_.tempoGasPicco - Q().Valore) / MAPMax().Valore;
            vista_.mostroValore(ValoreModello::C2);
            vista_.mostroValore(ValoreModello::C1);
        }
        if (scrivo) {
            s = P::AttesaModelloFinale;
            MandoGuadagnoOffsetIniezione(Valori::Correnti, 0, Invio::Avvio, A::Modello);
        }
    }
    if (s == P::ModelloFinaleScritto)
        s = P::Fine;
    if (s == P::MappaturaInterrotta) {
        vista_.messaggio(msg(8));
        s = P::FineInterrotta;
    }
    if (s == P::Fine || s == P::FineInterrotta)
        statoFinale();
}

QString TestoRapportoOffsetGuadagno()
{
    const auto z = ZeroModello(M().Valore, Q().Valore);
    return z ? formato(*z, "#0.000") : TestoMancante;
}

} // namespace gasecu
