#pragma once
#include "shell/pages.h"

#include <QString>

#include <cstdint>

namespace gasecu {

// What the link, the reply handlers and the pages need of the main window
// (MDISeqF). The real window implements it; tests install a recorder.
class FinestraPrincipale {
public:
    enum class Campo { Segnalazione, Segnalazione1, SegnalazioneDiagnosi };
    virtual ~FinestraPrincipale() = default;
    virtual void scrivoStato(Campo campo, const QString& testo) = 0;
    virtual QString testoStato(Campo campo) const = 0;
    // Colours of a status field (0x00BBGGRR, red in the low byte).
    virtual void coloroStato(Campo campo, std::uint32_t testo, std::uint32_t sfondo) = 0;
    virtual void abilito(bool abilitata) = 0; // the whole window
    virtual bool abilitata() const = 0;
    virtual void impostoTitolo(const QString& titolo) = 0;
    virtual void cursoreAttesa(bool attesa) = 0; // hourglass
    // The program's own message box; returns 1 OK, 2 cancel, 3 abort, 4 retry,
    // 5 ignore, 6 yes, 7 no, 99 closed without a button.
    virtual int mostroMessaggio(const QString& testo, int stile, const QString& titolo, int tastoPredefinito) = 0;
    // Closes a form (page or dialog), when loaded.
    virtual void scaricoForm(Pagina pagina) = 0;
    virtual bool formCaricata(Pagina pagina) const = 0;
    // The link waits (a pause of a chain): the keys typed meanwhile are kept
    // for when it ends, nothing else of the window's input reaches the pages.
    virtual void attesaCollegamento(bool inAttesa) { (void)inAttesa; }
};

// The main window while it exists (Porta<FinestraPrincipale>: the window itself
// and the tests' recorder are the only ones that stand in it).
FinestraPrincipale* Finestra();
void ImpostoFinestra(FinestraPrincipale* finestra);

// The message box before the main window exists (start-up); src/app installs it
// (Porta<PresentatoreMessaggio>).
class PresentatoreMessaggio {
public:
    virtual ~PresentatoreMessaggio() = default;
    virtual int mostro(const QString& testo, int stile, const QString& titolo, int tasto) = 0;
};

// Shorthand for Finestra()->mostroMessaggio; before the main window exists the
// start-up box; 99 when there is neither.
int MostroMessaggio(const QString& testo, int stile, const QString& titolo, int tastoPredefinito = 0);

// The message box styles: a set of buttons, plus the icon.
namespace stile {
inline constexpr int OK = 0, OKAnnulla = 1, InterrompiRiprovaIgnora = 2, SiNoAnnulla = 3, SiNo = 4, RiprovaAnnulla = 5;
inline constexpr int Errore = 16, Domanda = 32, Avviso = 48, Informazione = 64;
} // namespace stile

// The message box results.
constexpr int EsitoOK = 1, EsitoAnnulla = 2, EsitoInterrompi = 3, EsitoRiprova = 4, EsitoIgnora = 5, EsitoSi = 6,
              EsitoNo = 7, EsitoNessuno = 99;

} // namespace gasecu
