/*
 * Builds the tree of map folders that the pages show. An Albero function chooses the roots and
 * fuel branches, mostly by edition, and CreoElencoFile reads the disk level by level from that
 * request. The nodes lie in one vector and refer to each other by index through Genitore, Figli
 * and Radici, so they must not be moved or removed once added. TestoNodoMostrato gives the label
 * of a node, which can differ from its folder name.
 */
#include "mapfiles/map_tree.h"

#include "platform/files.h"
#include "shell/editions.h"
#include "shell/language.h"
#include "shell/program.h"

#include <QRegularExpression>

#include <algorithm>
#include <system_error>

namespace gasecu {

namespace fs = std::filesystem;

namespace {
QString NomeDi(const fs::path& p) { return QString::fromStdString(p.filename().string()); }

bool PrimaPerNome(const QString& a, const QString& b)
{
    // Names that differ only in case are told apart by the exact comparison, so the order does not
    // depend on how the disk lists them.
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

// The subfolders of a folder in name order; hidden ones and links left out.
std::vector<fs::path> Sottocartelle(const fs::path& cartella)
{
    std::vector<fs::path> out;
    std::error_code ec;
    // Errors end the loop instead of throwing: a folder that cannot be opened gives an empty list,
    // and one that fails half way gives the subfolders found so far.
    for (fs::directory_iterator it(cartella, ec), fine; !ec && it != fine; it.increment(ec)) {
        std::error_code e2;
        // symlink_status does not follow links, so a link to a folder does not count as a
        // directory. A link back to a parent folder therefore cannot make the walk in
        // CreoElencoFile endless.
        const auto stato = it->symlink_status(e2);
        if (e2 || stato.type() != fs::file_type::directory)
            continue;
        const QString nome = NomeDi(it->path());
        if (nome.startsWith(QLatin1Char('.')))
            continue;
        out.push_back(it->path());
    }
    std::sort(out.begin(), out.end(), [](const fs::path& a, const fs::path& b) { return PrimaPerNome(NomeDi(a), NomeDi(b)); });
    return out;
}

bool RamoCarburante(const RichiestaAlbero& r, const QString& nome)
{
    // Case and outer blanks do not count, so a folder "lpg" is the LPG branch. A folder with a
    // name other than these three is no branch at all.
    const QString n = nome.trimmed().toUpper();
    return (n == QLatin1String("LPG") && r.ConLPG) || (n == QLatin1String("CNG") && r.ConCNG) ||
           (n == QLatin1String("LIQUID") && r.ConLIQUID);
}

QString Normalizzato(const QStringList& componenti)
{
    // Folds a path for comparison only: the components "User_Maps" and "lpg" become
    // "USER_MAPS\LPG".
    QStringList c;
    for (const QString& s : componenti)
        c << s.trimmed().toUpper();
    return c.join(QLatin1Char('\\'));
}
} // namespace

QStringList ComponentiPercorso(const QString& percorso)
{
    // Both slashes separate, and empty parts are dropped, so "\USER_MAPS\LPG/" gives the two
    // components USER_MAPS and LPG.
    static const QRegularExpression separatori(QStringLiteral("[\\\\/]"));
    QStringList c = percorso.trimmed().split(separatori, Qt::SkipEmptyParts);
    return c;
}

RichiestaAlbero AlberoMappeUtente()
{
    RichiestaAlbero r;
    r.PrimaRadice = CartellaMappeUtente;
    r.ConLPG = true;
    r.ConCNG = !FlagEdizione.KITHLK;
    return r;
}

RichiestaAlbero AlberoSalvaMappa(bool proceduraGuidata, bool cng)
{
    RichiestaAlbero r = AlberoMappeUtente();
    // The guided set-up shows one fuel only. Both flags are set anew, so the edition's own choice
    // about CNG no longer counts here.
    if (proceduraGuidata) {
        r.ConLPG = !cng;
        r.ConCNG = cng;
    }
    return r;
}

RichiestaAlbero AlberoSchemiElettrici()
{
    RichiestaAlbero r;
    r.PrimaRadice = NomiFileEdizione.CartellaMappe;
    r.ConLPG = FlagEdizione.RVM;
    r.ConCNG = true;
    return r;
}

RichiestaAlbero AlberoProgrammazione(bool lockHard)
{
    RichiestaAlbero r;
    r.PrimaRadice = NomiFileEdizione.CartellaMappe;
    // RVM is tested first and gets both roots whatever the other flags say. lockHard has an effect
    // only in the last branch, where it leaves out the user maps.
    if (FlagEdizione.RVM) {
        r.SecondaRadice = CartellaMappeUtente;
        r.ConLPG = r.ConCNG = true;
    } else if (FlagEdizione.DIAGV1 || FlagEdizione.KAIRO || FlagEdizione.OPV) {
        r.ConLPG = r.ConCNG = true;
    } else {
        if (!lockHard)
            r.SecondaRadice = CartellaMappeUtente;
        r.ConLPG = true;
        r.ConCNG = !FlagEdizione.KITHLK;
    }
    return r;
}

AlberoMappe CreoElencoFile(const RichiestaAlbero& r, const std::vector<LogoMarchio>& loghi)
{
    AlberoMappe albero;
    // Returns the index of the new node and not a reference, because a later push_back can move
    // the whole vector. The first logo whose key matches the folder name is taken.
    auto aggiungo = [&](NodoAlbero n) {
        const QString chiaveLogo = n.Testo.toUpper();
        for (const LogoMarchio& l : loghi)
            if (l.chiave.compare(chiaveLogo, Qt::CaseInsensitive) == 0) {
                n.Immagine = l.chiave.toUpper();
                n.Logo = l.file;
                break;
            }
        albero.Nodi.push_back(std::move(n));
        return int(albero.Nodi.size()) - 1;
    };

    QStringList radici{r.PrimaRadice.trimmed()};
    if (!r.SecondaRadice.trimmed().isEmpty())
        radici << r.SecondaRadice.trimmed();
    std::vector<int> livello;
    for (int i = 0; i < radici.size(); ++i) {
        NodoAlbero n;
        n.Chiave = QStringLiteral("C%1").arg(i + 1);
        // When no entry is found the path is built from the name as asked. The root then stays in
        // the tree even if its folder is missing, with no children, since Sottocartelle gives an
        // empty list for it.
        n.Percorso = findEntryNoCase(CartellaProgramma, radici[i]).value_or(CartellaProgramma / radici[i].toStdString());
        // The node shows the name as asked: pages turn it back into a folder.
        n.Testo = radici[i];
        n.Componenti = QStringList{radici[i]};
        const int indice = aggiungo(std::move(n));
        albero.Radici.push_back(indice);
        livello.push_back(indice);
    }

    // One level at a time: livello holds the indices of the current level and prossimo collects
    // their children, so a parent stands before its children in Nodi. The loop ends at the first
    // level without subfolders.
    while (!livello.empty()) {
        std::vector<int> prossimo;
        for (int genitore : livello) {
            const bool radice = albero.Nodi[std::size_t(genitore)].Genitore < 0;
            int contatore = 1;
            for (const fs::path& cartella : Sottocartelle(albero.Nodi[std::size_t(genitore)].Percorso)) {
                const QString nome = NomeDi(cartella);
                // Only the folders right below a root are filtered by fuel; deeper ones are taken
                // whatever their name. A skipped folder does not advance contatore, so the keys
                // have no gaps.
                if (radice && !RamoCarburante(r, nome))
                    continue;
                // This reference holds only until aggiungo is called, whose push_back can move the
                // nodes; after that the parent is looked up by index again.
                const NodoAlbero& g = albero.Nodi[std::size_t(genitore)];
                NodoAlbero n;
                // Keys grow with the path: the second child of the first child of root C1 is
                // C1_1_2.
                n.Chiave = g.Chiave + QStringLiteral("_%1").arg(contatore++);
                n.Testo = nome;
                n.Percorso = cartella;
                n.Componenti = g.Componenti;
                n.Componenti << nome;
                n.Genitore = genitore;
                const int indice = aggiungo(std::move(n));
                albero.Nodi[std::size_t(genitore)].Figli.push_back(indice);
                prossimo.push_back(indice);
            }
        }
        livello = std::move(prossimo);
    }

    // Only the lists of indices are sorted. The nodes keep their places, so the values in Genitore
    // and Radici stay right.
    for (NodoAlbero& n : albero.Nodi)
        std::sort(n.Figli.begin(), n.Figli.end(), [&](int a, int b) {
            return PrimaPerNome(albero.Nodi[std::size_t(a)].Testo, albero.Nodi[std::size_t(b)].Testo);
        });

    const QStringList cercata = ComponentiPercorso(r.CartellaDaTrovare);
    if (!cercata.isEmpty()) {
        const QString chiave = Normalizzato(cercata);
        // The first match in walk order wins, with case and outer blanks ignored. Without a match
        // IndiceTrovato keeps its initial value.
        for (std::size_t i = 0; i < albero.Nodi.size(); ++i)
            if (Normalizzato(albero.Nodi[i].Componenti) == chiave) {
                albero.IndiceTrovato = int(i);
                break;
            }
    }
    return albero;
}

QString TestoNodoMostrato(const NodoAlbero& nodo)
{
    if (nodo.Genitore < 0) {
        // A root that is neither of the two known folders gets no key, and a key without a text in
        // the language gives an empty string; both fall through to the folder's own name.
        const QString chiave = nodo.Testo.compare(CartellaMappeUtente, Qt::CaseInsensitive) == 0 ? QStringLiteral("MAPPEUTENTE")
            : nodo.Testo.compare(NomiFileEdizione.CartellaMappe, Qt::CaseInsensitive) == 0       ? QStringLiteral("MAPPEFORNITE")
                                                                                                  : QString();
        const QString t = chiave.isEmpty() ? QString() : LeggoTestoLingua(QStringLiteral("ALBEROMAPPE"), chiave);
        if (!t.isEmpty())
            return t;
    }
    // a fuel folder under a root is named in the language shown; the disk keeps its own name
    if (nodo.livello() == 1) {
        // Only LPG and CNG have a text of their own; a LIQUID folder is shown under its name on
        // disk.
        const bool gpl = nodo.Testo.compare(QLatin1String("LPG"), Qt::CaseInsensitive) == 0;
        if (gpl || nodo.Testo.compare(QLatin1String("CNG"), Qt::CaseInsensitive) == 0) {
            const QString t = LeggoTestoLingua(QStringLiteral("ALBEROMAPPE"),
                                               gpl ? QStringLiteral("CARBURANTE.LPG") : QStringLiteral("CARBURANTE.CNG"));
            if (!t.isEmpty())
                return t;
        }
    }
    return nodo.Testo;
}

} // namespace gasecu
