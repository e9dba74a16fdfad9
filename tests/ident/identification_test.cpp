/*
 * Follows an identification reply from raw bytes to what the program makes of it: the decoded
 * fields, the ECU's acceptance and settings, the diagnosis indicator and the connection text.
 * Replies come from the simulator's models, are patched or cut, and go straight to the decoder or
 * its handler instead of over a link. CaricoDatiTipoCentralina takes no arguments: it works from
 * the global IdentificazioneCentralina and fills ConfigurazioneCentralina, so a decode must come
 * before it. Tests that touch these globals build a BancoCollegamento first and set their own
 * values after it.
 */
#include "link_bench.h"

#include "link/core/prova.h"
#include "shell/language.h"

using namespace gasecu;
using namespace gasecu::test;

namespace {

// Builds the QKS model's reply, writes each patch over it and cuts it to lunghezza. Positions
// count from 1, so {3, "RX427002"} lands in r[2] to r[9]. A patch has to fit inside the full
// reply, as std::copy does not lengthen it.
Bytes Risposta(std::size_t lunghezza, const std::vector<std::pair<int, Bytes>>& campi)
{
    sim::EcuModel m = *sim::FindEcuModel("QKS");
    Bytes r = sim::IdentificationReply(m);
    for (const auto& [pos, b] : campi)
        std::copy(b.begin(), b.end(), r.begin() + pos - 1);
    // The cut comes last, so the patches are always written into the full reply, however short the
    // result is to be.
    r.resize(lunghezza);
    return r;
}
// Leaves out the closing zero, so a patch touches only as many bytes as the text has characters:
// two spaces at 11 change bytes 11 and 12 alone.
Bytes Testo(const char* t) { return Bytes(t, t + std::strlen(t)); }

} // namespace

TEST(Identification, DecodesTheReplyFieldsByLengthAndContent)
{
    struct Caso {
        const char* nome;
        Bytes risposta;
        std::function<void(const IdentificazioneCentralinaT&)> verifica;
    };
    // The code's suffix is joined with a dash only when it is not blank. The second date holds the
    // year high byte first, then month and day: 07 DB 05 0C is 2011, 5, 12 and reads 12/05/2011,
    // while a day of 0 gives no date. The loader code is patched with < and > on either side, at
    // bytes 14 and 26, so reading one byte too far either way would show.
    const Caso casi[] = {
        {"code without suffix", Risposta(100, {{3, Testo("RX427002")}, {11, Testo("  ")}}),
         [](auto& id) { EXPECT_EQ(id.CodiceCentralina.trimmed(), "RX427002"); }},
        {"code with suffix", Risposta(100, {{3, Testo("RX427002")}, {11, Testo("01")}}),
         [](auto& id) { EXPECT_EQ(id.CodiceCentralina.trimmed(), "RX427002-01"); }},
        {"817001 becomes 817000", Risposta(100, {{3, Testo("AB817001")}}),
         [](auto& id) { EXPECT_EQ(id.CodiceCentralina.trimmed(), "AB817000"); }},
        {"software all FF", Risposta(100, {{27, Bytes(11, 0xFF)}}),
         [](auto& id) {
             // Eleven FF bytes become eleven spaces: the field is blanked but keeps its width, and
             // no version can be read from it.
             EXPECT_EQ(id.CodiceSoftware, QString(11, ' '));
             EXPECT_EQ(id.VersioneSoftware, 0);
         }},
        {"software version", Risposta(100, {{27, Testo("QKS01012001")}}),
         [](auto& id) { EXPECT_EQ(id.VersioneSoftware, 12); }},
        {"id FF FF empty, 01 00 is 256", Risposta(100, {{38, {0xFF, 0xFF}}, {46, {0x01, 0x00}}}),
         [](auto& id) {
             // Two FF bytes mean no number, not 65535. Otherwise the high byte comes first, so 01
             // 00 is 1 * 256 + 0 = 256.
             EXPECT_EQ(id.NumeroIdentificazione1.trimmed(), "");
             EXPECT_EQ(id.NumeroIdentificazione2.trimmed(), "256");
         }},
        {"64 bytes", Risposta(64, {}),
         [](auto& id) {
             // At 64 bytes, the shortest reply taken, the fields past the end are left blank
             // instead of failing the decode. Missing counters read -1, which keeps them apart
             // from a counter that stands at 0.
             EXPECT_EQ(id.NumeroSerie.trimmed(), "");
             EXPECT_EQ(id.SuffissoSerie.trimmed(), "");
             EXPECT_EQ(id.SecondaData.trimmed(), "");
             EXPECT_EQ(id.CodiceAggiuntivo.trimmed(), "");
             EXPECT_EQ(id.CodiceMicro.trimmed(), "");
             EXPECT_EQ(id.ContatoreMinuti1, -1);
             EXPECT_EQ(id.Contatore4, -1);
             EXPECT_EQ(id.DataProgrammazione, "15/03/2026");
         }},
        {"96 bytes", Risposta(96, {}),
         [](auto& id) {
             // 96 bytes reach the first two counters but not the third, which needs the four
             // further bytes of the next case.
             EXPECT_EQ(id.ContatoreMinuti1, 1500);
             EXPECT_EQ(id.ContatoreMinuti2, 2235);
             EXPECT_EQ(id.Contatore3, -1);
             EXPECT_EQ(id.CodiceMicro, "0A1F");
         }},
        {"100 bytes", Risposta(100, {}),
         [](auto& id) {
             EXPECT_EQ(id.Contatore3, 3);
             EXPECT_EQ(id.Contatore4, 4);
             EXPECT_EQ(id.NumeroSerie, "SN000000001");
         }},
        // the serial number's bytes 65-76 are the first field past the shortest reply
        {"75 bytes: no serial number yet", Risposta(75, {}),
         [](auto& id) { EXPECT_EQ(id.NumeroSerie.trimmed(), ""); }},
        {"76 bytes: the serial number", Risposta(76, {}),
         [](auto& id) {
             // One byte more than the case before completes the field. It is taken whole or not at
             // all, and the suffix after it is still missing.
             EXPECT_EQ(id.NumeroSerie, "SN000000001");
             EXPECT_EQ(id.SuffissoSerie.trimmed(), "");
         }},
        {"second date of day 0 is empty", Risposta(100, {{81, {0, 0, 0, 0}}}),
         [](auto& id) { EXPECT_EQ(id.SecondaData.trimmed(), ""); }},
        {"second date with day 0 is no date", Risposta(100, {{81, {0x07, 0xDB, 0x05, 0x00}}}),
         [](auto& id) { EXPECT_EQ(id.SecondaData, QString(10, ' ')); }},
        {"second date", Risposta(100, {{81, {0x07, 0xDB, 0x05, 0x0C}}}),
         [](auto& id) { EXPECT_EQ(id.SecondaData, "12/05/2011"); }},
        {"tester all FF is empty", Risposta(100, {{51, Bytes(10, 0xFF)}}),
         [](auto& id) { EXPECT_EQ(id.CodiceTester.trimmed(), ""); }},
        {"loader code at bytes 15 to 25", Risposta(100, {{14, Testo("<")}, {15, Testo("TLD12345678")}, {26, Testo(">")}}),
         [](auto& id) { EXPECT_EQ(id.CodiceCaricatore, "TLD12345678"); }},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        // A new structure for each case, so a short reply cannot pass or fail on fields left by a
        // longer one.
        IdentificazioneCentralinaT id;
        ASSERT_TRUE(DecodificoIdentificazione(c.risposta, id));
        c.verifica(id);
    }
    // A reply of 63 bytes is refused before any field is written, so the code set beforehand must
    // still be there.
    IdentificazioneCentralinaT id;
    id.CodiceCentralina = "KEEP";
    EXPECT_FALSE(DecodificoIdentificazione(Risposta(63, {}), id));
    EXPECT_EQ(id.CodiceCentralina, "KEEP");
}

// The same refusal seen from the handler: the stored identification stays, and the request remains
// open for the time-out to deal with.
TEST(Identification, ACutReplyChangesNothingAndTheTimeOutRecovers)
{
    // 63 is one byte short of the shortest reply the handler takes
    for (const std::size_t lunghezza : {std::size_t(50), std::size_t(63)}) {
        SCOPED_TRACE(lunghezza);
        BancoCollegamento b("");
        IdentificazioneCentralina.CodiceCentralina = CampoFisso("41260001", 14);
        // Request 1 is made the pending one. It must still be 1 after the cut reply, since a
        // changed code would mean the handler had moved on.
        prova::ImpostoCodice(1);
        EseguoSeguito(LeggoIdentificazioneCentralina(Risposta(lunghezza, {})));
        EXPECT_EQ(IdentificazioneCentralina.CodiceCentralina.trimmed(), "41260001");
        EXPECT_EQ(IdentificazioneCentralina.CodiceCentralinaPrecedente, "");
        EXPECT_FALSE(prova::Stato().IdentificazioneRicevuta);
        EXPECT_EQ(CodiceRichiesta, 1);
        // The running time-out is what gets the link out of the wait, so it must be left enabled,
        // with its interval at 200.
        EXPECT_TRUE(prova::TimeoutInCorso()->isEnabled());
        EXPECT_EQ(prova::TimeoutInCorso()->interval(), 200);
    }
}

// Type, edition and the start of the tester code decide together. QKS with a VTR tester is served
// by the plain edition and refused by QU; with a QU tester it is the other way round. An empty
// tester code is accepted by QU and VESTOL, and HLK is served here under KITHLK and RVM but not
// under the plain edition.
TEST(Configuration, AcceptanceByTypeEditionAndBrand)
{
    struct Caso {
        const char* edizione;
        const char* modello;
        const char* tester;
        bool servita;
    };
    const Caso casi[] = {
        {"", "QKS", "VTRSTD3.06", true},  {"", "HLK", "VTRSTD3.06", false}, {"KITHLK", "HLK", "", true},
        {"KITHLK", "C31MY07", "", false}, {"RVM", "HLK", "", true},         {"", "QKS", "VSTSTD3.06", false},
        {"", "QKS", "QU STD3.06", false}, {"QU", "QKS", "", true},          {"QU", "QKS", "QU STD3.06", true},
        {"QU", "QKS", "VTRSTD3.06", false}, {"VESTOL", "QKS", "", true},    {"VESTOL", "QKS", "QU STD3.06", false},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(std::string(c.edizione) + " " + c.modello + " " + c.tester);
        BancoCollegamento b("", QString::fromLatin1(c.edizione));
        // A copy of the model, so that changing the tester does not alter the simulator's table
        // for later cases.
        sim::EcuModel m = *sim::FindEcuModel(c.modello);
        m.tester = c.tester;
        ASSERT_TRUE(DecodificoIdentificazione(sim::IdentificationReply(m), IdentificazioneCentralina));
        EXPECT_EQ(CaricoDatiTipoCentralina(), c.servita);
        // The type is filled in for a refused ECU as well, so it alone does not tell that the ECU
        // is served.
        EXPECT_EQ(ConfigurazioneCentralina.TipoCentralina.toStdString(), c.modello);
    }
}

// One bench serves all three types, so each load must replace what the one before left: after QKS,
// whose first position is 551, DJX must bring back 2412.
TEST(Configuration, FamilySettingsOfAnAcceptedEcu)
{
    BancoCollegamento b("");
    for (const char* tipo : {"C31MY07", "QKS", "DJX"}) {
        SCOPED_TRACE(tipo);
        DecodificoIdentificazione(sim::IdentificationReply(*sim::FindEcuModel(tipo)), IdentificazioneCentralina);
        ASSERT_TRUE(CaricoDatiTipoCentralina());
        const auto& c = ConfigurazioneCentralina;
        if (std::string(tipo) == "C31MY07") {
            EXPECT_EQ(c.EstensioneMappa, ".F3K");
            EXPECT_EQ(c.PosizioniMappa[3], 2112);
        } else if (std::string(tipo) == "QKS") {
            EXPECT_EQ(c.PosizioniMappa, (std::array<int, 6>{551, 552, 1272, 513, 532, 512}));
            EXPECT_EQ(c.Lambda1Guidato, 1);
            EXPECT_TRUE(StatoMenu.Funzioni[1].Abilitata);
            EXPECT_TRUE(StatoMenu.Funzioni[1].Opzioni[0].Abilitata);
        } else {
            EXPECT_EQ(c.EstensioneMappa, ".FJX");
            EXPECT_EQ(c.PosizioniMappa[0], 2412);
        }
        EXPECT_EQ(c.NumeroCilindri, 8);
    }
}

// What the family's row gives the configuration: its product, file
// extensions and map positions, and the product the VESTOL edition shows.
TEST(Configuration, EveryFamilyConfiguresFromItsRow)
{
    using P = std::array<int, 6>;
    // Most families share one of these two sets. C31MY07 has its own: the first three positions of
    // predefinite, with the last three lower by 256, 256 and 262.
    const P predefinite{2412, 3712, 3807, 2368, 2391, 2366}, qk{551, 552, 1272, 513, 532, 512};
    struct Caso {
        const char* edizione;
        const char* tipo;
        const char* prodotto;
        const char* copia;
        const char* mappa;
        P posizioni;
    };
    // HLK is listed under KITHLK because the plain edition refuses it. The VESTOL rows repeat two
    // families to show that only the product name changes to GAS, while extensions and positions
    // still follow the type.
    const Caso casi[] = {
        {"", "F&G", "Corvane Fit&Go", ".MFG", ".FFG", predefinite},
        {"", "DJX", "Corvane DJX", ".MJX", ".FJX", predefinite},
        {"", "C31MY07", "Corvane 31 MY07", ".M3K", ".F3K", {2412, 3712, 3807, 2112, 2135, 2104}},
        {"", "QKS", "Corvane Fit&Go", ".MFG", ".FFG", qk},
        {"", "QKA", "Corvane Fit&Go", ".MFG", ".FFG", qk},
        {"", "QKN", "Corvane Fit&Go", ".MFG", ".FFG", qk},
        {"", "C31MY10", "Corvane Fit&Go", ".MFG", ".FFG", qk},
        {"", "QKX", "Corvane Fit&Go", ".MFG", ".FFG", qk},
        {"KITHLK", "HLK", "LUMA Ride", ".MFG", ".FFG", predefinite},
        {"VESTOL", "DJX", "GAS", ".MJX", ".FJX", predefinite},
        {"VESTOL", "C31MY07", "GAS", ".M3K", ".F3K", {2412, 3712, 3807, 2112, 2135, 2104}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(std::string(c.edizione) + " " + c.tipo);
        BancoCollegamento b("", QString::fromLatin1(c.edizione));
        sim::EcuModel m = *sim::FindEcuModel(c.tipo);
        // With the tester code blank no brand can refuse the ECU, so each row depends on type and
        // edition only.
        m.tester = "";
        ASSERT_TRUE(DecodificoIdentificazione(sim::IdentificationReply(m), IdentificazioneCentralina));
        ASSERT_TRUE(CaricoDatiTipoCentralina());
        const auto& k = ConfigurazioneCentralina;
        EXPECT_EQ(k.DescrizioneProdotto, c.prodotto);
        EXPECT_EQ(k.EstensioneCopia, c.copia);
        EXPECT_EQ(k.EstensioneMappa, c.mappa);
        EXPECT_EQ(k.PosizioniMappa, c.posizioni);
    }
}

// The field's history grows by one for each write, so its size counts the repaints.
TEST(Diagnosis, IndicatorRepaintsOnlyWhenTheCountChanges)
{
    BancoCollegamento b("");
    IdentificazioneCentralina.VersioneSoftware = 12;
    const auto& storia = b.finestra.storiaStato[FinestraPrincipale::Campo::SegnalazioneDiagnosi];
    for (std::uint8_t n : {3, 3, 3})
        AggiornoSegnalazioneDiagnosi({0x7E, n});
    // Three equal counts paint once: only the first differs from the state before it.
    EXPECT_EQ(storia.size(), 1);
    AggiornoSegnalazioneDiagnosi({0x7E, 0});
    EXPECT_EQ(storia.size(), 2);
    DiagnosiBloccata = true;
    AggiornoSegnalazioneDiagnosi({0x7E, 0});
    // The count is 0 as before, so setting the block does not repaint by itself.
    EXPECT_EQ(storia.size(), 2);
    // a fault-code read clears the block and the same count repaints
    AzzeroIndicatoreDiagnosi();
    AggiornoSegnalazioneDiagnosi({0x7E, 0});
    EXPECT_EQ(storia.size(), 3);
    EXPECT_FALSE(DiagnosiBloccata);
    // An ECU of version 4 does not count its faults, so the 7 it sends is dropped and the stored
    // count is 0.
    IdentificazioneCentralina.VersioneSoftware = 4;
    AggiornoSegnalazioneDiagnosi({0x7E, 7});
    EXPECT_EQ(ConteggioErrori, 0);
}

// The rate and the pause say what they are; no pause, no word of it.
TEST(Connection, ConnectionTextShowsRateAndPause)
{
    // The pause is given in seconds and shown in milliseconds, with a decimal only where needed:
    // 0.15 reads 150 and 0.0205 reads 20.5. A pause of 0 drops the word and its comma.
    struct Caso {
        const char* lingua;
        double baud;
        float pausa;
        const char* atteso;
    };
    const Caso casi[] = {
        {"ENGLISH", 38400, 0.15f, "Connected (38400 baud, pause 150 ms)"},
        {"ENGLISH", 38400, 0, "Connected (38400 baud)"},
        {"ENGLISH", 10400, 0.0205f, "Connected (10400 baud, pause 20.5 ms)"},
        {"ITALIANO", 19200, 0, "Collegato (19200 baud)"},
        {"ESPANOL", 38400, 0.15f, "Conectado (38400 baudios, pausa 150 ms)"},
    };
    BancoCollegamento b("");
    const char* d = std::getenv("GASECU_DATA_DIR");
    // Set after the bench is built, so that the texts are read from the shipped language files.
    CartellaProgramma = std::filesystem::path(d ? d : "data");
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.atteso);
        LinguaCorrente = QString::fromLatin1(c.lingua);
        prova::Stato().VelocitaLavoro = c.baud;
        // Rate and pause must both be set before the text is made, as CreoTestoConnessione takes
        // no arguments.
        ImpostoPausaMessaggi(c.pausa);
        EXPECT_EQ(prova::CreoTestoConnessione(), QString::fromUtf8(c.atteso));
    }
    // The language is a global that outlives the test, so it is emptied again for those that
    // follow.
    LinguaCorrente.clear();
}
