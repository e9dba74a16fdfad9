#include "platform/data_folder.h"
#include "platform/qt_platform.h"
#include "platform/services.h"
#include "shell/editions.h"
#include "shell/host.h"
#include "shell/look.h"
#include "shell/navigation.h"
#include "shell/pictures.h"
#include "shell/startup.h"
#include "shell/style.h"
#include "shell/ui.h"

#include "app/after_first_paint.h"
#include "app/command_line.h"
#include "app/end_signals.h"
#include "app/paint_probe.h"
#include "app/wiring.h"

#include "platform/instance_lock.h"

#include <QApplication>
#include <QScreen>

#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include <fontconfig/fontconfig.h>
#include <malloc.h>

using namespace gasecu;

int main(int argc, char** argv)
{
    // Before Qt reaches for a display: --help and --version need none.
    {
        std::vector<QString> argomenti;
        for (int i = 1; i < argc; ++i)
            argomenti.push_back(QString::fromLocal8Bit(argv[i]));
        const RigaComando riga = LeggoRigaComando(argomenti, userDataFolder(), shippedDataFolder());
        if (!riga.avvio) {
            std::fputs(riga.testo.toUtf8().constData(), riga.codice == 0 ? stdout : stderr);
            return riga.codice;
        }
    }
    // One heap for the few helper threads, and a fixed threshold for blocks
    // taken straight from the system, so that a large picture drawn once and
    // freed goes back at once instead of raising the threshold for the rest.
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // The first window that shows text waits for the font configuration to
    // be read whole; read it beside the application's own start instead.
    std::thread fonti([] { FcInit(); });
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("gasecu"));
    QApplication::setStyle(new StileProgramma);
    InstalloSondaDisegno(app);

    QtEventLoop loop;
    servizi().loop = &loop;
    servizi().creoPorta = [] { return createQtSerialPort(); };


    CollegoSottosistemi();
    fonti.join();
    ImpostoCartellaDisegni(userCacheFolder() / "pictures");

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
        finestra->mostroMassimizzata();
        RegistroPagine::istanza().mostro(Pagina::SeqFasato);
    };

    std::function<void()> dopo;
    o.dopoPrimoDisegno = [&dopo](std::function<void()> lavoro) { dopo = std::move(lavoro); };

    const Avvio avvio = Main(o);
    if (avvio.esito != EsitoAvvio::Avviato || !finestra)
        return CodiceUscita(avvio.esito);
    DopoPrimoDisegno primo([&finestra, dopo = std::move(dopo)] {
        if (dopo)
            dopo();
        finestra->ImpostoIconaMDI();
        SalvoDisegni();
    }, loop);
    // the signal's own end runs no destructor: the lock goes here, or the next
    // start would find it and take it over as a stopped copy's
    const FineSuSegnale segnali([blocco = avvio.blocco, &loop] {
        // a set of files being written away from the loop ends first
        loop.finishAside();
        FineProgramma();
        if (blocco)
            blocco->unlock();
    });
    const int esito = app.exec();
    loop.finishAside();
    FineProgramma();
    RegistroPagine::istanza().azzero();
    finestra.reset();
    ScollegoSottosistemi();
    return esito;
}
