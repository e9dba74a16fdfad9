// The status fields through the main window.
#include "link/status.h"

#include "link/scheduler.h"
#include "shell/language.h"

namespace gasecu {

// Hands the link's status texts, colours, wait cursor and form requests to the main window; with
// no window, writes do nothing and reads give an empty text or false. A text made from the
// language files also leaves its maker and its last wording in a slot per field, from which a
// language change builds it again. Enabling the active page goes through the link's port instead.
void ScrivoStato(FinestraPrincipale::Campo campo, const QString& testo)
{
    if (auto* f = Finestra())
        f->scrivoStato(campo, testo);
}

void ColoroStato(FinestraPrincipale::Campo campo, std::uint32_t testo, std::uint32_t sfondo)
{
    if (auto* f = Finestra())
        f->coloroStato(campo, testo, sfondo);
}

namespace {
QString notaConnessione;

struct TestoNellaLingua {
    std::function<QString()> crea;
    QString scritto;
};
// One per status field.
TestoNellaLingua statiNellaLingua[3];
// The field's enum value is the index, so it must stay within 0 to 2.
TestoNellaLingua& statoNellaLingua(FinestraPrincipale::Campo c) { return statiNellaLingua[static_cast<int>(c)]; }
} // namespace

void ScrivoStatoNellaLingua(FinestraPrincipale::Campo campo, std::function<QString()> testo)
{
    TestoNellaLingua& s = statoNellaLingua(campo);
    s.crea = std::move(testo);
    // An empty function blanks the field and leaves nothing to rebuild.
    s.scritto = s.crea ? s.crea() : QString();
    ScrivoStato(campo, s.scritto);
}

void RiscrivoStatiNellaLingua()
{
    using C = FinestraPrincipale::Campo;
    for (C c : {C::Segnalazione, C::Segnalazione1, C::SegnalazioneDiagnosi}) {
        TestoNellaLingua& s = statoNellaLingua(c);
        // a field written since with a text of another kind keeps that text
        if (!s.crea || TestoStato(c) != s.scritto) {
            // Dropping the maker keeps later language changes off this field until
            // ScrivoStatoNellaLingua fills the slot again.
            s.crea = nullptr;
            continue;
        }
        // The new wording is kept because the next language change compares the field with it.
        s.scritto = s.crea();
        ScrivoStato(c, s.scritto);
    }
}

// Only stores the note; no field is rewritten here.
void NotaConnessione(const QString& nota) { notaConnessione = nota; }
QString NotaConnessione() { return notaConnessione; }

QString TestoStato(FinestraPrincipale::Campo campo)
{
    auto* f = Finestra();
    return f ? f->testoStato(campo) : QString();
}

void AbilitoPaginaAttiva(bool abilitata)
{
    if (auto* p = Porta<PortaCollegamento>::attiva())
        p->abilitoPaginaAttiva(abilitata);
}

void AbilitoFinestra(bool abilitata)
{
    if (auto* f = Finestra())
        f->abilito(abilitata);
}

void CursoreAttesa(bool attesa)
{
    if (auto* f = Finestra())
        f->cursoreAttesa(attesa);
}

bool FormCaricata(Pagina pagina)
{
    auto* f = Finestra();
    return f && f->formCaricata(pagina);
}

void ScaricoForm(Pagina pagina)
{
    if (auto* f = Finestra())
        f->scaricoForm(pagina);
}

QString TestoSegnalazione(const QString& chiave)
{
    return LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), chiave);
}

} // namespace gasecu
