#pragma once
// What the parameter decoders and the write acknowledgements ask of the pages
// they serve and of the live decoding. Each is a port the asker owns: a page
// implements the ones it needs, src/app installs a loaded page under them
// (PortePagina<...>), and an unloaded page is not there, so its call is skipped.
#include "params/codec.h"
#include "platform/serial_port.h"
#include "shell/pages.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace gasecu {

// How a page's edits reach the ECU: each as its field is left, or all on the
// page's way out (until then they are held in the parameter image alone).
enum class ScritturaModifiche { AlCampo, AllUscita };

// Every page that reads or writes parameter blocks.
class PortaParametri {
public:
    virtual ~PortaParametri() = default;
    virtual ScritturaModifiche scritturaModifiche() const { return ScritturaModifiche::AlCampo; }
    // The form enabled or disabled while its requests are in flight.
    virtual void abilito(bool abilitata) = 0;
    // A block the page shows has been stored in the parameter image (by local
    // id: the status block A7/CE while the page is open, C5 for the fault-code
    // and installation pages, C8 for the RPM-signal page whether open or not).
    virtual void bloccoMemorizzato(std::uint8_t idLocale) = 0;
    // The page's read list has ended and the page is enabled: it shows the
    // records (VisualizzoParametri) and gives its own controls back.
    virtual void lettureFinite() = 0;
    // The page's write of this request code has been acknowledged and its queue
    // has ended: what follows on the page (a calibration step, frames back, its end).
    virtual void scritturaFinita(int codiceRichiesta) = 0;
};

// The message fields of the programming pages (map read, programming, save, erase).
enum class CampoPagina { Segnalazione, Segnalazione1 };
class PortaProgrammazione {
public:
    virtual ~PortaProgrammazione() = default;
    // A text of section SEGNALAZIONI by its key ("" empties the field).
    virtual void segnalazione(CampoPagina campo, const QString& chiave) = 0;
    virtual void progresso(int valore, int massimo) = 0;
    // The map image is complete (the page converts or moves on).
    virtual void mappaLetta() = 0;
};

// The RPM-signal page's three lists.
enum class ListaGiri { PercWinDP, PercWinTON, PercSafTON };
class PortaGiri {
public:
    virtual ~PortaGiri() = default;
    virtual QStringList voci(ListaGiri lista) const = 0;
    virtual void selezionoVoce(ListaGiri lista, int indice) = 0;
};

// The live data of the deformation page's operating point (block A5).
struct DatiDeformazione {
    QString giri, map, ix, iy;        // in the channels' formats
    double ingresso[2] = {0, 0};      // lambda in/out of both probes; 99999 when not carried
    double uscita[2] = {0, 0};
    std::optional<double> tempoIniezione; // ms
    std::optional<int> statoRicCiclo;
};
class PortaDeformazione {
public:
    virtual ~PortaDeformazione() = default;
    // The flag of the shown probe's bank changed.
    virtual void flagBanco(int flag) = 0;
    virtual void datiPuntoLavoro(const DatiDeformazione& dati) = 0;
    virtual void evidenzioCella(int colonna, int riga) = 0;
    // grafico 0 Grafico, 1 Grafico1; a y of 1.79e308 hides the point.
    virtual void puntoGrafico(int grafico, int profilo, double x, double y) = 0;
};

// The changeover state shown by the changeover and deformation pages.
class PortaStatoCommutatore {
public:
    virtual ~PortaStatoCommutatore() = default;
    virtual void visualizzoStatoCommutatore() = 0;
};

// The actuator test page.
class PortaTestAttuatori {
public:
    virtual ~PortaTestAttuatori() = default;
    virtual void mostroCilindro(int i, bool acceso, bool c31) = 0;
    virtual void mostroIniettori(int numero, bool c31) = 0;
    virtual void mostroImmagineCommutatore(int immagine) = 0;
    // Every injector on: the injector lock cleared and its controls disabled.
    virtual void iniettoriAccesi(bool tutti) = 0;
    // The actuator boxes are enabled (a changeover command may be sent).
    virtual bool attuatoriAttivi() const = 0;
    virtual std::pair<int, int> limitiRitardo() const = 0;
    virtual void mostroRitardo(int ritardo) = 0;
};

// The live channels of the current sample (owned by the live decoding).
class PortaCanaliVivi {
public:
    virtual ~PortaCanaliVivi() = default;
    virtual int larghezzaCanale(int canale) const = 0;
    virtual QString formatoCanale(int canale) const = 0;
    virtual params::Codec codecCanale(int canale) const = 0;
    virtual std::optional<QString> valoreCanale(int canale, int campione) const = 0;
    // False when the channel is not requested.
    virtual bool scrivoValoreCanale(int canale, const QString& testo, int campione) = 0;
    virtual bool controlloCambioStato() const = 0;
    // Status words 0..6 of the current sample (999: not carried) and of the previous one.
    virtual void scrivoParoleStato(const int* parole7) = 0;
    virtual int parolaStatoPrecedente(int i) const = 0;
    virtual void azzeroStatoMotorePrecedente() = 0;
};


} // namespace gasecu
