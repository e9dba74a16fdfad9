#pragma once
// The assisted refinement while driving: operating points collected on petrol
// and on gas, kept in point files of fixed 22-byte lines, and the gas points
// seen through the model in force.
#include <QByteArray>
#include <QString>

#include <array>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

namespace gasecu {

inline constexpr int LunghezzaRecordPunto = 22;
inline constexpr int PuntiLista = 501;

inline const char* const FilePuntiGas = "PUNTIAFF.TXT";
inline const char* const FilePuntiBenzina = "PUNTIAFFBENZ.TXT";
inline const char* const FilePuntiMemorizzati = "AFFBENZINA.TXT";

using PuntoAff = std::pair<double, double>; // (MAP, petrol time in ms)

// One line: x and y "#0.000" with the locale's separator, right-aligned in 10
// characters each (a longer text keeps its rightmost 10), CR LF.
QByteArray RecordPuntoAff(double x, double y);
// The whole records of a point file; a partial last record is not read. A
// record without its line end means the file is not a point file: refused.
std::optional<std::vector<PuntoAff>> LeggoPuntiAff(const QByteArray& dati);

struct ListaPuntiAff {
    std::array<PuntoAff, PuntiLista> punti{};
    int pendenti = -1; // index of the last stored point, -1 none
    bool piena() const { return pendenti >= PuntiLista - 1; }
    void aggiungo(PuntoAff p) { punti[std::size_t(++pendenti)] = p; }
};

// Appends the pending points to the file (the whole file rewritten at once) and
// empties the list; false, with the list kept, when the file cannot be read or written.
bool SalvoPuntiAff(ListaPuntiAff& lista, const std::filesystem::path& file, QString* errore = nullptr);
// F1 / F2: the file replaced by a copy of the source; nothing when the source
// is missing or empty. False when a file cannot be read or written.
bool CopioFilePunti(const std::filesystem::path& da, const std::filesystem::path& a, QString* errore = nullptr);

enum class TipoPunto { Nessuno, Benzina, Gas };
// What a live sample is: y the petrol time (or the petrol time of the gas
// channel QB through the model), x the MAP, the fuel state decides the kind.
struct PuntoVivo {
    TipoPunto tipo = TipoPunto::Nessuno;
    PuntoAff punto;
};
PuntoVivo ClassificoPunto(std::optional<double> qb, std::optional<double> toninjb, std::optional<double> map,
                          std::optional<double> statoAlim, double m, double q);

// The model at the start of an acquisition, through which gas points are plotted.
struct IstantaneaAff {
    double rapporto = 0; // Q / M
    double fattore = 1;  // pressure factor
};
// The plotted value of a gas point: (Q/M + y) / k - Q/M, never below 0.
double ValoreGasAff(double y, const IstantaneaAff& s);
// A stored gas point seen through the current model (M, Q) instead of the one
// in force when it was taken (m0, q0): ((m0 y + q0) / k - Q) / M, never below 0;
// nothing when M is 0.
std::optional<double> ValoreGasRidisegno(double y, double m0, double q0, double k, double m, double q);

} // namespace gasecu
