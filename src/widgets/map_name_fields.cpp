/*
 * Builds the controls with which a page picks and names a user map, fills them, and passes what
 * the user does on to the callbacks set by collegoControllore. Each callback is tested before its
 * call, so the controls also work with no controller connected. The member caselle_ pairs each
 * name box with its field, and elementi_ holds the tree's items by node index. creoAlbero and
 * creoCampi must run before the tree, the boxes or the list are filled or focused, because those
 * methods use the pointers unchecked.
 */
#include "widgets/map_name_fields.h"

#include "mapfiles/upload.h"
#include "shell/ui.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpressionValidator>
#include <QTreeWidget>

namespace gasecu {

void AlberoECampiMappa::creoAlbero(QWidget* pagina)
{
    LMappe = new QTreeWidget(pagina);
    LMappe->setObjectName(QStringLiteral("LMappe"));
    LMappe->setHeaderHidden(true);
    LMappe->setColumnCount(1);
    LMappe->installEventFilter(pagina);
    QObject::connect(LMappe, &QTreeWidget::itemClicked, pagina, [this](QTreeWidgetItem* i) { scelgo(i); });
}

QLineEdit* AlberoECampiMappa::creoCasella(QWidget* pagina, const QString& nome, CampoMappa campo)
{
    auto* c = new QLineEdit(pagina);
    c->setObjectName(nome);
    // The validator judges the whole text, so pasting "A4 B8" is refused entirely for its space;
    // the star lets the box be empty.
    c->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[#$%&()+\\-0-9A-Za-z_]*")), c));
    c->installEventFilter(pagina);
    // textEdited comes only from the user's editing, so the setText in mostroCampiMappa does not
    // echo back to the controller.
    QObject::connect(c, &QLineEdit::textEdited, pagina, [this, campo](const QString& t) {
        if (campoScritto_)
            campoScritto_(campo, t);
    });
    caselle_.emplace_back(c, campo);
    return c;
}

void AlberoECampiMappa::creoCampi(QWidget* pagina)
{
    NomeMarca = creoCasella(pagina, QStringLiteral("NomeMarca"), CampoMappa::Marca);
    NomeModello = creoCasella(pagina, QStringLiteral("NomeModello"), CampoMappa::Modello);
    NomeCentralina = creoCasella(pagina, QStringLiteral("NomeCentralina"), CampoMappa::Centralina);
    NomeOwlMod = creoCasella(pagina, QStringLiteral("NomeOwlMod"), CampoMappa::NomeFile);

    LabEste = CreoEtichetta(pagina, QStringLiteral("LabEste"));
    LabEste->setText(ControlloreUpLoad::testoEstensioni());

    ListaBLN1 = new QListWidget(pagina);
    ListaBLN1->setObjectName(QStringLiteral("ListaBLN1"));
    ListaBLN1->setSortingEnabled(true);
    // Sorting makes a row differ from its place in campi.ListaBLN1, so the item's text is passed
    // on instead of its row.
    QObject::connect(ListaBLN1, &QListWidget::itemDoubleClicked, pagina, [this](QListWidgetItem* i) {
        if (mappaScelta_)
            mappaScelta_(i ? i->text() : QString());
    });
}

// Filling deletes the old items, so elementi_ must be replaced by the new pointers each time.
void AlberoECampiMappa::mostroAlberoMappe(const AlberoMappe& albero) { elementi_ = RiempioAlberoMappe(LMappe, albero); }

void AlberoECampiMappa::selezionoNodoAlbero(int indice) { SelezionoNodoAlbero(LMappe, elementi_, indice); }

void AlberoECampiMappa::scelgo(QTreeWidgetItem* elemento)
{
    if (elemento && nodoScelto_)
        nodoScelto_(elemento->data(0, RuoloIndiceNodo).toInt());
}

void AlberoECampiMappa::fuocoSceltaMappa(std::optional<CampoMappa> campo)
{
    QWidget* w = LMappe;
    // With no campo, or one that has no box, w stays on the tree.
    for (const auto& [c, suo] : caselle_) {
        if (campo && suo == *campo)
            w = c;
    }
    w->setFocus(Qt::OtherFocusReason);
}

void AlberoECampiMappa::mostroCampiMappa(const CampiMappa& campi)
{
    CampiMappa c = campi;
    for (auto& [casella, campo] : caselle_)
        casella->setText(CampoDi(c, campo));
    ListaBLN1->clear();
    ListaBLN1->addItems(campi.ListaBLN1);
}

void AlberoECampiMappa::eventoCasella(QObject* o, QEvent* e)
{
    for (const auto& [c, campo] : caselle_) {
        if (o != c)
            continue;
        // The focus reason is not looked at, so switching to another window also reports the box
        // as left.
        if (e->type() == QEvent::FocusIn && campoEntrato_)
            campoEntrato_(campo);
        else if (e->type() == QEvent::FocusOut && campoLasciato_)
            campoLasciato_(campo);
        break;
    }
}

} // namespace gasecu
