// The RPM page's block and the sensor calibrations give the ECU the bytes it
// sent when nothing was edited.
#include "../support/block_literals.h"
#include "link/core/prova.h"

#include "pages/rpm/rpm_continuations.h"
#include "pages/rpm/rpm_params.h"
#include "pages/rpm/sensor_calibration.h"
#include "mapfiles/map_image.h"
#include "platform/files.h"
#include "shell/pages.h"

#include <QTemporaryDir>

using namespace gasecu;
using namespace gasecu::test;

namespace {

// The open-window share is a list of 13 (0 to 12), the safety share an index of 6.
void C8Ammesso(Bytes& b)
{
    b[7] = std::uint8_t(b[7] % 13);
    b[8] = 0;
    b[15] = std::uint8_t(b[15] % 6);
    b[16] = 0;
}

} // namespace

TEST(RoundTrip, EveryRpmAndSensorBlockWrittenFromItsValuesAsReadGivesBackItsBytes)
{
    std::vector<int> c8{1, 1, 1, 1, 1};
    c8.insert(c8.end(), 10, 2);
    c8.insert(c8.end(), {1, 2, 1, 2, 2});
    const std::vector<int> taratura{2, 2, 2, 1, 1, 1, 2, 2, 2, 2};
    // A point of 0 is no calibration: it is read as the sensor's default point.
    auto puntiPredefiniti = [](int minimo, int spento) {
        return [=](Bytes b) {
            for (auto [pos, v] : {std::pair{11, minimo}, std::pair{15, spento}})
                if (b[std::size_t(pos)] == 0 && b[std::size_t(pos) + 1] == 0) {
                    b[std::size_t(pos)] = std::uint8_t(v & 0xFF);
                    b[std::size_t(pos) + 1] = std::uint8_t(v >> 8);
                }
            return b;
        };
    };
    OgniBloccoScrittoComeLetto({
        {"C8", 0xC8, CodiceDi(Pagina::T_Giri), codicegiri::Lettura, c8, [] { return DatiBloccoC8(true); },
         [](Bytes b) { return b; },
         C8Ammesso},
        {"C8 after an edit of TOut_Safety", 0xC8, CodiceDi(Pagina::T_Giri), codicegiri::Lettura, c8,
         [] {
             CampoGiri(c8::TOut_Safety).Valore = 2000;
             return DatiBloccoC8(false);
         },
         [](Bytes b) {
             b[5] = 0xD0;
             b[6] = 0x07;
             return b;
         },
         C8Ammesso},
        {"D9", 0xD9, CodiceDi(Pagina::T_MAP), codicemap::Lettura, taratura,
         [] { return DatiBloccoTaratura(Sensore::MAP); }, puntiPredefiniti(350, 1000), [](Bytes&) {}, {}, &prova::CodaScrittura()},
        {"DA", 0xDA, CodiceDi(Pagina::T_PressBenz), codicepressione::Lettura, taratura,
         [] { return DatiBloccoTaratura(Sensore::PressBenz); }, puntiPredefiniti(3000, 4500), [](Bytes&) {}, {},
         &prova::CodaScrittura()},
    });
}

// C8's words as the RPM page reads them, the signed ones with 0x8000 as 0
// (its period then 0, so the speed limit is 10000 rpm), each written back as
// the bytes it came from.
TEST(LetturaDelBlocco, C8ComeLoLeggeLaPaginaGiri)
{
    std::vector<int> c8{1, 1, 1, 1, 1};
    c8.insert(c8.end(), 10, 2);
    c8.insert(c8.end(), {1, 2, 1, 2, 2});
    auto campo = [](int f) { return [f] { return CampoGiri(f).Valore; }; };
    OgniLetteraleDelBlocco({0xC8, CodiceDi(Pagina::T_Giri), codicegiri::Lettura, c8, [] { return DatiBloccoC8(true); }},
                           {
                               {"field 6 at 0x8000", {{6, 0x8000}}, campo(6), 0},
                               {"field 6 at 0x8001", {{6, 0x8001}}, campo(6), -32767},
                               {"field 6 at 0xFFFF", {{6, 0xFFFF}}, campo(6), -1},
                               {"field 6 at 0x7FFF", {{6, 0x7FFF}}, campo(6), 32767},
                               {"field 7 at 20", {{7, 20}}, campo(7), 12},
                               {"field 7 at 0xFFFF", {{7, 0xFFFF}}, campo(7), 0},
                               {"field 7 at 0x8000", {{7, 0x8000}}, campo(7), 0},
                               {"field 8 at 0x8000", {{8, 0x8000}}, campo(8), 0},
                               {"field 8 at 125 ticks", {{8, 125}}, campo(8), 1},
                               {"field 9 at 128", {{9, 128}}, campo(9), 100},
                               {"field 9 at 0x8000", {{9, 0x8000}}, campo(9), 0},
                               {"field 10 at 5000", {{10, 5000}}, campo(10), 3000},
                               {"field 10 at 5000, semi-sequential", {{1, 8}, {10, 5000}}, campo(10), 1500},
                               {"field 10 at 0", {{10, 0}}, campo(10), 10000},
                               {"field 10 at 0x8000", {{10, 0x8000}}, campo(10), 10000},
                               {"field 11 at 0x8000", {{11, 0x8000}}, campo(11), ConvertoTestoInNumero(VociPercSafTON()[0])},
                               {"field 12 at 0x8000", {{12, 0x8000}}, campo(12), 0},
                               {"field 12 at 0xFFFF", {{12, 0xFFFF}}, campo(12), -0.008},
                           });
}

// D9 and DA as the two calibration pages read them: signed words, 0x8000 read
// as 0 and a pressure of 0 as the sensor's default point (the DJX's petrol
// pressure in tenths); a word read goes back as read, a point of 0 as its default.
TEST(LetturaDelBlocco, D9EDAComeLeLegganoLePagineDiTaratura)
{
    const std::vector<int> taratura{2, 2, 2, 1, 1, 1, 2, 2, 2, 2};
    auto campo = [](Sensore s, int f) { return [s, f] { return CampoTaratura(s, f).Valore; }; };
    const BloccoLetto d9{0xD9, CodiceDi(Pagina::T_MAP), codicemap::Lettura, taratura,
                         [] { return DatiBloccoTaratura(Sensore::MAP); }, &prova::CodaScrittura(), {{8, 200}, {10, 1013}}};
    OgniLetteraleDelBlocco(d9, {
                                   {"pressures 0", {{8, 0}, {10, 0}}, campo(Sensore::MAP, 8), 350, false},
                                   {"pressures 0, point 2", {{8, 0}, {10, 0}}, campo(Sensore::MAP, 10), 1000, false},
                                   {"pressures 200", {{8, 200}, {10, 1013}}, campo(Sensore::MAP, 8), 200},
                                   {"pressures 1013", {{8, 200}, {10, 1013}}, campo(Sensore::MAP, 10), 1013},
                                   {"field 8 at 0x8000", {{8, 0x8000}}, campo(Sensore::MAP, 8), 350},
                                   {"field 10 at 0x8000", {{10, 0x8000}}, campo(Sensore::MAP, 10), 1000},
                                   {"field 8 at 0x8001", {{8, 0x8001}}, campo(Sensore::MAP, 8), -32767},
                                   {"field 2 at 0xFC00", {{2, 0xFC00}}, campo(Sensore::MAP, 2), -1024},
                                   {"field 2 at 0x8000", {{2, 0x8000}}, campo(Sensore::MAP, 2), 0},
                                   {"field 1 at 0x8000", {{1, 0x8000}}, campo(Sensore::MAP, 1), 0},
                                   {"field 3 at 0x8000", {{3, 0x8000}}, campo(Sensore::MAP, 3), 0},
                                   {"field 4 at 0xFF", {{4, 0xFF}}, campo(Sensore::MAP, 4), 255},
                                   {"field 7 at 0x8000", {{7, 0x8000}}, campo(Sensore::MAP, 7), 0},
                                   {"field 9 at 0xFFFF", {{9, 0xFFFF}}, campo(Sensore::MAP, 9), -1},
                               });
    const BloccoLetto da{0xDA, CodiceDi(Pagina::T_PressBenz), codicepressione::Lettura, taratura,
                         [] { return DatiBloccoTaratura(Sensore::PressBenz); }, &prova::CodaScrittura(), {{8, 35}, {10, 45}}};
    auto tipo = [](const char* t) { return [t] { ConfigurazioneCentralina.TipoCentralina = QString::fromLatin1(t); }; };
    OgniLetteraleDelBlocco(da,
                           {
                               {"DJX field 8 at 35", {{8, 35}}, campo(Sensore::PressBenz, 8), 3.5},
                               {"DJX field 8 at 5", {{8, 5}}, campo(Sensore::PressBenz, 8), 0.5},
                               {"DJX field 8 at 0", {{8, 0}, {10, 0}}, campo(Sensore::PressBenz, 8), 50, false},
                               {"DJX field 10 at 0", {{8, 0}, {10, 0}}, campo(Sensore::PressBenz, 10), 100, false},
                               {"DJX field 8 at 0x8000", {{8, 0x8000}}, campo(Sensore::PressBenz, 8), 50},
                               {"DJX field 10 at 0x8000", {{10, 0x8000}}, campo(Sensore::PressBenz, 10), 100},
                               {"DJX field 8 at 0xFFFF", {{8, 0xFFFF}}, campo(Sensore::PressBenz, 8), -0.1},
                           },
                           tipo("DJX"));
    OgniLetteraleDelBlocco(da,
                           {
                               {"field 8 at 35", {{8, 35}}, campo(Sensore::PressBenz, 8), 35},
                               {"field 8 at 0", {{8, 0}, {10, 0}}, campo(Sensore::PressBenz, 8), 3000, false},
                               {"field 10 at 0", {{8, 0}, {10, 0}}, campo(Sensore::PressBenz, 10), 4500, false},
                               {"field 8 at 0x8000", {{8, 0x8000}}, campo(Sensore::PressBenz, 8), 3000},
                               {"field 10 at 0x8000", {{10, 0x8000}}, campo(Sensore::PressBenz, 10), 4500},
                               {"field 2 at 0x8000", {{2, 0x8000}}, campo(Sensore::PressBenz, 2), 0},
                               {"field 7 at 0x8000", {{7, 0x8000}}, campo(Sensore::PressBenz, 7), 0},
                               {"field 9 at 0x8000", {{9, 0x8000}}, campo(Sensore::PressBenz, 9), 0},
                               {"field 7 at 0x8001", {{7, 0x8001}}, campo(Sensore::PressBenz, 7), -32767},
                           },
                           tipo("QKS"));
}

// A point read as 0x8000 (shown as the default) and not edited is saved to
// the map image as the ECU's word, not as the default.
TEST(LetturaDelBlocco, UnPuntoA0x8000SiSalvaComeLetto)
{
    QTemporaryDir dir;
    const auto file = std::filesystem::path(dir.path().toStdString()) / "OWLMAPPA.TMP";
    ASSERT_TRUE(writeFileWhole(file, CreoImmagineMappa(std::vector<std::uint16_t>(4000, 0))));
    const std::vector<int> taratura{2, 2, 2, 1, 1, 1, 2, 2, 2, 2};
    std::optional<double> salvato;
    OgniLetteraleDelBlocco({0xD9, CodiceDi(Pagina::T_MAP), codicemap::Lettura, taratura,
                            [&] {
                                EXPECT_TRUE(SalvoTaraturaSuFile(Sensore::MAP, file));
                                salvato = LeggoRecordMappa(file, 410);
                                return DatiBloccoTaratura(Sensore::MAP);
                            },
                            &prova::CodaScrittura(), {{10, 1000}}},
                           {{"field 8 at 0x8000", {{8, 0x8000}}, [] { return CampoTaratura(Sensore::MAP, tar::FisMinimo).Valore; }, 350}});
    EXPECT_EQ(salvato, -32768);
}

// The RPM block and both calibrations saved into the map image and loaded
// back, nothing edited: a field the ECU sent as 0x8000 shows what it showed
// when read (0, a point its default, the speed limit of a period 0), not
// -32768, and goes back as 00 80.
TEST(RoundTrip, TheRpmAndSensorBlocksThroughTheMapImageShowAndGiveBackWhatWasRead)
{
    static QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::filesystem::path file = std::filesystem::path(dir.path().toStdString()) / "OWLMAPPA.TMP";
    std::vector<int> c8{1, 1, 1, 1, 1};
    c8.insert(c8.end(), 10, 2);
    c8.insert(c8.end(), {1, 2, 1, 2, 2});
    const std::vector<int> taratura{2, 2, 2, 1, 1, 1, 2, 2, 2, 2};
    auto taraturaAttraverso = [&file](Sensore s) {
        return [&file, s] {
            // The three configuration bytes come from the image's configuration
            // records, which the calibration does not save: kept as read.
            std::vector<Parametro*> campi;
            std::vector<Parametro> altri;
            for (int f = 1; f <= 10; ++f) {
                campi.push_back(&CampoTaratura(s, f));
                altri.push_back(CampoTaratura(s, f));
            }
            SenzaValoreAttraversoImmagine(
                file, campi, [&file, s] { return SalvoTaraturaSuFile(s, file); },
                [&file, s, &altri] {
                    const bool letto = CaricoTaraturaDaFile(s, file);
                    for (int f = tar::Config163; f <= tar::Config161; ++f)
                        CampoTaratura(s, f) = altri[std::size_t(f - 1)];
                    return letto;
                });
            return DatiBloccoTaratura(s);
        };
    };
    // A point of 0 is no calibration (read as the default): kept off 0 here.
    auto bordi = [](Bytes& b) {
        if (b.size() > 11 && b[11] == 0 && b[12] == 0)
            b[11] = 1;
        if (b.size() > 15 && b[15] == 0 && b[16] == 0)
            b[15] = 1;
    };
    OgniBloccoScrittoComeLetto({
        {"C8 through the map image", 0xC8, CodiceDi(Pagina::T_Giri), codicegiri::Lettura, c8,
         [&file] {
             // The flags, cylinders and injector order go through the image's
             // configuration records, by their own rules: the signed words 6 to 12 are
             // the ones compared, the other fields kept as read.
             std::vector<Parametro*> campi;
             std::vector<Parametro> altri;
             for (int f = 1; f <= 20; ++f) {
                 campi.push_back(&CampoGiri(f));
                 altri.push_back(CampoGiri(f));
             }
             SenzaValoreAttraversoImmagine(
                 file, campi, [&file] { return SalvoParametriGiriSuFile(file, QString(), false).salvato; },
                 [&file, &altri] {
                     const bool letto = LeggoParametriGiriDaFile(file);
                     for (int f = 1; f <= 20; ++f)
                         if (f < 6 || f > 12)
                             CampoGiri(f) = altri[std::size_t(f - 1)];
                     return letto;
                 });
             return DatiBloccoC8(true);
         },
         [](Bytes b) { return b; },
         C8Ammesso},
        {"D9 through the map image", 0xD9, CodiceDi(Pagina::T_MAP), codicemap::Lettura, taratura,
         taraturaAttraverso(Sensore::MAP), [](Bytes b) { return b; }, bordi, {}, &prova::CodaScrittura()},
        {"DA through the map image", 0xDA, CodiceDi(Pagina::T_PressBenz), codicepressione::Lettura, taratura,
         taraturaAttraverso(Sensore::PressBenz), [](Bytes b) { return b; }, bordi, {}, &prova::CodaScrittura()},
    });
}
