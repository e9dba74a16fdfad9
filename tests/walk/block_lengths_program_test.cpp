// Every live block at every length its decoder allows, through the program's
// own dispatcher over the demo ECU: a short reply is read as far as it goes,
// the polling goes on and the link stays up.
#include "tests/walk/walk_fixture.h"

#include "live/sample.h"
#include "pages/installation/installation_page.h"
#include "pages/rpm/pressure_page.h"
#include "pages/rpm/rpm_page.h"

#include <QLabel>

#include <memory>

namespace gasecu::test {
namespace {

// One block of one page: its local id, the lengths tried (whole reply with
// service and local id; -1 for the block as the ECU sends it), and what the
// page must show of the bytes present, given the reply as sent.
struct CasoLunghezze {
    const char* riga; // the row's name below
    std::uint8_t lid;
    std::vector<int> lunghezze;
    // The full block the ECU sends in place of its own (empty: its own).
    Bytes blocco = {};
    std::function<void(QWidget*, const Bytes&)> mostra = {};
};

void Parola(Bytes& b, std::size_t pos1, int v)
{
    b[pos1 - 1] = std::uint8_t(v & 0xFF);
    b[pos1] = std::uint8_t((v >> 8) & 0xFF);
}

// RPM page: 800 rpm, count 30, 4 cylinders, 1250 ticks on each injector, order
// 1-3-4-2 and the semi-sequential mode.
Bytes BloccoA4()
{
    Bytes b(32, 0);
    b[0] = 0x61;
    b[1] = 0xA4;
    Parola(b, 3, 800);
    Parola(b, 5, 30);
    b[6] = 4;
    for (int i = 0; i < 8; ++i)
        Parola(b, 8 + 2 * std::size_t(i), 1250);
    const std::uint8_t ordine[8] = {0x00, 0x02, 0x03, 0x01, 0xFF, 0xFF, 0xFF, 0xFF};
    std::copy(std::begin(ordine), std::end(ordine), b.begin() + 23);
    b[31] = 1;
    return b;
}

void MostraA4(QWidget* w, const Bytes& r)
{
    auto* p = dynamic_cast<T_Giri*>(w);
    ASSERT_NE(p, nullptr);
    const std::size_t n = r.size();
    EXPECT_EQ(p->DatiTarGiri[0]->text(), n >= 4 ? "800" : n == 3 ? "32" : "0") << "the rpm of the bytes there";
    EXPECT_EQ(p->DatiTarGiri[2]->text(), n >= 9 ? "10.00" : "0.00") << "injector 1";
    EXPECT_EQ(p->DatiTarGiri[9]->text(), n >= 23 ? "10.00" : "0.00") << "injector 8";
    const QString semi = p->CorvaneSemi[1]->text();
    EXPECT_EQ(p->Sequenza->text(), n >= 32 ? "1-3-4-2 " + semi : n == 31 ? QStringLiteral("1-3-4-2") : QString())
        << "the order needs its 8 bytes, the mode its own";
}

// Sensor calibration pages: MAP 1000, petrol pressure 2500, 800 rpm, feed
// state 1, changeover state 0 and byte 41.
Bytes BloccoC7() { return {0x61, 0xC7, 0xE8, 0x03, 0xC4, 0x09, 0x20, 0x03, 0x01, 0x00, 0x00}; }

void MostraC7(QWidget* w, const Bytes& r)
{
    auto* p = dynamic_cast<PaginaTaraturaSensore*>(w);
    ASSERT_NE(p, nullptr);
    const std::size_t n = r.size();
    EXPECT_EQ(Campione[0].ValoreCanale[0], n >= 4 ? "    1000" : n == 3 ? "     232" : "       0");
    EXPECT_EQ(Campione[0].ValoreCanale[1], n >= 6 ? "    2500" : n == 5 ? "     196" : "       0");
    EXPECT_EQ(p->DatiTar->text(), Campione[0].ValoreCanale[2]) << "the engine speed with its leading blanks";
    EXPECT_EQ(p->DatiTar->text(), n >= 8 ? "     800" : n == 7 ? "      32" : "       0");
}

// Installation page: engine state, lock clear, five electrical values.
Bytes BloccoA6()
{
    Bytes b(14, 0);
    b[0] = 0x61;
    b[1] = 0xA6;
    for (int i = 0; i < 5; ++i)
        Parola(b, 5 + 2 * std::size_t(i), 100 * (i + 1));
    return b;
}

void MostraA6(QWidget* w, const Bytes& r)
{
    auto* p = dynamic_cast<T_Impianto*>(w);
    ASSERT_NE(p, nullptr);
    const std::size_t n = r.size();
    EXPECT_EQ(p->DatoTar[0]->text(), n >= 6 ? "100" : "0");
    EXPECT_EQ(p->DatoTar[2]->text(), n >= 10 ? "300" : "0");
    EXPECT_EQ(p->DatoTar[3]->text(), n >= 12 ? QStringLiteral("400") : TestoMancante) << "only when the reply holds it";
    EXPECT_EQ(p->DatoTar[4]->text(), n >= 14 ? QStringLiteral("500") : TestoMancante);
}

const CasoLunghezze Casi[] = {
    {"installation", 0xA6, {2, 4, 6, 10, 11, 12, 13, 14}, BloccoA6(), MostraA6},
    {"RPM signal", 0xA4, {2, 3, 4, 9, 23, 30, 31, 32}, BloccoA4(), MostraA4},
    {"MAP sensor", 0xC7, {2, 3, 5, 7, 8, 10, 11}, BloccoC7(), MostraC7},
    {"petrol pressure", 0xC7, {2, 5, 8, 11}, BloccoC7(), MostraC7},
    {"tank", 0x37, {2, 3, -1}},
    {"transients", 0xA3, {2, 3, 12, 30, 46, -1}},
    {"fine tuning", 0xA8, {2, 3, 20, 40, -1}},
    {"carburation", 0xA8, {2, 3, 20, 40, -1}},
    {"live", 0xA1, {2, 3, 20, 44, -1}},
    {"lambda", 0xA1, {2, 3, 20, -1}},
};

const RigaGiro Pagine[] = {
    {.nome = "installation", .pagina = Pagina::T_Impianto, .funzione = 1, .opzione = 0},
    {.nome = "carburation", .pagina = Pagina::T_TPS, .funzione = 1, .opzione = 1},
    {.nome = "fine tuning", .pagina = Pagina::ModiLight, .funzione = 1, .opzione = 2},
    {.nome = "transients", .pagina = Pagina::TranRil, .funzione = 1, .opzione = 3},
    {.nome = "tank", .pagina = Pagina::Serbatoio, .funzione = 1, .opzione = 5},
    {.nome = "RPM signal", .pagina = Pagina::T_Giri, .funzione = 1, .opzione = 6},
    {.nome = "MAP sensor", .pagina = Pagina::T_MAP, .funzione = 1, .opzione = 7},
    {.nome = "petrol pressure", .pagina = Pagina::T_PressBenz, .funzione = 1, .opzione = 8},
    {.nome = "lambda", .pagina = Pagina::T_Lambda, .funzione = 1, .opzione = 10},
    {.nome = "live", .pagina = Pagina::VisualDati, .funzione = 2, .opzione = 2},
};

class LunghezzeBlocco : public Giro {
protected:
    std::string ultimeRichieste() const
    {
        std::ostringstream s;
        const std::size_t n = ecu->requests.size();
        for (std::size_t i = n > 6 ? n - 6 : 0; i < n; ++i) {
            for (std::uint8_t b : ecu->requests[i])
                s << std::hex << int(b) << ' ';
            s << "| ";
        }
        return s.str();
    }
};

TEST_P(LunghezzeBlocco, OgniLunghezzaLettaSenzaPerdereIlCollegamento)
{
    avvioGiroInTaratura();
    if (HasFatalFailure())
        return;
    const RigaGiro& r = GetParam();
    QWidget* pagina = apro();
    ASSERT_NE(pagina, nullptr);
    for (const CasoLunghezze& c : Casi) {
        if (std::string(c.riga) != r.nome)
            continue;
        // The block cut to the length under test; the other requests as the demo answers them.
        struct Stato {
            int lunghezza = -1;
            int risposte = 0;
            Bytes inviato;
        };
        const auto stato = std::make_shared<Stato>();
        int& lunghezza = stato->lunghezza;
        const int& risposte = stato->risposte;
        const Bytes& inviato = stato->inviato;
        const sim::SimEcu::Service demo = ecu->primaDeiServizi;
        const sim::SimEcu::Service proprio = ecu->localService(0x21, c.lid);
        ecu->primaDeiServizi = [stato, demo, proprio, &c](sim::SimEcu& e, const Bytes& q) -> std::optional<Bytes> {
            std::optional<Bytes> a = demo ? demo(e, q) : std::nullopt;
            if (q.size() != 2 || q[0] != 0x21 || q[1] != c.lid)
                return a;
            if (!a && proprio)
                a = proprio(e, q);
            Bytes b = !c.blocco.empty() ? c.blocco : a.value_or(Bytes{});
            if (b.size() < 2)
                return a;
            if (stato->lunghezza >= 0 && std::size_t(stato->lunghezza) < b.size())
                b.resize(std::size_t(stato->lunghezza));
            ++stato->risposte;
            stato->inviato = b;
            return b;
        };
        for (int l : c.lunghezze) {
            SCOPED_TRACE(::testing::Message() << "block " << std::hex << int(c.lid) << std::dec << ", "
                                              << (l < 0 ? std::string("whole") : std::to_string(l)) << " bytes");
            lunghezza = l;
            const auto avvii = std::count(ecu->requests.begin(), ecu->requests.end(), Bytes{0x81});
            const int prima = risposte;
            // the polling goes on past the first short reply: the next ones are asked and read
            ASSERT_TRUE(finoA([&] { return risposte >= prima + 4 && fermo(); }, 8000))
                << "the block stops being asked after a reply of this length: " << risposte - prima
                << " read, request code " << CodiceRichiesta << ", may send " << PossoInviare()
                << ", link " << CollegamentoAttivo() << ", last requests " << ultimeRichieste();
            EXPECT_TRUE(CollegamentoAttivo());
            EXPECT_EQ(std::count(ecu->requests.begin(), ecu->requests.end(), Bytes{0x81}), avvii)
                << "the link was made again";
            EXPECT_TRUE(RegistroPagine::istanza().caricata(r.pagina)) << "the page stays open";
            if (c.mostra)
                c.mostra(pagina, inviato);
        }
        ecu->primaDeiServizi = demo;
    }
    ASSERT_TRUE(esco(pagina, No));
}

INSTANTIATE_TEST_SUITE_P(Pagine, LunghezzeBlocco, ::testing::ValuesIn(Pagine), NomeTestRiga);

} // namespace
} // namespace gasecu::test
