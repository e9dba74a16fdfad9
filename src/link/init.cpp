#include "link/init.h"

#include "link/frames.h"
#include "link/link_settings.h"
#include "link/receiver.h"
#include "link/scheduler.h"
#include "link/status.h"
#include "platform/services.h"
#include "shell/editions.h"

#include <algorithm>

namespace gasecu {

using Campo = FinestraPrincipale::Campo;

namespace {

Clock* orologio() { return servizi().loop ? &servizi().loop->clock() : nullptr; }

// What the 5-baud waits may collect before they give up.
constexpr std::size_t MassimoAccumulo = 1024;

} // namespace

int VelocitaAggancioVeloce() { return FlagEdizione.B10400 ? 10400 : 19200; }

int VelocitaAggancioCinqueBaud()
{
    if (auto v = ValoreNumerico(LeggoBaudRateImpostato())) {
        if (*v == 9600 || *v == 10400 || *v == 19200)
            return static_cast<int>(*v);
    }
    return 19200;
}

bool AproPortaCollegamento(int baud)
{
    auto& s = StatoCollegamento;
    if (!s.StatoPorta) {
        if (!servizi().creoPorta)
            return false;
        s.StatoPorta = servizi().creoPorta();
        if (!s.StatoPorta)
            return false;
        s.StatoPorta->setReceiveHandler([] { RicevoDallaPorta(); });
    }
    SerialPort& p = *s.StatoPorta;
    if (p.isOpen())
        p.close();
    if (!p.open(LeggoPortaSeriale().toStdString())) {
        s.ErrorePorta = p.errorText();
        return false;
    }
    s.ErrorePorta.clear();
    p.setReceiveThreshold(0);
    p.clearInput();
    if (!p.setBaudRate(baud))
        return false;
    s.VelocitaLavoro = baud;
    return true;
}

bool AggancioVeloce()
{
    auto& s = StatoCollegamento;
    ColoroStato(Campo::Segnalazione, ColoreNero);
    Clock* c = orologio();
    if (!c)
        return false;
    const std::int64_t unita = 1'000'000 / 37; // 27.03 ms
    if (InvioMessaggio)
        InvioMessaggio->setEnabled(false);
    s.PossoInviare = false;
    s.CollegamentoAttivo = false;
    s.BufferRicezione.clear();
    if (TimeOutReq)
        TimeOutReq->setEnabled(false);
    ScrivoStato(Campo::Segnalazione, QString());
    ScrivoStato(Campo::Segnalazione1, QString());
    if (!AproPortaCollegamento(VelocitaAggancioVeloce()))
        return false;
    SerialPort& p = *s.StatoPorta;

    // Wake-up pattern, both edges timed from one start.
    const std::int64_t inizio = c->monotonicMicros();
    p.setBreak(true);
    c->waitUntil(inizio + unita);
    p.setBreak(false);
    c->waitUntil(inizio + 2 * unita);

    if (!CodiceDaConservare(CodiceRichiesta))
        CodiceRichiesta = -1;
    p.setReceiveThreshold(1);
    if (InvioMessaggio)
        InvioMessaggio->setInterval(Parametri5Baud.Distanza_TP);
    if (TimeOutReq)
        TimeOutReq->setInterval(Parametri5Baud.Tempo_TP);
    p.clearInput();
    if (auto v = LeggoPausaMessaggi(QStringLiteral("150")))
        Parametri5Baud.MsgSuccessivi = *v;
    Parametri5Baud.MsgSuccessivi = std::max(Parametri5Baud.MsgSuccessivi, 0.15f);

    const Bytes trama = CreoTrama({0x81});
    ScrivoSuPorta(trama);
    RegistroMessaggio(trama);
    if (TimeOutReq)
        TimeOutReq->setEnabled(true);
    return true;
}

bool AggancioCinqueBaud()
{
    auto& s = StatoCollegamento;
    const auto& par = Parametri5Baud;
    ColoroStato(Campo::Segnalazione, ColoreNero);
    ScrivoStato(Campo::Segnalazione, TestoSegnalazione(QStringLiteral("SEGNALAZIONE_9")));
    bool esito = false;
    Clock* c = orologio();
    if (c && AproPortaCollegamento(VelocitaAggancioCinqueBaud())) {
        SerialPort& p = *s.StatoPorta;
        const std::int64_t ms = 1000;
        // Address at 5 baud: start bit, eight bits LSB first, no parity, released at 1800 ms.
        std::int64_t inizio = c->monotonicMicros();
        p.setBreak(true);
        for (int bit = 0; bit < 8; ++bit) {
            c->waitUntil(inizio + 200 * (bit + 1) * ms);
            p.setBreak(((par.Code_adresse >> bit) & 1) == 0);
        }
        c->waitUntil(inizio + 1800 * ms);
        p.setBreak(false);
        p.clearInput();

        // Sync and key bytes, anywhere in what arrives within the window.
        inizio = c->monotonicMicros();
        const std::int64_t finestraSync =
            std::int64_t(par.Tempo_Synchro + par.Tempo_MotClef1 + par.Tempo_MotClef2) * ms;
        const Bytes attesi{par.Synchro, par.MotClef_1, par.MotClef_2};
        Bytes raccolti;
        bool sync = false;
        while (!sync) {
            const Bytes nuovi = p.readAll();
            raccolti.insert(raccolti.end(), nuovi.begin(), nuovi.end());
            if (raccolti.size() > MassimoAccumulo)
                raccolti.erase(raccolti.begin(), raccolti.end() - 3);
            sync = std::search(raccolti.begin(), raccolti.end(), attesi.begin(), attesi.end()) != raccolti.end();
            if (sync || c->monotonicMicros() - inizio >= finestraSync)
                break;
            c->waitUntil(std::min(c->monotonicMicros() + ms, inizio + finestraSync));
        }
        if (sync) {
            const std::uint8_t chiaveInversa = static_cast<std::uint8_t>(0xFF - par.MotClef_2);
            p.write({chiaveInversa}); // raw, no frame, no trace
            raccolti.clear();
            inizio = c->monotonicMicros();
            const std::int64_t finestraConferma =
                std::int64_t(par.Tempo_MotClef2Neg + par.Tempo_CodeAdresseNeg) * ms;
            const Bytes conferma{chiaveInversa, static_cast<std::uint8_t>(0xFF - par.Code_adresse)};
            for (;;) {
                const Bytes nuovi = p.readAll();
                raccolti.insert(raccolti.end(), nuovi.begin(), nuovi.end());
                if (raccolti.size() > MassimoAccumulo)
                    break;
                if (raccolti == conferma) {
                    esito = true;
                    break;
                }
                if (c->monotonicMicros() - inizio >= finestraConferma)
                    break;
                c->waitUntil(std::min(c->monotonicMicros() + ms, inizio + finestraConferma));
            }
        }
    }
    s.BufferRicezione.clear();
    if (s.StatoPorta)
        s.StatoPorta->setReceiveThreshold(1);
    return esito;
}

void TentativoAggancio()
{
    auto& s = StatoCollegamento;
    // The attempt before ended without a session and without a time-out that counted it
    // (a refusal, an ignored reply): it counts now.
    const bool precedenteFallito = s.AttesaSessione;
    s.AttesaSessione = false;
    s.FaseCollegamento = -1;
    s.PossoInviare = false;
    if (InvioMessaggio)
        InvioMessaggio->setEnabled(false);
    AbilitoFinestra(false);
    bool mostrata = false;
    bool riuscito = false;
    if (Parametri5Baud.Tipo_Agg != 0) {
        riuscito = AggancioVeloce();
        if (riuscito) {
            s.IdentificazioneInAttesa = true;
            s.AttesaSessione = true;
            s.FaseCollegamento = 1;
        }
    } else {
        riuscito = AggancioCinqueBaud();
        s.CollegamentoAttivo = riuscito;
        if (riuscito) {
            ColoroStato(Campo::Segnalazione, ColoreBlu);
            ScrivoStato(Campo::Segnalazione, TestoSegnalazione(QStringLiteral("SEGNALAZIONE_2")));
            s.AttesaSessione = true;
            if (auto* p = Porta<PortaCollegamento>::attiva())
                p->azzeroIdentificazioneCentralina();
            CodiceRichiesta = -1;
            s.FaseCollegamento = 0;
            AbilitoPaginaAttiva(false);
            const std::uint8_t modo = FlagEdizione.B10400 ? 0x81 : 0x86;
            const Bytes trama = CreoTrama({0x10, modo, 0x02});
            if (TimeOutReq)
                TimeOutReq->setInterval(2000);
            InvioTrama(trama);
            if (TimeOutReq)
                TimeOutReq->setEnabled(true);
        }
    }
    if (!riuscito || precedenteFallito) {
        const int falliti = (riuscito ? 0 : 1) + (precedenteFallito ? 1 : 0);
        s.Tentativi = std::min(32767, s.Tentativi + falliti);
        if (!riuscito)
            s.PossoInviare = true;
        // At the threshold or above, so a count raised by idle time-outs still reports the loss.
        if (s.Tentativi >= TentativiPerCollegamentoPerso && !FormCaricata(Pagina::OutAgganci)) {
            if (auto* p = Porta<PortaCollegamento>::attiva())
                p->mostroCollegamentoPerso();
            mostrata = true;
        }
        VisualizzoTentativi(0);
    }
    if (InvioMessaggio) {
        InvioMessaggio->setInterval(Parametri5Baud.Distanza_TP);
        InvioMessaggio->setEnabled(true);
    }
    if (!mostrata)
        AbilitoFinestra(true);
}

void GestiscoRispostaComunicazione(const Bytes& dati)
{
    if (dati.empty() || dati[0] != 0xC1)
        return; // C2: the tester never stops the communication
    if (TimeOutReq)
        TimeOutReq->setEnabled(false);
    Attendo(Parametri5Baud.MsgSuccessivi);
    const Bytes trama = CreoTrama({0x3E});
    InvioTrama(trama);
    if (TimeOutReq) {
        TimeOutReq->setInterval(Parametri5Baud.Tempo_TP);
        TimeOutReq->setEnabled(true);
    }
}

} // namespace gasecu
