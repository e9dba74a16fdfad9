#pragma once
// The entry point of the SVG drawing module (gasecu_svg, beside the program).
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace gasecu {

// A fresh image of that size for an opaque or a see-through drawing.
using NuovaImmagineSvg = QImage (*)(QSize dimensione, bool opaca);
// Draws the SVG of dati (or, when null, of file) at dimensione, or at its own
// size when dimensione is empty, into a fresh image; false when it is no SVG.
using DisegnoSvg = bool (*)(const QByteArray* dati, const QString* file, QSize dimensione, bool opaca,
                            NuovaImmagineSvg nuova, QImage* esito);
inline constexpr const char* ModuloSvg = "libgasecu_svg.so";
inline constexpr const char* FunzioneDisegnoSvg = "gasecu_disegno_svg";

} // namespace gasecu
