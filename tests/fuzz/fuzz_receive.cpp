// Bytes from the line through the port's receive event, the receive buffer
// with its cap and the dispatcher into the program's reply handlers, with the
// subsystems wired as main() wires them, an edition set and the sample sensor
// database in place: nothing may crash or hang. An input is a state header,
// then what arrives on the line:
//   bytes 0-1  request code (16 bits, little-endian: FF FF is -1)
//   byte 2     page code
//   byte 3     bits 0-1 link phase + 1, 2 identification awaited, 3 link active,
//              4 may send, 5 identification complete, 6 session awaited,
//              7 identification received
//   byte 4     bits 0-3 retries already made, 4-6 the ECU type, 7 byte 5 follows
//   byte 5     (only with byte 4 bit 7) bit 0 the fault page's controller loaded,
//              bits 1-2 requests still waiting in the write queue, 3 a read
//              list running, 4 the guided set-up running, 5 byte 6 follows,
//              6 sixteen more retries already made (the retry limits reach 20),
//              7 the highest bit of the process under way
//   byte 6     (only with byte 5 bit 5) bits 0-4 the page loaded while the reply
//              comes (receive_pages.h), bits 5-6 with byte 5 bit 7 above them
//              the programming process under way (receive_pages.h), bit 7 the
//              save-map page opened by the program's exit, the fault page
//              making its report
// The line arrives in pieces, each one receive event, as a real port gives
// them. The custom mutator keeps the line a chain of whole frames (length,
// addresses and checksum right) most of the time, so that mutations reach the
// handlers instead of dying at the checksum.
// With GASECU_FUZZ_HITS set, the handlers reached are counted and printed at
// exit (run over the seed corpus with -runs=0 to see the coverage of services).
#include "fuzz_common.h"
#include "receive_pages.h"
#include "app/wiring.h"
#include "diagnostics/faults_page.h"
#include "ident/configuration.h"
#include "ident/identification.h"
#include "link/frames.h"
#include "link/core/prova.h"
#include "link/scheduler.h"
#include "live/live_blocks.h"
#include "obd/replies.h"
#include "link_services/negative_responses.h"
#include "link_services/recovery.h"
#include "link_services/session.h"
#include "params/acknowledgements.h"
#include "platform/services.h"
#include "platform/virtual_loop.h"
#include "reprogram/programming.h"
#include "sensordb/sample_data.h"
#include "shell/editions.h"
#include "shell/host.h"
#include "shell/menu_state.h"
#include "shell/navigation.h"
#include "shell/program.h"

#include <QApplication>
#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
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
    bool startWakeUp(std::int64_t, std::int64_t, std::function<void(bool)>) override { return false; }
    bool wakeUpRunning() const override { return false; }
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

PortaFuzz* Linea = nullptr;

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
    const int servizi[] = {0x50, 0x51, 0x54, 0x57, 0x58, 0x5A, 0x61, 0x67, 0x71, 0x73, 0x74, 0x76, 0x77, 0x7B, 0x7E, 0x7F, 0xC1, 0xC2};
    for (int s : servizi) {
        const GestoreRisposta* g = RegistroRisposte.trovo(Bytes{std::uint8_t(s)});
        if (!g)
            continue;
        GestoreRisposta originale = *g;
        RegistroRisposte.registro(std::uint8_t(s), [s, originale](const Bytes& d) {
            ++Conteggi()[{s, -1}];
            return originale(d);
        });
    }
    const GestoreRisposta* est = RegistroRisposte.trovo(Bytes{0x5A, 0x81});
    if (est) {
        GestoreRisposta originale = *est;
        RegistroRisposte.registro(0x5A, 0x81, [originale](const Bytes& d) {
            ++Conteggi()[{0x5A, 0x81}];
            return originale(d);
        });
    }
    std::atexit(StampoConteggi);
}

void Preparo()
{
    static int argc = 1;
    static char nome[] = "fuzz_receive";
    static char* argv[] = {nome, nullptr};
    new QApplication(argc, argv);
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
    // The link, its handlers, the pages' rows and the program's ports, as main() has them.
    CollegoSottosistemi();
    // A box before the main window would wait for a click: the fitter's answer is the default one.
    Porta<PresentatoreMessaggio>::installo(nullptr);
    if (std::getenv("GASECU_FUZZ_HITS"))
        ContoGestori();
    auto porta = std::make_unique<PortaFuzz>();
    Linea = porta.get();
    prova::Stato().StatoPorta = std::move(porta);
}

// The page of an input, loaded by its factory so that the program's observer
// registers its ports and its recovery; unloaded when the input ends.
void CaricoPagina(std::uint8_t scelta)
{
    const std::size_t i = scelta & 31u;
    if (i >= std::size(PagineCaricate))
        return;
    const Pagina p = PagineCaricate[i];
    if (!RegistroPagine::istanza().carico(p))
        return;
    if (p == Pagina::SalvaOWL && (scelta & SalvaAllUscita))
        if (auto* s = PortePagina<PortaSalvaMappa>::di(p))
            s->azioneInterrotta(QStringLiteral("99"), QString());
    // The fitter asked for the report: the replies that follow go into it.
    if (p == Pagina::Diagnostica && (scelta & ReportGuasti))
        Diagnostica().report();
}

// The download files a process started by a fitter reads: the shipped ones.
RichiestaProcesso RichiestaDi(TipoProcesso tipo, bool conSoftware)
{
    const std::filesystem::path dati(GASECU_SOURCE_DATA_DIR);
    RichiestaProcesso r;
    r.tipo = tipo;
    const std::filesystem::path mappa = dati / "VTR_MAPS/LPG/SAMPLE_BRAND/SAMPLE_MODEL/41260001/SAMPLE_QKS.FFG";
    // A map followed by the software ends without its S8: the software's file closes the download.
    static const std::filesystem::path mappaSenzaFine = [&mappa] {
        const std::filesystem::path f = CartellaRam() / "PROCESSI" / "MAPPA.FFG";
        std::filesystem::create_directories(f.parent_path());
        QByteArray testo;
        for (const QByteArray& riga : readFileWhole(mappa).value_or(QByteArray()).split('\n'))
            if (!riga.startsWith("S8") && !riga.trimmed().isEmpty())
                testo += riga + '\n';
        writeFileWhole(f, testo);
        return f;
    }();
    if (tipo == TipoProcesso::Mappa || tipo == TipoProcesso::SalvaMappa || tipo == TipoProcesso::MappaAvvio)
        r.primoFile = conSoftware ? mappaSenzaFine : mappa;
    if (tipo == TipoProcesso::Caricatore)
        r.secondoFile = dati / "CARICATORE/KER-QKS0013.S19";
    else if (conSoftware)
        r.secondoFile = dati / "SOFTWARE/QKS01013001.HEX";
    return r;
}

// The process of an input, started as its page starts it; the header's request
// code then says which of its steps the reply answers.
void AvvioProcessoDi(unsigned scelta)
{
    if (scelta == 0)
        return;
    const ProcessoInCorso& p = ProcessiInCorso[scelta - 1];
    const AvvioProcesso a = Programmazione.avvio(RichiestaDi(p.tipo, p.conSoftware));
    if (!a.avviato)
        Violazione("a shipped download file is refused");
}

void ScaricoPagine()
{
    for (Pagina p : RegistroPagine::istanza().caricate())
        RegistroPagine::istanza().scarico(p);
    // No event loop runs: what the input posted (layouts, updates) is delivered
    // now, or it would pile up from input to input.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

constexpr std::size_t Testata = 5;

// Where the line starts: after byte 5 when byte 4 says it is there.
std::size_t InizioLinea(const std::uint8_t* data, std::size_t size)
{
    if (size > 5 && (data[4] & 0x80) && (data[5] & 0x20))
        return Testata + 2;
    return size > 4 && (data[4] & 0x80) ? Testata + 1 : Testata;
}

// Each frame of the line from its format byte on made whole again: its length
// kept within the input, its addresses a reply's (an echo's stay), its checksum right.
void RiparoTrame(std::uint8_t* data, std::size_t size)
{
    const std::uint8_t ecu = Parametri5Baud().Code_adresse;
    std::size_t p = InizioLinea(data, size);
    while (p + 4 <= size) {
        std::size_t n = data[p] & 0x7Fu;
        if (p + n + 4 > size)
            n = size - p - 4;
        data[p] = std::uint8_t(0x80 | n);
        const bool eco = data[p + 1] == ecu && data[p + 2] == IndirizzoTester;
        if (!eco) {
            data[p + 1] = IndirizzoTester;
            data[p + 2] = ecu;
        }
        std::uint8_t somma = 0;
        for (std::size_t i = p; i < p + n + 3; ++i)
            somma = std::uint8_t(somma + data[i]);
        data[p + n + 3] = somma;
        p += n + 4;
    }
}

} // namespace

// Only the fuzzer has it; the replay driver never mutates.
extern "C" __attribute__((weak)) std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max);

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t max, unsigned seed)
{
    if (!LLVMFuzzerMutate)
        return size;
    size = LLVMFuzzerMutate(data, size, max);
    // One input in eight keeps its damaged frames: the receiver's own checks
    // need them too.
    if (std::minstd_rand(seed)() % 8 != 0)
        RiparoTrame(data, size);
    return size;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool pronto = (Preparo(), true);
    (void)pronto;
    RegistroRecuperi.rimuovo(Pagina::Diagnostica);
    if (size > Testata + 1 && (data[4] & 0x80) && (data[5] & 0x20))
        CaricoPagina(data[6]);
    // Each input starts from a link that has just been set up.
    AzzeroStatoCollegamento();
    IdentificazioneCentralina = {};
    ConfigurazioneCentralina = {};
    AzzeroConfigurazioneCentralina();
    StatoMenu = {};
    AzzeroProceduraGuidata();
    ImpostoParametri5Baud({});
    AzzeroCodaMessaggi();
    Programmazione.azzero();
    if (size > Testata + 1 && (data[4] & 0x80) && (data[5] & 0x20))
        AvvioProcessoDi(unsigned((data[6] >> 5) & 3) | unsigned(data[5] >> 7) << 2);
    AzzeroCodaMessaggi();
    const std::size_t inizio = InizioLinea(data, size);
    if (size < inizio) {
        ScaricoPagine();
        return 0;
    }
    prova::ImpostoCodice(std::int16_t(data[0] | data[1] << 8));
    CodicePagina = data[2];
    prova::Stato().FaseCollegamento = int(data[3] & 3) - 1;
    prova::Stato().IdentificazioneInAttesa = (data[3] & 4) != 0;
    prova::Stato().CollegamentoAttivo = (data[3] & 8) != 0;
    prova::Stato().PossoInviare = (data[3] & 16) != 0;
    IdentificazioneCentralina.IdentificazioneCompleta = (data[3] & 32) != 0;
    prova::Stato().AttesaSessione = (data[3] & 64) != 0;
    prova::Stato().IdentificazioneRicevuta = (data[3] & 128) != 0;
    RipetizioniRisultati = data[4] & 15;
    static const QString tipi[] = {QString(), QStringLiteral("QKS"), QStringLiteral("QKA"), QStringLiteral("C31MY07"),
                                   QStringLiteral("DJX"), QStringLiteral("C31MY10"), QStringLiteral("QKT"), QStringLiteral("LDR")};
    ConfigurazioneCentralina.TipoCentralina = tipi[(data[4] >> 4) & 7];
    if (inizio > Testata) {
        const std::uint8_t stato = data[5];
        // The page registers its controller as it does when it loads.
        if (stato & 1)
            RegistroRecuperi.registro(Pagina::Diagnostica, &Diagnostica());
        // A chain of writes under way: the next ones wait as the pages queue them.
        const int inCoda = (stato >> 1) & 3;
        if (inCoda > 0) {
            for (int v = 0; v < inCoda; ++v) {
                prova::CodaScrittura().Messaggio[std::size_t(v + 1)] = CreoTrama({0x3B, std::uint8_t(0xB5 + v), 0x00});
                prova::CodaScrittura().Codice[std::size_t(v + 1)] = 235 + v;
                prova::CodaScrittura().Timeout[std::size_t(v + 1)] = 2000;
            }
            prova::CodaScrittura().Indice = 0;
        }
        if (stato & 8) {
            prova::ListaLettura().Messaggio[0] = CreoTrama({0x21, 0xB5});
            prova::ListaLettura().Codice[0] = CodiceRichiesta;
            prova::ListaLettura().Timeout[0] = 2000;
            prova::ListaLettura().Indice = 0;
        }
        StatoProceduraGuidata.ProceduraGuidata = (stato & 16) != 0;
        if (stato & 64)
            RipetizioniRisultati += 16;
    }

    // Pieces of the line, each one receive event.
    std::size_t i = inizio;
    while (i < size) {
        const std::size_t pezzo = std::min(PezzoRicezione, size - i);
        Linea->attesa.insert(Linea->attesa.end(), data + i, data + i + pezzo);
        i += pezzo;
        prova::RicevoDallaPorta();
        if (prova::Stato().BufferRicezione.size() > MassimoBufferRicezione)
            Violazione("the receive buffer grew past its cap");
    }
    // What the handlers armed runs out in virtual time.
    static_cast<VirtualLoop*>(servizi().loop)->advance(250);
    ScaricoPagine();
    return 0;
}
