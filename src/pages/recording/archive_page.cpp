/*
 * Lets the user browse the archive's vehicle cards, delete the ticked ones and export their files.
 * The shared card frame owns the list and the boxes; the page takes the ticked rows from it and
 * hands them to the archive functions, which report progress through callbacks. While such a job
 * runs the page is disabled and events are pumped without user input, so no second job can start.
 * The constructor opens the archive, and chiusa_ makes sure that leaving and the destructor do not
 * both close it.
 */
#include "pages/recording/archive_page.h"

#include "pages/recording/card_frame.h"
#include "pages/recording/export_picker.h"
#include "link/status.h"
#include "shell/disk_fault.h"
#include "shell/host.h"
#include "shell/language.h"
#include "shell/navigation.h"
#include "shell/questions.h"
#include "shell/program.h"
#include "shell/ui.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace gasecu {

namespace {

const QString Sezione = QStringLiteral("ArchAcq");
const QString SezioneEsporta = QStringLiteral("EsportaFile");

QString testo(const QString& sezione, const char* chiave) { return LeggoTestoLingua(sezione, QLatin1String(chiave)); }
QString titolo() { return LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("TITOLO_1")); }

// The copy status: the text before XXX, the source, the text after it.
// The delete question: how many cards go, and the first of them by name.
QString domandaCancellazione(const std::vector<RigaSchede>& righe)
{
    // At most three cards are named, to keep the question short. With five ticked cards NN becomes
    // 5, three are listed and ", ..." follows; with exactly three there are no dots.
    constexpr std::size_t Nominate = 3;
    QStringList nomi;
    for (std::size_t i = 0; i < std::min(righe.size(), Nominate); ++i)
        nomi << QStringList{righe[i].marca.trimmed(), righe[i].modello.trimmed(), righe[i].file.trimmed()}.join(
            QLatin1Char(' '));
    QString elenco = nomi.join(QStringLiteral(", "));
    if (righe.size() > Nominate)
        elenco += QStringLiteral(", ...");
    // one card has its own wording: no "the 1 ticked cards"
    return testo(Sezione, righe.size() == 1 ? "CANCELLO_SCHEDA" : "CANCELLO_SCHEDE")
               .replace(QStringLiteral("NN"), QString::number(righe.size()))
           + QLatin1Char('\n') + elenco;
}

QString testoCopia(const std::filesystem::path& sorgente)
{
    const QString t = testo(SezioneEsporta, "SEGNALAZIONE.2");
    const int i = t.indexOf(QStringLiteral("XXX"), 0, Qt::CaseInsensitive);
    if (i < 0)
        return t;
    // The marker is three characters long, hence i + 3. For "Copy XXX now" i is 5: left gives
    // "Copy", mid(8) gives "now", and the path goes between them with single spaces. A text
    // without the marker was already returned as it is.
    return t.left(i).trimmed() + QLatin1Char(' ') +
           QFile::decodeName(QByteArray::fromStdString(sorgente.native())).trimmed() + QLatin1Char(' ') +
           t.mid(i + 3).trimmed();
}

} // namespace

// The event filter goes on the children that exist when findChildren runs, so a widget created
// after that loop could swallow the page's keys.
ArchAcq::ArchAcq(QWidget* genitore) : QWidget(genitore)
{
    setObjectName(Sezione);
    ImpostoColoreSfondo(this);
    SfondoPagina(this); // the edition's picture behind the page, as on every page
    if (Finestra())
        Finestra()->impostoTitolo(testo(Sezione, "CAPTION"));
    cornice = new CorniceScheda(this, Sezione, true);
    for (int i = 2; i < CampiScheda; ++i)
        cornice->Inf_Scheda[std::size_t(i)]->setReadOnly(true);

    Segnalazione = CreoEtichetta(this, QStringLiteral("Segnalazione"));
    Segnalazione->setTextFormat(Qt::PlainText); // it shows paths
    Segnalazione->setAlignment(Qt::AlignCenter);
    Segnalazione->setWordWrap(true);
    BarraCancellazione = new QProgressBar(this);
    BarraCancellazione->setObjectName(QStringLiteral("BarraCancellazione"));
    BarraCancellazione->setFormat(QStringLiteral("%v / %m"));
    BarraCancellazione->hide();

    // the page buttons every page has: bold, of one size
    QFont grassetto = font();
    grassetto.setBold(true);
    auto tasto = [this, grassetto](const char* nome, const char* chiave, const char* suggerimento) {
        QPushButton* b = CreoTastoPagina(this, nome, chiave, suggerimento, grassetto);
        b->setFixedSize(b->size());
        b->show();
        return b;
    };
    Esporta = tasto("Esporta", "ESPORTA", "F1");
    Esci = tasto("Esci", "ESCI", "ESC");
    Cancella = tasto("Cancella", "CANCELLA", "");
    connect(Esporta, &QPushButton::clicked, this, &ArchAcq::esporto);
    connect(Cancella, &QPushButton::clicked, this, &ArchAcq::cancello);
    connect(Esci, &QPushButton::clicked, this, &ArchAcq::esco);

    auto* colonna = new QVBoxLayout(this);
    colonna->addLayout(cornice->elencoConDidascalia(), 1);
    colonna->addWidget(cornice->Scheda, 0, Qt::AlignHCenter);
    colonna->addWidget(Segnalazione);
    colonna->addWidget(BarraCancellazione);
    auto* tasti = new QHBoxLayout;
    tasti->addStretch();
    // Exit first, then the actions, as on every page
    tasti->addWidget(Esci);
    tasti->addWidget(Esporta);
    tasti->addWidget(Cancella);
    tasti->addStretch();
    colonna->addLayout(tasti);
    // Tab as they are drawn: Exit, then the actions
    QWidget::setTabOrder(Esci, Esporta);
    QWidget::setTabOrder(Esporta, Cancella);

    // the page's keys wherever the focus is, also in the search boxes
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);

    // Without an archive the page still opens, but with the list, the boxes and the delete button
    // off. Export stays enabled and ends at its message, since no row can be ticked.
    if (AproSchedePerPagina(this))
        cornice->filtro();
    else {
        cornice->disabilito();
        Cancella->setEnabled(false);
    }
    PosizionoForm(this, 0);
}

ArchAcq::~ArchAcq()
{
    // the archive is one connection: only the page that still holds it closes it
    if (!chiusa_)
        ChiudoSchede();
}

void ArchAcq::cancello()
{
    if (cornice->righe.empty()) {
        MostroMessaggio(testo(Sezione, "NESSUNA_SCHEDA"), stile::Informazione, titolo());
        return;
    }
    // A copy, so the rows to delete do not change when the list is rebuilt.
    const auto righe = cornice->spuntate();
    if (righe.empty()) {
        MostroMessaggio(testo(Sezione, "SEGNALAZIONE.0"), stile::Informazione, titolo());
        return;
    }
    if (!ConfermoDistruzione(domandaCancellazione(righe)))
        return;
    // a long delete shows how far it is, and the page takes no input meanwhile
    Segnalazione->setText(testo(Sezione, "CANCELLAZIONE_IN_CORSO"));
    BarraCancellazione->setRange(0, int(righe.size()));
    BarraCancellazione->setValue(0);
    BarraCancellazione->show();
    AbilitoConservandoFuoco(this, false);
    CursoreAttesa(true);
    // Without this the text and the empty bar would not be painted until the first callback. User
    // input is left out, so no click is handled in the middle of the delete.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const QStringList falliti = CancelloSchede(righe, [this](int fatte) {
        BarraCancellazione->setValue(fatte);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    CursoreAttesa(false);
    AbilitoConservandoFuoco(this, true);
    BarraCancellazione->hide();
    Segnalazione->clear();
    // The boxes are emptied before the list is read again, because filtro() narrows the rows by
    // the brand and model boxes. The other way round, the list would still be cut down to the card
    // picked last.
    cornice->svuoto();
    cornice->filtro();
    QApplication::beep();
    if (falliti.isEmpty())
        MostroMessaggio(testo(Sezione, "SEGNALAZIONE.1"), stile::Informazione, titolo());
    else
        MostroMessaggio(testo(Sezione, "ERRORE_CANCELLAZIONE") + QLatin1Char('\n') + falliti.join(QLatin1Char('\n')), stile::Avviso,
                        titolo());
}

void ArchAcq::esporto()
{
    const auto righe = cornice->spuntate();
    if (righe.empty()) {
        MostroMessaggio(testo(Sezione, "SEGNALAZIONE.0"), stile::Informazione, titolo());
        return;
    }
    Segnalazione->clear();
    // The picker empties this path when it is cancelled, so the next export starts again from the
    // program folder; otherwise it starts from the last destination.
    if (PercorsoEsportazione.trimmed().isEmpty())
        PercorsoEsportazione = QFile::decodeName(QByteArray::fromStdString(CartellaProgramma.native()));
    if (!ScelgoDestinazioneEsportazione(this))
        return;
    AbilitoConservandoFuoco(this, false);
    CursoreAttesa(true);
    const EsitoEsportazioneSchede e = EsportoSchede(righe, PercorsoEsportazione, [this](const auto& sorgente) {
        Segnalazione->setText(testoCopia(sorgente));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    QString stato;
    switch (e.tipo) {
    case EsitoEsportazioneSchede::Fatto: stato = testo(SezioneEsporta, "SEGNALAZIONE.0"); break;
    case EsitoEsportazioneSchede::CartellaArchivio: stato = testo(SezioneEsporta, "SEGNALAZIONE.4"); break;
    case EsitoEsportazioneSchede::CartellaNonCreata: stato = testo(SezioneEsporta, "SEGNALAZIONE.1"); break;
    case EsitoEsportazioneSchede::ErroreFile:
        stato = LeggoTestoLingua(QStringLiteral("ERRORI_GENERICI"), QStringLiteral("ERRORE.%1").arg(e.numeroErrore));
        break;
    case EsitoEsportazioneSchede::AltroErrore:
        stato = TestoConCausaDisco(testo(SezioneEsporta, "SEGNALAZIONE.3"), e.causa);
        break;
    }
    // Duplicates are added one per line whatever the outcome was, so an export that failed can
    // still report them.
    for (const QString& d : e.doppioni)
        stato += QLatin1Char('\n') + testo(SezioneEsporta, "DOPPIONE").arg(d);
    Segnalazione->setText(stato);
    CursoreAttesa(false);
    AbilitoConservandoFuoco(this, true);
}

void ArchAcq::esco()
{
    if (chiusa_)
        return;
    // Set before anything is closed: a second call returns at once, and the destructor then leaves
    // the archive alone, which another page may have opened by that time.
    chiusa_ = true;
    ChiudoSchede();
    ChiudoPagina(Pagina::ArchAcq, false);
}

bool ArchAcq::gestiscoTasto(QKeyEvent* e)
{
    // Only Shift, Ctrl and Alt rule a key out. The keypad flag is not tested, so Delete on the
    // numeric keypad works as well.
    if (e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))
        return false;
    QPushButton* b = e->key() == Qt::Key_F1       ? Esporta
                     : e->key() == Qt::Key_Delete ? Cancella
                     : e->key() == Qt::Key_Escape ? Esci
                                                  : nullptr;
    // Returning false for a disabled button lets the key go on to its usual handling.
    if (!b || !b->isEnabled())
        return false;
    b->click();
    return true;
}

void ArchAcq::keyPressEvent(QKeyEvent* e)
{
    if (!gestiscoTasto(e))
        QWidget::keyPressEvent(e);
}

bool ArchAcq::eventFilter(QObject* o, QEvent* e)
{
    // The type is tested first, which makes the cast valid. True stops the event here, so the
    // focused child does not see a key the page has used.
    if (e->type() == QEvent::KeyPress && gestiscoTasto(static_cast<QKeyEvent*>(e)))
        return true;
    return QWidget::eventFilter(o, e);
}

void ArchAcq::closeEvent(QCloseEvent* e)
{
    // The widget refuses the close request and turns it into the normal exit, which also closes
    // the archive. During a delete or an export the disabled page makes Esci report disabled too,
    // and the request is dropped.
    e->ignore();
    if (Esci->isEnabled())
        esco();
}

void RegistroPaginaArchAcq()
{
    RegistroPagine::istanza().registro(Pagina::ArchAcq, [] { return new ArchAcq; });
}

} // namespace gasecu
