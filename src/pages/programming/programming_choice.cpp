/*
 * Decides from the files on disk what a programming page may send: which software fits a map,
 * which loader kernel is newest, and whether a map's path and origin word agree. Product list and
 * software folder are found first, then candidate files are judged by the id in their header
 * rather than by name alone. A map without an id is completed on disk during that search, so a
 * lookup can write files. The functions keep no state of their own between calls; the last one
 * fills the shared cyclic list the link polls from.
 */
#include "pages/programming/programming_choice.h"

#include "ident/capabilities.h"
#include "ident/identification.h"
#include "link/frames.h"
#include "link/scheduler.h"
#include "mapfiles/map_image.h"
#include "mapfiles/map_record.h"
#include "mapfiles/map_tree.h"
#include "mapfiles/srecord.h"
#include "platform/file_set.h"
#include "platform/files.h"
#include "platform/ini_profile.h"
#include "reprogram/download_files.h"
#include "reprogram/software_id.h"
#include "shell/conversions.h"
#include "shell/editions.h"
#include "shell/file_utils.h"
#include "shell/language.h"
#include "shell/program.h"

#include <algorithm>

namespace gasecu {

namespace fs = std::filesystem;

namespace {

// The raw copy beside a map: same base name, the family's copy extension.
fs::path copiaDi(const fs::path& mappa, const QString& estensioneCopia)
{
    fs::path base = mappa;
    base.replace_extension();
    return FileCoppiaMappa(base, estensioneCopia);
}

QString testoCaricatore(const char* chiave)
{
    return LeggoTestoLingua(QStringLiteral("TaraturaA"), QString::fromLatin1(chiave)).trimmed();
}

// "XXX" stands for the kernel version: the text is cut there and the number put in its place.
QString conVersione(const QString& t, int versione)
{
    const qsizetype k = t.indexOf(QLatin1String("XXX"), 0, Qt::CaseInsensitive);
    return k < 0 ? t : t.left(k) + QString::number(versione);
}

} // namespace

// The name is matched in any case; when no entry matches, the plain path is returned all the same,
// so the result may name a file that does not exist.
fs::path FileElencoProdotti()
{
    const QString nome = NomiFileEdizione.NomeFileProdotti;
    if (const auto f = findEntryNoCase(CartellaProgramma, nome))
        return *f;
    return CartellaProgramma / nome.toStdString();
}

fs::path CartellaFileSoftware()
{
    const fs::path c = findEntryNoCase(CartellaProgramma, CartellaSoftware).value_or(CartellaProgramma / "SOFTWARE");
    createFolders(c);
    return c;
}

bool IdSoftwareLeggibile(const fs::path& file)
{
    // The lower bound is exclusive, so a blank inside the id makes it unreadable, as does a header
    // shorter or longer than eleven characters.
    const QString id = LeggoNomeSWDaIntestazione(file);
    // an id is eleven printable characters
    return id.size() == 11
        && std::all_of(id.begin(), id.end(), [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7F; });
}

// An empty optional means the file can be sent. The records are checked first, because their own
// error tells more than a bad header would.
std::optional<EsitoFileScarico> SoftwareGuasto(const fs::path& file)
{
    EsitoFileScarico e = PreparoFileScarico(file, RegoleSoftware());
    if (!e.file)
        return e;
    if (IdSoftwareLeggibile(file))
        return std::nullopt;
    EsitoFileScarico intestazione;
    intestazione.errore = ErroreFileScarico::RigaNonValida;
    intestazione.riga = 1;
    return intestazione;
}

QStringList SoftwareCompatibili(const fs::path& mappa, const QString& codiceCentralina, const QString& estensioneCopia)
{
    QStringList elenco;
    try {
        const fs::path software = CartellaFileSoftware();
        QString codice = CodiceProdotto(codiceCentralina).trimmed();
        // a blank ECU reads as the default code; any other is looked up whole first
        if (codice != CodiceProdottoPredefinito)
            codice = codiceCentralina.trimmed();
        QString id = LeggoNomeSWDaS19(mappa);
        // Eleven NUL characters mean the map has room for an id but records none. The default is
        // then written into the map file itself and also used for the comparisons below. An empty
        // id is different: nothing can be compared, so the list stays empty.
        if (id == QString(11, QChar(0))) {
            id = IdSoftwarePredefinito;
            CorreggoBLNMPN(mappa, id, estensioneCopia);
        }
        if (id.isEmpty())
            return elenco;
        const fs::path prodotti = FileElencoProdotti();
        QString sezione = codice;
        QString valore = LeggoProfilo(prodotti, sezione, QStringLiteral("STANDARD"), QString());
        // Only a missing STANDARD key moves the search to the 8-character section. The section
        // settled here also serves the VERSIONE_ keys, so the two sections are never mixed.
        if (valore.isEmpty()) {
            sezione = codice.left(8);
            valore = LeggoProfilo(prodotti, sezione, QStringLiteral("STANDARD"), QString());
        }
        auto provo = [&](const QString& v) {
            const auto file = FileInCartella(software, v);
            if (file && (ConfrontoNomeSoftware(id, LeggoNomeSWDaIntestazione(*file)) || !IdSoftwareLeggibile(*file)))
                elenco.push_back(v.trimmed());
        };
        // STANDARD is tried before the numbered versions, which puts it at the front of the list
        // when it fits; the page proposes the front entry.
        if (!valore.isEmpty())
            provo(valore);
        // Numbering must have no gaps: with VERSIONE_1, VERSIONE_2 and VERSIONE_4, the loop stops
        // at 3 and the fourth is not read.
        for (int k = 1;; ++k) {
            const QString v = LeggoProfilo(prodotti, sezione, QStringLiteral("VERSIONE_%1").arg(k), QString());
            if (v.isEmpty())
                break;
            provo(v);
        }
    } catch (...) {
        // A partly filled list would look complete, so entries already found are dropped too.
        elenco.clear();
    }
    return elenco;
}

// All edits are made in memory, and each check that fails returns before the file set is
// committed.
bool CorreggoBLNMPN(const fs::path& mappa, const QString& nome, const QString& estensioneCopia)
{
    QString esadecimale;
    for (QChar c : nome)
        esadecimale += QStringLiteral("%1").arg(c.unicode() & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
    // Twelve bytes are always written: C62AA001002 gives 22 digits, padded to
    // 433632414130303130303200. A longer name is cut.
    esadecimale = (esadecimale + QString(24, QLatin1Char('0'))).left(24);

    std::error_code ec;
    if (!fs::is_regular_file(mappa, ec))
        return false;
    const auto testo = readFileWhole(mappa);
    if (!testo)
        return false;
    // The lines keep their own line ends.
    QList<QByteArray> righe = testo->split('\n');
    bool trovata = false;
    for (QByteArray& r : righe) {
        const bool cr = r.endsWith('\r');
        QString riga = QString::fromLatin1(cr ? r.left(r.size() - 1) : r);
        // Characters 5 to 9 are the last five of the six address digits; the first is not
        // compared.
        if (!riga.startsWith(QLatin1String("S2")) || riga.mid(5, 5).compare(QLatin1String("E0000"), Qt::CaseInsensitive) != 0)
            continue;
        // the record must already hold the 12 bytes the id goes into
        if (riga.size() < 44 || !RigaS19Valida(riga))
            return false;
        // Data starts at character 10, after type, count and address, so character 18 is data byte
        // 5. The 24 digits end at 42 and the checksum takes the last two, hence the minimum of 44.
        riga.replace(18, 24, esadecimale);
        // The checksum covers count, address and data: everything between "S2" and the old
        // checksum.
        riga = riga.left(riga.size() - 2) + CalcoloChecksumS19(riga.mid(2, riga.size() - 4));
        r = riga.toLatin1() + (cr ? QByteArray("\r") : QByteArray());
        trovata = true;
    }
    if (!trovata)
        return false;

    // The raw copy's records 3 to 8 hold the same twelve bytes as words. A copy
    // of another save is no part of this map and is left as it is.
    const fs::path copia = copiaDi(mappa, estensioneCopia);
    std::optional<ImmagineMappaInMemoria> immagine;
    // The match is tested while the map on disk still holds the old id; once the map was
    // rewritten, its copy would no longer agree.
    if (fs::is_regular_file(copia, ec) && CopiaCorrispondeAllaMappa(mappa, copia)) {
        const std::optional<QByteArray> dati = LeggoFileImmagineMappa(copia);
        if (!dati)
            return false;
        immagine.emplace(*dati);
        if (!immagine->ha(8))
            return false;
        for (int i = 1; i <= 6; ++i) {
            bool ok = false;
            // Each word is four digits: for the default id, 4336 goes into record 3, 3241 into
            // record 4, and 3200 into record 8.
            const int parola = esadecimale.mid(4 * i - 4, 4).toInt(&ok, 16);
            if (!ok || !immagine->scrivo(2 + i, parola))
                return false;
        }
    }
    // The map and its copy go in place as one set: a stop at any moment leaves
    // the old pair or the new one, never a map whose copy no longer matches.
    FileSet coppia(CartellaLavoro());
    if (immagine)
        coppia.remove(copia); // missing for a moment rather than mismatched
    if (!coppia.write(mappa, righe.join('\n')) || (immagine && !coppia.write(copia, immagine->dati())))
        return false;
    return coppia.commit();
}

PartiVersione DividoVersione(const QString& id)
{
    if (id.trimmed().isEmpty())
        return {};
    // C62AA001002 becomes "C62AA ", "001 " and "002".
    return {id.mid(0, 5) + QLatin1Char(' '), id.mid(5, 3) + QLatin1Char(' '), id.mid(8, 3)};
}

QString IdKernel(const QString& tipo)
{
    const FamigliaCentralina* f = FamigliaDi(tipo);
    return f && f->kernel ? QString::fromLatin1(f->kernel) : QString();
}

std::optional<KernelCaricatore> CercoKernel(const fs::path& cartella, const QString& tipo)
{
    const QString id = IdKernel(tipo);
    if (id.isEmpty())
        return std::nullopt;
    std::optional<KernelCaricatore> migliore;
    for (const QString& n : ElencoFile(cartella, QStringLiteral("*.S19"))) {
        // a kernel's first line is its hex header; an S-record there is no kernel
        const QString nomeKernel = LeggoNomeSWDaIntestazione(cartella / n.toStdString()).toUpper();
        // The header is upper-cased but the kernel id is not, so the family table must hold it in
        // upper case.
        if (nomeKernel.left(7) != id)
            continue;
        const int versione = int(ConvertoTestoInNumero(nomeKernel.mid(7, 4)));
        // Strictly greater, so the first of equal versions stays. The name kept is the file's, not
        // the header's, because the page finds the file again by it.
        if (!migliore || versione > migliore->versione)
            migliore = KernelCaricatore{n.left(n.size() - 4).toUpper().trimmed(), versione};
    }
    return migliore;
}

std::optional<KernelGuasto> CercoKernelGuasto(const fs::path& cartella, const QString& tipo,
                                              const std::optional<KernelCaricatore>& trovato)
{
    const QString id = IdKernel(tipo);
    if (id.isEmpty())
        return std::nullopt;
    for (const QString& n : ElencoFile(cartella, QStringLiteral("*.S19"))) {
        const QString nome = n.left(n.size() - 4).toUpper().trimmed();
        // Here the file name is judged, since the header may be the damaged part. The kernel
        // already chosen is left out.
        if (nome.left(7) != id || (trovato && nome == trovato->nome))
            continue;
        // An older damaged file is no loss and is passed over; one of equal version is still
        // reported.
        if (trovato && int(ConvertoTestoInNumero(nome.mid(7, 4))) < trovato->versione)
            continue;
        const fs::path f = cartella / n.toStdString();
        if (LeggoNomeSWDaIntestazione(f).toUpper().left(7) == id)
            continue; // a kernel CercoKernel has weighed already
        EsitoFileScarico e = PreparoFileScarico(f, RegoleCaricatore());
        if (e.file) {
            e = {};
            e.errore = ErroreFileScarico::RigaNonValida;
            e.riga = 1;
        }
        return KernelGuasto{f, e};
    }
    return std::nullopt;
}

int VersioneCaricatoreCentralina(const QString& codice)
{
    return int(ConvertoTestoInNumero(codice.trimmed().right(4)));
}

QString TestoConfrontoCaricatore(int e, int migliore)
{
    // The ECU's loader is newer than the kernel on disk; the number shown is the kernel's, not the
    // ECU's.
    if (e > migliore)
        return conVersione(testoCaricatore("SEGNALAZIONECAR.5") + QLatin1Char(' ') + testoCaricatore("SEGNALAZIONECAR.6"),
                           migliore);
    if (e == migliore)
        return testoCaricatore("SEGNALAZIONECAR.7");
    return conVersione(testoCaricatore("SEGNALAZIONECAR.1"), migliore);
}

bool NellaCartellaMappe(const QString& percorso)
{
    const QStringList c = ComponentiPercorso(percorso.trimmed());
    return !c.isEmpty() && c.front().compare(NomiFileEdizione.CartellaMappe, Qt::CaseInsensitive) == 0;
}

bool OrigineMappaValida(const QString& r, bool cartellaMappe)
{
    if (r.size() != 8)
        return false;
    // Only the last four digits decide: 12340000 passes outside the maps folder, 12340001 only
    // inside it. An origin that could not be read fails the length test for both.
    const bool zero = r.mid(4, 4) == QLatin1String("0000");
    return cartellaMappe ? !zero : zero;
}

void CicloStatoCentralina()
{
    const bool my = IdentificazioneCentralina.CodiceSoftware.trimmed().toUpper().mid(1, 2) == QLatin1String("MY");
    // Clearing the whole list first drops messages left by an earlier user, so slot 0 is the only
    // one polled.
    ListaCiclica = {};
    ListaCiclica.Messaggio[0] = CreoTrama(my ? Bytes{0x21, 0xCE} : Bytes{0x21, 0xA7});
    ListaCiclica.Indice = 0;
    ListaCiclica.Intervallo = Parametri5Baud.Distanza_TP;
    ListaCiclica.Timeout = Parametri5Baud.Tempo_TP;
}

} // namespace gasecu
