#pragma once
// The edit boxes the page floats over a grid cell: digits only, placed
// exactly over the cell with its range as tooltip.
#include <QString>

#include <functional>

class QKeyEvent;
class QLineEdit;
class QObject;
class QTableWidget;
class QTableWidgetItem;
class QWidget;

namespace gasecu {

struct Parametro;

// Hidden and disabled until a cell opens it; its events go to `filtro`.
QLineEdit* CreoCasellaSuCella(QWidget* genitore, const char* nome, int lunghezza, bool biancoSuBlu, QObject* filtro);
// Over the cell, with its text selected and the record's range as tooltip; focused.
void AproCasellaSuCella(QLineEdit* box, QTableWidget* griglia, QTableWidgetItem* cella, const Parametro& p);
void ChiudoCasella(QLineEdit* box);

enum class TastoCasella { Invio, Passa, Scartato };
// Space empties the box; Backspace, Tab and Escape pass, and the digits;
// Enter is the caller's; every other key (sign, separator) is dropped.
TastoCasella FiltroCifre(QLineEdit* box, QKeyEvent* e);
// The filter as an event filter answers: true when the key is used up,
// Enter included, which runs invio.
bool TastoCifre(QLineEdit* box, QKeyEvent* e, const std::function<void()>& invio);

} // namespace gasecu
