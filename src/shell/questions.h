#pragma once
// What a message-box style asks for, and the question asked before something
// is destroyed.
#include <QString>

#include <vector>

namespace gasecu {

// The icon part of a style (its bits 4 to 6): 16 error, 32 question,
// 48 warning, 64 information; anything else draws no icon.
enum class IconaMessaggio { Nessuna, Errore, Domanda, Avviso, Informazione };
IconaMessaggio IconaDiStile(int stile);

// The results of a style's buttons, left to right (sets 6 to 15 keep an OK button).
std::vector<int> EsitiTasti(int stile);
// What Return answers: the button that holds the focus when the box opens.
int EsitoInvio(int stile, int tastoPredefinito);
// A box that asks: a yes/no set or the question icon. It is titled "Confirm",
// every other box "Attention".
bool DomandaDiStile(int stile);

// The text with "XXX" standing for a name and "NN" for a number.
QString TestoConNome(QString testo, const QString& nome, int numero = -1);

// Asks before deleting, replacing, erasing or programming: Yes and No, No
// holding the focus, so that Return leaves everything as it is. True only
// for Yes.
bool ConfermoDistruzione(const QString& testo);

} // namespace gasecu
