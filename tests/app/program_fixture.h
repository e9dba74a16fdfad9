#pragma once
// The whole program, wired as main() wires it, started on an empty data folder
// in virtual time against the simulated ECU on the simulated line.
#include "tests/support/widget_app.h"
#include "link/core/prova.h"
#include "app/reset.h"
#include "app/wiring.h"
#include "ident/identification.h"
#include "link/scheduler.h"
#include "ident/configuration.h"
#include "platform/services.h"
#include "platform/simulated_line.h"
#include "platform/virtual_loop.h"
#include "shell/editions.h"
#include "shell/navigation.h"
#include "shell/startup.h"
#include "shell/style.h"
#include "shell/ui.h"
#include "sim/ecu_models.h"
#include "sim/sim_line.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <iomanip>
#include <iostream>
#include <map>
#include <sstream>

namespace gasecu::test {

// The program on an empty data folder, wired as main() wires it, with a
// simulated ECU of the given model on the line.
class Programma : public ::testing::Test {
protected:
    void avvio(const sim::EcuModel& modello)
    {
        WidgetApp();
        // the program's own style, as main() sets it: it decides which controls take the keys
        if (!dynamic_cast<StileProgramma*>(QApplication::style()))
            QApplication::setStyle(new StileProgramma);
        ASSERT_TRUE(dati.isValid());
        ecu = std::make_unique<sim::SimEcu>();
        sim::InstallModel(*ecu, modello);
        peer = std::make_unique<sim::EcuOnLine>(*ecu, line);
        sorvegliaScritture();
        sorvegliaMessaggi();
        servizi().loop = &loop;
        servizi().creoPorta = [this] { return line.createTesterPort(); };

        CollegoSottosistemi();

        OpzioniAvvio o;
        o.orologio = &loop;
        o.cartellaDati = std::filesystem::path(dati.path().toStdString()) / "gasecu";
        o.cartellaSpedita = GASECU_SHARE_DIR;
        o.commentoBuild = commentoBuild;
        o.mostroCalendario = [](QDate) { return 1; };
        o.aproFinestraPrincipale = [this] {
            finestra = std::make_unique<MDISeqF>();
            finestra->resize(1024, 768);
            finestra->show();
            RegistroPagine::istanza().mostro(Pagina::SeqFasato);
        };
        if (dopoPrimoDisegno)
            o.dopoPrimoDisegno = dopoPrimoDisegno;
        esito = Main(o);
        ASSERT_EQ(esito.esito, EsitoAvvio::Avviato);
        ASSERT_TRUE(finestra);
        home = RegistroPagine::istanza().pagina(Pagina::SeqFasato);
        ASSERT_NE(home, nullptr);
    }
    void TearDown() override
    {
        // The link's timers and port are program-wide; they must go before
        // this loop and line do.
        guardiaMessaggi_.reset();
        RegistroPagine::istanza().azzero();
        finestra.reset();
        // Pages left to delete go now, while the timers they own can still
        // leave this loop; a later test's event loop would run them after it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DistruggoTimerCollegamento();
        ScollegoSottosistemi();
        servizi().loop = nullptr;
        peer.reset();
        // the next test starts from a clean program: the program's own reset,
        // and no edition until its start reads one
        InizializzoVariabiliGlobali();
        AzzeroEdizione();
    }
    // Virtual time with Qt's own events between, as the program runs them.
    void attendo(double ms)
    {
        for (double t = 0; t < ms; t += 20) {
            QCoreApplication::processEvents();
            loop.advance(20);
        }
        QCoreApplication::processEvents();
    }
    bool finoA(const std::function<bool()>& c, double ms)
    {
        for (double t = 0; !c(); t += 20) {
            if (t > ms)
                return false;
            QCoreApplication::processEvents();
            loop.advance(20);
        }
        QCoreApplication::processEvents();
        return true;
    }
    // The ECU stops answering from the given request on (the volta-th that
    // starts with these bytes, itself unanswered), until the test lets it go.
    void silenzioDa(const Bytes& prefisso, int volta = 1)
    {
        ecu->requestWatcher = [this, prima = ecu->requestWatcher, prefisso, volta, visti = 0](const Bytes& d) mutable {
            if (prima)
                prima(d);
            if (d.size() >= prefisso.size() && std::equal(prefisso.begin(), prefisso.end(), d.begin())
                && ++visti == volta)
                ecu->setMute(true);
        };
    }
    // The ECU let go after a cut: the link comes back to idle and the
    // link-lost page closes by itself; then the focus guard has its turn.
    bool lasciatoAndare(double ms)
    {
        ecu->setMute(false);
        const bool ripreso = finoA(
            [] {
                return !RegistroPagine::istanza().caricata(Pagina::OutAgganci) && CollegamentoAttivo()
                    && PossoInviare() && prova::RichiestaSingola().Messaggio.empty() && CodiceRichiesta == -1;
            },
            ms);
        attendo(300);
        return ripreso;
    }
    // The requests the ECU got from index da on for these services, one a
    // line (empty: none), for a failure's message.
    std::string richiesteDi(std::size_t da, std::initializer_list<std::uint8_t> servizi) const
    {
        std::ostringstream o;
        for (std::size_t i = da; i < ecu->requests.size(); ++i) {
            const Bytes& q = ecu->requests[i];
            if (q.empty() || std::find(servizi.begin(), servizi.end(), q[0]) == servizi.end())
                continue;
            o << "\n  " << i << ':';
            for (std::uint8_t b : q)
                o << ' ' << std::hex << std::uppercase << std::setw(2) << std::setfill('0') << int(b) << std::dec;
        }
        return o.str();
    }
    // The last frames the ECU got, one a line, for a failure's message.
    std::string ultimeTrame() const
    {
        std::ostringstream o;
        const std::size_t da = ecu->requests.size() > 30 ? ecu->requests.size() - 30 : 0;
        for (std::size_t i = da; i < ecu->requests.size(); ++i) {
            o << "\n  ";
            for (std::uint8_t b : ecu->requests[i])
                o << std::hex << std::uppercase << std::setw(2) << std::setfill('0') << int(b) << ' ';
        }
        return o.str();
    }
    // A message box the test gives no answer to fails the test after a
    // generous wait and goes with its last button, instead of holding the test
    // to the suite's limit; a page that keeps showing boxes nobody answers ends
    // the run at once, with what it sent.
    void sorvegliaMessaggi()
    {
        guardiaMessaggi_ = std::make_unique<QTimer>();
        guardiaMessaggi_->setInterval(200);
        QObject::connect(guardiaMessaggi_.get(), &QTimer::timeout, [this] {
            std::map<QWidget*, QElapsedTimer> visti;
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<MsgBox1*>(w);
                if (!box || !box->isVisible() || box->tasti.empty())
                    continue;
                auto& visto = visti[box];
                if (const auto gia = boxVisti_.find(box); gia != boxVisti_.end())
                    visto = gia->second;
                else
                    visto.start();
            }
            boxVisti_ = visti;
            for (auto& [w, visto] : visti) {
                auto* box = static_cast<MsgBox1*>(w);
                // after one box nobody answered, the next ones are not waited for
                if (visto.elapsed() < (messaggiSenzaRisposta_ == 0 ? AttesaMassimaMessaggioMs : 1000))
                    continue;
                boxVisti_.erase(box);
                const QLabel* l = box->findChild<QLabel*>(QStringLiteral("Segnalazione"));
                const std::string testo = l ? l->text().toStdString() : std::string();
                ADD_FAILURE() << "a message box nobody answers: \"" << testo << "\"; the last frames:" << ultimeTrame();
                if (++messaggiSenzaRisposta_ > 3) {
                    std::cerr << "the program keeps showing boxes nobody answers: the run ends here" << std::endl;
                    std::_Exit(1);
                }
                box->tasti.back()->click();
                return;
            }
        });
        guardiaMessaggi_->start();
    }
    void sorvegliaScritture()
    {
        ecu->requestWatcher = [this, copie = std::map<Bytes, int>{}, fermata = false](const Bytes& d) mutable {
            if (fermata || d.empty() || d[0] != 0x3B || ++copie[d] <= limiteScrittureUguali)
                return;
            fermata = true;
            ecu->setMute(true);
            ADD_FAILURE() << "the program keeps writing: the same write went out " << limiteScrittureUguali + 1
                          << " times; the ECU no longer answers. The last frames:" << ultimeTrame();
        };
    }
    static sim::EcuModel modello(const char* tipo)
    {
        const sim::EcuModel* m = sim::FindEcuModel(tipo);
        return m ? *m : sim::EcuModel{};
    }

    // A page that keeps writing fails its test at once, with what it sent, and
    // not at the suite's time limit: past this many copies of one write the
    // ECU stops answering, so every wait of the test ends on its own bound.
    int limiteScrittureUguali = 40;
    // Real time, on a busy machine too: a box a test answers goes in milliseconds.
    static constexpr qint64 AttesaMassimaMessaggioMs = 20000;
    std::unique_ptr<QTimer> guardiaMessaggi_;
    std::map<QWidget*, QElapsedTimer> boxVisti_;
    int messaggiSenzaRisposta_ = 0;

    QTemporaryDir dati;
    // Given, the build comment that picks the edition (empty: the default one).
    QString commentoBuild;
    // Given, main()'s hook for the work left until the window is drawn.
    std::function<void(std::function<void()>)> dopoPrimoDisegno;
    VirtualLoop loop;
    SimulatedLine line{loop, "COM1"};
    std::unique_ptr<sim::SimEcu> ecu;
    std::unique_ptr<sim::EcuOnLine> peer;
    std::unique_ptr<MDISeqF> finestra;
    Avvio esito;
    QWidget* home = nullptr;
};

} // namespace gasecu::test
