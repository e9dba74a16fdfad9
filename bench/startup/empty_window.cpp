// The reference: an empty Qt main window, maximised like the program's. The
// program also sets the screen's geometry, since without a window manager
// showMaximized alone leaves the window at its own size; so does this.
#include <QApplication>
#include <QMainWindow>
#include <QScreen>

#include "app/paint_probe.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    gasecu::InstalloSondaDisegno(app);
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("gasecu-empty-window"));
    w.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    w.showMaximized();
    return app.exec();
}
