#pragma once
// The page EsportaReport: copies the fault-code text report into a folder the
// user chooses.
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace gasecu {

class AlberoCartelle;

class EsportaReport : public QWidget {
    Q_OBJECT
public:
    explicit EsportaReport(QWidget* genitore = nullptr);

    QLabel* LabSF0;
    QLineEdit* DirEsporta;
    AlberoCartelle* DirectoryOrigine; // the folders of the computer, one tree for every disk
    QLabel* Segnalazione;
    QPushButton* Esporta;
    QPushButton* AnnullaNF;

    void esporto();
    void annullo();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QLabel* sfondo_;
};

// Registers the page with the page registry.
void RegistroPaginaEsportaReport();

} // namespace gasecu
