#pragma once
// The page ArchAcq: browses the vehicle cards of the acquisition archive,
// deletes the ticked cards with their recordings and exports their files.
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace gasecu {

class CorniceScheda;

class ArchAcq : public QWidget {
    Q_OBJECT
public:
    explicit ArchAcq(QWidget* genitore = nullptr);
    ~ArchAcq() override;

    CorniceScheda* cornice;
    QLabel* Segnalazione;
    QProgressBar* BarraCancellazione;
    QPushButton* Esporta;
    QPushButton* Cancella;
    QPushButton* Esci;

    void cancello();
    void esporto();
    void esco();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    bool gestiscoTasto(QKeyEvent* e);
    bool chiusa_ = false;
};

void RegistroPaginaArchAcq();

} // namespace gasecu
