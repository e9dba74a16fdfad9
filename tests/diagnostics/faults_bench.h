/*
 * Runs the fault-code page against a simulated ECU and keeps everything the page did, so a test
 * can check both the screen and the wire. The bench builds on the link bench: its constructor
 * installs the simulated memory, security and fault store, clears the program's global registries
 * and state, then starts the link and waits until it is idle. A test fills the fault store, calls
 * apro() to hand the recording view to the page, and fine() to let virtual time pass until the
 * requests are over. What the page did is then read from the view, from richiesteDiagnosi() or
 * from trame().
 */
#pragma once
// The fault-code page's controller on the program's link against the simulated
// ECU with stored faults, in virtual time, with the shipped English texts and a
// view that records what the page would show.
#include "../link_services/link_bench.h"
#include "link/core/prova.h"

#include "diagnostics/faults_page.h"
#include "diagnostics/faults_texts.h"
#include "link_services/recovery.h"
#include "mapfiles/pages/map_pages_recovery.h"
#include "pages/diagnostics/faults_recovery.h"
#include "params/acknowledgements.h"
#include "shell/menu_state.h"
#include "shell/language.h"
#include "sim/ecu_memory.h"
#include "sim/ecu_security.h"
#include "sim/sim_faults.h"
#include "mapfiles/pages/map_pages_continuations.h"
#include "pages/diagnostics/faults_continuations.h"

#include <map>
#include <optional>

namespace gasecu::test {

// Each override counts its call first and then stores the argument, so the fields hold the last
// value the page gave. A test can therefore check the final state, or compare chiamate before and
// after an event to prove the view was not touched.
struct VistaRegistrata : VistaErrori {
    bool pagina = true;
    std::map<ControlloErrori, bool> abilitati;
    std::map<ControlloErrori, bool> visibili;
    std::vector<RigaErrore> righe;
    int rigaSelezionata = -1;
    int fuochi = 0;
    QString numeroErrori, contesto, guida, segnalazione1;
    // Empty until chiudo is called, which keeps "still open" apart from "closed without saving"
    // (false).
    std::optional<bool> chiusa; // the save-map page asked
    int chiamate = 0;           // every call, to see that a closed page is left alone

    void abilitoPagina(bool a) override { ++chiamate, pagina = a; }
    void abilitoControllo(ControlloErrori c, bool a) override { ++chiamate, abilitati[c] = a; }
    void mostroControllo(ControlloErrori c, bool v) override { ++chiamate, visibili[c] = v; }
    void svuotoGriglia() override { ++chiamate, righe.clear(); }
    void aggiungoRiga(const RigaErrore& r) override { ++chiamate, righe.push_back(r); }
    void selezionoRiga(int r) override { ++chiamate, rigaSelezionata = r; }
    void focoGriglia() override { ++chiamate, ++fuochi; }
    void scrivoNumeroErrori(const QString& t) override { ++chiamate, numeroErrori = t; }
    void scrivoContesto(const QString& t) override { ++chiamate, contesto = t; }
    void scrivoGuida(const QString& t) override { ++chiamate, guida = t; }
    void scrivoSegnalazione1(const QString& t) override { ++chiamate, segnalazione1 = t; }
    void chiudoRiquadriCalibrazione() override { ++chiamate; }
    void chiudo(bool salvaMappa) override { ++chiamate, chiusa = salvaMappa; }
    // A control the page has never set counts as disabled. The lookup uses find, so asking does
    // not add an entry to the map.
    bool abilitato(ControlloErrori c) const
    {
        auto it = abilitati.find(c);
        return it != abilitati.end() && it->second;
    }
};

// Builds the nine context bytes that follow the status in a reply. The two zeros fill the eighth
// and ninth places, so d10 to d14 land on the tenth to fourteenth bytes of the whole reply,
// counted from one.
inline Bytes Contesto(int a, int b, int d10, int d11, int d12, int d13, int d14)
{
    return Bytes{std::uint8_t(a), std::uint8_t(b), 0, 0, std::uint8_t(d10), std::uint8_t(d11), std::uint8_t(d12),
                 std::uint8_t(d13), std::uint8_t(d14)};
}

// Three stored faults the shipped English fault texts know.
inline std::vector<sim::StoredFault> TreGuasti()
{
    // Each entry is code, status, context. The statuses are chosen to differ in the page: 0x24
    // gives type 2 with state 1, 0x04 gives type 2 with no state, and 0x60 gives type 0 with state
    // 9.
    return {
        {0x0123, 0x24, Contesto(0x10, 0x20, 0x45, 0x3C, 0x50, 0x64, 0x07)},
        {0x1700, 0x04, Contesto(0x05, 0x10, 0xFF, 0x01, 0x02, 0x03, 0x01)},
        {0xC100, 0x60, Contesto(0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00)},
    };
}

struct BancoErrori : BancoCollegamento {
    sim::MemoriaEcu memoria;
    std::shared_ptr<sim::SecurityState> sicurezza;
    sim::FaultStore guasti;
    VistaRegistrata vista;

    explicit BancoErrori(const std::string& modello = "QKS", const QString& edizione = QString())
        : BancoCollegamento(modello, edizione)
    {
        // GASECU_DATA_DIR has to be set in the environment before any bench is built.
        const std::filesystem::path dati(std::getenv("GASECU_DATA_DIR"));
        // copy_file throws when the target exists, so the program folder must not hold these texts
        // yet.
        for (const char* f : {"ENGLISH.LFG", "ENGLISH.DFG"})
            std::filesystem::copy_file(dati / f, CartellaProgramma / f);
        LinguaCorrente = QStringLiteral("ENGLISH");
        // The simulated services go in before avvio(), because the link starts talking to the ECU
        // there. The fault store takes the security state, so security is installed first.
        memoria.installo(*ecu);
        sicurezza = sim::InstallSecurity(*ecu, modello);
        guasti.install(*ecu, sicurezza);
        // The recovery registry is global and may hold entries from an earlier bench. It is
        // emptied before this bench registers its own.
        RegistroRecuperi.azzero();
        InstalloRecuperoCollegamento();
        RegistroRecuperoDiagnostica();
        RegistroRecuperoUpLoad();
        RegistroSeguitiDiagnostica();
        RegistroSeguitiUpLoad();
        programma.paginaPersa = [this] { ++aperturePaginaPersa; };
        RegistroGestoriParametri();
        RegistroGestoriErrori();
        Diagnostica().azzero();
        StatoMenu = {};
        avvio();
        // The link is ready when the ECU type is known, sending is allowed and no request is in
        // flight (-1). Tests start from this idle state.
        EXPECT_TRUE(loop.runUntil(
            [] { return !ConfigurazioneCentralina.TipoCentralina.isEmpty() && PossoInviare() && CodiceRichiesta == -1; },
            5000));
        // 0.03 s is the 30,000 microseconds that the diagnosis-lock test expects as the least gap
        // between an answer and the next step.
        ImpostoPausaMessaggi(0.03f); // P3, once the link has read its settings
    }
    // The state reset here outlives the bench, so it is put back for the next test. The body runs
    // before the members are destroyed, so the page controller is reset while vista still exists.
    ~BancoErrori()
    {
        Diagnostica().azzero();
        RegistroRecuperi.azzero();
        LinguaCorrente.clear();
        ListaErrori.fill({});
    }

    void apro()
    {
        // Drops the traffic of the connection, so the records start with the page's own first
        // request.
        line.clearRecords();
        Diagnostica().apro(vista);
    }
    // Runs until the page's chain is over (nothing waiting or in flight, no read
    // left to start again, sending allowed).
    bool fine(double ms = 5000)
    {
        // A link that is down does not count as finished: after a lost reply this waits for the
        // reconnection too. The result is false if the limit passes first, so callers check it.
        return loop.runUntil(
            [] {
                return prova::RichiestaSingola().Messaggio.empty() && CodiceRichiesta == -1 && IndiceLista(Lista::Lettura) == -1
                    && PossoInviare() && CollegamentoAttivo();
            },
            ms);
    }
    // The fault-code page's own requests on the wire, in order.
    std::vector<Bytes> richiesteDiagnosi() const
    {
        // The first byte alone decides, so every 0x21 request is kept, not just 21 C5. Requests
        // such as 0x81, which tests count through conta(), are left out.
        std::vector<Bytes> out;
        for (const Bytes& r : richieste())
            if (!r.empty() && (r[0] == 0x21 || r[0] == 0x18 || r[0] == 0x17 || r[0] == 0x14 || r[0] == 0x27))
                out.push_back(r);
        return out;
    }
    // Every frame on the wire with the time its last byte went, tester's and ECU's.
    struct Trama {
        bool tester;
        std::int64_t fine;
        Bytes dati;
    };
    // Rebuilds frames from single bytes, with one buffer per sender so that interleaved bytes do
    // not mix. A frame still incomplete at the end is not returned.
    std::vector<Trama> trame() const
    {
        std::vector<Trama> out;
        Bytes t[2];
        for (const auto& w : line.wire()) {
            Bytes& c = t[w.fromTester ? 1 : 0];
            c.push_back(w.byte);
            // A frame is taken to start with a byte whose top bit is set; other bytes are skipped
            // while the buffer is empty.
            if ((c[0] & 0x80) == 0) {
                c.clear();
                continue;
            }
            // The low seven bits give the data length, and three header bytes and a checksum
            // surround the data. For 14 FF 00 the first byte is 0x83, so the frame ends at 3 + 4 =
            // 7 bytes and the data are bytes 3 to 5, counted from zero.
            if (c.size() == std::size_t((c[0] & 0x7F) + 4)) {
                out.push_back({w.fromTester, w.atMicros, Bytes(c.begin() + 3, c.end() - 1)});
                c.clear();
            }
        }
        return out;
    }
    // Expected texts are looked up through the program's own reader, so the tests do not depend on
    // the wording of the shipped files.
    static QString lfg(const char* sezione, const char* chiave)
    {
        return LeggoTestoLingua(QString::fromLatin1(sezione), QString::fromLatin1(chiave));
    }
    static QString dfg(const char* sezione, const char* chiave)
    {
        return LeggoTestoLingua(QString::fromLatin1(sezione), QString::fromLatin1(chiave), QStringLiteral(".DFG"));
    }
};

} // namespace gasecu::test
