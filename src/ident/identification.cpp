/*
 * Turns the ECU's identification replies into the shared IdentificazioneCentralina record and
 * decides how the link goes on from there. LeggoIdentificazioneCentralina checks the reply, then
 * identificazioneRicevuta saves the old identity, decodes the new one, loads the data of the ECU
 * type and picks the next step: the reduced menu of an unserved ECU, the extended identification,
 * the session request or the work of the open page. LeggoIdentificazioneEstesa rejoins that path
 * after the extended reply. The next step is returned as a Seguito, and an exception on the way
 * becomes a Recupero with the request code read beforehand.
 */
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
#include "link/wire.h"
#include "shell/conversions.h"
#include "shell/editions.h"
#include "shell/menu_state.h"
#include "shell/language.h"
#include "shell/navigation.h"

namespace gasecu {

using Campo = FinestraPrincipale::Campo;

// Cuts first and pads afterwards, so the result is exactly larghezza characters: "ABC" in 5 gives
// "ABC" and two blanks. An empty text becomes all blanks, which is why users of these fields test
// trimmed().isEmpty().
QString CampoFisso(const QString& testo, int larghezza)
{
    return testo.left(larghezza).leftJustified(larghezza, QLatin1Char(' '));
}

namespace {

// Positions count from 1, as in the helpers below; a text that cannot be extracted becomes an
// empty one.
QString testo(const Bytes& d, int inizio, int numero) { return EstraggoTestoRisposta(d, inizio, numero).value_or(QString()); }

// Tells a field filled with one value, which the decoder treats as not programmed, from a real
// text.
bool tutti(const Bytes& d, int inizio, int numero, std::uint8_t valore)
{
    for (int i = 0; i < numero; ++i)
        if (ByteRisposta(d, static_cast<std::size_t>(inizio + i)) != valore)
            return false;
    return true;
}

// Big-endian: 00 01 00 00 gives 65536. A double holds four bytes exactly, while FF FF FF FF
// (4294967295) would not fit a 32-bit int.
double intero(const Bytes& d, int inizio, int numero)
{
    double v = 0;
    for (int i = 0; i < numero; ++i)
        v = v * 256 + ByteRisposta(d, static_cast<std::size_t>(inizio + i));
    return v;
}

// 12 34 gives "4660"; FF FF (65535) counts as no number and gives an empty text.
QString numero16(const Bytes& d, int inizio)
{
    const double v = intero(d, inizio, 2);
    return v == 65535 ? QString() : QString::number(static_cast<int>(v));
}

// Copies without a bounds check, so the caller must first make sure that d holds inizio + numero -
// 1 bytes.
Bytes parte(const Bytes& d, int inizio, int numero)
{
    return Bytes(d.begin() + inizio - 1, d.begin() + inizio - 1 + numero);
}

} // namespace

// The length check comes before the first write to id, so a short reply leaves the record
// untouched. The 64 bytes it asks for reach the end of the programming date (61 to 64); what lies
// beyond is optional and has its own length test.
bool DecodificoIdentificazione(const Bytes& d, IdentificazioneCentralinaT& id)
{
    if (d.size() < MinimoIdentificazione)
        return false;
    QString codice = testo(d, 3, 8);
    const QString suffisso = testo(d, 11, 2);
    if (!suffisso.trimmed().isEmpty())
        codice += QLatin1Char('-') + suffisso;
    // Index 2 skips the two leading characters, so "0E817001-AB" becomes "0E817000-AB". It must
    // happen before the code is stored, since the later lookups read the stored one.
    if (codice.mid(2, 6) == QLatin1String("817001"))
        codice.replace(5, 3, QStringLiteral("000"));
    id.CodiceCentralina = CampoFisso(codice, 14);
    id.CodiceCaricatore = CampoFisso(testo(d, 15, 11), 11);
    const QString software = testo(d, 27, 11);
    // Characters 6 to 8 of the software code are the version: "ABCDE012XYZ" gives 12. Without a
    // number it is 0, which together with a blank software code makes the diagnosis indicator
    // wait.
    id.VersioneSoftware = static_cast<int>(ValoreNumerico(software.mid(5, 3)).value_or(0));
    id.CodiceSoftware = CampoFisso(tutti(d, 27, 11, 0xFF) ? QString() : software, 11);
    id.NumeroIdentificazione1 = CampoFisso(numero16(d, 38), 8);
    id.VersioneBeta = CampoFisso(tutti(d, 40, 6, 0x00) ? QString() : testo(d, 40, 6), 6);
    id.NumeroIdentificazione2 = CampoFisso(numero16(d, 46), 5);
    id.CampoRiservato = CampoFisso(QString(), 5);
    id.CodiceTester = CampoFisso(tutti(d, 51, 10, 0xFF) ? QString() : testo(d, 51, 10), 10);
    id.DataProgrammazione = CampoFisso(FormattoDataCentralina(parte(d, 61, 4)), 10);
    const std::size_t n = d.size();
    // From here on a reply too short for a field gives blanks, so older values never survive a new
    // decoding.
    id.NumeroSerie = CampoFisso(n >= 76 && !tutti(d, 65, 11, 0xFF) ? testo(d, 65, 11) : QString(), 11);
    id.SuffissoSerie = CampoFisso(n >= 80 && !tutti(d, 77, 4, 0xFF) ? testo(d, 77, 4) : QString(), 4);
    QString seconda;
    if (n >= 84) {
        seconda = FormattoDataCentralina(parte(d, 81, 4));
        // A zero last byte means no second date, whatever text the conversion gave.
        if (ByteRisposta(d, 84) == 0)
            seconda.clear();
    }
    id.SecondaData = CampoFisso(seconda, 10);
    id.CodiceAggiuntivo = CampoFisso(n >= 86 && !tutti(d, 85, 2, 0xFF) ? testo(d, 85, 2) : QString(), 5);
    // Two bytes as four upper-case hex digits, zeros kept: 0A 1F gives "0A1F".
    id.CodiceMicro = CampoFisso(n >= 88 ? QStringLiteral("%1%2")
                                              .arg(ByteRisposta(d, 87), 2, 16, QLatin1Char('0'))
                                              .arg(ByteRisposta(d, 88), 2, 16, QLatin1Char('0'))
                                              .toUpper()
                                        : QString(),
                                4);
    // -1 marks a counter the reply does not carry, to tell it from a real 0. The counters come in
    // pairs: 95 bytes give neither of the first two.
    id.ContatoreMinuti1 = n >= 96 ? intero(d, 89, 4) : -1;
    id.ContatoreMinuti2 = n >= 96 ? intero(d, 93, 4) : -1;
    id.Contatore3 = n >= 100 ? intero(d, 97, 2) : -1;
    id.Contatore4 = n >= 100 ? intero(d, 99, 2) : -1;
    return true;
}

// The last field ends at byte 34, the minimum length. An empty reply, as after a refusal, takes
// the blank branch for all four fields.
void DecodificoIdentificazioneEstesa(const Bytes& d, IdentificazioneCentralinaT& id)
{
    const bool ok = d.size() >= MinimoIdentificazioneEstesa;
    id.CodiceCaricatoreTap = CampoFisso(ok ? testo(d, 3, 11) : QString(), 11);
    id.VersioneBetaCaricatoreTap = CampoFisso(ok ? testo(d, 14, 5) : QString(), 5);
    id.CodiceSoftwareTap = CampoFisso(ok ? testo(d, 19, 11) : QString(), 11);
    id.VersioneBetaSoftwareTap = CampoFisso(ok ? testo(d, 30, 5) : QString(), 5);
}

// The baud code follows the working rate alone, and a rate other than 10400 or 19200 takes
// VelocitaAlta. For the mode the edition's flag is tested first, so it wins over the ECU family's
// Sessione85.
Bytes DatiRichiestaSessione()
{
    const int velocita = VelocitaLavoroImpostata(false);
    const std::uint8_t codiceBaud = velocita == 10400   ? opzione::Velocita10400
                                    : velocita == 19200 ? opzione::Velocita19200
                                                        : opzione::VelocitaAlta;
    std::uint8_t modo = opzione::SessioneVeloce;
    if (FlagEdizione.B10400)
        modo = opzione::Sessione10400;
    else if (ConfigurazioneCentralina.ha(CapacitaFamiglia::Sessione85))
        modo = opzione::Sessione85;
    return {sid::StartDiagnosticSession, modo, codiceBaud};
}

namespace {

// A request of the link's own while it comes up: the send tick stays held
// until the session is up.
Seguito richiestaDelCollegamento(Bytes dati)
{
    // Fermo stops the time-out and holds the send tick first; the request goes out in the step
    // after it, so no tick slips in between.
    return Seguito::Fermo().poi([dati = std::move(dati)] {
        EseguoSeguito(Seguito::InvioStesso(dati, TimeoutDi(TipoRichiesta::Identificazione)));
    });
}

} // namespace

// The data are worked out now and carried by value through the pause; the page stays enabled until
// the pause is over.
Seguito InvioRichiestaSessione()
{
    return Seguito::DopoP3([dati = DatiRichiestaSessione()] {
        AbilitoPaginaAttiva(false);
        return richiestaDelCollegamento(dati);
    });
}

namespace {

// The link is marked up before the page is enabled and goes on. With VisInf open the sending is
// only freed and no page work is resumed.
Seguito collegamentoSuPagina()
{
    SegnoCollegamentoAttivo();
    AbilitoPaginaAttiva(true);
    if (PaginaAperta(Pagina::VisInf))
        return Seguito::Libero();
    return Seguito::Libero().poiDecide(ProseguoLavoroPagina);
}

// Picks the key of the message, the most specific source first: the family's own text, then
// silence for a recognised type, then the ECU code. An empty result means that no message is due.
QString messaggioNonServita()
{
    const QString tipo = ConfigurazioneCentralina.TipoCentralina;
    if (const FamigliaCentralina* f = FamigliaDi(tipo); f && f->segnalazione)
        return QString::fromLatin1(f->segnalazione);
    if (HaCapacita(tipo, CapacitaFamiglia::Riconosciuta))
        return {};
    // Characters 2 to 5 of the code: "0E814..." gives "E814".
    const QString famiglia = IdentificazioneCentralina.CodiceCentralina.mid(1, 4);
    if (famiglia == QLatin1String("E814"))
        return QStringLiteral("SEGNALAZIONE_67");
    if (famiglia == QLatin1String("E815") || famiglia == QLatin1String("E816") || famiglia == QLatin1String("E817"))
        return {};
    return QStringLiteral("SEGNALAZIONE_65");
}

// The link is up, with the menu of an ECU the program does not serve.
Seguito centralinaNonServita()
{
    const QString chiave = messaggioNonServita();
    SegnoCollegamentoAttivo();
    AbilitoPaginaAttiva(true);
    // the reply is taken before the menu changes
    const int codice = CodiceRichiesta;
    // The code is captured by value, as CodiceRichiesta may have moved on by the time this step
    // runs and Recupero needs the one of this reply.
    return Seguito::Libero().poiDecide([chiave, codice] {
        try {
            auto& f = StatoMenu.Funzioni;
            f[0].Abilitata = false;
            f[1].Abilitata = false;
            f[2].Abilitata = true;
            // Of the third function only the first option stays usable; the other three functions
            // are switched off.
            for (std::size_t o = 0; o < f[2].Opzioni.size(); ++o)
                f[2].Opzioni[o].Abilitata = (o == 0);
            f[3].Abilitata = false;
            // The flags above are already set, but an open VisInf page is neither replaced nor
            // covered by a message.
            if (PaginaAperta(Pagina::VisInf))
                return Seguito::Nessuno();
            StatoMenu.FunzioneCorrente = -1;
            StatoMenu.OpzioneCorrente = -1;
            if (auto* p = Porta<PortaIdentificazione>::attiva()) {
                if (CodicePagina == CodiceDi(Pagina::SeqFasato))
                    p->ridisegnoMenu();
                else
                    p->tornoAllaPaginaIniziale();
                p->mostroLogo();
            }
            // the request is over before the message holds the window
            return Seguito::Fine().poi([chiave] {
                // A damaged database says so itself: "not supported" would blame the ECU.
                const QString& db = ConfigurazioneCentralina.ErroreDatabase;
                if (!db.isEmpty() || !chiave.isEmpty())
                    MostroMessaggio(db.isEmpty() ? TestoSegnalazione(chiave) : db, stile::Errore,
                                    TestoSegnalazione(QStringLiteral("TITOLO_1")));
                StatoProceduraGuidata.ProceduraGuidata = false;
            });
        } catch (...) {
            return Seguito::Recupero(codice);
        }
    });
}

} // namespace

namespace {

// The identification taken, once its time-out is off.
Seguito identificazioneRicevuta(const Bytes& dati, int codice)
{
    auto& id = IdentificazioneCentralina;
    try {
        // The counts of the ECU seen before must not suppress the first repaint for this one.
        AzzeroConteggiDiagnosi();
        // The previous copies must be taken before the decoding overwrites the current fields.
        id.CodiceCentralinaPrecedente = id.CodiceCentralina;
        id.NumeroSeriePrecedente = id.NumeroSerie;
        id.SuffissoSeriePrecedente = id.SuffissoSerie;
        CursoreAttesa(false);
        DecodificoIdentificazione(dati, id);
        SegnoIdentificazioneRicevuta();
        // With no earlier unit known, the new one becomes its own predecessor, so a comparison
        // does not report a change of ECU.
        if (id.CodiceCentralinaPrecedente.trimmed().isEmpty() && id.NumeroSeriePrecedente.trimmed().isEmpty()
            && id.SuffissoSeriePrecedente.trimmed().isEmpty()) {
            id.CodiceCentralinaPrecedente = id.CodiceCentralina;
            id.NumeroSeriePrecedente = id.NumeroSerie;
            id.SuffissoSeriePrecedente = id.SuffissoSerie;
        }
        // Needs the decoded code, and must come before the type is read on the next line.
        const bool servita = CaricoDatiTipoCentralina();
        const QString tipo = ConfigurazioneCentralina.TipoCentralina;
        QString riga;
        if (!tipo.isEmpty())
            riga = tipo + QStringLiteral(" : ");
        riga += id.CodiceCentralina.trimmed();
        if (!id.CodiceSoftware.trimmed().isEmpty())
            riga += QStringLiteral(" - ") + id.CodiceSoftware.trimmed();
        ScrivoStato(Campo::Segnalazione1, riga);
        // The software is known now, so a keep-alive held back earlier can be shown. It comes
        // before the test of servita, so an unserved ECU gets it too.
        RivedoSegnalazioneDiagnosi();
        if (!servita)
            return centralinaNonServita();
        if (auto* p = Porta<PortaIdentificazione>::attiva())
            p->inizializzoTabellaDiagnosi();
        id.IdentificazioneCompleta = true;
        // Only in phase 1 is something more requested: the extended identification for families
        // that wait after identifying, the session for the others. In other phases the link is up
        // at once.
        const bool veloce = FaseCollegamento() == 1;
        const bool attesa = HaCapacita(tipo, CapacitaFamiglia::AttesaDopoIdentificazione);
        if (!attesa && veloce)
            return InvioRichiestaSessione();
        if (attesa && veloce)
            return Seguito::DopoP3([] {
                // Cleared just before the extended request leaves, so that its reply knows the
                // start of the link depends on it.
                IdentificazioneCentralina.IdentificazioneCompleta = false;
                AbilitoPaginaAttiva(false);
                return richiestaDelCollegamento({sid::ReadEcuIdentification, opzione::IdentificazioneEstesa});
            });
        return collegamentoSuPagina();
    } catch (...) {
        return Seguito::Recupero(codice);
    }
}

} // namespace

// A reply with another option byte is left alone with its time-out running; one of the right kind
// but cut short is recovered. Preso stops the time-out before the decoding starts.
Seguito LeggoIdentificazioneCentralina(const Bytes& dati)
{
    if (dati.size() < 2 || dati[1] != opzione::Identificazione)
        return Seguito::Nessuno();
    const int codice = CodiceRichiesta;
    // nothing is changed by a cut reply
    if (dati.size() < MinimoIdentificazione)
        return Seguito::Recupero(codice);
    // the reply is worked on: its time-out stays off meanwhile
    return Seguito::Preso([dati, codice] { return identificazioneRicevuta(dati, codice); });
}

Seguito LeggoIdentificazioneEstesa(const Bytes& dati)
{
    // A reply cut short is abandoned; the armed time-out recovers.
    if (!dati.empty() && dati.size() < MinimoIdentificazioneEstesa)
        return Seguito::Nessuno();
    const int codice = CodiceRichiesta;
    auto& id = IdentificazioneCentralina;
    try {
        DecodificoIdentificazioneEstesa(dati, id);
        // Already complete means the link was not waiting for this reply: the fields are refreshed
        // and nothing else follows.
        if (id.IdentificazioneCompleta)
            return Seguito::Nessuno();
        // Reached by an empty reply too, so an ECU that refuses the extended request still gets
        // its session.
        id.IdentificazioneCompleta = true;
        if (FaseCollegamento() == 1)
            return InvioRichiestaSessione();
        return collegamentoSuPagina();
    } catch (...) {
        return Seguito::Recupero(codice);
    }
}

// Starts from a fresh record, so a field not carried over returns to its default: version 0,
// counters -1. The extended fields, the previous copies and the completion flag survive, the
// copies because the next identification is compared with them.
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
    // Replaced in one go, once the copy is ready, as the lines above still read the old record.
    id = vuota;
    ScrivoStato(Campo::Segnalazione1, QString());
    AzzeroConfigurazioneCentralina();
}

// Once these are empty, the next identification copies its own values into them and so counts as
// the first.
void AzzeroCopiePrecedenti()
{
    auto& id = IdentificazioneCentralina;
    id.CodiceCentralinaPrecedente.clear();
    id.NumeroSeriePrecedente.clear();
    id.SuffissoSeriePrecedente.clear();
}

} // namespace gasecu

namespace gasecu {

// Code and serial number joined by " - ", or the code alone when the serial is blank; empty while
// no ECU is identified.
QString NomeMostratoCentralina()
{
    const auto& id = IdentificazioneCentralina;
    QString nome = id.CodiceCentralina.trimmed();
    if (!id.NumeroSerie.trimmed().isEmpty())
        nome += QStringLiteral(" - ") + id.NumeroSerie.trimmed();
    return nome;
}

} // namespace gasecu
