// The reference: an empty Qt main window, maximised like the program's.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("gasecu-empty-window"));
    w.resize(1024, 768);
    w.showMaximized();
    return app.exec();
}
