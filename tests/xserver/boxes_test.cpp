// The program's boxes on a real X server, with or without a window manager:
// each asks the window manager for a title and a close box only, and under
// openbox each is given no more (minimising a box hides the whole program
// behind it; a box has nothing to maximise). What counts is on the server:
// the hints the program set on the window and the actions the window manager
// then allows it.
//
// GASECU_SCHERMATE=FOLDER keeps a screenshot of the screen with each box.
#include "tests/xserver/keyboard_fixture.h"
#include "tests/xserver/x_window.h"

#include "link/status.h"
#include "shell/host.h"
#include "shell/language.h"

#include <QDialog>
#include <QDir>
#include <QMessageBox>

namespace gasecu::test {
namespace {

// _MOTIF_WM_HINTS: flags, functions, decorations.
constexpr std::uint32_t MwmFunzioni = 1, MwmDecorazioni = 2;
constexpr std::uint32_t MwmFunzioneTutte = 1, MwmFunzioneRiduci = 8, MwmFunzioneIngrandisci = 16, MwmFunzioneChiudi = 32;
constexpr std::uint32_t MwmDecoroTutto = 1, MwmDecoroRiduci = 32, MwmDecoroIngrandisci = 64;

struct Visto {
    QString titolo;
    std::vector<std::uint32_t> motif;
    QStringList azioni; // _NET_WM_ALLOWED_ACTIONS, the window manager's
};

struct Riquadro {
    const char* nome;
    const char* finestra; // the box's object or class name
    std::function<void()> apro;
    QString titolo = {}; // the title it must show, when one is asked for
};

class Riquadri : public Tastiera {
protected:
    void SetUp() override
    {
        Tastiera::SetUp();
        if (HasFatalFailure())
            return;
        gestore_ = GestoreFinestreX();
        // Each box is read once the window manager has taken it (it then
        // lists the actions it allows), and closed: also a modal one, whose
        // own loop runs this timer.
        guarda_.setInterval(20);
        QObject::connect(&guarda_, &QTimer::timeout, [this] { guardo(); });
        guarda_.start();
    }
    void TearDown() override
    {
        guarda_.stop();
        Tastiera::TearDown();
    }

    void guardo()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || w->windowType() != Qt::Dialog || w->testAttribute(Qt::WA_DontShowOnScreen))
                continue;
            const QString nome = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
            if (visti_.count(nome))
                continue;
            const QStringList azioni = AtomiX(w, "_NET_WM_ALLOWED_ACTIONS");
            if (gestore_ && azioni.isEmpty())
                continue; // not taken yet
            visti_[nome] = {w->windowTitle(), ProprietaX(w, "_MOTIF_WM_HINTS"), azioni};
            if (const QString cartella = qEnvironmentVariable("GASECU_SCHERMATE"); !cartella.isEmpty()) {
                QDir().mkpath(cartella);
                QProcess::execute(QStringLiteral("import"),
                                  {QStringLiteral("-window"), QStringLiteral("root"),
                                   QStringLiteral("%1/riquadro-%2-%3.png")
                                       .arg(cartella, LinguaCorrente, QString(corrente_).replace(QLatin1Char(' '), QLatin1Char('_')))});
            }
            if (auto* d = qobject_cast<QDialog*>(w))
                QTimer::singleShot(0, d, &QDialog::reject);
        }
    }

    bool gestore_ = false;
    QString corrente_; // the box being looked at
    QTimer guarda_;
    std::map<QString, Visto> visti_;
};

TEST_F(Riquadri, OgniRiquadroHaSoloIlTitoloEIlTastoDiChiusura)
{
    avvioConCentralina("QKS");
    if (HasFatalFailure())
        return;
    QWidget* casa = RegistroPagine::istanza().pagina(Pagina::SeqFasato);
    ASSERT_TRUE(attendo([casa] { return casa && casa->isEnabled() && haITasti(casa); }, 10000)) << stato();
    const Riquadro riquadri[] = {
        // Escape on the home page asks whether to leave, in the program's own box
        {"the exit question", "MsgBox1", [] { premo(QStringLiteral("Escape")); },
         LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("TITOLO_2"))},
        {"a message box", "MsgBox1",
         [] {
             QTimer::singleShot(0, [] {
                 MostroMessaggio(LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("SEGNALAZIONE_50")), 48,
                                 LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("TITOLO_1")));
             });
         }},
        {"the date page", "Calendario",
         [] { QTimer::singleShot(0, [] { MostroCalendario(QDate(2020, 1, 1), QDate(2019, 6, 1)); }); }},
        // the ECU stops answering
        {"the link-lost box", "OutAgganci",
         [this, casa] {
             // the key goes to the window that has the focus: the home again, once the last box has gone
             ASSERT_TRUE(attendo([casa] { return casa && casa->isEnabled() && haITasti(casa) && QApplication::activeWindow(); }, 20000))
                 << stato();
             ASSERT_TRUE(scelgoFunzione(QStringLiteral("F2"), 1));
             ecu->setMute(true);
         }},
    };
    for (const Riquadro& r : riquadri) {
        SCOPED_TRACE(r.nome);
        const QString nome = QString::fromLatin1(r.finestra);
        visti_.clear();
        corrente_ = QString::fromLatin1(r.nome);
        r.apro();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(attendo([&] { return visti_.count(nome) > 0; }, 60000, 30000)) << "the box does not show; " << stato();
        const Visto& v = visti_[nome];
        EXPECT_FALSE(v.titolo.trimmed().isEmpty()) << "no caption";
        if (!r.titolo.isEmpty()) {
            EXPECT_EQ(v.titolo, r.titolo);
        }
        // what the program asks for
        ASSERT_EQ(v.motif.size(), 5u) << "no _MOTIF_WM_HINTS";
        const std::uint32_t flags = v.motif[0], funzioni = v.motif[1], decorazioni = v.motif[2];
        ASSERT_TRUE(flags & MwmFunzioni) << "every function allowed";
        EXPECT_EQ(funzioni & (MwmFunzioneTutte | MwmFunzioneRiduci | MwmFunzioneIngrandisci), 0u) << "functions " << funzioni;
        EXPECT_TRUE(funzioni & MwmFunzioneChiudi) << "functions " << funzioni;
        if (flags & MwmDecorazioni) {
            EXPECT_EQ(decorazioni & (MwmDecoroTutto | MwmDecoroRiduci | MwmDecoroIngrandisci), 0u)
                << "decorations " << decorazioni;
        }
        // what the window manager gives
        if (gestore_) {
            const std::string azioni = v.azioni.join(QLatin1Char(' ')).toStdString();
            EXPECT_FALSE(v.azioni.contains(QStringLiteral("_NET_WM_ACTION_MINIMIZE"))) << azioni;
            EXPECT_FALSE(v.azioni.contains(QStringLiteral("_NET_WM_ACTION_MAXIMIZE_HORZ"))) << azioni;
            EXPECT_FALSE(v.azioni.contains(QStringLiteral("_NET_WM_ACTION_MAXIMIZE_VERT"))) << azioni;
            EXPECT_TRUE(v.azioni.contains(QStringLiteral("_NET_WM_ACTION_CLOSE"))) << azioni;
        }
        // the box gone, the program has the keyboard again
        if (nome == QLatin1String("OutAgganci"))
            break;
        ASSERT_TRUE(attendo([] { return !MsgBox1::aperta() && !QApplication::activeModalWidget(); }, 20000)) << stato();
    }
}

} // namespace
} // namespace gasecu::test
