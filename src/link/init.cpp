#include "link/init.h"

#include "link/core/request_state.h"
#include "link/lost_notice.h"

#include "link/frames.h"
#include "link/link_settings.h"
#include "link/receiver.h"
#include "link/scheduler.h"
#include "link/status.h"
#include "link/wire.h"
#include "platform/services.h"
#include "shell/editions.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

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
    if (auto v = ValoreNumerico(ImpostazioniAggancioLette().baud)) {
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
    const ImpostazioniAggancio& impostazioni = ImpostazioniAggancioLette();
    // A port name cut or replaced by the default would open another port.
    if (!impostazioni.portaTroppoLunga.isEmpty()) {
        s.ErrorePorta = "the PORTA setting is longer than a setting holds";
        s.GuastoPorta = SerialPort::Fault::None;
        return false;
    }
    if (!p.open(impostazioni.porta.toStdString())) {
        s.ErrorePorta = p.errorText();
        s.GuastoPorta = p.fault();
        return false;
    }
    s.ErrorePorta.clear();
    s.GuastoPorta = SerialPort::Fault::None;
    p.setReceiveThreshold(0);
    p.clearInput();
    if (!p.setBaudRate(baud))
        return false;
    s.VelocitaLavoro = baud;
    return true;
}

namespace {

// The fast initialisation under way: its end, told once the wake-up pattern
// has run off the loop. Meanwhile the send tick, the time-out and the receive
// events are off, so nothing is sent and no reply is handled.
struct AggancioVeloceT {
    std::function<void(bool)> fine;
    std::uint64_t giro = 0;
};
AggancioVeloceT& aggancioVeloce()
{
    static AggancioVeloceT a;
    return a;
}

void concludoAggancioVeloce(bool esito)
{
    auto& a = aggancioVeloce();
    ++a.giro;
    if (auto f = std::exchange(a.fine, nullptr))
        f(esito);
}

// After the pattern: the line has been high for a whole unit.
void dopoSveglia(bool riuscita)
{
    auto& s = StatoCollegamento;
    if (!riuscita || !s.StatoPorta || !s.StatoPorta->isOpen()) {
        concludoAggancioVeloce(false);
        return;
    }
    SerialPort& p = *s.StatoPorta;
    if (!RiaggancioInCorso())
        FineRichiesta();
    p.setReceiveThreshold(1);
    if (InvioMessaggio)
        InvioMessaggio->setInterval(Parametri5Baud.Distanza_TP);
    // StartCommunication is the wait of its own
    AvvioAttesa();
    ImpostoTimeout(Parametri5Baud.Tempo_TP);
    p.clearInput();
    if (auto v = ImpostazioniAggancioLette().pausa)
        Parametri5Baud.MsgSuccessivi = *v;
    Parametri5Baud.MsgSuccessivi = std::max(Parametri5Baud.MsgSuccessivi, 0.15f);

    const Bytes trama = CreoTrama({sid::StartCommunication});
    ScrivoSuPorta(trama);
    RegistroMessaggio(trama);
    AvvioTimeout();
    concludoAggancioVeloce(true);
}

} // namespace

void AggancioVeloce(std::function<void(bool)> fine)
{
    auto& s = StatoCollegamento;
    auto& a = aggancioVeloce();
    a.fine = std::move(fine);
    ColoroStato(Campo::Segnalazione, ColoreNero);
    if (!orologio()) {
        concludoAggancioVeloce(false);
        return;
    }
    const std::int64_t unita = 1'000'000 / 37; // 27.03 ms
    if (InvioMessaggio)
        InvioMessaggio->setEnabled(false);
    s.PossoInviare = false;
    s.CollegamentoAttivo = false;
    s.BufferRicezione.clear();
    FermoTimeout();
    // after a failed attempt the line keeps saying "not connected" and the count
    if (s.Tentativi == 0)
        ScrivoStato(Campo::Segnalazione, QString());
    ScrivoStato(Campo::Segnalazione1, QString());
    if (!AproPortaCollegamento(VelocitaAggancioVeloce())) {
        concludoAggancioVeloce(false);
        return;
    }
    // Wake-up pattern, both edges timed from one start by the port, off the loop.
    const std::uint64_t giro = a.giro;
    if (!s.StatoPorta->startWakeUp(unita, unita, [giro](bool riuscita) {
            if (giro == aggancioVeloce().giro && aggancioVeloce().fine)
                dopoSveglia(riuscita);
        }))
        concludoAggancioVeloce(false);
}

bool AggancioVeloceInCorso() { return static_cast<bool>(aggancioVeloce().fine); }

void AnnulloAggancioVeloce(bool finestra)
{
    auto& a = aggancioVeloce();
    if (!a.fine)
        return;
    ++a.giro;
    a.fine = nullptr;
    // the port ends its pattern with the line high
    if (StatoCollegamento.StatoPorta && StatoCollegamento.StatoPorta->wakeUpRunning())
        StatoCollegamento.StatoPorta->close();
    // the attempt that held the window's input will not give it back
    if (finestra)
        AbilitoFinestra(true);
}

namespace {

// The 5-baud initialisation runs as timed steps on the loop: the address bits,
// the release, then the sync and confirmation windows polled every millisecond.
// The window keeps painting ("Connecting ... at 5 baud") and nothing else can
// send meanwhile, since the send tick and the time-out are off.
class CinqueBaud {
public:
    void avvio(std::function<void(bool)> fine)
    {
        fine_ = std::move(fine);
        auto& s = StatoCollegamento;
        ColoroStato(Campo::Segnalazione, ColoreNero);
        ScrivoStatoNellaLingua(Campo::Segnalazione, [] { return TestoSegnalazione(QStringLiteral("SEGNALAZIONE_9")); });
        EventLoop* loop = servizi().loop;
        if (!loop || !AproPortaCollegamento(VelocitaAggancioCinqueBaud())) {
            concludo(false);
            return;
        }
        if (!timer_ || loopTimer_ != loop) {
            loopTimer_ = loop;
            timer_ = loop->createTimer();
            timer_->setHandler([this] { passo(); });
        }
        // Address at 5 baud: start bit, eight bits LSB first, no parity, released at 1800 ms.
        fase_ = Fase::Bit;
        bit_ = 0;
        inizio_ = adesso();
        s.StatoPorta->setBreak(true);
        attendoFino(inizio_ + 200 * ms);
    }
    bool inCorso() const { return fase_ != Fase::Ferma; }
    void annullo()
    {
        fase_ = Fase::Ferma;
        fine_ = nullptr;
        if (timer_)
            timer_->setEnabled(false);
    }
    // The loop's timers go away: so does this one.
    void distruggo()
    {
        annullo();
        timer_.reset();
        loopTimer_ = nullptr;
    }

private:
    enum class Fase { Ferma, Bit, Rilascio, Sync, Conferma };
    static constexpr std::int64_t ms = 1000;

    static std::int64_t adesso() { return servizi().loop->clock().monotonicMicros(); }
    void attendoFino(std::int64_t scadenza)
    {
        const std::int64_t resto = scadenza - adesso();
        timer_->setInterval(resto <= 0 ? 0 : int((resto + ms - 1) / ms));
        timer_->setEnabled(true);
    }
    void passo()
    {
        timer_->setEnabled(false);
        auto& s = StatoCollegamento;
        if (fase_ == Fase::Ferma)
            return;
        if (!s.StatoPorta || !s.StatoPorta->isOpen()) {
            concludo(false);
            return;
        }
        SerialPort& p = *s.StatoPorta;
        const auto& par = Parametri5Baud;
        switch (fase_) {
        case Fase::Bit:
            p.setBreak(((par.Code_adresse >> bit_) & 1) == 0);
            if (++bit_ < 8) {
                attendoFino(inizio_ + 200 * (bit_ + 1) * ms);
            } else {
                fase_ = Fase::Rilascio;
                attendoFino(inizio_ + 1800 * ms);
            }
            return;
        case Fase::Rilascio:
            p.setBreak(false);
            p.clearInput();
            // Sync and key bytes, anywhere in what arrives within the window.
            fase_ = Fase::Sync;
            raccolti_.clear();
            inizio_ = adesso();
            finestra_ = std::int64_t(par.Tempo_Synchro + par.Tempo_MotClef1 + par.Tempo_MotClef2) * ms;
            break;
        case Fase::Sync: {
            const Bytes nuovi = p.readAll();
            raccolti_.insert(raccolti_.end(), nuovi.begin(), nuovi.end());
            if (raccolti_.size() > MassimoAccumulo)
                raccolti_.erase(raccolti_.begin(), raccolti_.end() - 3);
            const Bytes attesi{par.Synchro, par.MotClef_1, par.MotClef_2};
            if (std::search(raccolti_.begin(), raccolti_.end(), attesi.begin(), attesi.end()) != raccolti_.end()) {
                const auto chiaveInversa = static_cast<std::uint8_t>(0xFF - par.MotClef_2);
                p.write({chiaveInversa}); // raw, no frame, no trace
                conferma_ = {chiaveInversa, static_cast<std::uint8_t>(0xFF - par.Code_adresse)};
                raccolti_.clear();
                fase_ = Fase::Conferma;
                inizio_ = adesso();
                finestra_ = std::int64_t(par.Tempo_MotClef2Neg + par.Tempo_CodeAdresseNeg) * ms;
            } else if (adesso() - inizio_ >= finestra_) {
                concludo(false);
                return;
            }
            break;
        }
        case Fase::Conferma: {
            const Bytes nuovi = p.readAll();
            raccolti_.insert(raccolti_.end(), nuovi.begin(), nuovi.end());
            if (raccolti_ == conferma_) {
                concludo(true);
                return;
            }
            if (raccolti_.size() > MassimoAccumulo || adesso() - inizio_ >= finestra_) {
                concludo(false);
                return;
            }
            break;
        }
        case Fase::Ferma:
            return;
        }
        attendoFino(std::min(adesso() + ms, inizio_ + finestra_));
    }
    void concludo(bool esito)
    {
        fase_ = Fase::Ferma;
        StatoCollegamento.BufferRicezione.clear();
        if (StatoCollegamento.StatoPorta)
            StatoCollegamento.StatoPorta->setReceiveThreshold(1);
        if (auto f = std::exchange(fine_, nullptr))
            f(esito);
    }

    std::unique_ptr<Timer> timer_;
    EventLoop* loopTimer_ = nullptr;
    std::function<void(bool)> fine_;
    Fase fase_ = Fase::Ferma;
    int bit_ = 0;
    std::int64_t inizio_ = 0;
    std::int64_t finestra_ = 0;
    Bytes raccolti_;
    Bytes conferma_;
};

CinqueBaud& cinqueBaud()
{
    static CinqueBaud c;
    return c;
}

} // namespace

void AvvioAggancioCinqueBaud(std::function<void(bool)> fine) { cinqueBaud().avvio(std::move(fine)); }
bool AggancioCinqueBaudInCorso() { return cinqueBaud().inCorso(); }
void AnnulloAggancioCinqueBaud() { cinqueBaud().annullo(); }
void DistruggoAggancioCinqueBaud() { cinqueBaud().distruggo(); }

namespace {

// What every attempt does once its initialisation has ended.
void concludoTentativo(bool riuscito, bool precedenteFallito)
{
    auto& s = StatoCollegamento;
    bool mostrata = false;
    if (!riuscito || precedenteFallito) {
        const int falliti = (riuscito ? 0 : 1) + (precedenteFallito ? 1 : 0);
        // the count stands still while the advice waits for the fitter
        if (!FormCaricata(Pagina::OutAgganci))
            s.Tentativi = std::min(32767, s.Tentativi + falliti);
        if (!riuscito)
            s.PossoInviare = true;
        // At the threshold or above, so a count raised by idle time-outs still reports the loss.
        if (s.Tentativi >= TentativiPerCollegamentoPerso && !FormCaricata(Pagina::OutAgganci) && !AvvisoPerditaTaciuto()) {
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

void sessioneDopoCinqueBaud()
{
    auto& s = StatoCollegamento;
    ColoroStato(Campo::Segnalazione, ColoreBlu);
    ScrivoStato(Campo::Segnalazione, TestoSegnalazione(QStringLiteral("SEGNALAZIONE_2")));
    s.AttesaSessione = true;
    if (auto* p = Porta<PortaCollegamento>::attiva())
        p->azzeroIdentificazioneCentralina();
    if (!RiaggancioInCorso())
        FineRichiesta();
    s.FaseCollegamento = 0;
    AbilitoPaginaAttiva(false);
    const std::uint8_t modo = FlagEdizione.B10400 ? opzione::Sessione10400 : opzione::SessioneVeloce;
    const Bytes trama = CreoTrama({sid::StartDiagnosticSession, modo, opzione::Velocita19200});
    AvvioAttesa();
    ImpostoTimeout(2000);
    InvioTrama(trama);
    AvvioTimeout();
}

} // namespace

void TentativoAggancio()
{
    auto& s = StatoCollegamento;
    if (AggancioCinqueBaudInCorso() || AggancioVeloceInCorso())
        return;
    // The attempt before ended without a session and without a time-out that counted it
    // (a refusal, an ignored reply): it counts now.
    const bool precedenteFallito = s.AttesaSessione;
    s.AttesaSessione = false;
    s.FaseCollegamento = -1;
    s.PossoInviare = false;
    if (InvioMessaggio)
        InvioMessaggio->setEnabled(false);
    AbilitoFinestra(false);
    if (Parametri5Baud.Tipo_Agg != 0) {
        AggancioVeloce([precedenteFallito](bool riuscito) {
            if (riuscito) {
                auto& s = StatoCollegamento;
                s.IdentificazioneInAttesa = true;
                s.AttesaSessione = true;
                s.FaseCollegamento = 1;
            }
            concludoTentativo(riuscito, precedenteFallito);
        });
        return;
    }
    FermoTimeout();
    AvvioAggancioCinqueBaud([precedenteFallito](bool riuscito) {
        StatoCollegamento.CollegamentoAttivo = riuscito;
        if (riuscito)
            sessioneDopoCinqueBaud();
        concludoTentativo(riuscito, precedenteFallito);
    });
}

Seguito GestiscoRispostaComunicazione(const Bytes& dati)
{
    if (dati.empty() || dati[0] != RispostaPositiva(sid::StartCommunication))
        return Seguito::Nessuno(); // C2: the tester never stops the communication
    return Seguito::DopoP3([] { return Seguito::InvioStesso({sid::TesterPresent}, Parametri5Baud.Tempo_TP); });
}

} // namespace gasecu
