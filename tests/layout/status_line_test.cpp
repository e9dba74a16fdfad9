// The status panel with every long text it shows, in each shipped language:
// the main window keeps to the 1024 px screen of a workshop laptop, and each
// field shows its text whole, on two lines where one is not enough, broken
// between words and never inside the brackets of an answer's code or bytes.
#include "tests/app/program_fixture.h"
#include "tests/layout/layout_check.h"

#include "home/home_page.h"
#include "ident/diagnosis.h"
#include "link/core/prova.h"
#include "link/link_settings.h"
#include "link/scheduler.h"
#include "link/status.h"
#include "link_services/negative_responses.h"
#include "link_services/recovery.h"
#include "platform/files.h"
#include "platform/ini_profile.h"
#include "reprogram/programming.h"
#include "shell/menu_state.h"
#include "shell/program.h"
#include "shell/language.h"
#include "shell/settings.h"

#include <QFrame>
#include <QLabel>
#include <QSet>

namespace gasecu::test {
namespace {

constexpr int Schermo = 1024;
using Campo = FinestraPrincipale::Campo;

// The keys of a section of the current language's file.
QStringList Chiavi(const QString& sezione)
{
    const auto file = CartellaProgramma / (LinguaCorrente + QStringLiteral(".LFG")).toStdString();
    QStringList c;
    for (const auto& [chiave, valore] : LeggoChiavi(file, sezione))
        c << chiave.trimmed();
    return c;
}

QString Segnalazione(const char* chiave) { return LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QString::fromLatin1(chiave)); }

struct Testo {
    Campo campo;
    QString testo;
};

// Every text the link, the processes, the home menu and the fault indicator
// write into the status fields that can be long, in the current language,
// made by the program's own functions: the port's faults after a failed
// attempt, every step of a process the ECU refuses with every answer it can
// give (alone, and after "Connected" once the link is back), every negative
// answer, every option of the home menu that did not open and why, the
// connection's own texts and the fault indicator's.
std::vector<Testo> TestiDellaRigaDiStato()
{
    std::vector<Testo> t;
    auto& s = prova::Stato();
    // the attempts of a port that cannot be opened, as the link counts them
    s.ErrorePorta = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0: No such file or directory";
    const SerialPort::Fault guasti[] = {SerialPort::Fault::NotFound, SerialPort::Fault::NoPermission, SerialPort::Fault::Busy,
                                        SerialPort::Fault::Removed, SerialPort::Fault::Other};
    QStringList porta;
    for (SerialPort::Fault g : guasti) {
        s.GuastoPorta = g;
        porta << TestoErrorePortaBreve();
        for (int tentativi : {5, 30, 32767}) {
            s.Tentativi = tentativi;
            prova::VisualizzoTentativi(0);
            t.push_back({Campo::Segnalazione, TestoStato(Campo::Segnalazione)});
        }
    }
    // a port setting longer than a setting holds
    ScrivoProfilo(FileImpostazioni(), QStringLiteral("SERIALE"), QStringLiteral("PORTA"), QString(300, QLatin1Char('x')));
    DimenticoImpostazioniAggancio();
    porta << TestoErrorePortaBreve();
    prova::VisualizzoTentativi(0);
    t.push_back({Campo::Segnalazione, TestoStato(Campo::Segnalazione)});
    ScrivoProfilo(FileImpostazioni(), QStringLiteral("SERIALE"), QStringLiteral("PORTA"), QStringLiteral("/dev/ttyUSB0"));
    DimenticoImpostazioniAggancio();
    s.ErrorePorta.clear();
    s.GuastoPorta = SerialPort::Fault::None;
    s.Tentativi = 0;

    // every answer the ECU may give a request, as the link words it
    QStringList risposte;
    for (const QString& c : Chiavi(QStringLiteral("ERRORI"))) {
        bool esadecimale = false;
        const uint codice = c.toUInt(&esadecimale, 16);
        risposte << (esadecimale ? TestoCodiceNegativo(std::uint8_t(codice)) : LeggoTestoLingua(QStringLiteral("ERRORI"), c));
    }
    for (const QString& r : risposte)
        t.push_back({Campo::Segnalazione1, r});
    risposte << TestoCancellazioneNonEseguita({0x71, 0x02, 0x01});
    // every step of the processes that tell a refusal, refused with each answer:
    // at the refusal, and after the connection's text once the link is back
    QSet<QString> rifiuti;
    for (TipoProcesso p : {TipoProcesso::Mappa, TipoProcesso::Caricatore, TipoProcesso::Cancellazione})
        for (int f = 0; f < NumeroFasi; ++f)
            if (const int codice = CodiceFase(p, Fase(f)); codice >= 0)
                for (const QString& r : risposte)
                    rifiuti.insert(TestoRifiutoPasso(p, codice, r));
    rifiuti.insert(TestoRifiutoPasso(TipoProcesso::Mappa, -1, risposte.front()));
    for (const QString& r : rifiuti) {
        t.push_back({Campo::Segnalazione, r});
        NotaConnessione(r);
        t.push_back({Campo::Segnalazione, prova::CreoTestoConnessione()});
    }
    NotaConnessione(QString());
    ImpostoPausaMessaggi(0.0125f);
    prova::Stato().VelocitaLavoro = 10400;
    t.push_back({Campo::Segnalazione, prova::CreoTestoConnessione()});
    for (const char* k : {"SEGNALAZIONE_2", "SEGNALAZIONE_7", "SEGNALAZIONE_9", "SEGNALAZIONE_51", "COLLEGAMENTO_IN_CORSO",
                          "NON_COLLEGATO"})
        t.push_back({Campo::Segnalazione, Segnalazione(k)});

    // the ECU's identification at its widest
    ConfigurazioneCentralina.TipoCentralina = QStringLiteral("C31MY07");
    IdentificazioneCentralina.CodiceCentralina = QString(14, QLatin1Char('8'));
    IdentificazioneCentralina.CodiceSoftware = QString(11, QLatin1Char('W'));
    t.push_back({Campo::Segnalazione1, TestoIdentificazione()});
    // an option of the home menu waiting for the link, or not opened, and why
    t.push_back({Campo::Segnalazione1, Segnalazione("OPZIONE_IN_ATTESA")});
    porta << Segnalazione("OPZIONE_NON_APERTA_SILENZIO") << Segnalazione("OPZIONE_NON_APERTA_NEGATA");
    for (int f = 0; f < 4; ++f)
        for (int o = 0; o < 14; ++o)
            if (!LeggoTestoLingua(QStringLiteral("SeqFasato"), ChiaveOpzione(f, o)).trimmed().isEmpty())
                for (const QString& m : porta)
                    t.push_back({Campo::Segnalazione1, TestoOpzioneNonAperta(f, o, m)});
    // the fault indicator, with a count of three digits
    for (const QString& c : Chiavi(QStringLiteral("MDISEQF")))
        if (c.startsWith(QLatin1String("SEGNALAZIONEDIAGNOSI.")))
            t.push_back({Campo::SegnalazioneDiagnosi,
                         LeggoTestoLingua(QStringLiteral("MDISEQF"), c).replace(QStringLiteral("XXX"), QStringLiteral("888"),
                                                                              Qt::CaseInsensitive)});
    return t;
}

TEST_F(Programma, OgniTestoDellaRigaDiStatoSiLeggeInteroA1024)
{
    avvio(modello("QKS"));
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(FissoCarattere()) << "fonts-dejavu-core is not installed";
    QApplication::processEvents();
    const QString lingua = LinguaCorrente;
    const std::pair<Campo, const char*> campi[] = {
        {Campo::Segnalazione, "Segnalazione"}, {Campo::Segnalazione1, "Segnalazione1"},
        {Campo::SegnalazioneDiagnosi, "SegnalazioneDiagnosi"}};
    auto etichetta = [this](const char* nome) { return finestra->BoxMessaggi()->findChild<QLabel*>(QLatin1String(nome)); };
    for (const char* l : {"ENGLISH", "ITALIANO", "ESPANOL"}) {
        LinguaCorrente = QString::fromLatin1(l);
        const std::vector<Testo> testi = TestiDellaRigaDiStato();
        ASSERT_GT(testi.size(), 100u);
        QSet<QPair<int, QString>> visti;
        QStringList difetti;
        int dueRighe = 0;
        for (const auto& [campo, testo] : testi) {
            if (visti.contains({int(campo), testo}))
                continue;
            visti.insert({int(campo), testo});
            const char* nome = campi[int(campo)].second;
            ASSERT_FALSE(testo.trimmed().isEmpty()) << nome;
            ScrivoStato(campo, testo);
            ASSERT_EQ(TestoStato(campo), testo);
            const QLabel* e = etichetta(nome);
            ASSERT_NE(e, nullptr);
            // whole: every word, in order, broken only where a blank stood,
            // and inside its field
            const QStringList righe = e->text().split(QLatin1Char('\n'));
            QStringList d = DifettiImpaginazione(finestra->BoxMessaggi());
            if (righe.size() > 2)
                d << QStringLiteral("%1 lines").arg(righe.size());
            if (righe.join(QLatin1Char(' ')) != testo || !e->toolTip().isEmpty())
                d << QStringLiteral("shown as \"%1\"").arg(e->text());
            // never inside a short aside in brackets, where the ECU's answer stands
            if (righe.size() == 2) {
                const qsizetype capo = righe[0].size();
                const qsizetype apre = testo.lastIndexOf(QLatin1Char('('), capo);
                const qsizetype chiude = testo.indexOf(QLatin1Char(')'), capo);
                if (apre > testo.lastIndexOf(QLatin1Char(')'), capo) && chiude >= 0 && chiude - apre <= 24)
                    d << QStringLiteral("broken inside brackets: \"%1\"").arg(e->text());
            }
            if (!d.isEmpty())
                difetti << QStringLiteral("%1 \"%2\": %3").arg(QLatin1String(nome), testo, d.join(QStringLiteral("; ")));
            dueRighe += righe.size() > 1;
        }
        EXPECT_TRUE(difetti.isEmpty()) << l << ", " << difetti.size() << " of " << visti.size() << " texts:\n"
                                       << difetti.mid(0, 40).join(QLatin1Char('\n')).toStdString();
        EXPECT_GT(dueRighe, 0) << "no text needed its field's second line";
        EXPECT_LE(finestra->width(), Schermo);
        EXPECT_LE(finestra->minimumSizeHint().width(), Schermo);
    }
    // the short text of a working link shows on one line again
    ScrivoStato(Campo::Segnalazione, QStringLiteral("OK"));
    EXPECT_EQ(etichetta("Segnalazione")->text(), QStringLiteral("OK"));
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
