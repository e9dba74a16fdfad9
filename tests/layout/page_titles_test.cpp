// Each option of the home menu, chosen with its keys as the fitter does, opens
// a page whose title is the option's own words, in each shipped language: the
// fitter finds on the window what he pressed.
#include "tests/layout/workshop_fixture.h"

#include "home/home_page.h"
#include "shell/ui.h"

#include <QLabel>
#include <QRegularExpression>
#include <QTimer>

#include <functional>
#include <ostream>
#include <string>

namespace gasecu::test {
namespace {

class TitoliPagine : public SchermoOfficina, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        avvioIn(GetParam());
        // a question or notice a page asks on its way is answered
        chiudiMessaggi.setInterval(5);
        QObject::connect(&chiudiMessaggi, &QTimer::timeout, [] { MsgBox1::chiudoTutte(); });
        chiudiMessaggi.start();
    }
    void TearDown() override
    {
        chiudiMessaggi.stop();
        AzzeroProceduraGuidata();
        SchermoOfficina::TearDown();
    }
    // The page in front other than the home page, if one opened.
    static std::optional<Pagina> PaginaAperta()
    {
        RegistroPagine& r = RegistroPagine::istanza();
        for (const RigaPagina& riga : TabellaPagine())
            if (riga.pagina != Pagina::SeqFasato && riga.pagina != Pagina::MsgBox1 && r.caricata(riga.pagina)
                && r.pagina(riga.pagina) && r.pagina(riga.pagina)->isVisible())
                return riga.pagina;
        return std::nullopt;
    }
    // The option's caption on the home page, as shown, after its function is chosen.
    QString scelgoFunzione(int f, int o)
    {
        RegistroPagine& r = RegistroPagine::istanza();
        QWidget* h = r.caricata(Pagina::SeqFasato) ? r.pagina(Pagina::SeqFasato) : r.mostro(Pagina::SeqFasato);
        QApplication::processEvents();
        QTest::keyClick(h, Qt::Key(Qt::Key_F1 + f));
        QApplication::processEvents();
        const auto* l = h->findChild<QLabel*>(QStringLiteral("LabOpzioni_%1").arg(o));
        if (!l || !l->isVisible() || !StatoMenu.Funzioni[std::size_t(f)].Opzioni[std::size_t(o)].Abilitata)
            return {};
        return TestoMostrato(l).replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&')).replace(QLatin1Char('\x01'), QLatin1Char('&')).trimmed();
    }
    // Each option of the menu chosen with its keys, the page it opens shown to
    // guarda with the option's caption; the page is closed again after. The
    // number of pages opened.
    int ogniOpzione(const std::function<void(const QString& opzione, Pagina p, QWidget* pagina)>& guarda)
    {
        int aperte = 0;
        // the ECU's pages first, then programming and the utilities, which stop the link
        for (const int f : {1, 2, 0, 3}) {
            for (int o = 0; o < 14; ++o) {
                const QString opzione = scelgoFunzione(f, o);
                if (opzione.isEmpty())
                    continue;
                QWidget* h = RegistroPagine::istanza().pagina(Pagina::SeqFasato);
                // a first press with the link down only brings it up
                for (int prova = 0; prova < 2 && !PaginaAperta(); ++prova) {
                    QTest::keyClick(h, Qt::Key(Qt::Key_F1 + o), Qt::ShiftModifier);
                    assesto();
                }
                const std::optional<Pagina> p = PaginaAperta();
                if (!p)
                    continue; // a page this ECU cannot show
                ++aperte;
                guarda(opzione, *p, RegistroPagine::istanza().pagina(*p));
                AzzeroProceduraGuidata();
                ChiudoPagina(*p, false);
                assesto();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                for (std::optional<Pagina> resto = PaginaAperta(); resto; resto = PaginaAperta()) {
                    ChiudoPagina(*resto, false);
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                }
            }
        }
        return aperte;
    }
    QTimer chiudiMessaggi;
};

TEST_P(TitoliPagine, OgniOpzioneApreUnaPaginaColSuoNome)
{
    if (HasFatalFailure())
        return;
    QStringList difetti;
    const int aperte = ogniOpzione([&](const QString& opzione, Pagina p, QWidget*) {
        const QString titolo = finestra->windowTitle().trimmed();
        // a page adds its state after its name, the guided set-up its step
        if (titolo != opzione && !titolo.startsWith(opzione + QStringLiteral(" - ")))
            difetti << QStringLiteral("\"%1\" opens %2 titled \"%3\"").arg(opzione, NomeForm(p), titolo);
    });
    EXPECT_GE(aperte, 25) << "most options open their page";
    EXPECT_TRUE(difetti.isEmpty()) << difetti.join(QLatin1Char('\n')).toStdString();
}

// Each page's bottom row as the menu opens it: the one look of every page,
// Tab along the row as it is drawn and on to Exit from the rest of the page.
TEST_P(TitoliPagine, LaRigaInBassoDiOgniPaginaSiLeggeESiPercorreDaSinistra)
{
    if (HasFatalFailure())
        return;
    QStringList difetti;
    ogniOpzione([&](const QString& opzione, Pagina, QWidget* pagina) {
        QApplication::setActiveWindow(finestra.get());
        QApplication::processEvents();
        for (const QString& d : DifettiRigaInBasso(pagina))
            difetti << opzione + QStringLiteral(": ") + d;
        static const QRegularExpression uscita(QStringLiteral("/(Esci|EsciTar|AnnullaNF) "));
        for (const QString& d : DifettiOrdineTab(pagina))
            if (d.contains(uscita))
                difetti << opzione + QStringLiteral(": ") + d;
    });
    EXPECT_TRUE(difetti.isEmpty()) << difetti.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Lingue, TitoliPagine, ::testing::Values("ENGLISH", "ITALIANO", "ESPANOL"));

} // namespace
} // namespace gasecu::test
