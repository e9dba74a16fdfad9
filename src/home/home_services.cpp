/*
 * Carries out what the home page asks of the rest of the program, by forwarding to shared state,
 * the page registry and the message box. Callers go through Servizi(), which gives the installed
 * object if there is one and otherwise the default held here. Full pages replace the home page,
 * which is unloaded once they are up, while pages opened over it leave it loaded. Program end
 * closes the message log, the home page and the link port before the main window.
 */
#include "home/home_services.h"

#include "ident/configuration.h"
#include "ident/identification.h"
#include "link/frames.h"
#include "link/link_settings.h"
#include "link/scheduler.h"
#include "shell/editions.h"
#include "shell/menu_state.h"
#include "shell/host.h"
#include "shell/language.h"
#include "shell/look.h"
#include "shell/startup.h"
#include "shell/ui.h"
#include "shell/navigation.h"
#include "mapfiles/map_image.h"
#include "platform/port.h"

#include <QApplication>
#include <QWidget>

namespace gasecu {

namespace {
ServiziHome serviziPredefiniti;
constexpr Pagina NomeHome = Pagina::SeqFasato;
} // namespace

ServiziHome& Servizi()
{
    // Looked up at each call, so an installed object takes effect from the next call on; a
    // reference kept from an earlier call would still point to the old one.
    ServiziHome* s = Porta<ServiziHome>::attiva();
    return s ? *s : serviziPredefiniti;
}
void ImpostoServiziHome(ServiziHome* servizi) { Porta<ServiziHome>::installo(servizi); }

bool ServiziHome::mostroSalvaOWL(const QString& codiceMenu, const QString& codiceOpzione)
{
    return MostroSalvaMappa(codiceMenu, codiceOpzione);
}

bool ServiziHome::mostroLeggoOwl()
{
    // Raised before the page is shown, so the page finds the request already set while it opens.
    RichiestaLetturaMappa = true;
    if (RegistroPagine::istanza().mostro(Pagina::LeggoOwl))
        return true;
    // Without the page nothing would take up the request, so it is withdrawn.
    RichiestaLetturaMappa = false;
    return false;
}

void ServiziHome::cancelloFileTemporanei() { CancelloFileTemporanei(); }

QString ServiziHome::codiceCentralina() const { return IdentificazioneCentralina.CodiceCentralina; }
QString ServiziHome::codiceSoftware() const { return IdentificazioneCentralina.CodiceSoftware; }
QString ServiziHome::swVariatoreScelto() const { return SwVariatoreScelto; }
bool ServiziHome::lockHard() const { return ConfigurazioneCentralina.LockHard; }

// Narrowed to eight bits: 255 is kept, 256 would become 0.
void ServiziHome::impostoCodicePagina(int codice) { CodicePagina = std::uint8_t(codice); }

void ServiziHome::mostroPagina(Pagina nome)
{
    RegistroPagine& r = RegistroPagine::istanza();
    if (!r.mostro(nome))
        return; // a page not built into this program: the home page stays
    // Unloaded only after the new page is up; the other order would leave no page at all when
    // mostro fails.
    r.scarico(NomeHome);
}

bool ServiziHome::paginaCostruita(Pagina nome) const { return RegistroPagine::istanza().registrata(nome); }

bool ServiziHome::mostroPaginaSopra(Pagina nome) { return RegistroPagine::istanza().mostro(nome) != nullptr; }

void ServiziHome::aproPaginaTaratura(int opzione) { AproPaginaTaratura(opzione); }

void ServiziHome::eseguoSceltaOpzioni(int opzione) { EseguoSceltaOpzioni(opzione); }

void ServiziHome::avvioProceduraGuidata()
{
    // Step and flag are set before the call, which gets no arguments and so cannot be told where
    // to begin.
    StatoProceduraGuidata.PassoCorrente = 0;
    StatoProceduraGuidata.ProceduraGuidata = true;
    MostroPaginaSuccessivaTunnel();
}

void ServiziHome::leggoParametriCinqueBaud()
{
    CaricoParametriCinqueBaud(false);
    // Told once for each damage found, not at every return to the home page.
    static QString detto;
    const QString danno = DannoFileCollegamento();
    if (!danno.isEmpty() && danno != detto)
        MostroMessaggio(danno, stile::Avviso, LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("TITOLO_1")));
    // Stored even when empty: a damage shown once stays silent while it lasts, but after a read
    // without damage the same text is shown again.
    detto = danno;
}

void ServiziHome::terminoProgramma()
{
    ChiudoRegistroMessaggi();
    RegistroPagine::istanza().scarico(NomeHome);
    // The port goes with the main window, which main() destroys once the loop ends.
    ChiudoPortaCollegamento();
    if (MDISeqF* f = MDISeqF::istanza())
        f->chiudoProgramma();
    else
        QCoreApplication::exit(0);
}

// The program's own box, like every other question and notice. No holds the
// keys: Return there keeps the program running.
bool ServiziHome::domandaSiNo(const QString& testo, const QString& titolo)
{
    constexpr int TastoNo = 1;
    // Any outcome other than EsitoSi counts as a no.
    return MostroMessaggio(testo, stile::SiNo | stile::Domanda, titolo, TastoNo) == EsitoSi;
}

void ServiziHome::informazione(const QString& testo, const QString& titolo)
{
    MostroMessaggio(testo, stile::Informazione, titolo, 0);
}

void ServiziHome::chiudoPorta()
{
    ChiudoPortaCollegamento();
}

void ServiziHome::impostoAspettoEdizione()
{
    ColoreSfondo = PrendoColoreSfondo();
    if (MDISeqF* f = MDISeqF::istanza()) {
        f->ImpostoIconaMDI();
        f->ImpostoSfondoMDI();
    }
}
void ServiziHome::inizializzoVariabiliGlobali()
{
    // With no start-up port installed the reset is skipped silently.
    if (auto* a = Porta<PortaAvvio>::attiva())
        a->inizializzoVariabiliGlobali();
}

void ServiziHome::inizializzoTabellaPID()
{
    if (auto* a = Porta<PortaAvvio>::attiva())
        a->inizializzoTabellaPID();
}

bool ServiziHome::modoFile() const { return ModoFile; }
void ServiziHome::impostoModoFile(bool attivo) { ModoFile = attivo; }
bool ServiziHome::mappeLette() const { return MappeLette; }
void ServiziHome::impostoMappeLette(bool lette) { MappeLette = lette; }

QColor ServiziHome::coloreSfondo() const { return ColoreQt(ColoreSfondo); }

} // namespace gasecu
