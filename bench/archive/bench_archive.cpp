// The acquisition archive's cost as it grows: a real archive file on disk with
// N cards (each with its recording), then
// - one key typed into the card list's brand filter (the list rebuilt),
// - a card looked up by its key,
// - 200 ticked cards deleted, per card,
// - every card ticked and deleted at once, in wall time and in processor time
//   (the rest is the file system's own work on the recordings and folders).
// Usage: QT_QPA_PLATFORM=offscreen bench_archive [sizes...] (default 1000 10000 20000)
#include "pages/recording/card_frame.h"
#include "pages/recording/vehicle_cards.h"
#include "sensordb/sensor_database.h"
#include "shell/program.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QWidget>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

using namespace gasecu;
namespace fs = std::filesystem;

namespace {

const char* const Marche[] = {"Fiat", "Ford", "Opel", "Renault", "Peugeot", "Citroen", "Lancia", "Dacia"};

std::vector<RigaSchede> riempio(int n)
{
    std::vector<RigaSchede> righe;
    QSqlDatabase& db = ArchivioAcquisizioni->handle();
    db.transaction();
    for (int i = 0; i < n; ++i) {
        SchedaVeicolo s;
        s[CampoMarca] = QString::fromLatin1(Marche[i % 8]);
        s[CampoModello] = QStringLiteral("Model %1").arg(i / 8 % 500);
        s[CampoFile] = QStringLiteral("C%1").arg(i, 7, 10, QLatin1Char('0'));
        ArchivioAcquisizioni->exec(QStringLiteral("INSERT INTO DATI (MARCA, MODELLO, FILE) VALUES (?, ?, ?)"),
                                   {s[CampoMarca], s[CampoModello], s[CampoFile]});
        const fs::path p = CartellaDatiArchivio() / s[CampoMarca].toStdString() / s[CampoModello].toStdString() /
                           (s[CampoFile].toStdString() + ".ACQ");
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "x\n";
        righe.push_back({s[CampoMarca].toUpper(), s[CampoModello], s[CampoFile]});
    }
    db.commit();
    return righe;
}

double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// user and system time of the process so far, in seconds
double processore()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::vector<int> misure;
    for (int i = 1; i < argc; ++i)
        misure.push_back(std::max(10, std::atoi(argv[i])));
    if (misure.empty())
        misure = {1000, 10000, 20000};
    std::printf("%8s %10s %12s %22s %16s %18s\n", "cards", "key (ms)", "lookup (us)", "delete 200 (ms/card)",
                "delete all (s)", "its processor (s)");
    for (int n : misure) {
        QTemporaryDir dir;
        CartellaProgramma = fs::path(dir.path().toStdString());
        if (!AproSchede())
            return 1;
        std::vector<RigaSchede> righe = riempio(n);

        // one key in the brand box, the list rebuilt from the archive, as the page does
        QWidget pagina;
        CorniceScheda cornice(&pagina, QStringLiteral("ArchAcq"), true);
        cornice.filtro();
        QElapsedTimer t;
        t.start();
        const int tasti = 10;
        for (int k = 0; k < tasti; ++k)
            cornice.Inf_Scheda[CampoMarca]->setText(k % 2 ? QString() : QStringLiteral("F"));
        const double tasto = ms(t) / tasti;

        t.restart();
        const int ricerche = 200;
        for (int k = 0; k < ricerche; ++k) {
            const RigaSchede& r = righe[std::size_t(k * 7919 % n)];
            if (!CercoScheda(r.marca, r.modello, r.file))
                return 1;
        }
        const double ricerca = ms(t) * 1000.0 / ricerche;

        const int poche = std::min(200, n / 2);
        std::vector<RigaSchede> spuntate(righe.end() - poche, righe.end());
        righe.resize(righe.size() - std::size_t(poche));
        t.restart();
        if (!CancelloSchede(spuntate).isEmpty())
            return 1;
        const double perScheda = ms(t) / poche;

        t.restart();
        const double cpu = processore();
        if (!CancelloSchede(righe).isEmpty())
            return 1;
        const double tutte = ms(t) / 1000.0, cpuTutte = processore() - cpu;
        if (!FiltroSchede("", "").empty())
            return 1;
        std::printf("%8d %10.2f %12.1f %22.3f %16.2f %18.2f\n", n, tasto, ricerca, perScheda, tutte, cpuTutte);
        std::fflush(stdout);
        ChiudoSchede();
    }
    return 0;
}
