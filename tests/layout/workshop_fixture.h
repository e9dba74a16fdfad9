#pragma once
// The whole program on a 1024 x 768 workshop screen, in a language of its
// files, against the simulated ECU of the simulator program (every page finds
// its blocks, the engine runs, the car relays its OBD values, two fault codes
// are stored), connected from the home menu.
#include "tests/app/program_fixture.h"
#include "link/core/prova.h"
#include "tests/layout/layout_check.h"

#include "link/scheduler.h"
#include "mapfiles/map_image.h"
#include "platform/port.h"
#include "shell/language.h"
#include "shell/menu_state.h"
#include "sim/map_memory_program.h"
#include "sim/sim_faults.h"
#include "sim/sim_live.h"
#include "sim/sim_obd.h"

#include <QApplication>

namespace gasecu::test {

class SchermoOfficina : public Programma {
protected:
    // The room a maximised window has on 1024 x 768 under a window manager's title bar.
    static constexpr int Larga = 1024, Alta = 749;

    void avvioIn(const char* lingua)
    {
        WidgetApp();
        ASSERT_TRUE(FissoCarattere()) << "fonts-dejavu-core is not installed";
        avvio(modello("QKS"));
        if (HasFatalFailure())
            return;
        sim::InstalloMemoriaProgramma(*ecu);
        motore.installo(*ecu);
        sim::PreparoAutoCampione(car);
        // the twelve PIDs of the default list: the OBD panel at its fullest
        car.elenco = {0x04, 0x05, 0x06, 0x07, 0x0B, 0x0C, 0x0D, 0x0F, 0x10, 0x2F, 0x33, 0x46};
        car.supporto({0x04, 0x05, 0x06, 0x07, 0x0B, 0x0C, 0x0D, 0x0F, 0x10, 0x2F, 0x33, 0x46});
        car.installo(*ecu);
        guasti.set({{0x0123, 0x24, Bytes{0x10, 0x20, 0, 0, 0x45, 0x3C, 0x50, 0x64, 0x07}},
                    {0x1700, 0x04, Bytes{0x05, 0x10, 0, 0, 0xFF, 0x01, 0x02, 0x03, 0x01}}});
        guasti.install(*ecu);
        finestra->resize(Larga, Alta);
        QApplication::processEvents();
        LinguaCorrente = QString::fromLatin1(lingua);
        // as the language page does: the live channels' names in the language chosen
        Porta<PortaNavigazione>::attiva()->linguaCambiata();
        RegistroPagine& r = RegistroPagine::istanza();
        r.scarico(Pagina::SeqFasato);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        home = r.mostro(Pagina::SeqFasato);
        // the diagnostics function starts the link
        QTest::keyClick(home, Qt::Key_F3);
        ASSERT_TRUE(loop.runUntil([] { return fermo() && !ConfigurazioneCentralina.TipoCentralina.isEmpty(); }, 8000));
        MappeLette = true;
    }
    static bool fermo()
    {
        return CollegamentoAttivo() && prova::RichiestaSingola().Messaggio.empty() && CodiceRichiesta == -1
            && PossoInviare();
    }
    // The page's reads done and a few cycles of its live requests after.
    void assesto()
    {
        loop.runUntil([] { return fermo() && IndiceLista(Lista::Lettura) == -1; }, 6000);
        for (int t = 0; t < 1200; t += 100) {
            loop.advance(100);
            QApplication::processEvents();
        }
    }
    // An option of the diagnostics menu, chosen with its key as the fitter does.
    QWidget* aproDallaDiagnostica(Qt::Key tasto, Pagina p)
    {
        QWidget* h = RegistroPagine::istanza().pagina(Pagina::SeqFasato);
        if (!h)
            return nullptr;
        QTest::keyClick(h, tasto, Qt::ShiftModifier);
        assesto();
        return RegistroPagine::istanza().pagina(p);
    }
    // A picture of the window, when GASECU_LAYOUT_SHOTS names a folder.
    void foto(const QString& nome) const
    {
        if (qEnvironmentVariableIsSet("GASECU_LAYOUT_SHOTS"))
            finestra->grab().save(qEnvironmentVariable("GASECU_LAYOUT_SHOTS") + QLatin1Char('/') + nome + QStringLiteral(".png"));
    }

    sim::MotoreSimulato motore;
    sim::AutoOBD car;
    sim::FaultStore guasti;
};

} // namespace gasecu::test
