// What the fitter reads down the live page's two frames and beside the tank
// scale, in each language on a 1024 x 768 screen: every name whole, in the
// type of the names beside it, on one line or two, clear of the value box
// above it; each band of the tank scale named in the row of its level.
#include "tests/layout/workshop_fixture.h"

#include "live/channel_table.h"
#include "pages/live/displayed_channels.h"
#include "pages/live/live_page.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>
#include <vector>

namespace gasecu::test {
namespace {

struct RigaNome {
    QLabel* nome;
    QLabel* valore;
};

// A frame's column of names, each over its value box: one type for every
// name, each box right under its name, the next name clear of it.
QStringList DifettiColonna(const QString& cosa, std::vector<RigaNome> righe)
{
    QStringList d;
    std::erase_if(righe, [](const RigaNome& r) { return !r.nome || !r.valore || !r.nome->isVisible(); });
    std::sort(righe.begin(), righe.end(), [](const RigaNome& a, const RigaNome& b) { return a.nome->y() < b.nome->y(); });
    if (righe.empty())
        return {cosa + QStringLiteral(": no name shown")};
    const double punti = righe.front().nome->font().pointSizeF();
    for (std::size_t i = 0; i < righe.size(); ++i) {
        const RigaNome& r = righe[i];
        if (r.nome->font().pointSizeF() != punti)
            d << QStringLiteral("%1: \"%2\" is drawn at %3 pt, \"%4\" at %5 pt")
                     .arg(cosa, r.nome->text())
                     .arg(r.nome->font().pointSizeF())
                     .arg(righe.front().nome->text())
                     .arg(punti);
        if (r.valore->y() < r.nome->geometry().bottom() + 1)
            d << QStringLiteral("%1: the box of \"%2\" lies over its name").arg(cosa, r.nome->text());
        if (i == 0)
            continue;
        const QLabel* sopra = righe[i - 1].valore;
        if (r.nome->y() < sopra->geometry().bottom() + 3)
            d << QStringLiteral("%1: \"%2\" at %3 px touches the box of \"%4\", down to %5 px")
                     .arg(cosa, r.nome->text())
                     .arg(r.nome->y())
                     .arg(righe[i - 1].nome->text())
                     .arg(sopra->geometry().bottom());
    }
    return d;
}

class NomiSulloSchermo : public SchermoOfficina, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override { avvioIn(GetParam()); }
    VisualDati* paginaVivo()
    {
        return qobject_cast<VisualDati*>(aproDallaDiagnostica(Qt::Key_F3, Pagina::VisualDati));
    }
    QStringList difettiVivo(VisualDati* p, const QString& cosa)
    {
        QStringList d;
        for (QWidget* riquadro : {static_cast<QWidget*>(p->BoxDati), static_cast<QWidget*>(p->BoxOBD)})
            for (const QString& f : DifettiImpaginazione(riquadro))
                d << cosa + QStringLiteral(": ") + f;
        std::vector<RigaNome> ecu, obd;
        for (int c = 0; c < NumeroCanali; ++c)
            ecu.push_back({p->LabMot[std::size_t(c)], p->DatiMot[std::size_t(c)]});
        for (int c = 0; c < NumeroCanaliOBD; ++c)
            obd.push_back({p->LabOBD[std::size_t(c)], p->DatiOBD[std::size_t(c)]});
        d << DifettiColonna(cosa + QStringLiteral(" ECU values"), ecu);
        d << DifettiColonna(cosa + QStringLiteral(" OBD values"), obd);
        return d;
    }
};

TEST_P(NomiSulloSchermo, IValoriDellaPaginaVivoHannoNomiInteriNelTipoDeiVicini)
{
    if (HasFatalFailure())
        return;
    VisualDati* p = paginaVivo();
    ASSERT_NE(p, nullptr);
    foto(QStringLiteral("live_%1_default").arg(GetParam()));
    EXPECT_EQ(difettiVivo(p, QStringLiteral("the shipped choice")).join(QLatin1Char('\n')).toStdString(), "");

    // The fifteen longest names the block offers, as many as the frame takes.
    for (int c = 0; c < NumeroCanali; ++c)
        if (Visualizzati.mostrato(c))
            p->chvisual[std::size_t(c)]->trigger();
    std::vector<std::pair<qsizetype, int>> lunghi;
    for (int c = 0; c < NumeroCanali; ++c)
        if (p->chvisual[std::size_t(c)]->isVisible())
            lunghi.emplace_back(NomeCanale(c).size() + UnitaCanale(c).size(), c);
    std::stable_sort(lunghi.begin(), lunghi.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    ASSERT_GE(lunghi.size(), std::size_t(MassimoVisualizzati));
    for (std::size_t i = 0; i < std::size_t(MassimoVisualizzati); ++i)
        p->chvisual[std::size_t(lunghi[i].second)]->trigger();
    ASSERT_EQ(Visualizzati.NumeroVisualizzati, MassimoVisualizzati);
    QApplication::processEvents();
    foto(QStringLiteral("live_%1_longest").arg(GetParam()));
    EXPECT_EQ(difettiVivo(p, QStringLiteral("the longest names")).join(QLatin1Char('\n')).toStdString(), "");
}

// Bottom to top the scale reads 0, the five thresholds and 100: the reserve
// starts at 0, each LED and the extra full at its threshold.
TEST_P(NomiSulloSchermo, OgniFasciaDelSerbatoioStaNellaRigaDelSuoLivello)
{
    if (HasFatalFailure())
        return;
    AproPaginaTaratura(5);
    assesto();
    QWidget* p = RegistroPagine::istanza().pagina(Pagina::Serbatoio);
    ASSERT_NE(p, nullptr);
    foto(QStringLiteral("tank_%1").arg(GetParam()));
    const char* righe[] = {"Zero", "Livello_2", "Livello_3", "Livello_4", "Livello_5", "Livello_6"};
    for (int n = 0; n < 6; ++n) {
        const auto* nome = p->findChild<QLabel*>(QStringLiteral("LabS1_%1").arg(n));
        const auto* riga = p->findChild<QLineEdit*>(QLatin1String(righe[n]));
        ASSERT_TRUE(nome && riga) << n;
        EXPECT_TRUE(nome->isVisible() && riga->isVisible()) << n;
        const int centro = nome->mapTo(p, nome->rect().center()).y();
        const int centroRiga = riga->mapTo(p, riga->rect().center()).y();
        EXPECT_LE(std::abs(centro - centroRiga), 1)
            << "\"" << nome->text().toStdString() << "\" stands at " << centro << " px, its row " << righe[n] << " at "
            << centroRiga << " px";
    }
}

// Every box, list and tree of these pages says what it holds: a caption over
// it or before it (or headers naming its columns), shown with it.
TEST_P(NomiSulloSchermo, OgniRiquadroDiceCosaContiene)
{
    if (HasFatalFailure())
        return;
    const struct {
        Pagina pagina;
        const char* box;
        const char* primaPremo; // a button that shows the box, or nothing
    } righe[] = {
        {Pagina::TaraturaA, "LMappe", nullptr},
        {Pagina::TaraturaA, "NomeBLN", nullptr},
        {Pagina::TaraturaA, "ListaBLN", nullptr},
        {Pagina::TaraturaA, "NomeBLNSw", nullptr},
        {Pagina::TaraturaA, "ElencoSw", "Avanzate"},
        {Pagina::CreaDisco, "LMappe", nullptr},
        {Pagina::CreaDisco, "ListaFile", nullptr},
        {Pagina::CreaDisco, "Destinazione", nullptr},
        {Pagina::SalvaOWL, "ListaBLN1", nullptr},
    };
    RegistroPagine& r = RegistroPagine::istanza();
    QStringList difetti;
    for (const auto& riga : righe) {
        QWidget* p = r.mostro(riga.pagina);
        ASSERT_NE(p, nullptr);
        assesto();
        if (riga.primaPremo) {
            auto* b = p->findChild<QPushButton*>(QLatin1String(riga.primaPremo));
            ASSERT_NE(b, nullptr) << riga.primaPremo;
            b->click();
            QApplication::processEvents();
        }
        auto* box = p->findChild<QWidget*>(QLatin1String(riga.box));
        ASSERT_NE(box, nullptr) << riga.box;
        if (!box->isVisible())
            difetti << p->objectName() + QStringLiteral(": ") + QLatin1String(riga.box) + QStringLiteral(" not shown");
        else if (const QString d = DidascaliaMancante(box); !d.isEmpty())
            difetti << p->objectName() + QStringLiteral(": ") + d;
        ChiudoPagina(riga.pagina, false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!r.caricata(Pagina::SeqFasato))
            r.mostro(Pagina::SeqFasato);
    }
    EXPECT_EQ(difetti.join(QLatin1Char('\n')).toStdString(), "");
    // the versions' table names each part of a software's identification
    auto* versioni = r.mostro(Pagina::VidInfor);
    ASSERT_NE(versioni, nullptr);
    auto* t = versioni->findChild<QTableWidget*>(QStringLiteral("ElencoSW"));
    ASSERT_NE(t, nullptr);
    for (int c = 1; c < 4; ++c)
        EXPECT_FALSE(t->item(1, c) == nullptr || t->item(1, c)->text().trimmed().isEmpty()) << "column " << c << " has no name";
    ChiudoPagina(Pagina::VidInfor, false);
}

INSTANTIATE_TEST_SUITE_P(Lingue, NomiSulloSchermo, ::testing::Values("ENGLISH", "ITALIANO", "ESPANOL"));

} // namespace
} // namespace gasecu::test
