// The transients page's blocks and advance rows give the ECU the bytes it sent
// when nothing was edited.
#include "../support/block_literals.h"
#include "link/core/prova.h"

#include "pages/transients/transients_continuations.h"
#include "pages/transients/transients_params.h"
#include "shell/pages.h"

#include <QTemporaryDir>

using namespace gasecu;
using namespace gasecu::test;

namespace {

// Block D7 as read before D8: the write of D8 carries its fields 4 and 5.
const Bytes D7Letto{0x61, 0xD7, 0x00, 0x04, 0x30, 0x02, 0x40, 0x02, 0x9C, 0xFF, 0x64, 0x00, 0x07};

} // namespace

// The page's second read stores the values as read.
TEST(RoundTrip, EveryTransientsBlockWrittenFromItsValuesAsReadGivesBackItsBytes)
{
    const int pagina = CodiceDi(Pagina::TranRil);
    const int codice = codicetr::SecondaLettura;
    OgniBloccoScrittoComeLetto({
        {"D7", 0xD7, pagina, codice, {2, 2, 2, 2, 2, 1}, [] { return DatiBloccoD7(true); }},
        {"D2", 0xD2, pagina, codice, std::vector<int>(24, 2), [] { return DatiBloccoD2(true); }},
        {"D1", 0xD1, pagina, codice, {1, 2, 2, 2, 1}, [] { return DatiBloccoD1(true); },
         [](Bytes b) {
             // Field 4 is not stored: the write carries 0 there, and six bytes 0 after field 5.
             b[5] = b[6] = 0;
             b.insert(b.end(), 6, 0);
             return b;
         }},
        {"C9", 0xC9, pagina, codice, {1, 1, 1, 2, 2, 2, 2, 1, 1, 2, 2, 2, 2}, [] { return DatiBloccoC9(true); },
         [](Bytes b) {
             // The three configuration bytes are the ECU's: the write starts after them.
             b.erase(b.begin(), b.begin() + 3);
             return b;
         }},
        {"D8", 0xD8, pagina, codice, {2, 2, 2, 2, 2, 2, 1, 2}, [] { return DatiBloccoD8(true); },
         [](Bytes b) {
             // The cold-start flag is 1 or 0, and a limit of 0 is read as 8000.
             b[12] = b[12] == 1 ? 1 : 0;
             if (b[13] == 0 && b[14] == 0) {
                 b[13] = 0x40;
                 b[14] = 0x1F;
             }
             // D7's fields 4 and 5 follow.
             b.insert(b.end(), D7Letto.begin() + 8, D7Letto.begin() + 12);
             return b;
         },
         [](Bytes&) {}, {D7Letto}},
        {"B5 advance row", 0xB5, pagina, codice, LarghezzeRigaB5(16), [] { return DatiRigaAnticipi(true, 5); },
         [](Bytes b) { return b; }, [](Bytes& b) { b[0] = 0x65; }},
        // The page's first read gave the same words; the fitter then edits the
        // longest time on petrol (field 6, fifths): 12 s.
        {"C9 after an edit of field 6", 0xC9, pagina, codice, {1, 1, 1, 2, 2, 2, 2, 1, 1, 2, 2, 2, 2},
         [] {
             for (int f = 4; f <= 13; ++f)
                 ImmagineParametri.ParametriC9[f].Valore = ImmagineParametri.ParametriC9[f].ValoreLetto;
             ImmagineParametri.ParametriC9[6].Valore = 12;
             return DatiBloccoC9(false);
         },
         [](Bytes b) {
             b.erase(b.begin(), b.begin() + 3);
             b[4] = 60;
             b[5] = 0;
             return b;
         }},
    });
}

// C9's words as the transients page reads them: signed but the fifths of
// field 6, 0x8000 read as 0, and each written back as the bytes it came from.
TEST(LetturaDelBlocco, C9ComeLoLeggeLaPaginaDeiTransitori)
{
    auto campo = [](int f) { return [f] { return ImmagineParametri.ParametriC9[f].ValoreLetto; }; };
    const BloccoLetto c9{0xC9, CodiceDi(Pagina::TranRil), codicetr::SecondaLettura, {1, 1, 1, 2, 2, 2, 2, 1, 1, 2, 2, 2, 2},
                         [] { return DatiBloccoC9(true); }, &prova::ListaLettura(), {},
                         [](Bytes b) {
                             b.erase(b.begin(), b.begin() + 3);
                             return b;
                         }};
    OgniLetteraleDelBlocco(c9, {
                                   {"field 6 at 33", {{6, 33}}, campo(6), 6.6},
                                   {"field 6 at 0x8000, unsigned", {{6, 0x8000}}, campo(6), 6553.6},
                                   {"field 4 at 65535", {{4, 0xFFFF}}, campo(4), -1},
                                   {"field 4 at 0x8000", {{4, 0x8000}}, campo(4), 0},
                                   {"field 4 at 0x8001", {{4, 0x8001}}, campo(4), -32767},
                                   {"field 4 at 0x7FFF", {{4, 0x7FFF}}, campo(4), 32767},
                                   {"field 5 at 0x8000", {{5, 0x8000}}, campo(5), 0},
                                   {"field 7 at 0x8000", {{7, 0x8000}}, campo(7), 0},
                                   {"field 8 at 0xFF", {{8, 0xFF}}, campo(8), 255},
                                   {"field 10 at 0x8000", {{10, 0x8000}}, campo(10), 0},
                                   {"field 11 at 0x8000", {{11, 0x8000}}, campo(11), 0},
                                   {"field 12 at 32768", {{12, 0x8000}}, campo(12), 0},
                                   {"field 12 at 0xFFFF", {{12, 0xFFFF}}, campo(12), -1},
                                   {"field 13 at 0x8000", {{13, 0x8000}}, campo(13), 0},
                               });
}

// C9 saved into the map image and loaded back, nothing edited: a field the ECU
// sent as 0x8000 shows 0 again (not -32768) and goes back as 00 80.
TEST(RoundTrip, C9ThroughTheMapImageShowsAndGivesBackWhatWasRead)
{
    static QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::filesystem::path file = std::filesystem::path(dir.path().toStdString()) / "OWLMAPPA.TMP";
    OgniBloccoScrittoComeLetto({
        {"C9 through the map image", 0xC9, CodiceDi(Pagina::TranRil), codicetr::SecondaLettura,
         {1, 1, 1, 2, 2, 2, 2, 1, 1, 2, 2, 2, 2},
         [&file] {
             std::vector<Parametro*> campi;
             // the page's first read gave the same words: its values are the ones read
             for (int f = 4; f <= 13; ++f) {
                 Parametro& p = ImmagineParametri.ParametriC9[f];
                 p.Valore = p.ValoreLetto;
                 campi.push_back(&p);
             }
             SenzaValoreAttraversoImmagine(
                 file, campi, [&file] { return SalvoParametriTranRilSuFile(file); },
                 [&file] { return LeggoParametriTranRilDaFile(file); });
             return DatiBloccoC9(true);
         },
         [](Bytes b) {
             b.erase(b.begin(), b.begin() + 3);
             return b;
         }},
    });
}
