/*
 * Builds the page that stores a vehicle card, and provides the two functions that keep and restore
 * the live page's caption. The constructor opens the acquisition archive and fills the card frame.
 * Storing checks the key fields, derives the recording's path from them, asks before replacing
 * anything, saves the card and writes the path into the settings. Closing goes through one guarded
 * routine that releases the archive before handing control back to the live page. The caption has
 * to be read before the page sets its own, or there would be nothing to restore.
 */
#include "pages/recording/store_page.h"

#include "platform/ini_profile.h"
#include "pages/recording/recording_recovery.h"

#include "live/recording.h"
#include "pages/recording/card_frame.h"
#include "shell/file_utils.h"
#include "shell/host.h"
#include "shell/language.h"
#include "shell/navigation.h"
#include "shell/questions.h"
#include "shell/settings.h"
#include "shell/ui.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace gasecu {

namespace {

// Serves as language section, object name and the section handed to the card frame, so changing it
// affects all three.
const QString Sezione = QStringLiteral("Memorf");

QString testo(const char* chiave) { return LeggoTestoLingua(Sezione, QLatin1String(chiave)); }
QString titolo() { return LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("TITOLO_1")); }
QString testoPercorso(const std::filesystem::path& p) { return QFile::decodeName(QByteArray::fromStdString(p.native())); }

bool enterOTab(QKeyEvent* k) { return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter; }

} // namespace

// Gives an empty string when the live page is not loaded; TornoAllaPaginaVivo then leaves the
// caption as it is.
QString TitoloPaginaVivo()
{
    const QWidget* vivo = RegistroPagine::istanza().pagina(Pagina::VisualDati);
    return vivo ? vivo->window()->windowTitle() : QString();
}

// The title can be a reference to a member of the page being closed, as it is when Memorf calls,
// so it is used before the unload, which stays last.
void TornoAllaPaginaVivo(Pagina pagina, const QString& titolo)
{
    CodicePagina = std::uint8_t(CodiceDi(Pagina::VisualDati));
    if (Finestra() && !titolo.isEmpty())
        Finestra()->impostoTitolo(titolo);
    if (QWidget* vivo = RegistroPagine::istanza().pagina(Pagina::VisualDati))
        AbilitoConservandoFuoco(vivo, true);
    RegistroPagine::istanza().scarico(pagina);
}

Memorf::Memorf(QWidget* genitore) : QWidget(genitore)
{
    setObjectName(Sezione);
    ImpostoColoreSfondo(this);
    SfondoPagina(this); // the edition's picture behind the page, as on every page
    CodicePagina = std::uint8_t(CodiceDi(Pagina::Memorf));
    setWindowTitle(testo("CAPTION"));
    titoloVivo_ = TitoloPaginaVivo();
    if (Finestra())
        Finestra()->impostoTitolo(windowTitle());
    cornice = new CorniceScheda(this, Sezione, false);
    // these three become folder and file names
    const QRegularExpression ammessi(QStringLiteral("[A-Za-z0-9 ()\\-_\\[\\]]*"));
    // The pattern also accepts an empty box, and a validator does not check text set by code. That
    // is why memorizzo tests for empty fields and PercorsoRegistrazioneScheda checks the
    // characters again.
    for (int i : {CampoMarca, CampoModello, CampoFile})
        cornice->Inf_Scheda[std::size_t(i)]->setValidator(new QRegularExpressionValidator(ammessi, this));

    Esci = new QPushButton(LeggoTestoLingua(QStringLiteral("TASTI"), QStringLiteral("ESCI")), this);
    Esci->setObjectName(QStringLiteral("Esci"));
    Esci->setToolTip(QStringLiteral("ESC"));
    CaratterePulsantePagina(Esci);
    Memorizza = new QPushButton(LeggoTestoLingua(QStringLiteral("TASTI"), QStringLiteral("MEMORIZZA")), this);
    Memorizza->setObjectName(QStringLiteral("Memorizza"));
    CaratterePulsantePagina(Memorizza);
    // of the page buttons' size, as on the archive page
    for (QPushButton* b : {Esci, Memorizza})
        b->setFixedSize(Twip(1695), Twip(495));
    connect(Esci, &QPushButton::clicked, this, &Memorf::esco);
    connect(Memorizza, &QPushButton::clicked, this, &Memorf::memorizzo);

    auto* colonna = new QVBoxLayout(this);
    colonna->addLayout(cornice->elencoConDidascalia(), 1);
    colonna->addWidget(cornice->Scheda, 0, Qt::AlignHCenter);
    auto* tasti = new QHBoxLayout;
    tasti->addStretch();
    tasti->addWidget(Esci);
    tasti->addWidget(Memorizza);
    tasti->addStretch();
    colonna->addLayout(tasti);

    cornice->ElencoEsi->installEventFilter(this);
    for (QLineEdit* e : cornice->Inf_Scheda)
        e->installEventFilter(this);

    // Opening also settles deletes that were interrupted, so the list is filled only afterwards.
    // On failure the page stays up with storing disabled, and any error message waits for the
    // event loop instead of interrupting the constructor.
    if (AproSchedePerPagina(this)) {
        cornice->filtro();
    } else {
        cornice->disabilito();
        Memorizza->setEnabled(false);
    }
    PosizionoForm(this, 0); // within the page area, its buttons in sight
}

Memorf::~Memorf()
{
    // the archive is one connection: only the page that still holds it closes it
    if (!chiusa_)
        ChiudoSchede();
}

// Every early return leaves the page open with what was typed, and nothing is written until the
// checks and the question are passed.
void Memorf::memorizzo()
{
    auto& box = cornice->Inf_Scheda;
    for (int i : {CampoMarca, CampoModello, CampoFile}) {
        if (box[std::size_t(i)]->text().trimmed().isEmpty()) {
            const QString campo = LeggoTestoLingua(Sezione, QStringLiteral("LABSCHEDA.%1").arg(i));
            MostroMessaggio(testo("CAMPO_VUOTO").arg(campo), stile::Avviso, titolo());
            box[std::size_t(i)]->setFocus();
            return;
        }
    }
    // The card keeps the text as the frame gives it, while path and lookup use trimmed values: a
    // file typed as " ab12 " becomes AB12, and its recording is looked for as AB12.ACQ.
    const SchedaVeicolo s = cornice->scheda();
    const QString marca = s[CampoMarca].trimmed(), modello = s[CampoModello].trimmed(),
                  file = s[CampoFile].trimmed().toUpper();
    // There is no path when a name has a character outside the allowed set, or when the brand or
    // model folder is a symbolic link.
    const auto percorso = PercorsoRegistrazioneScheda(marca, modello, file);
    if (!percorso) {
        MostroMessaggio(testo("NOME_NON_VALIDO"), stile::Avviso, titolo());
        return;
    }
    // The settings keep the recording's path: one they cannot hold whole would
    // be read back as another file. Refused before anything is written.
    if (!ValoreProfiloAccettato(testoPercorso(*percorso))) {
        MostroMessaggio(TestoValoreTroppoLungo(QStringLiteral("FileMemor"), testoPercorso(*percorso)), stile::Avviso, titolo());
        box[CampoFile]->setFocus();
        return;
    }
    // An existing card, or a recording already at its path, is replaced only when the user says so.
    // The question names the card or the file that would go; Return keeps it.
    QString domanda;
    // The card is looked up first, so at most one question is asked even if its recording exists
    // too. The link itself is examined, not its target, so a dangling link also counts as an
    // existing file.
    if (CercoScheda(marca, modello, file))
        domanda = TestoConNome(testo("SOVRASCRIVO_SCHEDA"), QStringList{marca, modello, file}.join(QStringLiteral(" / ")));
    else if (std::filesystem::exists(std::filesystem::symlink_status(*percorso)))
        domanda = TestoConNome(testo("FILE_ESISTENTE_NOME"), testoPercorso(*percorso));
    if (!domanda.isEmpty()) {
        QApplication::beep();
        if (!ConfermoDistruzione(domanda)) {
            box[CampoFile]->setFocus();
            return;
        }
    }
    const std::filesystem::path cartella = percorso->parent_path();
    // Made only after the question, so a refusal leaves no new folders behind.
    if (!CreoCartella(cartella)) {
        MostroMessaggio(testo("ERRORE_CARTELLA").arg(testoPercorso(cartella)), stile::Avviso, titolo());
        return;
    }
    QString errore;
    bool fileBloccato = false;
    // An old recording is moved aside before the card is committed, and a failed save tries to
    // move it back. When that file is what blocks the save, the error text is not filled in, hence
    // the separate message naming the path.
    if (!SalvoSchedaNuova(s, &errore, &fileBloccato)) {
        if (fileBloccato)
            MostroMessaggio(testo("ERRORE_FILE").arg(testoPercorso(*percorso)), stile::Avviso, titolo());
        else
            MostroMessaggio(testo("ERRORE_SCHEDA") + QLatin1Char('\n') + errore, stile::Avviso, titolo());
        return;
    }
    // The card is already committed here, so the page closes whether or not the setting could be
    // written.
    if (ScrivoImpostazione(FileImpostazioni(), QStringLiteral("MEMORIZZAZIONE"), QStringLiteral("FileMemor"),
                           testoPercorso(*percorso)))
        VisualizzoFileRegistrazione();
    chiudo();
}

// Does nothing while the main window reports itself disabled; the button, Escape and a close
// request all pass through this test.
void Memorf::esco()
{
    if (Finestra() && !Finestra()->abilitata())
        return;
    chiudo();
}

void Memorf::chiudo()
{
    if (chiusa_)
        return;
    // Set before the archive is released, so a second call returns at once and the destructor does
    // not close a connection another page may have opened since.
    chiusa_ = true;
    ChiudoSchede();
    // The page is unloaded in this call, so no member may be touched after it.
    TornoAllaPaginaVivo(Pagina::Memorf, titoloVivo_);
}

void Memorf::keyPressEvent(QKeyEvent* e)
{
    const bool modificatori = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (!modificatori && e->key() == Qt::Key_Escape && Esci->isEnabled())
        Esci->click();
    else
        QWidget::keyPressEvent(e);
}

bool Memorf::eventFilter(QObject* o, QEvent* e)
{
    auto* box = qobject_cast<QLineEdit*>(o);
    // Return and the keypad's Enter move the focus on from the list as well as from the boxes;
    // returning true keeps the key from reaching them.
    if (e->type() == QEvent::KeyPress && enterOTab(static_cast<QKeyEvent*>(e))) {
        focusNextChild();
        return true;
    }
    if (box && (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut)) {
        // The text is set only when it differs, because setText moves the cursor and clears the
        // selection and undo history.
        if (box->text() != box->text().trimmed()) {
            const QSignalBlocker fermo(box); // tidying the box does not refilter the list
            box->setText(box->text().trimmed());
        }
        // Comes after the trimming, so the title is updated from the tidied text.
        if (e->type() == QEvent::FocusOut)
            cornice->aggiornoTitolo();
    }
    return QWidget::eventFilter(o, e);
}

void Memorf::closeEvent(QCloseEvent* e)
{
    // Qt must not close the widget by itself: the page leaves through esco, which also releases
    // the archive and restores the live page.
    e->ignore();
    if (Esci->isEnabled())
        esco();
}

void RegistroPaginaMemorf()
{
    RegistroPagine::istanza().registro(Pagina::Memorf, [] { return new Memorf; });
    RegistroRecuperoMemorf();
}

} // namespace gasecu
