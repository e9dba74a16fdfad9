#pragma once
// The card list and the vehicle card boxes the store page and the archive
// page share: the list filter on boxes 0 and 1 and the picking of a card.
#include "pages/recording/vehicle_cards.h"

#include <QObject>

#include <array>
#include <vector>

class QGroupBox;
class QLabel;
class QLayout;
class QLineEdit;
class QListWidget;
class QWidget;

namespace gasecu {

class CorniceScheda : public QObject {
    Q_OBJECT
public:
    // spunte: every row has a tick box (the archive page).
    CorniceScheda(QWidget* pagina, const QString& sezione, bool spunte);

    QListWidget* ElencoEsi;
    QLabel* LabElenco; // what the list holds
    QGroupBox* Scheda;
    std::array<QLineEdit*, CampiScheda> Inf_Scheda{};
    std::array<QLabel*, CampiScheda> LabScheda{};
    // The key of each list row, at the same index (the hidden list of identifiers).
    std::vector<RigaSchede> righe;

    // The list under its caption, centred on the page, for the page's column.
    QLayout* elencoConDidascalia() const;
    // Reads the archive's cards again and shows those boxes 0 and 1 let through.
    void filtro();
    // Shows the cards read last that boxes 0 and 1 let through.
    void mostro();
    // Fills the boxes from the card of a row; nothing when it is gone.
    void scelgo(int riga);
    void svuoto();
    // " SCHEDA - brand model ".
    void aggiornoTitolo();
    std::vector<RigaSchede> spuntate() const;
    SchedaVeicolo scheda() const;
    // The list and the card frame disabled (the archive cannot be opened).
    void disabilito();

private:
    QString sezione_;
    std::vector<RigaSchede> tutte_;
    bool spunte_ = false;
    bool filtroAttivo_ = true;
};

} // namespace gasecu
