// Time from exec to the last paint of a settled start, and resident memory
// then, of the program on a fresh and on a seeded data folder, against an
// empty Qt window started the same way. Both tell their paints themselves
// (GASECU_PAINT_PROBE); runs are interleaved so a busy machine weighs on all.
//   xvfb-run -s "-screen 0 1280x800x24" build-bench/bin/bench_startup [rounds]
// Option: --program PATH.
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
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
    double ms = -1;
    long rssKb = -1;
};

// Painting has settled when no paint came for this long.
constexpr int QuieteMs = 400;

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
    const long long inizio = AdessoNs();
    p.start(programma, {});
    Misura m;
    if (!p.waitForStarted(5000))
        return m;
    long long ultimo = -1;
    QByteArray resto;
    while (p.state() == QProcess::Running && AdessoNs() - inizio < 20'000'000'000LL) {
        const bool arrivato = p.waitForReadyRead(ultimo < 0 ? 1000 : QuieteMs);
        if (!arrivato && ultimo >= 0)
            break;
        resto += p.readAllStandardError();
        qsizetype fine;
        while ((fine = resto.indexOf('\n')) >= 0) {
            const QByteArray riga = resto.left(fine);
            resto.remove(0, fine + 1);
            if (riga.startsWith("painted "))
                ultimo = riga.mid(8).toLongLong();
        }
    }
    if (ultimo >= 0) {
        m.ms = double(ultimo - inizio) / 1e6;
        m.rssKb = RssKb(p.processId());
    }
    p.kill();
    p.waitForFinished(3000);
    return m;
}

struct Estremi {
    double min = 0, mediana = 0, max = 0;
};

Estremi Estremi_(std::vector<double> v)
{
    if (v.empty())
        return {};
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2], v.back()};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString bin = QCoreApplication::applicationDirPath();
    QString programma = bin + QStringLiteral("/gasecu");
    int giri = 7;
    const QStringList a = app.arguments();
    for (int i = 1; i < a.size(); ++i) {
        if (a[i] == QLatin1String("--program") && i + 1 < a.size())
            programma = a[++i];
        else
            giri = std::max(1, a[i].toInt());
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "no X display: run under xvfb-run\n");
        return 2;
    }
    // The seeded folder is the one an earlier start left behind.
    QTemporaryDir seminata;
    Avvio(programma, seminata.path());

    std::vector<double> tVuota, tNuova, tSeminata, mVuota, mNuova, mSeminata;
    std::vector<double> rTempoNuova, rTempoSeminata, rMemNuova, rMemSeminata;
    int falliti = 0;
    for (int i = 0; i < giri; ++i) {
        QTemporaryDir vuotaDati, nuovaDati;
        const Misura v = Avvio(bin + QStringLiteral("/bench_empty_window"), vuotaDati.path());
        const Misura n = Avvio(programma, nuovaDati.path());
        const Misura s = Avvio(programma, seminata.path());
        if (v.ms <= 0 || n.ms <= 0 || s.ms <= 0 || v.rssKb <= 0) {
            ++falliti;
            continue;
        }
        tVuota.push_back(v.ms);
        tNuova.push_back(n.ms);
        tSeminata.push_back(s.ms);
        mVuota.push_back(double(v.rssKb));
        mNuova.push_back(double(n.rssKb));
        mSeminata.push_back(double(s.rssKb));
        rTempoNuova.push_back(n.ms / v.ms);
        rTempoSeminata.push_back(s.ms / v.ms);
        rMemNuova.push_back(double(n.rssKb) / double(v.rssKb));
        rMemSeminata.push_back(double(s.rssKb) / double(v.rssKb));
    }
    const auto riga = [](const char* nome, const std::vector<double>& v, const char* unita) {
        const Estremi e = Estremi_(v);
        std::printf("%-28s min %9.2f  median %9.2f  max %9.2f %s\n", nome, e.min, e.mediana, e.max, unita);
    };
    std::printf("%d interleaved rounds (%d failed): exec to the last paint before %d ms of quiet\n",
                int(tVuota.size()), falliti, QuieteMs);
    riga("empty Qt window", tVuota, "ms");
    riga("program, fresh folder", tNuova, "ms");
    riga("program, seeded folder", tSeminata, "ms");
    riga("empty Qt window", mVuota, "kB");
    riga("program, fresh folder", mNuova, "kB");
    riga("program, seeded folder", mSeminata, "kB");
    riga("time ratio, fresh", rTempoNuova, "(target <= 2)");
    riga("time ratio, seeded", rTempoSeminata, "(target <= 2)");
    riga("memory ratio, fresh", rMemNuova, "(target <= 1.5)");
    riga("memory ratio, seeded", rMemSeminata, "(target <= 1.5)");
    return tVuota.empty() ? 1 : 0;
}
