#include "platform/data_folder.h"
#include "platform/qt_platform.h"
#include "platform/services.h"
#include "shell/editions.h"
#include "shell/host.h"
#include "shell/look.h"
#include "shell/navigation.h"
#include "shell/startup.h"
#include "shell/ui.h"

#include "app/paint_probe.h"
#include "app/wiring.h"

#include <QApplication>
#include <QScreen>
#include <memory>

using namespace gasecu;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("gasecu"));
    InstalloSondaDisegno(app);

    QtEventLoop loop;
    servizi().loop = &loop;
    servizi().creoPorta = [] { return createQtSerialPort(); };


    CollegoSottosistemi();

    std::unique_ptr<MDISeqF> finestra;
    std::unique_ptr<PaginaInizio> splash;
    OpzioniAvvio o;
    o.orologio = &loop;
    o.cartellaDati = userDataFolder();
    o.cartellaSpedita = shippedDataFolder();
    o.commentoBuild = CommentoBuild();
    o.mostroCalendario = [&loop](QDate build) { return MostroCalendario(build, loop.now().date()); };
    o.aproSplash = [&splash] {
        splash = std::make_unique<PaginaInizio>();
        splash->setGeometry(QGuiApplication::primaryScreen()->geometry());
        splash->showFullScreen();
        QApplication::processEvents();
    };
    o.chiudoSplash = [&splash] { splash.reset(); };
    o.aproFinestraPrincipale = [&finestra] {
        finestra = std::make_unique<MDISeqF>();
        // maximised also where no window manager does it
        finestra->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        finestra->showMaximized();
        RegistroPagine::istanza().mostro(Pagina::SeqFasato);
    };

    const Avvio avvio = Main(o);
    if (avvio.esito != EsitoAvvio::Avviato || !finestra)
        return CodiceUscita(avvio.esito);
    const int esito = app.exec();
    RegistroPagine::istanza().azzero();
    finestra.reset();
    ScollegoSottosistemi();
    return esito;
}
