#pragma once
#include <QString>

namespace gasecu {

// What the link, the reply handlers and the pages need of the main window
// (MDISeqF). The real window implements it; tests install a recorder.
class FinestraPrincipale {
public:
    enum class Campo { Segnalazione, Segnalazione1, SegnalazioneDiagnosi };
    virtual ~FinestraPrincipale() = default;
    virtual void scrivoStato(Campo campo, const QString& testo) = 0;
    virtual QString testoStato(Campo campo) const = 0;
    virtual void abilito(bool abilitata) = 0; // the whole window
    virtual bool abilitata() const = 0;
    virtual void impostoTitolo(const QString& titolo) = 0;
    virtual void cursoreAttesa(bool attesa) = 0; // hourglass
    // The program's own message box; returns 1 OK, 2 cancel, 3 abort, 4 retry,
    // 5 ignore, 6 yes, 7 no, 99 closed without a button.
    virtual int mostroMessaggio(const QString& testo, int stile, const QString& titolo, int tastoPredefinito) = 0;
    // Closes a form (page or dialog) by its name, when loaded.
    virtual void scaricoFormPerNome(const QString& nome) = 0;
    virtual bool formCaricata(const QString& nome) const = 0;
};

FinestraPrincipale* Finestra();
void ImpostoFinestra(FinestraPrincipale* finestra);

// Shorthand for Finestra()->mostroMessaggio; 99 when no window is installed.
int MostroMessaggio(const QString& testo, int stile, const QString& titolo, int tastoPredefinito = 0);

} // namespace gasecu
