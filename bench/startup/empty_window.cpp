// The reference: an empty Qt main window, maximised like the program's.
#include <QApplication>
#include <QMainWindow>

#include "app/paint_probe.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    gasecu::InstalloSondaDisegno(app);
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("gasecu-empty-window"));
    w.resize(1024, 768);
    w.showMaximized();
    return app.exec();
}
