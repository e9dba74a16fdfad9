// Build tool: writes the shipped EOBD databases from the sample rows.
// Usage: gasecu_eobd_build OUT.MDB... -- SCRIPT.sql...
#include "obd/eobd_sample.h"
#include "platform/files.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::vector<std::filesystem::path> uscite, script;
    bool dopo = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--")
            dopo = true;
        else
            (dopo ? script : uscite).emplace_back(a);
    }
    if (uscite.empty()) {
        std::fprintf(stderr, "usage: gasecu_eobd_build OUT.MDB... -- SCRIPT.sql...\n");
        return 2;
    }
    QString errore;
    if (!gasecu::CreoDatabaseEOBDCampione(uscite.front(), script, &errore)) {
        std::fprintf(stderr, "%s\n", qPrintable(errore));
        return 1;
    }
    // Every edition's name gets the same rows.
    const std::optional<QByteArray> dati = gasecu::readFileWhole(uscite.front(), &errore);
    for (std::size_t i = 1; dati && i < uscite.size(); ++i)
        if (!gasecu::writeFileWhole(uscite[i], *dati, &errore)) {
            std::fprintf(stderr, "%s\n", qPrintable(errore));
            return 1;
        }
    return dati ? 0 : 1;
}
