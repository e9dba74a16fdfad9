#pragma once
// A numeric box of the RPM and sensor pages: digits and Backspace, the
// locale's decimal separator once where the value has decimals, Space empties
// the box, Enter moves on as Tab does; a read-only box takes no key.
#include <QLineEdit>

namespace gasecu {

class CasellaNumerica : public QLineEdit {
    Q_OBJECT
public:
    CasellaNumerica(QWidget* genitore, const QString& nome, int lunghezza, bool decimali);
    void decimali(bool si) { decimali_ = si; }
    void coloreNormale();
    void coloreRosso();

signals:
    void lasciato();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    bool decimali_;
};

} // namespace gasecu
