#pragma once
#include <QApplication>

namespace gasecu::test {

// The one application object of a test run with widgets; never destroyed,
// as Qt's own statics go first at exit.
inline QApplication& WidgetApp()
{
    static int argc = 1;
    static char nome[] = "gasecu_test";
    static char* argv[] = {nome, nullptr};
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

} // namespace gasecu::test
