#pragma once
// The page Memorf: gives the next recording a vehicle card in the acquisition
// archive and makes the card's file the live page's recording file.
#include "shell/pages.h"

#include <QWidget>

class QPushButton;

namespace gasecu {

class CorniceScheda;

class Memorf : public QWidget {
    Q_OBJECT
public:
    explicit Memorf(QWidget* genitore = nullptr);
    ~Memorf() override;

    CorniceScheda* cornice;
    QPushButton* Memorizza;
    QPushButton* Esci;

    void memorizzo();
    void esco();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void chiudo();
    bool chiusa_ = false;
    QString titoloVivo_;
};

void RegistroPaginaMemorf();

// The store page and the settings dialog show their caption in the main
// window while they are open: the one the live page had, kept at their load,
// comes back when they close.
QString TitoloPaginaVivo();
// What the store page and the settings dialog do when they close over the
// live page: page code of the live page again, its caption, the live page enabled.
void TornoAllaPaginaVivo(Pagina pagina, const QString& titolo);

} // namespace gasecu
