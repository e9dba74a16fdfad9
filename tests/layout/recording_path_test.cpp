// The live page's recording file while the window is a workshop laptop's:
// the caption and the file's name stay in sight whatever the path's length,
// in every shipped language.
#include "tests/app/program_fixture.h"

#include "pages/live/live_page.h"
#include "platform/ini_profile.h"
#include "shell/language.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "sim/sim_live.h"
#include "tests/layout/layout_check.h"

#include <QFontInfo>
#include <QLineEdit>
#include <QStyle>

#include <filesystem>

namespace gasecu::test {
namespace {

// Drives the program against a simulated ECU, once for each language listed at the end. The test
// changes the program-wide language, so the fixture keeps the one it found at construction.
class PercorsoRegistrazioneInVista : public Programma, public ::testing::WithParamInterface<const char*> {
protected:
    void TearDown() override
    {
        Programma::TearDown();
        // Put back after the base teardown, so that nothing done there can overwrite the restored
        // language.
        LinguaCorrente = lingua_;
    }
    // Linked, ECU type known, free to send and no request code in flight (-1); the option key is
    // pressed only once all four hold.
    static bool fermo()
    {
        return CollegamentoAttivo() && !ConfigurazioneCentralina.TipoCentralina.isEmpty()
            && PossoInviare() && CodiceRichiesta == -1;
    }
    sim::MotoreSimulato motore;
    QString lingua_ = LinguaCorrente;
};

TEST_P(PercorsoRegistrazioneInVista, UnPercorsoLungoTieneDidascaliaENomeDelFile)
{
    WidgetApp();
    ASSERT_TRUE(FissoCarattere()) << "fonts-dejavu-core is not installed";
    avvio(modello("QKS"));
    if (HasFatalFailure())
        return;
    LinguaCorrente = QString::fromLatin1(GetParam()); // the start read the settings' own
    motore.installo(*ecu);
    // as the vehicle record names it: make, model, plate
    const std::filesystem::path cartella = CartellaProgramma / "ARCHIVI" / "ARCHDATI" / "Volkswagen" / "Passat Variant Highline";
    std::filesystem::create_directories(cartella);
    const QString file = QString::fromStdString((cartella / "AB123CD.ACQ").string());
    // Written before the live page is opened below, so that the page finds this path when it
    // opens.
    ASSERT_TRUE(ScrivoProfilo(FileImpostazioni(), QStringLiteral("MEMORIZZAZIONE"), QStringLiteral("FileMemor"), file));
    finestra->resize(1280, 1024);
    QTest::keyClick(home, Qt::Key_F3);
    ASSERT_TRUE(loop.runUntil([] { return fermo(); }, 8000));
    QTest::keyClick(RegistroPagine::istanza().pagina(Pagina::SeqFasato), Qt::Key_F3, Qt::ShiftModifier);
    // The cast gives null both for a page that did not open and for one of another type.
    auto* pagina = qobject_cast<VisualDati*>(RegistroPagine::istanza().pagina(Pagina::VisualDati));
    ASSERT_NE(pagina, nullptr) << "the home menu opens the live page";
    const QString didascalia = LeggoTestoLingua(QStringLiteral("GRAFICI"), QStringLiteral("LABREGISTRO.0"));
    // The second size shrinks the page already open, so the text has to fit after a resize too.
    for (const QSize dimensione : {QSize(1280, 1024), QSize(1024, 768)}) {
        SCOPED_TRACE(dimensione.width());
        finestra->resize(dimensione);
        QApplication::processEvents();
        loop.advance(500);
        const QLineEdit* l = pagina->LabRegistro;
        ASSERT_TRUE(l->isVisible());
        const QString testo = l->text();
        EXPECT_TRUE(testo.startsWith(didascalia)) << testo.toStdString();
        // With the caption held at the start and the file name at the end, only the middle of the
        // path may be cut.
        EXPECT_TRUE(testo.endsWith(QStringLiteral("AB123CD.ACQ"))) << testo.toStdString();
        const int cornice = l->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, l);
        // Both frame sides and four more pixels are taken off: with a 1 px frame, a field 300 px
        // wide leaves 294 for the text.
        EXPECT_LE(l->fontMetrics().horizontalAdvance(testo), l->width() - 2 * cornice - 4)
            << testo.toStdString() << " in " << l->width() << " px";
        EXPECT_EQ(l->toolTip().toStdString(), (didascalia + QLatin1Char(' ') + file).toStdString()) << "the whole path";
    }
}

INSTANTIATE_TEST_SUITE_P(Lingue, PercorsoRegistrazioneInVista, ::testing::Values("ENGLISH", "ITALIANO", "ESPANOL"),
                         [](const auto& i) { return std::string(i.param); });

} // namespace
} // namespace gasecu::test
