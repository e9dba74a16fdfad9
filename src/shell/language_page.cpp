/*
 * Lets the user pick the program's language from the .LFG files of the program folder. The
 * constructor fills the list with the name each file gives its language and keeps the file's base
 * name in the item's data, which is what scegli() stores in LinguaCorrente and in the settings.
 * The exit button, Escape, a close event and a finished choice all end in esci(), which acts once
 * and goes back to the SeqFasato page. Horizontal places are left to resizeEvent(), as they depend
 * on the page's width.
 */
#include "platform/files.h"
#include "shell/focus_order.h"
#include "shell/file_utils.h"
#include "shell/language.h"
#include "shell/look.h"
#include "shell/page_centre.h"
#include "shell/navigation.h"
#include "platform/port.h"
#include "shell/program.h"
#include "shell/qt_translations.h"
#include "shell/settings.h"
#include "shell/ui.h"

#include "platform/ini_profile.h"

#include <QApplication>
#include <QFile>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QListWidget>

namespace gasecu {

namespace {

// "DANSK" as "Dansk": a file that does not name its language.
QString NomeDaFile(const QString& lingua)
{
    const QString t = lingua.trimmed();
    return t.left(1).toUpper() + t.mid(1).toLower();
}

// The name a language file gives its language, in that language.
QString NomeLingua(const std::filesystem::path& file, const QString& lingua)
{
    // Read from the given file directly: LeggoTestoLingua() would answer for LinguaCorrente, and
    // fill a missing name from a shipped copy.
    const QString nome = LeggoProfilo(file, QStringLiteral("SceltaLingua"), QStringLiteral("NOMELINGUA"), QString()).trimmed();
    return nome.isEmpty() ? NomeDaFile(lingua) : nome;
}

} // namespace

SceltaLingua::SceltaLingua(QWidget* genitore) : QWidget(genitore)
{
    const QString sez = QStringLiteral("SceltaLingua");
    setObjectName(sez);
    sfondo_ = CreoEtichetta(this, QStringLiteral("SfondoFinestre"));
    ImpostoColoreSfondo(this);
    PosizionoFormAlDisegno(this);
    if (Finestra())
        Finestra()->impostoTitolo(LeggoTestoLingua(sez, QStringLiteral("CAPTION")));

    etichetta_ = CreoEtichetta(this, QStringLiteral("LabLingua_0"));
    etichetta_->setText(LeggoTestoLingua(sez, QStringLiteral("LABLINGUA.0")));
    etichetta_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette p = etichetta_->palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 128));
    etichetta_->setPalette(p);
    etichetta_->resize(Twip(2400), Twip(375));

    elenco_ = new QListWidget(this);
    elenco_->setObjectName(QStringLiteral("ElencoLingue"));
    elenco_->setGeometry(0, Twip(240), Twip(3735), Twip(2625));
    QFont f = elenco_->font();
    f.setBold(true);
    elenco_->setFont(f);
    // Each language by the name it gives itself; the file name stays behind it.
    QStringList lingue, nomi;
    for (const QString& f : ElencoFile(CartellaProgramma, QStringLiteral("*.LFG"))) {
        // Drops the four characters of ".LFG", so "DANSK.LFG" is kept as "DANSK", the form
        // LinguaCorrente has.
        const QString lingua = f.left(f.size() - 4);
        lingue << lingua;
        nomi << NomeLingua(CartellaProgramma / QFile::encodeName(f).toStdString(), lingua);
    }
    // Compared in upper case, as the setting may spell the language otherwise than its file.
    const QString attuale = LinguaCorrente.trimmed().toUpper();
    // The count includes the row itself, so more than 1 means a shared name: ITALIANO.LFG and
    // PROVA.LFG both naming "Italiano" are shown as "Italiano (Italiano)" and "Italiano (Prova)".
    for (qsizetype i = 0; i < lingue.size(); ++i) {
        // a copy of a file under another name would read like its original
        const QString nome = nomi.count(nomi[i]) > 1 ? QStringLiteral("%1 (%2)").arg(nomi[i], NomeDaFile(lingue[i])) : nomi[i];
        // The list given as parent takes the item in as its next row and owns it.
        auto* voce = new QListWidgetItem(nome, elenco_);
        voce->setData(Qt::UserRole, lingue[i]);
        if (lingue[i].trimmed().toUpper() == attuale)
            elenco_->setCurrentItem(voce);
    }

    QFont fb = font();
    fb.setBold(true);
    fb.setPointSizeF(9.75);
    scegli_ = new QPushButton(LeggoTestoLingua(QStringLiteral("TASTI"), QStringLiteral("SCEGLI")), this);
    scegli_->setObjectName(QStringLiteral("Scegli"));
    esci_ = new QPushButton(LeggoTestoLingua(QStringLiteral("TASTI"), QStringLiteral("ESCI")), this);
    esci_->setObjectName(QStringLiteral("Esci"));
    esci_->setToolTip(LeggoTestoLingua(sez, QStringLiteral("ESCI.TOOLTIPTEXT")));
    for (QPushButton* b : {scegli_, esci_}) {
        b->setFont(fb);
        b->resize(Twip(1695), Twip(495));
    }
    connect(scegli_, &QPushButton::clicked, this, &SceltaLingua::scegli);
    connect(esci_, &QPushButton::clicked, this, &SceltaLingua::esci);
}

void SceltaLingua::scegli()
{
    // A row can be current without being selected, so both are asked before the language changes.
    QListWidgetItem* voce = elenco_->currentItem();
    if (!voce || !voce->isSelected()) {
        QApplication::beep();
        elenco_->setFocus();
        return;
    }
    // Set before the calls below: LeggoTestoLingua() looks at this name on each call, so texts
    // read from here on are in the new language.
    LinguaCorrente = voce->data(Qt::UserRole).toString();
    CaricoTraduzioniQt();
    ScrivoImpostazione(FileImpostazioni(), QStringLiteral("IMPOSTAZIONI"), QStringLiteral("Lingua"), LinguaCorrente);
    if (auto* n = Porta<PortaNavigazione>::attiva())
        n->linguaCambiata();
    esci();
}

void SceltaLingua::esci()
{
    // A second call, such as a close event after the button, must not unload the page twice.
    if (chiusa_)
        return;
    chiusa_ = true;
    // A page the registry does not hold is deleted by deleteLater(), once control is back in the
    // event loop, so the handlers that called esci() can still finish. No member is touched after
    // this branch.
    if (RegistroPagine::istanza().pagina(Pagina::SceltaLingua) == this)
        RegistroPagine::istanza().scarico(Pagina::SceltaLingua);
    else
        deleteLater();
    RegistroPagine::istanza().mostro(Pagina::SeqFasato);
}

void SceltaLingua::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape && (e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0
        && esci_->isEnabled()) {
        esci();
        return;
    }
    // Return on the list chooses the language on it, on a button presses it
    const bool invio = (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    // A Return held down is swallowed here without choosing, so that its repeats neither choose a
    // language nor reach the button handling below.
    if (invio && focusWidget() == elenco_) {
        if (!TastoRipetuto(e))
            scegli();
        return;
    }
    if (InvioPremeIlPulsante(this, e))
        return;
    QWidget::keyPressEvent(e);
}

void SceltaLingua::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    sfondo_->setGeometry(0, 0, width(), height());
    ImpostoSfondoFinestra(sfondo_);
    sfondo_->lower();
    elenco_->move(width() / 2 - elenco_->width() / 2, elenco_->y());
    etichetta_->move(elenco_->x() - etichetta_->width() - Twip(60), elenco_->y());
    // The bottom row comes before the block above it, which is centred against esci_->y(). A
    // button 30 pixels high starts 36 above the lower edge, which leaves 6 below it.
    esci_->move(width() / 2 - esci_->width() / 2, height() - int(1.2 * esci_->height()));
    scegli_->move(esci_->x() + int(1.2 * esci_->width()), esci_->y());
    esci_->show();
    scegli_->show();
    // the caption and the list as one block in the middle of the room above the row
    CentroControlliPagina(this, {esci_, scegli_});
    CentroInAltezza({etichetta_, elenco_}, esci_->y());
    // Tab along the controls as they now stand, the bottom row left to right
    TabInOrdineDelloSchermo(this);
}

void SceltaLingua::closeEvent(QCloseEvent* e)
{
    // With the exit button disabled the page stays open, the same condition Escape obeys in
    // keyPressEvent().
    if (!esci_->isEnabled()) {
        e->ignore();
        return;
    }
    esci();
    e->accept();
}

} // namespace gasecu
