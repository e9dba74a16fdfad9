// Shows the home page in one edition look with every button state on screen,
// for a screenshot under X:  bench_home_look [HLK|VESTOL|QU|NXQ] & import -window root x.png
// Usage: bench_home_look [look] [language] [ms until it closes itself]
#include "platform/data_folder.h"
#include "platform/qt_platform.h"
#include "platform/services.h"
#include "shell/editions.h"
#include "home/home_page.h"
#include "shell/menu_state.h"
#include "shell/language.h"
#include "shell/look.h"
#include "shell/program.h"

#include <QApplication>
#include <QMouseEvent>
#include <algorithm>
#include <cstdlib>
#include <QTemporaryDir>
#include <QTimer>
#include <filesystem>

using namespace gasecu;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString look = argc > 1 ? QString::fromLocal8Bit(argv[1]).toUpper() : QString();
    FlagEdizione.KITHLK = look == "HLK";
    FlagEdizione.VESTOL = look == "VESTOL";
    FlagEdizione.QU = look == "QU";
    FlagEdizione.NXQ = look == "NXQ";
    // the page writes its settings into the program folder: a copy of the
    // shipped data, never the shipped data themselves
    QTemporaryDir cartella;
    std::filesystem::copy(shippedDataFolder(), std::filesystem::path(cartella.path().toStdString()),
                          std::filesystem::copy_options::recursive);
    CartellaProgramma = std::filesystem::path(cartella.path().toStdString());
    LinguaCorrente = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("ENGLISH");
    ColoreSfondo = PrendoColoreSfondo();
    QtEventLoop loop;
    servizi().loop = &loop;
    InizializzoColoriMenu();
    for (auto& f : StatoMenu.Funzioni) {
        f.Abilitata = true;
        for (auto& o : f.Opzioni)
            o = {true, true};
    }
    StatoMenu.Funzioni[1].Opzioni[13] = {false, false};
    StatoMenu.Funzioni[3].Abilitata = false;      // a disabled function
    StatoMenu.Funzioni[1].Opzioni[6].Abilitata = false; // a disabled option
    StatoMenu.Funzioni[1].Opzioni[9].Abilitata = false;
    StatoMenu.PagineModificate[2] = true;          // check marks
    StatoMenu.PagineModificate[4] = true;
    StatoMenu.FunzioneCorrente = 1;

    SeqFasato pagina;
    pagina.setWindowTitle(QStringLiteral("home look"));
    pagina.setGeometry(0, 0, 1280, 800);
    pagina.show();
    QTimer::singleShot(300, [&pagina] {
        // hover an option and the exit's neighbour function
        StatoMenu.OpzioneCorrente = 3; // the load clears it
        pagina.EvidenzioOpzioni(3);
        pagina.EvidenzioOpzioni(10);
        pagina.EvidenzioFunzioni(0);
    });
    if (argc > 3)
        QTimer::singleShot(std::max(400, std::atoi(argv[3])), &app, &QApplication::quit);
    return app.exec();
}
