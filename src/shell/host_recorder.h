#pragma once
// A stand-in main window for tests: records what the program shows and answers
// message boxes from a queue. Creating one installs it; destroying it puts the
// previous window back.
#include "shell/host.h"
#include "shell/navigation.h"

#include <set>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

namespace gasecu {

class RegistratoreFinestra : public FinestraPrincipale {
public:
    struct Messaggio {
        QString testo;
        int stile = 0;
        QString titolo;
        int tastoPredefinito = 0;
    };

    RegistratoreFinestra() : precedente_(Finestra()) { ImpostoFinestra(this); }
    ~RegistratoreFinestra() override { ImpostoFinestra(precedente_); }
    RegistratoreFinestra(const RegistratoreFinestra&) = delete;
    RegistratoreFinestra& operator=(const RegistratoreFinestra&) = delete;

    // Answers of the next message boxes, in order; once used up every box
    // answers rispostaPredefinita (99: closed without a button).
    std::deque<int> risposte;
    int rispostaPredefinita = EsitoNessuno;

    std::vector<Messaggio> messaggi;
    std::map<Campo, QStringList> storiaStato; // every text written, per field
    struct ColoriStato {
        std::uint32_t testo = 0, sfondo = 0;
    };
    std::map<Campo, ColoriStato> coloriStato; // the last colours, per field
    std::vector<bool> storiaAbilitazione;
    QStringList titoli;
    std::vector<bool> storiaAttesa;
    std::vector<Pagina> formScaricate;
    std::set<Pagina> formAperte; // forms a test marks open (for example the message box)

    void scrivoStato(Campo campo, const QString& testo) override
    {
        stato_[campo] = testo;
        storiaStato[campo] << testo;
    }
    QString testoStato(Campo campo) const override
    {
        auto it = stato_.find(campo);
        return it == stato_.end() ? QString() : it->second;
    }
    void coloroStato(Campo campo, std::uint32_t testo, std::uint32_t sfondo) override
    {
        coloriStato[campo] = {testo, sfondo};
    }
    void abilito(bool abilitata) override
    {
        abilitata_ = abilitata;
        storiaAbilitazione.push_back(abilitata);
    }
    bool abilitata() const override { return abilitata_; }
    void impostoTitolo(const QString& titolo) override { titoli << titolo; }
    QString titolo() const { return titoli.isEmpty() ? QString() : titoli.last(); }
    void cursoreAttesa(bool attesa) override { storiaAttesa.push_back(attesa); }
    bool inAttesa() const { return !storiaAttesa.empty() && storiaAttesa.back(); }

    int mostroMessaggio(const QString& testo, int stile, const QString& titolo, int tastoPredefinito) override
    {
        messaggi.push_back({testo, stile, titolo, tastoPredefinito});
        if (risposte.empty())
            return rispostaPredefinita;
        const int r = risposte.front();
        risposte.pop_front();
        return r;
    }

    // Pages of the page registry close there; other forms are only recorded.
    void scaricoForm(Pagina p) override
    {
        formScaricate.push_back(p);
        formAperte.erase(p);
        if (RegistroPagine::istanza().caricata(p))
            RegistroPagine::istanza().scarico(p);
    }
    bool formCaricata(Pagina p) const override { return formAperte.count(p) || RegistroPagine::istanza().caricata(p); }

private:
    FinestraPrincipale* precedente_;
    std::map<Campo, QString> stato_;
    bool abilitata_ = true;
};

} // namespace gasecu
