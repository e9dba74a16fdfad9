#pragma once
// The advanced view of one code (frame BoxDati of the calibration panel): its
// counters, limits, detection time, reactions and linked additional
// parameters, editable in the RVM edition.
#include "diagnostics/diagnosis_table.h"
#include "widgets/value_field.h"

#include <QGroupBox>

#include <array>

class QCheckBox;
class QLabel;
class QPushButton;

namespace gasecu {

class RiquadroDatiDiagnosi : public QGroupBox {
    Q_OBJECT
public:
    explicit RiquadroDatiDiagnosi(QWidget* genitore);

    // Opens the view on code k with the list row's text as caption; false
    // (nothing shown) when the code cannot be opened.
    bool apro(int k, const QString& titolo);
    int codice() const { return indice_; }

    QWidget* PicDis;
    std::array<CampoValore*, 13> DatiDia{};
    std::array<QLabel*, 13> LabDati{};
    std::array<QLabel*, 5> LabAgg{};
    std::array<QLabel*, 20> DuePunti{}; // 4..16 and 19
    std::array<QLabel*, 9> Umi{};
    QLabel* UmiT0;
    QLabel* TempoRicErrore;
    QCheckBox* AttivaBuzzer;
    QCheckBox* AttivaRicommutazione;
    QCheckBox* SpiaCheck;
    QPushButton* TastoOK;
    QPushButton* TastoAnnulla;

signals:
    // OK accepted or Cancel: the panel takes its list back.
    void chiuso();

private:
    void accetto();
    void lasciato(int box);
    void aggiornoTempo();
    std::array<double, 5> numeriAggiuntivi() const;

    int indice_ = -1;
    VoceDiagnosi collegamenti_; // the code with its empty slots unlinked
};

} // namespace gasecu
