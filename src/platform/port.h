#pragma once
// The one way a lower subsystem reaches something above it: it owns a small
// interface, the program (src/app) installs the implementation, and the caller
// asks Porta<I>::attiva(). Nothing else fills a port.
#include <typeinfo>

namespace gasecu {

template <class I>
class Porta {
public:
    // The installed implementation; nullptr while none is (a test that builds
    // one subsystem alone, or the page that answers is not loaded).
    static I* attiva() { return slot(); }
    static void installo(I* implementazione) { slot() = implementazione; }
    static bool installata() { return slot() != nullptr; }

private:
    static I*& slot()
    {
        static I* p = nullptr;
        return p;
    }
};

} // namespace gasecu
