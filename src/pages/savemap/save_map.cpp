#include "pages/savemap/save_map.h"

#include "ident/configuration.h"
#include "ident/identification.h"
#include "ident/ports.h"
#include "link/frames.h"
#include "link/scheduler.h"
#include "link/status.h"
#include "link/wire.h"
#include "link_services/ecu_reset.h"
#include "mapfiles/map_image.h"
#include "mapfiles/model_corrections.h"
#include "mapfiles/srecord.h"
#include "params/write_queue.h"
#include "mapfiles/upload.h"
#include "mapfiles/user_maps.h"
#include "params/ports.h"
#include "params/records.h"
#include "platform/file_set.h"
#include "platform/files.h"
#include "platform/port.h"
#include "platform/services.h"
#include "shell/conversions.h"
#include "shell/editions.h"
#include "shell/language.h"
#include "shell/menu_state.h"
#include "shell/navigation.h"
#include "shell/pages.h"
#include "shell/program.h"
#include "shell/questions.h"
#include "shell/settings.h"

#include <QFileInfo>
#include <QWidget>

#include <system_error>
#include <utility>

namespace gasecu {

namespace fs = std::filesystem;

namespace {

const QString Sezione = QStringLiteral("SalvaOWL");

QString testo(const char* chiave) { return LeggoTestoLingua(Sezione, QString::fromLatin1(chiave)); }

QString segnalazioni(const char* chiave)
{
    return LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QString::fromLatin1(chiave));
}

// "Fxx" in a text: the letters of the map extension (".F3K" gives F3K).
QString conEstensione(const QString& t)
{
    return SostituiscoSegnaposto(t, QStringLiteral("Fxx"), ConfigurazioneCentralina.EstensioneMappa);
}

// The installation runs on CNG: bit 1 of the installation configuration word (block C5).
bool ImpiantoMetano() { return (std::llround(ImmagineParametri.ParametriC5[1].Valore) & 2) != 0; }

std::optional<int> numero(const QString& t)
{
    bool ok = false;
    const int n = t.trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

} // namespace

fs::path UniscoFileS19(const fs::path& mappa, const fs::path& software)
{
    const fs::path risultato = CartellaProgramma / NomeFileUnione.toStdString();
    std::error_code ec;
    fs::remove(risultato, ec);
    if (!fs::is_regular_file(mappa, ec) || !fs::is_regular_file(software, ec))
        return risultato;
    const auto righeMappa = LeggoRighe(mappa);
    const auto righeSoftware = LeggoRighe(software);
    if (!righeMappa || !righeSoftware)
        return risultato;
    auto tipo = [](const QString& riga) { return riga.left(2).toUpper(); };
    QByteArray uscita;
    QString fine;
    for (const QString& riga : *righeMappa) {
        if (tipo(riga) == QLatin1String("S8")) {
            fine = riga;
            continue;
        }
        uscita += riga.toLatin1() + "\r\n";
    }
    for (const QString& riga : *righeSoftware)
        if (tipo(riga) == QLatin1String("S1"))
            uscita += riga.toLatin1() + "\r\n";
    uscita += fine.toLatin1() + "\r\n";
    // Written whole or not at all: a half merge is never there to be sent.
    if (!writeWorkFileWhole(risultato, uscita))
        fs::remove(risultato, ec);
    return risultato;
}

ControlloreSalvaOWL::ControlloreSalvaOWL(VistaSalvaOWL& vista) : vista_(vista) {}

ControlloreSalvaOWL::~ControlloreSalvaOWL() { chiudo(); }

void ControlloreSalvaOWL::azioneInterrotta(const QString& funzione, const QString& opzione)
{
    funzione_ = funzione;
    opzione_ = opzione;
    if (!guidata_)
        vista_.segnalazione(Riga::Segnalazione1, perche());
}

QString ControlloreSalvaOWL::perche() const
{
    // The home page's name of what was chosen, without its key letter.
    auto nome = [](const QString& chiave) {
        QString t = LeggoTestoLingua(QStringLiteral("SeqFasato"), chiave);
        return t.replace(QStringLiteral("&&"), QStringLiteral("\x01"))
            .remove(QLatin1Char('&'))
            .replace(QStringLiteral("\x01"), QStringLiteral("&"));
    };
    const int f = numeroFunzione();
    const std::optional<int> n = numeroOpzione();
    if (f == FunzioneUscita)
        return testo("PERCHE.USCITA");
    if (f == 2 && n == 3)
        return {}; // the fault-code page asked for the save itself, and comes back after it
    if (funzione_.trimmed().isEmpty())
        return {};
    // Fault codes chosen on the home page, which opens them only once chosen again.
    if (f == 2 && !n && StatoMenu.FunzioneCorrente == 2 && StatoMenu.OpzioneCorrente == 3)
        return testo("PERCHE.DIAGNOSI").arg(nome(ChiaveOpzione(2, 3)));
    if (!n)
        return testo("PERCHE.FUNZIONE").arg(nome(ChiaveFunzione(f)));
    return testo("PERCHE.OPZIONE").arg(nome(ChiaveOpzione(f, *n)));
}

int ControlloreSalvaOWL::numeroFunzione() const { return numero(funzione_).value_or(0); }

std::optional<int> ControlloreSalvaOWL::numeroOpzione() const { return numero(opzione_); }

int ControlloreSalvaOWL::codiceMenu() const { return numeroFunzione(); }

void ControlloreSalvaOWL::tasti(std::initializer_list<Tasto> mostrati, std::initializer_list<Tasto> nascosti)
{
    for (Tasto t : mostrati)
        vista_.tasto(t, true, true);
    for (Tasto t : nascosti)
        vista_.tasto(t, false, false);
}

void ControlloreSalvaOWL::apro()
{
    guidata_ = StatoProceduraGuidata.ProceduraGuidata;
    passo_ = StatoProceduraGuidata.PassoCorrente;
    paginaPasso_ = StatoProceduraGuidata.PaginaPasso;
    CodicePagina = std::uint8_t(CodicePaginaSalvaOWL);
    CreoCartelleMappeUtente();
    if (guidata_) {
        vista_.didascalia(SostituiscoNumeroPasso(conEstensione(testo("CAPTION.1"))), true);
        vista_.segnalazione(Riga::Segnalazione, testo(paginaPasso_ == 6 ? "SEGNALAZIONE.4" : "SEGNALAZIONE.3"));
        vista_.segnalazione(Riga::Segnalazione1, testo("SEGNALAZIONE1.2"));
    } else {
        vista_.didascalia(conEstensione(testo("CAPTION.0")), false);
        vista_.segnalazione(Riga::Segnalazione, testo("SEGNALAZIONE.0"));
    }
    vista_.mostroCancellaErrori(FlagEdizione.RVM && StatoMenu.FunzioneCorrente == 2 && StatoMenu.OpzioneCorrente == 3);

    // Until the ECU answers the status poll nothing can be chosen but leaving.
    const bool my = IdentificazioneCentralina.CodiceSoftware.mid(1, 2).toUpper().trimmed() == QLatin1String("MY");
    ImpostoListaCiclica({CreoTrama(my ? RichiestaLettura(idlocale::StatoCE) : RichiestaLettura(idlocale::StatoA7))}, TipoRichiesta::InterrogazioneAlTP);
    SvuotoLista(Lista::Lettura);
    SvuotoLista(Lista::Scrittura);

    if (!registrato_) {
        Programmazione.aggiungo(this);
        registrato_ = true;
    }
    riempioAlbero();
    if (guidata_) {
        // The only fuel branch shown is chosen, so that the fuel folder is set.
        if (!albero_.Radici.empty()) {
            const NodoAlbero& radice = albero_.Nodi[std::size_t(albero_.Radici.front())];
            const int primo = radice.Figli.empty() ? albero_.Radici.front() : radice.Figli.front();
            vista_.selezionoNodo(primo);
            scelgoNodo(primo);
        }
    } else if (NodoUltimoPercorso > 0) {
        vista_.selezionoNodo(NodoUltimoPercorso);
        scelgoNodo(NodoUltimoPercorso);
    }
    tasti({Tasto::EsciF}, {Tasto::Esci, Tasto::TastoOK, Tasto::AvantiTar});
    vista_.tasto(Tasto::SalvaF, false, true);
    vista_.tasto(Tasto::NoF, false, !guidata_);
    vista_.tasto(Tasto::IndietroTar, false, guidata_);
}

void ControlloreSalvaOWL::riempioAlbero()
{
    RichiestaAlbero r = AlberoSalvaMappa(guidata_, ImpiantoMetano());
    r.CartellaDaTrovare = UltimiPercorsi.SalvaOnline;
    // the folder walk is no time of the ECU's
    albero_ = InAttesaEsterna([&] { return CreoElencoFile(r, ElencoLoghiMarchi()); });
    NodoUltimoPercorso = albero_.IndiceTrovato;
    vista_.mostroAlbero(albero_);
}

void ControlloreSalvaOWL::chiudo()
{
    if (chiusa_)
        return;
    chiusa_ = true;
    if (possoProg_)
        possoProg_->setEnabled(false);
    // A run in progress goes on without the page.
    if (registrato_) {
        Programmazione.rimuovo(this);
        registrato_ = false;
    }
    // The home page is usable again unless the page handed on to the option's
    // page or to the program's end.
    if (!guidata_ && !azioneFatta_)
        abilitoHome(true);
    if (CodicePagina == CodicePaginaSalvaOWL)
        CodicePagina = CodiceDi(Pagina::SeqFasato);
}

void ControlloreSalvaOWL::compiloNomi(const QString& base)
{
    vista_.abilitoScelta(false, true);
    bloccati_ = true;
    QString p = base.trimmed();
    QString* campi[] = {&campi_.NomeOwlMod, &campi_.NomeCentralina, &campi_.NomeModello, &campi_.NomeMarca};
    int i = 0;
    for (;;) {
        const qsizetype s = std::max(p.lastIndexOf(QLatin1Char('\\')), p.lastIndexOf(QLatin1Char('/')));
        if (s < 0)
            break;
        if (i < 4)
            *campi[i++] = p.mid(s + 1);
        p.truncate(s);
    }
    campi_.ListaBLN1.clear();
    mostro();
}

void ControlloreSalvaOWL::scelgoNodo(int indice)
{
    if (bloccati_ || indice < 0 || std::size_t(indice) >= albero_.Nodi.size())
        return;
    const CampiMappa scritti = campi_;
    CampiDaNodo(albero_, indice, carburante_, campi_);
    // the root or a fuel folder names none of the four: what was typed stays
    if (albero_.Nodi[std::size_t(indice)].livello() <= 1) {
        campi_.NomeMarca = scritti.NomeMarca;
        campi_.NomeModello = scritti.NomeModello;
        campi_.NomeCentralina = scritti.NomeCentralina;
        campi_.NomeOwlMod = scritti.NomeOwlMod;
    }
    mostro();
    // The fuel folder asked for is chosen: the line says again what it said before.
    if (chiestoCarburante_ && !carburante_.isEmpty()) {
        chiestoCarburante_ = false;
        vista_.segnalazione(Riga::Segnalazione1, guidata_ ? testo("SEGNALAZIONE1.2") : perche());
    }
}

void ControlloreSalvaOWL::scelgoMappa(const QString& nome)
{
    if (bloccati_ || nome.isEmpty())
        return;
    campi_.NomeOwlMod = nome;
    mostro();
}

bool ControlloreSalvaOWL::accettoTasto(QChar tasto) { return ControlloreUpLoad::accettoTasto(tasto); }

void ControlloreSalvaOWL::scrivoCampo(CampoMappa c, const QString& t)
{
    if (!bloccati_)
        CampoDi(campi_, c) = t;
}

void ControlloreSalvaOWL::entroCampo(CampoMappa c)
{
    if (bloccati_)
        return;
    CampoDi(campi_, c) = CampoDi(campi_, c).trimmed();
    allEntrata_ = CampoDi(campi_, c);
    mostro();
}

void ControlloreSalvaOWL::lascioCampo(CampoMappa c)
{
    // Passing through a box empties nothing: only a changed name clears the ones after it.
    if (CampoDi(campi_, c).trimmed() == allEntrata_)
        return;
    if (bloccati_ || (c == CampoMappa::Centralina && carburante_.isEmpty()))
        return;
    LascioCampoMappa(c, carburante_, campi_);
    mostro();
}

void ControlloreSalvaOWL::rispostaStato()
{
    if (offerta_)
        return;
    offerta_ = true;
    vista_.abilito(true);
    vista_.tasto(Tasto::SalvaF, true, true);
    vista_.tasto(Tasto::EsciF, true, true);
    if (guidata_)
        vista_.tasto(Tasto::IndietroTar, true, true);
    else
        vista_.tasto(Tasto::NoF, true, true);
    // The second save of the guided set-up has its names given and locked:
    // Save is all there is to do.
    if (bloccati_)
        vista_.fuoco(VistaSalvaOWL::Fuoco::SalvaF);
}

fs::path ControlloreSalvaOWL::fileMappa() const
{
    const auto base = BaseMappaUtente(NomiDaCampi(carburante_, campi_));
    return base ? FileCoppiaMappa(*base, ConfigurazioneCentralina.EstensioneMappa) : fs::path();
}

void ControlloreSalvaOWL::fineScelta()
{
    vista_.abilito(true);
    if (!bloccati_)
        vista_.abilitoScelta(true, false);
    vista_.tasto(Tasto::SalvaF, true, true);
    vista_.tasto(Tasto::EsciF, true, true);
    vista_.fuoco(VistaSalvaOWL::Fuoco::NomeOwlMod);
}

void ControlloreSalvaOWL::salvo()
{
    vista_.segnalazione(Riga::Segnalazione1, QString());
    chiestoCarburante_ = false;
    auto errore = [this](const char* chiave) {
        vista_.beep();
        vista_.segnalazione(Riga::Segnalazione1, testo(chiave));
        vista_.fuoco(VistaSalvaOWL::Fuoco::NomeOwlMod);
    };
    // What the disk is to take: the last path in the settings, and the pair
    // once the fitter may replace the old one.
    struct DaScrivere {
        fs::path impostazioni;
        QList<VoceProfilo> percorsi;
        std::optional<CoppiaDaSalvare> coppia;
    };
    std::optional<DaScrivere> daScrivere;
    try {
        // the fitter's answer and the disk's walk are no time of the ECU's
        InAttesaEsterna([&] {
            // What is missing is named, and the keys go where it is filled.
            const std::optional<CampoMappa> vuoto = PrimoCampoVuoto(campi_);
            if (carburante_.isEmpty() || vuoto) {
                vista_.beep();
                chiestoCarburante_ = carburante_.isEmpty();
                vista_.fuocoScelta(carburante_.isEmpty() ? std::nullopt : vuoto);
                vista_.segnalazione(Riga::Segnalazione1,
                                    carburante_.isEmpty() ? testo("SEGNALAZIONE1.0") : LeggoTestoLingua(Sezione, ChiaveCampoVuoto(*vuoto)));
                return;
            }
            const NomiMappaUtente nomi = NomiDaCampi(carburante_, campi_);
            // A pasted name is checked here as typed keys are: one folder or file
            // name each, and the folder under USER_MAPS.
            const auto base = BaseMappaUtente(nomi);
            if (!base) {
                errore("NOME_NON_VALIDO");
                return;
            }
            UltimiPercorsi.SalvaOnline = PercorsoRelativoMappa(nomi);
            UltimiPercorsi.SalvaFileOnline = campi_.NomeOwlMod;
            daScrivere = DaScrivere{FileImpostazioni(),
                                    {{QStringLiteral("ULTIMI_PERCORSI"), QStringLiteral("SALVAONLINE"), UltimiPercorsi.SalvaOnline},
                                     {QStringLiteral("ULTIMI_PERCORSI"), QStringLiteral("SALVAFILEONLINE"), nomi.NomeFile}},
                                    std::nullopt};
            // The fine-tuning page's pending corrections belong to the map being saved.
            AzzeroCorrezioniModello();
            const fs::path b = *base;
            UltimaMappaSalvata = QString::fromStdString(b.string());

            // The second guided save writes over the map of the first without asking.
            const bool chiedo = !guidata_ || paginaPasso_ != 8;
            if (chiedo && EsisteCoppiaMappa(b, ConfigurazioneCentralina.EstensioneMappa, EstensioneCopiaEdizione())) {
                vista_.beep();
                if (!vista_.confermoSostituzione(TestoConNome(
                        segnalazioni("SOSTITUISCO_MAPPA_UTENTE"), NomeMostratoMappa(nomi, ConfigurazioneCentralina.EstensioneMappa)))) {
                    vista_.beep();
                    vista_.abilitoScelta(!bloccati_, false);
                    vista_.fuoco(VistaSalvaOWL::Fuoco::NomeOwlMod);
                    return;
                }
            }
            daScrivere->coppia = CoppiaMappaDi(b);
        });
    } catch (...) {
        errore("SEGNALAZIONE1.1");
        return;
    }
    if (!daScrivere)
        return;
    // The old pair is replaced only once the new map is complete. The syncs
    // of both writes wait for the disk, behind whatever else is written
    // there: on a thread of their own, the window painting and the keys kept.
    struct Scritto {
        ImpostazioniScritte impostazioni;
        std::optional<int> coppia; // none when its folder could not be made
    };
    const bool salvo = daScrivere->coppia.has_value();
    if (salvo) {
        // greyed from the press, saying what it waits for
        vista_.segnalazione(Riga::Segnalazione1, testo("SALVO_MAPPA"));
        vista_.inizioProcesso();
    }
    InAttesaDisco(
        [d = *daScrivere] {
            Scritto s;
            s.impostazioni = ScrivoImpostazioniAParte(d.impostazioni, d.percorsi);
            try {
                if (d.coppia && createFoldersSynced(d.coppia->base.parent_path()))
                    s.coppia = ScrivoCoppiaMappa(*d.coppia);
            } catch (...) {
                s.coppia.reset();
            }
            return s;
        },
        [this, vivo = std::weak_ptr<bool>(vivo_), d = *daScrivere, salvo](const Scritto& s) {
            DicoImpostazioniScritte(d.impostazioni, d.percorsi, s.impostazioni);
            if (salvo && !vivo.expired())
                coppiaScritta(s.coppia);
        });
}

void ControlloreSalvaOWL::coppiaScritta(std::optional<int> esito)
{
    vista_.fineProcesso();
    vista_.segnalazione(Riga::Segnalazione1, QString());
    if (!esito) {
        vista_.beep();
        vista_.segnalazione(Riga::Segnalazione1, testo("SEGNALAZIONE1.1"));
        vista_.fuoco(VistaSalvaOWL::Fuoco::NomeOwlMod);
        return;
    }
    if (*esito != ConversioneRiuscita) {
        vista_.beep();
        vista_.informo(conEstensione(segnalazioni("SEGNALAZIONE_48")), segnalazioni("TITOLO_1"));
        fineScelta();
        return;
    }
    if (guidata_ || FlagEdizione.RVM || !ConfigurazioneCentralina.LockHard) {
        seInvio();
        return;
    }
    // A hard-locked ECU is programmed only for changes of the tank-level option.
    bool altre = false;
    for (std::size_t j = 0; j < StatoMenu.PagineModificate.size(); ++j)
        altre = altre || (j != 5 && StatoMenu.PagineModificate[j]);
    if (!altre)
        seInvio();
    else
        lockHardSenzaProgrammazione();
}

void ControlloreSalvaOWL::lockHardSenzaProgrammazione()
{
    StatoMenu.PagineModificate.fill(false);
    StatoMenu.FunzioneCorrente = std::int16_t(numeroFunzione());
    if (numeroFunzione() == FunzioneUscita) {
        azioneFatta_ = true;
        TerminoProgramma();
        return;
    }
    ridisegnoHome();
    if (StatoMenu.MappeDaSalvare && numeroFunzione() != 1)
        CancelloFileTemporanei();
    listaHome();
    vista_.segnalazione(Riga::Segnalazione, testo("SEGNALAZIONE.13"));
    vista_.segnalazione(Riga::Segnalazione1, QString());
    tasti({Tasto::TastoOK}, {Tasto::IndietroTar, Tasto::AvantiTar, Tasto::Esci, Tasto::EsciF, Tasto::NoF, Tasto::SalvaF});
    vista_.abilitoScelta(false, false);
    bloccati_ = true;
}

void ControlloreSalvaOWL::seInvio()
{
    vista_.abilitoScelta(false, false);
    bloccati_ = true;
    tasti({}, {Tasto::IndietroTar, Tasto::EsciF, Tasto::Esci, Tasto::NoF, Tasto::SalvaF});
    vista_.segnalazione(Riga::Segnalazione1, QString());
    vista_.segnalazione(Riga::Segnalazione, QString());
    if (!guidata_)
        vista_.tasto(Tasto::Esci, true, true);
    // with the link up the run starts at the next tick: greyed from the press
    // (a link down leaves the page to the fitter until the run starts)
    if (CollegamentoAttivo()) {
        vista_.segnalazione(Riga::Segnalazione1, segnalazioni("SEGNALAZIONE_82"));
        vista_.inizioProcesso();
    }
    if (!possoProg_) {
        if (!servizi().loop)
            return;
        possoProg_ = servizi().loop->createTimer();
        possoProg_->setInterval(200);
        possoProg_->setHandler([this] { possoProg(); });
    }
    possoProg_->setEnabled(true);
}

void ControlloreSalvaOWL::possoProg()
{
    if (!CollegamentoAttivo())
        return; // the next tick tries again
    if (possoProg_)
        possoProg_->setEnabled(false);
    vista_.segnalazione(Riga::Segnalazione, QString());
    vista_.segnalazione(Riga::Segnalazione1, QString());
    vista_.tasto(guidata_ ? Tasto::EsciF : Tasto::Esci, true, true);
    fs::path primo = fileMappa();
    if (!SwVariatoreScelto.isEmpty()) {
        // only a file of the software folder, whatever the name holds
        const QString nome = QFileInfo(SwVariatoreScelto).fileName();
        primo = UniscoFileS19(primo, resolveNoCase(CartellaProgramma, {QStringLiteral("SOFTWARE"), nome}));
    }
    std::error_code ec;
    if (primo.empty() || !fs::is_regular_file(primo, ec)) {
        vista_.fineProcesso();
        vista_.segnalazione(Riga::Segnalazione1, conEstensione(segnalazioni("SEGNALAZIONE_48")));
        return;
    }
    rifiutato_ = false;
    resetDopoRifiuto_ = false;
    const AvvioProcesso a = Programmazione.avvio({TipoProcesso::SalvaMappa, primo, {}, vista_.cancellaErrori()});
    if (!a.avviato) {
        vista_.fineProcesso();
        vista_.segnalazione(Riga::Segnalazione1, a.messaggio);
        return;
    }
    vista_.inizioProcesso();
}

void ControlloreSalvaOWL::rifiuto()
{
    if (possoProg_)
        possoProg_->setEnabled(false);
    vista_.tasto(Tasto::Esci, false, true);
    // one refusal at a time
    vista_.tasto(Tasto::NoF, false, true);
    vista_.tasto(Tasto::SalvaF, false, true);
    vista_.abilitoScelta(false, false);
    bloccati_ = true;
    rifiutato_ = true;
    SvuotoLista(Lista::Lettura);
    vista_.segnalazione(Riga::Segnalazione1, testo("SEGNALAZIONE1.4"));
    // calibration mode 00, then the ECU reset; the reconnection ends the refusal
    PreparoMessaggio(RichiestaScrittura(idlocale::ModoCalibrazione, {0x00}), CodiceRifiutoSalvaOWL);
}

void ControlloreSalvaOWL::listaHome()
{
    ImpostoListaCiclica({CreoTrama(Bytes{sid::TesterPresent})}, TipoRichiesta::Presenza);
    SvuotoLista(Lista::Lettura);
}

void ControlloreSalvaOWL::ridisegnoHome()
{
    if (auto* p = Porta<PortaIdentificazione>::attiva())
        p->ridisegnoMenu();
}

void ControlloreSalvaOWL::abilitoHome(bool abilitata)
{
    if (QWidget* h = RegistroPagine::istanza().pagina(Pagina::SeqFasato))
        h->setEnabled(abilitata);
}

void ControlloreSalvaOWL::esciF()
{
    if (guidata_) {
        if (vista_.confermo(segnalazioni("SEGNALAZIONE_54"), segnalazioni("TITOLO_1"))) {
            SwVariatoreScelto.clear();
            CancelloFileTemporanei();
            StatoProceduraGuidata.ProceduraGuidata = false;
            ChiudoPagina(Pagina::SalvaOWL, false);
        } else {
            vista_.abilito(true);
            vista_.tasto(Tasto::EsciF, true, true);
        }
        return;
    }
    listaHome();
    RegistroPagine& r = RegistroPagine::istanza();
    if (numeroFunzione() == 2 && numeroOpzione() == 3) {
        // back to the fault-code page that asked for the save
        azioneFatta_ = true;
        r.scarico(Pagina::SalvaOWL);
        if (r.mostro(Pagina::Diagnostica))
            r.scarico(Pagina::SeqFasato);
        else
            abilitoHome(true);
        return;
    }
    abilitoHome(true);
    ridisegnoHome();
    r.scarico(Pagina::SalvaOWL);
    CodicePagina = CodiceDi(Pagina::SeqFasato);
}

void ControlloreSalvaOWL::esci()
{
    if (guidata_) {
        if (vista_.confermo(segnalazioni("SEGNALAZIONE_54"), segnalazioni("TITOLO_1"))) {
            CancelloFileTemporanei();
            StatoProceduraGuidata.ProceduraGuidata = false;
            StatoProceduraGuidata.AvantiGuidato = false;
            ChiudoPagina(Pagina::SalvaOWL, false);
        } else {
            vista_.abilito(true);
            vista_.tasto(Tasto::EsciF, true, true);
        }
        return;
    }
    if (possoProg_)
        possoProg_->setEnabled(false);
    listaHome();
    RegistroPagine::istanza().scarico(Pagina::SalvaOWL);
    CodicePagina = CodiceDi(Pagina::SeqFasato);
}

void ControlloreSalvaOWL::avanti()
{
    SwVariatoreScelto.clear();
    StatoProceduraGuidata.AvantiGuidato = true;
    StatoProceduraGuidata.PassoCorrente = passo_ + 1;
    ChiudoPagina(Pagina::SalvaOWL, true);
}

void ControlloreSalvaOWL::indietro()
{
    StatoProceduraGuidata.AvantiGuidato = false;
    StatoProceduraGuidata.PassoCorrente = passo_ - 1;
    ChiudoPagina(Pagina::SalvaOWL, true);
}

void ControlloreSalvaOWL::ok()
{
    StatoMenu.FunzioneCorrente = std::int16_t(numeroFunzione());
    // no option waits for the offer: none is drawn pressed beside the one with the keys
    StatoMenu.OpzioneCorrente = std::int16_t(numeroOpzione().value_or(-1));
    ridisegnoHome();
    StatoMenu.OpzioneCorrente = -1;
    const auto n = numeroOpzione();
    if (numeroFunzione() == 1 && n) {
        StatoMenu.MappeDaSalvare = false;
        StatoMenu.OpzioneCorrente = std::int16_t(*n);
        AproPaginaTaratura(*n);
        // a tuning page that is not there leaves the home page to come back to
        azioneFatta_ = !RegistroPagine::istanza().caricata(Pagina::SeqFasato);
    } else {
        CancelloFileTemporanei();
    }
    SwVariatoreScelto.clear();
    RegistroPagine::istanza().scarico(Pagina::SalvaOWL);
    // the actuator test that asked for the offer opens now
    if (numeroFunzione() == 2 && n == 1 && CollegamentoAttivo()) {
        StatoMenu.OpzioneCorrente = 1;
        RegistroPagine& r = RegistroPagine::istanza();
        if (r.mostro(Pagina::TestAttuatori))
            r.scarico(Pagina::SeqFasato);
    }
}

// ---- what the link and the engine report ------------------------------------------------

void ControlloreSalvaOWL::abilito(bool abilitata) { vista_.abilito(abilitata); }

bool ControlloreSalvaOWL::dopoTimeout(int codice)
{
    if (codice == CodiceFineSalvaOWL) {
        vista_.segnalazione(Riga::Segnalazione, QString());
        vista_.barra(false, false, 0);
        vista_.tasto(Tasto::Esci, true, true);
        return false;
    }
    // The ECU restarting at the run's own request (a seed refused): it goes on from there.
    if (RiaggancioInCorso())
        return false;
    // Any other silence stops the run: nothing more of it reaches the ECU.
    const bool fermato = Programmazione.tipo() == TipoProcesso::SalvaMappa && Programmazione.interrotto();
    if (!fermato && !CodiceDellaPagina(Pagina::SalvaOWL, codice))
        return false;
    vista_.segnalazione(Riga::Segnalazione, testo("SEGNALAZIONE.0"));
    vista_.segnalazione(Riga::Segnalazione1, Programmazione.testoInterruzione(testo("SEGNALAZIONE.11")));
    vista_.barra(false, false, 0);
    vista_.fineProcesso();
    vista_.abilito(true);
    if (guidata_) {
        tasti({Tasto::EsciF, Tasto::IndietroTar, Tasto::SalvaF}, {Tasto::Esci, Tasto::NoF, Tasto::AvantiTar, Tasto::TastoOK});
    } else {
        tasti({Tasto::SalvaF, Tasto::NoF, Tasto::EsciF},
              {Tasto::Esci, Tasto::IndietroTar, Tasto::AvantiTar, Tasto::TastoOK});
    }
    return false;
}

bool ControlloreSalvaOWL::dopoRifiuto(int codice, bool senzaReset)
{
    if (!CodiceDellaPagina(Pagina::SalvaOWL, codice))
        return false;
    Programmazione.rifiutata(codice);
    Programmazione.interrotto();
    vista_.segnalazione(Riga::Segnalazione, Programmazione.testoInterruzione(testo("SEGNALAZIONE.11")));
    vista_.barra(false, false, 0);
    // a refusal the ECU is reset after: greyed, saying so, until it is back
    resetDopoRifiuto_ = !senzaReset && !rifiutato_;
    if (resetDopoRifiuto_) {
        vista_.segnalazione(Riga::Segnalazione1, segnalazioni("SEGNALAZIONE_22"));
    } else {
        vista_.segnalazione(Riga::Segnalazione1, QString());
        vista_.fineProcesso();
    }
    if (guidata_) {
        tasti({Tasto::IndietroTar, Tasto::EsciF, Tasto::SalvaF}, {Tasto::AvantiTar});
    } else {
        vista_.tasto(Tasto::Esci, true, true);
    }
    vista_.abilito(true);
    return false;
}

Seguito ControlloreSalvaOWL::dopoReset(int codice)
{
    if (codice != CodiceRifiutoSalvaOWL)
        return Seguito::Nessuno();
    vista_.tasto(Tasto::Esci, true, true);
    if (!rifiutato_)
        return Seguito::Nessuno();
    // After No the ECU restarts for seconds: the page stays usable meanwhile,
    // Exit, the one thing left to press, holding the keys; Cancel has nothing
    // left to cancel.
    vista_.tasto(Tasto::EsciF, false, true);
    vista_.abilito(true);
    vista_.fuoco(VistaSalvaOWL::Fuoco::Esci);
    vista_.ridisegnoOra();
    return Seguito::Nessuno();
}

void ControlloreSalvaOWL::testoStato(TipoProcesso tipo, const QString& t)
{
    if (tipo == TipoProcesso::SalvaMappa)
        vista_.segnalazione(Riga::Segnalazione1, t);
}

void ControlloreSalvaOWL::avanzamento(TipoProcesso tipo, int percento, bool visibile)
{
    if (tipo == TipoProcesso::SalvaMappa)
        vista_.barra(visibile, visibile, percento);
}

void ControlloreSalvaOWL::fine(TipoProcesso tipo, EsitoProcesso esito)
{
    if (tipo != TipoProcesso::SalvaMappa)
        return;
    vista_.barra(false, false, 0);
    if (esito == EsitoProcesso::FileVuoto) {
        vista_.fineProcesso();
        vista_.abilito(true);
        vista_.tasto(guidata_ ? Tasto::EsciF : Tasto::Esci, true, true);
    }
}

Seguito ControlloreSalvaOWL::proseguoPagina(int codicePagina)
{
    if (codicePagina != CodicePaginaSalvaOWL)
        return Seguito::Nessuno();
    if (CodiceRichiesta == CodiceFineSalvaOWL) {
        fineCorsa();
        return Seguito::Fine();
    }
    // the ECU back from the reset after a refusal: the run is over
    if (std::exchange(resetDopoRifiuto_, false)) {
        vista_.segnalazione(Riga::Segnalazione1, QString());
        vista_.fineProcesso();
        vista_.abilito(true);
    }
    if (CodiceRichiesta == -1 && !guidata_ && !bloccati_)
        riempioAlbero();
    return Seguito::Nessuno();
}

void ControlloreSalvaOWL::fineCorsa()
{
    vista_.barra(false, false, 0);
    vista_.fineProcesso();
    vista_.abilito(true);
    if (guidata_) {
        vista_.segnalazione(Riga::Segnalazione, testo("SEGNALAZIONE.8"));
        vista_.segnalazione(Riga::Segnalazione1, QString());
        tasti({Tasto::IndietroTar, Tasto::AvantiTar, Tasto::EsciF},
              {Tasto::Esci, Tasto::NoF, Tasto::SalvaF, Tasto::TastoOK});
        vista_.fuoco(VistaSalvaOWL::Fuoco::AvantiTar);
        return;
    }
    StatoMenu.PagineModificate.fill(false);
    StatoMenu.FunzioneCorrente = std::int16_t(numeroFunzione());
    ridisegnoHome();
    if (StatoMenu.MappeDaSalvare && numeroFunzione() != 1)
        CancelloFileTemporanei();
    listaHome();
    vista_.segnalazione(Riga::Segnalazione, testo(rifiutato_ ? "SEGNALAZIONE.12" : "SEGNALAZIONE.9"));
    vista_.segnalazione(Riga::Segnalazione1, QString());
    tasti({Tasto::TastoOK}, {Tasto::IndietroTar, Tasto::AvantiTar, Tasto::Esci, Tasto::EsciF, Tasto::NoF, Tasto::SalvaF});
    vista_.fuoco(VistaSalvaOWL::Fuoco::TastoOK);
}

} // namespace gasecu
