#include "ident/identification.h"

#include "ident/configuration.h"
#include "ident/continuation.h"
#include "ident/diagnosis.h"
#include "ident/ports.h"
#include "platform/port.h"
#include "link/frames.h"
#include "link/link_settings.h"
#include "link/scheduler.h"
#include "link/status.h"
#include "shell/conversions.h"
#include "shell/editions.h"
#include "shell/menu_state.h"
#include "shell/language.h"
#include "shell/navigation.h"

namespace gasecu {

using Campo = FinestraPrincipale::Campo;

QString CampoFisso(const QString& testo, int larghezza)
{
    return testo.left(larghezza).leftJustified(larghezza, QLatin1Char(' '));
}

namespace {

QString testo(const Bytes& d, int inizio, int numero) { return EstraggoTestoRisposta(d, inizio, numero).value_or(QString()); }

bool tutti(const Bytes& d, int inizio, int numero, std::uint8_t valore)
{
    for (int i = 0; i < numero; ++i)
        if (ByteRisposta(d, static_cast<std::size_t>(inizio + i)) != valore)
            return false;
    return true;
}

double intero(const Bytes& d, int inizio, int numero)
{
    double v = 0;
    for (int i = 0; i < numero; ++i)
        v = v * 256 + ByteRisposta(d, static_cast<std::size_t>(inizio + i));
    return v;
}

QString numero16(const Bytes& d, int inizio)
{
    const double v = intero(d, inizio, 2);
    return v == 65535 ? QString() : QString::number(static_cast<int>(v));
}

Bytes parte(const Bytes& d, int inizio, int numero)
{
    return Bytes(d.begin() + inizio - 1, d.begin() + inizio - 1 + numero);
}

} // namespace

bool DecodificoIdentificazione(const Bytes& d, IdentificazioneCentralinaT& id)
{
    if (d.size() < MinimoIdentificazione)
        return false;
    QString codice = testo(d, 3, 8);
    const QString suffisso = testo(d, 11, 2);
    if (!suffisso.trimmed().isEmpty())
        codice += QLatin1Char('-') + suffisso;
    if (codice.mid(2, 6) == QLatin1String("817001"))
        codice.replace(5, 3, QStringLiteral("000"));
    id.CodiceCentralina = CampoFisso(codice, 14);
    id.CodiceCaricatore = CampoFisso(testo(d, 15, 11), 11);
    const QString software = testo(d, 27, 11);
    id.VersioneSoftware = static_cast<int>(ValoreNumerico(software.mid(5, 3)).value_or(0));
    id.CodiceSoftware = CampoFisso(tutti(d, 27, 11, 0xFF) ? QString() : software, 11);
    id.NumeroIdentificazione1 = CampoFisso(numero16(d, 38), 8);
    id.VersioneBeta = CampoFisso(tutti(d, 40, 6, 0x00) ? QString() : testo(d, 40, 6), 6);
    id.NumeroIdentificazione2 = CampoFisso(numero16(d, 46), 5);
    id.CampoRiservato = CampoFisso(QString(), 5);
    id.CodiceTester = CampoFisso(tutti(d, 51, 10, 0xFF) ? QString() : testo(d, 51, 10), 10);
    id.DataProgrammazione = CampoFisso(FormattoDataCentralina(parte(d, 61, 4)), 10);
    const std::size_t n = d.size();
    id.NumeroSerie = CampoFisso(n >= 76 && !tutti(d, 65, 11, 0xFF) ? testo(d, 65, 11) : QString(), 11);
    id.SuffissoSerie = CampoFisso(n >= 80 && !tutti(d, 77, 4, 0xFF) ? testo(d, 77, 4) : QString(), 4);
    QString seconda;
    if (n >= 84) {
        seconda = FormattoDataCentralina(parte(d, 81, 4));
        if (ByteRisposta(d, 84) == 0)
            seconda.clear();
    }
    id.SecondaData = CampoFisso(seconda, 10);
    id.CodiceAggiuntivo = CampoFisso(n >= 86 && !tutti(d, 85, 2, 0xFF) ? testo(d, 85, 2) : QString(), 5);
    id.CodiceMicro = CampoFisso(n >= 88 ? QStringLiteral("%1%2")
                                              .arg(ByteRisposta(d, 87), 2, 16, QLatin1Char('0'))
                                              .arg(ByteRisposta(d, 88), 2, 16, QLatin1Char('0'))
                                              .toUpper()
                                        : QString(),
                                4);
    id.ContatoreMinuti1 = n >= 96 ? intero(d, 89, 4) : -1;
    id.ContatoreMinuti2 = n >= 96 ? intero(d, 93, 4) : -1;
    id.Contatore3 = n >= 100 ? intero(d, 97, 2) : -1;
    id.Contatore4 = n >= 100 ? intero(d, 99, 2) : -1;
    return true;
}

void DecodificoIdentificazioneEstesa(const Bytes& d, IdentificazioneCentralinaT& id)
{
    const bool ok = d.size() >= MinimoIdentificazioneEstesa;
    id.CodiceCaricatoreTap = CampoFisso(ok ? testo(d, 3, 11) : QString(), 11);
    id.VersioneBetaCaricatoreTap = CampoFisso(ok ? testo(d, 14, 5) : QString(), 5);
    id.CodiceSoftwareTap = CampoFisso(ok ? testo(d, 19, 11) : QString(), 11);
    id.VersioneBetaSoftwareTap = CampoFisso(ok ? testo(d, 30, 5) : QString(), 5);
}

Bytes DatiRichiestaSessione()
{
    const int velocita = VelocitaLavoroImpostata(false);
    const std::uint8_t codiceBaud = velocita == 10400 ? 0x01 : velocita == 19200 ? 0x02 : 0x03;
    std::uint8_t modo = 0x86;
    if (FlagEdizione.B10400)
        modo = 0x81;
    else if (ConfigurazioneCentralina.ha(CapacitaFamiglia::Sessione85))
        modo = 0x85;
    return {0x10, modo, codiceBaud};
}

void InvioRichiestaSessione()
{
    const Bytes dati = DatiRichiestaSessione();
    Attendo(Parametri5Baud.MsgSuccessivi);
    StatoCollegamento.PossoInviare = false;
    const Bytes trama = CreoTrama(dati);
    AbilitoPaginaAttiva(false);
    InvioTrama(trama);
    if (TimeOutReq)
        TimeOutReq->restart(2000);
}

namespace {

void collegamentoSuPagina()
{
    StatoCollegamento.CollegamentoAttivo = true;
    AbilitoPaginaAttiva(true);
    StatoCollegamento.PossoInviare = true;
    if (!PaginaAperta(Pagina::VisInf))
        ProseguoLavoroPagina();
}

QString messaggioNonServita()
{
    const QString tipo = ConfigurazioneCentralina.TipoCentralina;
    if (const FamigliaCentralina* f = FamigliaDi(tipo); f && f->segnalazione)
        return QString::fromLatin1(f->segnalazione);
    if (HaCapacita(tipo, CapacitaFamiglia::Riconosciuta))
        return {};
    const QString famiglia = IdentificazioneCentralina.CodiceCentralina.mid(1, 4);
    if (famiglia == QLatin1String("E814"))
        return QStringLiteral("SEGNALAZIONE_67");
    if (famiglia == QLatin1String("E815") || famiglia == QLatin1String("E816") || famiglia == QLatin1String("E817"))
        return {};
    return QStringLiteral("SEGNALAZIONE_65");
}

void centralinaNonServita()
{
    const QString chiave = messaggioNonServita();
    StatoCollegamento.CollegamentoAttivo = true;
    AbilitoPaginaAttiva(true);
    StatoCollegamento.PossoInviare = true;
    auto& f = StatoMenu.Funzioni;
    f[0].Abilitata = false;
    f[1].Abilitata = false;
    f[2].Abilitata = true;
    for (std::size_t o = 0; o < f[2].Opzioni.size(); ++o)
        f[2].Opzioni[o].Abilitata = (o == 0);
    f[3].Abilitata = false;
    if (PaginaAperta(Pagina::VisInf))
        return;
    StatoMenu.FunzioneCorrente = -1;
    StatoMenu.OpzioneCorrente = -1;
    if (auto* p = Porta<PortaIdentificazione>::attiva()) {
        if (CodicePagina == 0)
            p->ridisegnoMenu();
        else
            p->tornoAllaPaginaIniziale();
        p->mostroLogo();
    }
    // A damaged database says so itself: "not supported" would blame the ECU.
    const QString& db = ConfigurazioneCentralina.ErroreDatabase;
    if (!db.isEmpty() || !chiave.isEmpty())
        MostroMessaggio(db.isEmpty() ? TestoSegnalazione(chiave) : db, 16, TestoSegnalazione(QStringLiteral("TITOLO_1")));
    StatoProceduraGuidata.ProceduraGuidata = false;
    CodiceRichiesta = -1;
}

} // namespace

void LeggoIdentificazioneCentralina(const Bytes& dati)
{
    if (dati.size() < 2 || dati[1] != 0x80)
        return;
    const int codice = CodiceRichiesta;
    auto& id = IdentificazioneCentralina;
    try {
        if (dati.size() < MinimoIdentificazione)
            throw RispostaCorta(); // nothing is changed by a cut reply
        if (TimeOutReq)
            TimeOutReq->setEnabled(false);
        AzzeroConteggiDiagnosi();
        id.CodiceCentralinaPrecedente = id.CodiceCentralina;
        id.NumeroSeriePrecedente = id.NumeroSerie;
        id.SuffissoSeriePrecedente = id.SuffissoSerie;
        CursoreAttesa(false);
        DecodificoIdentificazione(dati, id);
        StatoCollegamento.IdentificazioneRicevuta = true;
        StatoCollegamento.IdentificazioneInAttesa = false;
        if (id.CodiceCentralinaPrecedente.trimmed().isEmpty() && id.NumeroSeriePrecedente.trimmed().isEmpty()
            && id.SuffissoSeriePrecedente.trimmed().isEmpty()) {
            id.CodiceCentralinaPrecedente = id.CodiceCentralina;
            id.NumeroSeriePrecedente = id.NumeroSerie;
            id.SuffissoSeriePrecedente = id.SuffissoSerie;
        }
        const bool servita = CaricoDatiTipoCentralina();
        const QString tipo = ConfigurazioneCentralina.TipoCentralina;
        QString riga;
        if (!tipo.isEmpty())
            riga = tipo + QStringLiteral(" : ");
        riga += id.CodiceCentralina.trimmed();
        if (!id.CodiceSoftware.trimmed().isEmpty())
            riga += QStringLiteral(" - ") + id.CodiceSoftware.trimmed();
        ScrivoStato(Campo::Segnalazione1, riga);
        RivedoSegnalazioneDiagnosi();
        if (!servita) {
            centralinaNonServita();
            return;
        }
        if (auto* p = Porta<PortaIdentificazione>::attiva())
            p->inizializzoTabellaDiagnosi();
        id.IdentificazioneCompleta = true;
        const bool veloce = StatoCollegamento.FaseCollegamento == 1;
        const bool attesa = HaCapacita(tipo, CapacitaFamiglia::AttesaDopoIdentificazione);
        if (!attesa && veloce) {
            InvioRichiestaSessione();
            return;
        }
        if (attesa && veloce) {
            Attendo(Parametri5Baud.MsgSuccessivi);
            StatoCollegamento.PossoInviare = false;
            id.IdentificazioneCompleta = false;
            AbilitoPaginaAttiva(false);
            const Bytes trama = CreoTrama({0x1A, 0x81});
            InvioTrama(trama);
            if (TimeOutReq)
                TimeOutReq->restart(2000);
            return;
        }
        collegamentoSuPagina();
    } catch (...) {
        CodiceRichiesta = codice;
        if (TimeOutReq)
            TimeOutReq->restart(200);
    }
}

void LeggoIdentificazioneEstesa(const Bytes& dati)
{
    // A reply cut short is abandoned; the armed time-out recovers.
    if (!dati.empty() && dati.size() < MinimoIdentificazioneEstesa)
        return;
    const int codice = CodiceRichiesta;
    auto& id = IdentificazioneCentralina;
    try {
        DecodificoIdentificazioneEstesa(dati, id);
        if (!id.IdentificazioneCompleta) {
            if (TimeOutReq)
                TimeOutReq->setEnabled(false);
            if (StatoCollegamento.FaseCollegamento == 1)
                InvioRichiestaSessione();
            else
                collegamentoSuPagina();
        }
        id.IdentificazioneCompleta = true;
    } catch (...) {
        CodiceRichiesta = codice;
        if (TimeOutReq)
            TimeOutReq->restart(200);
    }
}

void AzzeroIdentificazioneCentralina()
{
    auto& id = IdentificazioneCentralina;
    IdentificazioneCentralinaT vuota;
    vuota.CodiceCaricatoreTap = id.CodiceCaricatoreTap;
    vuota.VersioneBetaCaricatoreTap = id.VersioneBetaCaricatoreTap;
    vuota.CodiceSoftwareTap = id.CodiceSoftwareTap;
    vuota.VersioneBetaSoftwareTap = id.VersioneBetaSoftwareTap;
    vuota.CodiceCentralinaPrecedente = id.CodiceCentralinaPrecedente;
    vuota.NumeroSeriePrecedente = id.NumeroSeriePrecedente;
    vuota.SuffissoSeriePrecedente = id.SuffissoSeriePrecedente;
    vuota.IdentificazioneCompleta = id.IdentificazioneCompleta;
    vuota.CodiceCentralina = CampoFisso({}, 14);
    vuota.CodiceCaricatore = CampoFisso({}, 11);
    vuota.CodiceSoftware = CampoFisso({}, 11);
    vuota.NumeroIdentificazione1 = CampoFisso({}, 8);
    vuota.VersioneBeta = CampoFisso({}, 6);
    vuota.NumeroIdentificazione2 = CampoFisso({}, 5);
    vuota.CampoRiservato = CampoFisso({}, 5);
    vuota.CodiceTester = CampoFisso({}, 10);
    vuota.DataProgrammazione = CampoFisso({}, 10);
    vuota.NumeroSerie = CampoFisso({}, 11);
    vuota.SuffissoSerie = CampoFisso({}, 4);
    vuota.SecondaData = CampoFisso({}, 10);
    vuota.CodiceAggiuntivo = CampoFisso({}, 5);
    vuota.CodiceMicro = CampoFisso({}, 4);
    id = vuota;
    ScrivoStato(Campo::Segnalazione1, QString());
    AzzeroConfigurazioneCentralina();
}

void AzzeroCopiePrecedenti()
{
    auto& id = IdentificazioneCentralina;
    id.CodiceCentralinaPrecedente.clear();
    id.NumeroSeriePrecedente.clear();
    id.SuffissoSeriePrecedente.clear();
}

} // namespace gasecu

namespace gasecu {

QString NomeMostratoCentralina()
{
    const auto& id = IdentificazioneCentralina;
    QString nome = id.CodiceCentralina.trimmed();
    if (!id.NumeroSerie.trimmed().isEmpty())
        nome += QStringLiteral(" - ") + id.NumeroSerie.trimmed();
    return nome;
}

} // namespace gasecu
