#include "shell/ui.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace gasecu {

namespace {

template <typename T>
using Risposta = std::unique_ptr<T, decltype(&std::free)>;

enum Atomo { SupportingWmCheck, WmName, Utf8, Tipo, TipoMenu, TipoDialog, TipoNormal, NumeroAtomi };

struct Atomi {
    xcb_atom_t a[NumeroAtomi] = {};
    bool pronti = false;
};

bool LeggoAtomi(xcb_connection_t* c, Atomi& atomi)
{
    if (atomi.pronti)
        return true;
    static const char* const nomi[NumeroAtomi] = {"_NET_SUPPORTING_WM_CHECK", "_NET_WM_NAME", "UTF8_STRING",
                                                   "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_MENU",
                                                   "_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_WINDOW_TYPE_NORMAL"};
    xcb_intern_atom_cookie_t richieste[NumeroAtomi];
    for (int i = 0; i < NumeroAtomi; ++i)
        richieste[i] = xcb_intern_atom(c, 0, std::uint16_t(std::strlen(nomi[i])), nomi[i]);
    bool tutti = true;
    for (int i = 0; i < NumeroAtomi; ++i) {
        Risposta<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(c, richieste[i], nullptr), &std::free);
        if (r)
            atomi.a[i] = r->atom;
        else
            tutti = false;
    }
    atomi.pronti = tutti;
    return tutti;
}

// The window the window manager names itself on, or none without one.
xcb_window_t FinestraDelGestore(xcb_connection_t* c, xcb_window_t radice, const Atomi& atomi)
{
    Risposta<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c, xcb_get_property(c, 0, radice, atomi.a[SupportingWmCheck], XCB_ATOM_WINDOW, 0, 1), nullptr),
        &std::free);
    if (!r || r->format != 32 || xcb_get_property_value_length(r.get()) < 4)
        return XCB_WINDOW_NONE;
    return *static_cast<xcb_window_t*>(xcb_get_property_value(r.get()));
}

std::string NomeDelGestore(xcb_connection_t* c, xcb_window_t radice, const Atomi& atomi)
{
    const xcb_window_t g = FinestraDelGestore(c, radice, atomi);
    if (g == XCB_WINDOW_NONE)
        return {};
    Risposta<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c, xcb_get_property(c, 0, g, atomi.a[WmName], atomi.a[Utf8], 0, 64), nullptr), &std::free);
    if (!r || r->format != 8)
        return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(r.get())),
                       std::size_t(xcb_get_property_value_length(r.get())));
}

// Openbox gives every dialog a minimise button, with or without a parent it
// is transient for, and leaves the functions a window asks for in its
// _MOTIF_WM_HINTS aside for minimise and maximise by design; minimising a
// transient box minimises the main window with it. Only a window of the menu
// type has neither button (nor a maximise function), and a modal one still
// takes the keyboard as it opens. Other window managers honour the hints Qt
// sets from FinestraRiquadro, so the dialog type stays theirs.
void TipoSenzaRiduzione(QWidget* finestra)
{
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return;
    static Atomi atomi;
    if (!LeggoAtomi(c, atomi))
        return;
    const auto id = xcb_window_t(finestra->winId());
    Risposta<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr), &std::free);
    if (!g)
        return;
    const std::string gestore = NomeDelGestore(c, g->root, atomi);
    if (QString::fromStdString(gestore).compare(QLatin1String("Openbox"), Qt::CaseInsensitive) != 0)
        return;
    const xcb_atom_t tipi[] = {atomi.a[TipoMenu], atomi.a[TipoDialog], atomi.a[TipoNormal]};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atomi.a[Tipo], XCB_ATOM_ATOM, 32, 3, tipi);
    xcb_flush(c);
}

class TipoRiquadri : public QObject {
public:
    TipoRiquadri() { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // The show event comes after the window is made and before it is
        // mapped: the window manager reads the type as it takes the window.
        if (e->type() != QEvent::Show || !o->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(o);
        if (w->isWindow() && w->windowType() == Qt::Dialog && QGuiApplication::platformName() == QLatin1String("xcb"))
            TipoSenzaRiduzione(w);
        return false;
    }
};

} // namespace

void InstalloTipoRiquadri()
{
    static TipoRiquadri* tipo = nullptr;
    if (!tipo && qApp)
        tipo = new TipoRiquadri; // lives as long as the application
}

} // namespace gasecu
