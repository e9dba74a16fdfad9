#pragma once
// The link settings page Par5Baud: COM port, working baud rate and the link
// settings file, checked and written.
#include "link/scheduler.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace gasecu {

inline const QStringList VociBaud{QStringLiteral("9600"), QStringLiteral("10400"), QStringLiteral("19200"),
                                  QStringLiteral("38400")};
inline constexpr int BoxPar5Baud = 13;

// Smallest index from primo whose entry equals testo (trimmed, case ignored); predefinito when none.
int TrovoInLista(const QString& testo, const QStringList& voci, int primo, int predefinito);

// What the page holds: the port number, the chosen baud entry (-1 none), the 13 boxes, the check box.
struct ValoriPar5Baud {
    QString porta;
    int baud = -1;
    std::array<QString, BoxPar5Baud> box{};
    bool tipoAgg = true;
};

// The boxes as the page shows a record: bytes as two hex digits, times in up to four characters.
std::array<QString, BoxPar5Baud> TestiPar5Baud(const Parametri5BaudT& r);
// Boxes 0, 1, 3, 5 hold hexadecimal bytes.
bool BoxEsadecimale(int box);
// A box's text once left: "0"-padded to two hex digits, or blank-padded to four characters.
QString FormattoBoxPar5Baud(int box, const QString& testo);

// The first refused value, in the order of the checks.
struct EsitoPar5Baud {
    enum Campo { Nessuno, Porta, Baud, Box } campo = Nessuno;
    int box = -1;
    bool avanzate = false; // the advanced frame is opened to show it
};
// PORTA naming a device path rather than a COM number.
inline bool PortaDispositivo(const QString& porta) { return porta.startsWith(QLatin1Char('/')); }
EsitoPar5Baud ControlloPar5Baud(const ValoriPar5Baud& v);
// The serial ports the system lists, as device paths.
QStringList PorteDelSistema();
// Writes SERIALE/PORTA and BAUDRATE, then the fourteen keys of 5_BAUD; false when a write failed.
bool SalvoPar5Baud(const ValoriPar5Baud& v);

class Par5Baud : public QWidget {
    Q_OBJECT
public:
    explicit Par5Baud(QWidget* genitore = nullptr);

    Parametri5BaudT Parametri; // the values read at load
    QGroupBox* BoxI;
    QLabel* lblCom;
    QLineEdit* txtSeriale;
    // The ports the system lists, and any device path typed in; empty, the
    // COM number in txtSeriale holds.
    QLabel* lblDispositivo;
    QComboBox* Dispositivo;
    QComboBox* Baud;
    QCheckBox* TipoAgg;
    QPushButton* Avanzate;
    QGroupBox* BoxAvanzate;
    std::array<QLineEdit*, BoxPar5Baud> Parametri5B{};
    std::array<QLabel*, 16> Lab5Baud{};
    std::array<QLabel*, BoxPar5Baud> UMi5B{};
    QPushButton* TastoOK;
    QPushButton* Annulla;
    QPushButton* Salva;
    QPushButton* Esci;
    QLabel* Segnalazione;
    QLabel* SfondoFinestre;

    ValoriPar5Baud valori() const;
    void aproAvanzate();
    void chiudoAvanzate();
    void annullo();
    void salvo();
    void esco();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    // places the controls for the page's size and the box open
    void dispongo();
    void closeEvent(QCloseEvent* e) override;

private:
    void riempioBox(int da, int a);
    void segnaloErrore(QWidget* w);
    void coloro(QWidget* w, bool rosso);
    bool uscita_ = false;
};

// Registers the page with the page registry.
void RegistroPaginaPar5Baud();

} // namespace gasecu
