// Build tool: writes the shipped data's history of hashes.
// Usage: gasecu_shipped_history SHARE EARLIER
// SHARE: the build's shipped data; EARLIER: the hashes of the versions before.
#include "platform/data_folder.h"
#include "platform/files.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: gasecu_shipped_history SHARE EARLIER\n");
        return 2;
    }
    QString errore;
    const auto earlier = gasecu::readFileWhole(argv[2], &errore);
    if (!earlier) {
        std::fprintf(stderr, "gasecu_shipped_history: %s\n", qPrintable(errore));
        return 1;
    }
    if (!gasecu::writeShippedHistory(argv[1], *earlier, &errore)) {
        std::fprintf(stderr, "gasecu_shipped_history: %s\n", qPrintable(errore));
        return 1;
    }
    return 0;
}
