// The installation page's blocks give the ECU the bytes it sent when nothing
// was edited, Phi included where the ECU has it.
#include "../support/round_trip.h"
#include "link/core/prova.h"

#include "pages/installation/installation_blocks.h"
#include "pages/installation/installation_map.h"
#include "pages/installation/installation_params.h"

#include <QTemporaryDir>

using namespace gasecu;
using namespace gasecu::test;

namespace {

// C5's layout: configuration bytes, the displacement, the cylinders, ten
// signed words (P1, MAP and input 3), three bytes, the flow meter and the coil words.
std::vector<int> LarghezzeC5()
{
    std::vector<int> c5{1, 1, 1, 1, 1, 2, 1};
    c5.insert(c5.end(), 10, 2);
    c5.insert(c5.end(), {1, 1, 1, 2, 2});
    return c5;
}

// The flow-meter type 3 is read as 2 (bits 7-6 of byte 20) and goes back so.
Bytes DebimetroComeLetto(Bytes b)
{
    if ((b[30] & 0xC0) == 0xC0)
        b[30] = std::uint8_t(0x80 | (b[30] & 0x3F));
    return b;
}

} // namespace

TEST(RoundTrip, EveryInstallationBlockWrittenFromItsValuesAsReadGivesBackItsBytes)
{
    const std::vector<int> c5 = LarghezzeC5();
    OgniBloccoScrittoComeLetto({
        {"C5", 0xC5, 10, impianto::CodiceLettura, c5, [] { return impianto::DatiBloccoC5(true); }, DebimetroComeLetto},
        {"C5 after an edit of the displacement", 0xC5, 10, impianto::CodiceLettura, c5,
         [] {
             impianto::CilindrataMotore().Valore = 1600;
             return impianto::DatiBloccoC5(false);
         },
         [](Bytes b) {
             b = DebimetroComeLetto(b);
             b[5] = 0x40;
             b[6] = 0x06;
             return b;
         }},
        {"C6 with Phi", 0xC6, 10, impianto::CodiceLettura, std::vector<int>(22, 2), [] { return impianto::DatiBloccoC6(true); }},
        {"C6 without Phi", 0xC6, 10, impianto::CodiceLettura, std::vector<int>(21, 2), [] { return impianto::DatiBloccoC6(true); }},
        {"B4", 0xB4, 10, impianto::CodiceLettura, std::vector<int>(34, 2), [] { return impianto::DatiBloccoB4(true); },
         [](Bytes b) {
             // The write ends with 34 bytes 0xFF that the reply does not carry.
             b.insert(b.end(), 34, 0xFF);
             return b;
         }},
    });
}

// C5 saved into the installation page's map image and loaded back, nothing
// edited: a word the ECU sent as 0x8000 (D9's first three, fields 12 to 14,
// read as 0) is kept in its record and goes back as 00 80, as the MAP
// calibration page's image gives it; every other word of the displacement, the
// P1, MAP and input 3 calibrations goes back as read too.
TEST(RoundTrip, C5ThroughTheInstallationImageGivesBackWhatWasRead)
{
    static QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::filesystem::path file = std::filesystem::path(dir.path().toStdString()) / "OWLMAPPA.TMP";
    OgniBloccoScrittoComeLetto({
        {"C5 through the installation image", 0xC5, 10, impianto::CodiceLettura, LarghezzeC5(),
         [&file] {
             // The configuration bytes, the flow meter and the coil words go
             // through the image by their own rules: kept as read here.
             auto& c5 = ImmagineParametri.ParametriC5;
             std::vector<Parametro*> campi;
             std::vector<Parametro> altri;
             for (int f = 1; f <= 22; ++f) {
                 campi.push_back(&c5[f]);
                 altri.push_back(c5[f]);
             }
             SenzaValoreAttraversoImmagine(
                 file, campi, [&file] { return impianto::SalvoDatiImpianto(file, false, false).scritto; },
                 [&file, &altri, &c5] {
                     const bool letto = impianto::LeggoParametriImpiantoDaFile(file);
                     for (int f = 1; f <= 22; ++f)
                         if (f < 6 || f > 19)
                             c5[f] = altri[std::size_t(f - 1)];
                     return letto;
                 });
             return impianto::DatiBloccoC5(true);
         },
         DebimetroComeLetto, [](Bytes&) {}, {}, &prova::ListaLettura(), 8},
    });
}
