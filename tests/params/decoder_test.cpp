/*
 * Feeds hand-built ECU replies to the parameter block decoder and checks both what reaches the
 * shared parameter image and what becomes of the request in flight. Most blocks are rows of one
 * table: casi() builds the replies and checks, and a single test runs each row through the same
 * steps, which are reset, queue the request, prepare, decode, carry out the follow-up, verify. The
 * later tests cover sequences the table cannot express, such as two passes over one map row or a
 * command that must go out once. Image, page code, lists and guided-procedure state are globals,
 * so each scenario builds its bench first and sets its own state afterwards.
 */
#include "pages/carburation/automapping_step.h"
#include "link/core/prova.h"
#include "pages/deformation/deformation_continuations.h"
#include "pages/lambda/lambda_continuations.h"
#include "params/changeover_switch.h"
#include "params_bench.h"

#include "params/map_read.h"
#include "ident/diagnosis.h"

using namespace gasecu;
using namespace gasecu::test;

namespace {

// What the exchange does after the reply. Prossima sends the next entry with a 2000 ms timeout;
// Fine ends the list and leaves no request code; Riarmo sends nothing, keeps the code and shortens
// the timeout to 200 ms; Ignorata leaves the request waiting with its 2000 ms; Rilascio stops the
// timer and frees the line without sending, even when a further entry is queued.
enum class Azione { Prossima, Fine, Riarmo, Ignorata, Rilascio };

// Rows are initialised by position, so the order of the fields is part of the table's format. A
// new field belongs at the end with a default value, or the existing rows no longer line up.
struct Caso {
    const char* nome;
    int pagina;
    int codice;
    Bytes risposta;
    bool conSeguito; // the list holds a further entry (21 AA) after the one in flight
    // Runs after the resets and after the list is loaded, just before decoding, so what it sets is
    // not wiped. An empty function is skipped.
    std::function<void(RegistratorePagine&)> prima;
    // Called without a test for emptiness, so every row has to supply one, if only an empty
    // lambda: calling an empty std::function throws.
    std::function<void(const RegistratorePagine&)> verifico;
    Azione azione;
    QString tipo = QStringLiteral("QKS");
    bool lista2 = false; // the page's reads are in the write queue
    // Compared only when azione is Prossima. The default is the further entry that conSeguito
    // queues; a row overrides it when the decoder rewrites that entry.
    Bytes atteso{0x21, 0xAA}; // the next frame
};

// Builds a reply from the positive response byte, the block id and the fields, low byte first. The
// widths are matched to the fields in order and the last one repeats: {1, 1, 1, 2} with seven
// fields gives three single bytes and four words. At least one width is needed, since the first is
// read without a check.
Bytes blocco(std::uint8_t lid, std::initializer_list<long> campi, std::initializer_list<int> larghezze)
{
    Bytes r{0x61, lid};
    auto l = larghezze.begin();
    for (long v : campi) {
        AggiungoLE(r, v, *l);
        // Stops on the last width instead of running past the end, which is what makes it repeat.
        if (l + 1 != larghezze.end())
            ++l;
    }
    return r;
}

// Read-only view for the checks; preparation steps write to ImmagineParametri directly.
const auto& im() { return ImmagineParametri; }

// The bytes are copied into each row, so a block can go on altering or truncating its local reply
// for the next row. The lambdas run later, inside the test, and read the image as it stands then.
std::vector<Caso> casi()
{
    std::vector<Caso> c;
    // B4: mid-points of both axes on the installation page.
    {
        // 17 engine speed breakpoints, 0 to 8000 in steps of 500, followed by 17 MAP breakpoints.
        // The first mid-point is (0 + 500) / 2 = 250.
        Bytes r{0x61, 0xB4};
        for (int k = 0; k < 17; ++k)
            AggiungoLE(r, 500 * k, 2);
        // The first two MAP words probe the sign: 0x8000 must read as -32768 and 0xFFFF as -1.
        for (int k = 0; k < 17; ++k)
            AggiungoLE(r, k == 0 ? 0x8000 : (k == 1 ? 0xFFFF : 100 * k), 2);
        c.push_back({"B4 installation", 10, 420, r, true, {}, [](auto&) {
                         EXPECT_EQ(im().AsseGiri[16].Valore, 8000);
                         EXPECT_EQ(im().PuntiMediGiri[0].Valore, 250);
                         EXPECT_EQ(im().PuntiMediGiri[0].ValoreLetto, 250);
                         EXPECT_EQ(im().AsseMAP[0].Valore, -32768);
                         EXPECT_EQ(im().AsseMAP[1].Valore, -1);
                     }, Azione::Prossima});
        // Storing and accepting are separate: with page 3 open the axes still reach the image, but
        // the request is not taken as answered and is rearmed.
        c.push_back({"B4 other page still stored", 3, 420, r, true, {}, [](auto&) {
                         EXPECT_EQ(im().AsseGiri[1].Valore, 500);
                     }, Azione::Riarmo});
    }
    // C5 with the flow-meter byte on a QKX: the coil words are read too.
    {
        // Fields 1 to 5 are bytes, 6 is a word, 7 a byte, 8 to 17 are words, 18 to 20 bytes, 21
        // and 22 words. The loop gives field 8 + i the value i, so field 12 holds 4, the number
        // expected in ParametriD9[1].
        Bytes r{0x61, 0xC5, 0x02, 0, 0, 0, 0};
        AggiungoLE(r, 1600, 2);
        r.push_back(0);
        for (int i = 0; i < 10; ++i)
            AggiungoLE(r, i, 2);
        r.push_back(0);
        r.push_back(7);
        // 0xC5 is 11 000101 in binary: the top two bits give 3, limited to 2 for the choice, and
        // the low six bits leave the remainder 5.
        r.push_back(0xC5);
        AggiungoLE(r, 0x1234, 2);
        AggiungoLE(r, 0x0005, 2);
        c.push_back({"C5 flow meter and coils (QKX)", 10, 420, r, true, {}, [](auto&) {
                         const auto& b = im().ParametriC5;
                         EXPECT_EQ(b[6].Valore, 1600);
                         EXPECT_EQ(b[19].Valore, 7);
                         EXPECT_EQ(b[20].Valore, 2);
                         EXPECT_EQ(im().BitResiduiDebimetro, 5);
                         EXPECT_EQ(im().PresenzaDebimetro, 1);
                         EXPECT_EQ(b[21].Valore, 0x1234);
                         EXPECT_EQ(b[22].Valore, 5);
                         EXPECT_EQ(im().ParametriD9[1].Valore, 4); // C5 field 12
                     }, Azione::Prossima, QStringLiteral("QKX")});
        // 24 data bytes end after field 15, well before the flow-meter byte. Its field must then
        // show -1 and the presence flag 0, rather than a choice of 0 that looks as if it had been
        // read.
        Bytes corta(r.begin(), r.begin() + 2 + 24);
        // A further entry is queued here, yet the outcome is Rilascio: on page 31 with code 701
        // the line is freed and 21 AA stays unsent.
        c.push_back({"C5 without flow meter, DJX", 31, 701, corta, true, {}, [](auto&) {
                         EXPECT_EQ(im().ParametriC5[20].Valore, -1);
                         EXPECT_EQ(im().ParametriC5[20].ValoreLetto, -1);
                         EXPECT_EQ(im().PresenzaDebimetro, 0);
                         EXPECT_EQ(im().ParametriC5[21].Valore, 0);
                     }, Azione::Rilascio, QStringLiteral("DJX")});
    }
    // C6: 44 bytes carry Phi; ticks shown as ms.
    {
        // 22 words make the 44 bytes. Field 16 is scaled by 0.008, so 255 gives 2.04, while field
        // 1 is a plain signed word and 0x8000 gives -32768.
        Bytes r{0x61, 0xC6};
        for (int f = 1; f <= 22; ++f)
            AggiungoLE(r, f == 16 ? 255 : (f == 1 ? 0x8000 : f), 2);
        // With nothing queued behind it, this reply ends the list, and the page is told that its
        // readings are complete.
        c.push_back({"C6 with Phi", 10, 420, r, false, {}, [](auto& p) {
                         EXPECT_TRUE(im().PresenzaPhi);
                         EXPECT_DOUBLE_EQ(im().ParametriC6[16].Valore, 2.04);
                         EXPECT_EQ(im().ParametriC6[1].Valore, -32768);
                         EXPECT_TRUE(p.contiene(QStringLiteral("letture T_Impianto")));
                     }, Azione::Fine});
        // One word less leaves 21 fields: the length alone turns PresenzaPhi off, and field 22
        // stays at 0.
        Bytes senza(r.begin(), r.end() - 2);
        c.push_back({"C6 without Phi", 10, 420, senza, true, {}, [](auto&) {
                         EXPECT_FALSE(im().PresenzaPhi);
                         EXPECT_EQ(im().ParametriC6[22].Valore, 0);
                     }, Azione::Prossima});
    }
    c.push_back({"CC fields", 15, 290, blocco(0xCC, {1, 2, 3, 0x0400, 0xFC00, 0x8000, 250}, {1, 1, 1, 2}), true, {},
                 [](auto&) {
                     // Fields 4 and 5 are signed and divided by 1024: 0x0400 is 1024 and gives
                     // 1.0, 0xFC00 is -1024 and gives -1.0. Field 6 is signed but unscaled, and
                     // field 7 counts in 0.008 steps, so 250 gives 2.0.
                     const auto& b = im().ParametriCC;
                     EXPECT_EQ(b[4].Valore, 1.0);
                     EXPECT_EQ(b[5].Valore, -1.0);
                     EXPECT_EQ(b[6].Valore, -32768);
                     EXPECT_EQ(b[7].Valore, 2.0);
                     EXPECT_EQ(im().ParametriD0[9].Valore, 1); // the same record
                 }, Azione::Prossima, QStringLiteral("QKS"), true});
    // Code 291 is not accepted for this block on page 15, but the field is stored before the
    // request is rearmed. The reply carries one field only, so a short block is decoded as far as
    // it goes.
    c.push_back({"CC rejected code", 15, 291, blocco(0xCC, {9}, {1}), true, {},
                 [](auto&) { EXPECT_EQ(im().ParametriCC[1].Valore, 9); }, Azione::Riarmo});
    // B8: breakpoints 0..300 and a 17th of 320 already loaded.
    {
        // The reply brings 16 breakpoints, but 16 mid-points need a 17th. The row loads 320
        // beforehand, so the last mid-point is (300 + 320) / 2 = 310 and the first (0 + 20) / 2 =
        // 10.
        Bytes r{0x61, 0xB8};
        for (int k = 0; k < 16; ++k)
            AggiungoLE(r, 20 * k, 2);
        c.push_back({"B8 axis mid-points", 5, 230, r, true,
                     [](auto&) { ImmagineParametri.BreakpointMAPDeformazione[16].Valore = 320; },
                     [](auto&) {
                         EXPECT_EQ(im().AsseMAPDeformazione[0].Valore, 10);
                         EXPECT_EQ(im().AsseMAPDeformazione[15].Valore, 310);
                     }, Azione::Prossima});
        // Unlike B4 on another page, a B9 under code 231 is dropped before anything is stored, and
        // the timer keeps running as it was.
        c.push_back({"B9 under another code", 5, 231, Bytes{0x61, 0xB9, 5, 0}, true, {},
                     [](auto&) { EXPECT_EQ(im().BreakpointGiriDeformazione[0].Valore, 0); }, Azione::Ignorata});
    }
    // B5 rows.
    {
        // The third byte addresses the row: the high nibble 4 selects the advance map of bank 1,
        // the low nibble 3 the row.
        Bytes r{0x61, 0xB5, 0x43};
        AggiungoLE(r, 0xFFFF, 2);
        AggiungoLE(r, 0x8000, 2);
        AggiungoLE(r, 7, 2);
        // Only three cells are sent, so cell 3 must stay at 0. Valore and ValoreLetto are checked
        // on different cells, because both take the signed number.
        c.push_back({"B5 probe 1 advance row 3", 5, 231, r, true, {}, [](auto&) {
                         const auto& cella = im().Banchi[1].MappaAnt[3];
                         EXPECT_EQ(cella[0].Valore, -1);
                         EXPECT_EQ(cella[1].ValoreLetto, -32768);
                         EXPECT_EQ(cella[2].Valore, 7);
                         EXPECT_EQ(cella[3].Valore, 0);
                     }, Azione::Prossima});
        // High nibble 2 matches no map for this page. The reply still counts as the answer, so the
        // list moves on, while bank 0 keeps its row 5 untouched.
        c.push_back({"B5 foreign nibble stores nothing", 5, 231, Bytes{0x61, 0xB5, 0x25, 9, 0}, true, {}, [](auto&) {
                         EXPECT_EQ(im().Banchi[0].MappaAnt[5][0].Valore, 0);
                     }, Azione::Prossima});
        // High nibble 6 is the advance map of the transients page, and row 8 lies past its end. A
        // row index taken from the wire has to be refused before it is used, and the request is
        // rearmed.
        c.push_back({"B5 advance row past the map", 2, 300, Bytes{0x61, 0xB5, 0x68, 9, 0}, true, {}, [](auto&) {},
                     Azione::Riarmo});
        c.push_back({"B5 probe without a bank", 5, 231, Bytes{0x61, 0xB5, 0x83, 9, 0}, true, {}, [](auto&) {},
                     Azione::Riarmo});
        // Same table as the next row of this list, but row 4 instead of 2: the low nibble alone
        // makes the difference between a refused reply and a stored one.
        c.push_back({"B5 VSR row past the table", 4, 350, Bytes{0x61, 0xB5, 0x74, 64, 0, 1, 0}, false, {}, [](auto&) {},
                     Azione::Riarmo});
        // Duty values are parts of 128 shown as a percentage with one decimal: 64 gives 50.0, and
        // 1 gives 0.78, rounded to 0.8. ValoreLetto holds the rounded figure too, so a comparison
        // with the shown value finds no difference.
        c.push_back({"B5 VSR row", 4, 350, Bytes{0x61, 0xB5, 0x72, 64, 0, 1, 0}, false, {}, [](auto& p) {
                         EXPECT_EQ(im().TabellaVSR[2][0].Valore, 50.0);
                         EXPECT_EQ(im().TabellaVSR[2][1].ValoreCopia, 0.8);
                         EXPECT_EQ(im().TabellaVSR[2][1].ValoreLetto, 0.8) << "what the ECU sent is the value as read";
                         EXPECT_TRUE(p.contiene(QStringLiteral("abilito PagVSR 1")));
                     }, Azione::Fine});
    }
    // BA probes.
    c.push_back({"BA probe 1", 5, 231, blocco(0xBA, {1, 0x30, 0, 0, 0xFF, 0xFF38, 5, 6, 7}, {1, 1, 1, 1, 1, 2}), true,
                 {}, [](auto&) {
                     // Fields 1 to 5 are single bytes and the rest words. The byte 0xFF stays
                     // unsigned at 255, while the word 0xFF38 is signed and gives 65336 - 65536 =
                     // -200.
                     EXPECT_EQ(im().SondaProbe[1][0].Valore, 255);
                     EXPECT_EQ(im().SondaProbe[1][1].Valore, -200);
                     EXPECT_EQ(im().SondeComuni[0].Valore, 1);
                 }, Azione::Prossima});
    // Field 1 is the probe index, and SondaProbe has no place for a 2. A refusal therefore does
    // not mean an untouched image: a caller cannot take the rearmed request as proof that nothing
    // changed.
    c.push_back({"BA probe 2 is refused", 5, 231, blocco(0xBA, {2, 0}, {1}), true, {}, [](auto&) {
                     EXPECT_EQ(im().SondeComuni[0].Valore, 2); // shared fields were already stored
                 }, Azione::Riarmo});
    // The reply names probe 0, yet the page must show probe 1, because the guided procedure has
    // the second probe under way. Since this is the last entry, the write queue must also end with
    // index -1.
    c.push_back({"BA lambda page guided shows probe 1", 14, 250, blocco(0xBA, {0, 0x30}, {1}), false,
                 [](auto&) {
                     // These flags have to be set here rather than before the bench, since the
                     // test resets the guided procedure and the lambda state for every row.
                     StatoProceduraGuidata.ProceduraGuidata = true;
                     ConfigurazioneCentralina.Lambda2 = true;
                     ImmagineParametri.ParametriC5[3].Valore = 0x20;
                 },
                 [](auto& p) {
                     EXPECT_EQ(SondaPaginaLambda, 1);
                     EXPECT_TRUE(p.contiene(QStringLiteral("letture T_Lambda")));
                     EXPECT_EQ(IndiceLista(Lista::Scrittura), -1);
                 }, Azione::Fine, QStringLiteral("QKS"), true});
    // An ECU type without the second probe loses its bit before the page shows it.
    c.push_back({"BA lambda page without the second probe", 14, 250, blocco(0xBA, {0, 0x30}, {1}), false,
                 [](auto&) {
                     StatoProceduraGuidata.ProceduraGuidata = true;
                     ConfigurazioneCentralina.Lambda1 = true;
                     ImmagineParametri.ParametriC5[3].Valore = 0x30;
                 },
                 [](auto&) {
                     // 0x30 loses the bit 0x20 and becomes 0x10, so the page falls back to probe
                     // 0.
                     EXPECT_EQ(ImmagineParametri.ParametriC5[3].Valore, 0x10);
                     EXPECT_EQ(SondaPaginaLambda, 0);
                 }, Azione::Fine, QStringLiteral("QKS"), true});
    // C8.
    {
        // Fields 1 to 5 are bytes, 6 to 15 words and 16 a byte. With the two leading bytes that
        // makes 2 + 5 + 20 + 1 = 28, the length the decoder must remember.
        Bytes r{0x61, 0xC8, 0, 0, 0, 0, 4};
        AggiungoLE(r, 100, 2);  // 6
        AggiungoLE(r, 20, 2);   // 7 -> 12
        AggiungoLE(r, 250, 2);  // 8 -> 2 ms
        AggiungoLE(r, 128, 2);  // 9 -> 100 %
        AggiungoLE(r, 5000, 2); // 10 -> 3000 rpm
        AggiungoLE(r, 2, 2);    // 11 -> entry 2 = 20
        AggiungoLE(r, 0, 2);
        AggiungoLE(r, 4352, 2);
        AggiungoLE(r, 13090, 2);
        AggiungoLE(r, 1, 2);
        r.push_back(9); // 16: fields 17 and 18 are missing
        // With fields 17 and 18 absent, the order word 4352 in field 13 is not shown as a number:
        // the field reads -1, the copy of field 17 is -1 and the advance counts as off.
        c.push_back({"C8 short reply", 13, 520, r, false, {}, [](auto&) {
                         const auto& b = im().ParametriC8;
                         EXPECT_EQ(b[7].Valore, 12);
                         EXPECT_EQ(b[8].Valore, 2);
                         EXPECT_EQ(b[9].Valore, 100);
                         EXPECT_EQ(b[10].Valore, 3000);
                         EXPECT_EQ(b[11].Valore, 20);
                         EXPECT_EQ(b[13].Valore, -1);
                         EXPECT_EQ(b[17].ValoreCopia, -1);
                         EXPECT_EQ(im().AnticipoIniezioneAttivo, 0);
                         EXPECT_EQ(im().LunghezzaRispostaC8, 28);
                         EXPECT_EQ(VoceInLista(Lista::Lettura, 0).Codice, -1);
                     }, Azione::Fine});
        // The neutral order words 4352, 13090 (what the RPM page writes with
        // the advance off) read back as no advance; any other pair as advance.
        for (const auto& [secondo, attivo] : {std::pair{13090, 0}, std::pair{13091, 1}}) {
            // Works on a fresh copy in each round, so the short reply stays as it was for the
            // index case below.
            Bytes lunga = r;
            // Field 14 starts at byte 2 + 5 + 8 * 2 = 23, low byte first.
            lunga[23] = std::uint8_t(secondo & 0xFF);
            lunga[24] = std::uint8_t(secondo >> 8);
            // Two more words supply fields 17 and 18, so this time the decoder can judge the order
            // words instead of falling back on a missing field.
            AggiungoLE(lunga, 0, 2);
            AggiungoLE(lunga, 0, 2);
            // The check runs after the loop has ended, so it needs its own copy of the value. The
            // explicit initialiser is there because a structured binding cannot be captured by
            // name in C++17.
            c.push_back({"C8 with the order words", 13, 520, lunga, false, {}, [attivo = attivo](auto&) {
                             EXPECT_EQ(im().AnticipoIniezioneAttivo, attivo);
                         }, Azione::Fine});
        }
        Bytes fuori = r;
        // Field 11 starts at byte 2 + 5 + 5 * 2 = 17 and is an index into a list: 2 selects the
        // entry 20. An index past the end must refuse the reply instead of reading beyond the
        // list.
        fuori[17] = 9; // PercSafTON index 9: no such entry
        c.push_back({"C8 list index out of range", 13, 520, fuori, false, {}, [](auto&) {}, Azione::Riarmo});
    }
    // C0 on the fine-tuning page rewrites the next entry into the mode write.
    c.push_back({"C0 fine tuning", 19, 280, Bytes{0x61, 0xC0, 0xFF, 0x20}, true, {}, [](auto&) {
                     // From 0xFF, clearing bit 3 gives 0xF7 as the value read, and clearing bit 0
                     // as well gives 0xF6 as the value to write. The queued 21 AA is replaced by
                     // the write, whose last byte is 0x00 and not the 0x20 just read.
                     const auto& b = im().ParametriC0;
                     EXPECT_EQ(b[1].ValoreLetto, 0xF7);
                     EXPECT_EQ(b[1].Valore, 0xF6);
                     EXPECT_EQ(b[2].Valore, 255);
                     EXPECT_EQ(b[3].ValoreLetto, 0x20);
                 }, Azione::Prossima, QStringLiteral("QKS"), false, Bytes{0x3B, 0xC0, 0xF6, 0xFF, 0x00}});
    // Under code 282 the same reply is dropped whole: no field is stored and the queued entry is
    // not turned into a write.
    c.push_back({"C0 other code untouched", 19, 282, Bytes{0x61, 0xC0, 0xFF, 0x20}, true, {},
                 [](auto&) { EXPECT_EQ(im().ParametriC0[1].Valore, 0); }, Azione::Ignorata});
    // Four injectors give a mask with the low four bits set, 0x0F. A delay byte of 0x1F does not
    // refuse the reply: the delay ends up at 3 and the list goes on.
    c.push_back({"CD delay out of range", 15, 290, Bytes{0x61, 0xCD, 4, 0x1F}, true, {}, [](auto&) {
                     EXPECT_EQ(MascheraIniettori.Maschera, 0x0F);
                     EXPECT_EQ(MascheraIniettori.Ritardo, 3);
                 }, Azione::Prossima, QStringLiteral("QKS"), true});
    // A count past 15 is treated more strictly than a delay out of range: the whole reply is
    // refused.
    c.push_back({"CD more than 15 injectors", 7, 500, Bytes{0x61, 0xCD, 16, 5}, false, {}, [](auto&) {},
                 Azione::Riarmo});
    // D0: M back from its raw number, Q, the automapping table.
    {
        // The first two fields take four bytes each, the next three take two. 524288 comes back as
        // 125, and -1536 / 1024 gives -1.5.
        Bytes r{0x61, 0xD0};
        AggiungoLE(r, 524288, 4);
        AggiungoLE(r, -1536, 4);
        AggiungoLE(r, 100, 2);
        AggiungoLE(r, 0, 2);
        AggiungoLE(r, 4, 2);
        // The word 4 fills the first four places of the automapping table with 1, 4, 2, 3 and
        // leaves the other six at 0. Field 14 lies past the end of this reply and must read 0.
        c.push_back({"D0 carburation", 15, 290, r, true, {}, [](auto&) {
                         const auto& b = im().ParametriD0;
                         EXPECT_EQ(b[1].Valore, 125);
                         EXPECT_EQ(b[1].ValoreCopia, 125);
                         EXPECT_EQ(b[2].Valore, -1.5);
                         EXPECT_EQ(im().TabellaIniettoriAutomappatura,
                                   (std::array<std::uint8_t, 10>{1, 4, 2, 3, 0, 0, 0, 0, 0, 0}));
                         EXPECT_EQ(b[14].Valore, 0);
                     }, Azione::Prossima, QStringLiteral("QKS"), true});
        // The same bytes on page 10 with code 421 must leave M at 0, which shows that the check on
        // page and code comes before the decoding.
        c.push_back({"D0 installation wrong code", 10, 421, r, true, {},
                     [](auto&) { EXPECT_EQ(im().ParametriD0[1].Valore, 0); }, Azione::Ignorata});
    }
    // Transients, first pass: Valore and ValoreCopia only.
    c.push_back({"C9 first pass", 0, 300, blocco(0xC9, {1, 2, 3, 0xFFFF, 0, 33}, {1, 1, 1, 2}), true, {}, [](auto&) {
                     // 0xFFFF reads as -1 and 33 steps of 0.2 give 6.6. Field 6 leaves its value
                     // as read at 0 in this pass, but field 1 fills it already, so the two kinds
                     // of field must not be handled alike.
                     const auto& b = im().ParametriC9;
                     EXPECT_EQ(b[4].Valore, -1);
                     EXPECT_EQ(b[6].Valore, 6.6);
                     EXPECT_EQ(b[6].ValoreCopia, 6.6);
                     EXPECT_EQ(b[6].ValoreLetto, 0);
                     EXPECT_EQ(b[1].ValoreLetto, 1);
                 }, Azione::Prossima});
    // Code 303 marks the second pass, whose target is the value as read: in field 3 the raw 529
    // appears there as 0.3.
    c.push_back({"D7 second pass", 2, 303, blocco(0xD7, {1024, 529, 529}, {2}), true, {}, [](auto&) {
                     const auto& b = im().ParametriD7;
                     EXPECT_EQ(b[1].ValoreLetto, 0);
                     EXPECT_EQ(b[2].ValoreMemorizzato, 0);
                     EXPECT_EQ(b[3].ValoreLetto, 0.3);
                     EXPECT_EQ(b[1].Valore, 0);
                 }, Azione::Prossima});
    // Code 300 is valid for the transients pages; with page 5 open the block is dropped and
    // nothing is stored.
    c.push_back({"D7 on another page", 5, 300, blocco(0xD7, {2048}, {2}), true, {},
                 [](auto&) { EXPECT_EQ(im().ParametriD7[1].Valore, 0); }, Azione::Ignorata});
    c.push_back({"D8 end of list, version 8", 2, 303, Bytes{0x61, 0xD8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0},
                 false, [](RegistratorePagine&) { IdentificazioneCentralina.VersioneSoftware = 8; }, [](auto& p) {
                     // The software version set beforehand decides where the end of the list
                     // leads: with 8 the release page is told that its readings are complete, the
                     // deformation page is not, and entry 6 of the reading list has no code.
                     EXPECT_EQ(im().ParametriD8[8].ValoreLetto, 8000);
                     EXPECT_EQ(im().ParametriD8[7].ValoreLetto, 0);
                     EXPECT_EQ(VoceInLista(Lista::Lettura, 6).Codice, -1);
                     EXPECT_TRUE(p.contiene(QStringLiteral("letture TranRil")));
                     EXPECT_FALSE(p.contiene(QStringLiteral("letture Deformazione")));
                 }, Azione::Fine});
    c.push_back({"DB installation", 10, 420, blocco(0xDB, {1024, 614, 1434}, {2}), true,
                 [](auto&) {}, [](auto&) {
                     // Each point is a share of 1024 as a rounded percentage: 614 gives 59.96,
                     // shown as 60, and 1434 gives 140.04, shown as 140.
                     EXPECT_EQ(im().CurvaOL[0].Valore, 100);
                     EXPECT_EQ(im().CurvaOL[1].ValoreLetto, 60);
                     EXPECT_EQ(im().CurvaOL[2].Valore, 140);
                 }, Azione::Prossima});
    {
        // Rows have scales of their own, so the four that are checked get distinct raw values: row
        // 3 turns 50 into 10 with steps of 0.2, and row 19 turns 1000 into 8 with steps of 0.008.
        Bytes r{0x61, 0xC3};
        for (int k = 0; k < 20; ++k)
            AggiungoLE(r, k == 1 ? 600 : (k == 13 ? 3700 : (k == 3 ? 50 : (k == 19 ? 1000 : 1))), 2);
        // Twenty words set the highest row to 19. Row 22 gets a leftover 5 first, to show that
        // rows beyond the reply are cleared and do not keep values from an earlier, longer one.
        c.push_back({"C3 twenty rows", 0, 400, r, false,
                     [](auto&) { ImmagineParametri.TabellaCommutazione[22].ValoreCopia = 5; },
                     [](auto&) {
                         const auto& t = im().TabellaCommutazione;
                         EXPECT_EQ(im().IndiceMassimoCommutazione, 19);
                         EXPECT_EQ(t[1].Valore, 78.6);
                         EXPECT_EQ(t[3].ValoreMemorizzato, 10);
                         EXPECT_EQ(t[13].Valore, 5.0);
                         EXPECT_EQ(t[19].Valore, 8);
                         EXPECT_EQ(t[22].ValoreCopia, 0);
                     }, Azione::Fine});
    }
    {
        // 16 words, of which two are checked for scale: field 10 is in parts of 128, so 64 gives
        // 50 %, and field 15 counts in 0.008 steps, so 625 gives 5.0.
        Bytes r{0x61, 0xD3};
        for (int f = 1; f <= 16; ++f)
            AggiungoLE(r, f == 10 ? 64 : (f == 15 ? 625 : f), 2);
        c.push_back({"D3 VSR page", 4, 350, r, true, {}, [](auto&) {
                         EXPECT_EQ(im().ParametriD3[10].Valore, 50);
                         EXPECT_EQ(im().ParametriD3[15].ValoreLetto, 5.0);
                     }, Azione::Prossima});
        // Code 350 belongs to page 4. The changeover page asks for the same block, so the code is
        // what keeps the answer to one page from landing in the other.
        c.push_back({"D3 changeover page, VSR code", 17, 350, r, true, {},
                     [](auto&) { EXPECT_EQ(im().ParametriD3[10].Valore, 0); }, Azione::Ignorata});
    }
    c.push_back({"B6 full tank 100 %", 0, 310, blocco(0xB6, {100, 900, 50, 0, 0, 0, 0, 0, 0, 0, 0x02}, {2, 2, 2, 2, 2, 2, 2, 2, 1}),
                 false, {}, [](auto&) {
                     // The raw level is interpolated between 100 and 900. A level of 50 % with a
                     // full tank of 100 % gives 100 + 800 * 50 / 100 = 500.
                     const auto& t = im().TabellaSerbatoio;
                     EXPECT_EQ(t[1].Percentuale.Valore, 100);
                     EXPECT_EQ(t[2].Grezzo.Valore, 500);
                     EXPECT_EQ(t[2].Grezzo.ValoreLetto, 500);
                     EXPECT_EQ(t[3].Grezzo.Valore, 100);
                 }, Azione::Fine});
    // Only the last byte differs, 0x06 instead of 0x02. With a full tank of 80 % the same level
    // gives 100 + 800 * 50 / 80 = 600.
    c.push_back({"B6 full tank 80 %", 0, 310, blocco(0xB6, {100, 900, 50, 0, 0, 0, 0, 0, 0, 0, 0x06}, {2, 2, 2, 2, 2, 2, 2, 2, 1}),
                 false, {}, [](auto&) { EXPECT_EQ(im().TabellaSerbatoio[2].Grezzo.Valore, 600); }, Azione::Fine});
    // Three words and a byte make up the whole reply, so fields 8 and 10 cannot come from it: they
    // must take their defaults, 350 and 1000, and not 0.
    c.push_back({"D9 default pressures", 11, 550, Bytes{0x61, 0xD9, 0, 0, 0, 0xFC, 0, 0, 0xFF}, false, {}, [](auto&) {
                     EXPECT_EQ(im().ParametriD9[2].Valore, -1024);
                     EXPECT_EQ(im().ParametriD9[4].Valore, 255);
                     EXPECT_EQ(im().ParametriD9[8].Valore, 350);
                     EXPECT_EQ(im().ParametriD9[10].Valore, 1000);
                 }, Azione::Fine, QStringLiteral("QKS"), true});
    c.push_back({"DA on DJX", 12, 750, Bytes{0x61, 0xDA, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 35, 0}, false, {},
                 [](auto&) {
                     // 35 tenths give 3.5. Field 10 lies past the end of the reply and takes the
                     // default 100.
                     EXPECT_EQ(im().ParametriDA[8].Valore, 3.5);
                     EXPECT_EQ(im().ParametriDA[10].Valore, 100);
                 }, Azione::Fine, QStringLiteral("DJX"), true});
    c.push_back({"D9 on the petrol-pressure page", 12, 550, Bytes{0x61, 0xD9, 1, 0}, false, {},
                 [](auto&) { EXPECT_EQ(im().ParametriD9[1].Valore, 0); }, Azione::Ignorata});
    // The page is handed seven words whatever the length of the reply: those not carried are
    // passed as 999, and the fault count stays at -1 so that it cannot be taken for zero faults.
    c.push_back({"A7 four status bytes", 0, -1, Bytes{0x61, 0xA7, 1, 2, 3, 4}, false, {}, [](auto& p) {
                     EXPECT_TRUE(p.contiene(QStringLiteral("parole 1 2 3 4 999 999 999")));
                     EXPECT_EQ(ConteggioErrori, -1); // no count carried
                 }, Azione::Rilascio});
    // The seventh byte is the fault count, so only a reply of this length changes ConteggioErrori.
    c.push_back({"A7 fault count", 0, -1, Bytes{0x61, 0xA7, 1, 2, 3, 4, 5, 6, 3}, false, {},
                 [](auto&) { EXPECT_EQ(ConteggioErrori, 3); }, Azione::Rilascio});
    c.push_back({"CE status words", 0, -1, Bytes{0x61, 0xCE, 7, 8, 9, 10}, false, {}, [](auto& p) {
                     // The first two bytes keep their places, 5 and 1 are put in as the third and
                     // fourth word, and bytes three and four move to fifth and sixth. The missing
                     // seventh is 999.
                     EXPECT_TRUE(p.contiene(QStringLiteral("parole 7 8 5 1 9 10 999")));
                 }, Azione::Rilascio});
    // A block id the decoder does not know leaves the request waiting for its real answer; neither
    // the timer nor the list is touched.
    c.push_back({"unknown local id", 10, 420, Bytes{0x61, 0xAB, 1, 2}, true, {}, [](auto&) {}, Azione::Ignorata});
    return c;
}

} // namespace

// Runs all rows in one test. SCOPED_TRACE puts the row's name on each failure, and since the
// checks are EXPECTs, a failing row does not stop the ones after it.
TEST(BlockDecoder, EveryBlockAcceptsDecodesAndMovesTheList)
{
    for (const Caso& k : casi()) {
        SCOPED_TRACE(k.nome);
        // A new bench for each row. Many rows expect a plain 0 where nothing was stored, so they
        // depend on the image starting clear.
        BancoParametri b;
        ConfigurazioneCentralina.TipoCentralina = k.tipo;
        AzzeroProceduraGuidata();
        AzzeroStatoDeformazione();
        AzzeroStatoLambda();
        AzzeroIndicatoreDiagnosi();
        CodicePagina = std::uint8_t(k.pagina);
        // The request in flight is built from the second byte of the reply, so request and answer
        // always match, and a reply needs at least two bytes.
        std::vector<Bytes> voci{{0x21, k.risposta[1]}};
        if (k.conSeguito)
            voci.push_back({0x21, 0xAA});
        b.lista(k.lista2 ? prova::CodaScrittura() : prova::ListaLettura(), voci, k.codice);
        if (k.prima)
            k.prima(b.pagine);
        // Two stages: the decoder stores the fields and returns what should follow, then the
        // second call carries that out. Sending, ending and rearming are visible only after both.
        EseguoSeguito(InterpretoBloccoParametri(k.risposta));
        // Collected before the row's own check, so the comparison below sees just the frames
        // caused by the follow-up.
        const auto inviate = b.inviate();
        k.verifico(b.pagine);
        switch (k.azione) {
        case Azione::Prossima:
            EXPECT_EQ(inviate, (std::vector<Bytes>{k.atteso}));
            EXPECT_TRUE(prova::TimeoutInCorso()->isEnabled());
            // 2000 ms is the timeout of a request just sent, against 200 ms for one that is
            // rearmed.
            EXPECT_EQ(prova::TimeoutInCorso()->interval(), 2000);
            break;
        case Azione::Fine:
            EXPECT_TRUE(inviate.empty());
            EXPECT_FALSE(prova::TimeoutInCorso()->isEnabled());
            EXPECT_EQ(CodiceRichiesta, -1);
            // The line must be free as well: with the timer off and the line still held, nothing
            // could be sent again.
            EXPECT_TRUE(PossoInviare());
            break;
        case Azione::Riarmo:
            EXPECT_TRUE(inviate.empty());
            EXPECT_TRUE(prova::TimeoutInCorso()->isEnabled());
            EXPECT_EQ(prova::TimeoutInCorso()->interval(), 200);
            EXPECT_EQ(CodiceRichiesta, k.codice);
            break;
        case Azione::Ignorata:
            EXPECT_TRUE(inviate.empty());
            EXPECT_TRUE(prova::TimeoutInCorso()->isEnabled());
            // The interval is what separates this outcome from Riarmo, since in both the timer is
            // running and nothing was sent.
            EXPECT_EQ(prova::TimeoutInCorso()->interval(), 2000);
            EXPECT_FALSE(PossoInviare());
            break;
        case Azione::Rilascio:
            EXPECT_TRUE(inviate.empty());
            EXPECT_FALSE(prova::TimeoutInCorso()->isEnabled());
            EXPECT_TRUE(PossoInviare());
            break;
        }
    }
}

TEST(BlockDecoder, FlowMeterChoiceIsTheTopTwoBitsOfItsByte)
{
    // Local type that hides the table's Caso inside this test.
    struct Caso {
        std::uint8_t byte;
        int scelta, resto;
    };
    // every choice once, a full low part, and 3 clamped to 2
    const Caso casi[] = {{0x00, 0, 0}, {0x3F, 0, 0x3F}, {0x40, 1, 0}, {0x7F, 1, 0x3F}, {0x80, 2, 0}, {0xC5, 2, 5}};
    // Calls the C5 decoder directly, without a page, a list or a request, so only the splitting of
    // the byte is under test. For 0x7F, binary 01 111111, the choice is 1 and the remainder 0x3F.
    for (const Caso& c : casi) {
        SCOPED_TRACE(int(c.byte));
        BancoParametri b;
        ConfigurazioneCentralina.TipoCentralina = QStringLiteral("DJX");
        Bytes r{0x61, 0xC5};
        // 30 zero bytes stand for the 19 fields before it, so the byte under test lands exactly on
        // field 20.
        r.resize(2 + 30, 0); // fields 1 to 19
        r.push_back(c.byte);
        DecodificoC5(r);
        EXPECT_EQ(im().ParametriC5[20].Valore, c.scelta);
        EXPECT_EQ(im().ParametriC5[20].ValoreLetto, c.scelta);
        EXPECT_EQ(im().BitResiduiDebimetro, c.resto);
        EXPECT_EQ(im().PresenzaDebimetro, 1);
    }
}

TEST(BlockDecoder, ChangeoverPageStatusSendsTheCommandOnce)
{
    // No reading list is running here: the entries are empty, the index is -1 and there is no
    // request code, so the frame that goes out can come only from the pending changeover.
    BancoParametri b;
    CodicePagina = 17;
    // Both channels have to be requested by the page, or the status reply takes the error path
    // tried at the end of this test.
    b.pagine.canali = {{can::STATOALIM, QStringLiteral("-1")}, {can::STATOCOM, QStringLiteral("-1")}};
    ChiedoCommutazione();
    b.lista(prova::ListaLettura(), {}, -1);
    prova::ListaLettura().Indice = -1;
    // Word 2 is 3, and the pending request becomes the command 3B CE 00 under code 403. The state
    // moves to Inviato, which is what keeps the next status from sending it again.
    EseguoSeguito(InterpretoBloccoParametri(Bytes{0x61, 0xA7, 40, 3}));
    EXPECT_EQ(b.inviate(), (std::vector<Bytes>{{0x3B, 0xCE, 0x00}}));
    EXPECT_EQ(CodiceRichiesta, 403);
    EXPECT_EQ(StatoComandoCommutazione(), ComandoCommutazione::Inviato);
    // Forgets the command already seen, so that the next check counts only what the second status
    // causes.
    b.line.clearRecords();
    EseguoSeguito(InterpretoBloccoParametri(Bytes{0x61, 0xA7, 40, 2}));
    EXPECT_TRUE(b.inviate().empty());
    EXPECT_TRUE(PossoInviare());
    // a changeover reply whose channels are not requested takes the error path
    b.pagine.canali.clear();
    // Any number that nothing else here uses: finding it unchanged, with a 200 ms timeout, shows
    // that the error path keeps the request.
    prova::ImpostoCodice(77);
    EseguoSeguito(InterpretoBloccoParametri(Bytes{0x61, 0xA7, 40, 2}));
    EXPECT_EQ(CodiceRichiesta, 77);
    EXPECT_EQ(prova::TimeoutInCorso()->interval(), 200);
}

// With the actuators test running, word 2 of the status block says where
// the changeover stands and the page sends the command that keeps it there.
TEST(BlockDecoder, ActuatorTestStatusDrivesTheChangeoverCommand)
{
    // An odd word 2 (1 or 3) calls for 0x00 and an even one (2 or 0) for 0x01, in the CE block as
    // well as in A7.
    const struct {
        Bytes blocco;
        std::uint8_t comando;
    } casi[] = {
        {{0x61, 0xCE, 40, 1, 0, 0}, 0x00},
        {{0x61, 0xCE, 40, 2, 0, 0}, 0x01},
        {{0x61, 0xA7, 40, 3, 0, 0, 0, 0}, 0x00},
        {{0x61, 0xA7, 40, 0, 0, 0, 0, 0}, 0x01},
    };
    for (const auto& k : casi) {
        SCOPED_TRACE(int(k.blocco[3]));
        BancoParametri b;
        CodicePagina = CodiceDi(Pagina::TestAttuatori);
        b.lista(prova::ListaLettura(), {}, -1);
        prova::ListaLettura().Indice = -1;
        // The page is reached through its port and cast back to the recording page of the bench,
        // because only that type has the flag for a running test. The flag must be set before the
        // status arrives.
        auto* test = static_cast<PaginaRegistrata*>(PortePagina<PortaTestAttuatori>::di(Pagina::TestAttuatori));
        ASSERT_NE(test, nullptr);
        test->attuatori = true;
        // Asked again in every round, since a command already sent would leave the status without
        // effect.
        ChiedoCommutazione();
        EseguoSeguito(InterpretoBloccoParametri(k.blocco));
        EXPECT_EQ(b.inviate(), (std::vector<Bytes>{{0x3B, 0xCE, k.comando}}));
        EXPECT_EQ(CodiceRichiesta, 505);
        // once sent, the next status leaves the command alone
        b.line.clearRecords();
        EseguoSeguito(InterpretoBloccoParametri(k.blocco));
        EXPECT_TRUE(b.inviate().empty());
    }
}

// The injection gain block refreshes the reference copy of M, Q, the minimum
// and the opening delay only: the other fields keep the copy they had.
TEST(BlockDecoder, InjectionGainBlockFillsOnlyItsFourCopies)
{
    BancoParametri b;
    ConfigurazioneCentralina.TipoCentralina = QStringLiteral("QKS");
    CodicePagina = CodiceDi(Pagina::T_TPS);
    b.lista(prova::CodaScrittura(), {{0x21, 0xD0}}, 290);
    auto& d0 = im().ParametriD0;
    // 777 marks every copy, so a field the block does not refresh can be told from one it does.
    for (int f = 1; f <= 14; ++f)
        d0[f].ValoreCopia = 777;
    Bytes r{0x61, 0xD0};
    // Rising bytes from 3 to 42 give the fields differing contents; the last check confirms that
    // none of them decodes to 777, which would hide a missed refresh.
    for (int i = 0; i < 40; ++i)
        r.push_back(std::uint8_t(3 + i));
    EseguoSeguito(InterpretoBloccoParametri(r));
    for (int f = 1; f <= 14; ++f) {
        SCOPED_TRACE(f);
        if (f == 1 || f == 2 || f == 3 || f == 13)
            EXPECT_EQ(d0[f].ValoreCopia, d0[f].Valore);
        else
            EXPECT_EQ(d0[f].ValoreCopia, 777);
        EXPECT_NE(d0[f].Valore, 777);
    }
}

// The carburation page's D0 sets the mapping's initial correction from the
// installation word it carries: -20 on CNG with the standard injectors only.
TEST(BlockDecoder, InjectionGainBlockGivesTheMappingsInitialCorrection)
{
    // Only bits 1 and 2 of the word matter in these rows: 0x02 and 0x03 have bit 1 set and bit 2
    // clear and give -20; 0x06 and 0x04 have bit 2 set and 0x00 has neither, and they give 0.
    for (auto [c161, atteso] : {std::pair{0x02, -20.0}, {0x06, 0.0}, {0x04, 0.0}, {0x00, 0.0}, {0x03, -20.0}}) {
        SCOPED_TRACE(c161);
        BancoParametri b;
        ConfigurazioneCentralina.TipoCentralina = QStringLiteral("QKS");
        CodicePagina = CodiceDi(Pagina::T_TPS);
        b.lista(prova::CodaScrittura(), {{0x21, 0xD0}}, 290);
        // A value that no row expects, so that the rows expecting 0 prove the correction was
        // written and not just left alone.
        StatoCarburazione.CorrezioneInizialeAutomappatura = 99;
        Bytes r{0x61, 0xD0};
        AggiungoLE(r, 524288, 4);
        AggiungoLE(r, 0, 4);
        AggiungoLE(r, 100, 2);
        AggiungoLE(r, 0, 2);
        AggiungoLE(r, 4, 2);
        AggiungoLE(r, 1024, 2);
        r.push_back(0x10); // 163
        r.push_back(0x00); // 164
        // Two fields of four bytes, four words and two bytes come before this one, which makes it
        // field 9.
        r.push_back(std::uint8_t(c161));
        for (int i = 0; i < 9; ++i)
            r.push_back(0);
        EseguoSeguito(InterpretoBloccoParametri(r));
        EXPECT_EQ(im().ParametriD0[9].Valore, c161);
        EXPECT_EQ(StatoCarburazione.CorrezioneInizialeAutomappatura, atteso);
    }
}

TEST(BlockDecoder, TransientsPassesFillTheirCopies)
{
    BancoParametri b;
    CodicePagina = 2;
    // High nibble 6 selects MappaAnticipo and low nibble 1 its row. Each of the 16 cells holds its
    // own index, so a shifted row would show.
    Bytes riga{0x61, 0xB5, 0x61};
    for (int k = 0; k < 16; ++k)
        AggiungoLE(riga, k, 2);
    b.lista(prova::ListaLettura(), {{0x21, 0xB5, 0x61}, {0x21, 0xB5, 0x61}}, 300);
    // Both entries request the same row, so the code alone tells the decoder which pass a reply
    // belongs to.
    prova::ListaLettura().Codice[1] = 303;
    EseguoSeguito(InterpretoBloccoParametri(riga));
    EXPECT_EQ(ImmagineParametri.MappaAnticipo[1][5].Valore, 5);
    // The first pass must leave the value as read alone; filling it is the second pass's job.
    EXPECT_EQ(ImmagineParametri.MappaAnticipo[1][5].ValoreLetto, 0);
    // The list has moved by itself and the second request is now in flight, so the next reply is
    // judged under 303.
    EXPECT_EQ(CodiceRichiesta, 303);
    EseguoSeguito(InterpretoBloccoParametri(riga));
    const auto& cella = ImmagineParametri.MappaAnticipo[1][5];
    // After both passes all four copies agree, so the page starts with no difference between what
    // it shows and what the ECU holds.
    EXPECT_EQ(cella.Valore, 5);
    EXPECT_EQ(cella.ValoreCopia, 5);
    EXPECT_EQ(cella.ValoreLetto, 5);
    EXPECT_EQ(cella.ValoreMemorizzato, 5);
    EXPECT_EQ(VoceInLista(Lista::Lettura, 26).Codice, -1); // version 10 with spark advance
}
