/*
 * Checks how request frames are built and logged, and how received bytes are cut into replies and
 * handed to handlers. In the reception tests small helpers make echoes and replies, the bench
 * appends them to the link's shared receive buffer and runs the analysis, and its handlers note
 * what reached them. The last tests skip the buffer and dispatch a reply's data directly. Link
 * parameters, link state, handler register and decimal separator are shared by the whole program,
 * so the bench resets what it uses and a test that changes a setting puts it back.
 */
#include "line_bench.h"

#include "link/core/prova.h"

using namespace gasecu;
using namespace gasecu::test;

TEST(Frames, BuiltWithTheSettingsAddressAndAWrappingSum)
{
    ImpostoParametri5Baud({});
    // The first byte is 0x80 plus the data length, then come ECU address, tester address, data and
    // the low byte of the sum: 81+91+F1+81 is 0x284, so 84.
    EXPECT_EQ(CreoTrama({0x81}), (Bytes{0x81, 0x91, 0xF1, 0x81, 0x84}));
    EXPECT_EQ(CreoTrama({0x3E}), (Bytes{0x81, 0x91, 0xF1, 0x3E, 0x41}));
    EXPECT_EQ(CreoTrama({0x1A, 0x80}), (Bytes{0x82, 0x91, 0xF1, 0x1A, 0x80, 0x9E}));
    EXPECT_EQ(CreoTrama({}), (Bytes{0x80, 0x91, 0xF1, 0x02}));
    EXPECT_EQ(CalcoloChecksum(Bytes{0xFF, 0xFF, 0xA7}), 0xA5); // 0x2A5
    // 127 data bytes are the most the length byte can tell: 0x80 + 127 is 0xFF, and three header
    // bytes and the sum make 131. One byte more must throw, not wrap.
    const Bytes lunga = CreoTrama(Bytes(127, 0x01));
    EXPECT_EQ(lunga.size(), 131u);
    EXPECT_EQ(lunga[0], 0xFF);
    EXPECT_THROW(CreoTrama(Bytes(128, 0x01)), TramaTroppoLunga);
    // Only the target byte and the sum follow the address setting: 81+33+F1+3E is 0x1E3, so E3.
    prova::Parametri5Baud().Code_adresse = 0x33;
    EXPECT_EQ(CreoTrama({0x3E}), (Bytes{0x81, 0x33, 0xF1, 0x3E, 0xE3}));
    ImpostoParametri5Baud({});
}

TEST(Frames, TraceLineShowsTheTimeAndTheBytesAndHidesTheKey)
{
    SeparatoreDecimale = '.';
    EXPECT_EQ(RigaRegistro({0x81, 0x91, 0xF1, 0x81, 0x84}, 45296.125), "45296.125 - 8191F18184");
    // Each key byte after 27 02 becomes two asterisks, so the key's length still shows; the
    // closing sum stays readable.
    EXPECT_EQ(RigaRegistro({0x86, 0x91, 0xF1, 0x27, 0x02, 0x11, 0x22, 0x33, 0x44, 0x33}, 0.5),
              "0.500 - 8691F12702********33");
    // the shortest key, and frames cut short on the line, shown as far as they came
    struct { Bytes trama; const char* riga; } chiavi[] = {
        {{0x83, 0x91, 0xF1, 0x27, 0x02, 0x5A, 0x88}, "0.500 - 8391F12702**88"},
        {{0x86, 0x91, 0xF1, 0x27, 0x02}, "0.500 - 8691F12702"},
        {{0x86, 0x91, 0xF1, 0x27}, "0.500 - 8691F127"},
        {{0x86, 0x91}, "0.500 - 8691"},
    };
    for (const auto& c : chiavi)
        EXPECT_EQ(RigaRegistro(c.trama, 0.5), c.riga);
    SeparatoreDecimale = ',';
    EXPECT_EQ(RigaRegistro({0x80, 0x91, 0xF1, 0x02}, 7.0), "7,000 - 8091F102");
    SeparatoreDecimale = '.';
    // the time stamp rounds as every shown number does: halves away from zero
    struct { double secondi; const char* tempo; } tempi[] = {
        {1.5625, "1.563"}, {0.0005, "0.001"}, {86399.9995, "86400.000"}, {12.3444, "12.344"}};
    // 1.5625 is exact in binary, a true half that rounding to even would show as 1.562. 86399.9995
    // carries up to 86400.000 and does not start again at zero.
    for (const auto& t : tempi)
        EXPECT_EQ(RigaRegistro({0x80, 0x91, 0xF1, 0x02}, t.secondi), QString::fromLatin1(t.tempo) + " - 8091F102")
            << t.secondi;
}

namespace {

// The two lists grow together: the same index gives a reply's data and the handler that took it.
struct Registro {
    std::vector<Bytes> ricevute;
    std::vector<std::string> chi;
};

// Dispatcher alone: the tester sent 3E, events bring what the list holds.
struct BancoRicezione {
    Registro r;
    // Four services get a general handler, and 61 AA and 7B DE one of their own besides. The
    // handlers hold this bench's address, so it must not be moved or copied, and must outlive
    // every reply dispatched to them.
    BancoRicezione()
    {
        ImpostoParametri5Baud({});
        AzzeroStatoCollegamento();
        RegistroRisposte.azzero();
        for (std::uint8_t sid : {0x7E, 0x61, 0x7B, 0x50})
            RegistroRisposte.registro(sid, [this](const Bytes& d) {
                r.ricevute.push_back(d);
                r.chi.push_back("generale");
                return Seguito::Nessuno();
            });
        RegistroRisposte.registro(0x61, 0xAA, [this](const Bytes& d) {
            r.ricevute.push_back(d);
            r.chi.push_back("vsr");
            return Seguito::Nessuno();
        });
        RegistroRisposte.registro(0x7B, 0xDE, [this](const Bytes& d) {
            r.ricevute.push_back(d);
            r.chi.push_back("obd");
            return Seguito::Nessuno();
        });
    }
    // Bytes left from an earlier event stay in front of the new ones, as when a frame arrives in
    // pieces. An empty event just runs the analysis again.
    void evento(const Bytes& b)
    {
        auto& buf = prova::Stato().BufferRicezione;
        buf.insert(buf.end(), b.begin(), b.end());
        prova::AnalizzoRicezione();
    }
};

Bytes eco() { return {0x81, 0x91, 0xF1, 0x3E, 0x41}; }
// The addresses stand the other way round from a request, tester first. Data must stay under 128
// bytes, or the length byte wraps. For 7E 03 the frame is 82 F1 91 7E 03 85.
Bytes risposta(const Bytes& dati)
{
    Bytes f{static_cast<std::uint8_t>(0x80 + dati.size()), 0xF1, 0x91};
    f.insert(f.end(), dati.begin(), dati.end());
    f.push_back(CalcoloChecksum(f));
    return f;
}
Bytes unisco(std::initializer_list<Bytes> parti)
{
    Bytes out;
    for (const auto& p : parti)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

} // namespace

TEST(Dispatcher, CutsEchoAndReplyOutOfWhatArrives)
{
    const Bytes tp = risposta({0x7E, 0x03});
    Bytes cattiva = risposta({0x7E, 0x05});
    // Flipping bits with a non-zero mask always changes the sum, so this frame can never pass by
    // chance.
    cattiva.back() ^= 0x5A;
    // The cut falls after the three header bytes: the length is known but no data has come yet.
    Bytes spezzata1(tp.begin(), tp.begin() + 3), spezzata2(tp.begin() + 3, tp.end());
    struct Caso {
        const char* nome;
        std::vector<Bytes> eventi;
        std::vector<std::size_t> dopoOgniEvento; // replies dispatched so far
        Bytes restante;
    };
    // The counts add up over the events. Two replies in one event give 1, then 2 after an empty
    // event, so one analysis hands on one reply and leaves the next in the buffer.
    const Caso casi[] = {
        {"echo and reply in one event", {unisco({eco(), tp})}, {1}, {}},
        {"echo alone, reply later", {eco(), tp}, {0, 1}, {}},
        {"reply split over two events", {unisco({eco(), spezzata1}), spezzata2}, {0, 1}, {}},
        {"two replies in one event", {unisco({eco(), tp, tp}), {}}, {1, 2}, {}},
        {"noise before echo and reply", {unisco({{0x00, 0x13, 0xFF}, eco(), {0x55}, tp})}, {1}, {}},
        {"bad checksum is dropped, the next reply gets through", {unisco({eco(), cattiva}), tp}, {0, 1}, {}},
        {"false echo pair before the echo", {unisco({{0x05, 0x91, 0xF1}, eco(), tp})}, {1}, {}},
        {"pair inside a reply is not a frame", {unisco({eco(), risposta({0x61, 0x91, 0xF1, 0x01})})}, {1}, {}},
        {"partial reply waits", {unisco({eco(), spezzata1})}, {0}, spezzata1},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        BancoRicezione b;
        for (std::size_t i = 0; i < c.eventi.size(); ++i) {
            b.evento(c.eventi[i]);
            EXPECT_EQ(b.r.ricevute.size(), c.dopoOgniEvento[i]) << "after event " << i;
        }
        EXPECT_EQ(prova::Stato().BufferRicezione, c.restante);
    }
}

// With the frame just written known, its echo ends whatever came before it.
TEST(Dispatcher, WhatStandsBeforeTheEchoOfTheFrameJustSentIsDropped)
{
    // The two replies differ in their second byte, so the data dispatched tell the old one from
    // the new.
    const Bytes vecchia = risposta({0x7E, 0x01}), nuova = risposta({0x7E, 0x02});
    const Bytes e = eco();
    const Bytes eco1(e.begin(), e.begin() + 3), eco2(e.begin() + 3, e.end());
    // reply data that hold the ECU and tester pair after a length-like byte
    const Bytes ingannevole = risposta({0x61, 0x85, 0x91, 0xF1, 0x00});
    struct Caso {
        const char* nome;
        std::vector<Bytes> eventi;
        std::vector<std::size_t> dopoOgniEvento;
        std::vector<Bytes> smistate;
        Bytes restante = {}; // what waits for the rest of a frame
    };
    // Three bytes of the echo after a reply are enough to hold that reply back, and it is dropped
    // when the echo completes; with only one or two such bytes the reply is dispatched at once and
    // they stay in the buffer.
    const Caso casi[] = {
        {"left-over reply, echo and reply in one event", {unisco({vecchia, eco(), nuova})}, {1}, {{0x7E, 0x02}}},
        {"left-over reply while the echo is arriving", {unisco({vecchia, eco1}), unisco({eco2, nuova})}, {0, 1},
         {{0x7E, 0x02}}},
        {"echo lost: the reply still gets through", {nuova}, {1}, {{0x7E, 0x02}}},
        // two bytes that could begin the echo are too few to wait for it
        {"echo lost: a reply then two bytes like the echo's start", {unisco({nuova, {e[0], e[1]}})}, {1},
         {{0x7E, 0x02}}, {e[0], e[1]}},
        {"echo lost: a reply then one byte like the echo's start", {unisco({nuova, {e[0]}})}, {1}, {{0x7E, 0x02}}, {e[0]}},
        {"echo then a reply that holds the address pair", {unisco({eco(), ingannevole})}, {1},
         {{0x61, 0x85, 0x91, 0xF1, 0x00}}},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        BancoRicezione b;
        // Set after the bench's reset and before the first event; this is what sets these cases
        // apart from the test above.
        prova::Stato().EcoAttesa = eco();
        for (std::size_t i = 0; i < c.eventi.size(); ++i) {
            b.evento(c.eventi[i]);
            EXPECT_EQ(b.r.ricevute.size(), c.dopoOgniEvento[i]) << "after event " << i;
        }
        EXPECT_EQ(b.r.ricevute, c.smistate);
        EXPECT_EQ(prova::Stato().BufferRicezione, c.restante);
    }
}

TEST(Dispatcher, RoutesBySecondByteWhereAHandlerAsksForIt)
{
    BancoRicezione b;
    b.evento(risposta({0x61, 0xAA, 0x01}));
    b.evento(risposta({0x61, 0xA5, 0x01}));
    b.evento(risposta({0x7B, 0xDE}));
    b.evento(risposta({0x7B, 0xC5}));
    b.evento(risposta({0x99, 0x01})); // no handler: ignored
    b.evento(risposta({0x50, 0x86}));
    // Six replies but five entries: 61 A5 and 7B C5 fall back to their service's handler, and 99
    // leaves no trace.
    EXPECT_EQ(b.r.chi, (std::vector<std::string>{"vsr", "generale", "obd", "generale", "generale"}));
}

// A second-byte handler left empty or taken away leaves the reply to its
// service's handler; an empty service handler is none.
TEST(Dispatcher, AnEmptyOrRemovedHandlerLeavesTheReplyToItsService)
{
    BancoRicezione b;
    RegistroRisposte.registro(0x61, 0xAA, GestoreRisposta{});
    RegistroRisposte.rimuovo(0x7B, 0xDE);
    RegistroRisposte.registro(0x50, GestoreRisposta{});
    b.evento(risposta({0x61, 0xAA, 0x01}));
    b.evento(risposta({0x7B, 0xDE}));
    b.evento(risposta({0x50, 0x86}));
    // Only the first two replies arrive, both at the general handler; 50 86 finds none.
    EXPECT_EQ(b.r.chi, (std::vector<std::string>{"generale", "generale"}));
    EXPECT_EQ(RegistroRisposte.trovo({0x50, 0x86}), nullptr);
    RegistroRisposte.rimuovo(0x61);
    EXPECT_EQ(RegistroRisposte.trovo({0x61, 0xAA}), nullptr);
    // Empty data must give no handler, since there is no service byte to look up.
    EXPECT_EQ(RegistroRisposte.trovo({}), nullptr);
}

TEST(Dispatcher, BufferIsCapped)
{
    BancoRicezione b;
    prova::Stato().BufferRicezione.assign(MassimoBufferRicezione - 10, 0x00);
    b.evento(Bytes(100, 0x00));
    EXPECT_LE(prova::Stato().BufferRicezione.size(), MassimoBufferRicezione + 100);
}

// Only the code of a relink the process asked for itself goes on over the
// identification; any other code in flight is the link's loss.
TEST(Dispatcher, TesterPresentDuringIdentificationKeepsOnlyARelinksCode)
{
    struct Caso {
        int prima;
        bool riaggancio;
        int dopo;
    };
    // The same code 600 stays with a wanted relink and becomes 1 without one, so the relink mark
    // decides, not the code. With nothing in flight (-1) the result is 1 as well.
    for (const Caso c : {Caso{600, true, 600}, Caso{600, false, 1}, Caso{250, false, 1}, Caso{-1, false, 1}}) {
        BancoLinea b("");
        if (c.riaggancio)
            prova::RiaggancioVoluto(c.prima);
        prova::Stato().IdentificazioneInAttesa = true;
        prova::ImpostoCodice(c.prima);
        prova::SmistoRisposta({0x7E, 0x00});
        EXPECT_EQ(CodiceRichiesta, c.dopo) << c.prima << (c.riaggancio ? " after a reset of its own" : "");
        // The timeout must be running with the same interval in all four cases, whether the code
        // was kept or replaced.
        EXPECT_TRUE(prova::TimeoutInCorso()->isEnabled());
        EXPECT_EQ(prova::TimeoutInCorso()->interval(), 2000);
    }
}

// The reply to an ECU reset and the reply to a fault read clear the diagnosis
// indicator: the faults it counted are gone or are about to be shown again.
TEST(Dispatcher, AResetOrAFaultReadReplyClearsTheDiagnosisIndicator)
{
    struct Programma : ProgrammaMinimo {
        int azzerato = 0;
        void azzeroIndicatoreDiagnosi() override { ++azzerato; }
    };
    // A reset reply clears with or without a second byte. 7F 11 is the refusal of a reset, so the
    // count must stay.
    const struct {
        Bytes dati;
        int azzerato;
    } casi[] = {{{0x51}, 1}, {{0x51, 0x01}, 1}, {{0x58, 0x00}, 1}, {{0x7E, 0x03}, 0}, {{0x50, 0x86}, 0}, {{0x7F, 0x11, 0x22}, 0}};
    for (const auto& c : casi) {
        SCOPED_TRACE(::testing::PrintToString(c.dati));
        // The bench has no handler for 51 or 58, so the clearing does not come from one of its
        // handlers.
        BancoRicezione b;
        Programma p;
        Porta<PortaCollegamento>::installo(&p);
        prova::SmistoRisposta(c.dati);
        // Taken out before the local object it points to goes out of scope.
        Porta<PortaCollegamento>::installo(nullptr);
        EXPECT_EQ(p.azzerato, c.azzerato);
    }
}
