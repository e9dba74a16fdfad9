// Starts the program on an empty data folder until its home page is shown
// (the main window carries the home page's caption and is viewable), then reads
// its resident memory; the same for an empty Qt window. Needs an X display:
//   xvfb-run -s "-screen 0 1280x800x24" build-bench/bin/bench_startup [runs]
// Options: --program PATH, --title TEXT (the home caption, English by default).
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QString Esegui(const QString& programma, const QStringList& argomenti)
{
    QProcess p;
    p.start(programma, argomenti);
    p.waitForFinished(2000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A viewable top-level window with this exact title.
bool FinestraVisibile(const QString& titolo)
{
    const QString albero = Esegui(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
    const QRegularExpression riga(QStringLiteral(R"re((0x[0-9a-f]+) "([^"]*)")re"));
    for (auto m = riga.globalMatch(albero); m.hasNext();) {
        const auto r = m.next();
        if (r.captured(2) != titolo)
            continue;
        if (Esegui(QStringLiteral("xwininfo"), {QStringLiteral("-id"), r.captured(1)}).contains(QLatin1String("IsViewable")))
            return true;
    }
    return false;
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

Misura Avvio(const QString& programma, const QString& titolo)
{
    QTemporaryDir dati; // an empty data folder every run
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dati.path());
    env.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    p.start(programma, {});
    Misura m;
    if (!p.waitForStarted(5000))
        return m;
    while (t.elapsed() < 20000 && p.state() == QProcess::Running) {
        if (FinestraVisibile(titolo)) {
            m.ms = double(t.nsecsElapsed()) / 1e6;
            m.rssKb = RssKb(p.processId());
            break;
        }
        QThread::msleep(2);
    }
    p.kill();
    p.waitForFinished(3000);
    return m;
}

Misura Mediana(std::vector<Misura> v)
{
    std::erase_if(v, [](const Misura& m) { return m.ms < 0; });
    if (v.empty())
        return {};
    std::sort(v.begin(), v.end(), [](const Misura& a, const Misura& b) { return a.ms < b.ms; });
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString bin = QCoreApplication::applicationDirPath();
    QString programma = bin + QStringLiteral("/gasecu");
    QString titolo = QStringLiteral("Sequential gas injection - ECU tool");
    int giri = 5;
    const QStringList a = app.arguments();
    for (int i = 1; i < a.size(); ++i) {
        if (a[i] == QLatin1String("--program") && i + 1 < a.size())
            programma = a[++i];
        else if (a[i] == QLatin1String("--title") && i + 1 < a.size())
            titolo = a[++i];
        else
            giri = std::max(1, a[i].toInt());
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "no X display: run under xvfb-run\n");
        return 2;
    }
    std::vector<Misura> vuota, programmaMisure;
    for (int i = 0; i < giri; ++i) {
        vuota.push_back(Avvio(bin + QStringLiteral("/bench_empty_window"), QStringLiteral("gasecu-empty-window")));
        programmaMisure.push_back(Avvio(programma, titolo));
    }
    const Misura v = Mediana(vuota), g = Mediana(programmaMisure);
    std::printf("median of %d starts (time to a viewable window, resident memory then)\n", giri);
    std::printf("empty Qt window : %8.1f ms  %7ld kB\n", v.ms, v.rssKb);
    std::printf("program (home)  : %8.1f ms  %7ld kB\n", g.ms, g.rssKb);
    if (v.ms > 0 && g.ms > 0)
        std::printf("ratio           : %8.2f (target: at most 2)\n", g.ms / v.ms);
    return g.ms < 0 ? 1 : 0;
}
