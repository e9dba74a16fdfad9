#pragma once
// What the version page VidInfor shows: the sensor data's version and date,
// and the ECU software files of the product list with their ids.
#include <QString>
#include <QStringList>

#include <vector>

namespace gasecu {

// Ver_Dati and Data_Agg (dd/mm/yyyy) of the first row of INFORMAZIONI; blank
// when the database cannot be opened, the table is empty or the field null.
struct VersioneDati {
    QString versione;
    QString data;
};
VersioneDati VisInfVerDati();

// The list of software files "SOFTWARE/ELENCOS19PROD.TXT": every value of the
// product list, in file order. True when the list holds something; without a
// product list, false and the list untouched; an empty list is deleted.
bool SoftwareInProdottiINI();

// One row of the software grid: the file name without its extension, and
// the three parts of its 11-character id (blank when it has none).
struct RigaSoftware {
    QString nome;
    QString id1, id2, id3;
};
// The files of the list that are in SOFTWARE, each name once (ignoring case).
std::vector<RigaSoftware> ListaSoftware();

} // namespace gasecu
