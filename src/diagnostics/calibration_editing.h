#pragma once
#include "shell/conversions.h"
// Editing rules of the diagnostic calibration panel, without widgets: key
// filters, the texts a field takes on leaving it, the error-detection time,
// the ordered checks of a code's values and of the free additional
// parameters, the final consistency check and the panel's closing.
#include "diagnostics/diagnosis_table.h"

#include <QChar>
#include <QString>

#include <array>
#include <functional>
#include <vector>

namespace gasecu {

// What a key does to a value field.
enum class EffettoTasto {
    Accetto,  // the key goes in
    Scarto,   // swallowed
    Svuoto,   // swallowed, the field is cleared
    Avanzo,   // swallowed, the focus moves on as with Tab
};
inline constexpr char16_t TastoBackspace = 0x08;
inline constexpr char16_t TastoInvio = 0x0D;

// Values are whole numbers: digits, backspace, one leading minus where the
// value may be negative, space clears, Enter moves on.
EffettoTasto FiltroTastoValore(QChar tasto, const QString& testo, bool puoEssereNegativo);
// A value may be negative when its range exists and its minimum is below 0.
bool PuoEssereNegativo(double minimo, double massimo);

// Boxes of the advanced view: 0..3 counters, 4/5 MinConv/MaxConv, 6/7
// MinFis/MaxFis, 8..12 the code's linked additional parameters.
inline constexpr int NumeroBoxDati = 13;
// The value of Tarature shown in box 0..7.
int TaraturaDelBox(int box);
// The additional parameter linked at box 8..12, or -1.
int AggiuntivoDelBox(const VoceDiagnosi& voce, int box);

// Text of a value box on entering it (blanks trimmed) and on leaving it
// ("#0", right-aligned in 8, an empty field "0", a longer text its last 8).
QString TestoIngressoBox(const QString& testo);
QString TestoUscitaBoxDati(const QString& testo);
// A free additional parameter's box on leaving: "#0" when numeric, else as typed.
QString TestoUscitaBoxAggiuntivo(const QString& testo);

// The additional parameter a code's detection time takes its factor from:
// 22 for the coil codes, 33 for P2531, -1 for a code using its sampling period.
int ParametroTempoRilevamento(const QString& codice);

// Error-detection time in seconds: N1 x factor / 1000, the factor 120 x
// parameter 22 for the coil codes, parameter 33 for P2531, the sampling
// period otherwise. valoriBox holds the numbers of boxes 8..12 (the first box
// linking the parameter wins over its stored value).
double TempoRilevamentoErrore(const VoceDiagnosi& voce, double n1, const std::array<double, 5>& valoriBox);
// The same shown as "#0.000" with the locale's separator.
QString TestoTempoRilevamento(double secondi, QChar separatore);

// A check that failed: the box to mark; rosso false for a text that is not a
// number in the free-parameter box (the colour stays).
struct EsitoControllo {
    bool ok = true;
    int box = -1;
    bool rosso = true;
};

// The OK of the advanced view: ordered checks on the boxes' texts, stopping at
// the first failure. Besides the ranges, a value whose stored form would not
// fit its record is refused.
EsitoControllo ControlloDatiCodice(int indiceCodice, const std::array<QString, NumeroBoxDati>& box,
                                   TipoAlimentazione alimentazione);
// After the checks passed: the texts of boxes 0..7 as they stand into Valore,
// the three options (0/1), the linked enabled parameters' values.
struct OpzioniBox {
    std::uint8_t ricommutazione = 0, buzzer = 0, spiaCheck = 0;
};
void AccettoDatiCodice(int indiceCodice, const std::array<QString, NumeroBoxDati>& box, const OpzioniBox& opzioni);

// The OK of the free-parameter box, over the shown boxes (parameter number and
// text) in order: not numeric, out of range, or a stored form that does not fit.
struct BoxAggiuntivo {
    int parametro = 0;
    QString testo;
};
EsitoControllo ControlloAggiuntivi(const std::vector<BoxAggiuntivo>& box, TipoAlimentazione alimentazione);
void AccettoAggiuntivi(const std::vector<BoxAggiuntivo>& box);

// The check of every enabled available code's stored values before a save;
// report names a failing linked parameter as "(Name)", motivo gets the
// fitter's text for the first failure: the code, the value and why.
bool ControlloDati(QString& report, TipoAlimentazione alimentazione, QString* motivo = nullptr);

// Leaving the panel: asks whether to save when something changed; Yes checks
// and saves, No goes back to the values as read, Cancel stays. segnalazione
// gets the text for the panel's message label when it stays open.
enum class EsitoChiusuraPannello { Chiuso, Resta };
EsitoChiusuraPannello ChiudoPannelloCalibrazione(TipoAlimentazione alimentazione, QString* segnalazione);

} // namespace gasecu
