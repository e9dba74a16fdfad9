// Bytes from the line through the port's receive event, the receive buffer
// with its cap and the dispatcher into the program's reply handlers, with an
// edition set and the sample sensor database in place: nothing may crash or
// hang. The first three bytes of an input set the request code, the page code
// and the link's phase; the rest arrives on the line in pieces.
// With GASECU_FUZZ_HITS set, the handlers reached are counted and printed at
// exit (run over the seed corpus with -runs=0 to see the coverage of services).
#include "fuzz_common.h"
#include "ident/configuration.h"
#include "ident/identification.h"
#include "link/receiver.h"
#include "link/recovery.h"
#include "link/scheduler.h"
#include "params/acknowledgements.h"
#include "platform/services.h"
#include "platform/virtual_loop.h"
#include "sensordb/sample_data.h"
#include "shell/editions.h"
#include "shell/home/menu_state.h"
#include "shell/navigation.h"
#include "shell/program.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

using namespace gasecu;
using namespace gasecu::fuzz;

namespace {

// The line: what the ECU sent waits here until the receive event reads it.
class PortaFuzz : public SerialPort {
public:
    Bytes attesa;
    bool open(const std::string&) override { return true; }
    void close() override {}
    bool isOpen() const override { return true; }
    bool setBaudRate(int b) override { baud_ = b; return true; }
    int baudRate() const override { return baud_; }
    bool setBreak(bool) override { return true; }
    bool write(const Bytes&) override { return true; }
    std::size_t bytesAvailable() override { return attesa.size(); }
    Bytes readAll() override { return std::exchange(attesa, {}); }
    void clearInput() override { attesa.clear(); }
    void setReceiveThreshold(int) override {}
    void setReceiveHandler(std::function<void()>) override {}
    std::string errorText() const override { return {}; }

private:
    int baud_ = 10400;
};

PortaFuzz* Porta = nullptr;

std::map<std::pair<int, int>, long>& Conteggi()
{
    // Never destroyed: it is printed by an exit handler.
    static auto* c = new std::map<std::pair<int, int>, long>;
    return *c;
}

void StampoConteggi()
{
    for (const auto& [chiave, n] : Conteggi()) {
        if (chiave.second < 0)
            std::printf("handler %02X: %ld\n", chiave.first, n);
        else
            std::printf("handler %02X %02X: %ld\n", chiave.first, chiave.second, n);
    }
}

// Every handler of the dispatcher wrapped by a counter of its own.
void ContoGestori()
{
    const int servizi[] = {0x50, 0x51, 0x5A, 0x61, 0x67, 0x7B, 0x7E, 0x7F, 0xC1, 0xC2};
    for (int s : servizi) {
        const GestoreRisposta* g = RegistroRisposte.trovo(Bytes{std::uint8_t(s)});
        if (!g)
            continue;
        GestoreRisposta originale = *g;
        RegistroRisposte.registro(std::uint8_t(s), [s, originale](const Bytes& d) {
            ++Conteggi()[{s, -1}];
            originale(d);
        });
    }
    const GestoreRisposta* est = RegistroRisposte.trovo(Bytes{0x5A, 0x81});
    if (est) {
        GestoreRisposta originale = *est;
        RegistroRisposte.registro(0x5A, 0x81, [originale](const Bytes& d) {
            ++Conteggi()[{0x5A, 0x81}];
            originale(d);
        });
    }
    std::atexit(StampoConteggi);
}

void Preparo()
{
    auto* loop = new VirtualLoop;
    servizi().loop = loop;
    LeggoEdizione(QString());
    CartellaProgramma = CartellaRam();
    std::filesystem::create_directories(CartellaProgramma / "SENSORI");
    std::vector<std::filesystem::path> script;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(GASECU_SOURCE_DATA_DIR) / "sensordb"))
        if (e.path().extension() == ".sql")
            script.push_back(e.path());
    std::sort(script.begin(), script.end());
    if (!CreoDatabaseCampione(CartellaProgramma / "SENSORI" / NomiFileEdizione.NomeDatabaseSensori.toStdString(), script))
        Violazione("the sample database cannot be built");
    CreoTimerCollegamento();
    RegistroGestoriCollegamento();
    RegistroGestoriSessione();
    InstalloRecuperoCollegamento();
    RegistroGestoriParametri();
    if (std::getenv("GASECU_FUZZ_HITS"))
        ContoGestori();
    auto porta = std::make_unique<PortaFuzz>();
    Porta = porta.get();
    StatoCollegamento.StatoPorta = std::move(porta);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool pronto = (Preparo(), true);
    (void)pronto;
    // Each input starts from a link that has just been set up.
    AzzeroStatoCollegamento();
    IdentificazioneCentralina = {};
    ConfigurazioneCentralina = {};
    AzzeroConfigurazioneCentralina();
    StatoMenu = {};
    StatoProceduraGuidata = {};
    Parametri5Baud = {};
    if (size < 3)
        return 0;
    CodiceRichiesta = data[0] == 0xFF ? -1 : data[0];
    CodicePagina = data[1] % 64;
    StatoCollegamento.FaseCollegamento = int(data[2] & 3) - 1;
    StatoCollegamento.IdentificazioneInAttesa = (data[2] & 4) != 0;
    StatoCollegamento.CollegamentoAttivo = (data[2] & 8) != 0;
    StatoCollegamento.PossoInviare = (data[2] & 16) != 0;

    // Pieces of up to 97 bytes, each one receive event, as a real port gives them.
    std::size_t i = 3;
    while (i < size) {
        const std::size_t pezzo = std::min<std::size_t>(97, size - i);
        Porta->attesa.insert(Porta->attesa.end(), data + i, data + i + pezzo);
        i += pezzo;
        RicevoDallaPorta();
        if (StatoCollegamento.BufferRicezione.size() > MassimoBufferRicezione)
            Violazione("the receive buffer grew past its cap");
    }
    // What the handlers armed runs out in virtual time.
    static_cast<VirtualLoop*>(servizi().loop)->advance(250);
    return 0;
}
