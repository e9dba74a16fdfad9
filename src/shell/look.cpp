/*
 * Gives the background colour and the picture files that belong to the edition set in
 * FlagEdizione. AspettoCorrente() reduces the flags to one look, from which the colour and the
 * file name suffix follow, and picture paths are resolved by FileImmagineProgramma(). Nothing is
 * kept between calls, so a changed flag or a newly copied picture counts from the next call.
 */
#include "shell/look.h"

#include "platform/data_folder.h"

#include "shell/editions.h"
#include "shell/program.h"

#include <algorithm>

namespace gasecu {

AspettoEdizione AspettoCorrente()
{
    if (FlagEdizione.KITHLK)
        return AspettoEdizione::HLK;
    if (FlagEdizione.VESTOL)
        return AspettoEdizione::Vestol;
    if (FlagEdizione.QU)
        return AspettoEdizione::QU;
    return AspettoEdizione::Predefinito;
}

std::uint32_t PrendoColoreSfondo()
{
    switch (AspettoCorrente()) {
    case AspettoEdizione::HLK: return Rgb(177, 189, 171);
    case AspettoEdizione::Vestol: return Rgb(171, 234, 252);
    case AspettoEdizione::QU: return Rgb(232, 232, 232);
    case AspettoEdizione::Predefinito: break;
    }
    // Packed with red lowest: 146, 206, 235 are 0x92, 0xCE, 0xEB and give 0xEBCE92, the value
    // ColoreSfondo starts with.
    return Rgb(146, 206, 235);
}

namespace {
const char* suffisso()
{
    switch (AspettoCorrente()) {
    case AspettoEdizione::HLK: return "hlk";
    case AspettoEdizione::Vestol: return "vestol";
    case AspettoEdizione::QU: return "qu";
    case AspettoEdizione::Predefinito: break;
    }
    return "vtr";
}
std::filesystem::path immagine(const std::string& nome) { return FileImmagineProgramma(std::filesystem::path(nome)); }
} // namespace

std::filesystem::path FileImmagineProgramma(const std::filesystem::path& relativo)
{
    const std::filesystem::path proprio = CartellaProgramma / "pictures" / relativo;
    std::error_code ec;
    // With the error code a folder that cannot be read counts as having no picture instead of
    // throwing.
    if (CartellaProgramma.empty() || std::filesystem::is_regular_file(proprio, ec))
        return proprio;
    const std::filesystem::path spedito = shippedDataFolder() / "pictures" / relativo;
    // When neither copy exists the program folder's path is returned, so a caller can get the path
    // of a missing file.
    return std::filesystem::is_regular_file(spedito, ec) ? spedito : proprio;
}

std::filesystem::path FileIconaEdizione() { return immagine(std::string("logo_") + suffisso() + ".svg"); }
std::filesystem::path FileSfondoEdizione() { return immagine(std::string("background_") + suffisso() + ".svg"); }
// the text ends at 1240, 770 of the 1280 x 800 picture, 72 high, three letters at most
QRectF PostoMarchioSfondo() { return {1060.0 / 1280, 710.0 / 800, 185.0 / 1280, 75.0 / 800}; }
std::filesystem::path FileImmagineComm(int indice)
{
    // An index out of range takes the nearest picture: 9 gives number 7, -1 gives number 0.
    return immagine(std::string("switch_") + suffisso() + "_" + std::to_string(std::clamp(indice, 0, 7)) + ".svg");
}
std::filesystem::path FileSplashEdizione()
{
    return immagine(FlagEdizione.VESTOL ? "splash_vestol.svg" : "splash_qu.svg");
}

} // namespace gasecu
