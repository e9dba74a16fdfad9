#pragma once
// Pictures drawn once per size and shared; the start's drawings are also kept
// on disk, so a later start maps them instead of drawing them again.
#include <QPixmap>
#include <QSize>
#include <filesystem>

namespace gasecu {

// A picture drawn at dimensione device pixels for a screen of scala pixels a
// point, shared with every other caller asking for the same. Null when the
// file is missing or is not a picture.
QPixmap CaricoImmagine(const std::filesystem::path& file, QSize dimensione = {}, qreal scala = 1.0);
// The same for an opaque picture (a window background), kept at three bytes
// a pixel: a quarter less memory than a picture with its alpha.
QPixmap CaricoSfondo(const std::filesystem::path& file, QSize dimensione, qreal scala = 1.0);

// Where drawings are kept between starts; empty (the default): nowhere. Set
// at start, before anything is drawn: it forgets what was drawn before.
void ImpostoCartellaDisegni(const std::filesystem::path& cartella);
// Once the start has been drawn: keeps on disk every drawing still shown
// that is not there yet, and removes the kept drawings this start did not
// use. A folder that cannot be written only costs the next start the drawing.
void SalvoDisegni();

} // namespace gasecu
