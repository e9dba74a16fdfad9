#include "mapfiles/upload.h"

#include "ident/configuration.h"
#include "ident/identification.h"
#include "link/frames.h"
#include "link/scheduler.h"
#include "mapfiles/map_image.h"
#include "mapfiles/srecord.h"
#include "mapfiles/user_maps.h"
#include "platform/files.h"
#include "platform/services.h"
#include "shell/conversions.h"
#include "shell/editions.h"
#include "shell/file_utils.h"
#include "shell/language.h"
#include "shell/navigation.h"
#include "shell/program.h"
#include "shell/settings.h"

#include <system_error>

namespace gasecu {

namespace fs = std::filesystem;

namespace {

// The response time-out held off while the disk is walked or written; it gets
// its enabled state back afterwards.
class PausaTimeout {
public:
    PausaTimeout() : attivo_(TimeOutReq && TimeOutReq->isEnabled())
    {
        if (TimeOutReq)
            TimeOutReq->setEnabled(false);
    }
    ~PausaTimeout()
    {
        if (TimeOutReq && attivo_)
            TimeOutReq->setEnabled(true);
    }
    PausaTimeout(const PausaTimeout&) = delete;
    PausaTimeout& operator=(const PausaTimeout&) = delete;

private:
    bool attivo_;
};

QString EstensioneCopiaEdizione() { return FlagEdizione.RVM ? ConfigurazioneCentralina.EstensioneCopia : QString(); }

QDate Oggi()
{
    if (EventLoop* l = servizi().loop)
        return l->clock().now().date();
    return QDate::currentDate();
}

} // namespace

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

    CodaScrittura.Indice = -1;
    CodaScrittura.Codice[0] = -1;
    // While idle the ECU's status block is polled; nothing here reads it.
    const bool my = IdentificazioneCentralina.CodiceSoftware.mid(1, 2).toUpper().trimmed() == QLatin1String("MY");
    ListaCiclica = {};
    ListaCiclica.Messaggio[0] = CreoTrama(my ? Bytes{0x21, 0xCE} : Bytes{0x21, 0xA7});
    ListaCiclica.Indice = 0;
    ListaCiclica.Intervallo = 250;
    ListaCiclica.Timeout = 2000;
    ListaLettura.Indice = -1;
    ListaLettura.Codice[0] = -1;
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
    PausaTimeout pausa;
    CreoCartelleMappeUtente();
    RichiestaAlbero r = AlberoMappeUtente();
    r.CartellaDaTrovare = daTrovare;
    albero_ = CreoElencoFile(r, ElencoLoghiMarchi());
    vista_.mostroAlbero(albero_);
}

void ControlloreUpLoad::iniVariabili()
{
    carburante_.clear();
    campi_ = {};
    mostro();
}

void ControlloreUpLoad::elencoMappe(const fs::path& cartella)
{
    campi_.ListaBLN1 = ElencoMappeUtente(cartella, ConfigurazioneCentralina.EstensioneMappa, EstensioneCopiaEdizione());
}

QString ControlloreUpLoad::fuelNome() const
{
    const QStringList c = ComponentiPercorso(carburante_);
    return c.size() == 2 ? c[1] : QString();
}

void ControlloreUpLoad::scelgoNodo(int indice)
{
    if (indice < 0 || std::size_t(indice) >= albero_.Nodi.size())
        return;
    const NodoAlbero& nodo = albero_.Nodi[std::size_t(indice)];
    const QStringList& c = nodo.Componenti;
    const int livello = nodo.livello();
    carburante_.clear();
    campi_ = {};
    if (livello >= 1)
        carburante_ = c[0] + QLatin1Char('\\') + c[1];
    if (livello >= 2)
        campi_.NomeMarca = c[2];
    if (livello >= 3)
        campi_.NomeModello = c[3];
    if (livello >= 4) {
        const NodoAlbero* ecu = &nodo;
        while (ecu->livello() > 4)
            ecu = &albero_.Nodi[std::size_t(ecu->Genitore)];
        campi_.NomeCentralina = c[4];
        elencoMappe(ecu->Percorso);
        if (ecu->percorsoCompleto().trimmed().compare(UltimiPercorsi.SalvaOnline.trimmed(), Qt::CaseInsensitive) == 0)
            campi_.NomeOwlMod = UltimiPercorsi.SalvaFileOnline;
    }
    mostro();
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

QString& ControlloreUpLoad::campo(Campo c)
{
    switch (c) {
    case Campo::Marca:
        return campi_.NomeMarca;
    case Campo::Modello:
        return campi_.NomeModello;
    case Campo::Centralina:
        return campi_.NomeCentralina;
    case Campo::NomeFile:
    default:
        return campi_.NomeOwlMod;
    }
}

void ControlloreUpLoad::scrivoCampo(Campo c, const QString& testo) { campo(c) = testo; }

void ControlloreUpLoad::entroCampo(Campo c)
{
    vista_.segnalazione(carburante_.isEmpty() ? LeggoTestoLingua(QStringLiteral("UpLoad"), QStringLiteral("SEGNALAZIONE1.0"))
                                             : QString());
    campo(c) = campo(c).trimmed();
    mostro();
}

void ControlloreUpLoad::lascioCampo(Campo c)
{
    auto& k = campi_;
    switch (c) {
    case Campo::Marca:
        k.NomeMarca = k.NomeMarca.trimmed();
        k.NomeModello.clear();
        k.NomeCentralina.clear();
        k.NomeOwlMod.clear();
        k.ListaBLN1.clear();
        break;
    case Campo::Modello:
        k.NomeModello = k.NomeModello.trimmed();
        k.NomeCentralina.clear();
        k.NomeOwlMod.clear();
        k.ListaBLN1.clear();
        break;
    case Campo::Centralina: {
        if (carburante_.isEmpty())
            return;
        const bool marca = !k.NomeMarca.trimmed().isEmpty(), modello = !k.NomeModello.trimmed().isEmpty(),
                   ecu = !k.NomeCentralina.trimmed().isEmpty();
        k.ListaBLN1.clear();
        if (!marca) {
            k.NomeModello.clear();
            k.NomeCentralina.clear();
        } else if (!modello) {
            k.NomeMarca.clear();
            k.NomeCentralina.clear();
        } else if (ecu) {
            const auto cartella = CartellaMappaUtente({fuelNome(), k.NomeMarca.trimmed(), k.NomeModello.trimmed(),
                                                       k.NomeCentralina.trimmed(), {}});
            std::error_code ec;
            if (cartella && fs::is_directory(*cartella, ec))
                elencoMappe(*cartella);
        }
        break;
    }
    case Campo::NomeFile:
        k.NomeOwlMod = k.NomeOwlMod.trimmed();
        break;
    }
    mostro();
}

void ControlloreUpLoad::salvo()
{
    vista_.segnalazione(QString());
    auto rifiuto = [this](const QString& testo) {
        vista_.beep();
        vista_.segnalazione(testo);
        vista_.fuoco(VistaUpLoad::Fuoco::NomeOwlMod);
    };
    try {
        const NomiMappaUtente nomi{fuelNome(), campi_.NomeMarca.trimmed(), campi_.NomeModello.trimmed(),
                                   campi_.NomeCentralina.trimmed(), campi_.NomeOwlMod.trimmed()};
        if (carburante_.isEmpty() || nomi.NomeFile.isEmpty() || nomi.Centralina.isEmpty() || nomi.Modello.isEmpty() ||
            nomi.Marca.isEmpty()) {
            vista_.segnalazione(LeggoTestoLingua(QStringLiteral("UpLoad"), QStringLiteral("SEGNALAZIONE1.0")));
            return;
        }
        // A pasted name is checked here as typed keys are: one folder or file
        // name each, and the folder under USER_MAPS.
        const auto base = BaseMappaUtente(nomi);
        if (!base) {
            rifiuto(LeggoTestoLingua(QStringLiteral("UpLoad"), QStringLiteral("NOME_NON_VALIDO")));
            return;
        }
        UltimiPercorsi.SalvaOnline = PercorsoRelativoMappa(nomi);
        ScrivoImpostazione(FileImpostazioni(), QStringLiteral("ULTIMI_PERCORSI"), QStringLiteral("SALVAONLINE"),
                           UltimiPercorsi.SalvaOnline);
        UltimiPercorsi.SalvaFileOnline = campi_.NomeOwlMod;
        ScrivoImpostazione(FileImpostazioni(), QStringLiteral("ULTIMI_PERCORSI"), QStringLiteral("SALVAFILEONLINE"),
                           nomi.NomeFile);
        const fs::path b = *base;

        if (EsisteCoppiaMappa(b, ConfigurazioneCentralina.EstensioneMappa, EstensioneCopiaEdizione())) {
            vista_.beep();
            if (!vista_.confermo(LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("SEGNALAZIONE_8")),
                                 LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("TITOLO_1")))) {
                vista_.beep();
                vista_.fuoco(VistaUpLoad::Fuoco::NomeOwlMod);
                return;
            }
        }
        if (!createFolders(b.parent_path())) {
            rifiuto(LeggoTestoLingua(QStringLiteral("UpLoad"), QStringLiteral("SEGNALAZIONE1.1")));
            return;
        }
        base_ = b;
        CodaScrittura.Messaggio[0] = Bytes{0x3B, 0xCE, 0x00}; // calibration mode 00: none running
        CodaScrittura.Codice[0] = CodiceRichiestaUpLoad;
        CodaScrittura.Timeout[0] = 2000;
        CodaScrittura.Codice[1] = -1;
        CodaScrittura.Indice = 0;
        PreparoMessaggio(CodaScrittura.Messaggio[0], CodiceRichiestaUpLoad, 2000, 100);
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

bool ControlloreUpLoad::conversioneInAttesa() const { return converto_ && converto_->isEnabled(); }

void ControlloreUpLoad::converto()
{
    if (converto_)
        converto_->setEnabled(false);
    // Only a read this page asked for has a map to write.
    bool errore = base_.empty();
    if (!errore) {
        PausaTimeout pausa;
        try {
            // The old pair stays until the new map is complete: the converter
            // renames it over the old file, and the raw copy follows only then.
            const int r = ConvertoMappaInS19(PercorsoImmagineMappa(), base_, ConfigurazioneCentralina.EstensioneMappa, Oggi());
            errore = r != ConversioneRiuscita;
            if (!errore) {
                const fs::path copia = FileCoppiaMappa(base_, ConfigurazioneCentralina.EstensioneCopia);
                if (FlagEdizione.RVM) {
                    const auto immagine = readFileWhole(PercorsoImmagineMappa());
                    errore = !immagine || !writeFileWhole(copia, *immagine);
                    std::error_code ec;
                    if (errore)
                        fs::remove(copia, ec); // an old copy would not match the new map
                } else {
                    // A raw copy of the old map no longer belongs to the new one.
                    std::error_code ec;
                    fs::remove(copia, ec);
                }
            }
            std::error_code ec;
            fs::remove(PercorsoImmagineMappa(), ec);
        } catch (...) {
            errore = true;
        }
    }
    base_.clear();
    MappeLette = false;
    vista_.segnalazione(errore ? LeggoTestoLingua(QStringLiteral("UpLoad"), QStringLiteral("SEGNALAZIONE1.3"))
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
    if (codice >= 900 && codice <= 949) {
        base_.clear();
        vista_.segnalazione(LeggoTestoLingua(QStringLiteral("UpLoad"), QStringLiteral("SEGNALAZIONE1.3")));
        barra(false, false, 0, 80);
        vista_.fuoco(VistaUpLoad::Fuoco::Salva);
    }
    return false;
}

bool ControlloreUpLoad::dopoRifiuto(int codice, bool)
{
    if (codice >= 900 && codice <= 949) {
        base_.clear();
        vista_.segnalazione(LeggoTestoLingua(QStringLiteral("UpLoad"), QStringLiteral("SEGNALAZIONE1.3")));
        // Disabled and back to 0; shown or hidden as it was.
        barra(barraVisibile_, false, 0, 80);
    }
    return false;
}

} // namespace gasecu
