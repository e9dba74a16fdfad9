/*
 * Fills and checks the names under which a user map is saved, and writes the map image as that
 * user map. Choosing a tree node (CampiDaNodo) or leaving a field (LascioCampoMappa) changes the
 * fields; PrimoCampoVuoto tells which one is still blank and NomiDaCampi hands over the trimmed
 * names. Saving takes two steps: CoppiaMappaDi copies paths, extensions, edition flag and date out
 * of the program's state, then ScrivoCoppiaMappa converts the image and commits the files
 * together.
 */
#include "mapfiles/map_choice.h"

#include "ident/configuration.h"
#include "mapfiles/map_image.h"
#include "mapfiles/srecord.h"
#include "platform/file_set.h"
#include "platform/files.h"
#include "platform/services.h"
#include "shell/editions.h"
#include "shell/program.h"

#include <system_error>

namespace gasecu {

namespace fs = std::filesystem;

QString& CampoDi(CampiMappa& k, CampoMappa c)
{
    switch (c) {
    case CampoMappa::Marca:
        return k.NomeMarca;
    case CampoMappa::Modello:
        return k.NomeModello;
    case CampoMappa::Centralina:
        return k.NomeCentralina;
    // Shares the default branch so that every path returns a reference.
    case CampoMappa::NomeFile:
    default:
        return k.NomeOwlMod;
    }
}

// The const_cast only lets both overloads share one switch: the other one writes nothing, and the
// reference is const again on return.
const QString& CampoDi(const CampiMappa& k, CampoMappa c) { return CampoDi(const_cast<CampiMappa&>(k), c); }

QString EstensioneCopiaEdizione() { return FlagEdizione.RVM ? ConfigurazioneCentralina.EstensioneCopia : QString(); }

QDate OggiProgramma()
{
    if (EventLoop* l = servizi().loop)
        return l->clock().now().date();
    return QDate::currentDate();
}

namespace {
QStringList mappeDi(const fs::path& cartella)
{
    return ElencoMappeUtente(cartella, ConfigurazioneCentralina.EstensioneMappa, EstensioneCopiaEdizione());
}
} // namespace

void CampiDaNodo(const AlberoMappe& albero, int indice, QString& carburante, CampiMappa& campi)
{
    // An index outside the tree returns before the clearing below, so the caller's fields keep
    // what they held.
    if (indice < 0 || std::size_t(indice) >= albero.Nodi.size())
        return;
    const NodoAlbero& nodo = albero.Nodi[std::size_t(indice)];
    const QStringList& c = nodo.Componenti;
    const int livello = nodo.livello();
    carburante.clear();
    campi = {};
    // Component 0 is the root's name, so the fuel is component 1 and the brand component 2. A node
    // with the components USER_MAPS, LPG, X, Y gives the fuel folder "USER_MAPS\LPG", brand X and
    // model Y, and leaves the ECU empty.
    if (livello >= 1)
        carburante = c[0] + QLatin1Char('\\') + c[1];
    if (livello >= 2)
        campi.NomeMarca = c[2];
    if (livello >= 3)
        campi.NomeModello = c[3];
    if (livello >= 4) {
        const NodoAlbero* ecu = &nodo;
        // A folder below an ECU folder climbs through Genitore to that ECU folder, so the list and
        // the path compared below are the ECU's own.
        while (ecu->livello() > 4)
            ecu = &albero.Nodi[std::size_t(ecu->Genitore)];
        campi.NomeCentralina = c[4];
        campi.ListaBLN1 = mappeDi(ecu->Percorso);
        if (ecu->percorsoCompleto().trimmed().compare(UltimiPercorsi.SalvaOnline.trimmed(), Qt::CaseInsensitive) == 0)
            campi.NomeOwlMod = UltimiPercorsi.SalvaFileOnline;
    }
}

QString NomeCarburante(const QString& carburante)
{
    const QStringList c = ComponentiPercorso(carburante);
    // Exactly two components are needed: "USER_MAPS\LPG" gives "LPG", while a root alone or a
    // deeper path gives an empty name.
    return c.size() == 2 ? c[1] : QString();
}

void LascioCampoMappa(CampoMappa c, const QString& carburante, CampiMappa& k)
{
    switch (c) {
    case CampoMappa::Marca:
        k.NomeMarca = k.NomeMarca.trimmed();
        k.NomeModello.clear();
        k.NomeCentralina.clear();
        k.NomeOwlMod.clear();
        k.ListaBLN1.clear();
        break;
    case CampoMappa::Modello:
        k.NomeModello = k.NomeModello.trimmed();
        k.NomeCentralina.clear();
        k.NomeOwlMod.clear();
        k.ListaBLN1.clear();
        break;
    case CampoMappa::Centralina: {
        // Without a fuel folder there is no ECU folder to look for, so the fields and the list
        // stay as they are.
        if (carburante.isEmpty())
            return;
        const bool marca = !k.NomeMarca.trimmed().isEmpty(), modello = !k.NomeModello.trimmed().isEmpty(),
                   ecu = !k.NomeCentralina.trimmed().isEmpty();
        // Emptied before the checks: the list is filled again only when the typed names lead to an
        // existing folder.
        k.ListaBLN1.clear();
        // An ECU name needs both a brand and a model above it. When either is blank, the other one
        // is emptied together with the ECU name.
        if (!marca) {
            k.NomeModello.clear();
            k.NomeCentralina.clear();
        } else if (!modello) {
            k.NomeMarca.clear();
            k.NomeCentralina.clear();
        } else if (ecu) {
            const auto cartella = CartellaMappaUtente({NomeCarburante(carburante), k.NomeMarca.trimmed(),
                                                       k.NomeModello.trimmed(), k.NomeCentralina.trimmed(), {}});
            // With an error code is_directory answers false on a failure instead of throwing, so a
            // folder that cannot be reached just leaves the list empty.
            std::error_code ec;
            if (cartella && fs::is_directory(*cartella, ec))
                k.ListaBLN1 = mappeDi(*cartella);
        }
        break;
    }
    case CampoMappa::NomeFile:
        k.NomeOwlMod = k.NomeOwlMod.trimmed();
        break;
    }
}

NomiMappaUtente NomiDaCampi(const QString& carburante, const CampiMappa& k)
{
    return {NomeCarburante(carburante), k.NomeMarca.trimmed(), k.NomeModello.trimmed(), k.NomeCentralina.trimmed(),
            k.NomeOwlMod.trimmed()};
}

std::optional<CampoMappa> PrimoCampoVuoto(const CampiMappa& k)
{
    // The order here decides which field is reported first: with brand and ECU both blank, the
    // brand is returned.
    for (const CampoMappa c : {CampoMappa::Marca, CampoMappa::Modello, CampoMappa::Centralina, CampoMappa::NomeFile}) {
        if (CampoDi(k, c).trimmed().isEmpty())
            return c;
    }
    return std::nullopt;
}

QString ChiaveCampoVuoto(CampoMappa c)
{
    switch (c) {
    case CampoMappa::Marca:
        return QStringLiteral("SEGNALAZIONE1.6");
    case CampoMappa::Modello:
        return QStringLiteral("SEGNALAZIONE1.7");
    case CampoMappa::Centralina:
        return QStringLiteral("SEGNALAZIONE1.8");
    case CampoMappa::NomeFile:
    default:
        return QStringLiteral("SEGNALAZIONE1.9");
    }
}

CoppiaDaSalvare CoppiaMappaDi(const fs::path& base)
{
    // Filled by position, so the order must follow the members of CoppiaDaSalvare: two paths or
    // two extensions swapped would still compile.
    return {base,
            PercorsoImmagineMappa(),
            CartellaLavoro(),
            ConfigurazioneCentralina.EstensioneMappa,
            ConfigurazioneCentralina.EstensioneCopia,
            FlagEdizione.RVM,
            OggiProgramma()};
}

int ScrivoCoppiaMappa(const CoppiaDaSalvare& c)
{
    QByteArray s19;
    // The S-record text is made before the file set is opened, so a conversion error returns with
    // the old pair still in place.
    const int r = ContenutoMappaS19(c.immagine, c.data, s19);
    if (r != ConversioneRiuscita)
        return r;
    // The map and its raw copy are put in place as one set: whatever moment
    // the program is stopped at, the next start finds the old pair or the new
    // one. The old copy goes first, so a map never stands beside a copy of
    // another save, not even for a moment.
    FileSet coppia(c.lavoro);
    const fs::path copia = FileCoppiaMappa(c.base, c.estensioneCopia);
    std::error_code ec;
    if (fs::is_regular_file(copia, ec))
        coppia.remove(copia);
    if (!coppia.write(FileCoppiaMappa(c.base, c.estensioneMappa), s19))
        return ConversioneErrore;
    if (c.conCopia) {
        // The raw copy is the image's bytes unchanged. If they cannot be read, the return comes
        // before the commit, so the new map is not put in place without its copy.
        const auto immagine = readFileWhole(c.immagine);
        if (!immagine || !coppia.write(copia, *immagine))
            return ConversioneErrore;
    }
    if (!coppia.commit())
        return ConversioneErrore;
    // Reached only after a successful commit; the error returns above leave this step out.
    CancelloFileLavoro(c.base);
    return ConversioneRiuscita;
}

} // namespace gasecu
