#pragma once
// The entry point of the SVG drawing module (gasecu_svg, in lib/gasecu/modules beside the program's bin/).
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
// The module's path from the program's own folder (bin/).
inline constexpr const char* ModuloSvg = "../lib/gasecu/modules/libgasecu_svg.so";
inline constexpr const char* FunzioneDisegnoSvg = "gasecu_disegno_svg";

} // namespace gasecu
