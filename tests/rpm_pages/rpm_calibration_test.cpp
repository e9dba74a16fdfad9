// The RPM calibration's engine without its page: the program's link on the
// simulated ECU, block C8 read as the page reads it, the sample sensor
// database, and a view that notes what the engine shows.
#include "../link_services/link_bench.h"
#include "link/core/prova.h"

#include "live/sample.h"
#include "pages/rpm/rpm_calibration.h"
#include "pages/rpm/rpm_continuations.h"
#include "pages/rpm/rpm_params.h"
#include "params/acknowledgements.h"
#include "params/ports.h"
#include "params/records.h"
#include "params/write_queue.h"
#include "platform/database.h"
#include "shell/editions.h"
#include "sim/ecu_memory.h"
#include "sim/sim_rpm.h"

#include <QStringList>

#include <functional>

namespace gasecu::test {
namespace {

// A list as one line, for a failure's message.
std::string Righe(const QStringList& l) { return l.join(QStringLiteral(" | ")).toStdString(); }

using G = PassoTaraturaGiri;

// What the engine shows, one line a call.
struct VistaGiriNotata : VistaTaraturaGiri {
    QStringList righe;
    void attesa() override { righe << QStringLiteral("attesa"); }
    void motore(bool avviato) override { righe << QStringLiteral("motore %1").arg(avviato); }
    void conteggioAvviato() override { righe << QStringLiteral("conteggio"); }
    void conteggioLetto(const QString& c) override { righe << QStringLiteral("letto ") + c; }
    void tipoTrovato(const QString&, bool confermabile) override
    {
        righe << QStringLiteral("tipo %1").arg(confermabile);
    }
    void rifiuto(int pannello, const QString& chiave) override
    {
        righe << QStringLiteral("rifiuto %1 ").arg(pannello) + chiave;
    }
    void chiusa() override { righe << QStringLiteral("chiusa"); }
    void annullata() override { righe << QStringLiteral("annullata"); }
};

// The lists of the page's parameter box that C8 is read against, with the
// page closed.
struct ListeGiri : PortaGiri {
    QStringList voci(ListaGiri l) const override { return VociListaGiri(l); }
    void selezionoVoce(ListaGiri, int) override {}
};

// Public: the table's actions reach the bench.
class TaraturaGiri : public ::testing::Test {
public:
    void SetUp() override
    {
        memoria.installo(*banco.ecu);
        sensori.installo(*banco.ecu, memoria);
        banco.avvio();
        ASSERT_TRUE(banco.connesso());
        AzzeroValoriParametri();
        ImpostoDescrittori();
        RegistroGestoriParametri();
        RegistroSeguitiT_Giri();
        PortePagina<PortaGiri>::installo(Pagina::T_Giri, &liste);
        // The page's entry read of C8, its values kept as the entry copy.
        CodicePagina = CodiceDi(Pagina::T_Giri);
        CodaRichieste(Lista::Lettura).metto({0x21, 0xC8}, codicegiri::Lettura).chiudo();
        AvvioLista(Lista::Lettura);
        ASSERT_TRUE(banco.loop.runUntil([] { return fermo() && ImmagineParametri.LunghezzaRispostaC8 > 0; }, 5000));
        ASSERT_NE(CampoGiri(c8::TOut_Safety).Valore, 0) << "C8 was read";
        CopioIngressoGiri();
        letto = *memoria.blocco(0xC8);
        taratura.caricoTipi();
        ASSERT_GE(taratura.tipi().size(), 2u) << "the signal types of the sensor database";
        Campione[0].StatoCentralina[0] = 0;
    }
    void TearDown() override
    {
        PortePagina<PortaGiri>::azzero();
        CodicePagina = 0;
        Campione[0].StatoCentralina[0] = 0;
        AzzeroValoriParametri(); // the raw values read of C8 would stand for the next test's
    }
    static bool fermo() { return BancoCollegamento::inattivo(); }
    // The local ids the ECU was written since the last look.
    QStringList scritture()
    {
        QStringList r;
        for (const Bytes& q : banco.nuoveRichieste(viste))
            if (q.size() >= 2 && q[0] == 0x3B)
                r << QStringLiteral("%1").arg(q[1], 2, 16, QLatin1Char('0')).toUpper();
        return r;
    }
    void conto(int impulsi) { taratura.conteggio(impulsi, TestoSlot(impulsi, QStringLiteral("#0"))); }

    BancoCollegamento banco{"QKS"};
    sim::MemoriaEcu memoria;
    sim::SensoriGiri sensori;
    ListeGiri liste;
    VistaGiriNotata vista;
    gasecu::TaraturaGiri taratura{vista};
    Bytes letto; // C8 as the ECU sent it
    std::size_t viste = 0;
};

// The calibration's steps and what moves it from one to the next: the engine
// test every 5 s, the fitter's OK, the counts, the confirmation (a count no
// type's defaults fit stops the counting and writes nothing), Cancel (the
// values as read go back), a lost request; an event out of its step does
// nothing.
TEST_F(TaraturaGiri, OgniEventoPortaLaTaraturaAlPassoDellaSuaRiga)
{
    using Azione = std::function<void(TaraturaGiri&)>;
    const Azione attendo = [](TaraturaGiri& t) { t.banco.loop.advance(5200); };
    const Azione avviato = [](TaraturaGiri& t) {
        Campione[0].StatoCentralina[0] = 1;
        t.banco.loop.advance(5200);
    };
    const Azione ok = [](TaraturaGiri& t) { t.taratura.ok(); };
    const Azione conferma = [](TaraturaGiri& t) { t.taratura.conferma(); };
    const auto impulsi = [](int n) { return Azione([n](TaraturaGiri& t) { t.conto(n); }); };
    struct Caso {
        const char* nome;
        std::vector<Azione> prima; // from the start button to the row's step
        Azione evento;
        G passo;
        QStringList mostra;
        QStringList scritte;
    };
    const std::vector<Caso> casi = {
        {"motore_fermo", {}, attendo, G::AttesaMotore, {"motore 0"}, {}},
        {"motore_fermo_di_nuovo", {attendo}, attendo, G::AttesaMotore, {"motore 0"}, {}},
        {"motore_avviato", {}, avviato, G::Pronta, {"motore 1"}, {}},
        {"ok_prima_del_motore", {}, ok, G::AttesaMotore, {}, {}},
        {"ok", {avviato}, ok, G::Conteggio, {"conteggio"}, {}},
        {"conteggio_negativo", {avviato, impulsi(-1)}, ok, G::Pronta, {"rifiuto 0 SEGNALAZIONEGIRI.0"}, {}},
        {"un_conteggio", {avviato, ok}, impulsi(120), G::Conteggio, {"letto 120", "tipo 1"}, {}},
        {"conteggio_zero", {avviato, ok}, impulsi(0), G::Conteggio, {"letto 0", "tipo 0"}, {}},
        {"conteggio_prima_dell_ok", {avviato}, impulsi(120), G::Pronta, {}, {}},
        {"conferma", {avviato, ok, impulsi(120)}, conferma, G::Nessuno, {"chiusa"}, {"CE", "C8"}},
        {"conferma_senza_tipo", {avviato, ok, impulsi(9000)}, conferma, G::Fermata,
         {"rifiuto 1 SEGNALAZIONEGIRI.1"}, {}},
        {"conferma_di_nuovo", {avviato, ok, impulsi(9000), conferma}, conferma, G::Fermata,
         {"rifiuto 1 SEGNALAZIONEGIRI.1"}, {}},
        {"annullo", {avviato, ok, impulsi(120)}, [](TaraturaGiri& t) { t.taratura.annullo(); }, G::Nessuno,
         {"chiusa", "annullata"}, {"CE", "C8"}},
        {"richiesta_persa_contando", {avviato, ok}, [](TaraturaGiri& t) { t.taratura.sospendo(); }, G::Fermata, {}, {}},
        {"richiesta_persa_in_attesa", {}, [](TaraturaGiri& t) {
             t.taratura.sospendo();
             t.banco.loop.advance(12000);
         },
         G::AttesaMotore, {}, {}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // the engine stopped, the last live block's count a plain one
        Campione[0].StatoCentralina[0] = 0;
        conto(120);
        taratura.avvio();
        for (const Azione& a : c.prima)
            a(*this);
        ASSERT_TRUE(banco.loop.runUntil([] { return fermo(); }, 5000));
        scritture();
        vista.righe.clear();
        c.evento(*this);
        EXPECT_EQ(taratura.passo(), c.passo);
        EXPECT_EQ(taratura.conta(), c.passo == G::Conteggio) << "the live blocks are counted in that step only";
        EXPECT_EQ(Righe(vista.righe), Righe(c.mostra));
        ASSERT_TRUE(banco.loop.runUntil([] { return fermo(); }, 5000));
        EXPECT_EQ(Righe(scritture()), Righe(c.scritte));
        if (QString::fromLatin1(c.nome) == QLatin1String("annullo"))
            EXPECT_EQ(*memoria.blocco(0xC8), letto) << "the ECU holds C8 as it sent it";
        if (QString::fromLatin1(c.nome) == QLatin1String("conferma"))
            EXPECT_EQ(CampoGiri(c8::ImpulsiRPM).Valore, 4) << "120 impulses over 30 injections";
        taratura.termino();
        RipristinoIngressoGiri();
    }
    // Ended, the calibration takes no event but its start.
    vista.righe.clear();
    taratura.ok();
    taratura.conferma();
    taratura.annullo();
    banco.loop.advance(6000);
    EXPECT_EQ(taratura.passo(), G::Nessuno);
    EXPECT_EQ(Righe(vista.righe), "");
    EXPECT_EQ(Righe(scritture()), "");
}

// What a confirmation writes into C8, with every signal type of either
// injection timing: a count in a type's window that type's defaults; a count
// no window holds (0 included) the default type's row with the impulses
// counted over 30 injections, twice as many for one injection a revolution.
// The ECU is given what the page then holds, never C8 as read.
TEST_F(TaraturaGiri, LaConfermaScriveIDefaultDelTipoEGliImpulsiContati)
{
    struct Caso {
        const char* nome;
        bool semi;
        int conteggio;
        int impulsi, tout; // ImpulsiRPM and TOut_Safety written
    } casi[] = {
        {"SIG1", false, 30, 1, 200},
        {"SIG2", false, 60, 2, 250},
        {"SIG4", false, 120, 4, 300},
        {"SIG60", false, 3500, 116, 350},
        {"no type", false, 600, 20, 400},
        {"no type, 23.5 rounds up", false, 705, 24, 400},
        {"nothing counted", false, 0, 3, 400},
        {"semi SIG1", true, 15, 1, 200},
        {"semi SIG2", true, 30, 2, 250},
        {"semi SIG4", true, 60, 4, 300},
        {"semi SIG60", true, 1740, 116, 350},
        {"semi no type", true, 600, 40, 400},
        {"semi nothing counted", true, 0, 3, 400},
    };
    const double flagLetto = CampoGiri(c8::FlagIniezione).Valore;
    std::size_t dove = 0; // ImpulsiRPM's byte in the block
    for (int f = 1; f < c8::ImpulsiRPM; ++f)
        dove += std::size_t(CampoGiri(f).Larghezza);
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        const double flag = c.semi ? double(int(flagLetto) | 0x08) : double(int(flagLetto) & ~0x08);
        CampoGiri(c8::FlagIniezione).Valore = CampoGiri(c8::FlagIniezione).ValoreCopia = flag;
        taratura.caricoTipi();
        Campione[0].StatoCentralina[0] = 1;
        taratura.avvio();
        banco.loop.advance(5200);
        taratura.ok();
        ASSERT_EQ(taratura.passo(), G::Conteggio);
        conto(c.conteggio);
        vista.righe.clear();
        taratura.conferma();
        EXPECT_EQ(taratura.passo(), G::Nessuno) << Righe(vista.righe);
        ASSERT_TRUE(banco.loop.runUntil([] { return fermo(); }, 5000));
        EXPECT_EQ(std::lround(CampoGiri(c8::ImpulsiRPM).Valore), c.impulsi);
        EXPECT_EQ(CampoGiri(c8::TOut_Safety).Valore, c.tout);
        const Bytes* scritto = memoria.blocco(0xC8);
        ASSERT_TRUE(scritto);
        ASSERT_GT(scritto->size(), dove);
        EXPECT_EQ(int((*scritto)[dove]), c.impulsi) << "the impulses in the ECU";
        const Bytes atteso = DatiBloccoC8(false);
        EXPECT_TRUE(std::equal(atteso.begin(), atteso.end(), scritto->begin(), scritto->end()))
            << "the ECU holds C8 as the page holds it now";
        taratura.termino();
        RipristinoIngressoGiri();
    }
}

// Cancel gives the ECU C8 as it was read, whatever the page changed since,
// and the page its entry values back.
TEST_F(TaraturaGiri, AnnullataRidaAllaCentralinaIlBloccoComeLetto)
{
    const double tout = CampoGiri(c8::TOut_Safety).Valore;
    Campione[0].StatoCentralina[0] = 1;
    taratura.avvio();
    banco.loop.advance(5200);
    taratura.ok();
    conto(120);
    // what the fitter changed on the page before and during the calibration
    CampoGiri(c8::TOut_Safety).Valore = tout + 50;
    CampoGiri(c8::TOnMaxExtraInj).Valore = CampoGiri(c8::TOnMaxExtraInj).Valore + 1;
    CampoGiri(c8::ImpulsiRPM).Valore = 7;
    taratura.annullo();
    EXPECT_EQ(taratura.passo(), G::Nessuno);
    ASSERT_TRUE(banco.loop.runUntil([] { return fermo(); }, 5000));
    EXPECT_EQ(Righe(scritture()), "CE | C8");
    EXPECT_EQ(*memoria.blocco(0xC8), letto) << "the ECU holds C8 as it sent it";
    EXPECT_EQ(CampoGiri(c8::TOut_Safety).Valore, tout);
}

// A signal-type table that lost its rows offers only what is left: a count is
// never matched against a type read past the list's end; with no row at all
// confirming writes nothing, with the default type's row alone a count is
// that type's, its impulses the ones counted.
TEST_F(TaraturaGiri, UnaTabellaDeiTipiDanneggiataNonSiLeggeOltreLaFine)
{
    struct Caso {
        const char* nome;
        const char* tolte; // the rows gone
        std::size_t tipi;
        bool scrive;
    } casi[] = {
        // one after the other
        {"only the default type left", " WHERE TipoInstallazione <> 0", 1, true},
        {"every row gone", "", 0, false},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        {
            auto db = Database::open(CartellaProgramma / "SENSORI" / NomiFileEdizione.NomeDatabaseSensori.toStdString(), false);
            ASSERT_TRUE(db);
            for (const char* t : {"GIRI", "GIRI_SEMI"})
                ASSERT_TRUE(db->exec(QStringLiteral("DELETE FROM %1%2").arg(QLatin1String(t), QLatin1String(c.tolte))));
        }
        taratura.caricoTipi();
        ASSERT_EQ(taratura.tipi().size(), c.tipi);
        Campione[0].StatoCentralina[0] = 1;
        taratura.avvio();
        banco.loop.advance(5200);
        taratura.ok();
        ASSERT_TRUE(banco.loop.runUntil([] { return fermo(); }, 5000));
        scritture();
        const Bytes prima = *memoria.blocco(0xC8);
        for (int n : {0, 120, 600}) {
            vista.righe.clear();
            conto(n);
            EXPECT_EQ(Righe(vista.righe),
                      Righe({QStringLiteral("letto %1").arg(n), QStringLiteral("tipo %1").arg(n != 0)}));
            EXPECT_EQ(taratura.tipoRilevato(), 0);
        }
        vista.righe.clear();
        taratura.conferma();
        ASSERT_TRUE(banco.loop.runUntil([] { return fermo(); }, 5000));
        if (c.scrive) {
            EXPECT_EQ(taratura.passo(), G::Nessuno);
            EXPECT_EQ(Righe(scritture()), "CE | C8");
            EXPECT_EQ(std::lround(CampoGiri(c8::ImpulsiRPM).Valore), 20) << "600 impulses over 30 injections";
        } else {
            EXPECT_EQ(taratura.passo(), G::Fermata);
            EXPECT_EQ(Righe(vista.righe), "rifiuto 1 SEGNALAZIONEGIRI.1");
            EXPECT_EQ(Righe(scritture()), "");
            EXPECT_EQ(*memoria.blocco(0xC8), prima);
        }
        taratura.termino();
        RipristinoIngressoGiri();
    }
}

} // namespace
} // namespace gasecu::test
