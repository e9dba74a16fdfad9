#pragma once
// A value box of the calibration panel: whole numbers only, Space clears,
// Enter moves on, the blanks of the right alignment go on entering it.
#include <QLineEdit>

class QLabel;

#include <functional>

namespace gasecu {

// A label of the panel's fields: navy text.
QLabel* EtichettaCampo(QWidget* genitore, const QString& nome, const QString& testo = QString());

class CampoValore : public QLineEdit {
    Q_OBJECT
public:
    CampoValore(QWidget* genitore, const QString& nome);

    // Whether a minus sign may go in; none: never.
    std::function<bool()> negativoAmmesso;

    // White with black text, or red for a refused value.
    void coloreNormale();
    void coloreRosso();
    bool rosso() const { return rosso_; }

signals:
    // The user left the box (not a window or popup taking the focus).
    void lasciato();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    bool rosso_ = false;
};

} // namespace gasecu
