#pragma once
// What the offline utility pages share: they work without the link, set the
// main window's caption when they load and bring the home page back when
// they close (the exit button, Esc, or the window's close while exit is enabled).
#include "shell/pages.h"

#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace gasecu {

struct AlberoMappe;

// Shows a map tree in a tree view: one item per node, in the node order, the
// node's index under RuoloIndiceNodo, roots expanded. Returns the items by node.
inline constexpr int RuoloIndiceNodo = Qt::UserRole + 1;
std::vector<QTreeWidgetItem*> MostroAlberoMappe(QTreeWidget* vista, const AlberoMappe& albero);

class PaginaOffline : public QWidget {
    Q_OBJECT
public:
    PaginaOffline(Pagina pagina, QWidget* genitore);

    QPushButton* Esci;

    // A text of the page's own section.
    QString testo(const QString& chiave) const;
    // Closes the page and shows the home page.
    void esco();

protected:
    // A button with a caption of section "TASTI".
    QPushButton* tasto(const char* nome, const char* chiave);
    // Esci centred near the bottom, second (when given) right of it; returns their top.
    int dispongoTasti(QPushButton* secondo);
    void coloro(QWidget* w, const QColor& colore);
    void attesa(bool attesa);
    // The page's layout on every resize.
    virtual void dispongo() = 0;
    // A key the page sees before its controls; true when it handled it.
    virtual bool tastoPagina(QKeyEvent*) { return false; }

    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

    QLabel* sfondo_ = nullptr;

private:
    Pagina pagina_;
    bool uscita_ = false;
};

} // namespace gasecu
