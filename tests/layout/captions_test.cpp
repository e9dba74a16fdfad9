// Pages that fill the page area show their caption in the main window; the
// recording dialogs over the live page give the live page's caption back
// when they close.
#include "tests/app/program_fixture.h"

#include "shell/language.h"

#include <QPushButton>

namespace gasecu::test {
namespace {

// Drives the page registry against one main window in two passes. The first shows and unloads each
// page in turn, comparing the title with that page's own language text. The second keeps
// VisualDati loaded while Memorf and ImpReg open and close over it, so the title saved beforehand
// must return both times.
TEST_F(Programma, LePagineCheRiempionoLAreaDannoIlTitoloAllaFinestra)
{
    avvio(modello("QKS"));
    // A fatal assertion in a called function leaves only that function, so the test must stop
    // itself.
    if (HasFatalFailure())
        return;
    RegistroPagine& r = RegistroPagine::istanza();
    struct Caso {
        Pagina pagina;
        const char* sezione;
        const char* chiave;
    };
    for (const Caso& c : {Caso{Pagina::TaraturaA, "TaraturaA", "CAPTION"}, Caso{Pagina::UpLoad, "UpLoad", "CAPTION.0"}}) {
        SCOPED_TRACE(c.sezione);
        // Emptied so that the previous page's title cannot pass for this one's; atteso must then
        // be non-empty, or a page setting no title would match.
        finestra->setWindowTitle(QString());
        ASSERT_NE(r.mostro(c.pagina), nullptr);
        const QString atteso = LeggoTestoLingua(QLatin1String(c.sezione), QLatin1String(c.chiave));
        ASSERT_FALSE(atteso.isEmpty());
        EXPECT_EQ(finestra->windowTitle(), atteso);
        r.scarico(c.pagina);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ASSERT_NE(r.mostro(Pagina::VisualDati), nullptr);
    const QString vivo = finestra->windowTitle();
    ASSERT_EQ(vivo, LeggoTestoLingua(QStringLiteral("VisualDati"), QStringLiteral("CAPTION")));
    for (const auto& [p, sezione] : {std::pair{Pagina::Memorf, "Memorf"}, std::pair{Pagina::ImpReg, "ImpReg"}}) {
        SCOPED_TRACE(sezione);
        QWidget* w = r.mostro(p);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(finestra->windowTitle(), LeggoTestoLingua(QLatin1String(sezione), QStringLiteral("CAPTION")));
        auto* esci = w->findChild<QPushButton*>(QStringLiteral("Esci"));
        ASSERT_NE(esci, nullptr);
        esci->click();
        // Carries out pending deleteLater calls now, before the registry and the title are
        // checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(r.caricata(p));
        EXPECT_EQ(finestra->windowTitle(), vivo) << "the live page's caption is back";
    }
}

} // namespace
} // namespace gasecu::test
