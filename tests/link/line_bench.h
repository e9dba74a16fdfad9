#pragma once
// The program's link core against a simulated ECU on a simulated K-line, in
// virtual time, in a throw-away program folder: no database, no
// identification, no page.
#include "link/frames.h"
#include "link/core/prova.h"
#include "link/scheduler.h"
#include "platform/ini_profile.h"
#include "platform/port.h"
#include "platform/services.h"
#include "platform/simulated_line.h"
#include "platform/virtual_loop.h"
#include "shell/editions.h"
#include "shell/host_recorder.h"
#include "shell/menu_state.h"
#include "shell/navigation.h"
#include "shell/program.h"
#include "sim/ecu_models.h"
#include "sim/sim_line.h"

#include <QTemporaryDir>
#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace gasecu::test {

// The tester's frames and raw bytes as they went on the wire, as data parts
// (raw single bytes stay as they are).
inline std::vector<Bytes> RichiesteSulFilo(const SimulatedLine& line)
{
    Bytes b;
    for (const auto& w : line.wire())
        if (w.fromTester)
            b.push_back(w.byte);
    std::vector<Bytes> out;
    std::size_t i = 0;
    while (i < b.size()) {
        const std::size_t n = (b[i] & 0x7F) + 4u;
        if ((b[i] & 0x80) && i + n <= b.size()) {
            out.emplace_back(b.begin() + long(i) + 3, b.begin() + long(i + n) - 1);
            i += n;
        } else {
            out.push_back({b[i]});
            ++i;
        }
    }
    return out;
}

// What the program above the link core is asked, counted; the link's services
// and pages are tested where they are built.
struct ProgrammaMinimo : PortaCollegamento, PortaNavigazione {
    std::function<void()> paginaPersa;
    std::function<void(bool)> paginaAttiva;  // the page shown, enabled or not
    std::function<void()> annulloCommutatore; // what else a cancelled command does
    int commutatoreAnnullato = 0;
    int fineProgramma = 0;
    int letturaMappaAbbandonata = 0;
    void mostroCollegamentoPerso() override
    {
        if (paginaPersa)
            paginaPersa();
    }
    Seguito recuperoPaginaDopoTimeout(bool&) override { return Seguito::Nessuno(); }
    void fineDurataNeg() override {}
    void segnalazioneDiagnosi(const Bytes&) override {}
    void azzeroIndicatoreDiagnosi() override {}
    void azzeroConteggiDiagnosi() override {}
    void abbandonoLetturaMappa() override { ++letturaMappaAbbandonata; }
    void abilitoPaginaAttiva(bool a) override
    {
        if (paginaAttiva)
            paginaAttiva(a);
    }
    void annulloComandoCommutatore() override
    {
        ++commutatoreAnnullato;
        if (annulloCommutatore)
            annulloCommutatore();
    }
    void azzeroIdentificazioneCentralina() override {}
    void collegamentoCaduto() override {}
    void terminoProgramma() override { ++fineProgramma; }
    // A page close also cancels a pending changeover command.
    void allaChiusuraPagina() override { ++commutatoreAnnullato; }
    void azzeroFlagMappe() override {}
    void compiloNomiSalvaOwl(QWidget*) override {}
    double sorgenteGiri() const override { return 0; }
    double parolaSensoriImpianto() const override { return 0; }
    double parolaOpzioniImpianto() const override { return 0; }
    void linguaCambiata() override {}
};

template <class Programma>
struct BancoLineaDi {
    QTemporaryDir cartella;
    VirtualLoop loop;
    SimulatedLine line{loop, "COM1"};
    std::unique_ptr<sim::SimEcu> ecu;
    std::unique_ptr<sim::EcuOnLine> suLinea;
    RegistratoreFinestra finestra;
    int aperturePaginaPersa = 0;
    Programma programma;

    explicit BancoLineaDi(const std::string& modello = "", const QString& edizione = QString())
    {
        LeggoEdizione(edizione);
        CartellaProgramma = std::filesystem::path(cartella.path().toStdString());
        servizi().loop = &loop;
        servizi().creoPorta = [this] { return line.createTesterPort(); };
        ImpostoParametri5Baud({});
        CodicePagina = 0;
        StatoMenu = {};
        AzzeroProceduraGuidata();
        ImpostoModoCalibrazione(0);
        programma.paginaPersa = [this] {
            ++aperturePaginaPersa;
            finestra.formAperte.insert(Pagina::OutAgganci);
        };
        Porta<PortaCollegamento>::installo(&programma);
        Porta<PortaNavigazione>::installo(&programma);
        AzzeroStatoCollegamento();
        RegistroRisposte.azzero();
        RegistroGestoriCollegamento();
        CreoTimerCollegamento();
        if (!modello.empty()) {
            ecu = sim::CreateEcuModel(modello);
            suLinea = std::make_unique<sim::EcuOnLine>(*ecu, line);
        }
    }
    ~BancoLineaDi()
    {
        suLinea.reset();
        DistruggoTimerCollegamento();
        ChiudoRegistroMessaggi();
        servizi() = {};
        Porta<PortaCollegamento>::installo(nullptr);
        Porta<PortaNavigazione>::installo(nullptr);
    }

    void impostazione(const QString& sezione, const QString& chiave, const QString& valore)
    {
        const QString file = sezione.compare(QLatin1String("5_BAUD"), Qt::CaseInsensitive) == 0 ? QStringLiteral("PARAM5B.INI") : QStringLiteral("CORVANEQKD.INI");
        ScrivoProfilo(CartellaProgramma / file.toStdString(), sezione, chiave, valore);
    }

    // What the home page does to start the link: TesterPresent polling, 50 ms to the first tick.
    void avvio()
    {
        prova::ListaCiclica() = {};
        prova::ListaCiclica().Messaggio[0] = CreoTrama({0x3E});
        prova::ListaCiclica().Intervallo = Parametri5Baud().Distanza_TP;
        prova::ListaCiclica().Timeout = Parametri5Baud().Tempo_TP;
        prova::ListaCiclica().Indice = 0;
        prova::Stato().PossoInviare = true;
        prova::InvioMessaggio()->restart(50);
    }

    bool connesso(double maxMs = 3000)
    {
        return loop.runUntil([] { return CollegamentoAttivo() && PossoInviare(); }, maxMs);
    }
    std::vector<Bytes> richieste() const { return RichiesteSulFilo(line); }
    // The link up with nothing asked or awaited, free to send.
    static bool inattivo()
    {
        return CollegamentoAttivo() && prova::RichiestaSingola().Messaggio.empty() && CodiceRichiesta == -1
            && PossoInviare();
    }
    // What the simulated ECU got since the last look (visti), which moves on.
    std::vector<Bytes> nuoveRichieste(std::size_t& visti) const
    {
        const auto& tutte = ecu->requests;
        std::vector<Bytes> r(tutte.begin() + std::ptrdiff_t(std::min(visti, tutte.size())), tutte.end());
        visti = tutte.size();
        return r;
    }
    int conta(const Bytes& dati) const
    {
        const auto r = richieste();
        return int(std::count(r.begin(), r.end(), dati));
    }
};

using BancoLinea = BancoLineaDi<ProgrammaMinimo>;

} // namespace gasecu::test
