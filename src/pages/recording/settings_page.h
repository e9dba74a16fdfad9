#pragma once
// The dialog ImpReg over the live page: the channels the live block reads with
// their recorded flags, and the RVM option that drops the samples buffered
// before a start. Saving stops the recording and forgets its file.
#include <QWidget>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace gasecu {

class ImpReg : public QWidget {
    Q_OBJECT
public:
    static constexpr int Righe = 23;
    explicit ImpReg(QWidget* genitore = nullptr);

    std::array<QComboBox*, Righe> Elenco{};
    std::array<QCheckBox*, Righe> Memorizzato{};
    std::array<QLabel*, 4> LabImpR{};
    QCheckBox* DisMem;
    QLabel* Segnalazione;
    QPushButton* Salva;
    QPushButton* Esci;

    void salvo();
    void esco();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    bool chiusa_ = false;
    QString titoloVivo_;
};

void RegistroPaginaImpReg();

} // namespace gasecu
