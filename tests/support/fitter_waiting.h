#pragma once
// A fitter waiting on a page while its process runs, sampled every 20 ms:
// each stretch in which the page is live, or greyed saying nothing, is noted
// once with when it began, and every 0.3 s a key goes to what has the keys or
// a click to one of the page's buttons, in turn, as a fitter waiting would.
#include "sim/sim_ecu.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace gasecu::test {

class FitterInAttesa {
public:
    FitterInAttesa(QWidget* finestra, std::vector<Qt::Key> tasti, std::vector<QWidget*> pulsanti)
        : finestra_(finestra), tasti_(std::move(tasti)), pulsanti_(std::move(pulsanti))
    {
    }

    // One sample at ms: the page live and saying parole, or greyed and
    // saying nothing (muta).
    void campiono(bool viva, const QString& parole, bool muta, double ms)
    {
        std::string d;
        if (viva)
            d = "enabled, saying \"" + parole.toStdString() + "\"";
        else if (muta)
            d = "greyed with no wait text";
        if (!d.empty() && (difetti_.empty() || difetti_.back().rfind(d, 0) != 0))
            difetti_.push_back(d + " from " + std::to_string(int(ms)) + " ms");
        if (++passi_ % 15 != 0)
            return;
        const std::size_t k = std::size_t(passi_ / 15) % (tasti_.size() + pulsanti_.size());
        if (k >= tasti_.size()) {
            QTest::mouseClick(pulsanti_[k - tasti_.size()], Qt::LeftButton);
        } else {
            QWidget* f = QApplication::focusWidget() ? QApplication::focusWidget() : finestra_;
            QTest::keyClick(f, tasti_[k]);
        }
    }

    bool senzaDifetti() const { return difetti_.empty(); }
    std::string difetti() const
    {
        std::string s;
        for (const auto& d : difetti_)
            s += "\n  " + d;
        return s;
    }

private:
    QWidget* finestra_;
    std::vector<Qt::Key> tasti_;
    std::vector<QWidget*> pulsanti_;
    std::vector<std::string> difetti_;
    int passi_ = 0;
};

// The ECU silent from the first request after its reset's answer (11 01,
// where conta says it counts), so that its restart takes attempts; with muta
// false it answers throughout. The test gives its voice back.
inline void MutaDopoIlReset(sim::SimEcu& ecu, bool muta, std::function<bool()> conta = {})
{
    ecu.requestWatcher = [e = &ecu, prima = ecu.requestWatcher, muta, conta = std::move(conta), dopo = false](const Bytes& d) mutable {
        if (prima)
            prima(d);
        if (dopo && muta)
            e->setMute(true);
        dopo = d == Bytes{0x11, 0x01} && (!conta || conta());
    };
}

} // namespace gasecu::test
