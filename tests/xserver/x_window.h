#pragma once
// What the X server holds for a window of the program: the properties the
// program and the window manager set on it, read from the server itself.
#include <QGuiApplication>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace gasecu::test {

inline xcb_connection_t* ConnessioneX()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

inline xcb_atom_t AtomoX(const char* nome)
{
    xcb_connection_t* c = ConnessioneX();
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(nome)), nome), nullptr), &std::free);
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

inline QString NomeAtomoX(xcb_atom_t a)
{
    xcb_connection_t* c = ConnessioneX();
    std::unique_ptr<xcb_get_atom_name_reply_t, decltype(&std::free)> r(
        xcb_get_atom_name_reply(c, xcb_get_atom_name(c, a), nullptr), &std::free);
    return r ? QString::fromLatin1(xcb_get_atom_name_name(r.get()), xcb_get_atom_name_name_length(r.get())) : QString();
}

// The 32-bit values of a property (empty when the window has none).
inline std::vector<std::uint32_t> ProprietaX(xcb_window_t finestra, const char* nome)
{
    xcb_connection_t* c = ConnessioneX();
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> r(
        xcb_get_property_reply(c, xcb_get_property(c, 0, finestra, AtomoX(nome), XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr),
        &std::free);
    if (!r || r->format != 32)
        return {};
    const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
    return {v, v + xcb_get_property_value_length(r.get()) / 4};
}
inline std::vector<std::uint32_t> ProprietaX(const QWidget* w, const char* nome)
{
    return ProprietaX(xcb_window_t(w->winId()), nome);
}

// The names of the atoms a property lists (_NET_WM_STATE, _NET_WM_ALLOWED_ACTIONS).
inline QStringList AtomiX(const QWidget* w, const char* nome)
{
    QStringList l;
    for (std::uint32_t a : ProprietaX(w, nome))
        l << NomeAtomoX(a);
    return l;
}

inline xcb_window_t RadiceX()
{
    return xcb_setup_roots_iterator(xcb_get_setup(ConnessioneX())).data->root;
}

// A window manager owns the screen.
inline bool GestoreFinestreX() { return !ProprietaX(RadiceX(), "_NET_SUPPORTING_WM_CHECK").empty(); }

// The window with the frame the window manager has put round it, as the
// server has it now: the window's place on the screen widened by
// _NET_FRAME_EXTENTS (left, right, top, bottom).
inline QRect CorniceX(const QWidget* w)
{
    xcb_connection_t* c = ConnessioneX();
    const auto id = xcb_window_t(w->winId());
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> g(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr), &std::free);
    std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> t(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, RadiceX(), 0, 0), nullptr), &std::free);
    if (!g || !t)
        return {};
    QRect r(t->dst_x, t->dst_y, g->width, g->height);
    const auto bordi = ProprietaX(w, "_NET_FRAME_EXTENTS");
    if (bordi.size() == 4)
        r.adjust(-int(bordi[0]), -int(bordi[2]), int(bordi[1]), int(bordi[3]));
    return r;
}

} // namespace gasecu::test

namespace gasecu::test {

// A panel of the desktop along the bottom or the top of the screen, as a
// taskbar is: the window manager keeps maximised windows clear of it.
class PannelloX {
public:
    PannelloX(int altezza, bool sopra)
    {
        xcb_connection_t* c = ConnessioneX();
        const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const int largo = s->width_in_pixels, alto = s->height_in_pixels;
        id_ = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, id_, s->root, 0, std::int16_t(sopra ? 0 : alto - altezza),
                          std::uint16_t(largo), std::uint16_t(altezza), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          s->root_visual, 0, nullptr);
        const xcb_atom_t tipo = AtomoX("_NET_WM_WINDOW_TYPE_DOCK");
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id_, AtomoX("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &tipo);
        // left, right, top, bottom, then the edges' extents
        std::uint32_t strut[12] = {};
        strut[sopra ? 2 : 3] = std::uint32_t(altezza);
        strut[sopra ? 9 : 11] = std::uint32_t(largo - 1);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id_, AtomoX("_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL, 32, 12, strut);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id_, AtomoX("_NET_WM_STRUT"), XCB_ATOM_CARDINAL, 32, 4, strut);
        // where it stands, as the desktop asks (user-specified place and size)
        std::uint32_t dove[18] = {3, 0, std::uint32_t(sopra ? 0 : alto - altezza), std::uint32_t(largo), std::uint32_t(altezza)};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id_, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18, dove);
        xcb_map_window(c, id_);
        xcb_flush(c);
    }
    ~PannelloX()
    {
        xcb_destroy_window(ConnessioneX(), id_);
        xcb_flush(ConnessioneX());
    }
    PannelloX(const PannelloX&) = delete;
    PannelloX& operator=(const PannelloX&) = delete;

private:
    xcb_window_t id_ = XCB_WINDOW_NONE;
};

// The work area the window manager leaves for windows (the screen less its panels).
inline QRect AreaDiLavoroX()
{
    const auto a = ProprietaX(RadiceX(), "_NET_WORKAREA");
    return a.size() >= 4 ? QRect(int(a[0]), int(a[1]), int(a[2]), int(a[3])) : QRect();
}

} // namespace gasecu::test
