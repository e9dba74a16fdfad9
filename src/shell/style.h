#pragma once
#include <QPixmap>
#include <QProxyStyle>
#include <QRgb>

#include <vector>

class QPainter;
class QRect;

namespace gasecu {

// The program's mark of the control with the keys: a clear frame just inside
// the rectangle. A control that draws itself (a picture of the home menu)
// wears the same one the style draws round the others.
void DisegnoSegnoFuoco(QPainter* pittore, const QRect& r);

// The platform's style without title-bar icons: the only title bars are the
// pages' frames, which show no buttons, and looking those icons up probes
// every image plugin on the first page shown.
class StileProgramma : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap icona, const QStyleOption* opzione, const QWidget* widget) const override;
    // A push button with the keys wears a clear frame: the platform style's own
    // mark is too faint to tell which button Return or Space will press. A text
    // box, list or grid (a scrolled area) and a tab bar with the keys wear it too.
    void drawControl(ControlElement elemento, const QStyleOption* opzione, QPainter* pittore,
                     const QWidget* widget) const override;
    // The same frame on a scroll bar, slider, list, spin box, option or check box
    // with the keys.
    void drawComplexControl(ComplexControl controllo, const QStyleOptionComplex* opzione, QPainter* pittore,
                            const QWidget* widget) const override;
    // A scroll bar of its own on a page sets a value, so Tab must reach it and
    // Right or Up raise it; those of a scrolled area keep the platform's ways.
    // Tab reaches the chosen option of a group, however it was chosen.
    void polish(QWidget* widget) override;
    // A disabled caption is drawn in a grey dark enough to be read on the
    // pages' light blue: the platform's own pale grey all but vanishes there.
    void polish(QPalette& palette) override;
    using QProxyStyle::polish;
    // A text box, read-only or not, and a tool button with the keys wear the frame too.
    void drawPrimitive(PrimitiveElement elemento, const QStyleOption* opzione, QPainter* pittore,
                       const QWidget* widget) const override;

    // A greyed picture made once for the picture and the grey it is made
    // with: a greyed page repaints its background under its progress bar at
    // each step, and the platform's style greys the whole picture each time.
    QPixmap generatedIconPixmap(QIcon::Mode modo, const QPixmap& immagine, const QStyleOption* opzione) const override;

protected:
    // The view of a list, grid or text area covers all but a pixel of its
    // frame: with the keys, the view wears the frame along its own edges.
    bool eventFilter(QObject* oggetto, QEvent* evento) override;

private:
    bool dipingoVista_ = false;
    struct Grigia {
        qint64 immagine;
        QRgb sfondo;
        QPixmap fatta;
    };
    // the last few, the latest first
    mutable std::vector<Grigia> grigie_;
};

} // namespace gasecu
