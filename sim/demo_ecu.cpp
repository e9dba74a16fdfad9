#include "sim/demo_ecu.h"

#include "sim/sim_flash_read.h"
#include "sim/sim_installation.h"

#include <cmath>
#include <algorithm>
#include <fstream>
#include <system_error>

namespace gasecu::sim {

namespace {

void parola(Bytes& b, std::size_t pos, int v)
{
    b[pos] = std::uint8_t(v & 0xFF);
    b[pos + 1] = std::uint8_t((v >> 8) & 0xFF);
}

// The installation's axes: 17 rpm and 17 MAP break points, rising.
int PuntoGiri(int i) { return 500 + 375 * i; }
int PuntoMAP(int i) { return 200 + 50 * i; }

std::uint16_t tick(double ms) { return std::uint16_t(std::lround(ms * 1000 / 8)); }

// A fuel trim as OBD sends it: 128 is 0 %, one step 100/128 %.
std::uint8_t GrezzoCorrettore(double percento)
{
    return std::uint8_t(std::clamp(std::lround(128 + percento * 128 / 100), 0L, 255L));
}

// The installation's P1-TGAS sensor 1 as the fitter's save left it in the ECU
// and its map: the pressure element of the sample sensor database (its TAP
// table for the types that read that one) and the gas-temperature curve.
struct ElementoP1 {
    int saturazione, offsetC, amplificazione, offsetF;
};
ElementoP1 SensoreP1(const EcuModel& modello)
{
    const bool tap = modello.type == "QKA" || modello.type == "QKS" || modello.type == "QKN" || modello.type == "C31MY10";
    return tap ? ElementoP1{2500, 520, 1331, 96} : ElementoP1{2500, 512, 1280, 96};
}
// The installation's device and sensor words (records 163 and 164): both
// upstream lambda probes (bits 4 and 5); the MAP sensor (bit 1) and bit 4 of
// the water sensor's index.
constexpr std::uint8_t Dispositivi = 0x30, Sensori = 0x12;
int CurvaVT(int i) { return 250 + 280 * i; }
int CurvaSlope(int i) { return 380 - 12 * i; }
int CurvaVOffset(int i) { return 1280 - 35 * i; }

} // namespace

std::vector<std::uint16_t> MappaCampione(const EcuModel& modello)
{
    std::vector<std::uint16_t> m(std::size_t(MemoriaEcu::ParoleMappa), 0);
    auto r = [&m](int record, long v) { m[std::size_t(record - 1)] = std::uint16_t(v & 0xFFFF); };
    // Header: format words and the software code, two characters a word.
    r(1, 1);
    r(2, 2);
    for (std::size_t i = 0; i < 6; ++i) {
        const auto c = [&](std::size_t k) { return k < modello.software.size() ? std::uint8_t(modello.software[k]) : 0; };
        r(3 + int(i), (c(2 * i) << 8) | c(2 * i + 1));
    }
    // Installation: aspirated LPG, both upstream lambda probes, the MAP sensor,
    // 1600 cm3, four cylinders, P1 sensor 1 (block C5's words).
    r(161, 0);
    r(163, Dispositivi);
    r(164, Sensori);
    r(166, 1600);
    r(167, 4);
    r(169, 1);
    const ElementoP1 p1 = SensoreP1(modello);
    r(113, p1.offsetC);
    r(114, p1.amplificazione);
    r(115, p1.offsetF);
    r(251, p1.saturazione);
    for (int i = 0; i < 16; ++i) {
        r(17 + i, CurvaVT(i));
        r(33 + i, CurvaSlope(i));
        r(49 + i, CurvaVOffset(i));
    }
    // Open loop: every correction 100 %.
    r(191, 1024);
    for (int i = 0; i < 16; ++i)
        r(417 + i, 1024);
    for (int i = 0; i < 17; ++i) {
        r(3124 + i, PuntoGiri(i));
        r(3141 + i, PuntoMAP(i));
    }
    // The lambda-signal deformation maps' axes: the installation's.
    for (int i = 0; i < 17; ++i) {
        r(993 + i, PuntoGiri(i));
        r(1010 + i, PuntoMAP(i));
    }
    // VSR: strategy on, its axes and petrol shares (percent x 1.28), as block D3 and rows B5 70-73.
    r(3346, 400);
    r(3347, 1500);
    r(3348, 4500);
    r(3349, 20);
    r(3350, 0x81);
    for (int i = 0; i < 8; ++i)
        r(3351 + i, 1000 + 500 * i);
    r(3359, 64);
    for (int i = 0; i < 4; ++i)
        r(3360 + i, 200 + 200 * i);
    r(3364, tick(2));
    r(3365, 1200);
    for (int row = 0; row < 4; ++row)
        for (int c = 0; c < 8; ++c)
            r(3366 + 8 * row + c, 13 * row + 6 * c);
    return m;
}

void ImpostoBlocchiImpianto(MemoriaEcu& memoria, const EcuModel& modello)
{
    Bytes b4(68, 0);
    for (int i = 0; i < 17; ++i) {
        parola(b4, std::size_t(2 * i), PuntoGiri(i));
        parola(b4, std::size_t(34 + 2 * i), PuntoMAP(i));
    }
    memoria.impostoBlocco(0xB4, b4);
    // C5: aspirated LPG, RPM signal, both upstream lambda probes (the probe
    // blocks BA say the same), the MAP sensor, 1600 cm3, four cylinders, P1
    // sensor 1's element, OBD on the K-line (16, the type the car's OBD status
    // reports as set), P1 sensor 1, no flow meter, standard coils.
    Bytes c5(35, 0);
    c5[1] = 1;
    c5[2] = Dispositivi;
    c5[3] = Sensori;
    parola(c5, 5, 1600);
    c5[7] = 4;
    const ElementoP1 p1 = SensoreP1(modello);
    parola(c5, 8, p1.saturazione);
    parola(c5, 10, p1.offsetC);
    parola(c5, 12, p1.amplificazione);
    parola(c5, 14, p1.offsetF);
    c5[28] = 16;
    c5[29] = 1;
    memoria.impostoBlocco(0xC5, c5);
    // C6: the injector "Rail Horizon 2 ohm" of the sample sensor database.
    Bytes c6(44, 0);
    parola(c6, 0, 120);
    parola(c6, 2, 350);
    parola(c6, 24, 6500);
    parola(c6, 30, tick(2.5));
    parola(c6, 32, 1800);
    parola(c6, 36, tick(2.0));
    memoria.impostoBlocco(0xC6, c6);
    // The deformation maps' axes as the sample map holds them: B9 all 17 rpm
    // break points, B8 the first 16 of the MAP ones.
    Bytes b9(34, 0), b8(32, 0);
    for (int i = 0; i < 17; ++i)
        parola(b9, std::size_t(2 * i), PuntoGiri(i));
    for (int i = 0; i < 16; ++i)
        parola(b8, std::size_t(2 * i), PuntoMAP(i));
    memoria.impostoBlocco(0xB9, b9);
    memoria.impostoBlocco(0xB8, b8);
    // Both upstream probes fitted, voltage probes: minimum, maximum and the two thresholds (mV).
    for (int p = 0; p < 2; ++p) {
        Bytes ba{std::uint8_t(p), Dispositivi, 0, 0, 0};
        for (int v : {100, 800, 420, 480}) {
            ba.push_back(std::uint8_t(v & 0xFF));
            ba.push_back(std::uint8_t(v >> 8));
        }
        memoria.impostoBlocco(0xBA, std::uint8_t(p), ba);
    }
}

CentralinaDimostrativa::CentralinaDimostrativa(SimEcu& ecu, const EcuModel& modello, AvvioMotore avvio)
    : motore(avvio)
{
    memoria.installo(ecu);
    InstalloTransitori(ecu, memoria);
    InstalloVivoTransitori(ecu, transitori);
    ImpostoBlocchiImpianto(memoria, modello);
    vivo.installo(ecu);
    // The carburation page's mapping answers ahead of the engine while it runs.
    automappatura.liveSoloInMappatura = true;
    automappatura.blocchiPredefiniti();
    // CC and D0 carry copies of the installation's words: the same installation
    for (const auto& [lid, pos] : {std::pair{std::uint8_t(0xCC), std::size_t(1)}, {std::uint8_t(0xD0), std::size_t(16)}}) {
        Bytes b = *memoria.blocco(lid);
        b.at(pos) = Dispositivi;
        b.at(pos + 1) = Sensori;
        memoria.impostoBlocco(lid, b);
    }
    automappatura.installo(ecu);
    giri.installo(ecu, memoria);
    PreparoAutoCampione(car);
    car.installo(ecu);
    // Parameter writes the programming services do not handle go to the block
    // store, so the tuning pages' writes are kept and read back.
    flash = InstallFlash(ecu, modello.type, [this](SimEcu&, const Bytes& req) { return memoria.scrittura(req); });
    InstallFlashMapRead(ecu, flash, memoria);
    const std::vector<std::uint16_t> campione = MappaCampione(modello);
    for (std::size_t i = 0; i < campione.size(); ++i) {
        const std::uint32_t a = MemoriaEcu::BaseMappa + 2 * std::uint32_t(i);
        flash->flash[a] = std::uint8_t(campione[i] >> 8); // high byte first, as a programmed map
        flash->flash[a + 1] = std::uint8_t(campione[i] & 0xFF);
    }
    memoria.mappa = campione;
    // Three sample fault codes, with their context, for the fault-code page.
    guasti.set({
        {0x0123, 0x24, Bytes{0x10, 0x20, 0, 0, 0x45, 0x3C, 0x50, 0x64, 0x07}},
        {0x1700, 0x04, Bytes{0x05, 0x10, 0, 0, 0xFF, 0x01, 0x02, 0x03, 0x01}},
        {0xC100, 0x60, Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0}},
    });
    guasti.install(ecu);
    attuatori.installo(ecu);
    ImpostoBlocchiCommutazione(memoria);
    ImpostoBlocchiVSR(memoria, deformazione);
    deformazione.installo(ecu, &memoria);

    // The status block, for the families that ask A7 and those that ask CE.
    for (const std::uint8_t lid : {std::uint8_t(0xA7), std::uint8_t(0xCE)})
        ecu.setService(0x21, lid, [this, lid](SimEcu& e, const Bytes&) -> std::optional<Bytes> {
            if (!e.awake)
                return std::nullopt;
            return bloccoStato(lid == 0xCE);
        });

    // Ahead of everything: the engine moves to the request's time, every block's
    // state is taken from it, and the fuel commands reach it.
    SimEcu::Service prima = ecu.primaDeiServizi;
    ecu.primaDeiServizi = [this, prima](SimEcu& e, const Bytes& r) -> std::optional<Bytes> {
        if (e.awake && r.size() == 3 && r[0] == 0x3B && r[1] == 0xCE) {
            // 00 petrol, 01 gas; 80 and 81 the same with the idle held for a calibration.
            if (r[2] == 0x00 || r[2] == 0x01 || r[2] == 0x80 || r[2] == 0x81) {
                motore.commutatore((r[2] & 1) != 0);
                motore.tengoMinimo((r[2] & 0x80) != 0);
            }
        }
        aggiorno(e);
        return prima ? prima(e, r) : std::nullopt;
    };
    aggiorno(ecu);
}

Bytes CentralinaDimostrativa::bloccoStato(bool my) const
{
    const auto b = [](int v) { return std::uint8_t(v & 0xFF); };
    const int alim = motore.statoAlimentazione();
    if (my)
        return Bytes{0x61, 0xCE, b(motore.statoMotore()), b(motore.statoCommutatore()), b(alim), b(motore.iniettoriGas())};
    return Bytes{0x61,
                 0xA7,
                 b(motore.statoMotore()),
                 b(motore.statoCommutatore()),
                 b(alim),
                 1,
                 b(alim),
                 b(motore.iniettoriGas()),
                 motore.errori};
}

void CentralinaDimostrativa::aggiorno(SimEcu& ecu)
{
    motore.muovo(double(ecu.requestMicros) / 1e6);
    motore.errori = ecu.faultCount;
    const ModelloMotore& m = motore;
    const int alim = m.statoAlimentazione(), com = m.statoCommutatore();
    const int lambda1 = int(std::lround(m.lambda1)), lambda2 = int(std::lround(m.lambda2));

    StatoMotore& s = vivo.stato;
    s.giri = m.giri;
    s.map = m.map;
    s.p1 = m.p1;
    s.tempAcqua = m.tempAcqua;
    s.tempGas = m.tempGas;
    s.tempoBenzina = m.tempoBenzina;
    s.tempoGas = m.tempoGas;
    s.lambda1 = lambda1;
    s.lambda2 = lambda2;
    s.pressioneBenzina = int(std::lround(m.pressioneBenzina));
    s.vbatt = int(std::lround(m.vbatt * 1000));
    s.statoCommutatore = com;
    s.statoAlimentazione = alim;
    s.errori = m.errori;
    s.barometrica = int(std::lround(m.barometrica));
    s.statoIniettori = m.iniettoriGas();
    s.mapMassima = std::max(s.mapMassima, m.map);
    s.tempoBenzinaMassimo = std::max(s.tempoBenzinaMassimo, m.tempoBenzina);
    s.qb = m.tempoBenzina;
    // QB of A8: the gas time the ECU's model gives for the petrol time.
    s.qbFine = m.gira() ? automappatura.guadagno() * m.tempoBenzina + automappatura.offset() : 0;
    // The petrol ECU's fuel trims, as the car's OBD line gives them: A8 carries
    // OBD channels 4, 3, 6 and 5 (PIDs 07, 06, 09, 08); the car has no bank 2.
    const std::uint8_t breve = GrezzoCorrettore(m.correttoreBreve), lungo = GrezzoCorrettore(m.correttoreLungo);
    car.valori[0x06] = Bytes{breve};
    car.valori[0x07] = Bytes{lungo};
    for (std::uint8_t* c : {s.correttori, automappatura.correttori}) {
        c[0] = lungo;
        c[1] = breve;
        c[2] = c[3] = 128;
    }

    StatoGiri& g = giri.stato;
    g.giri = int(std::lround(m.giri));
    g.cilindri = m.cilindri;
    // Impulses over 30 injections: one injection a cycle, or one a revolution
    // when the injection is revolution-timed (bit 3 of the block C8's first byte).
    const Bytes* c8 = memoria.blocco(0xC8);
    const bool semi = c8 && !c8->empty() && ((*c8)[0] & 0x08) != 0;
    g.impulsi = m.giri > 0 ? m.impulsiPerCiclo * 30 / (semi ? 2 : 1) : 0xFFFF;
    for (int i = 0; i < 8; ++i)
        g.tempi[std::size_t(i)] = i < m.cilindri ? tick(m.suGas() ? m.tempoGas : m.tempoBenzina) : 0;
    // Block C7 carries the two sensors' electrical readings, as the points of
    // blocks D9 and DA have them: the MAP sensor gives 100 at 350 mbar and 900
    // at 1000 mbar; the petrol-pressure sensor reads the rail's absolute
    // pressure, 100 at 3000 mbar and 900 at 4500 mbar. The regulator holds the
    // rail above the manifold, or above the air once the engine is off.
    g.map = int(std::lround(std::clamp(100 + (m.map - 350) * 800 / 650, 0.0, 1023.0)));
    const double rotaia = m.pressioneBenzina + (m.gira() ? m.map : m.barometrica);
    g.pressioneBenzina = int(std::lround(std::clamp(100 + (rotaia - 3000) * 800 / 1500, 0.0, 1023.0)));
    g.statoAlimentazione = m.gira() ? 1 : 0;
    g.statoCommutatore = com;

    transitori.giri = g.giri;
    transitori.map = int(std::lround(m.map));
    transitori.lambda1 = lambda1;
    transitori.lambda2 = lambda2;
    transitori.pressBenzina = s.pressioneBenzina;
    transitori.cilindri = m.cilindri;
    transitori.modular = m.iniettoriGas();
    transitori.statoAlim = alim;
    transitori.statoCom = com;
    transitori.acqua = GrezzoTemperatura(m.tempAcqua);
    transitori.tonB = tick(m.tempoBenzina);
    transitori.tonG = tick(m.tempoGas);
    transitori.baro = s.barometrica;
    transitori.p1 = int(std::lround(m.p1));
    transitori.errori = m.errori;

    deformazione.giri = g.giri;
    deformazione.map = int(std::lround(m.map));
    // the working cell the engine is in: the speed's interval, the nearest pressure point
    deformazione.ix = std::clamp((g.giri - PuntoGiri(0)) / (PuntoGiri(1) - PuntoGiri(0)), 0, 15);
    deformazione.iy = std::clamp(int(std::lround((m.map - PuntoMAP(0)) / (PuntoMAP(1) - PuntoMAP(0)))), 0, 15);
    deformazione.ingresso[0] = lambda1;
    deformazione.ingresso[1] = lambda2;
    deformazione.uscita[0] = lambda1;
    deformazione.uscita[1] = lambda2;
    deformazione.diagnosi = m.errori;
    deformazione.ton = tick(m.tempoBenzina);
    deformazione.statoAlim = alim;
    deformazione.statoCom = com;
    deformazione.seguoMotoreVSR({.giri = g.giri,
                                 .map = int(std::lround(m.map)),
                                 .errori = m.errori,
                                 .statoCom = com,
                                 .statoAlim = alim,
                                 .cilindri = m.cilindri,
                                 .iniettori = m.iniettoriGas(),
                                 .tonBenzina = tick(m.tempoBenzina),
                                 .tonGas = tick(m.tempoGas),
                                 .lambda1 = lambda1,
                                 .lambda2 = lambda2,
                                 .pressioneBenzina = s.pressioneBenzina});

    // The mapping's engine: the same speed, pressures and temperatures; its own
    // petrol time, which the mapping's gas model follows.
    automappatura.giri = m.giri;
    automappatura.map = m.map;
    automappatura.barometrica = m.barometrica;
    automappatura.acqua = m.tempAcqua;
    automappatura.tempGas = m.tempGas;
    // Its fuel state is the engine's: a stop ends a calibration.
    automappatura.statoAlimentazione = alim;

    // The installation page's block: the ECU locks the installation while it runs on gas.
    StatoImpianto.statoMotore = m.statoMotore();
    StatoImpianto.blocco = m.suGas() ? 1 : 0;

    // The car's own OBD values: speed, coolant, manifold pressure.
    const int rpm4 = int(std::lround(m.giri * 4));
    car.valori[0x0C] = Bytes{std::uint8_t(rpm4 >> 8), std::uint8_t(rpm4 & 0xFF)};
    car.valori[0x05] = Bytes{std::uint8_t(std::clamp(int(std::lround(m.tempAcqua)) + 40, 0, 255))};
    car.valori[0x0B] = Bytes{std::uint8_t(std::clamp(int(std::lround(m.map / 10)), 0, 255))};
}

Bytes CentralinaDimostrativa::immagineFlash() const
{
    Bytes b(FineFlash - InizioFlash, 0xFF);
    for (const auto& [a, v] : flash->flash)
        if (a >= InizioFlash && a < FineFlash)
            b[a - InizioFlash] = v;
    return b;
}

bool CentralinaDimostrativa::scrivoImmagineFlash(const std::filesystem::path& file, std::string* errore) const
{
    const Bytes b = immagineFlash();
    std::filesystem::path temp = file;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
        out.flush();
        if (!out) {
            if (errore)
                *errore = "cannot write " + temp.string();
            std::error_code ec;
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        if (errore)
            *errore = "cannot rename " + temp.string() + ": " + ec.message();
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

} // namespace gasecu::sim
