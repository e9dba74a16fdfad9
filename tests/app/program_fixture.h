#pragma once
// The whole program, wired as main() wires it, started on an empty data folder
// in virtual time against the simulated ECU on the simulated line.
#include "tests/support/widget_app.h"
#include "app/wiring.h"
#include "ident/identification.h"
#include "link/scheduler.h"
#include "ident/configuration.h"
#include "platform/services.h"
#include "platform/simulated_line.h"
#include "platform/virtual_loop.h"
#include "shell/navigation.h"
#include "shell/startup.h"
#include "shell/style.h"
#include "shell/ui.h"
#include "sim/ecu_models.h"
#include "sim/sim_line.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <iomanip>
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
        RegistroPagine::istanza().azzero();
        finestra.reset();
        // Pages left to delete go now, while the timers they own can still
        // leave this loop; a later test's event loop would run them after it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DistruggoTimerCollegamento();
        ScollegoSottosistemi();
        servizi().loop = nullptr;
        peer.reset();
    }
    void sorvegliaScritture()
    {
        ecu->requestWatcher = [this, copie = std::map<Bytes, int>{}, fermata = false](const Bytes& d) mutable {
            if (fermata || d.empty() || d[0] != 0x3B || ++copie[d] <= limiteScrittureUguali)
                return;
            fermata = true;
            ecu->setMute(true);
            std::ostringstream o;
            const std::size_t da = ecu->requests.size() > 30 ? ecu->requests.size() - 30 : 0;
            for (std::size_t i = da; i < ecu->requests.size(); ++i) {
                o << "\n  ";
                for (std::uint8_t b : ecu->requests[i])
                    o << std::hex << std::uppercase << std::setw(2) << std::setfill('0') << int(b) << ' ';
            }
            ADD_FAILURE() << "the program keeps writing: the same write went out " << limiteScrittureUguali + 1
                          << " times; the ECU no longer answers. The last frames:" << o.str();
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
