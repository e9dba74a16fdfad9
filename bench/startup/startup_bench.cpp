// The program's start against an empty Qt window of the same size, started
// the same way: on a fresh data folder, and on a seeded one (the folder an
// earlier start left behind, the start of every day after the first).
//
// How it measures. Each process tells its own paints (GASECU_PAINT_PROBE,
// src/app/paint_probe.h): once a paint of its window has been flushed to the
// X server it writes the monotonic clock and its processor time (user +
// system, all threads, from exec). The first such line is the first paint:
// its wall time is counted from just before the bench starts the process.
// The program's first paint is its whole home page. The last paint before
// 400 ms of quiet is shown too, as "settled". Resident memory is read from
// /proc at a fixed 3 s after the start, when every process has settled (or
// at the first paint, where a loaded machine makes it later).
//
// Runs are interleaved, empty window, fresh and seeded in a rotating order,
// so that a busy machine weighs on all three alike, and each ratio is taken
// within one round before its median is taken.
//
// Run it under a session bus, as a desktop has one: without it every Qt
// process forks to look for one, and the copy of its pages that the fork
// costs weighs on the figures as on no fitter's laptop.
//   taskset -c 6,7 dbus-run-session -- tests/xserver/with_xvfb.sh --screen=1024x768x24 \
//       build/bin/bench_startup [rounds]
// Options: --program PATH; --runs (every run's figures).
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

long long AdessoNs()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

long RssKb(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith("VmRSS:"))
            return l.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

struct Misura {
    double primoMs = -1;    // exec to the first paint, wall
    double cpuMs = -1;      // processor time at the first paint
    double utenteMs = -1, sistemaMs = -1, errori = -1; // its user and system parts, page faults
    double stabileMs = -1;  // exec to the last paint before the quiet
    double rssKb = -1;      // at MemoriaMs
    bool valida() const { return primoMs > 0 && cpuMs > 0 && rssKb > 0; }
};

constexpr int QuieteMs = 400;
constexpr long long MemoriaMs = 3000;
constexpr long long AttesaPrimoMs = 120000;

Misura Avvio(const QString& programma, const QString& cartellaDati)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), cartellaDati);
    // a fresh folder comes with no kept drawings; a seeded one with its own
    env.insert(QStringLiteral("XDG_CACHE_HOME"), cartellaDati + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
    env.insert(QStringLiteral("GASECU_PAINT_PROBE"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.setStandardOutputFile(QProcess::nullDevice());
    const long long inizio = AdessoNs();
    p.start(programma, {});
    Misura m;
    if (!p.waitForStarted(30000))
        return m;
    long long ultimo = -1;
    QByteArray resto;
    const long long memoria = inizio + MemoriaMs * 1'000'000LL;
    // On a loaded machine (or a sanitizer build) the first paint can come
    // after the memory's time: wait for it, within a bound, rather than
    // count the run as failed.
    const long long limite = inizio + AttesaPrimoMs * 1'000'000LL;
    while (p.state() == QProcess::Running) {
        const long long adesso = AdessoNs();
        if ((adesso >= memoria && m.primoMs >= 0) || adesso >= limite)
            break;
        const long long manca = ((m.primoMs >= 0 ? memoria : limite) - adesso) / 1'000'000LL;
        p.waitForReadyRead(int(std::min<long long>(manca, 100)));
        resto += p.readAllStandardError();
        qsizetype fine;
        while ((fine = resto.indexOf('\n')) >= 0) {
            const QByteArray riga = resto.left(fine);
            resto.remove(0, fine + 1);
            if (!riga.startsWith("painted "))
                continue;
            const QList<QByteArray> campi = riga.mid(8).split(' ');
            const long long t = campi.value(0).toLongLong();
            if (m.primoMs < 0) {
                m.primoMs = double(t - inizio) / 1e6;
                m.cpuMs = double(campi.value(1).toLongLong()) / 1e6;
                m.utenteMs = double(campi.value(2).toLongLong()) / 1e3;
                m.sistemaMs = double(campi.value(3).toLongLong()) / 1e3;
                m.errori = double(campi.value(4).toLongLong());
            }
            if (ultimo < 0 || t - ultimo < QuieteMs * 1'000'000LL)
                ultimo = t;
        }
    }
    if (p.state() == QProcess::Running)
        m.rssKb = double(RssKb(p.processId()));
    if (ultimo >= 0)
        m.stabileMs = double(ultimo - inizio) / 1e6;
    p.kill();
    p.waitForFinished(3000);
    // A fitter's earlier start ended by closing the window, which frees the
    // lock; a killed one leaves it for the next start to clear as stale.
    QFile::remove(cartellaDati + QStringLiteral("/gasecu/gasecu.lock"));
    return m;
}

double Mediana(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Serie {
    std::vector<double> primo, cpu, utente, sistema, errori, stabile, rss;
    void aggiungo(const Misura& m)
    {
        primo.push_back(m.primoMs);
        cpu.push_back(m.cpuMs);
        utente.push_back(m.utenteMs);
        sistema.push_back(m.sistemaMs);
        errori.push_back(m.errori);
        stabile.push_back(m.stabileMs);
        rss.push_back(m.rssKb);
    }
};

std::vector<double> Rapporti(const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<double> r;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        r.push_back(a[i] / b[i]);
    return r;
}

void Riga(const char* nome, const std::vector<double>& v, const char* unita)
{
    if (v.empty())
        return;
    std::printf("  %-34s %9.2f  (%.2f .. %.2f) %s\n", nome, Mediana(v), *std::min_element(v.begin(), v.end()),
                *std::max_element(v.begin(), v.end()), unita);
}

void Obiettivo(const char* nome, const std::vector<double>& r, double obiettivo)
{
    if (r.empty())
        return;
    const double m = Mediana(r);
    std::printf("  %-34s %9.2f  goal <= %.1f: %s\n", nome, m, obiettivo, m <= obiettivo ? "met" : "NOT met");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString bin = QCoreApplication::applicationDirPath();
    QString programma = bin + QStringLiteral("/gasecu");
    int giri = 21;
    bool ogniGiro = false;
    const QStringList a = app.arguments();
    for (int i = 1; i < a.size(); ++i) {
        if (a[i] == QLatin1String("--program") && i + 1 < a.size())
            programma = a[++i];
        else if (a[i] == QLatin1String("--runs"))
            ogniGiro = true;
        else
            giri = std::max(1, a[i].toInt());
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "no X display: run under xvfb-run\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        std::printf("no session bus: each process forks to look for one, which a desktop spares it "
                    "(run under dbus-run-session)\n");
    // The seeded folder is the one an earlier start left behind.
    QTemporaryDir seminata;
    Avvio(programma, seminata.path());

    Serie vuota, nuova, seminate;
    int falliti = 0;
    for (int i = 0; i < giri; ++i) {
        QTemporaryDir vuotaDati, nuovaDati;
        std::array<Misura, 3> m;
        // rotated, so that none of the three always follows another
        for (int k = 0; k < 3; ++k) {
            switch ((i + k) % 3) {
            case 0: m[0] = Avvio(bin + QStringLiteral("/bench_empty_window"), vuotaDati.path()); break;
            case 1: m[1] = Avvio(programma, nuovaDati.path()); break;
            default: m[2] = Avvio(programma, seminata.path()); break;
            }
        }
        if (ogniGiro) {
            const char* nomi[] = {"empty", "fresh", "seeded"};
            for (int k = 0; k < 3; ++k)
                std::printf("round %2d %-6s first paint %7.1f ms, processor %7.1f ms, settled %7.1f ms, %6.0f kB\n", i,
                            nomi[k], m[k].primoMs, m[k].cpuMs, m[k].stabileMs, m[k].rssKb);
        }
        if (!m[0].valida() || !m[1].valida() || !m[2].valida()) {
            ++falliti;
            continue;
        }
        vuota.aggiungo(m[0]);
        nuova.aggiungo(m[1]);
        seminate.aggiungo(m[2]);
    }

    std::printf("%d interleaved rounds (%d failed) of an empty Qt window, the program on a fresh data folder\n"
                "and on a seeded one. First paint: the first paint of the window flushed to the X server, as each\n"
                "process logs it (GASECU_PAINT_PROBE); wall time from exec, processor time (user + system, all\n"
                "threads) used by then. Settled: the last paint before %d ms of quiet. Memory: resident at %lld s.\n"
                "Medians, with (min .. max):\n",
                int(vuota.primo.size()), falliti, QuieteMs, MemoriaMs / 1000);
    const auto serie = [](const char* nome, const Serie& s) {
        std::printf("%s\n", nome);
        Riga("wall time to the first paint", s.primo, "ms");
        Riga("processor time to the first paint", s.cpu, "ms");
        Riga("  of it user", s.utente, "ms");
        Riga("  of it system", s.sistema, "ms");
        Riga("page faults to the first paint", s.errori, "");
        Riga("wall time to settled", s.stabile, "ms");
        Riga("resident memory at 3 s", s.rss, "kB");
    };
    serie("empty Qt window", vuota);
    serie("program, fresh data folder", nuova);
    serie("program, seeded data folder", seminate);
    std::printf("ratios to the empty window of the same round (median):\n");
    Obiettivo("fresh: processor time", Rapporti(nuova.cpu, vuota.cpu), 2.0);
    Obiettivo("fresh: wall time", Rapporti(nuova.primo, vuota.primo), 2.0);
    Obiettivo("fresh: resident memory at 3 s", Rapporti(nuova.rss, vuota.rss), 1.5);
    Obiettivo("seeded: processor time", Rapporti(seminate.cpu, vuota.cpu), 1.5);
    Obiettivo("seeded: wall time", Rapporti(seminate.primo, vuota.primo), 1.3);
    Obiettivo("seeded: resident memory at 3 s", Rapporti(seminate.rss, vuota.rss), 1.5);
    return vuota.primo.empty() ? 1 : 0;
}
