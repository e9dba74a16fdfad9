#pragma once
// The recording of live samples into an acquisition file (".ACQ"): its three
// states, the flush of the recording ring, the file's lines and what the live
// page shows of it. The ring itself is filled by the live data block.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include "live/sample.h"

#include <cstdint>

namespace gasecu {

inline constexpr StatoRegistrazioneT RegistrazioneFerma = StatoRegistrazioneT::Ferma,
                                     RegistrazioneInCorso = StatoRegistrazioneT::InCorso,
                                     RegistrazioneInPausa = StatoRegistrazioneT::InPausa;

// Full path of the acquisition file; empty when none is chosen.
inline QString PercorsoRegistrazione;
// RVM edition: the samples buffered before a start are dropped.
inline bool EscludoPrecedenti = false;

// How the recording commands look in one state.
struct ComandiRegistrazione {
    struct Comando {
        bool visibile = true;
        bool abilitato = true;
        bool premuto = false;
        bool operator==(const Comando&) const = default;
    };
    Comando Inizio, Pausa, Fine;             // toolbar buttons
    Comando MenuInizio, MenuPausa, MenuFine; // items 0..2 of the recording menu
    bool Memorizza = true;                   // the store action (toolbar and file menu)
    bool operator==(const ComandiRegistrazione&) const = default;
};
// The commands of state 0, 1 or 2.
ComandiRegistrazione ComandiDiStato(StatoRegistrazioneT stato);

// What the recording shows; the live data page implements it while it is
// loaded (PortePagina<VistaRegistrazione>).
class VistaRegistrazione {
public:
    virtual ~VistaRegistrazione() = default;
    // The main window's caption with the recording state.
    virtual void mostroTitoloRegistrazione(const QString& titolo) = 0;
    virtual void mostroComandiRegistrazione(const ComandiRegistrazione& comandi) = 0;
    // The file label; in error the label is shown in red.
    virtual void mostroFileRegistrazione(const QString& testo, bool errore) = 0;
};

// Ring slots 0..IndiceRegistrazione appended to the acquisition file, the
// header lines first when the file is new; the ring is empty afterwards. Only
// while recording. A failed write leaves the file as it was before it, drops
// the batch (the ring keeps its bound), shows the label in red and tells the
// user once per recording.
void SalvoCampioniRegistrati();

// The toolbar's recording commands.
void InizioRegistrazione();
void PausaRegistrazione();
void FineRegistrazione();
// Ring emptied, state stopped, shown.
void FermoRegistrazione();
// Caption and commands for the state.
void VisualizzoStatoRegistrazione(StatoRegistrazioneT stato);
// Reads the chosen file from the settings ("MEMORIZZAZIONE"/"FileMemor") into
// PercorsoRegistrazione and shows it on the label.
void VisualizzoFileRegistrazione();
// The file forgotten: the setting emptied and the label shown empty.
bool DimenticoFileRegistrazione();
// The recording's reset (the start and the live page's load): counters, ring,
// state, option, no file until VisualizzoFileRegistrazione reads it.
void AzzeroStatoRegistrazione();

// The two header lines and one sample line, without their CR LF: fields
// joined by ";".
QStringList IntestazioneRegistrazione();
QString RigaCampione(int slot);

} // namespace gasecu
