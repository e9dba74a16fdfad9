#pragma once
// The live data page in the whole program, opened from the home menu, against
// the simulated ECU with a running engine and a car behind it.
#include "tests/app/program_fixture.h"

#include "app/reset.h"
#include "link/scheduler.h"
#include "live/requested_channels.h"
#include "live/sample.h"
#include "pages/live/chart_traces.h"
#include "pages/live/displayed_channels.h"
#include "pages/live/live_chart.h"
#include "pages/live/live_page.h"
#include "platform/ini_profile.h"
#include "shell/editions.h"
#include "shell/settings.h"
#include "sim/sim_live.h"
#include "sim/sim_obd.h"

#include <QAction>
#include <QLabel>

#include <algorithm>

namespace gasecu::test {

class PaginaVivo : public Programma {
protected:
    // Starts the program; prima runs before the page opens (settings to write).
    void avvioProgramma()
    {
        avvio(modello("QKS"));
        if (HasFatalFailure())
            return;
        motore.installo(*ecu);
        sim::PreparoAutoCampione(car);
        car.installo(*ecu);
        // The diagnostics function starts the link.
        QTest::keyClick(home, Qt::Key_F3);
        ASSERT_TRUE(loop.runUntil([] { return CollegamentoAttivo()
                                              && !ConfigurazioneCentralina.TipoCentralina.isEmpty()
                                              && PossoInviare() && CodiceRichiesta == -1; },
                                  8000));
    }
    // Its third option opens the live page.
    void aproPagina()
    {
        QWidget* h = RegistroPagine::istanza().pagina(Pagina::SeqFasato);
        ASSERT_NE(h, nullptr);
        QTest::keyClick(h, Qt::Key_F3, Qt::ShiftModifier);
        pagina = qobject_cast<VisualDati*>(RegistroPagine::istanza().pagina(Pagina::VisualDati));
        ASSERT_NE(pagina, nullptr) << "the home menu opens the live page";
        ASSERT_EQ(VistaVivo(), static_cast<VistaPaginaVivo*>(pagina)) << "the wiring hands it the live block";
    }
    void apro(bool rvm = false)
    {
        avvioProgramma();
        if (HasFatalFailure())
            return;
        FlagEdizione.RVM = rvm;
        aproPagina();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(loop.runUntil([] { return ContatoreCampioni >= 3; }, 6000)) << "samples come in";
    }
    void chiudo()
    {
        QTest::keyClick(pagina, Qt::Key_Escape);
        pagina = nullptr;
    }

    QString impostazione(const char* sezione, const QString& chiave) const
    {
        return LeggoProfilo(FileImpostazioni(), QString::fromLatin1(sezione), chiave, QStringLiteral("<none>"));
    }
    void scrivo(const char* sezione, const QString& chiave, const QString& valore)
    {
        ASSERT_TRUE(ScrivoProfilo(FileImpostazioni(), QString::fromLatin1(sezione), chiave, valore));
    }
    int richieste(const Bytes& r) const { return int(std::count(ecu->requests.begin(), ecu->requests.end(), r)); }
    QLabel* box(int c) const { return pagina->DatiMot[std::size_t(c)]; }
    // Traces of a chart by channel, in profile order.
    static std::vector<int> tracce(int grafico)
    {
        std::vector<int> v;
        for (const auto& p : TracceVivo.ProfiliGrafico)
            if (p.Canale != -1 && p.NumeroGrafico == grafico)
                v.push_back(p.Canale);
        return v;
    }
    void refresco(int ms = 400) { loop.advance(ms); }

    sim::MotoreSimulato motore;
    sim::AutoOBD car;
    VisualDati* pagina = nullptr;
};

} // namespace gasecu::test
