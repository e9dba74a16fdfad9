// gasecu-settings FOLDER: writes the edition's default settings file into a
// data folder that has none, as the program's first start would. A script that
// must set one key (the serial port) before that first start runs it first, so
// that the file it then edits holds every other key too: the program never
// completes a settings file it finds.
#include "platform/ini_profile.h"
#include "shell/editions.h"
#include "shell/file_utils.h"
#include "shell/program.h"
#include "shell/settings.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: gasecu-settings FOLDER\n");
        return 2;
    }
    gasecu::LeggoEdizione();
    gasecu::CartellaProgramma = std::filesystem::path(argv[1]);
    const auto file = gasecu::FileImpostazioni();
    if (gasecu::TrovoFile(file, gasecu::AttributoNormale)) // in any case of its name
        return 0;
    if (!gasecu::ScrivoProfili(file, gasecu::VociIniPredefinito(), nullptr)) {
        std::fprintf(stderr, "gasecu-settings: cannot write %s\n", file.string().c_str());
        return 1;
    }
    return 0;
}
