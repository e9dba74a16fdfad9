#pragma once
#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>

// The real port and timers need a Qt application object; one for the whole run.
inline QCoreApplication& qtApp()
{
    static int argc = 1;
    static char name[] = "test_platform";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? QCoreApplication::instance()
                                                                 : new QCoreApplication(argc, argv);
    return *app;
}

// Runs the Qt loop until pred holds or maxMs of real time pass (real I/O takes real time).
inline bool processUntil(const std::function<bool()>& pred, int maxMs = 3000)
{
    qtApp();
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > maxMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}
