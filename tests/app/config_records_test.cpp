// The configuration words of the map image (records 161, 163 and 164) are saved
// by four pages, each from its own copy read earlier: a page's save must keep
// what another page saved since.
#include "ident/identification.h"
#include "mapfiles/map_image.h"
#include "pages/changeover/tank_table.h"
#include "pages/installation/installation_map.h"
#include "pages/installation/installation_params.h"
#include "pages/lambda/lambda_probes.h"
#include "pages/rpm/rpm_params.h"
#include "params/records.h"
#include "platform/files.h"
#include "shell/editions.h"
#include "shell/menu_state.h"
#include "shell/navigation.h"
#include "shell/program.h"
#include "shell/engine_units.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace gasecu {
namespace {

enum class Pag { Impianto, Giri, Serbatoio, Lambda };

const char* nome(Pag p)
{
    switch (p) {
    case Pag::Impianto: return "installation";
    case Pag::Giri: return "RPM signal";
    case Pag::Serbatoio: return "tank level";
    case Pag::Lambda: return "lambda probes";
    }
    return "?";
}

// The page's own copy of a configuration record, or nothing when the page does not save it.
Parametro* copia(Pag p, int record)
{
    switch (p) {
    case Pag::Impianto:
        return record == 161 ? &impianto::ConfigurazioneImpianto()
             : record == 163 ? &impianto::ConfigurazioneDispositivi()
                             : &impianto::ConfigurazioneSensori();
    case Pag::Giri:
        return &CampoGiri(record == 161 ? c8::FlagIniezione : record == 163 ? c8::FlagGiri1 : c8::FlagGiri2);
    case Pag::Serbatoio:
        return record == 161 ? &ConfigImpiantoSerbatoio()
             : record == 163 ? &ConfigSensoreSerbatoio()
                             : &ConfigAggiuntivaSerbatoio();
    case Pag::Lambda:
        return record == 163 ? &lambda::AbilitazioneSonde() : nullptr;
    }
    return nullptr;
}

class ParoleConfigurazione : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cartella.isValid());
        CartellaProgramma = std::filesystem::path(cartella.path().toStdString());
        LeggoEdizione(QString());
        AzzeroValoriParametri();
        ImpostoDescrittori();
        ConfigurazioneCentralina = {};
        ConfigurazioneCentralina.TipoCentralina = QStringLiteral("QKS");
        IdentificazioneCentralina = {};
        AzzeroProceduraGuidata();
        StatoMenu.MappeDaSalvare = false;
        ModoFile = true;
        file = CartellaProgramma / "OWLMAPPA.TMP";
    }
    void TearDown() override
    {
        ModoFile = false;
        AzzeroProceduraGuidata();
        ConfigurazioneCentralina = {};
        IdentificazioneCentralina = {};
        CartellaProgramma.clear();
    }
    bool scrivo(const std::map<int, long long>& valori)
    {
        std::vector<std::uint16_t> parole(RecordImmagineCompleta, 0);
        for (const auto& [r, v] : valori)
            parole[std::size_t(r - 1)] = std::uint16_t(v);
        return writeFileWhole(file, CreoImmagineMappa(parole));
    }
    bool carico(Pag p)
    {
        switch (p) {
        case Pag::Impianto: return impianto::LeggoParametriImpiantoDaFile(file);
        case Pag::Giri: return LeggoParametriGiriDaFile(file);
        case Pag::Serbatoio: return LeggoParametriSerbatoioDaFile(file, true);
        case Pag::Lambda: return lambda::LeggoParametriLambdaDaFile(file);
        }
        return false;
    }
    bool salvo(Pag p)
    {
        switch (p) {
        case Pag::Impianto: return impianto::SalvoDatiImpianto(file, false, false).ok;
        case Pag::Giri: return SalvoParametriGiriSuFile(file, QString(), false).salvato;
        case Pag::Serbatoio: return SalvoParametriSerbatoioSuFile(file);
        case Pag::Lambda: return lambda::SalvoParametriLambdaSuFile(file, false, false);
        }
        return false;
    }
    long long record(int n) { return (long long)LeggoRecordMappa(file, n).value_or(-99999); }

    QTemporaryDir cartella;
    std::filesystem::path file;
};

void Bit(Parametro& p, int bit, bool acceso)
{
    const long long v = (long long)p.Valore;
    p.Valore = double(acceso ? (v | (1LL << bit)) : (v & ~(1LL << bit)));
}

struct Modifica {
    int bit = -1; // -1: the page saves what it read
    bool acceso = false;
};

// Both pages load the same image; `primo` changes one bit and saves, then
// `secondo`, whose copy is from before that save, changes its own bit or none and saves.
struct Caso {
    int record;
    long long iniziale;
    Pag primo;
    Modifica mPrimo;
    Pag secondo;
    Modifica mSecondo;
    long long atteso;
};

TEST_F(ParoleConfigurazione, UnSalvataggioTieneCioCheUnAltraPaginaHaSalvato)
{
    const Caso casi[] = {
        // The probe the lambda page enabled outlives an installation save, which
        // clears bit 6 as its load did.
        {163, 0x40, Pag::Lambda, {4, true}, Pag::Impianto, {}, 0x10},
        // The tank sensor outlives an installation save, and the other way round.
        {163, 0x10, Pag::Serbatoio, {1, true}, Pag::Impianto, {}, 0x12},
        {163, 0x30, Pag::Impianto, {7, true}, Pag::Serbatoio, {1, true}, 0xB2},
        {163, 0x32, Pag::Serbatoio, {1, false}, Pag::Lambda, {4, false}, 0x20},
        // The installation's pressure switch outlives a lambda save that disables a probe.
        {163, 0x30, Pag::Impianto, {7, true}, Pag::Lambda, {5, false}, 0x90},
        // A probe the installation removed stays removed after a lambda save.
        {163, 0x30, Pag::Impianto, {4, false}, Pag::Lambda, {}, 0x20},
        {163, 0x30, Pag::Lambda, {5, false}, Pag::Giri, {}, 0x10},
        {163, 0x30, Pag::Lambda, {4, false}, Pag::Serbatoio, {}, 0x20},
        // The injection type set on the RPM page outlives a tank or an installation save.
        {161, 0x02, Pag::Giri, {3, true}, Pag::Serbatoio, {}, 0x0A},
        {161, 0x02, Pag::Giri, {3, true}, Pag::Impianto, {}, 0x0A},
        {161, 0x0A, Pag::Impianto, {3, false}, Pag::Giri, {}, 0x02},
        // The installation's turbo and MAP sensor outlive RPM and tank saves.
        {161, 0x02, Pag::Impianto, {0, true}, Pag::Giri, {}, 0x03},
        {164, 0x01, Pag::Impianto, {1, true}, Pag::Giri, {}, 0x03},
        {164, 0x01, Pag::Impianto, {1, true}, Pag::Serbatoio, {}, 0x03},
        // Two pages changing different bits of one word: both changes land.
        {161, 0x00, Pag::Impianto, {0, true}, Pag::Giri, {3, true}, 0x09},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(testing::Message() << "record " << c.record << ": " << nome(c.primo) << " then "
                                        << nome(c.secondo));
        ASSERT_TRUE(scrivo({{c.record, c.iniziale}}));
        ASSERT_TRUE(carico(c.primo));
        ASSERT_TRUE(carico(c.secondo));
        if (c.mPrimo.bit >= 0)
            Bit(*copia(c.primo, c.record), c.mPrimo.bit, c.mPrimo.acceso);
        ASSERT_TRUE(salvo(c.primo));
        if (c.mSecondo.bit >= 0)
            Bit(*copia(c.secondo, c.record), c.mSecondo.bit, c.mSecondo.acceso);
        ASSERT_TRUE(salvo(c.secondo));
        EXPECT_EQ(record(c.record), c.atteso);
    }
}

// The tank sensor chosen is bit 1 of 163: saved, it comes back on the next load.
TEST_F(ParoleConfigurazione, IlSensoreDelSerbatoioSceltoSiSalvaESiRicarica)
{
    struct Caso {
        long long iniziale;
        int opzione;
        long long atteso;
    } casi[] = {{0x10, 1, 0x12}, {0x10, 2, 0x12}, {0x12, 0, 0x10}};
    for (const bool modoFile : {true, false}) {
        ModoFile = modoFile;
        for (const Caso& c : casi) {
            SCOPED_TRACE(testing::Message() << (modoFile ? "file mode" : "with the ECU") << ", option " << c.opzione);
            ASSERT_TRUE(scrivo({{163, c.iniziale}}));
            ASSERT_TRUE(carico(Pag::Serbatoio));
            ApplicoSensoreSerbatoio(c.opzione);
            ASSERT_TRUE(salvo(Pag::Serbatoio));
            EXPECT_EQ(record(163), c.atteso);
            ApplicoSensoreSerbatoio(c.opzione == 0 ? 1 : 0);
            ASSERT_TRUE(carico(Pag::Serbatoio));
            EXPECT_EQ(OpzioneSensoreSerbatoio(), c.opzione);
        }
    }
}

} // namespace
} // namespace gasecu
