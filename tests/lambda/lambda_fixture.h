#pragma once
// The lambda-probe page in the whole program, opened from the home menu,
// against the simulated ECU (its block store and a running engine) in virtual time.
#include "tests/support/message_answers.h"
#include "link/core/prova.h"
#include "tests/app/program_fixture.h"

#include "app/reset.h"
#include "link/status.h"
#include "live/sample.h"
#include "live/views.h"
#include "mapfiles/map_image.h"
#include "widgets/value_field.h"
#include "pages/lambda/lambda_page.h"
#include "pages/lambda/lambda_probes.h"
#include "platform/files.h"
#include "shell/editions.h"
#include "shell/language.h"
#include "sim/ecu_memory.h"
#include "sim/sim_live.h"

#include <QGroupBox>
#include <qcustomplot.h>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>

namespace gasecu::test {

// 13 data bytes of a probe block: index, enable word, two shared bytes, options, four values.
inline Bytes BloccoSonda(int p, int abil, int a, int b, int opzioni, std::initializer_list<int> valori)
{
    Bytes d{std::uint8_t(p), std::uint8_t(abil), std::uint8_t(a), std::uint8_t(b), std::uint8_t(opzioni)};
    for (int v : valori) {
        d.push_back(std::uint8_t(v & 0xFF));
        d.push_back(std::uint8_t((v >> 8) & 0xFF));
    }
    return d;
}

// Message box buttons, left to right.
inline constexpr int Si = 0, No = 1, Annulla = 2;

class PaginaLambda : public Programma, public RisposteMessaggi {
protected:
    void SetUp() override
    {
        memoria.impostoBlocco(0xBA, 0, BloccoSonda(0, 0x30, 0x11, 0x22, 0x00, {100, 900, 400, 500}));
        memoria.impostoBlocco(0xBA, 1, BloccoSonda(1, 0x30, 0x11, 0x22, 0x01, {150, 850, 420, 480}));
        motore.stato.giri = 800;
    }
    void avvioProgramma()
    {
        avvio(modello("QKS"));
        if (HasFatalFailure())
            return;
        memoria.installo(*ecu);
        motore.installo(*ecu);
        QTest::keyClick(home, Qt::Key_F2);
        ASSERT_TRUE(loop.runUntil([] { return fermo() && !ConfigurazioneCentralina.TipoCentralina.isEmpty(); }, 8000));
        std::vector<std::uint16_t> parole(4000, 0);
        parole[162 - 1] = 7;  // records 162 and 164 are the ECU's alone: the save leaves them
        parole[164 - 1] = 9;
        ASSERT_TRUE(writeFileWhole(PercorsoImmagineMappa(), CreoImmagineMappa(parole)));
        MappeLette = true;
    }
    // The page as step 5 of 10 of the guided set-up, both probes fitted.
    static void passoGuidato()
    {
        StatoProceduraGuidata.ProceduraGuidata = true;
        StatoProceduraGuidata.PassoCorrente = 4;
        StatoProceduraGuidata.NumeroPassi = 10;
        ImmagineParametri.ParametriC5[3].Valore = 0x30;
    }
    void apro(bool dalMenu = true)
    {
        if (!home)
            avvioProgramma();
        if (HasFatalFailure())
            return;
        home = RegistroPagine::istanza().pagina(Pagina::SeqFasato);
        ASSERT_NE(home, nullptr);
        memoria.scritture.clear();
        ecu->requests.clear();
        // Option 10 of the tuning function.
        if (dalMenu)
            QTest::keyClick(home, Qt::Key_F11, Qt::ShiftModifier);
        else
            AproPaginaTaratura(10);
        pagina = qobject_cast<T_Lambda*>(RegistroPagine::istanza().pagina(Pagina::T_Lambda));
        ASSERT_NE(pagina, nullptr) << "the home menu opens the lambda-probe page";
        ASSERT_TRUE(loop.runUntil([this] { return fermo() && pagina->isEnabled() && IndiceLista(Lista::Scrittura) == -1; }, 8000));
    }
    static bool fermo()
    {
        return CollegamentoAttivo() && prova::RichiestaSingola().Messaggio.empty() && CodiceRichiesta == -1
            && PossoInviare();
    }
    bool chiusa() const { return !RegistroPagine::istanza().caricata(Pagina::T_Lambda); }
    std::vector<Bytes> richieste() const { return ecu->requests; }
    std::vector<Bytes> scrittureBA() const
    {
        std::vector<Bytes> v;
        for (const Bytes& s : memoria.scritture)
            if (s.size() >= 2 && s[1] == 0xBA)
                v.push_back(s);
        return v;
    }
    double record(int n) { return LeggoRecordMappa(PercorsoImmagineMappa(), n).value_or(-99999); }
    // The next message boxes are answered with these buttons; their texts are kept.
    static QString segnalazione(const char* k) { return LeggoTestoLingua("SEGNALAZIONI", QString::fromLatin1(k)); }

    sim::MemoriaEcu memoria;
    sim::MotoreSimulato motore;
    T_Lambda* pagina = nullptr;
};

} // namespace gasecu::test
