#pragma once
// What the live decoders write into, implemented by the pages that show live
// values while they are loaded; nothing is installed otherwise.
#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

namespace gasecu {

// Colours as the pages take them: red + 256 * green + 65536 * blue.
namespace colore {
inline constexpr std::uint32_t Nero = 0x000000, Bianco = 0xFFFFFF, Rosso = 0x0000FF, Verde = 0x00FF00,
                               Blu = 0xFF0000, Giallo = 0x00FFFF;
}

struct Colori {
    std::uint32_t sfondo = colore::Bianco;
    std::uint32_t testo = colore::Nero;
    bool operator==(const Colori&) const = default;
};

using PuntiGrafico = std::vector<std::pair<double, double>>; // (time s, value)

// The live data page with its two dialogs.
class VistaPaginaVivo {
public:
    virtual ~VistaPaginaVivo() = default;
    // The alpha-ratio box.
    virtual void mostroAlpha(const QString& /*testo*/, Colori /*colori*/) {}
    // Channel of chart trace 0..9: -1 none, 0..52 live, 100..153 OBD.
    virtual int canaleTraccia(int /*traccia*/) const { return -1; }
    virtual bool graficoBloccato() const { return false; }
    // The time scale of the chart.
    virtual std::pair<double, double> scalaTempo() const { return {0, 30}; }
    virtual void impostoScalaTempo(double /*minimo*/, double /*massimo*/) {}
    // Appends points to chart profile 1..10.
    virtual void aggiungoPunti(int /*profilo*/, const PuntiGrafico& /*punti*/) {}
    virtual void ridisegno() {}
    // Writes ring slots 0..IndiceRegistrazione to the acquisition file.
    virtual void salvoCampioniRegistrati() {}
};

// The lambda probe page.
class VistaSondaLambda {
public:
    virtual ~VistaSondaLambda() = default;
    virtual void mostroDato(int /*etichetta*/, const QString& /*testo*/) {}
    // The probe under test: 0 the first, 1 the second.
    virtual int sondaInTaratura() const { return 0; }
    // One step of the running probe test (modes 4 and 5); the value it charts.
    virtual double verificoSonda(int /*modo*/) { return 0; }
    virtual std::pair<double, double> scalaTempo() const { return {0, 25}; }
    virtual void impostoScalaTempo(double /*minimo*/, double /*massimo*/) {}
    virtual void aggiungoPunto(double /*tempo*/, double /*valore*/) {}
    virtual void ridisegno() {}
};

// The OBD values the live blocks read (the OBD relay's channel table).
class SorgenteOBD {
public:
    virtual ~SorgenteOBD() = default;
    // Value text of OBD channel 0..53.
    virtual QString valore(int /*canale*/) const { return {}; }
    virtual QString formato(int /*canale*/) const { return QStringLiteral("#0"); }
    // Name and unit of OBD channel 0..53 as the language file gives them (the
    // recording's header lines).
    virtual QString nome(int /*canale*/) const { return {}; }
    virtual QString unita(int /*canale*/) const { return {}; }
    // Bits 0..3: OBD channels 3..6 (the fuel trims) are relayed by the ECU.
    virtual int correttoriRichiesti() const { return 0; }
};

// A page's changeover picture and a readout with colours.
class VistaCommutatore {
public:
    virtual ~VistaCommutatore() = default;
    virtual void mostroImmagine(int /*indice 0..7*/) {}
};

// Installs the view while the page is loaded; nullptr removes it.
void ImpostoVistaPaginaVivo(VistaPaginaVivo* vista);
void ImpostoVistaSondaLambda(VistaSondaLambda* vista);
void ImpostoSorgenteOBD(SorgenteOBD* sorgente);
VistaPaginaVivo* VistaVivo();
VistaSondaLambda* VistaLambda();
const SorgenteOBD& OBD();
bool SorgenteOBDInstallata();

} // namespace gasecu
