/*
 * Puts recording objects where the parameter code expects pages, live channels and navigation, and
 * sets up a link in virtual time for it to work against. The recorders write to one shared list of
 * text lines, chiamate, so a test can see in one place what was asked and in which order.
 * BancoParametri builds the link first, then the recorders, then resets the parameter state and
 * registers the handlers. A test then puts a read list in flight with lista, feeds it replies made
 * with Risposta or AggiungoLE, and looks at chiamate or at the frames from inviate.
 */
#pragma once
// The parameter image against the program's link in virtual time: a page
// recorder for the hooks, and the link's test bench (silent or a simulated ECU).
#include "../link_services/link_bench.h"

#include "link/core/prova.h"
#include "../support/page_continuations.h"
#include "pages/carburation/automapping_step.h"
#include "pages/finetuning/finetuning_continuations.h"
#include "params/acknowledgements.h"
#include "params/changeover_switch.h"
#include "params/channels.h"
#include "params/continuations.h"
#include "params/decoder.h"
#include "params/ports.h"
#include "platform/port.h"
#include "ident/configuration.h"
#include "ident/identification.h"
#include "shell/navigation.h"
#include "params/records.h"

#include <QStringList>

namespace gasecu::test {

// Stand-ins for the pages that are not built yet and for the live decoding:
// each records what the decoders ask of it through its ports, one line per
// call, named by the page's code ("letture TranRil").
struct PaginaRegistrata : PortaParametri, PortaProgrammazione, PortaGiri, PortaTestAttuatori, PortaStatoCommutatore {
    Pagina pagina;
    // Not owned: it points at RegistratorePagine's chiamate, which has to outlive the page.
    QStringList* diario;
    QStringList vociPercSafTON{"0", "10", "20", "30"};
    PaginaRegistrata(Pagina p, QStringList* d) : pagina(p), diario(d) {}
    QString nome() const { return NomeForm(pagina); }
    // arg puts the page's name at the lowest-numbered marker left in the text, so "blocco %1 BA"
    // becomes "blocco TranRil BA".
    void scrivo(const QString& t) { *diario << t.arg(nome()); }

    void abilito(bool on) override { scrivo(QStringLiteral("abilito %1 ") + QString::number(on)); }
    // The block id is written in upper-case hex without padding: 0xBA gives "BA", 0x0A gives just
    // "A".
    void bloccoMemorizzato(std::uint8_t lid) override { scrivo(QStringLiteral("blocco %1 ") + QString::number(lid, 16).toUpper()); }
    void lettureFinite() override { scrivo(QStringLiteral("letture %1")); }
    void scritturaFinita(int c) override { scrivo(QStringLiteral("scrittura %1 ") + QString::number(c)); }
    void segnalazione(CampoPagina campo, const QString& chiave) override
    {
        scrivo(QStringLiteral("segnalazione %1 ") + QString::number(int(campo)) + QLatin1Char(' ') + chiave);
    }
    void progresso(int v, int m) override { scrivo(QStringLiteral("progresso %1 %2/%3").arg(QStringLiteral("%1")).arg(v).arg(m)); }
    void mappaLetta() override { scrivo(QStringLiteral("mappa %1")); }
    QStringList voci(ListaGiri l) const override { return l == ListaGiri::PercSafTON ? vociPercSafTON : QStringList{}; }
    // The overrides with empty bodies leave no line, so a test cannot tell from the diary that
    // they were called.
    void selezionoVoce(ListaGiri, int) override {}
    void mostroCilindro(int, bool, bool) override {}
    void mostroIniettori(int, bool) override {}
    void mostroImmagineCommutatore(int) override {}
    void iniettoriAccesi(bool) override {}
    bool attuatoriAttivi() const override { return attuatori; }
    bool attuatori = false;
    std::pair<int, int> limitiRitardo() const override { return {3, 30}; }
    void mostroRitardo(int) override {}
    void visualizzoStatoCommutatore() override { scrivo(QStringLiteral("commutatore %1")); }
};

// Channels live in a plain map that the test fills; a channel without an entry counts as having no
// value. diario has no default and must be set before scrivoParoleStato is called.
struct CanaliRegistrati : PortaCanaliVivi {
    QStringList* diario;
    std::map<int, QString> canali;
    int larghezzaCanale(int c) const override { return c == can::STATOCOM || c == can::STATOALIM ? 1 : 2; }
    QString formatoCanale(int) const override { return QStringLiteral("#0"); }
    params::Codec codecCanale(int) const override { return params::Codec::Grezzo; }
    // The sample number is ignored: whichever one is asked for, the channel's single stored text
    // comes back. No entry gives nullopt, which differs from an entry holding an empty text.
    std::optional<QString> valoreCanale(int c, int) const override
    {
        auto it = canali.find(c);
        return it == canali.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    bool scrivoValoreCanale(int c, const QString& t, int campione) override
    {
        // A write never creates a channel: one the test did not put in the map is refused.
        if (!canali.count(c))
            return false;
        // Only sample 0 is kept. A write to another sample still reports success but leaves the
        // stored text as it was.
        if (campione == 0)
            canali[c] = t;
        return true;
    }
    bool controlloCambioStato() const override { return false; }
    // p must point to at least seven ints; they go into one line, as in "parole 0 1 0 0 0 0 0".
    void scrivoParoleStato(const int* p) override
    {
        QStringList l;
        for (int i = 0; i < 7; ++i)
            l << QString::number(p[i]);
        *diario << QStringLiteral("parole ") + l.join(QLatin1Char(' '));
    }
    int parolaStatoPrecedente(int) const override { return 999; }
    void azzeroStatoMotorePrecedente() override {}
};

// What the layers above the shell are told of a page close: "chiusura", and
// "passo" when the guided set-up's next step is looked for.
struct NavigazioneRegistrata : PortaNavigazione {
    QStringList* diario;
    void allaChiusuraPagina() override { *diario << QStringLiteral("chiusura"); }
    void azzeroFlagMappe() override {}
    void compiloNomiSalvaOwl(QWidget*) override {}
    // Though a const query, it leaves a line in the diary: chiusa relies on "passo" to tell a
    // close that goes on to the next step from a plain one.
    double sorgenteGiri() const override
    {
        *diario << QStringLiteral("passo");
        return 0;
    }
    double parolaSensoriImpianto() const override { return 0; }
    double parolaOpzioniImpianto() const override { return 0; }
    void linguaCambiata() override {}
};

struct RegistratorePagine {
    QStringList chiamate;
    // The ports are given raw pointers to these pages. Holding each through unique_ptr keeps its
    // address fixed while the vector grows.
    std::vector<std::unique_ptr<PaginaRegistrata>> pagine;
    CanaliRegistrati vivi;
    NavigazioneRegistrata navigazione;
    // Another name for the map inside vivi, so a channel set here is what valoreCanale returns.
    std::map<int, QString>& canali = vivi.canali;

    RegistratorePagine()
    {
        // The diaries are set before the ports are installed, so no call can arrive through a port
        // with the pointer still unset.
        vivi.diario = &chiamate;
        navigazione.diario = &chiamate;
        for (const RigaPagina& r : TabellaPagine()) {
            auto p = std::make_unique<PaginaRegistrata>(r.pagina, &chiamate);
            // One object answers for the page under all five port types, so its lines fall into
            // the diary in call order whichever port was used.
            PortePagina<PortaParametri>::installo(r.pagina, p.get());
            PortePagina<PortaProgrammazione>::installo(r.pagina, p.get());
            PortePagina<PortaGiri>::installo(r.pagina, p.get());
            PortePagina<PortaTestAttuatori>::installo(r.pagina, p.get());
            PortePagina<PortaStatoCommutatore>::installo(r.pagina, p.get());
            pagine.push_back(std::move(p));
        }
        Porta<PortaCanaliVivi>::installo(&vivi);
        Porta<PortaNavigazione>::installo(&navigazione);
        // Both globals are cleared before their few fields are set, so nothing an earlier test
        // left in them remains.
        ConfigurazioneCentralina = {};
        ConfigurazioneCentralina.TipoCentralina = QStringLiteral("QKS");
        ConfigurazioneCentralina.SparkAdv = 1;
        IdentificazioneCentralina = {};
        IdentificazioneCentralina.VersioneSoftware = 10;
    }
    // The body runs before the members are destroyed, so the ports are emptied while the objects
    // they point to still exist.
    ~RegistratorePagine()
    {
        PortePagina<PortaParametri>::azzero();
        PortePagina<PortaProgrammazione>::azzero();
        PortePagina<PortaGiri>::azzero();
        PortePagina<PortaTestAttuatori>::azzero();
        PortePagina<PortaStatoCommutatore>::azzero();
        Porta<PortaCanaliVivi>::installo(nullptr);
        Porta<PortaNavigazione>::installo(nullptr);
    }
    // Matches a whole line, not a part: "letture" does not find "letture TranRil".
    bool contiene(const QString& riga) const { return chiamate.contains(riga); }
    // The page closed (to the next guided step when successiva).
    bool chiusa(bool successiva) const { return contiene(QStringLiteral("chiusura")) && contiene(QStringLiteral("passo")) == successiva; }
};

// Link up on a silent line, descriptors given, records zeroed.
struct BancoParametri : BancoCollegamento {
    // Built after the link bench it derives from and destroyed before it.
    RegistratorePagine pagine;
    explicit BancoParametri(const std::string& modello = "") : BancoCollegamento(modello)
    {
        // With a model name this is skipped and the link is left as BancoCollegamento made it.
        if (modello.empty()) {
            // a link that is up on a silent line: only the tester's frames count
            prova::Stato().CollegamentoAttivo = true;
            prova::Stato().PossoInviare = true;
            prova::AproPortaCollegamento(38400);
        }
        // This state is global and outlives a bench, so it is reset for each new one.
        AzzeroValoriParametri();
        ImpostoDescrittori();
        MascheraIniettori = {};
        AzzeroCommutatore();
        AzzeroStatoCarburazione();
        AzzeroStatoAffinamento();
        RegistroGestoriParametri();
        RegistroSeguitiDellePagine();
    }
    // A page's read list of these messages under one code, entry 0 in flight.
    void lista(ListaRichieste& l, std::vector<Bytes> messaggi, int codice)
    {
        // Starting from an empty list leaves the entries past the given messages at their
        // defaults. The messages must fit the list.
        l = ListaRichieste{};
        for (std::size_t i = 0; i < messaggi.size(); ++i) {
            l.Messaggio[i] = messaggi[i];
            l.Codice[i] = codice;
            l.Timeout[i] = 2000;
        }
        // From here the link is put in the state of having just sent entry 0: its code current,
        // the timeout running and sending barred until the reply is dealt with. Nothing really
        // goes out on the line.
        l.Indice = 0;
        prova::ImpostoCodice(codice);
        prova::TimeoutInCorso()->setInterval(2000);
        prova::TimeoutInCorso()->setEnabled(true);
        prova::Stato().PossoInviare = false;
        line.clearRecords();
    }
    // The frames the tester sent since the last clear.
    std::vector<Bytes> inviate()
    {
        // Virtual time moves only when advanced, so frames due shortly need this step to go out
        // before they are collected.
        loop.advance(20);
        return richieste();
    }
};

inline Bytes Risposta(std::uint8_t sid, std::uint8_t lid, std::initializer_list<int> dati)
{
    Bytes r{sid, lid};
    // Each value is cut to its low byte, so 0x1FF goes in as 0xFF.
    for (int d : dati)
        r.push_back(std::uint8_t(d));
    return r;
}

// Appends the low n bytes of v, lowest first: 0x1388 on two bytes gives 88 13, -100 gives 9C FF,
// and 70000 (0x11170) loses its top and gives 70 11. n must not exceed the size of long.
inline void AggiungoLE(Bytes& r, long v, int n)
{
    for (int i = 0; i < n; ++i)
        r.push_back(std::uint8_t((v >> (8 * i)) & 0xFF));
}

} // namespace gasecu::test
