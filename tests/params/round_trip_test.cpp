// Every block the program reads and writes back gives the ECU the bytes it
// sent when nothing was edited: replies of random bytes (seeded) and of the
// edge words go through the program's own decoder, the write is built from the
// values as read, and each field is compared with what was read.
#include "params_bench.h"

#include "pages/changeover/changeover_continuations.h"
#include "pages/changeover/changeover_table.h"
#include "pages/changeover/tank_table.h"
#include "pages/deformation/deformation_continuations.h"
#include "pages/deformation/deformation_maps.h"
#include "pages/deformation/vsr_params.h"
#include "pages/installation/installation_blocks.h"
#include "pages/rpm/rpm_continuations.h"
#include "pages/rpm/rpm_params.h"
#include "pages/rpm/sensor_calibration.h"
#include "pages/carburation/tps_continuations.h"
#include "pages/finetuning/finetuning_continuations.h"
#include "params/acknowledgements.h"
#include "pages/transients/transients_continuations.h"
#include "pages/transients/transients_params.h"
#include "params/builders.h"
#include "params/lambda_write.h"
#include "mapfiles/map_image.h"
#include "mapfiles/map_record.h"
#include "platform/files.h"
#include "shell/pages.h"

#include <QTemporaryDir>

#include <functional>
#include <random>

using namespace gasecu;
using namespace gasecu::test;

namespace {

// One block: its reply layout (field widths in wire order), who reads it, how
// the write is built, and what the write may change of the bytes read, each
// with its reason.
struct BloccoScritto {
    const char* nome;
    std::uint8_t lid;
    int pagina, codice;
    std::vector<int> larghezze;
    std::function<Bytes()> scrivo;
    // The bytes read as the write must carry them (the documented decisions).
    std::function<Bytes(Bytes)> atteso = [](Bytes b) { return b; };
    // Keeps a generated reply inside what the ECU may send (an index, a probe).
    std::function<void(Bytes&)> dominio = [](Bytes&) {};
    // Blocks read before this one (another block's fields the write carries).
    std::vector<Bytes> prima = {};
    // The list the page reads through.
    ListaRichieste* coda = &ListaLettura;
};

// Block D7 as read before D8: the write of D8 carries its fields 4 and 5.
const Bytes D7Letto{0x61, 0xD7, 0x00, 0x04, 0x30, 0x02, 0x40, 0x02, 0x9C, 0xFF, 0x64, 0x00, 0x07};

std::vector<int> b5(int celle)
{
    std::vector<int> v{1};
    v.insert(v.end(), std::size_t(celle), 2);
    return v;
}

// A write's data after 3B and the local id.
Bytes senzaId(const Bytes& richiesta) { return Bytes(richiesta.begin() + 2, richiesta.end()); }

std::vector<BloccoScritto> Blocchi()
{
    std::vector<int> c5{1, 1, 1, 1, 1, 2, 1};
    c5.insert(c5.end(), 10, 2);
    c5.insert(c5.end(), {1, 1, 1, 2, 2});
    std::vector<int> d0{4, 4, 2, 2, 2, 2, 1, 1, 1, 2, 2, 2, 2, 1};
    std::vector<int> db(16, 2);
    db.insert(db.end(), {1, 2});
    std::vector<int> c9{1, 1, 1, 2, 2, 2, 2, 1, 1, 2, 2, 2, 2};
    std::vector<int> c8{1, 1, 1, 1, 1};
    c8.insert(c8.end(), 10, 2);
    c8.insert(c8.end(), {1, 2, 1, 2, 2});
    const std::vector<int> taratura{2, 2, 2, 1, 1, 1, 2, 2, 2, 2};
    // A point of 0 is no calibration: it is read as the sensor's default point.
    auto puntiPredefiniti = [](int minimo, int spento) {
        return [=](Bytes b) {
            for (auto [pos, v] : {std::pair{11, minimo}, std::pair{15, spento}})
                if (b[std::size_t(pos)] == 0 && b[std::size_t(pos) + 1] == 0) {
                    b[std::size_t(pos)] = std::uint8_t(v & 0xFF);
                    b[std::size_t(pos) + 1] = std::uint8_t(v >> 8);
                }
            return b;
        };
    };
    // Bit 3 of the first calibration-mode byte is the mode the pages set for
    // their stay: their exit writes it cleared.
    auto senzaModo = [](Bytes b) {
        b[0] &= 0xF7;
        return b;
    };
    std::vector<int> b6(8, 2);
    b6.insert(b6.end(), {1, 1, 1});
    return {
        {"C5", 0xC5, 10, impianto::CodiceLettura, c5, [] { return impianto::DatiBloccoC5(true); },
         [](Bytes b) {
             // The flow-meter type 3 is read as 2 (bits 7-6 of byte 20) and goes back so.
             if ((b[30] & 0xC0) == 0xC0)
                 b[30] = std::uint8_t(0x80 | (b[30] & 0x3F));
             return b;
         }},
        {"C6 with Phi", 0xC6, 10, impianto::CodiceLettura, std::vector<int>(22, 2), [] { return impianto::DatiBloccoC6(true); }},
        {"C6 without Phi", 0xC6, 10, impianto::CodiceLettura, std::vector<int>(21, 2), [] { return impianto::DatiBloccoC6(true); }},
        {"B4", 0xB4, 10, impianto::CodiceLettura, std::vector<int>(34, 2), [] { return impianto::DatiBloccoB4(true); },
         [](Bytes b) {
             // The write ends with 34 bytes 0xFF that the reply does not carry.
             b.insert(b.end(), 34, 0xFF);
             return b;
         }},
        {"CC", 0xCC, 10, impianto::CodiceLettura, {1, 1, 1, 2, 2, 2, 2}, [] { return DatiBloccoCC(false); }},
        {"D0", 0xD0, 10, impianto::CodiceLettura, d0, [] { return DatiBloccoD0(false); },
         [](Bytes b) {
             // A gain of 0 is read as 1: the ECU divides by it.
             if (b[0] == 0 && b[1] == 0 && b[2] == 0 && b[3] == 0)
                 b[0] = 1;
             // Fields 5, 6, 9 and 14 are the ECU's own: the write leaves them out.
             b.erase(b.begin() + 27);
             b.erase(b.begin() + 18);
             b.erase(b.begin() + 12, b.begin() + 16);
             return b;
         }},
        {"DB", 0xDB, 10, impianto::CodiceLettura, db, [] { return DatiBloccoDB(false); }},
        {"D3", 0xD3, 4, 350, std::vector<int>(16, 2), [] { return DatiBloccoD3(false); }},
        // the transients page's second read stores the values as read
        {"D7", 0xD7, CodiceDi(Pagina::TranRil), codicetr::SecondaLettura, {2, 2, 2, 2, 2, 1}, [] { return DatiBloccoD7(true); }},
        {"D2", 0xD2, CodiceDi(Pagina::TranRil), codicetr::SecondaLettura, std::vector<int>(24, 2), [] { return DatiBloccoD2(true); }},
        {"D1", 0xD1, CodiceDi(Pagina::TranRil), codicetr::SecondaLettura, {1, 2, 2, 2, 1}, [] { return DatiBloccoD1(true); },
         [](Bytes b) {
             // Field 4 is not stored: the write carries 0 there, and six bytes 0 after field 5.
             b[5] = b[6] = 0;
             b.insert(b.end(), 6, 0);
             return b;
         }},
        {"C9", 0xC9, CodiceDi(Pagina::TranRil), codicetr::SecondaLettura, c9, [] { return DatiBloccoC9(true); },
         [](Bytes b) {
             // The three configuration bytes are the ECU's: the write starts after them.
             b.erase(b.begin(), b.begin() + 3);
             return b;
         }},
        {"D8", 0xD8, CodiceDi(Pagina::TranRil), codicetr::SecondaLettura, {2, 2, 2, 2, 2, 2, 1, 2}, [] { return DatiBloccoD8(true); },
         [](Bytes b) {
             // The cold-start flag is 1 or 0, and a limit of 0 is read as 8000.
             b[12] = b[12] == 1 ? 1 : 0;
             if (b[13] == 0 && b[14] == 0) {
                 b[13] = 0x40;
                 b[14] = 0x1F;
             }
             // D7's fields 4 and 5 follow.
             b.insert(b.end(), D7Letto.begin() + 8, D7Letto.begin() + 12);
             return b;
         },
         [](Bytes&) {}, {D7Letto}},
        {"C3", 0xC3, 0, codicecommutazione::Lettura, std::vector<int>(26, 2), [] { return DatiBloccoC3(Valori::Letti); }},
        {"C8", 0xC8, CodiceDi(Pagina::T_Giri), codicegiri::Lettura, c8, [] { return DatiBloccoC8(true); },
         [](Bytes b) { return b; },
         [](Bytes& b) {
             // The open-window share is a list of 13 (0 to 12), the safety share an index of 6.
             b[7] = std::uint8_t(b[7] % 13);
             b[8] = 0;
             b[15] = std::uint8_t(b[15] % 6);
             b[16] = 0;
         }},
        {"BA", 0xBA, 10, impianto::CodiceLettura, {1, 1, 1, 1, 1, 2, 2, 2, 2}, [] { return DatiBloccoLambda(ImmagineParametri.SondeComuni[0].Valore == 1, true); },
         [](Bytes b) { return b; }, [](Bytes& b) { b[0] &= 1; }},
        {"B6", 0xB6, 0, codiceserbatoio::Lettura, b6, [] { return DatiBloccoB6(false); },
         [](Bytes b) {
             // The builder writes ten fields: the sensor state byte stays the ECU's.
             b.pop_back();
             return b;
         }},
        // The copy of the tank table into ECU memory: after the address and
        // the count, B6's first seven words, high byte first.
        {"B6 memory copy", 0xB6, 0, codiceserbatoio::Lettura, b6,
         [] {
             const Bytes d = DatiCopiaSerbatoio(false);
             return Bytes(d.begin() + 3, d.end());
         },
         [](Bytes b) {
             b.resize(14);
             for (std::size_t i = 0; i < b.size(); i += 2)
                 std::swap(b[i], b[i + 1]);
             return b;
         }},
        {"D9", 0xD9, CodiceDi(Pagina::T_MAP), codicemap::Lettura, taratura,
         [] { return DatiBloccoTaratura(Sensore::MAP); }, puntiPredefiniti(350, 1000), [](Bytes&) {}, {}, &CodaScrittura},
        {"DA", 0xDA, CodiceDi(Pagina::T_PressBenz), codicepressione::Lettura, taratura,
         [] { return DatiBloccoTaratura(Sensore::PressBenz); }, puntiPredefiniti(3000, 4500), [](Bytes&) {}, {},
         &CodaScrittura},
        // The fine-tuning and carburation pages write the calibration mode back as read on leaving.
        {"C0 fine tuning", 0xC0, CodiceDi(Pagina::ModiLight), codicemodilight::Lettura, {1, 1, 1},
         [] { return senzaId(RichiestaC0(Valori::Letti)); }, senzaModo},
        {"C0 carburation", 0xC0, CodiceDi(Pagina::T_TPS), codicetps::Lettura, {1, 1, 1},
         [] { return senzaId(RichiestaC0(Valori::Letti)); }, senzaModo, [](Bytes&) {}, {}, &CodaScrittura},
        // Map rows of block B5: the sub-identifier, then the row's cells.
        {"B5 deformation row", 0xB5, CodiceDi(Pagina::Deformazione), codicedeformazione::Lettura, b5(16),
         [] { return senzaId(RigaB5Deformazione(1, false, 3, true)); }, [](Bytes b) { return b; },
         [](Bytes& b) { b[0] = 0x53; }},
        {"B5 VSR row", 0xB5, CodiceDi(Pagina::PagVSR), codicevsr::Lettura, b5(8),
         [] { return senzaId(RigaB5VSR(2, Valori::Correnti)); }, [](Bytes b) { return b; }, [](Bytes& b) { b[0] = 0x72; }},
        {"B5 advance row", 0xB5, CodiceDi(Pagina::TranRil), codicetr::SecondaLettura, b5(16),
         [] { return DatiRigaAnticipi(true, 5); }, [](Bytes b) { return b; }, [](Bytes& b) { b[0] = 0x65; }},
    };
}

// The replies of one block: every word at each edge, then seeded random bytes.
std::vector<Bytes> Risposte(const BloccoScritto& b)
{
    int n = 0;
    for (int w : b.larghezze)
        n += w;
    std::vector<Bytes> v;
    for (int bordo : {0, 0x7FFF, 0x8000, 0xFFFF}) {
        Bytes r;
        for (int w : b.larghezze)
            AggiungoLE(r, w == 1 ? bordo & 0xFF : bordo, w);
        v.push_back(r);
    }
    // 313 ticks show as 2.50 ms, which would go back as 312.
    Bytes tick;
    for (int w : b.larghezze)
        AggiungoLE(tick, 313, w);
    v.push_back(tick);
    std::mt19937 caso(0xC6u + b.lid);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int k = 0; k < 40; ++k) {
        Bytes r;
        for (int i = 0; i < n; ++i)
            r.push_back(std::uint8_t(byte(caso)));
        v.push_back(r);
    }
    for (Bytes& r : v)
        b.dominio(r);
    return v;
}

} // namespace

TEST(RoundTrip, EveryBlockWrittenFromItsValuesAsReadGivesBackItsBytes)
{
    BancoParametri banco;
    for (auto& p : banco.pagine.pagine)
        p->vociPercSafTON = VociPercSafTON();
    ConfigurazioneCentralina.TipoCentralina = QStringLiteral("QKS");
    for (const BloccoScritto& b : Blocchi())
        for (const Bytes& dati : Risposte(b)) {
            SCOPED_TRACE(::testing::Message() << b.nome << " " << ::testing::PrintToString(dati));
            CodicePagina = std::uint8_t(b.pagina);
            for (const Bytes& p : b.prima) {
                banco.lista(*b.coda, {{0x21, p[1]}}, b.codice);
                InterpretoBloccoParametri(p);
            }
            Bytes r{0x61, b.lid};
            r.insert(r.end(), dati.begin(), dati.end());
            banco.lista(*b.coda, {{0x21, b.lid}}, b.codice);
            InterpretoBloccoParametri(r);
            const Bytes atteso = b.atteso(dati);
            const Bytes scritto = b.scrivo();
            ASSERT_EQ(scritto.size(), atteso.size());
            // field by field, so a failure names the field
            std::size_t pos = 0;
            for (std::size_t f = 0; f < b.larghezze.size() && pos < atteso.size(); ++f) {
                const std::size_t w = std::min<std::size_t>(std::size_t(b.larghezze[f]), atteso.size() - pos);
                EXPECT_EQ(Bytes(scritto.begin() + long(pos), scritto.begin() + long(pos + w)),
                          Bytes(atteso.begin() + long(pos), atteso.begin() + long(pos + w)))
                    << "field " << f + 1;
                pos += w;
            }
            EXPECT_EQ(scritto, atteso);
        }
}

// A field goes back as its bytes while it holds the value they read as; an
// edit goes out through the codec, and editing back to the value read gives
// the bytes read again.
TEST(RoundTrip, AnEditedTimeGoesOutConvertedAndAnUneditedOneAsRead)
{
    BancoParametri banco;
    CodicePagina = 10;
    Bytes r{0x61, 0xC6};
    for (int f = 1; f <= 22; ++f)
        AggiungoLE(r, f == 16 ? 313 : f == 22 ? 1000 : f, 2);
    banco.lista(ListaLettura, {{0x21, 0xC6}}, impianto::CodiceLettura);
    InterpretoBloccoParametri(r);
    Parametro& speedUp = ImmagineParametri.C6[15];
    ASSERT_EQ(speedUp.Valore, 2.5);
    auto campo = [](const Bytes& d, int f) { return int(d[std::size_t(2 * (f - 1))]) + 256 * d[std::size_t(2 * f - 1)]; };
    EXPECT_EQ(campo(impianto::DatiBloccoC6(false), 16), 313);
    EXPECT_EQ(campo(impianto::DatiBloccoC6(false), 22), 1000) << "Phi in ticks";
    speedUp.Valore = 3.0;
    EXPECT_EQ(campo(impianto::DatiBloccoC6(false), 16), 375);
    EXPECT_EQ(campo(impianto::DatiBloccoC6(true), 16), 313);
    speedUp.Valore = 2.5;
    EXPECT_EQ(campo(impianto::DatiBloccoC6(false), 16), 313);
}

namespace {

// A block read from the ECU, then saved by a page into the map image: the
// records it fills (by field) hold the words the ECU sent.
struct BloccoSalvato {
    const char* nome;
    std::uint8_t lid;
    int pagina, codice;
    std::vector<int> larghezze;
    std::vector<std::pair<int, int>> recordDelCampo; // field, record
    std::function<bool(const std::filesystem::path&)> salvo;
    // A field read as a whole percentage of 128ths: every word 0 to 128 tried in it as well.
    int campoPercento = 0;
};

std::vector<BloccoSalvato> BlocchiSalvati()
{
    std::vector<std::pair<int, int>> d3;
    for (int f = 1; f <= 16; ++f)
        d3.push_back({f, 3349 + f});
    return {
        {"D3 into the VSR set", 0xD3, 4, codicevsr::Lettura, std::vector<int>(16, 2), d3,
         [](const std::filesystem::path& f) { return SalvoParametriVSRFileMappa(f, false); }, 10},
        {"D3 into the changeover set", 0xD3, 4, codicevsr::Lettura, std::vector<int>(16, 2),
         {{1, RecordFlagVSR}, {10, RecordDCInjGMax}},
         [](const std::filesystem::path& f) { return SalvoCommutazioneSuFile(f, true); }},
    };
}

} // namespace

TEST(RoundTrip, EveryMapImageSaverKeepsTheWordsReadFromTheEcu)
{
    BancoParametri banco;
    QTemporaryDir cartella;
    ASSERT_TRUE(cartella.isValid());
    const std::filesystem::path file = std::filesystem::path(cartella.path().toStdString()) / "OWLMAPPA.TMP";
    for (const BloccoSalvato& b : BlocchiSalvati()) {
        BloccoScritto come{b.nome, b.lid, b.pagina, b.codice, b.larghezze, {}};
        std::vector<Bytes> risposte = Risposte(come);
        for (int x = 0; b.campoPercento > 0 && x <= 128; ++x) {
            Bytes r;
            for (std::size_t f = 0; f < b.larghezze.size(); ++f)
                AggiungoLE(r, int(f) + 1 == b.campoPercento ? x : 0, b.larghezze[f]);
            risposte.push_back(r);
        }
        for (const Bytes& dati : risposte) {
            SCOPED_TRACE(::testing::Message() << b.nome << " " << ::testing::PrintToString(dati));
            ASSERT_TRUE(writeFileWhole(file, CreoImmagineMappa(std::vector<std::uint16_t>(4000, 0))));
            CodicePagina = std::uint8_t(b.pagina);
            Bytes r{0x61, b.lid};
            r.insert(r.end(), dati.begin(), dati.end());
            banco.lista(ListaLettura, {{0x21, b.lid}}, b.codice);
            InterpretoBloccoParametri(r);
            ASSERT_TRUE(b.salvo(file));
            const auto immagine = LeggoFileImmagineMappa(file);
            ASSERT_TRUE(immagine);
            const ImmagineMappaInMemoria im(*immagine);
            std::size_t pos = 0;
            std::vector<double> campi;
            for (int w : b.larghezze) {
                campi.push_back(params::LeggoCampo(dati, int(pos) + 1, w));
                pos += std::size_t(w);
            }
            for (auto [campo, record] : b.recordDelCampo) {
                // a record holds the ECU's word as a signed number, as the map read stores it
                const double x = im.leggo(record);
                EXPECT_TRUE(x >= -32768 && x <= 32767) << "record " << record << " holds " << x;
                EXPECT_EQ(std::int64_t(x) & 0xFFFF, std::int64_t(campi[std::size_t(campo - 1)]))
                    << "field " << campo << ", record " << record;
            }
        }
    }
}
