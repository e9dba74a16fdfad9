#pragma once
// What the calibration panel and its advanced view decide, without widgets:
// the check-mark rules, the two bulk buttons, the free additional parameters
// and the contents of the advanced view of one code.
#include "diagnostics/calibration_editing.h"
#include "diagnostics/diagnosis_table.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace gasecu {

// The fuel kind of the installation (C5 word 1), afresh at each use.
TipoAlimentazione AlimentazioneImpianto();

// The version is too low for a code: the ECU's software is older than the code's minimum.
bool VersioneTroppoBassa(const VoceDiagnosi& voce, int versioneSoftware);
// The list and the buttons other than All-off work only when the ECU's
// software reaches the lowest minimum of the database (-1: no minimum).
bool PannelloModificabile(int versioneSoftware);

// The message of a code that needs newer ECU software: the first "XX" of the
// text replaced by the minimum version as "#000".
QString TestoVersioneInsufficiente(int versioneMinima);
// Shows it (OK alone).
void MostroVersioneInsufficiente(int versioneMinima);

// Row text of an available code: "P1105 - " and its name from the fault texts.
QString TestoRigaCodice(const VoceDiagnosi& voce);
// Indexes of the codes the list shows (the available ones), in table order.
std::vector<int> CodiciElencati();

// The user ticked or unticked a row. Returns the mark the row must show
// afterwards (set without running the rules again); a version that is too
// low shows its message and puts the mark back to the reference copy's bit.
struct EsitoSpunta {
    bool spuntato = false;
    bool ripristinato = false; // the change was taken back: the focus returns to the list
};
EsitoSpunta ApplicoSpunta(int indiceCodice, bool spuntato, int versioneSoftware);

// The defaults of one code: each value's default text, each option 1 when foreseen.
void CaricoPredefinitiCodice(int indiceCodice);
// The Defaults button: listed codes on or off by Abilitato with their
// defaults (codes whose version is too low off, values kept), unavailable
// codes off, every enabled additional parameter back to its default.
void RipristinoPredefiniti(int versioneSoftware, TipoAlimentazione alimentazione);
// The All-off button: every code off; values, options and parameters kept.
void DisabilitoTutti();

// The free additional parameters (enabled, attached to no code), in order.
std::vector<int> ParametriLiberi();
// Where the i-th shown free parameter (from 0) stands: columns of 11 rows.
struct CellaGriglia {
    int colonna = 0, riga = 0;
};
CellaGriglia CellaParametroLibero(int posizione);
int ColonneParametriLiberi(int numero);
// The page's notice while the saved calibration differs from the ECU's map.
QString TestoAvvisoDiagnosiModificata();
// The tooltip of a range: "min - max", each "#0".
QString TestoIntervallo(double minimo, double massimo);

// The advanced view of one code as the page shows it.
enum class TipoTempoRilevamento { Nessuno, Campionamento, A800Giri };
struct CampoVista {
    QString testo;
    QString suggerimento; // range tooltip
    bool visibile = false;
    bool abilitato = false;
};
struct SlotAggiuntivo {
    int parametro = -1; // -1: the slot is empty and hidden
    QString nome, unita;
    CampoVista campo;
};
struct VistaAvanzata {
    std::array<CampoVista, 8> valori;     // boxes 0..7
    std::array<SlotAggiuntivo, 5> aggiuntivi; // boxes 8..12
    TipoTempoRilevamento tipoTempo = TipoTempoRilevamento::Nessuno;
    QString testoTempo;
    bool tempoAbilitato = false;
    std::uint8_t buzzer = 0, ricommutazione = 0, spiaCheck = 0;
    bool opzioniAbilitate = false;
    bool annullaVisibile = false; // outside RVM only OK, alone in the centre
};
// Empty (no value visible) and the version message shown when the code needs
// newer ECU software; the view then does not open.
std::optional<VistaAvanzata> AproVistaAvanzata(int indiceCodice, int versioneSoftware, TipoAlimentazione alimentazione,
                                               bool rvm, QChar separatoreDecimale);

} // namespace gasecu
