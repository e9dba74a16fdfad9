#pragma once
// The edition look: colours and the pictures of each brand edition.
#include <QRectF>
#include <QString>
#include <cstdint>
#include <filesystem>

namespace gasecu {

// Order of precedence: KITHLK, VESTOL, QU, otherwise the default look.
enum class AspettoEdizione { Predefinito, HLK, Vestol, QU };
AspettoEdizione AspettoCorrente();

// The edition's window background colour, red in the low byte.
std::uint32_t PrendoColoreSfondo();
inline std::uint32_t ColoreSfondo = 0xEBCE92; // red 146, green 206, blue 235
inline constexpr std::uint32_t Rgb(int r, int g, int b) { return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16; }

// Picture files of the current look, in the pictures folder of the program folder.
// A picture under pictures/ (relativo from there): the program folder's copy,
// which replaces the shipped one; on a first start the shipped one until its
// copy has been made.
std::filesystem::path FileImmagineProgramma(const std::filesystem::path& relativo);
std::filesystem::path FileIconaEdizione();
std::filesystem::path FileSfondoEdizione();
std::filesystem::path FileImmagineComm(int indice); // 0..7
std::filesystem::path FileSplashEdizione();         // VESTOL or QU picture
// Where the edition's mark stands on its background picture (the text in its
// bottom right corner that data/pictures/make_pictures.py writes), in
// fractions of the picture's width and height.
QRectF PostoMarchioSfondo();

} // namespace gasecu
