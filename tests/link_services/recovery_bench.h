#pragma once
// The link against the simulated ECU with the recovery installed, stand-in
// pages for every page code and the shipped English texts.
#include "link_bench.h"

#include "link/pages/link_lost_page.h"
#include "link/pages/link_settings_page.h"
#include "link/services/recovery.h"
#include "shell/language.h"
#include "pages/live/live_recovery.h"
#include "pages/rpm/rpm_recovery.h"
#include "sim/ecu_security.h"

#include <map>

namespace gasecu::test {

// A page that is not built yet: records what the recovery asks of it.
struct PaginaFinta : RecuperoPagina {
    QString nome;
    std::vector<bool> abilitazioni;
    std::vector<int> timeout;
    std::vector<std::pair<int, bool>> rifiuti;
    std::vector<int> reset;
    bool calibrazione = false;       // answers "a calibration was running"
    std::function<void()> inTimeout; // what the page itself does (queues restore writes, ...)
    int menu = -1;

    void abilito(bool a) override { abilitazioni.push_back(a); }
    bool dopoTimeout(int c) override
    {
        timeout.push_back(c);
        if (inTimeout)
            inTimeout();
        return calibrazione;
    }
    bool dopoRifiuto(int c, bool senzaReset) override
    {
        rifiuti.emplace_back(c, senzaReset);
        if (inTimeout)
            inTimeout();
        return calibrazione;
    }
    void dopoReset(int c) override { reset.push_back(c); }
    int codiceMenu() const override { return menu; }
    bool abilitata() const { return !abilitazioni.empty() && abilitazioni.back(); }
};

inline const std::vector<std::pair<int, const char*>>& PagineFinte()
{
    static const std::vector<std::pair<int, const char*>> p{
        {1, "VisualDati"},   {2, "TranRil"},      {3, "Serbatoio"},     {4, "PagVSR"},       {5, "Deformazione"},
        {6, "Memorf"},       {7, "TestAttuatori"}, {8, "CancECU"},      {10, "T_Impianto"},  {11, "T_MAP"},
        {12, "T_PressBenz"}, {13, "T_Giri"},      {14, "T_Lambda"},     {15, "T_TPS"},       {16, "ImpReg"},
        {17, "Commutazione"}, {18, "T_ParOBD"},   {19, "ModiLight"},    {20, "TaraturaA"},   {21, "SalvaOWL"},
        {22, "VisInf"},      {24, "InizioTunnel"}, {25, "FineTunnel"},  {30, "UpLoad"},      {31, "Diagnostica"},
        {-1, "LeggoOwl"}};
    return p;
}

struct BancoRecupero : BancoCollegamento {
    std::map<QString, std::unique_ptr<PaginaFinta>> pagine;
    std::shared_ptr<sim::SecurityState> sicurezza;
    const int& commutatoreAnnullato = programma.commutatoreAnnullato;
    const int& fineProgramma = programma.fineProgramma;

    explicit BancoRecupero(const std::string& modello = "QKS") : BancoCollegamento(modello)
    {
        std::filesystem::copy_file(std::filesystem::path(std::getenv("GASECU_DATA_DIR")) / "ENGLISH.LFG",
                                   CartellaProgramma / "ENGLISH.LFG");
        LinguaCorrente = QStringLiteral("ENGLISH");
        InstalloRecuperoCollegamento();
        AzzeroRecuperoPagine();
        RegistroRecuperoPagineGiri();
        RegistroRecuperoPagineNonCostruite();
        RegistroRecuperoVisualDati();
        // the link's own pages, as the program registers them
        RegistroPaginaOutAgganci();
        RegistroPaginaPar5Baud();
        RegistroRecuperi.azzero();
        for (const auto& [codice, nome] : PagineFinte()) {
            auto p = std::make_unique<PaginaFinta>();
            p->nome = QString::fromLatin1(nome);
            RegistroRecuperi.registro(*PaginaDiForm(p->nome), p.get());
            pagine[p->nome] = std::move(p);
        }
        if (ecu)
            sicurezza = sim::InstallSecurity(*ecu, modello);
    }
    ~BancoRecupero()
    {
        RegistroRecuperi.azzero();
        LinguaCorrente.clear();
        RegistroPagine::istanza().azzero();
    }
    PaginaFinta& pagina(const char* nome) { return *pagine.at(QString::fromLatin1(nome)); }

    // The page's job after a new session: a kept process asks for the seed again.
    void continuazioneProgrammazione(int codicePagina)
    {
        continuazione(codicePagina, [] {
            if (CodiceRichiesta == 100 || CodiceRichiesta == 160 || CodiceRichiesta == 600 || CodiceRichiesta == 800
                || CodiceRichiesta == 1500)
                AvvioAccessoSicurezza();
        });
    }
    // Requests of one service seen by the ECU.
    int richiesteEcu(const Bytes& dati) const { return int(std::count(ecu->requests.begin(), ecu->requests.end(), dati)); }
    static QString testo(const char* sezione, const char* chiave)
    {
        return LeggoTestoLingua(QString::fromLatin1(sezione), QString::fromLatin1(chiave));
    }
};

} // namespace gasecu::test
