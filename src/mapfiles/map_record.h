#pragma once
// The map image held whole in memory while several of its records are read or
// replaced: its owner writes it back in one piece (writeFileWhole), so a value
// refused half way leaves the file as it was.
#include <QByteArray>
#include <QString>

#include <filesystem>
#include <optional>
#include <utility>

namespace gasecu {

class ImmagineMappaInMemoria {
public:
    explicit ImmagineMappaInMemoria(QByteArray dati = {}) : dati_(std::move(dati)) {}
    // Nothing for a missing file (errore untouched) or one that is no map image.
    static std::optional<ImmagineMappaInMemoria> apro(const std::filesystem::path& file, QString* errore = nullptr);

    // Whole records only: a record cut short by the end of the data is not there.
    int numeroRecord() const;
    bool ha(int record) const { return record >= 1 && record <= numeroRecord(); }

    // The record's value; 0 for a record that is not there or whose text is not
    // a clean whole number.
    double leggo(int record) const;
    // Nothing for a record that is not there; a text that is not a clean whole
    // number reads as 0.
    std::optional<double> valore(int record) const;
    // Nothing for a record that is not there or whose text is not a clean whole number.
    std::optional<double> numero(int record) const;
    // The text as a clean whole number ("-12" for "-00012"), empty when it is
    // not one; nothing for a record that is not there.
    std::optional<QString> testo(int record) const;

    // False, and nothing changed, for a record that is not there or a value six
    // characters cannot hold (halves are rounded away from zero).
    bool scrivo(int record, double valore);
    // The six characters as they stand; false for a record that is not there or
    // a text of another length.
    bool scrivoTesto(int record, const QByteArray& sei);

    const QByteArray& dati() const { return dati_; }

private:
    QByteArray dati_;
};

} // namespace gasecu
