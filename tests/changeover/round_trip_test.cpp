// The changeover and tank-level tables give the ECU the bytes it sent when
// nothing was edited.
#include "../support/block_literals.h"
#include "link/core/prova.h"

#include "pages/changeover/changeover_continuations.h"
#include "pages/changeover/changeover_table.h"
#include "pages/changeover/tank_table.h"
#include "mapfiles/map_image.h"
#include "mapfiles/map_records.h"
#include "platform/files.h"

#include <QTemporaryDir>

using namespace gasecu;
using namespace gasecu::test;

TEST(RoundTrip, EveryChangeoverBlockWrittenFromItsValuesAsReadGivesBackItsBytes)
{
    std::vector<int> b6(8, 2);
    b6.insert(b6.end(), {1, 1, 1});
    OgniBloccoScrittoComeLetto({
        {"C3", 0xC3, 0, codicecommutazione::Lettura, std::vector<int>(26, 2), [] { return DatiBloccoC3(Valori::Letti); }},
        {"B6", 0xB6, 0, codiceserbatoio::Lettura, b6, [] { return DatiBloccoB6(false); },
         [](Bytes b) {
             // The builder writes ten fields: the sensor state byte stays the ECU's.
             b.pop_back();
             return b;
         }},
    });
}

// B6's words as the tank-level page reads them: signed, 0x8000 read as 0 (an
// empty point at 0 gives a threshold between 0 and the full point), the
// thresholds' readings computed from the two points, each word written back as read.
TEST(LetturaDelBlocco, B6ComeLoLeggeLaPaginaDelSerbatoio)
{
    std::vector<int> b6(8, 2);
    b6.insert(b6.end(), {1, 1, 1});
    auto& t = ImmagineParametri.TabellaSerbatoio;
    auto soglia = [&t] { return t[2].Grezzo.Valore; };
    const BloccoLetto blocco{0xB6, 0, codiceserbatoio::Lettura, b6, [] { return DatiBloccoB6(false); }, &prova::ListaLettura(), {},
                             [](Bytes b) {
                                 b.pop_back();
                                 return b;
                             }};
    OgniLetteraleDelBlocco(blocco, {
                                       {"50 % of 100..900, full at 100 %", {{1, 100}, {2, 900}, {3, 50}, {11, 2}}, soglia, 500},
                                       {"50 % of 100..900, full at 80 %", {{1, 100}, {2, 900}, {3, 50}, {11, 6}}, soglia, 600},
                                       {"0 % is the empty point", {{1, 100}, {2, 900}, {3, 0}, {11, 2}}, soglia, 100},
                                       {"empty point at 0x8000", {{1, 0x8000}, {2, 1000}, {3, 50}, {11, 2}}, soglia, 500},
                                       {"empty point at 0x8000 reads 0", {{1, 0x8000}, {2, 1000}}, [&t] { return t[0].Grezzo.Valore; }, 0},
                                       {"full point at 0xFFFF", {{2, 0xFFFF}}, [&t] { return t[1].Grezzo.Valore; }, -1},
                                       {"threshold at 0x8000", {{1, 100}, {2, 900}, {3, 0x8000}}, [&t] { return t[2].Percentuale.Valore; }, 0},
                                       {"threshold at 0x8001", {{7, 0x8001}}, [&t] { return t[6].Percentuale.Valore; }, -32767},
                                       {"field 8 at 0x8000", {{8, 0x8000}}, [] { return ImmagineParametri.B6Extra[0].Valore; }, 0},
                                       {"field 8 at 0xFFFF", {{8, 0xFFFF}}, [] { return ImmagineParametri.B6Extra[0].Valore; }, -1},
                                   });
}

// The tank table saved into the map image and loaded back, nothing edited,
// gives the ECU the bytes it sent: a word of 0x8000 (no value, shown 0) is kept
// in its record, shows 0 again and goes back as 00 80, not as 00 00. The image
// starts as the ECU's copy of its configuration words, which the tank page
// saves in part only.
TEST(RoundTrip, TheTankTableThroughTheMapImageGivesBackItsBytes)
{
    static QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::filesystem::path file = std::filesystem::path(dir.path().toStdString()) / "OWLMAPPA.TMP";
    std::vector<int> b6(8, 2);
    b6.insert(b6.end(), {1, 1, 1});
    OgniBloccoScrittoComeLetto({
        {"B6 through the map image", 0xB6, 0, codiceserbatoio::Lettura, b6,
         [&file] {
             std::vector<std::uint16_t> parole(RecordImmagineCompleta, 0);
             parole[recordmappa::ConfigurazioneDispositivi - 1] = std::uint16_t(ConfigSensoreSerbatoio().ValoreLetto);
             parole[recordmappa::ConfigurazioneSensori - 1] = std::uint16_t(ConfigAggiuntivaSerbatoio().ValoreLetto);
             EXPECT_TRUE(writeFileWhole(file, CreoImmagineMappa(parole)));
             const auto& b6 = ImmagineParametri.ParametriB6.campi;
             const auto senzaValore = CampiSenzaValore({b6.begin(), b6.end()});
             EXPECT_TRUE(SalvoParametriSerbatoioSuFile(file));
             AzzeroValoriParametri();
             AzzeroDescrittoriParametri();
             EXPECT_TRUE(LeggoParametriSerbatoioDaFile(file, false));
             MostranoComeLetti(senzaValore);
             return DatiBloccoB6(false);
         },
         [](Bytes b) {
             b.pop_back();
             return b;
         }},
    });
}
