#pragma once
// The RPM signal types and the defaults of each signal source, from the
// sensor database's tables GIRI / GIRI_SEMI, BOBINA and GIRI_NONCOLLEGATI.
#include <QString>

#include <vector>

namespace gasecu {

// One offered type: its name, impulses per engine cycle, the window of
// impulses counted over 30 injections (-1 when the column is empty) and its
// variator software code. Rows without a name are left out whole, so a
// type's name, window and code always share one index.
struct TipoSegnale {
    QString nome;
    int impulsi = 0;
    double minimo = -1, massimo = -1;
    QString codiceSw;
};
// The types of the injection type's table in index order; empty when the
// database does not open.
std::vector<TipoSegnale> CaricoTipiSegnaleGiri(double flagIniezione);

// The detected type of a count: the first type from index 1 whose window
// holds it, 0 (the default type) when none does.
int TipoRilevato(const std::vector<TipoSegnale>& tipi, double conteggio);

// Loads the defaults of source 0 or 2 into the RPM parameters (source 1 has
// its defaults by type). False when the database does not open.
bool PrendoParametriGiri(double flagIniezione, int sorgente);
// The defaults of the detected type: for a type of the list (indice > 0) the
// first row of installation type 1 whose window lies inside the detected one,
// for the default type the row of installation type 0. False when there is no
// such row, it has an empty column or the database does not open.
bool ControlloImpulsiGiri(double flagIniezione, int tipoRilevato, double minimo, double massimo);
// The defaults of the type the user picks: the default type for index 0,
// otherwise the listed row with these impulses. False as above.
bool ParametriTipoSegnale(double flagIniezione, int indice, int impulsi);

// The variator software name of a type and a phonic-wheel entry (VR for
// entries 1 and 2, HL for 3): prefix, code, "000" and characters 6 to 8 of
// the ECU code. Empty when there is none or the name is not 11 letters and digits.
QString NomeSwVariatore(const QString& codice, int confFonica, const QString& codiceCentralina);

} // namespace gasecu
