#pragma once
#include <QString>

namespace gasecu {

// The fitter's words for why a file could not be written, from the errno of
// the failed call: a full disk, too many open files, a disk not ready, a
// read-only disk, no permission, a path that cannot be reached or is not
// there; the system's own words for any other cause.
QString TestoCausaDisco(int numeroErrore);
// The number of the generic file-error text ("ERRORE.n" of ERRORI_GENERICI)
// that tells that errno: 61, 67, 71, 75 or 76; 0 for a cause without one.
int NumeroErroreDisco(int numeroErrore);
// A failure's text with the words for its cause after it (as it stands when
// there is no cause).
QString TestoConCausaDisco(const QString& testo, int numeroErrore);

} // namespace gasecu
