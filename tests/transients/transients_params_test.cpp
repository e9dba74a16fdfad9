// The transients page's builders, read list, change check, memorised
// conditions and map-image records, without widgets.
#include "pages/transients/transients_params.h"
#include "link/core/prova.h"

#include "ident/configuration.h"
#include "ident/identification.h"
#include "link/scheduler.h"
#include "mapfiles/map_image.h"
#include "params/builders.h"
#include "params/records.h"
#include "platform/files.h"
#include "shell/editions.h"
#include "shell/menu_state.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <random>

namespace gasecu {
namespace {

// These tests set values straight into the shared parameter image, call one function of the
// transients page and read what comes out: block bytes, queued requests, an item index or map
// records. The image, the ECU identity, the edition flags and the request lists are globals, so
// the fixture brings them to a known state before a test, and loops over cases do so again where
// one case could colour the next. A parameter keeps several copies of its value, and much of the
// checking is about which copy a call takes or fills.
class ParametriTransitori : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The link is raised after its state has been reset, so the reset cannot undo it. QKS,
        // software 9 and flag 1 give the longest read and write lists, so a test that needs a
        // shorter one calls ecu() itself.
        AzzeroStatoCollegamento();
        azzero();
        prova::Stato().CollegamentoAttivo = true;
        ecu("QKS", 9, 1);
        AzzeroEdizione();
        ModoFile = false;
        StatoMenu = {};
    }
    void TearDown() override
    {
        // The globals outlive the fixture object, so the identity and edition set by the last case
        // would otherwise reach whatever test runs next in the same process.
        AzzeroStatoCollegamento();
        ConfigurazioneCentralina = {};
        IdentificazioneCentralina = {};
        AzzeroEdizione();
    }
    // Sets together the three values that the lists and checks branch on: type, software version
    // and variator flag. The flag is 1 with a variator and 0 without.
    static void ecu(const char* tipo, int versione, int sparkAdv)
    {
        ConfigurazioneCentralina.TipoCentralina = QString::fromLatin1(tipo);
        ConfigurazioneCentralina.SparkAdv = std::int16_t(sparkAdv);
        IdentificazioneCentralina.VersioneSoftware = versione;
    }
    // Values zeroed, descriptors as the start-up gives them.
    static void azzero()
    {
        AzzeroValoriParametri();
        AzzeroDescrittoriParametri();
    }
    static std::vector<Bytes> coda()
    {
        // The list has no length to ask for: an entry whose Codice is -1 ends it. The messages are
        // copied out, so they can still be compared after the list is reset or filled again.
        std::vector<Bytes> v;
        for (std::size_t i = 0; VoceInLista(Lista::Scrittura, i).Codice != -1; ++i)
            v.push_back(VoceInLista(Lista::Scrittura, i).Messaggio);
        return v;
    }
    static std::vector<Bytes> lista()
    {
        std::vector<Bytes> v;
        for (std::size_t i = 0; VoceInLista(Lista::Lettura, i).Codice != -1; ++i)
            v.push_back(VoceInLista(Lista::Lettura, i).Messaggio);
        return v;
    }
    // A reference to the global image, not a copy: what a test writes here is what the builders
    // read, and it stays until azzero().
    ImmagineParametriT& im = ImmagineParametri;
    // Maps a C9 field number to its place in the array, two further on: field 1 is C9[3 - 0]
    // counted as f + 2 = 3, field 9 is C9[11] and field 10 is C9[12]. Some tests index C9
    // directly, so the two forms can mean the same cell.
    Parametro& c9(int f) { return im.C9[f + 2]; }
};

TEST_F(ParametriTransitori, BuilderBytesAsTheEcuTakesThem)
{
    // The first two letters of nome are also the key to the block length table below, so a new
    // case has to begin with its block id.
    struct Caso {
        const char* nome;
        std::function<void()> imposto;
        std::function<Bytes()> dati;
        std::size_t offset; // in the data after the local id
        Bytes attesi;
    };
    // Words go out low byte first. 12.4 s / 0.2 = 62 = 0x003E, and the missing time -1 becomes -5
    // = 0xFFFB. The leaning percentage maps -100..100 to 0..2048: (12.5 + 100) * 10.24 = 1152 =
    // 0x0480. Temperatures do not follow one straight line: -40 to 20 C takes 60 counts, 20 to 125
    // C takes 90. In D1 the fourth field is set to 77 and still goes out as zeros. A B5 row is a
    // sub-id, 0x60 plus the row, then 16 words, so cell 15 starts at 1 + 2 * 15 = 31.
    const std::vector<Caso> casi{
        {"C9 12.4 s in 0.2 s steps", [&] { c9(3).Valore = 12.4; }, [] { return DatiBloccoC9(false); }, 4, {0x3E, 0x00}},
        {"C9 2.0 s", [&] { c9(3).Valore = 2.0; }, [] { return DatiBloccoC9(false); }, 4, {0x0A, 0x00}},
        {"C9 correction -450", [&] { c9(9).Valore = -450; }, [] { return DatiBloccoC9(false); }, 14, {0x3E, 0xFE}},
        {"C9 one-byte fields", [&] { c9(5).Valore = 7; c9(6).Valore = 50; }, [] { return DatiBloccoC9(false); }, 8, {7, 50}},
        {"C9 missing time -1", [&] { c9(3).Valore = -1; }, [] { return DatiBloccoC9(false); }, 4, {0xFB, 0xFF}},
        {"D7 leaning 12.5 %", [&] { im.D7[0].Valore = 12.5; }, [] { return DatiBloccoD7(false); }, 0, {0x80, 0x04}},
        {"D7 leaning -100 %", [&] { im.D7[0].Valore = -100; }, [] { return DatiBloccoD7(false); }, 0, {0x00, 0x00}},
        {"D7 leaning 100 %", [&] { im.D7[0].Valore = 100; }, [] { return DatiBloccoD7(false); }, 0, {0x00, 0x08}},
        {"D7 20 C", [&] { im.D7[1].Valore = 20; }, [] { return DatiBloccoD7(false); }, 2, {0x24, 0x02}},
        {"D7 -40 C", [&] { im.D7[2].Valore = -40; }, [] { return DatiBloccoD7(false); }, 4, {0xE8, 0x01}},
        {"D7 125 C", [&] { im.D7[2].Valore = 125; }, [] { return DatiBloccoD7(false); }, 4, {0x7E, 0x02}},
        {"D7 tip in 30 %", [&] { im.D7[3].Valore = -300; im.D7[4].Valore = 300; }, [] { return DatiBloccoD7(false); }, 6,
         {0xD4, 0xFE, 0x2C, 0x01}},
        {"D8 30 % and followed tip-in", [&] { im.D8[0].Valore = -300; im.D7[3].Valore = -200; },
         [] { return DatiBloccoD8(false); }, 0, {0xD4, 0xFE}},
        {"D8 fields 9 and 10 from D7", [&] { im.D7[3].Valore = -200; im.D7[4].Valore = 300; },
         [] { return DatiBloccoD8(false); }, 15, {0x38, 0xFF, 0x2C, 0x01}},
        {"D8 type and end speed", [&] { im.D8[6].Valore = 1; im.D8[7].Valore = 8000; }, [] { return DatiBloccoD8(false); },
         12, {0x01, 0x40, 0x1F}},
        {"D1 fields with zeros", [&] { im.D1[0].Valore = 5; im.D1[1].Valore = 1500; im.D1[2].Valore = 400; im.D1[3].Valore = 77; im.D1[4].Valore = 3; },
         [] { return DatiBloccoD1(false); }, 0, {5, 0xDC, 0x05, 0x90, 0x01, 0, 0, 3, 0, 0, 0, 0, 0, 0}},
        {"D2 last pressure point", [&] { im.D2[23].Valore = 1000; }, [] { return DatiBloccoD2(false); }, 46, {0xE8, 0x03}},
        {"B5 row 2 sub-id and cell 15", [&] { im.MappaAnticipo[2][15].Valore = 90; }, [] { return DatiRigaAnticipi(false, 2); },
         0, {0x62}},
        {"B5 row 2 cell 15", [&] { im.MappaAnticipo[2][15].Valore = 90; }, [] { return DatiRigaAnticipi(false, 2); }, 31,
         {90, 0}},
    };
    // Data lengths without service and local id. The D2 figure is 24 words, and the B5 figure is
    // one sub-id byte plus 16 words.
    const std::map<std::string, std::size_t> lunghezze{{"C9", 18}, {"D7", 11}, {"D8", 19}, {"D1", 14}, {"D2", 48}, {"B5", 33}};
    for (const auto& k : casi) {
        SCOPED_TRACE(k.nome);
        // Zeroing comes before the case sets its values, so a field left by the case before cannot
        // fill the bytes under test.
        azzero();
        k.imposto();
        const Bytes d = k.dati();
        EXPECT_EQ(d.size(), lunghezze.at(std::string(k.nome, 2)));
        // Stops the test before the iterators below could run past the end of a block that came
        // out too short.
        ASSERT_GE(d.size(), k.offset + k.attesi.size());
        EXPECT_EQ(Bytes(d.begin() + long(k.offset), d.begin() + long(k.offset + k.attesi.size())), k.attesi);
    }
}

TEST_F(ParametriTransitori, BuildersTakeTheCopyAskedAndQueueNothingWhileTheLinkIsDown)
{
    // The two copies differ so the bytes tell which one was used: 900 = 0x0384 gives 84 03, while
    // the current 800 would give 20 03.
    c9(1).Valore = 800;
    c9(1).ValoreLetto = 900;
    PreparoScritturaTranRil(codicetr::Ripristino, Valori::Letti, 0, Invio::Avvio);
    const auto c = coda();
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(VoceInLista(Lista::Scrittura, 0).Codice, codicetr::Ripristino);
    EXPECT_EQ(VoceInLista(Lista::Scrittura, 0).Timeout, 2000);
    EXPECT_EQ(Bytes(c[0].begin(), c[0].begin() + 4), (Bytes{0x3B, 0xC9, 0x84, 0x03}));
    EXPECT_EQ(prova::RichiestaSingola().Messaggio, c[0]) << "the start hands entry 0 to the send timer";

    // The reset comes before the link goes down because the entry queued above would otherwise
    // still be found by the checks for an empty list and no pending request.
    AzzeroStatoCollegamento();
    prova::Stato().CollegamentoAttivo = false;
    PreparoScritturaTranRil(codicetr::Scrittura, Valori::Correnti, 0, Invio::Avvio);
    MandoParametriTransitorio(codicetr::Scrittura, Valori::Correnti, 0, Invio::Avvio);
    PreparoRigheB5Transitori(codicetr::Scrittura, Valori::Correnti, 0, 0, 7, Invio::Avvio);
    EXPECT_TRUE(VoceInLista(Lista::Scrittura, 0).Messaggio.empty());
    EXPECT_TRUE(prova::RichiestaSingola().Messaggio.empty());
    EXPECT_FALSE(PreparoRipristinoUscita());

    prova::Stato().CollegamentoAttivo = true;
    // The link is up again so that the call gets as far as placing its entry. The index
    // UltimaVoceListaRichieste is itself refused, not just those past it.
    EXPECT_THROW(PreparoScritturaTranRil(codicetr::Scrittura, Valori::Correnti, UltimaVoceListaRichieste, Invio::SoloCoda), std::out_of_range);
}

TEST_F(ParametriTransitori, ReadListByVersionAndVariator)
{
    struct Caso {
        const char* tipo;
        int versione, sparkAdv;
        std::size_t voci;
        // Index of the first entry with the second reading's code; the entry before it must still
        // have the first code, which pins the boundary from both sides.
        std::vector<int> secondaLettura; // first entries of code 303
    };
    // QKX with software 8 gives 6 first readings and 4 second ones, HLK with software 9 and no
    // variator 7 and 5, and QKS with the variator 16 and 14.
    for (const Caso& k : {Caso{"QKX", 8, 1, 10, {6}}, Caso{"HLK", 9, 0, 12, {7}}, Caso{"QKS", 9, 1, 30, {16}}}) {
        SCOPED_TRACE(k.voci);
        ecu(k.tipo, k.versione, k.sparkAdv);
        PreparoListaLetturaTransitori();
        const auto l = lista();
        ASSERT_EQ(l.size(), k.voci);
        EXPECT_EQ(IndiceLista(Lista::Lettura), 0);
        EXPECT_EQ(l[0], (Bytes{0x21, 0xB4}));
        EXPECT_EQ(l[5], (Bytes{0x21, 0xBA, 0x00}));
        EXPECT_EQ(l.back(), (Bytes{0x21, 0xDB}));
        EXPECT_EQ(VoceInLista(Lista::Lettura, k.secondaLettura[0] - 1).Codice, codicetr::Lettura);
        EXPECT_EQ(VoceInLista(Lista::Lettura, k.secondaLettura[0]).Codice, codicetr::SecondaLettura);
        for (std::size_t i = 0; i < l.size(); ++i)
            EXPECT_EQ(VoceInLista(Lista::Lettura, i).Timeout, 2000);
    }
    // These two lines read the list left by the last case of the loop, QKS, so that case has to
    // stay last. Entry 15 is advance row 7, sub-id 0x67, just before the second reading starts at
    // 16.
    EXPECT_EQ(lista()[15], (Bytes{0x21, 0xB5, 0x67}));
    EXPECT_EQ(lista()[26], (Bytes{0x21, 0xD8}));
}

TEST_F(ParametriTransitori, WriteBackQueuesTheValuesReadAndStartsWithTheLastEntry)
{
    struct Caso {
        const char* tipo;
        int versione, sparkAdv;
        std::vector<std::uint8_t> lid;
    };
    // Software 9 adds D1 and D2, and the variator adds eight B5 rows, 4 + 2 + 8 = 14. DJX has the
    // same version and flag as QKS yet gets the short list, so the type counts by itself.
    for (const Caso& k : {Caso{"QKX", 8, 1, {0xD8, 0xD7, 0xC9, 0xDB}}, Caso{"HLK", 9, 0, {0xD8, 0xD7, 0xC9, 0xDB, 0xD1, 0xD2}},
                          Caso{"QKS", 9, 1, {0xD8, 0xD7, 0xC9, 0xDB, 0xD1, 0xD2, 0xB5, 0xB5, 0xB5, 0xB5, 0xB5, 0xB5, 0xB5, 0xB5}},
                          Caso{"DJX", 9, 1, {0xD8, 0xD7, 0xC9, 0xDB}}}) {
        SCOPED_TRACE(k.tipo);
        // Entries of a longer earlier case must not remain in the queue, since coda() reads on to
        // the end mark.
        AzzeroStatoCollegamento();
        prova::Stato().CollegamentoAttivo = true;
        ecu(k.tipo, k.versione, k.sparkAdv);
        // Current and read values are kept apart on purpose: -200 = 0xFF38 shows as 38 FF, so the
        // bytes prove the write-back takes the value read and not the 100.
        im.D8[0].Valore = 100;
        im.D8[0].ValoreLetto = -200;
        ASSERT_TRUE(PreparoRipristinoUscita());
        const auto c = coda();
        ASSERT_EQ(c.size(), k.lid.size());
        for (std::size_t i = 0; i < c.size(); ++i) {
            EXPECT_EQ(c[i][1], k.lid[i]);
            EXPECT_EQ(VoceInLista(Lista::Scrittura, i).Codice, codicetr::Ripristino);
        }
        EXPECT_EQ(Bytes(c[0].begin() + 2, c[0].begin() + 4), (Bytes{0x38, 0xFF})) << "values as read";
        EXPECT_EQ(prova::RichiestaSingola().Messaggio, c[0]);
        // With 14 entries the advance rows take positions 6 to 13, so the last is row 7. Its
        // sub-id is the third byte, after service and local id.
        if (k.lid.size() == 14) {
            EXPECT_EQ(c[13][2], 0x67);
        }
    }
}

TEST_F(ParametriTransitori, ChangeCheckFollowsTypeVersionAndVariatorFlag)
{
    // flag is the value given to D1[4]. In the cases below its bit 0 opens map row 0 to the check,
    // and with bit 1 clear a change in row 1 or on the MAP axis goes unseen.
    struct Caso {
        const char* nome;
        const char* tipo;
        int versione, sparkAdv, flag;
        bool rvm;
        std::function<void(ImmagineParametriT&)> cambio;
        bool cambiato;
    };
    // Most pairs change the same field under two conditions, so a gate is seen both shut and open.
    // The D1 fields from the second on need software 9 but no variator, the map needs the
    // variator, and D8 field 7 counts in RVM alone. The first D1 field and the DB flag byte are
    // not compared even when they differ.
    const std::vector<Caso> casi{
        {"nothing", "QKS", 9, 1, 3, false, [](auto&) {}, false},
        {"D8 field 7 outside RVM", "QKS", 9, 1, 3, false, [](auto& m) { m.D8[6].Valore = 1; }, false},
        {"D8 field 7 in RVM", "QKS", 9, 1, 3, true, [](auto& m) { m.D8[6].Valore = 1; }, true},
        {"DB enable", "QKS", 9, 1, 3, false, [](auto& m) { m.TempAriaOL.Valore = 1; }, true},
        {"DB flag byte alone", "QKS", 9, 1, 3, false, [](auto& m) { m.FlagOL.Valore = 9; m.FlagOL.ValoreLetto = 0; }, false},
        {"C9 field 10", "QKS", 9, 1, 3, false, [](auto& m) { m.C9[12].Valore = 4; }, true},
        {"D1 field 1", "QKS", 9, 1, 3, false, [](auto& m) { m.D1[0].Valore = 4; }, false},
        {"D1 field 2 on QKX v8", "QKX", 8, 1, 3, false, [](auto& m) { m.D1[1].Valore = 4; }, false},
        {"D1 field 2 on HLK v9", "HLK", 9, 0, 3, false, [](auto& m) { m.D1[1].Valore = 4; }, true},
        {"map row 0 without variator", "HLK", 9, 0, 3, false, [](auto& m) { m.MappaAnticipo[0][0].Valore = 4; }, false},
        {"map row 0, bit 0 clear", "QKS", 9, 1, 2, false, [](auto& m) { m.MappaAnticipo[0][0].Valore = 4; }, false},
        {"map row 0, bit 0 set", "QKS", 9, 1, 1, false, [](auto& m) { m.MappaAnticipo[0][0].Valore = 4; }, true},
        {"map row 1, bit 1 clear", "QKS", 9, 1, 1, false, [](auto& m) { m.MappaAnticipo[1][0].Valore = 4; }, false},
        {"map row 7, bits 0 and 1", "QKS", 9, 1, 3, false, [](auto& m) { m.MappaAnticipo[7][15].Valore = 4; }, true},
        {"MAP axis, bit 1 clear", "QKS", 9, 1, 1, false, [](auto& m) { m.D2[16].Valore = 4; }, false},
    };
    for (const auto& k : casi) {
        SCOPED_TRACE(k.nome);
        azzero();
        ecu(k.tipo, k.versione, k.sparkAdv);
        FlagEdizione.RVM = k.rvm;
        // Both copies get the flag, so setting it is not itself a change that the check could
        // report.
        im.D1[4].Valore = im.D1[4].ValoreLetto = k.flag;
        k.cambio(im);
        EXPECT_EQ(ControlloModificheTransitorio(), k.cambiato);
    }
}

TEST_F(ParametriTransitori, RestoreOfEveryTabQueuesFourteenEntries)
{
    // The memorised value differs from the current 3, so the queued bytes can later show that the
    // restore took place before the write was built.
    im.D7[0].ValoreMemorizzato = 12.5;
    im.D7[0].Valore = 3;
    c9(1).ValoreMemorizzato = 700;
    RipristinoValoriCondizione(schedatr::Tutte);
    EXPECT_EQ(im.D7[0].Valore, 12.5);
    EXPECT_EQ(c9(1).Valore, 700);
    ASSERT_TRUE(PreparoScrittureCondizione(schedatr::Tutte));
    const auto c = coda();
    // D7 leads here, whereas the write-back on leaving starts with D8. The entries also have the
    // write code and not the restore code, so the two lists are not interchangeable.
    const std::vector<std::uint8_t> attesi{0xD7, 0xC9, 0xD8, 0xDB, 0xD1, 0xD2, 0xB5, 0xB5, 0xB5, 0xB5, 0xB5, 0xB5, 0xB5, 0xB5};
    ASSERT_EQ(c.size(), attesi.size());
    for (std::size_t i = 0; i < c.size(); ++i) {
        EXPECT_EQ(c[i][1], attesi[i]);
        EXPECT_EQ(VoceInLista(Lista::Scrittura, i).Codice, codicetr::Scrittura);
    }
    // 0x0480 is the restored 12.5 %, not the 3 that was current before.
    EXPECT_EQ(Bytes(c[0].begin() + 2, c[0].begin() + 4), (Bytes{0x80, 0x04}));

    // A tab outside 0-4 and the advance tab on software 8 restore and write nothing.
    ecu("QKS", 8, 1);
    im.D1[1].ValoreMemorizzato = 1234;
    RipristinoValoriCondizione(schedatr::Anticipi);
    EXPECT_EQ(im.D1[1].Valore, 0);
    EXPECT_FALSE(PreparoScrittureCondizione(schedatr::Anticipi));
    EXPECT_FALSE(PreparoScrittureCondizione(5));
    // C9[3] is c9(1), whose memorised copy is still 700 from the restore above. Saving goes the
    // other way, from the current value to the memorised one, and an unknown tab must leave the
    // 700 alone.
    im.C9[3].Valore = 55;
    SalvoCondizione(5);
    EXPECT_EQ(im.C9[3].ValoreMemorizzato, 700);
    SalvoCondizione(schedatr::Ritorno);
    EXPECT_EQ(im.C9[3].ValoreMemorizzato, 55);
}

TEST_F(ParametriTransitori, ValueChecksFindTheFirstBadItem)
{
    struct Caso {
        const char* nome;
        std::function<void(ImmagineParametriT&)> imposto;
        std::function<int()> controllo;
        // The result is the item's position on its own tab, not its index in the image: C9[5] is
        // reported as 2 and D8[7] as 6. -1 means that no item is bad.
        int atteso;
    };
    // A base that passes every check used below. Zeroed values would not do: both cold thresholds
    // would be 0, and equal thresholds are refused.
    auto validi = [](ImmagineParametriT& m) {
        m.C9[3].Valore = 800;
        m.C9[4].Valore = 1000;
        m.C9[5].Valore = 10;
        m.C9[7].Valore = 3;
        m.C9[12].Valore = 10;
        m.D7[1].Valore = 10;
        m.D7[2].Valore = 40;
        m.D8[1].Valore = m.D8[3].Valore = 10;
        m.D8[7].Valore = 8000;
        for (auto& p : m.CurvaOL)
            p.Valore = 100;
        m.StrategiaOL.Valore = 1;
    };
    // Crossed thresholds are reported on the lower one's partner or itself as the tab orders them:
    // C9[3] above C9[4] gives 1, D7[2] equal to D7[1] also gives 1. Corrections stop at 900 either
    // way, so 910 and -901 fail. With D1[4] at 1 map row 0 is in use and row 3 is not, so the same
    // 91 is caught in one and passed over in the other.
    const std::vector<Caso> casi{
        {"return valid", [](auto&) {}, ControlloValoriRitorno, -1},
        {"missing time", [](auto& m) { m.C9[5].Valore = -1; }, ControlloValoriRitorno, 2},
        {"thresholds crossed", [](auto& m) { m.C9[3].Valore = 1200; }, ControlloValoriRitorno, 1},
        {"correction past 900", [](auto& m) { m.C9[11].Valore = 910; }, ControlloValoriRitorno, 8},
        {"cold valid", [](auto&) {}, ControlloValoriFreddo, -1},
        {"cold thresholds equal", [](auto& m) { m.D7[2].Valore = 10; }, ControlloValoriFreddo, 1},
        {"tip out", [](auto& m) { m.D7[4].Valore = -901; }, ControlloValoriFreddo, 4},
        {"transients valid", [](auto&) {}, ControlloValoriTransitori, -1},
        {"transients field 8", [](auto& m) { m.D8[7].Valore = 50; }, ControlloValoriTransitori, 6},
        {"open loop cell", [](auto& m) { m.CurvaOL[4].Valore = -1; }, ControlloValoriOL, 4},
        {"open loop off skips the curve", [](auto& m) { m.CurvaOL[4].Valore = -1; m.StrategiaOL.Valore = 0; }, ControlloValoriOL, -1},
        {"advance map row beyond the axis rows", [](auto& m) { m.D1[4].Valore = 1; m.MappaAnticipo[3][0].Valore = 91; },
         [] { return ControlloValoriAnticipi(true, true, true); }, -1},
        {"advance map row 0", [](auto& m) { m.D1[4].Valore = 1; m.MappaAnticipo[0][3].Valore = 91; },
         [] { return ControlloValoriAnticipi(true, true, true); }, 4},
    };
    for (const auto& k : casi) {
        SCOPED_TRACE(k.nome);
        azzero();
        // The valid base goes in after the zeroing and before the case's own change, which would
        // be overwritten in any other order.
        validi(im);
        k.imposto(im);
        EXPECT_EQ(k.controllo(), k.atteso);
    }
}

// Adds a map image file in a temporary folder. Tests fill parole, write it out with creo(), and
// then load, save or read back single records, which are numbered from 1.
class ImmagineMappaTransitori : public ParametriTransitori {
protected:
    void SetUp() override
    {
        // The framework calls the most derived SetUp alone, so the link, identity and zeroed image
        // of the base have to be asked for here.
        ParametriTransitori::SetUp();
        ASSERT_TRUE(dir.isValid());
        file = std::filesystem::path(dir.path().toStdString()) / "OWLMAPPA.TMP";
        parole.assign(4000, 0);
    }
    // The cast wraps a negative value into its 16-bit pattern, and the loader gives it back
    // signed: -455 is stored as 65081 and read as -455.
    void scrivo(int record, int valore) { parole[std::size_t(record - 1)] = std::uint16_t(valore); }
    void creo() { ASSERT_TRUE(writeFileWhole(file, CreoImmagineMappa(parole))); }
    // A record takes 8 bytes and its text the first 6, so record 225 starts at byte 224 * 8 =
    // 1792. sei must be exactly six characters, or the records after it would shift. The file must
    // already exist.
    void testo(int record, const char* sei)
    {
        QByteArray d = *LeggoFileImmagineMappa(file);
        d.replace(qsizetype(record - 1) * 8, 6, QByteArray(sei));
        ASSERT_TRUE(writeFileWhole(file, d));
    }
    // The fallback lies outside the 16-bit range, so an unreadable record cannot pass for an
    // expected value.
    double record(int n) { return LeggoRecordMappa(file, n).value_or(-99999); }
    QByteArray testoRecord(int n) { return LeggoFileImmagineMappa(file)->mid(qsizetype(n - 1) * 8, 6); }

    QTemporaryDir dir;
    std::filesystem::path file;
    std::vector<std::uint16_t> parole;
};

TEST_F(ImmagineMappaTransitori, RecordsLoadIntoEveryCopyAndSaveBack)
{
    // A stored 0 in record 184 loads as 8000. 1100 / 10.24 - 100 = 7.4 shows as 7 %, 1024 is 100 %
    // of the open loop curve, and 25 steps of 0.2 s make 5.0 s.
    scrivo(184, 0);
    scrivo(190, 15);
    scrivo(320, 1100);
    scrivo(321, 600);
    scrivo(417, 1024);
    scrivo(227, 25);
    scrivo(187, 2);
    scrivo(180, std::uint16_t(-455));
    creo();
    ASSERT_TRUE(LeggoParametriTranRilDaFile(file));
    EXPECT_EQ(im.D8[7].Valore, 8000);
    EXPECT_EQ(im.FlagOL.Valore, 7);
    EXPECT_EQ(im.StrategiaOL.Valore, 1);
    EXPECT_EQ(im.TempAriaOL.Valore, 1);
    EXPECT_EQ(im.D7[0].Valore, 7);
    EXPECT_EQ(im.D7[1].Valore, 79);
    EXPECT_EQ(im.CurvaOL[0].Valore, 100);
    EXPECT_EQ(c9(3).Valore, 5.0);
    EXPECT_EQ(im.D8[6].Valore, 0);
    EXPECT_EQ(c9(9).Valore, -455);
    for (const Parametro* p : {&im.D8[7], &im.D7[0], &c9(3), &im.CurvaOL[0]}) {
        EXPECT_EQ(p->ValoreLetto, p->Valore);
        EXPECT_EQ(p->ValoreCopia, p->Valore);
        EXPECT_EQ(p->ValoreMemorizzato, p->Valore);
    }
    // Loading fills the read copy along with the current one, so a fresh load does not count as a
    // change.
    EXPECT_FALSE(ControlloModificheTransitorio());

    im.CurvaOL[1].Valore = 60;
    im.CurvaOL[2].Valore = -1;
    c9(3).Valore = -1;
    im.D8[6].Valore = 1; // not saved outside RVM
    ecu("QKS", 8, 1);    // no advance records saved
    im.D1[1].Valore = 1500;
    QString errore;
    ASSERT_TRUE(SalvoParametriTranRilSuFile(file, &errore)) << errore.toStdString();
    // Record 184 held 0 and is saved as the 8000 shown for it, although nobody edited it. Edited
    // cells are converted back: 60 % * 10.24 = 614, the missing mark -1 becomes -10 in the curve
    // and -5 in a time.
    EXPECT_EQ(testoRecord(184), "008000");
    EXPECT_EQ(record(190), 7);
    EXPECT_EQ(record(320), 1100) << "unedited: as it was, not through its rounding to 7 %";
    EXPECT_EQ(record(321), 600);
    EXPECT_EQ(record(418), 614);
    EXPECT_EQ(testoRecord(419), "-00010");
    EXPECT_EQ(record(227), -5);
    EXPECT_EQ(record(187), 2);
    EXPECT_EQ(record(3399), 0);
    // A successful save brings the read copy up to the saved value and raises the flag for maps
    // still to be saved.
    EXPECT_EQ(im.CurvaOL[1].ValoreLetto, 60);
    EXPECT_NE(im.D1[1].ValoreLetto, 1500) << "a record not written keeps its copies";
    EXPECT_TRUE(StatoMenu.MappeDaSalvare);
}

// Loaded and saved with nothing edited, the transients records come back as
// they were, the percentages and temperatures shown rounded too.
TEST_F(ImmagineMappaTransitori, UneditedRecordsComeBackAsTheyWere)
{
    // Records 184 and 190 are not in the list because they do not come back unchanged: 0 returns
    // as 8000 in one, 15 as 7 in the other.
    std::vector<int> records{320, 321, 322, 318, 319, 317, 191, 225, 226, 227, 330, 331, 179, 178, 177, 180, 181,
                             188, 189, 185, 186, 372, 250};
    for (int p = 0; p < 16; ++p)
        records.push_back(417 + p);
    // The fixed seed repeats the same words on each run, so a failing case number can be
    // reproduced.
    std::mt19937 caso(0xD7);
    std::uniform_int_distribution<int> parola(-32768, 32767);
    for (int k = 0; k < 30; ++k) {
        std::map<int, int> valori;
        // The first three rounds use 0, -1 and 32767 for all records, the other 27 random words
        // over the whole signed range.
        for (int r : records)
            valori[r] = k < 3 ? std::array{0, -1, 32767}[std::size_t(k)] : parola(caso);
        for (const auto& [r, v] : valori)
            scrivo(r, v);
        creo();
        ASSERT_TRUE(LeggoParametriTranRilDaFile(file));
        QString errore;
        ASSERT_TRUE(SalvoParametriTranRilSuFile(file, &errore)) << errore.toStdString();
        for (const auto& [r, v] : valori)
            EXPECT_EQ(record(r), v) << "record " << r << ", case " << k;
    }
}

TEST_F(ImmagineMappaTransitori, NotNumericTextsAndShortOrMissingFiles)
{
    // Six blanks are not a number, and the fallback depends on the field: -1 for times and curve
    // cells, 0 for the leaning percentage, -40 for the temperature, 8000 for the last D8 field.
    creo();
    for (int r : {225, 227, 417, 320, 321, 184, 188})
        testo(r, "      ");
    ASSERT_TRUE(LeggoParametriTranRilDaFile(file));
    EXPECT_EQ(c9(1).Valore, -1);
    EXPECT_EQ(c9(3).Valore, -1);
    EXPECT_EQ(im.CurvaOL[0].Valore, -1);
    EXPECT_EQ(im.D7[0].Valore, 0);
    EXPECT_EQ(im.D7[1].Valore, -40);
    EXPECT_EQ(im.D8[7].Valore, 8000);
    EXPECT_EQ(im.D8[0].Valore, 0);

    // A missing file changes nothing; a short one loads what it holds.
    im.D8[0].Valore = 123;
    EXPECT_FALSE(LeggoParametriTranRilDaFile(file.parent_path() / "NONE.TMP"));
    EXPECT_EQ(im.D8[0].Valore, 123);
    // 500 records include 188 but end well before the advance map. The load returns false and
    // still takes 300 from record 188, so false does not mean that the image is untouched.
    parole.assign(500, 0);
    scrivo(188, 300);
    creo();
    im.MappaAnticipo[7][15].Valore = 42;
    EXPECT_FALSE(LeggoParametriTranRilDaFile(file));
    EXPECT_EQ(im.D8[0].Valore, 300);
    EXPECT_EQ(im.MappaAnticipo[7][15].Valore, 42);

    // Saving into a file without the advance records fails whole and keeps the copies.
    im.D8[0].Valore = 400;
    QString errore;
    EXPECT_FALSE(SalvoParametriTranRilSuFile(file, &errore));
    EXPECT_FALSE(errore.isEmpty());
    EXPECT_EQ(record(188), 300) << "nothing of a failed save reaches the file";
    // The read copy stays at 300 beside the current 400, so the edit still counts as unsaved after
    // the failure.
    EXPECT_EQ(im.D8[0].ValoreLetto, 300);
    EXPECT_FALSE(StatoMenu.MappeDaSalvare);
}

} // namespace
} // namespace gasecu
