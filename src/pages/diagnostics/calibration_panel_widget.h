#pragma once
// The diagnostic calibration panel of the fault-code page (frame BoxCal): the
// list of the codes the installation can diagnose with their enable marks,
// Defaults and All-off, and the two views it opens.
#include "pages/diagnostics/additional_params_widget.h"
#include "pages/diagnostics/advanced_view_widget.h"

#include <QGroupBox>

#include <array>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace gasecu {

class RiquadroCalibrazione : public QGroupBox {
    Q_OBJECT
public:
    explicit RiquadroCalibrazione(QWidget* genitore);

    // Calibrazione: the panel opens over the page, which it locks.
    void apro();
    // The panel and its views hidden and disabled (a list read, or the panel left).
    void chiudoTutto();

    QLabel* LabCal0;
    QListWidget* CalibraErrori;
    std::array<QPushButton*, 2> AbilitoDisabilito{};
    QPushButton* Avanzate;
    QPushButton* PAggiuntivi;
    QPushButton* TastoOK1;
    QPushButton* TastoAnnulla1; // leaves the panel with the values as read
    QLabel* Segnalazione;
    RiquadroDatiDiagnosi* BoxDati;
    RiquadroAggiuntivi* BoxAggiuntivi;

private:
    void spunta(QListWidgetItem* riga);
    void impostoSpunta(QListWidgetItem* riga, bool spuntata);
    int codiceRiga(const QListWidgetItem* riga) const;
    void predefiniti();
    void disabilitoTutti();
    void aproAvanzate();
    void aproAggiuntivi();
    void bloccoLista();
    void tornoAllaLista();
    void esco();
    void annullo();

    bool silenzioso_ = false; // marks the panel sets itself run no rules
    QPushButton* apritore_ = nullptr; // the button that opened the view shown
};

} // namespace gasecu
