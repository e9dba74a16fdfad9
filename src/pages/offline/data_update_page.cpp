/*
 * Runs one data update from a folder picked in a tree into the program folder and reports the
 * outcome in a label. The page passes itself to AggiornamentoDati as its view, so copiando and
 * sostituiscoPiuRecente are called back while aggiorno is still waiting for eseguo to return. The
 * key eseguo returns selects the text, which is then completed with the detail and the number of
 * files put in place. inCorso_ is set for the length of the run and keeps a second run and the
 * layout from interfering with it.
 */
#include "pages/offline/data_update_page.h"

#include "pages/offline/offline_files.h"
#include "shell/page_centre.h"
#include "shell/host.h"
#include "shell/language.h"
#include "shell/questions.h"
#include "shell/navigation.h"
#include "shell/program.h"
#include "shell/folder_tree.h"
#include "shell/ui.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>

namespace gasecu {

namespace fs = std::filesystem;

namespace {
const QColor BluScuro(0, 0, 128);
} // namespace

AggModel::AggModel(QWidget* genitore) : PaginaOffline(Pagina::AggModel, genitore)
{
    LabAggio0 = CreoEtichetta(this, QStringLiteral("LabAggio_0"));
    LabAggio0->setText(testo(QStringLiteral("LABAGGIO.0")));
    coloro(LabAggio0, BluScuro);
    DuePunti0 = CreoEtichetta(this, QStringLiteral("DuePunti_0"));
    DuePunti0->setText(QStringLiteral(": "));
    coloro(DuePunti0, BluScuro);
    Segnalazione = CreoEtichetta(this, QStringLiteral("Segnalazione"));
    Segnalazione->setAlignment(Qt::AlignCenter);
    Segnalazione->setWordWrap(true);
    QFont grassetto = font();
    grassetto.setBold(true);
    Segnalazione->setFont(grassetto);
    coloro(Segnalazione, Qt::black);
    Aggiorna = tasto("Aggiorna", "AGGIORNA");
    connect(Aggiorna, &QPushButton::clicked, this, &AggModel::aggiorno);

    Treefolder1 = new AlberoCartelle(this, QStringLiteral("Treefolder1"));
    PosizionoFormAlDisegno(this);
    // Last, since it sets the geometry of the controls made above.
    dispongo();
}

void AggModel::scelgoCartella(const fs::path& cartella)
{
    Treefolder1->mostro(TestoDaPercorso(cartella));
}

fs::path AggModel::cartellaScelta() const
{
    const QModelIndex i = Treefolder1->currentIndex();
    // No current row gives an empty path, which aggiorno takes as "nothing chosen" and answers
    // with SEGNALAZIONE.10.
    if (!i.isValid())
        return {};
    return PercorsoDaTesto(Treefolder1->percorso(i));
}

void AggModel::abilito(bool abilitata)
{
    Treefolder1->setEnabled(abilitata);
    Aggiorna->setEnabled(abilitata);
    // Exit goes off too: the run holds a reference to this page and processes events through
    // copiando, so the page has to outlive it.
    Esci->setEnabled(abilitata);
}

void AggModel::aggiorno()
{
    // aggiorno is public and events are processed during a run, so a nested call must end here.
    if (inCorso_)
        return;
    const fs::path sorgente = cartellaScelta();
    if (sorgente.empty()) {
        Segnalazione->setText(testo(QStringLiteral("SEGNALAZIONE.10")));
        Treefolder1->setFocus(Qt::OtherFocusReason);
        return;
    }
    inCorso_ = true;
    abilito(false);
    attesa(true);
    Segnalazione->clear();
    AggiornamentoDati a(sorgente, CartellaProgramma, *this);
    const QString chiave = a.eseguo();
    QApplication::beep();
    QString t = testo(chiave);
    if (!a.dettaglio().isEmpty())
        t.replace(QStringLiteral("xx"), a.dettaglio());
    // A run that copied, or began to, says how many files it put in place.
    static const QStringList Copiato{QStringLiteral("SEGNALAZIONE.2"), QStringLiteral("SEGNALAZIONE.3"),
                                     QStringLiteral("SEGNALAZIONE.5"), QStringLiteral("SEGNALAZIONE.9"),
                                     QStringLiteral("SEGNALAZIONE.11")};
    // The count goes into its own sentence before that sentence is appended, so an "xx" within a
    // file name already placed in t stays as it is.
    if (Copiato.contains(chiave))
        t += QLatin1Char(' ') + testo(QStringLiteral("FILE_AGGIORNATI")).replace(QStringLiteral("xx"), QString::number(a.aggiornati()));
    Segnalazione->setText(t);
    attesa(false);
    // Must come before the setFocus below, as Qt gives no focus to a disabled widget.
    abilito(true);
    inCorso_ = false;
    // its controls were off during the run: the keys go back to the button used
    Aggiorna->setFocus(Qt::OtherFocusReason);
}

void AggModel::copiando(const QString& file)
{
    Segnalazione->setText(testo(QStringLiteral("SEGNALAZIONE.4")) + QStringLiteral(" (") + file + QLatin1Char(')'));
    // Repaint and the main window's timers; the page's controls are disabled.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

VistaAggiornamento::Risposta AggModel::sostituiscoPiuRecente(const QString& file)
{
    attesa(false);
    // names the file; No holds the focus, so Return keeps the newer one
    constexpr int TastoNo = 1;
    const int r = MostroMessaggio(TestoConNome(testo(QStringLiteral("SOSTITUISCO_FILE")), file), stile::SiNoAnnulla | stile::Domanda,
                                  LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("TITOLO_2")), TastoNo);
    attesa(true);
    // Whatever is neither Yes nor No counts as a cancel, not as consent to replace the file.
    return r == EsitoSi ? Risposta::Si : r == EsitoNo ? Risposta::No : Risposta::Annulla;
}

void AggModel::dispongo()
{
    const int w = width();
    const int alto = dispongoTasti(Aggiorna);
    // A resize can be handled while copiando processes events; enabling the buttons then would
    // undo abilito(false) in the middle of a run.
    if (!inCorso_) {
        Esci->setEnabled(true);
        Aggiorna->setEnabled(true);
    }
    const int x = Twip(120), rh = Twip(300);
    const int segnH = Twip(600);
    // Placed upwards from the button row, and before the tree, whose height is taken from this
    // label's y.
    Segnalazione->setGeometry(x, alto - segnH - int(0.2 * Esci->height()), std::max(1, w - 3 * x), segnH);
    const int etW = std::max(Twip(1800), LabAggio0->sizeHint().width() + Twip(60));
    LabAggio0->setGeometry(x, Twip(240), etW, rh);
    DuePunti0->setGeometry(x + etW, Twip(240), Twip(200), rh);
    const int treeX = x + etW + Twip(240);
    // The width left over, held between 3000 and 10000 twips. With treeX at 2160, a page 9000 wide
    // gives 9000 - 2160 - 120 = 6720.
    Treefolder1->setGeometry(treeX, Twip(240), std::max(Twip(3000), std::min(Twip(10000), w - treeX - x)),
                             std::max(Twip(1200), Segnalazione->y() - Twip(240) - Twip(120)));
    CentroControlliPagina(this, {Esci, Aggiorna, Segnalazione});
}

void RegistroPaginaAggModel()
{
    RegistroPagine::istanza().registro(Pagina::AggModel, [] { return new AggModel; });
}

} // namespace gasecu
