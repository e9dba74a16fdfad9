#pragma once
// The link-lost advice window OutAgganci.
#include "platform/clock.h"
#include "shell/navigation.h"

#include <QDialog>
#include <memory>

class QFontMetrics;
class QLabel;
class QPushButton;

namespace gasecu {

class OutAgganci : public QDialog, public ScaricamentoPagina {
    Q_OBJECT
public:
    explicit OutAgganci(QWidget* genitore = nullptr);
    ~OutAgganci() override;

    int RichiestaChiusura = 0;
    QPushButton* Esci;
    QLabel* Segnalazione;
    std::unique_ptr<Timer> CosaFaccio; // polls for the close request

    // The closing steps: the main window enabled, the attempt count zeroed.
    void alloScaricamento() override;

    // Escape, like OK, Return, Enter, Space on OK and Alt+O, asks the close.
    void reject() override;
    void accept() override;

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void chiedoChiusura();
    bool chiusa_ = false;
};

// The advice text: lines "SEGNALAZIONE.0", ".1", ... of section OutAgganci up to
// the first empty one, each followed by CR LF.
QString TestoOutAgganci();
// The text with break points wherever a line of that width needs one: after
// the separators of a path, and inside a piece wider than the line.
QString TestoACapo(const QString& testo, const QFontMetrics& fm, int larghezza);

// Registers the page with the page registry.
void RegistroPaginaOutAgganci();
// Loads, shows and focuses it (top-level, outside the main window).
void MostroOutAgganci();

} // namespace gasecu
