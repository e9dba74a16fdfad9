// The report export page in the whole program, opened from the home menu's
// utility function, copying the fault-code report on the real disk.
#include "tests/app/program_fixture.h"

#include "diagnostics/fault_report.h"
#include "pages/diagnostics/report_export_page.h"
#include "shell/folder_tree.h"
#include "shell/language.h"
#include "shell/program.h"
#include "shell/questions.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace gasecu::test {
namespace {

// These tests drive the report export page inside the running program and check what it shows and
// what lands on disk. The fixture starts the program, walks the home menu by keys and keeps the
// page it finds, so each test calls apro first and gives up if that failed. The copy test then
// writes a report, sets a destination, presses F1 and compares both the message and the copied
// bytes. The others look at the destination offered at the start, at Escape, and at what the
// folder field accepts when typed into.
class PaginaEsportazione : public Programma {
protected:
    void apro()
    {
        avvio(modello("QKS"));
        // A fatal assertion only leaves the function it is in, so a failed start must be caught
        // here before home is sent any keys.
        if (HasFatalFailure())
            return;
        QTest::keyClick(home, Qt::Key_F4);
        QTest::keyClick(home, Qt::Key_F8, Qt::ShiftModifier);
        pagina = qobject_cast<EsportaReport*>(RegistroPagine::istanza().pagina(Pagina::EsportaReport));
        ASSERT_NE(pagina, nullptr) << "the utility function's option opens the page";
    }
    static QByteArray leggo(const std::filesystem::path& p)
    {
        QFile f(QString::fromStdString(p.string()));
        // A file that cannot be opened reads as empty, so the case without a report compares empty
        // with empty.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    EsportaReport* pagina = nullptr;
};

TEST_F(PaginaEsportazione, CopiaIlReportORifiutaUnaDestinazioneSbagliata)
{
    apro();
    if (HasFatalFailure())
        return;
    const std::filesystem::path fuori = std::filesystem::path(dati.path().toStdString()) / "chiavetta" / "nuova";
    // The second case spells this folder in capitals with a slash and a blank after it, and still
    // expects the refusal.
    const QString cartellaReport = QString::fromStdString(CartellaReport().string());
    // The cases share one page and one disk and run in order: the fourth overwrites the copy left
    // by the third.
    struct Caso {
        const char* nome;
        bool report;
        QString destinazione;
        const char* chiave;
        bool copiato;
    } casi[] = {
        {"no report yet", false, QString::fromStdString(fuori.string()), "SEGNALAZIONE.4", false},
        {"the report folder itself", true, cartellaReport.toUpper() + "/ ", "SEGNALAZIONE.1", false},
        {"a new folder", true, QString::fromStdString(fuori.string()), "SEGNALAZIONE.0", true},
        {"over an earlier copy", true, QString::fromStdString(fuori.string()), "SEGNALAZIONE.0", true},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        std::error_code ec;
        // With an error code a missing file does not throw, and the first case really starts
        // without a report.
        std::filesystem::remove(PercorsoReport(), ec);
        if (c.report) {
            ReportErrori r;
            // The case name makes each report's text different, so a stale copy from the third
            // case would fail the fourth.
            r.ScrivoTestataReport(QStringLiteral("Report %1\r\n").arg(c.nome));
            ASSERT_TRUE(r.scrivo());
        }
        const QByteArray prima = leggo(PercorsoReport());
        pagina->DirEsporta->setText(c.destinazione);
        // A copy made is told in an information box, not in the page's red
        // line for what went wrong.
        QStringList avvisi;
        QString icona;
        QTimer guarda;
        // The box must be answered while keyClick is still running; a zero interval fires on each
        // pass of the event loop, including one run by the box.
        guarda.setInterval(0);
        QObject::connect(&guarda, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<MsgBox1*>(w); box && box->isVisible()) {
                    avvisi << box->findChild<QLabel*>(QStringLiteral("Segnalazione"))->text();
                    if (auto* i = box->findChild<QLabel*>(QStringLiteral("Icona")))
                        icona = i->property("icona").toString();
                    box->tasti[0]->click();
                    // The click may destroy the box, so the walk over the widget list ends here; a
                    // further box would be caught at the next tick.
                    return;
                }
        });
        guarda.start();
        QTest::keyClick(pagina, Qt::Key_F1);
        guarda.stop();
        const QString detto = LeggoTestoLingua("EsportaReport", c.chiave);
        if (c.copiato) {
            EXPECT_EQ(avvisi, QStringList{detto});
            EXPECT_EQ(icona, QString::number(int(IconaMessaggio::Informazione)));
            EXPECT_TRUE(pagina->Segnalazione->text().isEmpty());
        } else {
            EXPECT_EQ(pagina->Segnalazione->text(), detto);
            EXPECT_TRUE(avvisi.isEmpty());
        }
        EXPECT_TRUE(pagina->isEnabled());
        EXPECT_EQ(leggo(PercorsoReport()), prima) << "the report itself is never changed";
        if (c.copiato) {
            EXPECT_EQ(leggo(fuori / "DIAGNOSTIC_REPORT.TXT"), prima);
        }
    }
}

// The destination starts outside the program's hidden data folder: on the
// medium plugged in, else the fitter's home, chosen and in sight in the list.
TEST_F(PaginaEsportazione, LaDestinazioneSiApreFuoriDallaCartellaDelProgramma)
{
    apro();
    if (HasFatalFailure())
        return;
    const QString programma = QDir(QString::fromStdString(CartellaProgramma.string())).absolutePath();
    AlberoCartelle* albero = pagina->DirectoryOrigine;
    const QString d = pagina->DirEsporta->text();
    EXPECT_EQ(d, AlberoCartelle::DestinazioneIniziale());
    // The added slash keeps a sibling out of the match: /a/prog2 does not count as inside /a/prog.
    EXPECT_FALSE(d == programma || d.startsWith(programma + QLatin1Char('/'))) << d.toStdString();
    EXPECT_EQ(albero->percorso(albero->currentIndex()), d);
    const auto inVista = [albero] {
        const QRect r = albero->visualRect(albero->currentIndex());
        return !r.isEmpty() && albero->viewport()->rect().contains(r.center());
    };
    EXPECT_TRUE(QTest::qWaitFor(inVista, 5000)) << "the destination is not in sight";
}

TEST_F(PaginaEsportazione, EscSenzaModificatoriChiudeLaPagina)
{
    apro();
    if (HasFatalFailure())
        return;
    // Shift+Escape goes first because the plain key closes the page.
    QTest::keyClick(pagina, Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_TRUE(RegistroPagine::istanza().caricata(Pagina::EsportaReport));
    QTest::keyClick(pagina, Qt::Key_Escape);
    EXPECT_FALSE(RegistroPagine::istanza().caricata(Pagina::EsportaReport));
    EXPECT_TRUE(RegistroPagine::istanza().caricata(Pagina::SeqFasato));
}

} // namespace
} // namespace gasecu::test

namespace gasecu::test {
namespace {

TEST_F(PaginaEsportazione, LaCartellaDigitataNonPrendeVirgoleNePunti)
{
    apro();
    if (HasFatalFailure())
        return;
    pagina->DirEsporta->clear();
    // Typing sends real key presses, unlike setText: the comma and the dot drop out, the slashes
    // stay.
    QTest::keyClicks(pagina->DirEsporta, "/tmp/a,b.c");
    EXPECT_EQ(pagina->DirEsporta->text(), "/tmp/abc");
}

} // namespace
} // namespace gasecu::test
