#pragma once
// The frame of the free additional parameters (BoxAggiuntivi): those enabled
// and attached to no code, in columns of 11, editable in the RVM edition.
#include "diagnostics/diagnosis_table.h"
#include "widgets/value_field.h"

#include <QGroupBox>

#include <array>

class QGridLayout;
class QLabel;
class QPushButton;

namespace gasecu {

class RiquadroAggiuntivi : public QGroupBox {
    Q_OBJECT
public:
    explicit RiquadroAggiuntivi(QWidget* genitore);

    void apro();

    // Element n shows parameter n; element 0 is never shown.
    std::array<QLabel*, NumeroParametriAggiuntivi + 1> LabAggiuntivi{};
    std::array<QLabel*, NumeroParametriAggiuntivi + 1> DuePuntiAgg{};
    std::array<CampoValore*, NumeroParametriAggiuntivi + 1> DatoAgg{};
    std::array<QLabel*, NumeroParametriAggiuntivi + 1> UmiAgg{};
    QPushButton* TastoOKA;
    QPushButton* TastoAnnullaA;

signals:
    void chiuso();

private:
    void accetto();

    QGridLayout* griglia_;
    std::vector<int> mostrati_;
};

} // namespace gasecu
