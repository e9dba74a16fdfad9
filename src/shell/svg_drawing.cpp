// The SVG renderer, loaded by the program only when a picture must be drawn
// (pictures.cpp): a start whose drawings are all kept on disk never loads
// Qt SVG. Plain C entry point, so that the two sides share no symbols of
// their own; the image comes from the program's allocator.
#include "shell/svg_drawing.h"

#include <QPainter>
#include <QSvgRenderer>

extern "C" Q_DECL_EXPORT bool gasecu_disegno_svg(const QByteArray* dati, const QString* file, QSize dimensione,
                                                 bool opaca, gasecu::NuovaImmagineSvg nuova, QImage* esito)
{
    QSvgRenderer r;
    if (!(dati ? r.load(*dati) : r.load(*file)))
        return false;
    const QSize d = dimensione.isValid() && !dimensione.isEmpty() ? dimensione : r.defaultSize();
    QImage im = nuova(d, opaca);
    im.fill(opaca ? Qt::black : Qt::transparent);
    {
        QPainter painter(&im);
        painter.setRenderHint(QPainter::Antialiasing);
        r.render(&painter);
    }
    *esito = std::move(im);
    return true;
}
