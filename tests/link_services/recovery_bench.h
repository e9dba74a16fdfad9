#pragma once
// The link against the simulated ECU with the recovery installed, stand-in
// pages for every page code and the shipped English texts.
#include "link_bench.h"
#include "link/core/prova.h"

#include "pages/link/link_lost_page.h"
#include "pages/link/link_settings_page.h"
#include "link_services/negative_responses.h"
#include "link_services/recovery.h"
#include "shell/language.h"
#include "sim/ecu_security.h"

#include <map>

namespace gasecu::test {

// A stand-in page: records what the recovery asks of it.
struct PaginaFinta : RecuperoPagina {
    QString nome;
    std::vector<bool> abilitazioni;
    std::vector<int> timeout;
    std::vector<std::pair<int, bool>> rifiuti;
    std::vector<int> reset;
    bool calibrazione = false;       // answers "a calibration was running"
    std::function<void()> inTimeout; // what the page itself does (queues restore writes, ...)
    std::function<void(int)> allReset; // what the page itself does after the ECU's reset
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
    Seguito dopoReset(int c) override
    {
        reset.push_back(c);
        if (allReset)
            allReset(c);
        return Seguito::Nessuno();
    }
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
                EseguoSeguito(ChiedoSeme());
        });
    }
    // Requests of one service seen by the ECU.
    int richiesteEcu(const Bytes& dati) const { return int(std::count(ecu->requests.begin(), ecu->requests.end(), dati)); }
    static QString testo(const char* sezione, const char* chiave)
    {
        return LeggoTestoLingua(QString::fromLatin1(sezione), QString::fromLatin1(chiave));
    }
};

// Stand-in rows for the link's own tests: a refusal of the range gives the
// stand-in page back and, for a process of the programming kind, resets the
// ECU unless the refusal came with code 0x80. The pages' real rows are tested
// with the pages.
template <Pagina P, bool ConReset>
EsitoRifiuto RifiutoDiProva(int c, bool senzaReset)
{
    recupero::dopoRifiuto(P, c, senzaReset);
    recupero::abilito(P);
    if (ConReset && !senzaReset)
        return {ResettoCentralina(9999)};
    if (ConReset)
        prova::ImpostoCodice(-1);
    return {Seguito::Nessuno()};
}

inline void RegistroRigheDiProva()
{
    static const RigaRifiuto righe[] = {
        {100, 199, -1, RifiutoDiProva<Pagina::TaraturaA, true>},
        {420, 459, -1, RifiutoDiProva<Pagina::T_Impianto, false>},
        {600, 699, -1, RifiutoDiProva<Pagina::SalvaOWL, true>},
    };
    RegistroRecuperoPagine({}, righe);
}

// One time-out of a table of cases: what the row of the open page does.
struct CasoTimeout {
    const char* nome;
    int pagina;
    int codice;
    const char* abilitata;  // the form given back ("" none)
    const char* chiamata;   // the form whose own recovery runs ("" none)
    bool coda;              // write queue emptied (index and first code)
    bool chiusa;
    bool fineGuidata;
    int codiceDopo;
    bool commutatore;       // changeover command cancelled
};

template <class Banco>
void VerificoTimeout(const CasoTimeout& c)
{
    SCOPED_TRACE(c.nome);
    Banco b;
    CodicePagina = std::uint8_t(c.pagina);
    prova::ImpostoCodice(c.codice);
    StatoProceduraGuidata.ProceduraGuidata = true;
    prova::CodaScrittura().Indice = 3;
    prova::CodaScrittura().Codice[0] = 500;
    bool conta = true;
    EseguoSeguito(RecuperoPaginaDopoTimeout(conta));
    for (auto& [nome, p] : b.pagine) {
        EXPECT_EQ(p->abilitata(), nome == QLatin1String(c.abilitata)) << nome.toStdString();
        const std::vector<int> attese = nome == QLatin1String(c.chiamata) ? std::vector<int>{c.codice} : std::vector<int>{};
        EXPECT_EQ(p->timeout, attese) << nome.toStdString();
    }
    EXPECT_EQ(IndiceLista(Lista::Scrittura) == -1 && VoceInLista(Lista::Scrittura, 0).Codice == -1, c.coda);
    EXPECT_EQ(CodicePagina == 0 && c.pagina != 0, c.chiusa);
    EXPECT_EQ(!StatoProceduraGuidata.ProceduraGuidata, c.fineGuidata);
    EXPECT_EQ(CodiceRichiesta, c.codiceDopo);
    EXPECT_EQ(b.commutatoreAnnullato > 0, c.commutatore || c.chiusa); // closing a page cancels it too
    EXPECT_TRUE(conta);
}

// One refusal of a table of cases, connected: what the row of the request code does.
struct CasoRifiuto {
    const char* nome;
    int pagina;
    int richiesta;
    Bytes risposta;
    const char* form; // the page given back ("" none)
    bool chiusa;
    bool fineGuidata;
    bool reset;       // 11 01 written
    int codiceDopo;
};

template <class Banco>
void VerificoRifiuto(const CasoRifiuto& c)
{
    SCOPED_TRACE(c.nome);
    Banco b;
    b.avvio();
    ASSERT_TRUE(b.connesso());
    CodicePagina = std::uint8_t(c.pagina);
    StatoProceduraGuidata.ProceduraGuidata = true;
    prova::ImpostoCodice(c.richiesta);
    prova::Stato().PossoInviare = false;
    const int resetPrima = b.conta({0x11, 0x01});
    EseguoSeguito(GestiscoRispostaNegativa(c.risposta));
    b.loop.advance(10); // the reset's bytes on the wire, before the ECU answers
    for (auto& [nome, p] : b.pagine) {
        const bool questa = nome == QLatin1String(c.form);
        EXPECT_EQ(!p->rifiuti.empty() || p->abilitata(), questa) << nome.toStdString();
    }
    if (*c.form) {
        auto& p = b.pagina(c.form);
        EXPECT_TRUE(p.abilitata());
        if (!p.rifiuti.empty()) {
            EXPECT_EQ(p.rifiuti.front(), std::make_pair(c.richiesta, c.risposta[2] == 0x80));
        }
    }
    EXPECT_EQ(CodicePagina == 0 && c.pagina != 0, c.chiusa);
    EXPECT_EQ(!StatoProceduraGuidata.ProceduraGuidata, c.fineGuidata);
    EXPECT_EQ(b.conta({0x11, 0x01}) - resetPrima, c.reset ? 1 : 0);
    EXPECT_EQ(CodiceRichiesta, c.codiceDopo);
    EXPECT_EQ(PossoInviare(), !c.reset);
    EXPECT_EQ(prova::TimeoutInCorso()->isEnabled(), c.reset);
}

} // namespace gasecu::test
