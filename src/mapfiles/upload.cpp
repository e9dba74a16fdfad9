#include "mapfiles/upload.h"

#include "ident/configuration.h"
#include "ident/identification.h"
#include "link/frames.h"
#include "link/scheduler.h"
#include "link/wire.h"
#include "mapfiles/map_image.h"
#include "mapfiles/srecord.h"
#include "mapfiles/user_maps.h"
#include "params/write_queue.h"
#include "platform/disk_room.h"
#include "platform/file_set.h"
#include "platform/files.h"
#include "platform/services.h"
#include "shell/conversions.h"
#include "shell/disk_fault.h"
#include "shell/host.h"
#include "shell/editions.h"
#include "shell/file_utils.h"
#include "shell/language.h"
#include "shell/navigation.h"
#include "shell/program.h"
#include "shell/questions.h"
#include "shell/settings.h"

#include <QFile>

#include <system_error>
#include <utility>

namespace gasecu {

namespace fs = std::filesystem;


ControlloreUpLoad::ControlloreUpLoad(VistaUpLoad& vista) : vista_(vista) {}

ControlloreUpLoad::~ControlloreUpLoad() { chiudo(); }

void ControlloreUpLoad::apro()
{
    CodicePagina = CodicePaginaUpLoad;
    if (!registrato_) {
        RegistroRecuperi.registro(Pagina::UpLoad, this);
        registrato_ = true;
    }
    riempioAlbero(UltimiPercorsi.SalvaOnline);
    NodoUltimoPercorso = albero_.IndiceTrovato;
    iniVariabili();
    if (NodoUltimoPercorso >= 0) {
        vista_.selezionoNodo(NodoUltimoPercorso);
        scelgoNodo(NodoUltimoPercorso);
    }

    SvuotoLista(Lista::Scrittura);
    // While idle the ECU's status block is polled; nothing here reads it.
    const bool my = IdentificazioneCentralina.CodiceSoftware.mid(1, 2).toUpper().trimmed() == QLatin1String("MY");
    ImpostoListaCiclica({CreoTrama(my ? RichiestaLettura(idlocale::StatoCE) : RichiestaLettura(idlocale::StatoA7))}, TipoRichiesta::Interrogazione);
    SvuotoLista(Lista::Lettura);
}

void ControlloreUpLoad::chiudo()
{
    if (converto_)
        converto_->setEnabled(false);
    if (registrato_) {
        RegistroRecuperi.rimuovo(this);
        registrato_ = false;
    }
}

void ControlloreUpLoad::riempioAlbero(const QString& daTrovare)
{
    // the folders made and walked are no time of the ECU's
    albero_ = InAttesaEsterna([&] {
        CreoCartelleMappeUtente();
        RichiestaAlbero r = AlberoMappeUtente();
        r.CartellaDaTrovare = daTrovare;
        return CreoElencoFile(r, ElencoLoghiMarchi());
    });
    vista_.mostroAlbero(albero_);
}

void ControlloreUpLoad::iniVariabili()
{
    carburante_.clear();
    campi_ = {};
    mostro();
}

void ControlloreUpLoad::scelgoNodo(int indice)
{
    if (indice < 0 || std::size_t(indice) >= albero_.Nodi.size())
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
    // the fuel folder asked for is chosen: its request goes
    if (chiestoCarburante_ && !carburante_.isEmpty()) {
        chiestoCarburante_ = false;
        vista_.segnalazione(QString());
    }
}

void ControlloreUpLoad::entroAlbero() { vista_.segnalazione(QString()); }

void ControlloreUpLoad::scelgoMappa(const QString& nome)
{
    if (nome.isEmpty())
        return;
    campi_.NomeOwlMod = nome;
    mostro();
}

QString ControlloreUpLoad::testoEstensioni()
{
    QString t = ConfigurazioneCentralina.EstensioneMappa;
    if (FlagEdizione.RVM)
        t += QLatin1Char('/') + ConfigurazioneCentralina.EstensioneCopia.mid(1);
    return t;
}

bool ControlloreUpLoad::accettoTasto(QChar tasto) { return tasto == QChar(8) || CarattereNomeMappa(tasto); }

void ControlloreUpLoad::scrivoCampo(Campo c, const QString& testo) { CampoDi(campi_, c) = testo; }

void ControlloreUpLoad::entroCampo(Campo c)
{
    vista_.segnalazione(carburante_.isEmpty() ? LeggoTestoLingua(QStringLiteral("UpLoad"), QStringLiteral("SEGNALAZIONE1.0"))
                                             : QString());
    CampoDi(campi_, c) = CampoDi(campi_, c).trimmed();
    allEntrata_ = CampoDi(campi_, c);
    mostro();
}

void ControlloreUpLoad::lascioCampo(Campo c)
{
    // Passing through a box empties nothing: only a changed name clears the ones after it.
    if (CampoDi(campi_, c).trimmed() == allEntrata_)
        return;
    if (c == Campo::Centralina && carburante_.isEmpty())
        return;
    LascioCampoMappa(c, carburante_, campi_);
    mostro();
}

namespace {

// What a read and save of the maps writes at most: the map image, the map
// file and its raw copy, each no larger than the whole image.
constexpr std::int64_t SpazioLetturaMappa = 3 * std::int64_t(RecordImmagineCompleta) * LunghezzaRecordMappa;

// The fitter's text when the user map's folder (or, not made yet, the folder
// it goes in) or the program's folder lacks that room; empty when both have it.
QString spazioMancante(const fs::path& cartellaMappa)
{
    std::error_code ec;
    fs::path c = cartellaMappa;
    while (!c.empty() && !fs::is_directory(c, ec) && c != c.parent_path())
        c = c.parent_path();
    for (const auto& [cartella, byte] : {std::pair{c, SpazioLetturaMappa},
                                         std::pair{CartellaProgramma, std::int64_t(RecordImmagineCompleta) * LunghezzaRecordMappa}}) {
        if (const int e = ProvoSpazio(cartella, byte); e != 0)
            return LeggoTestoLingua(QStringLiteral("UpLoad"), QStringLiteral("SPAZIO_INSUFFICIENTE"))
                .arg(QFile::decodeName(QByteArray::fromStdString(cartella.native())), TestoCausaDisco(e));
    }
    return {};
}

} // namespace

void ControlloreUpLoad::salvo()
{
    vista_.segnalazione(QString());
    chiestoCarburante_ = false;
    auto rifiuto = [this](const QString& testo) {
        vista_.beep();
        vista_.segnalazione(testo);
        vista_.fuoco(VistaUpLoad::Fuoco::NomeOwlMod);
    };
    try {
        // What is missing is named, and the keys go where it is filled.
        const std::optional<CampoMappa> vuoto = PrimoCampoVuoto(campi_);
        if (carburante_.isEmpty() || vuoto) {
            vista_.beep();
            chiestoCarburante_ = carburante_.isEmpty();
            vista_.fuocoScelta(carburante_.isEmpty() ? std::nullopt : vuoto);
            vista_.segnalazione(LeggoTestoLingua(QStringLiteral("UpLoad"), carburante_.isEmpty() ? QStringLiteral("SEGNALAZIONE1.0")
                                                                                                 : ChiaveCampoVuoto(*vuoto)));
            return;
        }
        const NomiMappaUtente nomi = NomiDaCampi(carburante_, campi_);
        // A pasted name is checked here as typed keys are: one folder or file
        // name each, and the folder under USER_MAPS.
        const auto base = BaseMappaUtente(nomi);
        if (!base) {
            rifiuto(LeggoTestoLingua(QStringLiteral("UpLoad"), QStringLiteral("NOME_NON_VALIDO")));
            return;
        }
        const fs::path b = *base;
        // The read takes a minute: a disk without room for the image, the map
        // and its copy is told now, once, before anything is read or written.
        if (const QString manca = spazioMancante(b.parent_path()); !manca.isEmpty()) {
            vista_.beep();
            MostroMessaggio(manca, stile::Avviso, LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("TITOLO_1")), 0);
            vista_.fuoco(VistaUpLoad::Fuoco::NomeOwlMod);
            return;
        }
        UltimiPercorsi.SalvaOnline = PercorsoRelativoMappa(nomi);
        UltimiPercorsi.SalvaFileOnline = campi_.NomeOwlMod;
        // The settings' syncs wait for the disk: on a thread of their own,
        // then the read starts, once the map's folder is there.
        const fs::path impostazioni = FileImpostazioni();
        const QList<VoceProfilo> percorsi{
            {QStringLiteral("ULTIMI_PERCORSI"), QStringLiteral("SALVAONLINE"), UltimiPercorsi.SalvaOnline},
            {QStringLiteral("ULTIMI_PERCORSI"), QStringLiteral("SALVAFILEONLINE"), nomi.NomeFile}};
        bool leggo = true;
        if (EsisteCoppiaMappa(b, ConfigurazioneCentralina.EstensioneMappa, EstensioneCopiaEdizione())) {
            vista_.beep();
            const QString nome = NomeMostratoMappa(nomi, ConfigurazioneCentralina.EstensioneMappa);
            if (!vista_.confermo(
                    TestoConNome(LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("SOSTITUISCO_MAPPA_UTENTE")),
                                 nome),
                    LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("TITOLO_2")))) {
                vista_.beep();
                vista_.fuoco(VistaUpLoad::Fuoco::NomeOwlMod);
                leggo = false;
            }
        }
        struct Scritto {
            ImpostazioniScritte impostazioni;
            bool cartella = false;
        };
        InAttesaDisco(
            [impostazioni, percorsi, cartella = leggo ? b.parent_path() : fs::path()] {
                Scritto s;
                s.impostazioni = ScrivoImpostazioniAParte(impostazioni, percorsi);
                try {
                    s.cartella = !cartella.empty() && createFoldersSynced(cartella);
                } catch (...) {
                }
                return s;
            },
            [this, vivo = std::weak_ptr<bool>(vivo_), impostazioni, percorsi, leggo, b, rifiuto](const Scritto& s) {
                DicoImpostazioniScritte(impostazioni, percorsi, s.impostazioni);
                if (!leggo || vivo.expired())
                    return;
                if (!s.cartella) {
                    rifiuto(LeggoTestoLingua(QStringLiteral("UpLoad"), QStringLiteral("SEGNALAZIONE1.1")));
                    return;
                }
                base_ = b;
                // calibration mode 00: none running
                CodaRichieste().scrivo(idlocale::ModoCalibrazione, {0x00}, CodiceRichiestaUpLoad).avvio();
            });
    } catch (...) {
        rifiuto(LeggoTestoLingua(QStringLiteral("UpLoad"), QStringLiteral("SEGNALAZIONE1.1")));
    }
}

void ControlloreUpLoad::letturaAvviata()
{
    barra(true, true, 0, 80);
    vista_.segnalazione(SostituiscoSegnaposto(LeggoTestoLingua(QStringLiteral("UpLoad"), QStringLiteral("SEGNALAZIONE1.5")),
                                              QStringLiteral("Fxx"), ConfigurazioneCentralina.EstensioneMappa));
}

void ControlloreUpLoad::avanzamento(int blocchi, int totale) { barra(true, true, blocchi, totale); }

void ControlloreUpLoad::letturaFinita()
{
    if (!converto_) {
        if (!servizi().loop)
            return;
        converto_ = servizi().loop->createTimer();
        converto_->setInterval(200);
        converto_->setHandler([this] { converto(); });
    }
    converto_->setEnabled(true);
}

bool ControlloreUpLoad::conversioneInAttesa() const { return scrivendo_ || (converto_ && converto_->isEnabled()); }

void ControlloreUpLoad::converto()
{
    if (converto_)
        converto_->setEnabled(false);
    // Only a read this page asked for has a map to write.
    if (base_.empty()) {
        mappaScritta(false);
        return;
    }
    // The map's syncs wait for the disk, behind whatever else is written
    // there: on a thread of their own, the window painting and the keys kept.
    scrivendo_ = true;
    InAttesaDisco(
        [coppia = CoppiaMappaDi(base_)] {
            try {
                const bool scritta = ScrivoCoppiaMappa(coppia) == ConversioneRiuscita;
                std::error_code ec;
                fs::remove(coppia.immagine, ec);
                return scritta;
            } catch (...) {
                return false;
            }
        },
        [this, vivo = std::weak_ptr<bool>(vivo_)](bool scritta) {
            if (!vivo.expired())
                mappaScritta(scritta);
        });
}

void ControlloreUpLoad::mappaScritta(bool scritta)
{
    scrivendo_ = false;
    base_.clear();
    MappeLette = false;
    vista_.segnalazione(!scritta ? LeggoTestoLingua(QStringLiteral("UpLoad"), QStringLiteral("SEGNALAZIONE1.3"))
                                 : LeggoTestoLingua(QStringLiteral("UpLoad"), QStringLiteral("SEGNALAZIONE1.4")));
    riempioAlbero(QString());
    iniVariabili();
    barra(false, false, 0, 80);
    vista_.abilito(true);
    vista_.fuoco(VistaUpLoad::Fuoco::Esci);
}

void ControlloreUpLoad::barra(bool visibile, bool abilitata, int valore, int massimo)
{
    barraVisibile_ = visibile;
    vista_.barra(visibile, abilitata, valore, massimo);
}

void ControlloreUpLoad::abilito(bool abilitata) { vista_.abilito(abilitata); }

bool ControlloreUpLoad::dopoTimeout(int codice)
{
    if (CodiceDellaPagina(Pagina::UpLoad, codice)) {
        base_.clear();
        vista_.segnalazione(LeggoTestoLingua(QStringLiteral("UpLoad"), QStringLiteral("SEGNALAZIONE1.3")));
        barra(false, false, 0, 80);
        vista_.fuoco(VistaUpLoad::Fuoco::Salva);
    }
    return false;
}

bool ControlloreUpLoad::dopoRifiuto(int codice, bool)
{
    if (CodiceDellaPagina(Pagina::UpLoad, codice)) {
        base_.clear();
        vista_.segnalazione(LeggoTestoLingua(QStringLiteral("UpLoad"), QStringLiteral("SEGNALAZIONE1.3")));
        // Disabled and back to 0; shown or hidden as it was.
        barra(barraVisibile_, false, 0, 80);
    }
    return false;
}

} // namespace gasecu
