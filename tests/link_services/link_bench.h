#pragma once
// The link with its services and the identification against a simulated ECU
// on a simulated K-line, in virtual time, in a throw-away program folder with
// the sample sensor database.
#include "../link/line_bench.h"

#include "ident/configuration.h"
#include "ident/continuation.h"
#include "ident/diagnosis.h"
#include "ident/ports.h"
#include "ident/identification.h"
#include "link_services/recovery.h"
#include "link_services/session.h"
#include "sensordb/sample_data.h"

#include <QDir>
#include <map>

namespace gasecu::test {

// The sample sensor database, built once per test program.
inline const std::filesystem::path& DatabaseCampione()
{
    static QTemporaryDir dir;
    static std::filesystem::path file = [] {
        std::filesystem::path f = std::filesystem::path(dir.path().toStdString()) / "SENSORIQKD.MDB";
        std::vector<std::filesystem::path> script;
        const char* data = std::getenv("GASECU_DATA_DIR");
        QDir d(QString::fromLocal8Bit(data ? data : "data") + QStringLiteral("/sensordb"));
        for (const QString& n : d.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name))
            script.push_back(std::filesystem::path(d.filePath(n).toStdString()));
        QString errore;
        if (!CreoDatabaseCampione(f, script, &errore))
            ADD_FAILURE() << "sample database: " << errore.toStdString();
        return f;
    }();
    return file;
}

// The program above the link as far as the link's services and the
// identification reach: the recovery, the diagnosis indicator and the ECU's
// identity are the real ones; the home menu's repaint is counted.
struct ProgrammaSopraIlCollegamento : ProgrammaMinimo, PortaIdentificazione {
    std::function<void()> menu;
    Seguito recuperoPaginaDopoTimeout(bool& conta) override { return RecuperoPaginaDopoTimeout(conta); }
    void fineDurataNeg() override { RipristinoSegnalazione1(); }
    void segnalazioneDiagnosi(const Bytes& d) override { AggiornoSegnalazioneDiagnosi(d); }
    void azzeroIndicatoreDiagnosi() override { AzzeroIndicatoreDiagnosi(); }
    void azzeroConteggiDiagnosi() override { AzzeroConteggiDiagnosi(); }
    void azzeroIdentificazioneCentralina() override { AzzeroIdentificazioneCentralina(); }
    void collegamentoCaduto() override
    {
        ConfigurazioneCentralina.Supportata = true;
        IdentificazioneCentralina.IdentificazioneCompleta = true;
    }
    void inizializzoTabellaDiagnosi() override {}
    void tornoAllaPaginaIniziale() override {}
    void mostroLogo() override {}
    void ridisegnoMenu() override
    {
        if (menu)
            menu();
    }
    void impostoCanaliPressioneBenzina(bool) override {}
};

// A page's job after a new session, by page code.
struct Continuazione : ContinuazionePagina {
    std::function<void()> f;
    void proseguoLavoro() override
    {
        if (f)
            f();
    }
};

struct BancoCollegamento : BancoLineaDi<ProgrammaSopraIlCollegamento> {
    int continuazioni = 0;
    std::map<int, std::unique_ptr<Continuazione>> continuazioniPagina;

    explicit BancoCollegamento(const std::string& modello = "QKS", const QString& edizione = QString())
        : BancoLineaDi(modello, edizione)
    {
        std::filesystem::create_directories(CartellaProgramma / "SENSORI");
        std::filesystem::copy_file(DatabaseCampione(), CartellaProgramma / "SENSORI" / NomiFileEdizione.NomeDatabaseSensori.toStdString());
        IdentificazioneCentralina = {};
        ConfigurazioneCentralina = {};
        AzzeroConteggiDiagnosi();
        DiagnosiBloccata = false;
        programma.menu = [this] { ++continuazioni; };
        Porta<PortaIdentificazione>::installo(&programma);
        PortePagina<ContinuazionePagina>::azzero();
        RegistroGestoriSessione();
    }
    ~BancoCollegamento()
    {
        Porta<PortaIdentificazione>::installo(nullptr);
        PortePagina<ContinuazionePagina>::azzero();
    }

    // What the open page of this code does once the link is up again.
    void continuazione(int codicePagina, std::function<void()> f)
    {
        auto& c = continuazioniPagina[codicePagina];
        if (!c)
            c = std::make_unique<Continuazione>();
        c->f = std::move(f);
        PortePagina<ContinuazionePagina>::installo(Pagina(codicePagina), c.get());
    }
};

} // namespace gasecu::test
