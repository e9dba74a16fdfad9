#pragma once
// The parameter image against the program's link in virtual time: a page
// recorder for the hooks, and the link's test bench (silent or a simulated ECU).
#include "../link/link_bench.h"

#include "link/init.h"
#include "link/receiver.h"
#include "params/acknowledgements.h"
#include "params/decoder.h"
#include "params/hooks.h"
#include "params/records.h"

#include <QStringList>

namespace gasecu::test {

// Records every page call as one line of text; answers the queries from fields.
struct RegistratorePagine : PaginaParametri {
    QStringList chiamate;
    QString tipo = QStringLiteral("QKS");
    int versione = 10;
    int spark = 1;
    std::map<int, double> costanti;
    QString dataA;
    QStringList vociPercSafTON{"0", "10", "20", "30"};
    std::map<int, QString> canali;

    RegistratorePagine() { ImpostoPagine(this); }
    ~RegistratorePagine() override { ImpostoPagine(nullptr); }

    QString tipoCentralina() const override { return tipo; }
    int versioneSoftware() const override { return versione; }
    int sparkAdv() const override { return spark; }
    double costanteIndirizzo(int n) const override { return costanti.count(n) ? costanti.at(n) : 0; }
    QString dataProgrammazioneA() const override { return dataA; }
    void impostoDateProgrammazione(const QString& a, const QString& b) override
    {
        chiamate << QStringLiteral("date %1 %2").arg(a, b);
    }
    void abilito(const QString& f, bool on) override { chiamate << QStringLiteral("abilito %1 %2").arg(f).arg(on); }
    void abilitoControllo(const QString& f, const QString& c, bool on) override
    {
        chiamate << QStringLiteral("controllo %1.%2 %3").arg(f, c).arg(on);
    }
    void scrivoTesto(const QString& f, const QString& c, const QString& t) override
    {
        chiamate << QStringLiteral("testo %1.%2 %3").arg(f, c, t);
    }
    void visualizzo(const QString& f, int s) override { chiamate << QStringLiteral("visualizzo %1 %2").arg(f).arg(s); }
    void chiamo(const QString& p, int a) override { chiamate << QStringLiteral("chiamo %1 %2").arg(p).arg(a); }
    void chiudoPagina(const QString& f, bool s) override { chiamate << QStringLiteral("chiudo %1 %2").arg(f).arg(s); }
    void aggiornoSegnalazioneDiagnosi(const Bytes& d) override
    {
        chiamate << QStringLiteral("diagnosi %1").arg(QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(d.data()), qsizetype(d.size())).toHex(' ')));
    }
    void scrivoParoleStato(const int* p) override
    {
        QStringList l;
        for (int i = 0; i < 7; ++i)
            l << QString::number(p[i]);
        chiamate << QStringLiteral("parole ") + l.join(QLatin1Char(' '));
    }
    QStringList vociLista(const QString&, const QString& lista) const override
    {
        return lista == QLatin1String("PercSafTON") ? vociPercSafTON : QStringList{};
    }
    std::optional<QString> valoreCanale(int c, int) const override
    {
        auto it = canali.find(c);
        return it == canali.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    bool scrivoValoreCanale(int c, const QString& t, int campione) override
    {
        if (!canali.count(c))
            return false;
        if (campione == 0)
            canali[c] = t;
        return true;
    }
    bool contiene(const QString& riga) const { return chiamate.contains(riga); }
};

// Link up on a silent line, descriptors given, records zeroed.
struct BancoParametri : BancoCollegamento {
    RegistratorePagine pagine;
    explicit BancoParametri(const std::string& modello = "") : BancoCollegamento(modello)
    {
        if (modello.empty()) {
            // a link that is up on a silent line: only the tester's frames count
            StatoCollegamento.CollegamentoAttivo = true;
            StatoCollegamento.PossoInviare = true;
            AproPortaCollegamento(38400);
        }
        AzzeroValoriParametri();
        ImpostoDescrittori();
        MascheraIniettori = {};
        RichiestaCommutazione = -1;
        FaseCalibrazione = -1;
        RegistroGestoriParametri();
    }
    // A page's read list of these messages under one code, entry 0 in flight.
    void lista(ListaRichieste& l, std::vector<Bytes> messaggi, int codice)
    {
        l = ListaRichieste{};
        for (std::size_t i = 0; i < messaggi.size(); ++i) {
            l.Messaggio[i] = messaggi[i];
            l.Codice[i] = codice;
            l.Timeout[i] = 2000;
        }
        l.Indice = 0;
        CodiceRichiesta = codice;
        TimeOutReq->setInterval(2000);
        TimeOutReq->setEnabled(true);
        StatoCollegamento.PossoInviare = false;
        line.clearRecords();
    }
    // The frames the tester sent since the last clear.
    std::vector<Bytes> inviate()
    {
        loop.advance(20);
        return richieste();
    }
};

inline Bytes Risposta(std::uint8_t sid, std::uint8_t lid, std::initializer_list<int> dati)
{
    Bytes r{sid, lid};
    for (int d : dati)
        r.push_back(std::uint8_t(d));
    return r;
}

inline void AggiungoLE(Bytes& r, long v, int n)
{
    for (int i = 0; i < n; ++i)
        r.push_back(std::uint8_t((v >> (8 * i)) & 0xFF));
}

} // namespace gasecu::test
