// The blocks the parameter image builds itself give the ECU the bytes it sent
// when nothing was edited (each page's library tests the blocks it builds).
#include "../support/block_literals.h"
#include "link/core/prova.h"

#include "pages/changeover/changeover_continuations.h"
#include "pages/installation/installation_blocks.h"
#include "params/acknowledgements.h"
#include "params/builders.h"
#include "params/lambda_write.h"
#include "mapfiles/map_image.h"
#include "mapfiles/map_record.h"
#include "pages/changeover/changeover_table.h"
#include "pages/deformation/deformation_continuations.h"
#include "pages/deformation/vsr_params.h"
#include "platform/files.h"
#include "shell/conversions.h"
#include "shell/pages.h"

#include <QTemporaryDir>

#include <cmath>

using namespace gasecu;
using namespace gasecu::test;

namespace {

std::vector<BloccoScritto> Blocchi()
{
    std::vector<int> d0{4, 4, 2, 2, 2, 2, 1, 1, 1, 2, 2, 2, 2, 1};
    std::vector<int> db(16, 2);
    db.insert(db.end(), {1, 2});
    std::vector<int> b6(8, 2);
    b6.insert(b6.end(), {1, 1, 1});
    return {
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
        {"BA", 0xBA, 10, impianto::CodiceLettura, {1, 1, 1, 1, 1, 2, 2, 2, 2}, [] { return DatiBloccoLambda(ImmagineParametri.SondeComuni[0].Valore == 1, true); },
         [](Bytes b) { return b; }, [](Bytes& b) { b[0] &= 1; }},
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
    };
}

} // namespace

TEST(RoundTrip, EveryBlockWrittenFromItsValuesAsReadGivesBackItsBytes) { OgniBloccoScrittoComeLetto(Blocchi()); }

// C5's words as the parameter image reads them: signed, and 0x8000 read as 0
// in fields 12 to 14 only (D9's first three, a block that sends it for no
// value), each written back by the installation page as the bytes it came from.
TEST(LetturaDelBlocco, C5ComeLoLeggeLImmagineDeiParametri)
{
    std::vector<int> c5{1, 1, 1, 1, 1, 2, 1};
    c5.insert(c5.end(), 10, 2);
    c5.insert(c5.end(), {1, 1, 1, 2, 2});
    auto campo = [](int f) { return [f] { return ImmagineParametri.ParametriC5[f].Valore; }; };
    OgniLetteraleDelBlocco({0xC5, 10, impianto::CodiceLettura, c5, [] { return impianto::DatiBloccoC5(true); }},
                           {
                               {"field 12 at 0x8000", {{12, 0x8000}}, campo(12), 0},
                               {"field 13 at 0x8000", {{13, 0x8000}}, campo(13), 0},
                               {"field 14 at 0x8000", {{14, 0x8000}}, campo(14), 0},
                               {"field 12 at 0x8001", {{12, 0x8001}}, campo(12), -32767},
                               {"field 13 at 0xFFFF", {{13, 0xFFFF}}, campo(13), -1},
                               {"field 14 at 0x7FFF", {{14, 0x7FFF}}, campo(14), 32767},
                               {"field 11 at 0x8000, P1's", {{11, 0x8000}}, campo(11), -32768},
                               {"field 15 at 0x8000, input 3's", {{15, 0x8000}}, campo(15), -32768},
                               {"field 6 at 0x8000", {{6, 0x8000}}, campo(6), -32768},
                           });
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
    banco.lista(prova::ListaLettura(), {{0x21, 0xC6}}, impianto::CodiceLettura);
    EseguoSeguito(InterpretoBloccoParametri(r));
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

// A map record holds a field's wire value read while the field still holds
// what it read as, an ECU word as the record's signed one; an edited field or
// one never read holds the value converted.
TEST(RoundTrip, AMapRecordHoldsTheWireValueOfAnUneditedField)
{
    using params::Codec;
    const double convertito = 12345;
    const struct {
        const char* nome;
        Codec codifica;
        int larghezza;
        double grezzo; // NaN: never read
        bool modificato;
        double grezzoLetto, record;
    } casi[] = {
        {"an unsigned word above the sign", Codec::Grezzo, 2, 65520, false, 65520, -16},
        {"an unsigned word below the sign", Codec::Grezzo, 2, 100, false, 100, 100},
        {"a signed word", Codec::ConSegno16, 2, 65520, false, -16, -16},
        {"a signed codec on four bytes", Codec::ConSegno16, 4, 70000, false, 70000, 70000},
        {"a byte", Codec::Grezzo, 1, 240, false, 240, 240},
        {"an edited word", Codec::Grezzo, 2, 65520, true, 65520, convertito},
        {"a field never read", Codec::Grezzo, 2, std::nan(""), false, std::nan(""), convertito},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        Parametro p;
        p.impostoDescrittore(QString(), c.larghezza);
        p.Codifica = c.codifica;
        if (!std::isnan(c.grezzo))
            p.Valore = LeggoGrezzoCampo(p, c.grezzo, false);
        if (c.modificato)
            p.Valore += 1;
        if (std::isnan(c.grezzoLetto))
            EXPECT_TRUE(std::isnan(p.GrezzoLetto));
        else
            EXPECT_EQ(p.GrezzoLetto, c.grezzoLetto);
        EXPECT_EQ(RecordDelValore(p, convertito), c.record);
    }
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
        std::vector<Bytes> risposte = RisposteDelBlocco(come);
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
            banco.lista(prova::ListaLettura(), {{0x21, b.lid}}, b.codice);
            EseguoSeguito(InterpretoBloccoParametri(r));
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
