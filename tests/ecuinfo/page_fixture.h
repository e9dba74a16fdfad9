#pragma once
// The whole program against the simulated ECU, with what both page tests ask
// of the link and of the ECU's request log.
#include "tests/app/program_fixture.h"
#include "link/core/prova.h"

namespace gasecu::test {

class ProgrammaPagina : public Programma {
protected:
    // The link up and idle: nothing in flight, sending allowed.
    static bool fermo()
    {
        return CollegamentoAttivo() && prova::RichiestaSingola().Messaggio.empty() && CodiceRichiesta == -1
            && PossoInviare();
    }
    // Requests the ECU received equal to this one.
    int conta(const Bytes& richiesta) const
    {
        return int(std::count(ecu->requests.begin(), ecu->requests.end(), richiesta));
    }
    // The ECU reached through the home menu: the diagnostics function starts the link.
    void collego()
    {
        QTest::keyClick(home, Qt::Key_F3);
        ASSERT_TRUE(loop.runUntil([] { return fermo() && !ConfigurazioneCentralina.TipoCentralina.isEmpty(); }, 8000));
    }
};

} // namespace gasecu::test
