// The programming processes end to end: the program's link, scheduler and
// handlers against the simulated ECU with its flash, in virtual time.
#include "../link_services/link_bench.h"
#include "link/core/prova.h"

#include "link_services/recovery.h"
#include "params/acknowledgements.h"
#include "pages/programming/programming_recovery.h"
#include "pages/savemap/save_map_recovery.h"
#include "platform/files.h"
#include "reprogram/programming.h"
#include "shell/language.h"
#include "sim/sim_flash.h"
#include "whole_map.h"
#include "../support/wire_frames.h"
#include "pages/programming/tunnel_continuations.h"
#include "pages/savemap/save_map_continuations.h"

#include <QDate>
#include <algorithm>
#include <set>
#include <string_view>

using namespace gasecu;
using namespace gasecu::test;
namespace fs = std::filesystem;

namespace {

using Flash = std::map<std::uint32_t, std::uint8_t>;

// The data files sit in the source tree, not in the bench's temporary folder. GASECU_SOURCE_DIR
// must be set, because a null from getenv cannot be made into a path.
fs::path cartellaDatiProgrammazione() { return fs::path(std::getenv("GASECU_SOURCE_DIR")) / "tests" / "reprogram" / "data"; }

// Splits a CR LF text file into lines without their endings. A file that cannot be read counts as
// empty text; the split then gives one empty piece, which is dropped, so the caller gets an empty
// list and no error.
QStringList righeDi(const fs::path& f)
{
    QStringList r = QString::fromLatin1(readFileWhole(f).value_or(QByteArray())).split(QStringLiteral("\r\n"));
    // A file whose last line ends in CR LF leaves one empty piece after it. Only that one is
    // removed: an empty line elsewhere stays, so the indexes still follow the file's line numbers.
    if (!r.isEmpty() && r.back().isEmpty())
        r.pop_back();
    return r;
}

// Turns pairs of digits into bytes, so "0E00" gives 0E 00. QByteArray::fromHex skips characters
// that are not hexadecimal instead of failing, so this helper does no checking of a line.
Bytes daHex(const QString& t)
{
    const QByteArray b = QByteArray::fromHex(t.toLatin1());
    return Bytes(b.begin(), b.end());
}

// The first part is taken by value, so a braced list of header bytes can be passed and extended in
// place while the second part stays untouched.
Bytes unisco(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// What the page sees: its status texts, progress and the end.
struct Pagina : OsservatoreProgrammazione {
    std::vector<QString> testi;
    std::vector<EsitoProcesso> esiti;
    // Page codes handed to proseguoPagina. The tests that stop a process wait for the first entry
    // here: it shows that the link is back and that the page's job has been asked to go on.
    std::vector<int> continuazioni;
    // One refused erase as it was told to the page. The defaulted comparison lets a test check
    // process, answer and moment in one expectation.
    struct Rifiuto {
        TipoProcesso tipo;
        Bytes risposta;
        bool inCorso; // the process still runs when it is told
        bool operator==(const Rifiuto&) const = default;
    };
    std::vector<Rifiuto> cancellazioniRifiutate;
    // Stays -1 until the first progress call, so a run that never reports progress cannot be
    // mistaken for one at 0 percent.
    int percento = -1;
    void testoStato(TipoProcesso, const QString& t) override { testi.push_back(t); }
    void avanzamento(TipoProcesso, int p, bool) override { percento = p; }
    void fine(TipoProcesso, EsitoProcesso e) override { esiti.push_back(e); }
    // Notes the moment as well as the answer: inCorso is true only if the process still runs and
    // no end has been told yet, which proves that the refusal reaches the page before fine does.
    void cancellazioneNonEseguita(TipoProcesso t, const Bytes& r) override
    {
        cancellazioniRifiutate.push_back({t, r, Programmazione.inCorso() && esiti.empty()});
    }
    // Gives back no follow-up, so the page itself adds no request and what the ECU sees afterwards
    // comes from the link or the process alone.
    Seguito proseguoPagina(int p) override
    {
        continuazioni.push_back(p);
        return Seguito::Nessuno();
    }
};

// The chains as the ECU must see them, for a QKS (information addresses 551,
// 552..1272, fill 513..532, mode 512; the key variant of its type).
struct Catena {
    // The expected requests in sending order. Each method appends its step and returns the chain,
    // so a test case reads as the sequence of steps; calling them in another order describes
    // another process.
    std::vector<Bytes> r;
    // The parentheses matter: they build n bytes of FF, where braces would make a list of two
    // values.
    static Bytes ff(int n) { return Bytes(std::size_t(n), 0xFF); }
    // The information address goes low byte first: 00 02 is 0x0200, that is 512. The next 02 is
    // the number of bytes and two zeros follow as the data.
    Catena& modo()
    {
        r.push_back({0x3B, 0xCE, 0x00});
        r.push_back({0x3B, 0xB7, 0x00, 0x02, 0x02, 0x00, 0x00});
        return *this;
    }
    // Address 27 02 is 0x0227 = 551, with eight bytes of FF. The zeroing writes start at 552, one
    // address further on, so the two writes overlap and their order shows on the wire.
    Catena& informazioni()
    {
        r.push_back(unisco({0x3B, 0xB7, 0x27, 0x02, 0x08}, ff(8)));
        return *this;
    }
    // The twenty bytes from 513 to 532 are split into writes of at most eight: 0x0201 = 513 with
    // 8, 0x0209 = 521 with 8 and 0x0211 = 529 with the last 4.
    Catena& riempimento()
    {
        r.push_back(unisco({0x3B, 0xB7, 0x01, 0x02, 0x08}, ff(8)));
        r.push_back(unisco({0x3B, 0xB7, 0x09, 0x02, 0x08}, ff(8)));
        r.push_back(unisco({0x3B, 0xB7, 0x11, 0x02, 0x04}, ff(4)));
        return *this;
    }
    // Seed, key, tester identifier and date, in this order. The year takes two bytes, high first:
    // 2026 is 07 EA. Month and day take one byte each.
    Catena& accesso(const QDate& data)
    {
        r.push_back({0x27, 0x01});
        // Only the two leading bytes are expected, because the key depends on the seed;
        // richiesteProcesso cuts the seen request to the same length, so the two can be compared
        // whole.
        r.push_back({0x27, 0x02}); // the key bytes follow the seed
        r.push_back(unisco({0x3B, 0x98}, Bytes{'V', 'T', 'R', 'S', 'T', 'D', '3', '.', '0', '6'}));
        r.push_back({0x3B, 0x99, std::uint8_t(data.year() >> 8), std::uint8_t(data.year() & 0xFF),
                     std::uint8_t(data.month()), std::uint8_t(data.day())});
        return *this;
    }
    // One write of eight FF bytes for each address from 552 to 1272 in steps of 8: (1272 - 552) /
    // 8 + 1 = 91 requests, the number the timing test counts. The first carries 28 02 (552), the
    // last F8 04 (1272).
    Catena& azzeramento()
    {
        for (int a = 552; a <= 1272; a += 8)
            r.push_back(unisco({0x3B, 0xB7, std::uint8_t(a & 0xFF), std::uint8_t(a >> 8), 0x08}, ff(8)));
        return *this;
    }
    // Flash addresses go high byte first, unlike the information addresses: 0xE3FF0 becomes 0E 3F
    // F0. Start and end together take six bytes.
    static Bytes indirizzi(std::uint32_t s, std::uint32_t e)
    {
        return {std::uint8_t(s >> 16), std::uint8_t(s >> 8), std::uint8_t(s), std::uint8_t(e >> 16), std::uint8_t(e >> 8),
                std::uint8_t(e)};
    }
    // The erase is started with 31 02 and its range, then its result is asked with 33 02. One
    // question is enough here because the simulated ECU answers at once unless a test sets it
    // pending.
    Catena& cancellazione(std::uint32_t s, std::uint32_t e)
    {
        r.push_back(unisco({0x31, 0x02}, indirizzi(s, e)));
        r.push_back({0x33, 0x02});
        return *this;
    }
    // The format byte stands between the two addresses. It is inserted at index 4, after the
    // service byte and the three start bytes: start 0xE0000, format 05 and end 0xFBFF0 give 34 0E
    // 00 00 05 0F BF F0.
    Catena& download(std::uint32_t s, std::uint8_t f, std::uint32_t e)
    {
        Bytes m = unisco({0x34}, indirizzi(s, e));
        m.insert(m.begin() + 4, f);
        r.push_back(m);
        return *this;
    }
    // Map lines: "Sn" as characters, then the pairs; software lines: every pair.
    Catena& righeMappa(const fs::path& f)
    {
        // "S2" travels as the characters 53 32 and the rest of the line as bytes, so a line
        // S214... is sent as 36 53 32 14 and so on. The first and last records of the file are
        // sent too, which sets maps apart from software files.
        for (const QString& l : righeDi(f))
            r.push_back(unisco({0x36, std::uint8_t(l[0].unicode()), std::uint8_t(l[1].unicode())}, daHex(l.mid(2))));
        return *this;
    }
    // Starts from the second line, as the header is never sent. In an S19 file the two type
    // characters are replaced by one 00 byte; in the other format the line already holds such a
    // byte as its first pair and is sent whole.
    Catena& righeSoftware(const fs::path& f, bool s19)
    {
        const QStringList l = righeDi(f);
        for (qsizetype i = 1; i < l.size(); ++i)
            r.push_back(unisco({0x36}, s19 ? unisco({0x00}, daHex(l[i].mid(2))) : daHex(l[i])));
        return *this;
    }
    // Closes the transfer with 37, starts the check over the same range as the download, followed
    // by two zero bytes, and asks its result with 33 01. A second download is closed here once,
    // together with the first.
    Catena& verifica(std::uint32_t s, std::uint32_t e)
    {
        r.push_back({0x37});
        r.push_back(unisco(unisco({0x31, 0x01}, indirizzi(s, e)), {0x00, 0x00}));
        r.push_back({0x33, 0x01});
        return *this;
    }
    Catena& reset()
    {
        r.push_back({0x11, 0x01});
        return *this;
    }
};

// Tells the programming requests from the link's own traffic by their service byte. The polling
// (3E) is not in the list, so it can go on after a process has stopped without being counted as
// part of it.
bool diProgrammazione(const Bytes& b)
{
    static const std::uint8_t servizi[] = {0x11, 0x27, 0x31, 0x33, 0x34, 0x36, 0x37, 0x3B};
    return !b.empty() && std::find(std::begin(servizi), std::end(servizi), b[0]) != std::end(servizi);
}

// Flash content after an erase of s..e and the writes of the given files.
Flash attesa(Flash f, std::uint32_t s, std::uint32_t e)
{
    // The end address is erased too. The loop has no step of its own because erase returns the
    // next element. With the old content up to 0xE3FFF and an erase up to 0xE3FF0, the last 15
    // bytes keep 55.
    for (auto it = f.lower_bound(s); it != f.end() && it->first <= e;)
        it = f.erase(it);
    return f;
}
// Lays the map's records over the content already there. The records are read by the simulator's
// own function, so call this after attesa: the other way round the erase would take the new bytes
// away.
void aggiungoMappa(Flash& f, const fs::path& file)
{
    std::vector<std::string> l;
    for (const QString& r : righeDi(file))
        l.push_back(r.toStdString());
    for (const auto& [a, v] : sim::FlashFromSRecords(l))
        f[a] = v;
}
// software and loader lines: 00 (or the type), count, 3 address bytes, data, checksum
void aggiungoRighe(Flash& f, const fs::path& file, bool s19)
{
    const QStringList l = righeDi(file);
    // Skips the header line, just as righeSoftware does, so the expected flash holds only what is
    // really sent.
    for (qsizetype i = 1; i < l.size(); ++i) {
        // Both formats are brought to one layout: byte 0 the type, byte 1 the count, bytes 2 to 4
        // the address with the high byte first, then the data.
        const Bytes b = s19 ? unisco({0x00}, daHex(l[i].mid(2))) : daHex(l[i]);
        const std::uint32_t a = (std::uint32_t(b[2]) << 16) | (std::uint32_t(b[3]) << 8) | b[4];
        // Data starts at index 5, and k + 1 < size leaves out the last byte, the checksum. A
        // record of ten bytes thus writes four, at addresses a to a + 3.
        for (std::size_t k = 5; k + 1 < b.size(); ++k)
            f[a + std::uint32_t(k - 5)] = b[k];
    }
}

// A connected bench with a simulated flash and a page that listens. It works on the program's
// global state, so only one may live at a time; each case builds its own and the destructor puts
// the globals back.
struct BancoProgrammazione : BancoCollegamento {
    std::shared_ptr<sim::FlashState> flash;
    Pagina pagina;
    Flash vecchia; // what the flash held before
    // How many requests the ECU had seen when the last process was started. The counting methods
    // look only from here on, so connection traffic and earlier runs on the same bench stay out.
    std::size_t inizio = 0;

    BancoProgrammazione() : BancoCollegamento("QKS")
    {
        std::filesystem::copy_file(std::filesystem::path(std::getenv("GASECU_DATA_DIR")) / "ENGLISH.LFG",
                                   CartellaProgramma / "ENGLISH.LFG");
        LinguaCorrente = QStringLiteral("ENGLISH");
        InstalloRecuperoCollegamento();
        RegistroRecuperoTaraturaA();
        RegistroRecuperoTunnel();
        RegistroRecuperoSalvaOWL();
        RegistroSeguitiTunnel();
        RegistroSeguitiSalvaOWL();
        programma.paginaPersa = [this] { ++aperturePaginaPersa; };
        // The relink asks this port how a process goes on after a new link. Without it a process
        // that waits for the ECU's restart would have nobody to take it up again.
        Porta<ContinuazioneProcesso>::installo(&ContinuazioneRiprogrammazione);
        RegistroGestoriParametri();
        RegistroGestoriRiprogrammazione();
        flash = sim::InstallFlash(*ecu, "QKS");
        // The old content is 0x4000 bytes of 55, from 0xE0000 to 0xE3FFF. A value that is not the
        // erased state makes it visible both that an erase took place and where it stopped.
        for (std::uint32_t a = 0xE0000; a < 0xE4000; ++a)
            vecchia[a] = 0x55;
        // The simulator gets a copy and vecchia stays unchanged, so after a run the expected
        // content can still be built from what was there before.
        flash->flash = vecchia;
        fs::create_directories(CartellaProgramma / "SOFTWARE");
        for (const auto& e : fs::directory_iterator(cartellaDatiProgrammazione()))
            fs::copy_file(e.path(), CartellaProgramma / "SOFTWARE" / e.path().filename());
        // whole maps: with their S8, and without it for a download that software follows
        scrivo("MAPPA.ULP", RigheMappaIntera());
        scrivo("MAPPA_SW.ULP", RigheMappaIntera(false));
        // The process object is global: it is cleared of what an earlier test left before the page
        // is added to it.
        Programmazione.azzero();
        Programmazione.aggiungo(&pagina);
        ImpostoPausaMessaggi(0.005f);
        avvio();
        // A fatal assertion cannot be used in a constructor, so a failed connection is only noted
        // here; that is why the tests assert connesso() again before they start anything.
        EXPECT_TRUE(connesso());
    }
    // Runs before the base bench is taken down. The page is taken out of the global process object
    // first, since that object would otherwise keep a pointer to a member about to be destroyed;
    // then the registries and the port are emptied for the next bench.
    ~BancoProgrammazione()
    {
        Programmazione.rimuovo(&pagina);
        Programmazione.azzero();
        RegistroRecuperi.azzero();
        Porta<ContinuazioneProcesso>::installo(nullptr);
        LinguaCorrente.clear();
        RegistroPagine::istanza().azzero();
    }
    // Writes with CR LF after each line, the last included. righeDi splits on the same pair, and
    // the sent and total byte counts of a download include these two characters.
    void scrivo(const char* nome, const QStringList& righe) const
    {
        QByteArray t;
        for (const QString& r : righe)
            t += r.toLatin1() + "\r\n";
        EXPECT_TRUE(writeFileWhole(file(nome), t));
    }
    // An empty name gives an empty path and not the SOFTWARE folder: that is how a test says that
    // the process has no first or no second file.
    fs::path file(const char* nome) const { return nome && *nome ? CartellaProgramma / "SOFTWARE" / nome : fs::path(); }

    // Starts a process as a page would, with the page code set first. The result must be looked at
    // by the caller: a refused file gives avviato false and a message, and no end is then told to
    // the page.
    AvvioProcesso parto(TipoProcesso tipo, int codicePagina, const char* primo, const char* secondo = "",
                        bool cancellaErrori = false)
    {
        CodicePagina = std::uint8_t(codicePagina);
        // Taken before the start, so that a request sent by the start itself is counted as well.
        inizio = ecu->requests.size();
        return Programmazione.avvio({tipo, file(primo), file(secondo), cancellaErrori});
    }
    // True as soon as an end has been told, whether completed or interrupted. The ends of earlier
    // runs stay in the list, so a test that runs twice on one bench must clear esiti before it
    // waits again. The limit is in virtual milliseconds.
    bool finito(double maxMs = 300000)
    {
        return loop.runUntil([&] { return !pagina.esiti.empty(); }, maxMs);
    }
    // The ECU's requests since the start, the key bytes left out.
    std::vector<Bytes> richiesteProcesso() const
    {
        std::vector<Bytes> r(ecu->requests.begin() + long(inizio), ecu->requests.end());
        // The key is cut off because it changes with the seed. As a result, a prefix given to
        // conta can name 27 02 but not the bytes that follow it.
        for (Bytes& b : r)
            if (b.size() > 2 && b[0] == 0x27 && b[1] == 0x02)
                b.resize(2);
        return r;
    }
    // Counts the requests that begin with the given bytes, since the last start. An empty prefix
    // matches each request, so conta({}) is their total number.
    int conta(const Bytes& prefisso) const
    {
        int n = 0;
        for (const Bytes& b : richiesteProcesso())
            n += b.size() >= prefisso.size() && std::equal(prefisso.begin(), prefisso.end(), b.begin());
        return n;
    }
    // The later of the bench's virtual date and a fixed floor, which is the date the chain is
    // expected to carry when the virtual clock stands earlier than that.
    QDate dataProgrammazione() const { return std::max(loop.now().date(), QDate(2026, 3, 15)); }
    // Expected texts are read from the language file by key, so the tests hold the program to the
    // right message and not to its wording.
    QString testo(const char* chiave) const
    {
        return LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QString::fromLatin1(chiave));
    }
};

// A code of a step of any process.
bool codiceDiProcesso(int c)
{
    // Tries each step of each process. The c >= 0 test is needed because a step that a process
    // lacks has code -1, the same value CodiceRichiesta takes when idle: without it an idle link
    // would look like a running process.
    for (int t = 0; t < NumeroProcessi; ++t)
        for (int f = 0; f < NumeroFasi; ++f)
            if (c >= 0 && CodiceFase(TipoProcesso(t), Fase(f)) == c)
                return true;
    return false;
}

// The expected requests must come first, one for one and with nothing between them, so even a
// polling request in the middle of a chain fails. An assertion that fails in here leaves this
// function only, not the calling test.
void confronto(const std::vector<Bytes>& visto, const std::vector<Bytes>& atteso)
{
    // Keeps the loop below from reading past the end when the process stopped early.
    ASSERT_GE(visto.size(), atteso.size());
    for (std::size_t i = 0; i < atteso.size(); ++i)
        ASSERT_EQ(visto[i], atteso[i]) << "request " << i;
    // what follows is the reconnection only
    for (std::size_t i = atteso.size(); i < visto.size(); ++i)
        EXPECT_FALSE(diProgrammazione(visto[i])) << "request " << i;
}

} // namespace

// Runs each kind of process to its end and compares two independent results: the requests on the
// wire, in order, and the flash content that they leave. Either could be right with the other
// wrong.
TEST(ProcessoProgrammazione, OgniProcessoSulFiloENellaFlash)
{
    struct Caso {
        const char* nome;
        TipoProcesso tipo;
        int pagina;
        const char* primo;
        const char* secondo;
        bool cancellaErrori;
        // The value of CodiceRichiesta once the process has ended: -1 when nothing is left to ask,
        // otherwise the code at which the page's own job goes on.
        int codiceFinale;
        // Chain and flash are functions of the bench, since the file paths and the date they need
        // exist only once the case has built its own.
        std::function<Catena(const BancoProgrammazione&)> catena;
        std::function<Flash(const BancoProgrammazione&)> flash;
    };
    // M is where the map starts. The range ends at F when a map is sent alone and at FS when
    // software follows it, or when the whole memory is erased.
    const std::uint32_t M = 0xE0000, F = 0xE3FF0, FS = 0xFBFF0;
    const Caso casi[] = {
        {"map only", TipoProcesso::Mappa, 20, "MAPPA.ULP", "", false, -1,
         [&](const BancoProgrammazione& b) {
             Catena c;
             c.informazioni().riempimento().accesso(b.dataProgrammazione()).azzeramento().cancellazione(M, F);
             c.download(M, 0x00, F).righeMappa(b.file("MAPPA.ULP")).verifica(M, F).reset();
             return c;
         },
         [&](const BancoProgrammazione& b) {
             Flash f = attesa(b.vecchia, M, F);
             aggiungoMappa(f, b.file("MAPPA.ULP"));
             return f;
         }},
        {"map and software: a second download with 05, the header never sent", TipoProcesso::Mappa, 20,
         "MAPPA_SW.ULP", "QKS01012001.HEX", false, -1,
         [&](const BancoProgrammazione& b) {
             // One erase covers map and software together, up to FS. Both downloads then name the
             // full range from M, and only the format byte, 00 and then 05, tells them apart.
             Catena c;
             c.informazioni().riempimento().accesso(b.dataProgrammazione()).azzeramento().cancellazione(M, FS);
             c.download(M, 0x00, FS).righeMappa(b.file("MAPPA_SW.ULP"));
             c.download(M, 0x05, FS).righeSoftware(b.file("QKS01012001.HEX"), false).verifica(M, FS).reset();
             return c;
         },
         [&](const BancoProgrammazione& b) {
             // Built in the order of the process: erase, map, software. The map file used here
             // lacks its S8 record, because software still follows it.
             Flash f = attesa(b.vecchia, M, FS);
             aggiungoMappa(f, b.file("MAPPA_SW.ULP"));
             aggiungoRighe(f, b.file("QKS01012001.HEX"), false);
             return f;
         }},
        {"loader: 05 download of the loader file, no reset", TipoProcesso::Caricatore, 20, "", "KER-QKS0012.S19",
         false, -1,
         [&](const BancoProgrammazione& b) {
             // The loader touches none of the map's information: it goes straight to the access,
             // then erases, loads and checks 0xE4000 to 0xE8000.
             Catena c;
             c.accesso(b.dataProgrammazione()).cancellazione(0xE4000, 0xE8000).download(0xE4000, 0x05, 0xE8000);
             c.righeSoftware(b.file("KER-QKS0012.S19"), true).verifica(0xE4000, 0xE8000);
             return c;
         },
         [&](const BancoProgrammazione& b) {
             // No erase is applied to the expected content, because the old content ends at
             // 0xE3FFF, below the loader's range, and so has nothing there to lose.
             Flash f = b.vecchia;
             aggiungoRighe(f, b.file("KER-QKS0012.S19"), true);
             return f;
         }},
        {"saved map, programming information kept", TipoProcesso::SalvaMappa, 21, "MAPPA.ULP", "", false,
         626,
         [&](const BancoProgrammazione& b) {
             // Without the clearing option only the write at 551 is sent: neither the fill writes
             // nor the 91 zeroing writes may appear, or the information meant to be kept would be
             // lost.
             Catena c;
             c.informazioni().accesso(b.dataProgrammazione()).cancellazione(M, F).download(M, 0x00, F);
             c.righeMappa(b.file("MAPPA.ULP")).verifica(M, F).reset();
             return c;
         },
         [&](const BancoProgrammazione& b) {
             Flash f = attesa(b.vecchia, M, F);
             aggiungoMappa(f, b.file("MAPPA.ULP"));
             return f;
         }},
        {"saved map, programming information cleared", TipoProcesso::SalvaMappa, 21, "MAPPA.ULP", "", true,
         626,
         [&](const BancoProgrammazione& b) {
             Catena c;
             c.informazioni().accesso(b.dataProgrammazione()).azzeramento().cancellazione(M, F).download(M, 0x00, F);
             c.righeMappa(b.file("MAPPA.ULP")).verifica(M, F).reset();
             return c;
         },
         [&](const BancoProgrammazione& b) {
             Flash f = attesa(b.vecchia, M, F);
             aggiungoMappa(f, b.file("MAPPA.ULP"));
             return f;
         }},
        {"start map with software", TipoProcesso::MappaAvvio, 24, "MAPPA_SW.ULP", "QKS01012001.HEX",
         false, 826,
         [&](const BancoProgrammazione& b) {
             // The same chain as a map with software, with the two mode requests in front of it.
             Catena c;
             c.modo().informazioni().riempimento().accesso(b.dataProgrammazione()).azzeramento().cancellazione(M, FS);
             c.download(M, 0x00, FS).righeMappa(b.file("MAPPA_SW.ULP"));
             c.download(M, 0x05, FS).righeSoftware(b.file("QKS01012001.HEX"), false).verifica(M, FS).reset();
             return c;
         },
         [&](const BancoProgrammazione& b) {
             Flash f = attesa(b.vecchia, M, FS);
             aggiungoMappa(f, b.file("MAPPA_SW.ULP"));
             aggiungoRighe(f, b.file("QKS01012001.HEX"), false);
             return f;
         }},
        {"erase", TipoProcesso::Cancellazione, 8, "", "", false, -1,
         [&](const BancoProgrammazione& b) {
             // Only the erase and the reset follow the access. With no download there is nothing
             // to check, so 37, 31 01 and 33 01 are absent.
             Catena c;
             c.informazioni().riempimento().accesso(b.dataProgrammazione()).azzeramento().cancellazione(M, FS).reset();
             return c;
         },
         [&](const BancoProgrammazione& b) { return attesa(b.vecchia, M, FS); }},
    };
    for (const auto& k : casi) {
        SCOPED_TRACE(k.nome);
        BancoProgrammazione b;
        ASSERT_TRUE(b.connesso());
        // A diagnosis copy is put in place beforehand, so that it can be seen which process
        // removes it.
        const fs::path diagnosi = CartellaProgramma / "OWLDIAGNOSI.TMP";
        ASSERT_TRUE(writeFileWhole(diagnosi, "copy"));
        // Marks the pages as modified before the run; without this the later test that they are no
        // longer marked would pass by itself.
        StatoMenu.PagineModificate.fill(true);
        const AvvioProcesso a = b.parto(k.tipo, k.pagina, k.primo, k.secondo, k.cancellaErrori);
        ASSERT_TRUE(a.avviato) << a.messaggio.toStdString();
        // The key of the text shown last. The start map has none here, because its text comes from
        // another section of the language file and is read further down.
        const char* ultimo = k.tipo == TipoProcesso::Caricatore || k.tipo == TipoProcesso::Mappa ? "SEGNALAZIONE_70"
                           : k.tipo == TipoProcesso::MappaAvvio                                   ? nullptr
                                                                                                  : "SEGNALAZIONE_76";
        // Compares the characters and not the pointers, hence the string_view. At this moment text
        // 76 must be the last one shown and text 70 must not have appeared at all.
        if (ultimo && std::string_view(ultimo) == "SEGNALAZIONE_70") {
            // the ECU restarts first: completion is told once the new link is up
            ASSERT_TRUE(b.loop.runUntil([] { return RiaggancioInCorso(); }, 300000));
            ASSERT_FALSE(b.pagina.testi.empty());
            EXPECT_EQ(b.pagina.testi.back().toStdString(), b.testo("SEGNALAZIONE_76").toStdString());
            EXPECT_EQ(std::count(b.pagina.testi.begin(), b.pagina.testi.end(), b.testo(ultimo)), 0);
        }
        ASSERT_TRUE(b.finito());
        // Compares the whole list, so an end told twice fails just as a wrong one does.
        EXPECT_EQ(b.pagina.esiti, std::vector<EsitoProcesso>{EsitoProcesso::Completato});
        EXPECT_TRUE(b.pagina.cancellazioniRifiutate.empty());
        confronto(b.richiesteProcesso(), k.catena(b).r);
        EXPECT_TRUE(b.flash->flash == k.flash(b));
        EXPECT_EQ(CodiceRichiesta, k.codiceFinale);
        EXPECT_FALSE(Programmazione.inCorso());
        EXPECT_TRUE(CollegamentoAttivo());
        // The erase sends no file, so its byte counts and percentage are left out of the
        // comparison.
        if (k.tipo != TipoProcesso::Cancellazione) {
            // CR LF files: every line counted with its two line-end characters
            EXPECT_EQ(StatoScaricamento.ByteInviati, StatoScaricamento.ByteTotali);
            EXPECT_EQ(b.pagina.percento, 100);
        }
        // The start map and the erase are not held to this: only the map, the loader and the saved
        // map are expected to clear the marks.
        if (k.tipo != TipoProcesso::MappaAvvio && k.tipo != TipoProcesso::Cancellazione) {
            for (bool m : StatoMenu.PagineModificate)
                EXPECT_FALSE(m);
        }
        EXPECT_EQ(fs::exists(diagnosi), k.tipo != TipoProcesso::SalvaMappa);
        // The loader's update ends without a reset request, as its chain shows; the other
        // processes reset the ECU once, at the end.
        EXPECT_EQ(b.flash->security.resets, k.tipo == TipoProcesso::Caricatore ? 0 : 1);
        ASSERT_FALSE(b.pagina.testi.empty());
        const QString finale = ultimo ? b.testo(ultimo)
                                      : LeggoTestoLingua(QStringLiteral("InizioTunnel"), QStringLiteral("SEGNALAZIONE.14"));
        EXPECT_EQ(b.pagina.testi.back(), finale);
    }
}

// Each download file is checked whole before the first request: a damaged one
// is refused naming the file and the reason, and the ECU sees nothing of it.
TEST(ProcessoProgrammazione, FileGuastoRifiutatoPrimaDiCancellare)
{
    const QStringList mappa = RigheMappaIntera(); // S0, 80 S2 lines of 100 bytes, S8
    const QString fine = mappa.back();
    auto senza = [](QStringList l, int i) {
        l.removeAt(i);
        return l;
    };
    // The new line goes in front of index i and becomes line i + 1 itself.
    auto con = [](QStringList l, int i, const QString& r) {
        l.insert(i, r);
        return l;
    };
    auto cambio = [](QStringList l, int i, const QString& r) {
        l[i] = r;
        return l;
    };
    QStringList guasta = mappa;
    // Characters 0 to 9 of an S2 line are type, count and address, so position 12 is a data digit.
    // It becomes 7, or 8 if it was 7 already, so it surely changes; the checksum at the end is
    // left as it was and no longer fits.
    guasta[2].replace(12, 1, guasta[2][12] == QLatin1Char('7') ? QStringLiteral("8") : QStringLiteral("7"));
    const QString lunga = QStringLiteral("S2") + QString(250, QLatin1Char('0')); // 127 bytes with the service byte
    const QString cento = QString::fromLatin1(QByteArray(100, 'A'));
    const QStringList software = righeDi(cartellaDatiProgrammazione() / "QKS01012001.HEX");
    QStringList caricatore = righeDi(cartellaDatiProgrammazione() / "KER-QKS0012.S19");
    QStringList caricatoreTagliato = caricatore;
    // Cutting one character leaves half a byte at the end of the first record after the header.
    caricatoreTagliato[1].chop(1);
    // A list holding one empty string is not an empty list, and the table uses the difference: as
    // the first file it asks for a file of zero bytes, as the second for the shipped software.
    const QString vuoto;
    struct Caso {
        const char* nome;
        TipoProcesso tipo;
        QStringList primo;      // empty: no first file
        QStringList secondo;    // none when empty; {""} the shipped software
        const char* refuso;     // the file named: "P" the first, "S" the second
        const char* chiave;     // the reason
        // Line number in the file, counted from 1, as the message gives it; 0 when the reason
        // concerns the file as a whole and its text has no place for a number.
        int riga;
    };
    const Caso casi[] = {
        {"cut at a line boundary", TipoProcesso::Mappa, mappa.mid(0, 25), {}, "P", "SCARICO_FINE", 0},
        {"cut, its S8 put back", TipoProcesso::Mappa, mappa.mid(0, 25) << fine, {}, "P", "SCARICO_INCOMPLETO", 0},
        {"one S2 record only", TipoProcesso::Mappa, {mappa[0], mappa[1], fine}, {}, "P", "SCARICO_INCOMPLETO", 0},
        {"a junk line in place of an S2", TipoProcesso::Mappa, cambio(mappa, 10, "HELLO"), {}, "P", "SCARICO_RIGA",
         11},
        {"an S2 record left out", TipoProcesso::Mappa, senza(mappa, 10), {}, "P", "SCARICO_BUCO", 11},
        {"the first S2 record left out", TipoProcesso::Mappa, senza(mappa, 1), {}, "P", "SCARICO_BUCO", 2},
        {"two overlapping records, each whole", TipoProcesso::Mappa,
         con(mappa, 11, RigaS19('2', 0xE0000 + 950, 3, cento.toLatin1())), {}, "P", "SCARICO_SOVRAPPOSTO", 12},
        {"an S4 record", TipoProcesso::Mappa, con(mappa, 5, RigaS19('4', 0, 3, "AB")), {}, "P", "SCARICO_TIPO", 6},
        {"an S9 end in place of the S8", TipoProcesso::Mappa, cambio(mappa, 81, "S9030000FC"), {}, "P",
         "SCARICO_TIPO", 82},
        {"a record past the map", TipoProcesso::Mappa, con(mappa, 81, RigaS19('2', 0xE0000 + 8000, 3, "AB")), {},
         "P", "SCARICO_FUORI", 82},
        {"a line after the end", TipoProcesso::Mappa, mappa + QStringList{mappa[1]}, {}, "P", "SCARICO_DOPO_FINE",
         83},
        {"a header in the middle", TipoProcesso::Mappa, con(mappa, 5, mappa[0]), {}, "P", "SCARICO_INTESTAZIONE", 6},
        {"a wrong checksum", TipoProcesso::Mappa, guasta, {}, "P", "SCARICO_RIGA", 3},
        {"a line too long for a frame", TipoProcesso::Mappa, con(mappa, 1, lunga), {}, "P", "SCARICO_RIGA", 2},
        {"an S8 before the software", TipoProcesso::Mappa, mappa, {vuoto}, "P", "SCARICO_TIPO", 82},
        {"software line not hexadecimal", TipoProcesso::Mappa, RigheMappaIntera(false),
         cambio(software, 2, software[2] + "Z1"), "S", "SCARICO_RIGA", 3},
        {"software without a line to send", TipoProcesso::Mappa, RigheMappaIntera(false), {software[0]}, "S",
         "SCARICO_VUOTO", 0},
        {"software record left out", TipoProcesso::Mappa, RigheMappaIntera(false), senza(software, 2), "S",
         "SCARICO_BUCO", 3},
        {"software over the map", TipoProcesso::Mappa, RigheMappaIntera(false),
         {software[0], QStringLiteral("00") + RigaS19('2', 0xE1000, 3, "AB").mid(2)}, "S", "SCARICO_FUORI", 2},
        {"start map damaged", TipoProcesso::MappaAvvio, guasta, {}, "P", "SCARICO_RIGA", 3},
        {"loader record cut", TipoProcesso::Caricatore, {}, caricatoreTagliato, "S", "SCARICO_RIGA", 2},
        {"loader without its end record", TipoProcesso::Caricatore, {}, senza(caricatore, 3), "S", "SCARICO_FINE",
         0},
        {"loader outside its range", TipoProcesso::Caricatore, {},
         {caricatore[0], RigaS19('2', 0xE8000, 3, "AB"), caricatore[3]}, "S", "SCARICO_FUORI", 2},
        {"saved map empty", TipoProcesso::SalvaMappa, {vuoto}, {}, "P", "SCARICO_FILE_VUOTO", 0},
        {"saved map cut", TipoProcesso::SalvaMappa, mappa.mid(0, 40), {}, "P", "SCARICO_FINE", 0},
    };
    for (const auto& k : casi) {
        SCOPED_TRACE(k.nome);
        BancoProgrammazione b;
        ASSERT_TRUE(b.connesso());
        // Unlike the bench's own scrivo, this one leaves out empty strings, so a list with one
        // empty string gives a file with no bytes and not a file with an empty line.
        auto scrivo = [&](const char* nome, const QStringList& righe) {
            QByteArray t;
            for (const QString& r : righe)
                if (!r.isEmpty())
                    t += r.toLatin1() + "\r\n";
            EXPECT_TRUE(writeFileWhole(b.file(nome), t));
        };
        if (!k.primo.isEmpty())
            scrivo("PRIMO.ULP", k.primo);
        // The list with one empty string is not written out: it stands for the software file that
        // the bench has already copied.
        const bool secondoScritto = !k.secondo.isEmpty() && !(k.secondo.size() == 1 && k.secondo[0].isEmpty());
        if (secondoScritto)
            scrivo("SECONDO.HEX", k.secondo);
        const char* secondo = secondoScritto ? "SECONDO.HEX"
                            : k.secondo.isEmpty() || k.tipo == TipoProcesso::SalvaMappa ? ""
                                                                                         : "QKS01012001.HEX";
        // The start itself must refuse, so avviato is the first thing looked at; what follows
        // proves that the refusal had no effect.
        const AvvioProcesso a = b.parto(k.tipo, 20, k.primo.isEmpty() ? "" : "PRIMO.ULP", secondo);
        EXPECT_FALSE(a.avviato);
        QString motivo = b.testo(k.chiave);
        // Only the reasons tied to a line have a place for its number; filling it in for the
        // others would leave a stray argument.
        if (k.riga > 0)
            motivo = motivo.arg(k.riga);
        const QString nome = *k.refuso == 'P' ? QStringLiteral("PRIMO.ULP") : QString::fromLatin1(secondo);
        EXPECT_EQ(a.messaggio, b.testo("FILE_SCARICO_RIFIUTATO").arg(nome, motivo));
        // Gives a request sent late, from a step on the loop, the time to show up before the
        // counts are taken.
        b.loop.advance(5000);
        // The total number of requests equals the number of polling requests, so nothing else of
        // any kind was sent.
        EXPECT_EQ(b.conta({}), b.conta({0x3E})); // only the polling went on
        EXPECT_EQ(b.conta({0x31}) + b.conta({0x34}) + b.conta({0x36}), 0);
        EXPECT_TRUE(b.flash->flash == b.vecchia);
        EXPECT_TRUE(b.flash->erases.empty());
        EXPECT_EQ(CodiceRichiesta, -1);
        EXPECT_FALSE(Programmazione.inCorso());
    }
}

// When the result of the erase or of the check is not ready, the question is asked again, up to a
// limit. The cases stand on both sides of each limit: within it the download completes, beyond it
// the ECU is reset and the process ends as interrupted.
TEST(ProcessoProgrammazione, RispostePendentiEOccupatoRipetute)
{
    struct Caso {
        const char* nome;
        std::function<void(sim::FlashState&)> guasto;
        Bytes richiesta;
        // The first request and its repeats: 3 pending answers make 4 requests. Past the limit it
        // is the limit plus one: 20 retries make 21 for the erase, 10 make 11 for the check.
        int volte;      // requests of it the ECU sees
        bool completo;  // the download ends; else the ECU is reset after the last retry
    };
    const Caso casi[] = {
        {"erase pending 3 times", [](sim::FlashState& f) { f.erasePending = 3; }, {0x33, 0x02}, 4, true},
        {"erase pending past the 20 retries", [](sim::FlashState& f) { f.erasePending = 25; }, {0x33, 0x02}, 21,
         false},
        {"check pending twice", [](sim::FlashState& f) { f.checkPending = 2; }, {0x33, 0x01}, 3, true},
        {"check pending past the 10 retries", [](sim::FlashState& f) { f.checkPending = 15; }, {0x33, 0x01}, 11,
         false},
        {"check busy 5 times", [](sim::FlashState& f) { f.checkBusy = 5; }, {0x33, 0x01}, 6, true},
    };
    for (const auto& k : casi) {
        SCOPED_TRACE(k.nome);
        BancoProgrammazione b;
        ASSERT_TRUE(b.connesso());
        // Set before the start, so the counter is in place when the process reaches its first
        // question.
        k.guasto(*b.flash);
        ASSERT_TRUE(b.parto(TipoProcesso::Mappa, 20, "MAPPA.ULP").avviato);
        if (k.completo) {
            ASSERT_TRUE(b.finito());
            EXPECT_EQ(b.conta(k.richiesta), k.volte);
            EXPECT_EQ(b.conta({0x11, 0x01}), 1);
            Flash f = attesa(b.vecchia, 0xE0000, 0xE3FF0);
            aggiungoMappa(f, b.file("MAPPA.ULP"));
            EXPECT_TRUE(b.flash->flash == f);
            continue;
        }
        // the refusal resets the ECU and the process ends over the new link
        ASSERT_TRUE(b.loop.runUntil([&] { return b.conta({0x11, 0x01}) == 1; }, 300000));
        // The reset on the wire comes before the new link. Waiting for an active link and for a
        // code that belongs to no process makes sure that the relink has finished before the end
        // is examined.
        ASSERT_TRUE(b.loop.runUntil(
            [&] { return CollegamentoAttivo() && !codiceDiProcesso(CodiceRichiesta) && CodiceRichiesta != 9999; },
            20000));
        EXPECT_EQ(b.conta(k.richiesta), k.volte);
        EXPECT_FALSE(Programmazione.inCorso());
        EXPECT_EQ(b.pagina.esiti, std::vector<EsitoProcesso>{EsitoProcesso::Interrotto});
        // An erase whose result never came must not be followed by a download; in the check cases
        // the download had already been made, so this does not apply to them.
        if (k.richiesta[1] == 0x02) {
            EXPECT_EQ(b.conta({0x34}), 0);
        }
        b.loop.advance(10000);
        // The one seed request is that of the first attempt. A second would mean that the process
        // had started again after being interrupted.
        EXPECT_EQ(b.conta({0x27, 0x01}), 1); // nothing starts again by itself
    }
}

// A refused seed is not the end: the ECU is reset and, once linked again, the process resumes from
// the seed with its code kept. The steps before it are not sent again, and the process still
// completes.
TEST(ProcessoProgrammazione, SemeRifiutatoResetERipartenzaConIlCodiceTenuto)
{
    struct Caso {
        TipoProcesso tipo;
        int pagina;
        const char* primo;
    };
    const Caso casi[] = {{TipoProcesso::Mappa, 20, "MAPPA.ULP"},
                         {TipoProcesso::MappaAvvio, 24, "MAPPA.ULP"},
                         {TipoProcesso::Cancellazione, 8, ""}};
    for (const auto& k : casi) {
        SCOPED_TRACE(Definizione(k.tipo).base);
        BancoProgrammazione b;
        ASSERT_TRUE(b.connesso());
        b.flash->seedRefusals = 1;
        ASSERT_TRUE(b.parto(k.tipo, k.pagina, k.primo).avviato);
        ASSERT_TRUE(b.finito());
        const auto r = b.richiesteProcesso();
        const auto primo = std::find(r.begin(), r.end(), Bytes{0x27, 0x01});
        ASSERT_NE(primo, r.end());
        // Needed before the next request is read, and it also makes the search from primo + 2
        // start within the list.
        ASSERT_LT(primo + 1, r.end());
        EXPECT_EQ(*(primo + 1), (Bytes{0x11, 0x01}));
        // after the new link the process goes on from the seed, not from its first request
        auto dopo = std::find_if(primo + 2, r.end(), diProgrammazione);
        // The requests of the new link stand between the reset and the resumed chain; the search
        // passes over them to the first programming request.
        ASSERT_NE(dopo, r.end());
        EXPECT_EQ(*dopo, (Bytes{0x27, 0x01}));
        EXPECT_EQ(b.conta({0x27, 0x01}), 2);
        // One reset for the refusal and one at the end of the process.
        EXPECT_EQ(b.flash->security.resets, 2);
        EXPECT_EQ(b.pagina.esiti, std::vector<EsitoProcesso>{EsitoProcesso::Completato});
        Flash f = k.tipo == TipoProcesso::Cancellazione ? attesa(b.vecchia, 0xE0000, 0xFBFF0)
                                                        : attesa(b.vecchia, 0xE0000, 0xE3FF0);
        if (k.tipo != TipoProcesso::Cancellazione)
            aggiungoMappa(f, b.file(k.primo));
        EXPECT_TRUE(b.flash->flash == f);
    }
}

// Whatever step the ECU falls silent on, the process stops there: once the
// link is back the page's job finds it stopped, and nothing more of it goes
// to the ECU (a new seed included) until it is started again.
TEST(ProcessoProgrammazione, SilenzioDellaCentralina)
{
    struct Caso {
        const char* nome;
        TipoProcesso tipo;
        int pagina;
        Bytes prefisso;
        // Which occurrence of the prefix stays unanswered, counted from 1: 3 with 36 is the third
        // line of the transfer.
        int volta;
    };
    const Caso casi[] = {
        {"during the transfer (120)", TipoProcesso::Mappa, 20, {0x36}, 3},
        {"at the seed of the start map (800)", TipoProcesso::MappaAvvio, 24, {0x27, 0x01}, 1},
        {"at the seed of the map (100)", TipoProcesso::Mappa, 20, {0x27, 0x01}, 1},
        {"at the seed of the erase (1500)", TipoProcesso::Cancellazione, 8, {0x27, 0x01}, 1},
    };
    for (const auto& k : casi) {
        SCOPED_TRACE(k.nome);
        BancoProgrammazione b;
        ASSERT_TRUE(b.connesso());
        // An override without an answer makes the ECU stay silent on that request.
        b.flash->overrides.push_back({k.prefisso, k.volta, std::nullopt});
        const char* primo = k.tipo == TipoProcesso::Cancellazione ? "" : "MAPPA.ULP";
        ASSERT_TRUE(b.parto(k.tipo, k.pagina, primo).avviato);
        ASSERT_TRUE(b.loop.runUntil([&] { return b.conta(k.prefisso) == k.volta; }, 300000));
        // The programming requests are counted at the moment of silence, the unanswered one
        // included. The same count after ten more seconds proves that none was added, not even a
        // repeat.
        const auto fino = b.richiesteProcesso();
        const auto fermata = std::count_if(fino.begin(), fino.end(), diProgrammazione);
        ASSERT_TRUE(b.loop.runUntil([&] { return !b.pagina.continuazioni.empty(); }, 20000));
        EXPECT_FALSE(codiceDiProcesso(CodiceRichiesta));
        EXPECT_TRUE(CollegamentoAttivo());
        EXPECT_FALSE(Programmazione.inCorso());
        EXPECT_EQ(b.pagina.continuazioni, std::vector<int>{k.pagina});
        EXPECT_EQ(b.pagina.esiti, std::vector<EsitoProcesso>{EsitoProcesso::Interrotto});
        b.loop.advance(10000);
        const auto r = b.richiesteProcesso();
        EXPECT_EQ(std::count_if(r.begin(), r.end(), diProgrammazione), fermata) << "nothing more of the process";
        // Silence is handled by linking again and not by a reset, unlike a refused seed.
        EXPECT_EQ(b.flash->security.resets, 0);
        // The download file must be closed as well, though its transfer was cut off in the middle.
        EXPECT_EQ(StatoScaricamento.NumeroFileAperto, -1);
    }
}

// Puts one odd answer in place of the ECU's and looks at whether the process goes on. A bad answer
// to the erase or to the download request stops it before the next step; the check's result is
// accepted whatever its status byte, and even without one.
TEST(ProcessoProgrammazione, RisposteNonAccettate)
{
    struct Caso {
        const char* nome;
        Bytes prefisso;
        Bytes risposta;
        bool completo;
        // Looked at only in the cases that stop. It is empty in the others, where an empty prefix
        // would count each request.
        Bytes maiDopo; // a request that must not follow
    };
    const Caso casi[] = {
        {"74 without FF", {0x34}, {0x74, 0x01}, false, {0x36}},
        {"74 too short", {0x34}, {0x74}, false, {0x36}},
        {"erase refused by its status", {0x31, 0x02}, {0x71, 0x02, 0x01}, false, {0x33, 0x02}},
        {"erase result other than 00", {0x33, 0x02}, {0x73, 0x02, 0x05}, false, {0x34}},
        {"check result followed by any byte", {0x33, 0x01}, {0x73, 0x01, 0xFF}, true, {}},
        {"check result without a status byte", {0x33, 0x01}, {0x73, 0x01}, true, {}},
    };
    for (const auto& k : casi) {
        SCOPED_TRACE(k.nome);
        BancoProgrammazione b;
        ASSERT_TRUE(b.connesso());
        b.flash->overrides.push_back({k.prefisso, 1, k.risposta});
        ASSERT_TRUE(b.parto(TipoProcesso::Mappa, 20, "MAPPA.ULP").avviato);
        if (k.completo) {
            ASSERT_TRUE(b.finito());
            EXPECT_EQ(b.pagina.esiti, std::vector<EsitoProcesso>{EsitoProcesso::Completato});
            continue;
        }
        // The refused answer does not end the process at once: the test waits until the page's job
        // is asked to go on, which comes after the step's time-out and the new link.
        ASSERT_TRUE(b.loop.runUntil([&] { return !b.pagina.continuazioni.empty(); }, 300000));
        EXPECT_EQ(b.conta(k.maiDopo), 0);
        EXPECT_FALSE(codiceDiProcesso(CodiceRichiesta));
        EXPECT_EQ(b.pagina.esiti, std::vector<EsitoProcesso>{EsitoProcesso::Interrotto});
        EXPECT_FALSE(Programmazione.inCorso());
    }
}

// A total of zero gives 0 instead of a division, more sent than the total stays at 100, and the
// value is rounded to the nearest: 1 of 3 gives 33 and 2 of 3 gives 67.
TEST(ProcessoProgrammazione, PercentualeDelloScaricamento)
{
    struct Caso {
        int inviati, totali, atteso;
    };
    const Caso casi[] = {{0, 0, 0}, {5, 0, 0}, {50, 100, 50}, {150, 100, 100}, {1, 3, 33}, {2, 3, 67}};
    // The counters are global, so they are saved here and put back at the end for the tests that
    // follow.
    const StatoScaricamentoT prima = StatoScaricamento;
    for (const auto& c : casi) {
        StatoScaricamento.ByteInviati = c.inviati;
        StatoScaricamento.ByteTotali = c.totali;
        EXPECT_EQ(PercentualeScaricamento(), c.atteso) << c.inviati << "/" << c.totali;
    }
    StatoScaricamento = prima;
}

// Two levels of counting: delProcesso finds a code used twice within a process, visti a code used
// by two different processes.
TEST(ProcessoProgrammazione, LaTabellaDaUnCodiceAOgniPasso)
{
    // every code belongs to one step of one process, so a reply is never taken twice
    std::map<int, int> visti;
    for (int t = 0; t < NumeroProcessi; ++t) {
        std::set<int> delProcesso;
        for (int f = 0; f < NumeroFasi; ++f) {
            const int c = CodiceFase(TipoProcesso(t), Fase(f));
            // A negative code means that the process has no such step; several steps share it
            // without harm.
            if (c < 0)
                continue;
            // The one allowed exception: in the saved map two steps use 600. The second insertion
            // then fails, visti is not raised again, and its count still tells the number of
            // processes.
            const bool condiviso = TipoProcesso(t) == TipoProcesso::SalvaMappa && c == 600; // information then seed
            const bool nuovo = delProcesso.insert(c).second;
            EXPECT_TRUE(nuovo || condiviso) << c;
            if (nuovo)
                ++visti[c];
        }
    }
    for (const auto& [c, n] : visti)
        EXPECT_EQ(n, 1) << c;
    // Fixes a few values by hand, so that a table shifted as a whole, though still free of
    // duplicates, does not pass.
    EXPECT_EQ(CodiceFase(TipoProcesso::Mappa, Fase::Trasferimento), 120);
    EXPECT_EQ(CodiceFase(TipoProcesso::MappaAvvio, Fase::SecondaVerifica), 852);
    EXPECT_EQ(CodiceFase(TipoProcesso::Caricatore, Fase::Reset), -1);
}

// Delays one answer and sees whether the step still waits for it. Pairs of cases enclose a limit:
// the erase's result is taken after 9.5 s and not after 10.5, a transfer line after 4.5 and not
// 5.5, the check's result after 3.5 and not 4.5.
TEST(ProcessoProgrammazione, OgniPassoAttendeIlSuoTempo)
{
    struct Caso {
        const char* nome;
        Bytes prefisso;
        int volta;
        double ritardoMs;
        bool completo;
    };
    const Caso casi[] = {
        {"seed after the fill writes", {0x27, 0x01}, 1, 9500, true},
        {"erase", {0x31, 0x02}, 1, 9500, true},
        {"erase result", {0x33, 0x02}, 1, 9500, true},
        {"erase result too late", {0x33, 0x02}, 1, 10500, false},
        {"download request", {0x34}, 1, 4500, true},
        {"transfer keeps the download's time-out", {0x36}, 2, 4500, true},
        {"transfer too late", {0x36}, 2, 5500, false},
        {"check routine", {0x31, 0x01}, 1, 4500, true},
        {"check result", {0x33, 0x01}, 1, 3500, true},
        {"check result too late", {0x33, 0x01}, 1, 4500, false},
    };
    for (const auto& k : casi) {
        SCOPED_TRACE(k.nome);
        BancoProgrammazione b;
        ASSERT_TRUE(b.connesso());
        // With the two further values the ECU's normal answer is sent after the delay, where an
        // override with no answer alone would mean silence.
        b.flash->overrides.push_back({k.prefisso, k.volta, std::nullopt, true, k.ritardoMs});
        ASSERT_TRUE(b.parto(TipoProcesso::Mappa, 20, "MAPPA.ULP").avviato);
        // Holds for both outcomes, as an interruption is told to the page as an end too; the
        // comparison below tells them apart.
        ASSERT_TRUE(b.finito());
        EXPECT_EQ(b.pagina.esiti,
                  std::vector<EsitoProcesso>{k.completo ? EsitoProcesso::Completato : EsitoProcesso::Interrotto});
    }
}

// The process belongs to the program and not to the page that started it: with the page gone in
// the middle of the transfer, the ECU must still be programmed, checked and reset, since stopping
// there would leave it erased.
TEST(ProcessoProgrammazione, LaPaginaChiusaNonFermaLoScaricamento)
{
    BancoProgrammazione b;
    ASSERT_TRUE(b.connesso());
    ASSERT_TRUE(b.parto(TipoProcesso::Mappa, 20, "MAPPA.ULP").avviato);
    ASSERT_TRUE(b.loop.runUntil([&] { return b.conta({0x36}) == 2; }, 300000));
    // the page goes while its lines are being sent
    Programmazione.rimuovo(&b.pagina);
    CodicePagina = 0;
    // The removed page hears of no end, so finito would wait in vain. The reset on the wire and
    // the idle code after the new link mark the end instead.
    ASSERT_TRUE(b.loop.runUntil([&] { return b.conta({0x11, 0x01}) == 1; }, 300000));
    ASSERT_TRUE(b.loop.runUntil([&] { return CollegamentoAttivo() && CodiceRichiesta == -1; }, 20000));
    EXPECT_EQ(b.flash->checks, 1);
    Flash f = attesa(b.vecchia, 0xE0000, 0xE3FF0);
    aggiungoMappa(f, b.file("MAPPA.ULP"));
    EXPECT_TRUE(b.flash->flash == f);
    EXPECT_FALSE(Programmazione.inCorso());
    EXPECT_TRUE(b.pagina.esiti.empty());
}

// The answers to writes (7B) are shared by the programming chain and the parameter image's write
// queue. The same handler must go on with the queue under the queue's code, and do nothing under a
// code of a chain that is not running.
TEST(ProcessoProgrammazione, LeConfermeDiScritturaFuoriDallaCatena)
{
    struct Caso {
        const char* nome;
        int codice;
        Bytes risposta;
        bool allaCoda; // the parameter image's handler goes on with the write queue
    };
    const Caso casi[] = {
        {"end-page queue, 7B CE", 1600, {0x7B, 0xCE}, true},
        {"end-page queue, 7B B7", 1600, {0x7B, 0xB7}, true},
        {"tester identifier with no process running", 102, {0x7B, 0x98}, false},
        {"information write with no process running", 130, {0x7B, 0xB7}, false},
        {"date of the start map with no process running", 803, {0x7B, 0x99}, false},
    };
    for (const auto& k : casi) {
        SCOPED_TRACE(k.nome);
        BancoProgrammazione b;
        ASSERT_TRUE(b.connesso());
        CodicePagina = 25;
        // Message 0 plays the request just answered and message 1 the one waiting behind it, with
        // the index still on the first. If the handler goes on with the queue, message 1 is what
        // reaches the ECU.
        prova::CodaScrittura() = ListaRichieste{};
        prova::CodaScrittura().Messaggio[0] = {0x3B, 0xCE, 0x01};
        prova::CodaScrittura().Codice[0] = 1600;
        prova::CodaScrittura().Messaggio[1] = {0x3B, 0xB7, 0x00, 0x02, 0x02, 0x01, 0x00};
        prova::CodaScrittura().Codice[1] = 1600;
        prova::CodaScrittura().Timeout[1] = 2000;
        prova::CodaScrittura().Indice = 0;
        // Sets up the moment between a request and its answer by hand: sending is barred, the code
        // is that of the request and its time-out runs.
        prova::Stato().PossoInviare = false;
        prova::ImpostoCodice(k.codice);
        prova::TimeoutInCorso()->restart(2000);
        // No process is started through parto here, so the starting point of the counts must be
        // set by the test.
        b.inizio = b.ecu->requests.size();
        const GestoreRisposta* g = RegistroRisposte.trovo(k.risposta);
        ASSERT_NE(g, nullptr);
        // The handler only returns what is to follow; the request goes out when that is carried
        // out and the loop moves on.
        EseguoSeguito((*g)(k.risposta));
        b.loop.advance(300);
        EXPECT_EQ(b.conta({0x3B, 0xB7, 0x00, 0x02, 0x02, 0x01, 0x00}), k.allaCoda ? 1 : 0);
        // No other write than message 1 may be sent, in particular none that belongs to a chain.
        EXPECT_EQ(b.conta({0x3B}), k.allaCoda ? 1 : 0);
        EXPECT_EQ(b.conta({0x27}) + b.conta({0x31}), 0);
        if (!k.allaCoda) {
            // An answer left alone must also leave the wait as it was, with code and time-out
            // unchanged.
            EXPECT_EQ(CodiceRichiesta, k.codice);
            EXPECT_TRUE(prova::TimeoutInCorso()->isEnabled());
        }
    }
}

// What an erase left stays told until a check passes: a second attempt
// stopped before its own erase, or one whose erase the ECU refuses, still
// finds the map erased by the first; only a whole programming clears it.
TEST(ProcessoProgrammazione, LaMemoriaCancellataRestaDettaFinoAUnaVerifica)
{
    BancoProgrammazione b;
    ASSERT_TRUE(b.connesso());
    EXPECT_TRUE(Programmazione.memoriaLasciata().isEmpty()) << "nothing erased yet";
    // the first attempt erases, then the ECU falls silent during the transfer
    b.flash->overrides.push_back({{0x36}, 3, std::nullopt});
    ASSERT_TRUE(b.parto(TipoProcesso::Mappa, 20, "MAPPA.ULP").avviato);
    ASSERT_TRUE(b.loop.runUntil([&] { return !b.pagina.continuazioni.empty(); }, 300000)) << "the stop";
    // The text is kept and compared after each later attempt, so a change of its content would be
    // noticed as well as its loss.
    const QString erasa = Programmazione.memoriaLasciata();
    ASSERT_FALSE(erasa.isEmpty()) << "a stop past the erase says what the ECU holds";

    // stopped before its own erase
    ASSERT_TRUE(b.parto(TipoProcesso::Mappa, 20, "MAPPA.ULP").avviato);
    // The count starts from this attempt, so the erase of the first one is not in it. It confirms
    // that the stop comes before the second erase.
    ASSERT_EQ(b.conta({0x31, 0x02}), 0);
    Programmazione.interrotto();
    EXPECT_EQ(Programmazione.memoriaLasciata(), erasa) << "a later attempt forgets the first erase";
    // A new start needs an idle link, so the interrupted attempt is first left to run out.
    ASSERT_TRUE(b.loop.runUntil([&] { return CodiceRichiesta == -1 && !Programmazione.inCorso(); }, 60000));

    // its erase refused, as a process page tells the refusal
    ASSERT_TRUE(b.parto(TipoProcesso::Mappa, 20, "MAPPA.ULP").avviato);
    ASSERT_TRUE(b.loop.runUntil([&] { return b.conta({0x31, 0x02}) == 1; }, 300000)) << "its erase request";
    // Called directly with the code of the step in progress, which at this point is the erase; the
    // stop is then given the same way.
    Programmazione.rifiutata(CodiceRichiesta);
    Programmazione.interrotto();
    EXPECT_EQ(Programmazione.memoriaLasciata(), erasa) << "a refused erase of a retry says the ECU is intact";
    ASSERT_TRUE(b.loop.runUntil([&] { return CodiceRichiesta == -1 && !Programmazione.inCorso(); }, 60000));

    // a whole run, its check passed
    b.pagina.esiti.clear();
    ASSERT_TRUE(b.parto(TipoProcesso::Mappa, 20, "MAPPA.ULP").avviato);
    ASSERT_TRUE(b.finito());
    EXPECT_EQ(b.pagina.esiti, std::vector<EsitoProcesso>{EsitoProcesso::Completato});
    EXPECT_TRUE(Programmazione.memoriaLasciata().isEmpty());
}

namespace {

// Runs the process once undisturbed and keeps its requests as the reference. Then it repeats the
// process once for each kind of step, with that step's answer held back as pending, and expects
// the same requests each time.
void ProvoRisposteInSospeso(TipoProcesso tipo, int pagina, const char* file)
{
    SCOPED_TRACE(Definizione(tipo).base);
    std::vector<Bytes> riferimento;
    {
        // This bench lives in its own block, because it must be gone, with the globals put back,
        // before the next one is built.
        BancoProgrammazione b;
        ASSERT_TRUE(b.connesso());
        ASSERT_TRUE(b.parto(tipo, pagina, file).avviato);
        ASSERT_TRUE(b.finito());
        riferimento = b.richiesteProcesso();
    }
    // up to the final reset: what follows is the new link's
    const auto ultimo = std::find_if(riferimento.rbegin(), riferimento.rend(), diProgrammazione);
    ASSERT_NE(ultimo, riferimento.rend());
    // base() of a reverse iterator points one past the element found, so the final reset stays in
    // the reference and only what comes after it is cut.
    riferimento.erase(ultimo.base(), riferimento.end());
    // the first request of each step: service and subfunction (the transfer by its service)
    std::vector<std::size_t> passi;
    std::vector<Bytes> visti;
    for (std::size_t i = 0; i < riferimento.size(); ++i) {
        const Bytes& r = riferimento[i];
        // Requests of the link are no steps. Those with 33 are left out because a pending answer
        // makes them be asked again, so the list of requests would differ.
        if (!diProgrammazione(r) || r[0] == 0x33)
            continue;
        // Two leading bytes tell the kinds apart, so the many 3B B7 writes count as one step and
        // are tried at their first request. For 36 the second byte belongs to the line, so the
        // service alone is used. The minimum with the size covers requests of a single byte, such
        // as 37.
        const Bytes genere(r.begin(), r.begin() + long(std::min<std::size_t>(r[0] == 0x36 ? 1 : 2, r.size())));
        if (std::find(visti.begin(), visti.end(), genere) != visti.end())
            continue;
        visti.push_back(genere);
        passi.push_back(i);
    }
    // Guards against a reference so poor that the loop below would prove nothing.
    ASSERT_GE(passi.size(), 5u);
    for (const std::size_t passo : passi) {
        const Bytes& r = riferimento[passo];
        SCOPED_TRACE(QByteArray(reinterpret_cast<const char*>(r.data()), int(std::min<std::size_t>(r.size(), 2)))
                         .toHex(' ')
                         .toStdString());
        BancoProgrammazione b;
        ASSERT_TRUE(b.connesso());
        std::size_t visto = 0;
        // Called for each request the ECU receives. When the number since the start reaches passo
        // + 1, the request in hand is the one at index passo of the reference, and the fault is
        // queued for its answer; visto makes sure this happens once.
        b.ecu->requestWatcher = [&](const Bytes&) {
            if (b.ecu->requests.size() - b.inizio == passo + 1 && visto++ == 0)
                b.ecu->queueFault(sim::Fault(sim::Fault::Pending, 0, 400, {}, 2));
        };
        ASSERT_TRUE(b.parto(tipo, pagina, file).avviato);
        ASSERT_TRUE(b.finito());
        // The watcher refers to visto, which is destroyed before the bench, so it is taken out
        // first.
        b.ecu->requestWatcher = nullptr;
        EXPECT_EQ(visto, 1u);
        EXPECT_EQ(b.pagina.esiti, std::vector<EsitoProcesso>{EsitoProcesso::Completato});
        confronto(b.richiesteProcesso(), riferimento);
        EXPECT_EQ(b.conta({0x11, 0x01}), 1) << "the final reset only";
    }
}

} // namespace

// "Response pending" before any step's answer is waited for: the ECU answers
// 7F xx 78 twice, then its reply; the programming goes on with the same
// requests as without, the ECU never reset in the middle. (33 01 and 33 02
// are asked again instead, as RispostePendentiEOccupatoRipetute shows.)
TEST(ProcessoProgrammazione, OgniPassoAttendeLaRispostaInSospeso)
{
    struct Caso {
        TipoProcesso tipo;
        int pagina;
        const char* file;
    };
    for (const Caso& k : {Caso{TipoProcesso::Mappa, 20, "MAPPA.ULP"}, Caso{TipoProcesso::Cancellazione, 8, ""}})
        ProvoRisposteInSospeso(k.tipo, k.pagina, k.file);
}

// ---- the chain's timed waits, on the wire in virtual time ----

namespace {

// A page that notes when the process ended.
struct FineNelTempo : OsservatoreProgrammazione {
    VirtualLoop& loop;
    // In the loop's virtual microseconds, the same clock as the frames on the line, so the two can
    // be compared directly; -1 until the end is told.
    std::int64_t fineMicros = -1;
    explicit FineNelTempo(VirtualLoop& l) : loop(l) {}
    void testoStato(TipoProcesso, const QString&) override {}
    void avanzamento(TipoProcesso, int, bool) override {}
    void fine(TipoProcesso, EsitoProcesso) override { fineMicros = loop.monotonicMicros(); }
    Seguito proseguoPagina(int) override { return Seguito::Nessuno(); }
};

// The pause P3 of the link settings, as the link reads it at each start.
void ImpostoP3(BancoProgrammazione& b, int ms)
{
    // The setting is in milliseconds and the pause in seconds: 60 becomes 0.06. Both are needed:
    // the call sets the pause of the present link, the setting is what the link reads when it
    // starts again.
    b.impostazione(QStringLiteral("5_BAUD"), QStringLiteral("MsgSuccessivi"), QString::number(ms));
    ImpostoPausaMessaggi(float(ms) / 1000.0f);
}

} // namespace

// Every step of a chain waits what it must after the ECU's answer, measured
// on the wire: P3 of the link settings before each step a handler sends
// itself, 0.02 s instead after each zeroing write, the check's result asked
// at its interval, the map's reset followed by the ECU's restart and the
// loader by its own; all as steps on the loop, which no handler holds.
TEST(ProcessoProgrammazione, OgniAttesaDellaCatenaSulFilo)
{
    struct Caso {
        TipoProcesso tipo;
        const char* secondo;
        // In milliseconds. With 60 a wait of P3 cannot be confused with the 20 ms after a zeroing
        // write; with 0 it shows that those 20 ms do not come from P3.
        int p3;
    };
    const Caso casi[] = {
        {TipoProcesso::Mappa, "", 0},
        {TipoProcesso::Mappa, "", 60},
        {TipoProcesso::Caricatore, "KER-QKS0012.S19", 0},
        {TipoProcesso::Caricatore, "KER-QKS0012.S19", 60},
    };
    for (const auto& k : casi) {
        SCOPED_TRACE(std::string(Definizione(k.tipo).base == 100 ? "map" : "loader") + ", P3 " + std::to_string(k.p3));
        BancoProgrammazione b;
        ASSERT_TRUE(b.connesso());
        ImpostoP3(b, k.p3);
        FineNelTempo fine(b.loop);
        Programmazione.aggiungo(&fine);
        // The line keeps the frames of the connection too; those that began before this moment are
        // passed over.
        const std::int64_t partenza = b.loop.monotonicMicros();
        ASSERT_TRUE(b.parto(k.tipo, 20, k.tipo == TipoProcesso::Mappa ? "MAPPA.ULP" : "", k.secondo).avviato);
        ASSERT_TRUE(b.finito());
        Programmazione.rimuovo(&fine);
        EXPECT_EQ(b.pagina.esiti, std::vector<EsitoProcesso>{EsitoProcesso::Completato});
        // Waits must be steps of the loop. A handler that slept for the pause would give the same
        // times on the wire, and only this measure would reveal it.
        EXPECT_EQ(b.loop.longestHandlerWaitMicros(), 0) << "a handler held the loop";

        const double p3 = k.p3;
        // These point into the list of frames below, which is not changed while they are in use.
        const TramaSulFilo* risposta = nullptr; // the ECU's last answer
        const TramaSulFilo* prima = nullptr;    // the process's last request
        const TramaSulFilo* controllo = nullptr; // the check's result (73 01)
        int misurate = 0, azzeramenti = 0;
        const auto trame = TrameSulFilo(b.line);
        for (const TramaSulFilo& t : trame) {
            if (t.inizioMicros < partenza || t.dati.empty())
                continue;
            if (!t.tester) {
                risposta = &t;
                if (t.dati.size() >= 2 && t.dati[0] == 0x73 && t.dati[1] == 0x01)
                    controllo = &t;
                continue;
            }
            // A pause can be measured only from an answer, so a request with none before it is
            // passed over, and so is the link's own traffic.
            if (!diProgrammazione(t.dati) || !risposta)
                continue;
            const bool primaDelProcesso = !prima;
            // Recognises a zeroing write by its eight bytes and its address, low byte first: 28 02
            // is 552. The write at 551 has eight bytes as well, and the address limit keeps it
            // out, as it does the fill writes from 513.
            const bool dopoAzzeramento = prima && prima->dati.size() > 4 && prima->dati[0] == 0x3B && prima->dati[1] == 0xB7
                && prima->dati[4] == 0x08 && (prima->dati[2] | prima->dati[3] << 8) >= 552;
            // Moved on only after the two values above have looked at the previous request.
            prima = &t;
            if (primaDelProcesso)
                continue; // the send tick's
            // From the end of the answer to the start of the next request, turned from
            // microseconds into milliseconds.
            const double pausa = (t.inizioMicros - risposta->fineMicros) / 1000.0;
            const QByteArray nome = QByteArray(reinterpret_cast<const char*>(t.dati.data()), int(std::min<std::size_t>(t.dati.size(), 2))).toHex(' ');
            SCOPED_TRACE(nome.toStdString() + " at " + std::to_string(t.inizioMicros / 1000.0) + " ms");
            ++misurate;
            // The pause depends on the request before, not on the one being sent: the erase that
            // follows the last zeroing write also comes after 20 ms.
            if (dopoAzzeramento) {
                ++azzeramenti;
                EXPECT_NEAR(pausa, 20, 1);
            } else if (t.dati == Bytes{0x33, 0x01}) {
                // With P3 at 60 the question for the check's result comes 1060 ms after the answer
                // to the check routine.
                EXPECT_NEAR(pausa, p3 + 1000, 2); // its send interval
            } else {
                EXPECT_NEAR(pausa, p3, 1);
            }
        }
        // Without a minimum, a change that left no request recognised would let the test pass
        // unmeasured.
        EXPECT_GT(misurate, 8);
        // One for each zeroing write, 552 to 1272 in steps of 8; the loader has none.
        EXPECT_EQ(azzeramenti, k.tipo == TipoProcesso::Mappa ? 91 : 0);
        ASSERT_NE(controllo, nullptr);
        if (k.tipo == TipoProcesso::Caricatore) {
            // The ECU restarts on its new loader by itself: after the restart's
            // pause the link starts again, and the process ends once its
            // session is up, not before.
            const TramaSulFilo* sessione = nullptr;
            for (const TramaSulFilo& t : trame)
                if (!sessione && !t.tester && t.inizioMicros > controllo->fineMicros && !t.dati.empty() && t.dati[0] == 0x50)
                    sessione = &t;
            ASSERT_NE(sessione, nullptr) << "no new session after the update";
            const auto& rotture = b.line.breakEvents();
            // The break that wakes the line is the first sign of the new link, so the restart's
            // pause is measured up to it.
            const auto sveglia = std::find_if(rotture.begin(), rotture.end(), [&](const SimulatedLine::BreakEvent& e) {
                return e.on && e.atMicros > controllo->fineMicros;
            });
            ASSERT_NE(sveglia, rotture.end());
            EXPECT_GE((sveglia->atMicros - controllo->fineMicros) / 1000.0, 5000) << "the restart's pause";
            EXPECT_GE(fine.fineMicros, sessione->fineMicros) << "ended before the link was back";
            continue;
        }
        // the map's reset answered, the ECU restarts before the new link's wake-up
        const TramaSulFilo* reset = nullptr;
        for (const TramaSulFilo& t : trame)
            if (!t.tester && t.dati == Bytes{0x51, 0x01})
                reset = &t;
        ASSERT_NE(reset, nullptr);
        const auto& rotture = b.line.breakEvents();
        // The wake-up looked for is the first after the answer to the reset; the one of the first
        // connection is passed over by its time.
        const auto sveglia = std::find_if(rotture.begin(), rotture.end(),
                                          [&](const SimulatedLine::BreakEvent& e) { return e.on && e.atMicros > reset->fineMicros; });
        ASSERT_NE(sveglia, rotture.end());
        EXPECT_GE((sveglia->atMicros - reset->fineMicros) / 1000.0, 2000);
    }
}

// An erase the ECU refused is told for its own process only: the next one,
// stopped by the ECU's silence at its erase, is no refusal.
TEST(ProcessoProgrammazione, IlRifiutoDellaCancellazioneValeSoloPerIlSuoProcesso)
{
    BancoProgrammazione b;
    ASSERT_TRUE(b.connesso());
    // Occurrences are counted over the life of the bench, not from each start: the first process
    // meets the refusal and the second one the silence.
    b.flash->overrides.push_back({{0x31, 0x02}, 1, Bytes{0x71, 0x02, 0x01}});
    b.flash->overrides.push_back({{0x31, 0x02}, 2, std::nullopt});
    ASSERT_TRUE(b.parto(TipoProcesso::Mappa, 20, "MAPPA.ULP").avviato);
    ASSERT_TRUE(b.loop.runUntil([&] { return !b.pagina.cancellazioniRifiutate.empty(); }, 300000)) << "the refusal told";
    EXPECT_EQ(b.pagina.cancellazioniRifiutate,
              (std::vector<decltype(b.pagina)::Rifiuto>{{TipoProcesso::Mappa, Bytes{0x71, 0x02, 0x01}, true}}))
        << "told at the answer, before the step's time-out ends the process";
    ASSERT_TRUE(b.loop.runUntil([&] { return !b.pagina.continuazioni.empty(); }, 300000)) << "the refused erase's stop";
    // The refusal stays readable after its process has stopped, so that the page can still tell
    // the reason when its job goes on.
    EXPECT_TRUE(Programmazione.cancellazioneRifiutata());
    EXPECT_EQ(Programmazione.rispostaCancellazioneRifiutata(), (Bytes{0x71, 0x02, 0x01}));

    // Emptied so that the wait further down is for the second process's stop and not satisfied by
    // the first.
    b.pagina.continuazioni.clear();
    ASSERT_TRUE(b.parto(TipoProcesso::Mappa, 20, "MAPPA.ULP").avviato);
    ASSERT_TRUE(b.loop.runUntil([&] { return b.conta({0x31, 0x02}) == 1; }, 300000)) << "its own erase";
    // Looked at with the second erase already sent and still unanswered: the old refusal must be
    // gone by then, not only at the end.
    EXPECT_FALSE(Programmazione.cancellazioneRifiutata()) << "the first process's refusal";
    ASSERT_TRUE(b.loop.runUntil([&] { return !b.pagina.continuazioni.empty(); }, 300000)) << "the silence's stop";
    EXPECT_FALSE(Programmazione.cancellazioneRifiutata());
    EXPECT_TRUE(Programmazione.rispostaCancellazioneRifiutata().empty());
    EXPECT_EQ(b.pagina.cancellazioniRifiutate.size(), 1u) << "a silent erase is no refusal";
}

namespace {

// What the process says of its final restart when the page's job goes on
// after a new link, before the process takes its step.
struct RiavvioAllaRipresa : ContinuazioneProcesso {
    // Stands in front of the real continuation: it notes the state first and then passes the call
    // on, so the process goes on as it would without it. Asking afterwards would show the state
    // already changed by the step.
    std::vector<bool> visti;
    std::optional<Seguito> proseguo(int codicePagina) override
    {
        visti.push_back(Programmazione.riavvioFinale());
        return ContinuazioneRiprogrammazione.proseguo(codicePagina);
    }
};

} // namespace

// The ECU's restart that ends a programming holds the page from the reset
// until the new link is back or its attempts run out; never longer, and never
// for a relink the process did not ask for.
TEST(ProcessoProgrammazione, IlRiavvioFinaleDuraFinoAlNuovoCollegamento)
{
    struct Caso {
        const char* nome;
        // 0 never silences the ECU, 4 silences it until that many attempts have been made, and -1
        // leaves it silent until the link gives up.
        int tentativiSenzaRisposta; // after the reset's answer, -1: the ECU never back
        bool distanzaZero;          // the link settings give no attempt limit
    };
    const Caso casi[] = {
        {"the ECU back at once", 0, false},
        {"the ECU back after attempts", 4, false},
        {"the ECU never back", -1, false},
        {"the ECU back after attempts, no limit", 4, true},
    };
    for (const auto& k : casi) {
        SCOPED_TRACE(k.nome);
        BancoProgrammazione b;
        ASSERT_TRUE(b.connesso());
        RiavvioAllaRipresa ripresa;
        // Takes the place of the continuation installed by the bench.
        Porta<ContinuazioneProcesso>::installo(&ripresa);
        if (k.distanzaZero)
            prova::Parametri5Baud().Distanza_TP = 0;
        ASSERT_TRUE(b.parto(TipoProcesso::Mappa, 20, "MAPPA.ULP").avviato);
        // Stops the loop while the reset is still waiting for its answer, the earliest moment at
        // which the final restart must be reported.
        ASSERT_TRUE(b.loop.runUntil([&] { return CodiceRichiesta == CodiceFase(TipoProcesso::Mappa, Fase::Reset); }, 300000));
        EXPECT_TRUE(Programmazione.riavvioFinale()) << "the reset in flight";
        ASSERT_TRUE(b.loop.runUntil([] { return RiaggancioInCorso(); }, 10000));
        EXPECT_TRUE(Programmazione.riavvioFinale()) << "the new link under way";
        if (k.tentativiSenzaRisposta != 0) {
            b.ecu->setMute(true);
            // For the ECU that never comes back the number is set out of reach, so the loop below
            // ends by the link's own limit.
            const int n = k.tentativiSenzaRisposta > 0 ? k.tentativiSenzaRisposta : 1000;
            // every failed attempt a step of the wait, until the limit gives it up
            const bool giu = b.loop.runUntil([&] {
                // Compared at each turn of the loop and not only at the end: the final restart
                // must last exactly as long as the relink, without a gap between two attempts.
                EXPECT_EQ(Programmazione.riavvioFinale(), RiaggancioInCorso()) << "attempt " << Tentativi();
                return Tentativi() >= n || !RiaggancioInCorso();
            }, 120000);
            ASSERT_TRUE(giu);
            if (k.tentativiSenzaRisposta < 0) {
                EXPECT_FALSE(RiaggancioInCorso()) << "the wait given up";
                EXPECT_FALSE(Programmazione.riavvioFinale());
                // The watching object is destroyed before the bench, so it is taken out of the
                // port here and not left to the bench's destructor.
                Porta<ContinuazioneProcesso>::installo(nullptr);
                continue;
            }
            b.ecu->setMute(false);
        }
        ASSERT_TRUE(b.finito(60000));
        EXPECT_EQ(b.pagina.esiti, std::vector<EsitoProcesso>{EsitoProcesso::Completato});
        // One call and one value: the page's job was asked once to go on, and by then the restart
        // was no longer reported.
        EXPECT_EQ(ripresa.visti, std::vector<bool>{false}) << "the link is back: the restart is over";
        EXPECT_FALSE(Programmazione.riavvioFinale());
        Porta<ContinuazioneProcesso>::installo(nullptr);
    }
}
