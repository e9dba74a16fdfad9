#pragma once
// The map image held in memory for a load or a save of several records: the
// file is read whole and, when saved, written whole through a temporary file,
// so a failed save leaves the earlier image as it was.
#include <QByteArray>
#include <QString>

#include <filesystem>
#include <optional>

namespace gasecu::commutazione {

class RecordImmagine {
public:
    // Nothing when the file is missing or is no map image.
    static std::optional<RecordImmagine> apro(const std::filesystem::path& file, QString* errore = nullptr);
    bool ha(int record) const;
    // The record's value; nothing when the file has no such record.
    std::optional<double> leggo(int record) const;
    // False when the record is missing or the value has no six-character text.
    bool scrivo(int record, double valore);
    bool salvo(QString* errore = nullptr) const;

private:
    std::filesystem::path file_;
    QByteArray dati_;
};

} // namespace gasecu::commutazione
