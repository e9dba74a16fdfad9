#pragma once
// The programming pages' text colours.
#include <QColor>
#include <QPalette>
#include <QWidget>

namespace gasecu {

inline const QColor BluScuroPagine(0, 0, 128);

// The colour of an enabled control; a disabled one keeps the style's grey.
inline void ColoroTesto(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    for (auto gruppo : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(gruppo, QPalette::WindowText, c);
        p.setColor(gruppo, QPalette::Text, c);
    }
    w->setPalette(p);
}

} // namespace gasecu
