#include "platform/ini_profile.h"

#include "platform/files.h"
#include "platform/kept_copy.h"
#include "platform/text_codec.h"

#include <QDebug>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <optional>

namespace gasecu {

namespace fs = std::filesystem;

namespace {

// The file's bytes and their text, not yet split into lines.
struct IniRead {
    bool exists = false;
    QString text;
    TextEncoding encoding = TextEncoding::Utf8;
    bool binary = false;
    QByteArray bytes; // as found
};

// The same with the text's lines, for a read that rewrites them.
struct IniText : IniRead {
    QStringList lines;
};

std::optional<IniRead> readIniText(const fs::path& file)
{
    std::error_code ec;
    if (!fs::exists(file, ec))
        return IniRead{};
    auto bytes = readFileWhole(file);
    if (!bytes)
        return std::nullopt;
    IniRead t;
    t.exists = true;
    DecodedText decoded = decodeTextKeepingEncoding(*bytes);
    t.encoding = decoded.encoding;
    t.binary = decoded.binary;
    t.bytes = *bytes;
    t.text = std::move(decoded.text);
    return t;
}

// Each line of text without its line end, the final line end ending the last.
template <typename F>
void forEachLine(QStringView text, F&& f)
{
    qsizetype from = 0;
    while (from < text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), from);
        const bool last = end < 0;
        if (last)
            end = text.size();
        QStringView line = text.mid(from, end - from);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        f(line);
        if (last)
            break;
        from = end + 1;
    }
}

std::optional<IniText> readIni(const fs::path& file)
{
    auto read = readIniText(file);
    if (!read)
        return std::nullopt;
    IniText t;
    static_cast<IniRead&>(t) = std::move(*read);
    forEachLine(t.text, [&t](QStringView l) { t.lines.append(l.toString()); });
    return t;
}

std::optional<QStringView> sectionView(QStringView line)
{
    const QStringView t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return std::nullopt;
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    if (close < 0)
        return std::nullopt;
    return t.mid(1, close - 1).trimmed();
}

std::optional<QString> sectionOf(const QString& line)
{
    if (const auto s = sectionView(line))
        return s->toString();
    return std::nullopt;
}

struct KeyView {
    QStringView key;
    QStringView rawValue;
};

std::optional<KeyView> keyView(QStringView line)
{
    const QStringView t = line.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('[')))
        return std::nullopt;
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return std::nullopt; // no "=": not a key
    KeyView k{t.left(eq).trimmed(), t.mid(eq + 1)};
    if (k.key.isEmpty())
        return std::nullopt;
    return k;
}

struct KeyLine {
    QString key;
    QString rawValue;
};

std::optional<KeyLine> keyOf(const QString& line)
{
    if (const auto k = keyView(line))
        return KeyLine{k->key.toString(), k->rawValue.toString()};
    return std::nullopt;
}

QString cleanValue(QStringView raw)
{
    QStringView v = raw.trimmed();
    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v.toString();
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A name as sameName sees it, code point by code point: two names are the
// same name when their keys are equal, so a set finds a repeat at once.
QString nameKey(QStringView name)
{
    QString key;
    key.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        char32_t c = name[i].unicode();
        if (c < 0x80) { // most names: ASCII, whose folding is to lower case
            key += QChar(char16_t(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c));
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < name.size() && name[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), name[++i].unicode());
        c = QChar::toCaseFolded(c);
        if (QChar::requiresSurrogates(c)) {
            key += QChar(QChar::highSurrogate(c));
            key += QChar(QChar::lowSurrogate(c));
        } else {
            key += QChar(char16_t(c));
        }
    }
    return key;
}

// True the first time a name is met in seen.
bool firstOfName(QSet<QString>& seen, QStringView name)
{
    const qsizetype before = seen.size();
    seen.insert(nameKey(name));
    return seen.size() != before;
}

// [first line after the header, end) of the first section called name; -1 when missing.
std::pair<qsizetype, qsizetype> findSection(const QStringList& lines, const QString& name)
{
    qsizetype start = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto s = sectionOf(lines[i]);
        if (!s)
            continue;
        if (start >= 0)
            return {start, i};
        if (sameName(*s, name))
            start = i + 1;
    }
    return {start, lines.size()};
}

bool hasLineBreak(const QString& s)
{
    return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
}

} // namespace

struct ProfiloLetto::Letto {
    std::optional<IniText> ini;
};

ProfiloLetto::ProfiloLetto(const fs::path& file) : file_(file), letto_(new Letto{readIni(file)}) {}

ProfiloLetto::~ProfiloLetto() = default;

QString LeggoProfilo(const fs::path& file, const QString& section, const QString& key, const QString& defaultValue)
{
    return ProfiloLetto(file).leggo(section, key, defaultValue);
}

QString ProfiloLetto::leggo(const QString& section, const QString& key, const QString& defaultValue) const
{
    const fs::path& file = file_;
    const std::optional<IniText>& ini = letto_->ini;
    if (!ini || !ini->exists)
        return defaultValue;
    const auto [from, to] = findSection(ini->lines, section.trimmed());
    if (from < 0)
        return defaultValue;
    const QString wanted = key.trimmed();
    for (qsizetype i = from; i < to; ++i) {
        const auto k = keyOf(ini->lines[i]);
        if (!k || !sameName(k->key, wanted))
            continue;
        QString v = cleanValue(k->rawValue);
        if (v.size() > ValoreProfiloMassimo) {
            // Cut, a path or a port would name another one.
            qWarning().noquote() << "profile:" << wanted << "in" << QString::fromStdString(file.string())
                                 << "is longer than a setting holds; the default is used";
            return defaultValue;
        }
        return v;
    }
    return defaultValue;
}

bool ScrivoProfilo(const fs::path& file, const QString& section, const QString& key, const QString& value)
{
    return ScrivoProfili(file, {VoceProfilo{section, key, value}});
}

namespace {

void pongoChiave(QStringList& lines, const QString& sec, const QString& k, const QString& value)
{
    const auto [from, to] = findSection(lines, sec);
    if (from < 0) {
        lines << QLatin1Char('[') + sec + QLatin1Char(']') << k + QLatin1Char('=') + value;
        return;
    }
    qsizetype found = -1;
    qsizetype lastContent = from - 1;
    for (qsizetype i = from; i < to; ++i) {
        const auto kl = keyOf(lines[i]);
        if (kl && sameName(kl->key, k)) {
            found = i;
            break;
        }
        if (!lines[i].trimmed().isEmpty())
            lastContent = i;
    }
    if (found >= 0)
        lines[found] = keyOf(lines[found])->key + QLatin1Char('=') + value;
    else
        lines.insert(lastContent + 1, k + QLatin1Char('=') + value);
}

} // namespace

bool ScrivoProfili(const fs::path& file, const QList<VoceProfilo>& voci, fs::path* copiaTenuta)
{
    if (copiaTenuta)
        copiaTenuta->clear();
    if (voci.isEmpty())
        return true;
    QList<VoceProfilo> pulite;
    for (const VoceProfilo& v : voci) {
        const QString sec = v.sezione.trimmed();
        const QString k = v.chiave.trimmed();
        // A line break would let a value add lines of its own to the file.
        if (sec.isEmpty() || k.isEmpty() || hasLineBreak(sec) || hasLineBreak(k) || hasLineBreak(v.valore)
            || sec.contains(QLatin1Char(']')) || k.contains(QLatin1Char('=')) || !ValoreProfiloAccettato(v.valore))
            return false;
        pulite.append({sec, k, v.valore});
    }
    auto ini = readIni(file);
    if (!ini)
        return false; // there but unreadable: never replace it blind
    if (ini->binary) {
        // Damaged: its bytes are kept beside it, and what can still be read
        // (the sections and the keys in them that hold no control byte) goes
        // on with these keys.
        const auto kept = keepCopy(file, ini->bytes, [&](int n) { return KeptProfileCopy(file, n); });
        if (!kept)
            return false;
        qWarning().noquote() << "profile: not text, kept as" << QString::fromStdString(kept->string());
        if (copiaTenuta)
            *copiaTenuta = *kept;
        QStringList leggibili;
        bool inSezione = false;
        for (const QString& l : std::as_const(ini->lines)) {
            if (std::any_of(l.begin(), l.end(), [](QChar c) { return c.unicode() < 0x20 && c != QLatin1Char('\t'); }))
                continue;
            if (sectionOf(l)) {
                inSezione = true;
                leggibili << l;
            } else if (inSezione && keyOf(l)) {
                leggibili << l;
            }
        }
        ini->lines = leggibili;
        ini->encoding = TextEncoding::Utf8;
    }
    for (const VoceProfilo& v : pulite)
        pongoChiave(ini->lines, v.sezione, v.chiave, v.valore);
    QString text;
    for (const QString& l : ini->lines)
        text += l + QStringLiteral("\r\n");
    // Written back as it was read: a Windows-1252 file rewritten as UTF-8
    // would turn its own accented letters into two characters each for good.
    const std::optional<QByteArray> out = encodeText(text, ini->encoding);
    if (!out)
        return false; // a value has no bytes in the file's code page
    // Every value already there: a durable rewrite would only cost a sync.
    if (ini->exists && !ini->binary && *out == ini->bytes)
        return true;
    return writeFileWhole(file, *out);
}

QStringList LeggoSezioni(const fs::path& file)
{
    QStringList out;
    const auto ini = readIni(file);
    if (!ini)
        return out;
    QSet<QString> seen;
    for (const QString& l : ini->lines) {
        const auto s = sectionOf(l);
        if (s && firstOfName(seen, *s))
            out << *s;
    }
    return out;
}

QList<QPair<QString, QString>> LeggoChiavi(const fs::path& file, const QString& section)
{
    QList<QPair<QString, QString>> out;
    const auto ini = readIni(file);
    if (!ini)
        return out;
    const auto [from, to] = findSection(ini->lines, section.trimmed());
    QSet<QString> seen;
    for (qsizetype i = from < 0 ? to : from; i < to; ++i) {
        const auto k = keyOf(ini->lines[i]);
        if (k && firstOfName(seen, k->key))
            out.append({k->key, cleanValue(k->rawValue)});
    }
    return out;
}

ProfiloASezioni::ProfiloASezioni(const fs::path& file)
{
    auto ini = readIniText(file);
    if (!ini)
        return;
    testo_ = ini->exists && !ini->binary;
    letto_ = std::move(ini->text);
    // A section's lines run to the next header, a repeated one included,
    // whose own lines count for nothing.
    QSet<QString> visti;
    Parte* corrente = nullptr;
    forEachLine(letto_, [&](QStringView l) {
        if (const auto s = sectionView(l)) {
            const qsizetype inizio = l.data() - letto_.constData();
            if (corrente)
                corrente->a = inizio;
            corrente = nullptr;
            if (firstOfName(visti, *s)) {
                // its lines start on the line after the header's
                const qsizetype dopo = letto_.indexOf(QLatin1Char('\n'), inizio);
                parti_.append({s->toString(), dopo < 0 ? letto_.size() : dopo + 1, letto_.size()});
                corrente = &parti_.last();
            }
        }
    });
}

QList<QPair<QString, QString>> ProfiloASezioni::chiavi(qsizetype i) const
{
    QList<QPair<QString, QString>> out;
    const Parte& p = parti_[i];
    if (p.da >= p.a)
        return out;
    QSet<QString> visti;
    forEachLine(QStringView(letto_).mid(p.da, p.a - p.da), [&](QStringView l) {
        const auto k = keyView(l);
        if (k && firstOfName(visti, k->key))
            out.append({k->key.toString(), cleanValue(k->rawValue)});
    });
    return out;
}

QList<SezioneProfilo> LeggoProfiloIntero(const fs::path& file, bool* testo)
{
    const ProfiloASezioni profilo(file);
    if (testo)
        *testo = profilo.testo();
    QList<SezioneProfilo> out;
    for (qsizetype i = 0; i < profilo.sezioni(); ++i)
        out.append({profilo.nome(i), profilo.chiavi(i)});
    return out;
}

fs::path KeptProfileCopy(const fs::path& file, int n)
{
    return fs::path(file.native() + (n <= 1 ? std::string(".BAD") : "." + std::to_string(n) + ".BAD"));
}

} // namespace gasecu
