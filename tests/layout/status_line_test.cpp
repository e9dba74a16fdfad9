// The status panel with the longest texts it shows, in each shipped language:
// the main window keeps to the 1024 px screen of a workshop laptop, each field
// shows its text or the start of it, and the whole text is in its tooltip.
#include "tests/app/program_fixture.h"
#include "link/core/prova.h"
#include "tests/layout/layout_check.h"

#include "ident/diagnosis.h"
#include "link/scheduler.h"
#include "link/status.h"
#include "platform/files.h"
#include "platform/ini_profile.h"
#include "shell/program.h"
#include "shell/language.h"

#include <QFrame>
#include <QLabel>

namespace gasecu::test {
namespace {

constexpr int Schermo = 1024;

// The longest value of a section of the current language's file.
QString PiuLungo(const QString& sezione)
{
    const auto file = CartellaProgramma / (LinguaCorrente + QStringLiteral(".LFG")).toStdString();
    QString lungo;
    for (const auto& [chiave, valore] : LeggoChiavi(file, sezione))
        if (const QString t = LeggoTestoLingua(sezione, chiave); t.size() > lungo.size())
            lungo = t;
    return lungo;
}

TEST_F(Programma, LaRigaDiStatoConITestiPiuLunghiNonAllargaLaFinestra)
{
    avvio(modello("QKS"));
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(FissoCarattere()) << "fonts-dejavu-core is not installed";
    const QString lingua = LinguaCorrente;
    using Campo = FinestraPrincipale::Campo;
    const std::pair<Campo, const char*> campi[] = {
        {Campo::Segnalazione, "Segnalazione"}, {Campo::Segnalazione1, "Segnalazione1"},
        {Campo::SegnalazioneDiagnosi, "SegnalazioneDiagnosi"}};
    for (const char* l : {"ENGLISH", "ITALIANO", "ESPANOL"}) {
        LinguaCorrente = QString::fromLatin1(l);
        // the attempts of a port that cannot be opened, as the link counts them
        prova::Stato().Tentativi = 5;
        prova::Stato().ErrorePorta = "/dev/ttyUSB7: No such file or directory";
        prova::Stato().GuastoPorta = SerialPort::Fault::NotFound;
        prova::VisualizzoTentativi(0);
        const QString tentativi = TestoStato(Campo::Segnalazione);
        ASSERT_TRUE(tentativi.contains(LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("PORTA_NON_TROVATA"))));
        for (const QString& testo : {tentativi, PiuLungo(QStringLiteral("SEGNALAZIONI"))}) {
            for (const auto& [c, nome] : campi)
                ScrivoStato(c, testo);
            QApplication::processEvents();
            SCOPED_TRACE(std::string(l) + ": " + testo.toStdString());
            EXPECT_LE(finestra->width(), Schermo);
            EXPECT_LE(finestra->minimumSizeHint().width(), Schermo);
            for (const auto& [c, nome] : campi) {
                EXPECT_EQ(TestoStato(c), testo);
                const auto* e = finestra->BoxMessaggi()->findChild<QLabel*>(QLatin1String(nome));
                ASSERT_NE(e, nullptr);
                const QString mostrato = e->text();
                if (mostrato != testo) {
                    EXPECT_TRUE(mostrato.endsWith(QChar(0x2026))) << mostrato.toStdString();
                    EXPECT_TRUE(testo.startsWith(mostrato.chopped(1))) << mostrato.toStdString();
                    EXPECT_EQ(e->toolTip(), testo);
                } else {
                    EXPECT_TRUE(e->toolTip().isEmpty());
                }
            }
            // cut with its ellipsis, but never wider or taller than its field
            for (const QString& d : DifettiImpaginazione(finestra->BoxMessaggi()))
                if (!d.endsWith(QStringLiteral("is cut short")))
                    ADD_FAILURE() << d.toStdString();
        }
    }
    // the short text of a working link shows whole again
    ScrivoStato(Campo::Segnalazione, QStringLiteral("OK"));
    EXPECT_EQ(finestra->BoxMessaggi()->findChild<QLabel*>(QStringLiteral("Segnalazione"))->text(), QStringLiteral("OK"));
    prova::Stato().ErrorePorta.clear();
    prova::Stato().GuastoPorta = SerialPort::Fault::None;
    prova::Stato().Tentativi = 0;
    LinguaCorrente = lingua;
}

// A lost link leaves no field telling of the ECU that was there: the fault
// count goes with the connection and the ECU code, and comes back with them.
TEST_F(Programma, IlCollegamentoPersoSvuotaOgniCampoDellaCentralina)
{
    avvio(modello("QKS"));
    if (HasFatalFailure())
        return;
    using Campo = FinestraPrincipale::Campo;
    QTest::keyClick(home, Qt::Key_F2);
    ASSERT_TRUE(loop.runUntil([] { return ConteggioErrori >= 0 && !TestoStato(Campo::SegnalazioneDiagnosi).isEmpty(); }, 20000))
        << "the fault count after the link is made";
    const QString conteggio = TestoStato(Campo::SegnalazioneDiagnosi);
    ecu->setMute(true);
    ASSERT_TRUE(loop.runUntil([] { return !CollegamentoAttivo() && Tentativi() >= 1; }, 20000))
        << "the link lost and sought again";
    EXPECT_EQ(TestoStato(Campo::Segnalazione1).toStdString(), "");
    EXPECT_NE(TestoStato(Campo::SegnalazioneDiagnosi).toStdString(), conteggio.toStdString());
    const auto* e = finestra->BoxMessaggi()->findChild<QLabel*>(QStringLiteral("SegnalazioneDiagnosi"));
    ASSERT_NE(e, nullptr);
    EXPECT_NE(e->palette().color(QPalette::Window), QColor(Qt::red)) << "no red field for a count nobody gave";
    ecu->setMute(false);
    EXPECT_TRUE(loop.runUntil([] { return !TestoStato(Campo::SegnalazioneDiagnosi).isEmpty(); }, 60000))
        << "the count shown again with the link found";
}

} // namespace
} // namespace gasecu::test
