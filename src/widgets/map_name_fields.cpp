#include "widgets/map_name_fields.h"

#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpressionValidator>
#include <QTreeWidget>

namespace gasecu {

QTreeWidget* AlberoECampiMappa::creoAlbero(QWidget* pagina)
{
    albero_ = new QTreeWidget(pagina);
    albero_->setObjectName(QStringLiteral("LMappe"));
    albero_->setHeaderHidden(true);
    albero_->setColumnCount(1);
    albero_->installEventFilter(pagina);
    QObject::connect(albero_, &QTreeWidget::itemClicked, pagina, [this](QTreeWidgetItem* i) { scelgo(i); });
    return albero_;
}

QLineEdit* AlberoECampiMappa::creoCasella(QWidget* pagina, const QString& nome, CampoMappa campo)
{
    auto* c = new QLineEdit(pagina);
    c->setObjectName(nome);
    c->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[#$%&()+\\-0-9A-Za-z_]*")), c));
    c->installEventFilter(pagina);
    QObject::connect(c, &QLineEdit::textEdited, pagina, [this, campo](const QString& t) {
        if (campoScritto)
            campoScritto(campo, t);
    });
    caselle_.emplace_back(c, campo);
    return c;
}

QListWidget* AlberoECampiMappa::creoLista(QWidget* pagina)
{
    lista_ = new QListWidget(pagina);
    lista_->setObjectName(QStringLiteral("ListaBLN1"));
    lista_->setSortingEnabled(true);
    QObject::connect(lista_, &QListWidget::itemDoubleClicked, pagina, [this](QListWidgetItem* i) {
        if (mappaScelta)
            mappaScelta(i ? i->text() : QString());
    });
    return lista_;
}

void AlberoECampiMappa::mostroAlbero(const AlberoMappe& albero) { elementi_ = RiempioAlberoMappe(albero_, albero); }

void AlberoECampiMappa::selezionoNodo(int indice) { SelezionoNodoAlbero(albero_, elementi_, indice); }

void AlberoECampiMappa::scelgo(QTreeWidgetItem* elemento)
{
    if (elemento && nodoScelto)
        nodoScelto(elemento->data(0, RuoloIndiceNodo).toInt());
}

void AlberoECampiMappa::mostroCampi(const CampiMappa& campi)
{
    CampiMappa c = campi;
    for (auto& [casella, campo] : caselle_)
        casella->setText(CampoDi(c, campo));
    lista_->clear();
    lista_->addItems(campi.ListaBLN1);
}

} // namespace gasecu
