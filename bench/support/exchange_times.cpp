/*
 * Measures how much longer serial exchanges take than the wire, the ECU's reply delay and the
 * planned pauses explain. A wrapper passes each call on to the real port and logs the size of
 * writes and reads in a shared TempiScambi. Once the traffic is over, riepilogo walks that log,
 * pairs each write with the reads up to the next write, and averages the excess times in
 * milliseconds.
 */
#include "bench/support/exchange_times.h"

#include <algorithm>
#include <chrono>

namespace gasecu::bench {

// A steady clock has an arbitrary origin but is never set back, so only differences between these
// values mean anything.
std::int64_t TempiScambi::adesso()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

TempiScambi::Riepilogo TempiScambi::riepilogo(double byteMs, double ritardoMs, const std::vector<double>& pause) const
{
    Riepilogo r;
    std::size_t k = 0; // requests so far
    int giri = 0;
    std::int64_t ultimoPrecedente = -1; // the last reply byte of the exchange before, if it had a reply
    std::size_t i = 0;
    while (i < eventi_.size()) {
        // Only reads logged before the first write get here; later ones are consumed by the inner
        // loop below.
        if (!eventi_[i].scritto) {
            ++i;
            continue;
        }
        // An empty list means no pauses and no limit; otherwise requests beyond the list are left
        // out.
        if (!pause.empty() && k >= pause.size())
            break;
        const Evento& w = eventi_[i];
        const double pausa = k < pause.size() ? pause[k] * 1000.0 : 0.0;
        if (k == 0)
            r.avvioMs = double(w.ns - inizio_) / 1e6 - pausa;
        ++k;
        // Turnaround runs from the last reply byte to this write, less the planned pause in
        // seconds: 105 ms with a pause of 0.1 counts as 5 ms.
        if (ultimoPrecedente >= 0) {
            const double giro = double(w.ns - ultimoPrecedente) / 1e6 - pausa;
            ++giri;
            r.giroMs += giro;
            if (giro > r.giroMaxMs) {
                r.giroMaxMs = giro;
                r.giroMaxIndice = int(k) - 1;
            }
        }
        ultimoPrecedente = -1;
        std::size_t letti = 0, risposta = 0;
        std::int64_t primo = -1, ultimo = -1;
        for (++i; i < eventi_.size() && !eventi_[i].scritto; ++i) {
            letti += eventi_[i].n;
            // As many bytes as were written count as echo: after a write of 5, reads of 5 and 3
            // give a reply of 3.
            if (letti <= w.n)
                continue; // still the echo
            risposta = letti - w.n;
            if (primo < 0)
                primo = eventi_[i].ns;
            ultimo = eventi_[i].ns;
        }
        // An unanswered request has used up its pause but enters no average, and the next
        // turnaround is skipped.
        if (risposta == 0)
            continue;
        ++r.scambi;
        // With a 20 ms delay and 8 reply bytes of 0.25 ms, a last byte at 24 ms is 2 ms late.
        const double ritardo = double(ultimo - w.ns) / 1e6 - (ritardoMs + double(risposta) * byteMs);
        r.rispostaMs += ritardo;
        r.rispostaMaxMs = std::max(r.rispostaMaxMs, ritardo);
        r.primoMs += double(primo - w.ns) / 1e6 - (ritardoMs + byteMs);
        ultimoPrecedente = ultimo;
    }
    if (r.scambi > 0) {
        r.rispostaMs /= r.scambi;
        r.primoMs /= r.scambi;
    }
    // Turnarounds have their own divisor: three answered requests in a row make three exchanges
    // but two turnarounds.
    if (giri > 0)
        r.giroMs /= giri;
    return r;
}

namespace {

class Cronometrata : public SerialPort {
public:
    Cronometrata(std::unique_ptr<SerialPort> p, TempiScambi& t) : p_(std::move(p)), t_(t) {}
    bool open(const std::string& name) override { return p_->open(name); }
    void close() override { p_->close(); }
    bool isOpen() const override { return p_->isOpen(); }
    bool setBaudRate(int baud) override { return p_->setBaudRate(baud); }
    int baudRate() const override { return p_->baudRate(); }
    bool setBreak(bool on) override { return p_->setBreak(on); }
    bool startWakeUp(std::int64_t low, std::int64_t high, std::function<void(bool)> done) override
    {
        return p_->startWakeUp(low, high, std::move(done));
    }
    bool wakeUpRunning() const override { return p_->wakeUpRunning(); }
    bool write(const Bytes& data) override
    {
        const bool ok = p_->write(data);
        // Logged after the port's write returns, even if it failed.
        t_.scritto(data.size());
        return ok;
    }
    std::size_t bytesAvailable() override { return p_->bytesAvailable(); }
    Bytes readAll() override
    {
        Bytes b = p_->readAll();
        t_.letto(b.size());
        return b;
    }
    void clearInput() override { p_->clearInput(); }
    void setReceiveThreshold(int n) override { p_->setReceiveThreshold(n); }
    void setReceiveHandler(std::function<void()> handler) override { p_->setReceiveHandler(std::move(handler)); }
    std::string errorText() const override { return p_->errorText(); }
    Fault fault() const override { return p_->fault(); }

private:
    std::unique_ptr<SerialPort> p_;
    // Not owned: it must outlive the port.
    TempiScambi& t_;
};

} // namespace

std::unique_ptr<SerialPort> PortaCronometrata(std::unique_ptr<SerialPort> porta, TempiScambi& tempi)
{
    return std::make_unique<Cronometrata>(std::move(porta), tempi);
}

} // namespace gasecu::bench
