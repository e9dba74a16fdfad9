#pragma once
// The logic of the OBD settings page: what its controls show, its edits and
// its exit. The page's widgets read VideataParOBD in VistaParOBD::aggiorno and
// call these functions from their events.
#include "obd/obd_state.h"

#include <QStringList>

namespace gasecu {

struct VideataParOBDT {
    int indiceTipo = -1;       // communication type list: 0 none, 1 K-line, 2 CAN, -1 no choice
    QStringList pidRichiesti;  // the list as read, unsupported PIDs marked
    QStringList pidDefault;    // the default list
    bool parametriAbilitati = false; // the OBD parameters frame
    bool elenchiAbilitati = false;   // both lists and the default button
    bool m6Abilitato = false;        // the Memory 6 frame
    bool m6Spuntato = false;
    bool quandoVisibile = false;     // the enabling-mode buttons
    int quandoAbil = -1;             // 0 only on gas, 1 always
};
inline VideataParOBDT VideataParOBD;

// Page variables: the set-up step at entry, and the default list applied.
inline int PassoIngressoParOBD = 0;
inline bool DefaultApplicato = false;
// The OBD settings page's part of the global reset: nothing shown, nothing applied.
inline void AzzeroVideataParOBD()
{
    VideataParOBD = {};
    PassoIngressoParOBD = 0;
    DefaultApplicato = false;
}

// The OBD share of the page's load: channel texts, settings cleared, the
// TesterPresent cycle every 300 ms, the reads 21 E0, 21 DE, 21 DC (code 1400),
// the settings from the map image, then the first read started.
void AvvioParOBD();

// Fills VideataParOBD from the values read and shows it.
void AggiornoVideataParOBD();
// The list as read into its texts and ElencoPIDInUso (its supported PIDs).
void RiempioElencoPIDRichiesti();
// The default list into its texts and ElencoPIDNuovo.
void RiempioElencoPIDDefault();

// The communication type chosen (list index): written at once (code 1405).
void SceltaTipoComOBD(int indice);
// The default list becomes the list in use (written on leaving).
void ApplicoElencoDefault();
// Memory 6 ticked or not, and its enabling mode (0 only on gas, 1 always).
void ImpostoMemory6(bool spuntato);
void SceltaQuandoAbil(int n);

enum class EsitoControlloOBD { Valido, OpzioneNonValida, TipoNonValido };
EsitoControlloOBD ControlloDati_EOBD();
// The list in use fitted to the Memory 6 function (PID 01 added).
void AggiungoPID01();
// The intake-air temperature may now be taken from OBD.
bool StatoTAria();

enum class EsitoUscitaOBD {
    Chiusa,       // link down: closed without writing
    Resta,        // refused or cancelled: the page stays
    Scritture,    // the writes went out; their acknowledgements close the page
};
// Leaving with Esci (also Next and Escape). ok is false on a refusal of the
// values (the page gives the focus to the control named by the check).
EsitoUscitaOBD EsciParOBD(EsitoControlloOBD* controllo = nullptr);
// The guided set-up's buttons: next (then the exit above), back (closes at
// once, nothing written), leave the set-up (asks; true when it closed).
EsitoUscitaOBD AvantiParOBD(EsitoControlloOBD* controllo = nullptr);
void IndietroParOBD();
bool EsciGuidataParOBD();

// A refusal or a time-out of one of the page's requests (codes 1400..1499):
// the lists are emptied and the parameters disabled (the Memory 6 frame too
// on a refusal); a failed exit write ends the guided set-up and closes the page.
void RecuperoParOBD(int codice, bool rifiuto);

} // namespace gasecu
