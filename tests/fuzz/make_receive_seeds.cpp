// Writes the seed corpus of fuzz_receive: the simulated ECU's own reply
// frames to the requests the program sends, each after the line's echo of
// the request and under a state header (see fuzz_receive.cpp) with the request
// codes whose handling differs; negative responses and the replies the ECU
// gives only deep in a procedure are built as the ECU frames them. From the
// build folder:
//   bin/make_receive_seeds ../tests/fuzz/corpus/fuzz_receive
#include "receive_pages.h"
#include "link_services/negative_responses.h"
#include "shell/pages.h"
#include "sim/ecu_models.h"
#include "sim/map_memory_program.h"
#include "sim/sim_actuators.h"
#include "sim/sim_carburation.h"
#include "sim/sim_deformation.h"
#include "sim/sim_ecu.h"
#include "sim/sim_faults.h"
#include "sim/sim_flash.h"
#include "sim/sim_flash_read.h"
#include "sim/sim_live.h"
#include "sim/sim_obd.h"
#include "sim/sim_rpm.h"
#include "sim/sim_transients.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

using namespace gasecu;
using namespace gasecu::fuzz;
using namespace gasecu::sim;

namespace {

constexpr std::uint8_t Ecu = 0x91, Tester = 0xF1;
// Header flags (byte 3): link phase + 1 in bits 0-1, then one bit each.
constexpr std::uint8_t Rapida = 2, CinqueBaud = 1, IdentAttesa = 4, Attivo = 8, Invio = 16, IdentCompleta = 32,
                       SessioneAttesa = 64, IdentRicevuta = 128;
constexpr std::uint8_t Lavoro = Rapida | Attivo | Invio | IdentCompleta;

Bytes Trama(std::uint8_t a, std::uint8_t b, const Bytes& dati)
{
    Bytes t{std::uint8_t(0x80 | dati.size()), a, b};
    t.insert(t.end(), dati.begin(), dati.end());
    std::uint8_t s = 0;
    for (std::uint8_t x : t)
        s = std::uint8_t(s + x);
    t.push_back(s);
    return t;
}

// The simulated ECU as gasecu-sim serves it, asked one request at a time.
class Centralina {
public:
    explicit Centralina(const std::string& modello) : ecu_(CreateEcuModel(modello))
    {
        ecu_->requireWakeup = false;
        ecu_->setSender([this](const Bytes& b, int, double) { uscita_.insert(uscita_.end(), b.begin(), b.end()); });
        ecu_->setScheduler([](double, std::function<void()> fn) { fn(); });
        MemoriaEcu& memoria = InstalloMemoriaProgramma(*ecu_);
        InstalloTransitori(*ecu_, memoria);
        motore_.installo(*ecu_);
        giri_.installo(*ecu_, memoria);
        PreparoAutoCampione(auto_);
        auto_.installo(*ecu_);
        const auto flash = InstallFlash(*ecu_, modello,
                                        [&memoria](SimEcu&, const Bytes& req) { return memoria.scrittura(req); });
        InstallFlashMapRead(*ecu_, flash, memoria);
        guasti_.set({
            {0x0123, 0x24, Bytes{0x10, 0x20, 0, 0, 0x45, 0x3C, 0x50, 0x64, 0x07}},
            {0x1700, 0x04, Bytes{0x05, 0x10, 0, 0, 0xFF, 0x01, 0x02, 0x03, 0x01}},
            {0xC100, 0x60, Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0}},
        });
        guasti_.install(*ecu_);
        attuatori_.installo(*ecu_);
        ImpostoBlocchiCommutazione(memoria);
        ImpostoBlocchiVSR(memoria, vivo_);
        vivo_.installo(*ecu_, &memoria);
        chiedo({0x81});
    }
    // The reply frames to a request (nothing for silence).
    Bytes chiedo(const Bytes& richiesta)
    {
        uscita_.clear();
        for (std::uint8_t b : Trama(Ecu, Tester, richiesta))
            ecu_->onByte(b, 10400, tempo_ += 1000);
        tempo_ += 100'000;
        return uscita_;
    }

private:
    std::unique_ptr<SimEcu> ecu_;
    Bytes uscita_;
    std::int64_t tempo_ = 1'000'000;
    MotoreSimulato motore_;
    SensoriGiri giri_;
    AutoOBD auto_;
    FaultStore guasti_;
    AttuatoriSimulati attuatori_;
    VivoDeformazione vivo_;
};

struct Scrittore {
    std::filesystem::path cartella;
    int scritti = 0;
    // Header, the echo of the request, then what the ECU answered.
    // stato, when given, is header byte 5 (the program state around the link);
    // caricata, when given, header byte 6 (the page loaded).
    void seme(const std::string& nome, int codice, int pagina, std::uint8_t flag, std::uint8_t extra,
              const Bytes& richiesta, const Bytes& risposta, int stato = -1, int caricata = -1)
    {
        if (risposta.empty())
            return;
        Bytes b{std::uint8_t(codice & 0xFF), std::uint8_t((codice >> 8) & 0xFF), std::uint8_t(pagina), flag, extra};
        if (caricata >= 0 && stato < 0)
            stato = 0;
        if (stato >= 0) {
            b[4] |= 0x80;
            b.push_back(std::uint8_t(stato | (caricata >= 0 ? 0x20 : 0)));
        }
        if (caricata >= 0)
            b.push_back(std::uint8_t(caricata));
        const Bytes eco = Trama(Ecu, Tester, richiesta);
        b.insert(b.end(), eco.begin(), eco.end());
        b.insert(b.end(), risposta.begin(), risposta.end());
        std::ofstream(cartella / nome, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
        ++scritti;
    }
};

// Frames that arrive one to a receive event: each is padded to the end of
// the target's piece of the line (the first piece already holds gia bytes).
Bytes UnaPerEvento(const std::vector<Bytes>& trame, std::size_t gia)
{
    Bytes linea;
    for (const Bytes& t : trame) {
        if (!linea.empty())
            linea.resize(((linea.size() + gia + PezzoRicezione - 1) / PezzoRicezione) * PezzoRicezione - gia, 0x00);
        linea.insert(linea.end(), t.begin(), t.end());
    }
    return linea;
}

std::string Hex(int v)
{
    char t[8];
    std::snprintf(t, sizeof t, "%02X", v & 0xFF);
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_receive_seeds FOLDER\n");
        return 2;
    }
    Scrittore s{argv[1]};
    std::filesystem::create_directories(s.cartella);
    Centralina ecu("QKS");

    // The link: start, tester present, identification (fast and 5-baud), session.
    s.seme("start_communication", -1, 0, Rapida, 0, {0x81}, Trama(Tester, Ecu, {0xC1, 0xEF, 0x8F}));
    s.seme("stop_communication", -1, 0, Rapida, 0, {0x82}, Trama(Tester, Ecu, {0xC2}));
    s.seme("tester_present_identification_due", 1, 0, Rapida | IdentAttesa | Invio, 0, {0x3E}, ecu.chiedo({0x3E}));
    s.seme("tester_present_polling", -1, 0, Lavoro, 0, {0x3E}, ecu.chiedo({0x3E}));
    s.seme("tester_present_session_awaited", -1, 0, Lavoro | SessioneAttesa | IdentRicevuta, 0, {0x3E}, ecu.chiedo({0x3E}));
    const Bytes ident = ecu.chiedo({0x1A, 0x80});
    s.seme("identification", 1, 0, Rapida, 0, {0x1A, 0x80}, ident);
    s.seme("identification_5_baud", 1, 0, CinqueBaud, 0, {0x1A, 0x80}, ident);
    s.seme("identification_again", 1, 0, Lavoro | IdentRicevuta, 0x10, {0x1A, 0x80}, ident);
    s.seme("extended_identification", 1, 0, Rapida, 0, {0x1A, 0x81}, ecu.chiedo({0x1A, 0x81}));
    for (const std::string m : {"C31MY07", "QKA", "DJX"}) {
        Centralina altra(m);
        s.seme("identification_" + m, 1, 0, Rapida, 0, {0x1A, 0x80}, altra.chiedo({0x1A, 0x80}));
        s.seme("extended_identification_" + m, 1, 0, Rapida, 0, {0x1A, 0x81}, altra.chiedo({0x1A, 0x81}));
    }
    for (int c : {-1, 1, 9999})
        s.seme("session_" + std::to_string(c), c, 0, Rapida | Attivo | SessioneAttesa, 0, {0x10, 0x86}, ecu.chiedo({0x10, 0x86}));

    // Every block the ECU answers, read and written back as it came.
    for (int lid = 0; lid < 0x100; ++lid) {
        const Bytes r = ecu.chiedo({0x21, std::uint8_t(lid)});
        if (r.size() < 6 || r[3] != 0x61)
            continue;
        for (int c : {-1, 1})
            s.seme("block_" + Hex(lid) + "_" + std::to_string(c), c, 0, Lavoro, 0, {0x21, std::uint8_t(lid)}, r);
    }
    // Write acknowledgements of each block under the pages and request codes
    // it is handled for (the ECU's own acknowledgement where it gives one).
    struct Ack {
        std::vector<int> lid;
        std::vector<Pagina> pagine;
        std::vector<int> codici;
    };
    using P = Pagina;
    const Ack acks[] = {
        {{0x9B, 0x9C}, {P::VisInf}, {1200}},
        {{0x9D}, {P::PagVSR}, {}},
        {{0xB4, 0xC5, 0xC6}, {P::T_Impianto}, {421}},
        {{0xB5}, {P::Deformazione, P::PagVSR, P::TranRil}, {235, 237, 301, 302, 351, 352}},
        {{0xBA}, {P::Deformazione, P::T_Lambda}, {236, 237, 251, 252}},
        {{0xC0}, {P::ModiLight, P::T_TPS}, {280, 282, 295, 297}},
        {{0xC3}, {}, {401, 402}},
        {{0xC8}, {}, {522, 523, 524, 525}},
        {{0xC9}, {}, {301, 302}},
        {{0xCC}, {P::T_Impianto, P::T_TPS}, {292, 294, 299, 421}},
        {{0xCD}, {P::ModiLight, P::T_TPS, P::TestAttuatori}, {285, 287, 295, 297, 501, 502}},
        {{0xCE, 0xB6, 0xB7, 0x98, 0x99}, {}, {}},
        {{0xD0}, {P::ModiLight, P::T_TPS}, {281, 282, 284, 289, 292, 294, 297, 299}},
        {{0xD1, 0xD2, 0xD7, 0xD8}, {P::TranRil}, {301, 302}},
        {{0xD3}, {P::Commutazione, P::PagVSR}, {351, 352, 401, 402}},
        {{0xD9}, {P::T_MAP}, {551}},
        {{0xDA}, {P::T_PressBenz}, {751}},
        {{0xDB}, {P::T_Impianto, P::TranRil}, {301, 302, 421}},
        {{0xDC}, {P::T_TPS}, {295, 296}},
    };
    for (const Ack& a : acks)
        for (int lid : a.lid) {
            const Bytes letto = ecu.chiedo({0x21, std::uint8_t(lid)});
            Bytes scrittura{0x3B, std::uint8_t(lid)};
            if (letto.size() >= 6 && letto[3] == 0x61)
                scrittura.insert(scrittura.end(), letto.begin() + 5, letto.end() - 1);
            Bytes ack = ecu.chiedo(scrittura);
            if (ack.size() < 5 || ack[3] != 0x7B)
                ack = Trama(Tester, Ecu, {0x7B, std::uint8_t(lid)});
            const std::vector<int> codici = a.codici.empty() ? std::vector<int>{-1} : a.codici;
            const std::vector<int> pagine = a.pagine.empty() ? std::vector<int>{0} : [&] {
                std::vector<int> v;
                for (Pagina p : a.pagine)
                    v.push_back(CodiceDi(p));
                return v;
            }();
            for (int pagina : pagine)
                for (int c : codici)
                    s.seme("ack_" + Hex(lid) + "_" + std::to_string(pagina) + "_" + std::to_string(c), c, pagina, Lavoro,
                           0, scrittura, ack);
            // the block as read while its page is loaded, which decodes it
            for (Pagina p : a.pagine)
                if (IndicePagina(p) != 0xFF && letto.size() >= 6 && letto[3] == 0x61)
                    for (int c : {-1, codici.front()})
                        s.seme("block_" + Hex(lid) + "_loaded_" + std::to_string(CodiceDi(p)) + "_" + std::to_string(c), c,
                               CodiceDi(p), Lavoro, 0, {0x21, std::uint8_t(lid)}, letto, 0, IndicePagina(p));
        }
    // The OBD relay's blocks under the pages that show them.
    for (int lid : {0xDC, 0xDE, 0xDF, 0xE0}) {
        const Bytes r = ecu.chiedo({0x21, std::uint8_t(lid)});
        for (Pagina p : {Pagina::VisualDati, Pagina::Memorf, Pagina::ImpReg, Pagina::TranRil, Pagina::T_TPS,
                         Pagina::T_ParOBD, Pagina::ModiLight})
            s.seme("block_" + Hex(lid) + "_page_" + std::to_string(CodiceDi(p)), -1, CodiceDi(p), Lavoro, 0,
                   {0x21, std::uint8_t(lid)}, r);
    }
    // The same blocks and their write acknowledgements under the OBD steps'
    // own request codes, with the page that asks for them loaded or not.
    {
        const std::pair<Pagina, std::vector<int>> passi[] = {
            {Pagina::ModiLight, {280}}, {Pagina::T_TPS, {298}}, {Pagina::VisInf, {1201, 1202, 1203}},
            {Pagina::VisualDati, {1305, 1306, 1310, 1320}}, {Pagina::T_ParOBD, {1400, 1401, 1405, 1410}}};
        std::vector<std::pair<std::string, Bytes>> risposte;
        for (int lid : {0xDC, 0xDE, 0xDF, 0xE0}) {
            risposte.emplace_back("block_" + Hex(lid), ecu.chiedo({0x21, std::uint8_t(lid)}));
            risposte.emplace_back("ack_" + Hex(lid), Trama(Tester, Ecu, {0x7B, std::uint8_t(lid)}));
        }
        for (const auto& [p, codici] : passi)
            for (int c : codici)
                for (const auto& [nome, r] : risposte)
                    for (bool caricata : {false, true})
                        s.seme("obd_" + nome + "_" + std::to_string(c) + (caricata ? "_loaded" : ""), c, CodiceDi(p),
                               Lavoro, 0, {std::uint8_t(r.size() > 3 ? r[3] - 0x40 : 0x21)}, r, 0,
                               caricata ? IndicePagina(p) : -1);
    }
    // The live blocks under each page code that shows them, with that page
    // loaded where it is one the target loads.
    for (const auto& [lid, codici] : std::vector<std::pair<int, std::vector<int>>>{
             {0x20, {1, 6, 16}}, {0x37, {3}}, {0xA1, {1, 6, 16, 14}}, {0xA3, {2}}, {0xA4, {13}}, {0xA6, {10}},
             {0xA8, {15, 19}}, {0xA9, {15, 19}}, {0xC7, {11, 12}}}) {
        const Bytes r = ecu.chiedo({0x21, std::uint8_t(lid)});
        for (int codice : codici) {
            int caricata = -1;
            for (Pagina p : PagineCaricate)
                if (CodiceDi(p) == codice)
                    caricata = IndicePagina(p);
            for (int c : {-1, 1})
                s.seme("live_block_" + Hex(lid) + "_page_" + std::to_string(codice) + "_" + std::to_string(c), c, codice,
                       Lavoro, 0, {0x21, std::uint8_t(lid)}, r, 0, caricata);
        }
    }
    // The blocks read by record group or by probe.
    for (const auto& [lid, sotto] : std::vector<std::pair<int, int>>{{0xB5, 0x00}, {0xB5, 0x10}, {0xB5, 0x40}, {0xB5, 0x60}, {0xB5, 0x70}, {0xBA, 0}, {0xBA, 1}}) {
        const Bytes richiesta{0x21, std::uint8_t(lid), std::uint8_t(sotto)};
        s.seme("block_" + Hex(lid) + "_" + Hex(sotto), 1, 0, Lavoro, 0, richiesta, ecu.chiedo(richiesta));
    }
    // SecurityAccess: the seed under every code that answers it with a key,
    // the key's acceptance under every code that goes on from there.
    // (outside a programming session the ECU stays silent: the seed is framed here)
    Bytes seme = ecu.chiedo({0x27, 0x01});
    if (seme.empty())
        seme = Trama(Tester, Ecu, {0x67, 0x01, 0x12, 0x34, 0x56, 0x78});
    for (int c : {100, 160, 600, 800, 900, 1500})
        s.seme("security_seed_" + std::to_string(c), c, 0, Lavoro, 0x30, {0x27, 0x01}, seme);
    for (int c : {101, 161, 601, 801, 901, 1501})
        s.seme("security_key_accepted_" + std::to_string(c), c, 0, Lavoro, 0, {0x27, 0x02, 1, 2, 3, 4},
               Trama(Tester, Ecu, {0x67, 0x02, 0x34}));
    // ECU reset under each code with a way of its own.
    for (int c : {100, 125, 135, 625, 825, 890, 1500, 1510, 9999})
        s.seme("ecu_reset_" + std::to_string(c), c, 0, Lavoro, 0, {0x11, 0x01}, Trama(Tester, Ecu, {0x51, 0x01}));

    // Negative responses: the services and codes handled apart, under the
    // request codes of the retries and of the diagnosis lock.
    struct Neg {
        int codice;
        std::uint8_t servizio, motivo;
        std::uint8_t extra;
    };
    const Neg negativi[] = {
        {122, 0x33, 0x21, 0}, {152, 0x33, 0x21, 9}, {105, 0x33, 0x78, 0}, {165, 0x33, 0x78, 1}, {622, 0x33, 0x78, 0},
        {852, 0x33, 0x78, 9}, {900, 0x27, 0x22, 0}, {100, 0x27, 0x22, 0}, {1, 0x10, 0x12, 0},   {-1, 0x21, 0x78, 0},
        {-1, 0x3B, 0x22, 0},  {9999, 0x31, 0x80, 0}, {890, 0x21, 0x10, 0}, {1, 0x1A, 0x11, 0},  {-1, 0x21, 0x00, 0},
        {280, 0x3B, 0x33, 0}, {1506, 0x33, 0x78, 3},
    };
    for (const Neg& n : negativi)
        s.seme("negative_" + Hex(n.servizio) + "_" + Hex(n.motivo) + "_" + std::to_string(n.codice), n.codice, 0,
               Lavoro, n.extra, {n.servizio, 0x01}, Trama(Tester, Ecu, {0x7F, n.servizio, n.motivo}));

    // The same replies with the program around the link in the states their
    // handlers look at: the fault page loaded, writes waiting in the queue, a
    // read list running, the guided set-up under way, and the pages open.
    constexpr int PaginaGuasti = 1, Coda1 = 2, Coda3 = 6, Lettura = 8, Guidata = 16;
    const int taratura = CodiceDi(Pagina::TaraturaA), tunnel = CodiceDi(Pagina::InizioTunnel),
              visinf = CodiceDi(Pagina::VisInf), cancella = CodiceDi(Pagina::CancECU),
              salva = CodiceDi(Pagina::SalvaOWL), guasti = CodiceDi(Pagina::Diagnostica);
    for (int stato : {PaginaGuasti, PaginaGuasti | Coda3, Coda1 | Lettura})
        s.seme("state_" + std::to_string(stato) + "_negative_27_22_900", 900, guasti, Lavoro, 0, {0x27, 0x01},
               Trama(Tester, Ecu, {0x7F, 0x27, 0x22}), stato);
    for (int stato : {0, Coda1, Coda3})
        s.seme("state_" + std::to_string(stato) + "_security_key_accepted_901", 901, guasti, Lavoro, 0,
               {0x27, 0x02, 1, 2, 3, 4}, Trama(Tester, Ecu, {0x67, 0x02, 0x34}), stato);
    for (int c : {100, 160, 600, 800, 900, 1500})
        s.seme("state_guided_security_seed_" + std::to_string(c), c, tunnel, Lavoro, 0x30, {0x27, 0x01}, seme, Guidata);
    for (const auto& [c, pagina] : std::vector<std::pair<int, int>>{
             {125, taratura}, {135, taratura}, {625, salva}, {1500, cancella}, {1510, cancella}, {100, tunnel}})
        for (int stato : {0, Guidata | Coda1})
            s.seme("state_" + std::to_string(stato) + "_ecu_reset_" + std::to_string(c), c, pagina, Lavoro, 0,
                   {0x11, 0x01}, Trama(Tester, Ecu, {0x51, 0x01}), stato);
    for (int pagina : {0, visinf, taratura, tunnel, guasti})
        for (const auto& [servizio, motivo] : std::vector<std::pair<std::uint8_t, std::uint8_t>>{
                 {0x10, 0x12}, {0x21, 0x80}, {0x3B, 0x31}, {0x1A, 0x78}, {0x31, 0x99}})
            for (int c : {-1, 125, 705})
                s.seme("state_page_" + std::to_string(pagina) + "_negative_" + Hex(servizio) + "_" + Hex(motivo) + "_"
                           + std::to_string(c),
                       c, pagina, Lavoro, 0, {servizio, 0x01}, Trama(Tester, Ecu, {0x7F, servizio, motivo}),
                       PaginaGuasti | Coda1 | Lettura);
    for (int pagina : {0, visinf, taratura})
        for (std::uint8_t flag : {std::uint8_t(Rapida), std::uint8_t(CinqueBaud), std::uint8_t(Lavoro | IdentRicevuta)})
            s.seme("state_page_" + std::to_string(pagina) + "_identification_" + std::to_string(flag), 1, pagina, flag,
                   0, {0x1A, 0x80}, ident, Guidata);

    // The parameter blocks under the read code of each page that reads them,
    // that page loaded, with a write waiting after them.
    {
        const std::pair<Pagina, int> letture[] = {
            {Pagina::T_TPS, 290},       {Pagina::Commutazione, 400}, {Pagina::TestAttuatori, 500},
            {Pagina::Serbatoio, 310},   {Pagina::Deformazione, 231}, {Pagina::Deformazione, 230},
            {Pagina::PagVSR, 350},      {Pagina::ModiLight, 280},    {Pagina::T_Impianto, 420},
            {Pagina::T_Lambda, 250},    {Pagina::T_MAP, 550},        {Pagina::TranRil, 300}};
        for (int lid : {0xA5, 0xA7, 0xB4, 0xB5, 0xB8, 0xB9, 0xBA, 0xC0, 0xC5, 0xC6, 0xC8, 0xCC, 0xCD, 0xCE, 0xD0, 0xD3}) {
            const Bytes r = ecu.chiedo({0x21, std::uint8_t(lid)});
            if (r.size() < 6 || r[3] != 0x61)
                continue;
            for (const auto& [p, c] : letture)
                s.seme("read_" + Hex(lid) + "_page_" + std::to_string(int(p)) + "_" + std::to_string(c), c, CodiceDi(p),
                       Lavoro, 0, {0x21, std::uint8_t(lid)}, r, Coda1, IndicePagina(p));
        }
    }
    // The same replies with the page that sent the request loaded, so that its
    // own recovery runs: its refusals, the resets and key exchanges it asks
    // for, the identification while it is open.
    {
        const Bytes reset = Trama(Tester, Ecu, {0x51, 0x01});
        const Bytes chiave = Trama(Tester, Ecu, {0x67, 0x02, 0x34});
        struct Passo {
            int codice;
            Pagina pagina;
            unsigned char opzione;
        };
        const Passo resets[] = {{125, Pagina::TaraturaA, 0}, {135, Pagina::TaraturaA, 0}, {625, Pagina::SalvaOWL, 0},
                                {625, Pagina::SalvaOWL, SalvaAllUscita}, {1500, Pagina::CancECU, 0},
                                {1510, Pagina::CancECU, 0}, {100, Pagina::InizioTunnel, 0}, {168, Pagina::InizioTunnel, 0},
                                {825, Pagina::UpLoad, 0}, {890, Pagina::UpLoad, 0}};
        for (const Passo& r : resets)
            for (int stato : {0, Guidata | Coda1})
                s.seme("loaded_" + std::to_string(int(r.pagina)) + "_" + std::to_string(r.opzione) + "_ecu_reset_"
                           + std::to_string(r.codice) + "_" + std::to_string(stato),
                       r.codice, CodiceDi(r.pagina), Lavoro, 0, {0x11, 0x01}, reset, stato,
                       IndicePagina(r.pagina) | r.opzione);
        const Passo chiavi[] = {{100, Pagina::TaraturaA, 0}, {160, Pagina::InizioTunnel, 0}, {600, Pagina::SalvaOWL, 0},
                                {800, Pagina::UpLoad, 0}, {900, Pagina::Diagnostica, 0}, {1500, Pagina::CancECU, 0}};
        for (const Passo& k : chiavi) {
            s.seme("loaded_security_seed_" + std::to_string(k.codice), k.codice, CodiceDi(k.pagina), Lavoro, 0x30,
                   {0x27, 0x01}, seme, 0, IndicePagina(k.pagina));
            s.seme("loaded_security_key_" + std::to_string(k.codice + 1), k.codice + 1, CodiceDi(k.pagina), Lavoro, 0,
                   {0x27, 0x02, 1, 2, 3, 4}, chiave, Coda1, IndicePagina(k.pagina));
        }
        // Each page's refusals under its own request codes, with and without
        // the identification complete.
        std::vector<std::pair<Pagina, int>> richieste{
            {Pagina::TaraturaA, 100}, {Pagina::TaraturaA, 122}, {Pagina::TaraturaA, 125}, {Pagina::InizioTunnel, 152},
            {Pagina::InizioTunnel, 165}, {Pagina::FineTunnel, 170}, {Pagina::SalvaOWL, 600}, {Pagina::SalvaOWL, 622},
            {Pagina::CancECU, 1500}, {Pagina::CancECU, 1506}, {Pagina::VisInf, 1200}, {Pagina::Diagnostica, 900},
            {Pagina::UpLoad, 852}, {Pagina::UpLoad, 890}, {Pagina::VisualDati, 705}};
        // and one request code of each page that acknowledges writes
        for (const Ack& a : acks)
            for (Pagina p : a.pagine)
                if (!a.codici.empty()
                    && std::none_of(richieste.begin(), richieste.end(), [p](const auto& r) { return r.first == p; }))
                    richieste.emplace_back(p, a.codici.front());
        for (const auto& [p, c] : richieste) {
            if (IndicePagina(p) == 0xFF)
                continue;
            for (const auto& [servizio, motivo] : std::vector<std::pair<std::uint8_t, std::uint8_t>>{
                     {0x3B, 0x31}, {0x33, 0x78}})
                for (std::uint8_t flag : {std::uint8_t(Lavoro), std::uint8_t(Lavoro & ~IdentCompleta)})
                    s.seme("loaded_" + std::to_string(int(p)) + "_negative_" + Hex(servizio) + "_" + Hex(motivo) + "_"
                               + std::to_string(c) + "_" + std::to_string(flag),
                           c, CodiceDi(p), flag, 0, {servizio, 0x01}, Trama(Tester, Ecu, {0x7F, servizio, motivo}),
                           Coda1 | Lettura, IndicePagina(p));
        }
        for (Pagina p : {Pagina::VisInf, Pagina::TaraturaA, Pagina::InizioTunnel})
            for (std::uint8_t flag : {std::uint8_t(Rapida), std::uint8_t(CinqueBaud), std::uint8_t(Lavoro | IdentRicevuta)})
                for (std::uint8_t extra : {std::uint8_t(0x10), std::uint8_t(0x20)})
                    s.seme("loaded_" + std::to_string(int(p)) + "_identification_" + std::to_string(flag) + "_"
                               + Hex(extra),
                           1, CodiceDi(p), flag, extra, {0x1A, 0x80}, ident, Guidata, IndicePagina(p));
    }
    // An ECU that keeps answering "response pending" past the retries allowed,
    // each refusal on the same line.
    for (const auto& [c, volte] : std::vector<std::pair<int, int>>{{105, 21}, {1506, 21}, {122, 11}, {852, 11}}) {
        Bytes molte;
        const Bytes una = Trama(Tester, Ecu, {0x7F, 0x33, 0x78});
        for (int i = 0; i < volte; ++i)
            molte.insert(molte.end(), una.begin(), una.end());
        s.seme("negative_33_78_" + std::to_string(c) + "_past_the_retries", c, 0, Lavoro, 0, {0x33, 0x01}, molte);
    }
    // The last retry allowed and the one past it: busy and pending under
    // verification, pending under cancellation.
    constexpr int SediciRipetizioni = 64;
    for (const auto& [c, motivo, limite] : std::vector<std::tuple<int, std::uint8_t, int>>{
             {122, 0x21, LimiteRipetizioniOccupato}, {852, 0x21, LimiteRipetizioniOccupato},
             {105, 0x78, LimiteRipetizioniAttesaCancellazione}, {1506, 0x78, LimiteRipetizioniAttesaCancellazione},
             {122, 0x78, LimiteRipetizioniAttesaVerifica}, {852, 0x78, LimiteRipetizioniAttesaVerifica}})
        for (int fatte : {limite - 1, limite}) {
            const int stato = fatte >= 16 ? SediciRipetizioni : 0;
            s.seme("negative_33_" + Hex(motivo) + "_" + std::to_string(c) + "_after_" + std::to_string(fatte) + "_retries",
                   c, 0, Lavoro, std::uint8_t(fatte % 16), {0x33, 0x01}, Trama(Tester, Ecu, {0x7F, 0x33, motivo}), stato);
        }
    // A refusal with the identification not complete, the identification
    // still being worked on among them.
    for (const auto& [servizio, motivo] : std::vector<std::pair<std::uint8_t, std::uint8_t>>{
             {0x1A, 0x78}, {0x21, 0x10}, {0x3B, 0x80}, {0x27, 0x22}, {0x33, 0x21}})
        for (int c : {-1, 1, 900, 122})
            s.seme("negative_incomplete_" + Hex(servizio) + "_" + Hex(motivo) + "_" + std::to_string(c), c, 0,
                   Rapida | Attivo | Invio, 0, {servizio, 0x01}, Trama(Tester, Ecu, {0x7F, servizio, motivo}));

    // Replies that come to another step than the one running, and replies cut
    // short: the handlers leave them to the time-out without stepping on.
    for (int c : {101, 161, 601, 801, 901, 1501, -1})
        s.seme("security_seed_out_of_step_" + std::to_string(c), c, 0, Lavoro, 0x30, {0x27, 0x01}, seme);
    for (int c : {100, 160, 600, 800, 900, 1500, -1})
        s.seme("security_key_out_of_step_" + std::to_string(c), c, 0, Lavoro, 0, {0x27, 0x02, 1, 2, 3, 4},
               Trama(Tester, Ecu, {0x67, 0x02, 0x34}));
    for (int c : {100, 901, 1500}) {
        s.seme("security_cut_" + std::to_string(c), c, 0, Lavoro, 0x30, {0x27, 0x01}, Trama(Tester, Ecu, {0x67}));
        s.seme("security_seed_cut_" + std::to_string(c), c, 0, Lavoro, 0x30, {0x27, 0x01},
               Trama(Tester, Ecu, {0x67, 0x01, 0x12, 0x34}));
    }
    for (int c : {100, 125, 625, 1510, -1, 126}) {
        s.seme("ecu_reset_cut_" + std::to_string(c), c, 0, Lavoro, 0, {0x11, 0x01}, Trama(Tester, Ecu, {0x51}));
        s.seme("ecu_reset_other_mode_" + std::to_string(c), c, 0, Lavoro, 0, {0x11, 0x01}, Trama(Tester, Ecu, {0x51, 0x02}));
    }
    // An ECU the sample database does not know (this edition serves no such
    // ECU), under the home page and a page open; and two identifications on
    // one line, the second finding the first's codes.
    if (const std::size_t n = ident.empty() ? 0 : ident[0] & 0x7Fu; n > 10 && ident.size() >= n + 4 && ident[3] == 0x5A) {
        Bytes carico(ident.begin() + 3, ident.begin() + 3 + std::ptrdiff_t(n));
        for (std::size_t i = 2; i < 10; ++i)
            carico[i] = std::uint8_t('9');
        const Bytes ignota = Trama(Tester, Ecu, carico);
        for (int pagina : {0, visinf, taratura})
            for (std::uint8_t extra : {std::uint8_t(0), std::uint8_t(0x40)})
                s.seme("identification_unknown_ecu_" + std::to_string(pagina) + "_" + Hex(extra), 1, pagina, Rapida,
                       extra, {0x1A, 0x80}, ignota, Guidata);
        Bytes due = ident;
        due.insert(due.end(), ignota.begin(), ignota.end());
        s.seme("identification_twice", 1, 0, Rapida, 0, {0x1A, 0x80}, due);
    }
    // Two identifications on one line, the first with some of the codes the
    // second is compared with left blank (positions counted from the service byte, 1 first).
    if (const std::size_t n = ident.empty() ? 0 : ident[0] & 0x7Fu; n >= 84 && ident.size() >= n + 4 && ident[3] == 0x5A) {
        const Bytes carico(ident.begin() + 3, ident.begin() + 3 + std::ptrdiff_t(n));
        auto vuoto = [](Bytes c, std::size_t da, std::size_t quanti, std::uint8_t b) {
            std::fill(c.begin() + std::ptrdiff_t(da - 1), c.begin() + std::ptrdiff_t(da - 1 + quanti), b);
            return c;
        };
        const Bytes senzaCodice = vuoto(carico, 3, 10, ' ');
        const Bytes senzaSerie = vuoto(senzaCodice, 65, 11, 0xFF);
        const Bytes senzaNulla = vuoto(senzaSerie, 77, 4, 0xFF);
        const Bytes senzaSoftware = vuoto(carico, 27, 11, 0xFF);
        for (const auto& [nome, primo] : std::vector<std::pair<std::string, Bytes>>{
                 {"no_code", senzaCodice}, {"no_serial", senzaSerie}, {"no_codes", senzaNulla}, {"no_software", senzaSoftware}}) {
            Bytes due = Trama(Tester, Ecu, primo);
            due.insert(due.end(), ident.begin(), ident.end());
            s.seme("identification_twice_" + nome, 1, 0, Rapida, 0, {0x1A, 0x80}, due);
        }
        s.seme("identification_no_software", 1, 0, Rapida, 0, {0x1A, 0x80}, Trama(Tester, Ecu, senzaSoftware));
    }
    for (const std::string m : {"QKA", "C31MY07"}) {
        Centralina altra(m);
        s.seme("identification_5_baud_" + m, 1, 0, CinqueBaud, 0x20, {0x1A, 0x80}, altra.chiedo({0x1A, 0x80}));
        s.seme("extended_identification_5_baud_" + m, 1, 0, CinqueBaud, 0x20, {0x1A, 0x81}, altra.chiedo({0x1A, 0x81}));
        s.seme("extended_identification_complete_" + m, 1, 0, Lavoro, 0x20, {0x1A, 0x81}, altra.chiedo({0x1A, 0x81}));
        s.seme("extended_identification_5_baud_ecu_info_" + m, 1, CodiceDi(Pagina::VisInf), CinqueBaud, 0x20,
               {0x1A, 0x81}, altra.chiedo({0x1A, 0x81}));
    }
    // The reset under the request codes that share the link's restart.
    for (int c : {160, 168, 600, 800})
        s.seme("ecu_reset_" + std::to_string(c), c, 0, Lavoro, 0, {0x11, 0x01}, Trama(Tester, Ecu, {0x51, 0x01}));
    s.seme("identification_cut", 1, 0, Rapida, 0, {0x1A, 0x80}, Trama(Tester, Ecu, {0x5A, 0x80, 0x34, 0x31}));
    s.seme("identification_other_option", 1, 0, Rapida, 0, {0x1A, 0x80}, Trama(Tester, Ecu, {0x5A, 0x82, 0x34, 0x31}));
    for (int c : {-1, 1, 900})
        s.seme("negative_cut_" + std::to_string(c), c, 0, Lavoro, 0, {0x27, 0x01}, Trama(Tester, Ecu, {0x7F, 0x27}));

    // Fault codes: the list, a context, the clear.
    // (asked in this order: the clear empties the list)
    const std::pair<std::string, Bytes> richiesteGuasti[] = {
        {"list", {0x18, 0x00, 0xFF, 0x00}}, {"context", {0x17, 0x01, 0x23}}, {"clear", {0x14, 0xFF, 0x00}}};
    std::vector<Bytes> risposteGuasti;
    for (const auto& [nome, richiesta] : richiesteGuasti) {
        risposteGuasti.push_back(ecu.chiedo(richiesta));
        s.seme("fault_" + nome, -1, 0, Lavoro, 0, richiesta, risposteGuasti.back());
    }
    // and under the fault page's own request codes, the page loaded or not
    for (std::size_t i = 0; i < std::size(richiesteGuasti); ++i) {
        const auto& [nome, richiesta] = richiesteGuasti[i];
        const Bytes& r = risposteGuasti[i];
        for (int c : {700, 701, 702, 703, 704})
            for (bool caricata : {false, true})
                s.seme("fault_" + nome + "_" + std::to_string(c) + (caricata ? "_loaded" : ""), c,
                       CodiceDi(Pagina::Diagnostica), Lavoro, 0, richiesta, r, 1,
                       caricata ? IndicePagina(Pagina::Diagnostica) : -1);
    }
    // The report: the list, then the context of each code, one reply to an event.
    for (int volte : {1, 2, 3}) {
        std::vector<Bytes> trame{risposteGuasti[0]};
        for (int i = 0; i < volte; ++i)
            trame.push_back(risposteGuasti[1]);
        for (int c : {700, 703})
            s.seme("fault_report_" + std::to_string(c) + "_" + std::to_string(volte), c, CodiceDi(Pagina::Diagnostica),
                   Lavoro, 0, richiesteGuasti[0].second, UnaPerEvento(trame, richiesteGuasti[0].second.size() + 4), 1,
                   IndicePagina(Pagina::Diagnostica) | ReportGuasti);
    }

    // Programming: routines, download, transfer, exit.
    for (const auto& [nome, dati] : std::vector<std::pair<std::string, Bytes>>{
             {"routine_start", {0x71, 0x01}}, {"routine_result", {0x73, 0x01, 0x00}},
             {"download", {0x74, 0x80}}, {"transfer", {0x76}}, {"transfer_exit", {0x77}}})
        for (int c : {103, 106, 123, 604, 606, 1502})
            s.seme(nome + "_" + std::to_string(c), c, 0, Lavoro, 0, {std::uint8_t(dati[0] - 0x40)}, Trama(Tester, Ecu, dati));

    // The same replies with a process under way, each under the code of every
    // step of that process that the reply answers, and one reply cut short.
    {
        const std::pair<Fase, Bytes> risposte[] = {
            {Fase::Modo, {0x7B, 0xCE}},          {Fase::Informazioni, {0x7B, 0xB7}},
            {Fase::Riempimento, {0x7B, 0xB7}},   {Fase::Azzeramento, {0x7B, 0xB7}},
            {Fase::Tester, {0x7B, 0x98}},        {Fase::Data, {0x7B, 0x99}},
            {Fase::Seme, {0x67, 0x01, 0x12, 0x34, 0x56, 0x78}}, {Fase::Chiave, {0x67, 0x02, 0x34}},
            {Fase::Cancellazione, {0x71, 0x02, 0x00}}, {Fase::RisultatoCancellazione, {0x73, 0x02, 0x00}},
            {Fase::RichiestaDownload, {0x74, 0xFF}}, {Fase::SecondaRichiesta, {0x74, 0xFF}},
            {Fase::Trasferimento, {0x76}},       {Fase::SecondoTrasferimento, {0x76}},
            {Fase::FineTrasferimento, {0x77}},   {Fase::FineTrasferimento, {0x71, 0x01}},
            {Fase::SecondaFine, {0x77}},         {Fase::SecondaFine, {0x71, 0x01}},
            {Fase::Verifica, {0x73, 0x01, 0x00}}, {Fase::SecondaVerifica, {0x73, 0x01, 0x00}},
            {Fase::Reset, {0x51, 0x01}},
        };
        for (std::size_t i = 0; i < std::size(ProcessiInCorso); ++i) {
            const TipoProcesso tipo = ProcessiInCorso[i].tipo;
            const unsigned processo = unsigned(i + 1);
            // byte 5 bit 7 and byte 6 bits 5-6; no page loaded
            const int stato = (processo & 4) ? 0x80 : 0;
            const int caricata = int((processo & 3) << 5) | 31;
            for (const auto& [fase, risposta] : risposte) {
                const int c = CodiceFase(tipo, fase);
                if (c < 0)
                    continue;
                const std::string nome = "process_" + std::to_string(processo) + "_step_" + std::to_string(int(fase))
                    + "_" + Hex(risposta[0]) + (risposta.size() > 1 ? Hex(risposta[1]) : std::string());
                s.seme(nome, c, 0, Lavoro, 0x30, {std::uint8_t(risposta[0] - 0x40)}, Trama(Tester, Ecu, risposta),
                       stato, caricata);
                s.seme(nome + "_cut", c, 0, Lavoro, 0x30, {std::uint8_t(risposta[0] - 0x40)},
                       Trama(Tester, Ecu, {risposta[0]}), stato, caricata);
            }
            // The process going on from each of its steps: the replies to the
            // steps that follow, each in a receive event of its own, a few
            // lines of each transfer among them.
            std::vector<std::pair<Fase, Bytes>> passi;
            for (const auto& [fase, risposta] : risposte)
                if (CodiceFase(tipo, fase) >= 0)
                    for (int volte = fase == Fase::Trasferimento || fase == Fase::SecondoTrasferimento ? 3 : 1; volte > 0; --volte)
                        passi.emplace_back(fase, risposta);
            for (std::size_t k = 0; k < passi.size(); ++k) {
                if (k > 0 && passi[k - 1].first == passi[k].first)
                    continue;
                const Bytes richiesta{std::uint8_t(passi[k].second[0] - 0x40)};
                std::vector<Bytes> trame;
                for (std::size_t j = k; j < std::min(passi.size(), k + 8); ++j)
                    trame.push_back(Trama(Tester, Ecu, passi[j].second));
                s.seme("process_" + std::to_string(processo) + "_from_step_" + std::to_string(int(passi[k].first)),
                       CodiceFase(tipo, passi[k].first), 0, Lavoro, 0x30, richiesta,
                       UnaPerEvento(trame, richiesta.size() + 4), stato, caricata);
            }
        }
    }

    // Past the receive buffer's cap: noise, then a whole reply.
    Bytes lungo(4200, 0x55);
    const Bytes tp = ecu.chiedo({0x3E});
    lungo.insert(lungo.end(), tp.begin(), tp.end());
    s.seme("noise_past_the_buffer_cap", -1, 0, Lavoro, 0, {0x3E}, lungo);
    std::printf("%d seeds\n", s.scritti);
    return 0;
}
