// The RPM calibration's engine without its page: the program's link on the
// simulated ECU, block C8 read as the page reads it, the sample sensor
// database, and a view that notes what the engine shows.
#include "../link_services/link_bench.h"

#include "live/sample.h"
#include "pages/rpm/rpm_calibration.h"
#include "pages/rpm/rpm_continuations.h"
#include "pages/rpm/rpm_params.h"
#include "params/acknowledgements.h"
#include "params/ports.h"
#include "params/records.h"
#include "params/write_queue.h"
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
        CodaRichieste(ListaLettura).metto({0x21, 0xC8}, codicegiri::Lettura).chiudo();
        AvvioLista(ListaLettura);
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

} // namespace
} // namespace gasecu::test
