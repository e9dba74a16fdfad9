#pragma once
// The automatic mapping's log "AUTOMAPPATURA.TXT": rows of the correction
// windows, buffered and appended under the phase that flushes them.
#include <QString>
#include <QStringList>

#include <filesystem>

namespace gasecu {

inline const QString NomeFileAutomappatura = QStringLiteral("AUTOMAPPATURA.TXT");

// The fields of one row: texts of the live channels as the sample holds them,
// the numbers already in their display formats.
struct CampiRigaAutomappatura {
    QString tempo, statoIniettori, tonInjB, tonInjG, tonObiettivo, map, mapBenzina, tonInjBBenzina, m, q, c1, c2,
        deltaVE, lambda1, qb, tonInjBQB;
};
// The row text: each field followed by ";" and two empty error columns.
QString RigaAutomappatura(const CampiRigaAutomappatura& campi);
// A window's closing row: the last ";" replaced by the real and applied errors in percent.
QString RigaChiusura(const QString& riga, double errore, double erroreApplicato);

class RigheAutomappatura {
public:
    static constexpr int Capacita = 100;
    // Appends a row; true when the buffer is full and must be flushed.
    bool accodo(const QString& riga);
    bool vuoto() const { return righe_.isEmpty(); }
    int numero() const { return int(righe_.size()); }
    void svuoto() { righe_.clear(); }
    QString ultima() const { return righe_.isEmpty() ? QString() : righe_.last(); }
    void sostituiscoUltima(const QString& riga)
    {
        if (!righe_.isEmpty())
            righe_.last() = riga;
    }
    // Appends the rows to the file (its header first when it is new) under the
    // phase number and empties the buffer; nothing when empty. False on a file
    // error (the rows are dropped: the mapping goes on without them).
    bool scrivo(const std::filesystem::path& file, int fase);

private:
    QStringList righe_;
};

} // namespace gasecu
