#pragma once
#include <QList>
#include <QString>
#include <filesystem>
#include <memory>

namespace gasecu {

// Private-profile (INI) access with the semantics the program's settings files
// were written for: section and key names compared without regard to case; the
// default returned when the file, section or key is missing; surrounding
// blanks and one pair of enclosing quotes removed from a value; the first of two
// equal keys wins. Files are read as UTF-8, or as Windows-1252 when the bytes
// are not valid UTF-8.
// A value longer than ValoreProfiloMassimo is never given back cut: it counts
// as missing, and the default is returned.
QString LeggoProfilo(const std::filesystem::path& file, const QString& section, const QString& key,
                     const QString& defaultValue);

// One read of a file for several keys: each given as LeggoProfilo gives it,
// from the file as it was when read.
class ProfiloLetto {
public:
    explicit ProfiloLetto(const std::filesystem::path& file);
    ~ProfiloLetto();
    QString leggo(const QString& section, const QString& key, const QString& defaultValue) const;

private:
    struct Letto;
    std::filesystem::path file_;
    std::unique_ptr<const Letto> letto_;
};

// The longest value a setting holds: the callers' buffers hold 255 characters
// with the terminator. A longer value is refused when written.
inline constexpr qsizetype ValoreProfiloMassimo = 254;
inline bool ValoreProfiloAccettato(const QString& value) { return value.trimmed().size() <= ValoreProfiloMassimo; }

// Writes key=value, creating the file, the section or the key as needed and
// keeping every other line (comments included) as it was; CR LF line ends; the
// file is replaced whole (temporary file and rename) in the encoding it was
// read in. A file that is not text is first kept as KeptProfileCopy and then
// holds what of it can still be read, and the new key. False when nothing could be written, when value
// has no bytes in the file's code page, or when it is longer than ValoreProfiloMassimo.
bool ScrivoProfilo(const std::filesystem::path& file, const QString& section, const QString& key,
                   const QString& value);

// Several keys written in one rewrite of the file, with ScrivoProfilo's rules;
// nothing is written when one of them cannot be, nor when the file would come
// out byte for byte as it is.
struct VoceProfilo {
    QString sezione, chiave, valore;
};
// A file that is not text keeps the sections and keys that can still be read;
// copiaTenuta, when given, is set to the copy kept of it (empty otherwise).
bool ScrivoProfili(const std::filesystem::path& file, const QList<VoceProfilo>& voci,
                   std::filesystem::path* copiaTenuta = nullptr);

// The n-th kept copy of a file that was not text: "NAME.INI.BAD", "NAME.INI.2.BAD" ...
std::filesystem::path KeptProfileCopy(const std::filesystem::path& file, int n);

// Every section of a file, and every key=value of one section, in file order;
// values whole, whatever their length.
QStringList LeggoSezioni(const std::filesystem::path& file);
QList<QPair<QString, QString>> LeggoChiavi(const std::filesystem::path& file, const QString& section);
// Both at once, from one read of the file: each section (the first of equal
// names) with its keys, as LeggoSezioni and LeggoChiavi give them.
struct SezioneProfilo {
    QString nome;
    QList<QPair<QString, QString>> chiavi;
};
// testo, when given, is set to whether the file was read and is text.
QList<SezioneProfilo> LeggoProfiloIntero(const std::filesystem::path& file, bool* testo = nullptr);

// The same read, with each section's keys read only when asked for: a file
// of many sections of which a start shows a few. Sections in file order.
class ProfiloASezioni {
public:
    explicit ProfiloASezioni(const std::filesystem::path& file);
    // Read, and text.
    bool testo() const { return testo_; }
    qsizetype sezioni() const { return parti_.size(); }
    const QString& nome(qsizetype i) const { return parti_[i].nome; }
    // The keys of section i, as LeggoProfiloIntero gives them.
    QList<QPair<QString, QString>> chiavi(qsizetype i) const;

private:
    struct Parte {
        QString nome;
        qsizetype da, a; // its lines in testo_
    };
    QString letto_;
    bool testo_ = false;
    QList<Parte> parti_;
};

} // namespace gasecu
