/*
 * Extracts software ids from files and picks the software that suits an ECU by comparing fixed
 * character positions, not parsed fields. The readers report failure as an empty string, so
 * callers cannot tell a missing file from a file without an id. Names from the product list pass
 * through FileInCartella before they enter the QKA catalogue, while LeggoSoftwareProdotto returns
 * them as listed.
 */
#include "reprogram/software_id.h"

#include "ident/capabilities.h"
#include "link/scheduler.h"
#include "platform/files.h"
#include "platform/ini_profile.h"
#include "reprogram/download_files.h"

namespace gasecu {

namespace fs = std::filesystem;

namespace {

// Accepts ASCII digits only, so the toInt calls that follow cannot fail and turn a bad version
// into 0.
bool numerico(const QString& t)
{
    if (t.isEmpty())
        return false;
    for (QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Pairs of hex digits turned into the characters of those codes.
QString decodifico(const QString& coppie)
{
    QString t;
    // An odd last digit is dropped: 22 digits give 11 characters, and so do 23.
    for (qsizetype i = 0; i + 1 < coppie.size(); i += 2)
        t += QChar(ushort(LeggoCoppiaEsadecimale(QStringView(coppie).mid(i, 2))));
    return t;
}

// The first S2 line whose address digits (characters 6 to 10) are E0000, optionally longer than a length.
std::optional<QString> rigaE0000(const fs::path& file, qsizetype piuLungaDi = -1)
{
    const auto righe = LeggoRighe(file);
    if (!righe)
        return std::nullopt;
    for (const QString& r : *righe) {
        // In an S2 line the address is characters 5 to 10; its first digit is not compared, so
        // S2140E0000 matches whatever stands before the E.
        if (!r.startsWith(QLatin1String("S2")) || r.mid(5, 5).compare(QLatin1String("E0000"), Qt::CaseInsensitive) != 0)
            continue;
        // The default of -1 lets any length through; a matching line that is too short does not
        // end the search.
        if (r.size() > piuLungaDi)
            return r;
    }
    return std::nullopt;
}

} // namespace

QString LeggoNomeSWDaIntestazione(const fs::path& file)
{
    // a slow read does not eat the reply's time-out
    const auto righe = InAttesaEsterna([&] { return LeggoRighe(file); });
    QString id;
    if (righe && !righe->isEmpty()) {
        const QString prima = righe->front();
        if (!prima.startsWith(QLatin1Char('S')))
            id = decodifico(prima.left(22));
    }
    return id;
}

QString LeggoNomeSWDaS19(const fs::path& file)
{
    const auto riga = rigaE0000(file);
    if (!riga)
        return {};
    // Skips the S2 header and four data bytes, and leaves out the two checksum digits. The max
    // matters on short lines: a negative length would make mid take everything to the end.
    QString dati = riga->mid(18, std::max<qsizetype>(0, riga->size() - 2 - 18));
    // The id is stored either as hex or as plain text: a 42-character line leaves 22 digits to
    // decode, a 31-character line leaves 11 characters used as they are.
    if (dati.size() > 21)
        dati = decodifico(dati.left(22));
    return dati.size() == 11 ? dati : QString();
}

QString LeggoSecondoNomeSWDaS19(const QString& file)
{
    if (file.trimmed().isEmpty())
        return {};
    const auto riga = rigaE0000(fs::path(file.toStdString()), 44);
    if (!riga)
        return {};
    return decodifico(riga->mid(50, 22));
}

QString VerificoCompatibilitaSW(const QString& id, const QString& codiceCentralina)
{
    if (id.trimmed().isEmpty())
        return id;
    // Code RX427002 needs "00" at index 8 of the id and accepts any last character; RX427001 needs
    // "001" there.
    if (codiceCentralina.mid(5, 2) != id.mid(8, 2))
        return {};
    if (codiceCentralina.mid(7, 1) == QLatin1String("1") && id.mid(10, 1) != QLatin1String("1"))
        return {};
    return id;
}

bool ConfrontoVersioneSoftware(const QString& riferimento, const QString& candidato)
{
    if (riferimento.isEmpty() || candidato.isEmpty() || riferimento.left(5) != candidato.left(5))
        return false;
    const QString r = riferimento.mid(5, 3), c = candidato.mid(5, 3);
    if (!numerico(r) || !numerico(c))
        return false;
    // An equal version passes: reference 012 accepts 012 and 013 but not 011.
    return c.toInt() >= r.toInt();
}

QString CodiceProdotto(const QString& codiceIdentificazione)
{
    const QString vuoti(6, QChar(0xFF));
    // The first character is not tested; six 0xFF characters after it are enough to mark the ECU
    // as blank.
    if (codiceIdentificazione.mid(1, 6) == vuoti)
        return CodiceProdottoPredefinito;
    return codiceIdentificazione.left(8);
}

std::optional<fs::path> FileInCartella(const fs::path& cartella, const QString& nome)
{
    const QString n = nome.trimmed();
    if (!isSafeFileName(n))
        return std::nullopt;
    const auto trovato = findEntryNoCase(cartella, n);
    std::error_code ec;
    if (!trovato || !fs::is_regular_file(*trovato, ec))
        return std::nullopt;
    // Compares the paths as written, without resolving links, so the entry must sit directly in
    // the folder.
    if (trovato->parent_path() != cartella)
        return std::nullopt;
    return trovato;
}

SoftwareProdotto LeggoSoftwareProdotto(const fs::path& elencoProdotti, const QString& codiceCentralina)
{
    SoftwareProdotto p;
    const QString sezione = codiceCentralina.left(8);
    p.standard = LeggoProfilo(elencoProdotti, sezione, QStringLiteral("STANDARD"), QString());
    for (int n = 1;; ++n) {
        const QString v = LeggoProfilo(elencoProdotti, sezione, QStringLiteral("VERSIONE_%1").arg(n), QString());
        if (v.isEmpty())
            break;
        p.versioni.push_back(v);
    }
    return p;
}

bool CaricoElencoSoftwareQKA(QStringList& elenco, const fs::path& elencoProdotti, const fs::path& cartellaSoftware,
                             const QString& tipoCentralina, const QString& idSoftware, bool soloNuovi)
{
    if (!HaCapacita(tipoCentralina, CapacitaFamiglia::SoftwareVariatore))
        return false;
    elenco.clear();
    if (idSoftware.size() != 11)
        return false;
    // An id ending in 002 reads section RX427002, where keys are the id's first five characters
    // plus "_STD", "_1", "_2" and so on.
    const QString sezione = QStringLiteral("RX427") + idSoftware.right(3);
    const QString prefisso = idSoftware.left(5) + QLatin1Char('_');
    auto aggiungo = [&](const QString& valore) {
        if (!FileInCartella(cartellaSoftware, valore))
            return;
        if (soloNuovi && !ConfrontoVersioneSoftware(idSoftware, valore.left(11)))
            return;
        elenco.push_back(valore);
    };
    const QString standard = LeggoProfilo(elencoProdotti, sezione, prefisso + QStringLiteral("STD"), QString());
    // Without a standard file on disk the numbered versions are not read: the result is true with
    // an empty list.
    if (standard.isEmpty() || !FileInCartella(cartellaSoftware, standard))
        return true;
    // The standard also takes the soloNuovi test, so it can be missing from a list that holds
    // newer versions.
    aggiungo(standard);
    for (int n = 1;; ++n) {
        const QString v = LeggoProfilo(elencoProdotti, sezione, prefisso + QString::number(n), QString());
        if (v.isEmpty())
            break;
        aggiungo(v);
    }
    return true;
}

} // namespace gasecu
