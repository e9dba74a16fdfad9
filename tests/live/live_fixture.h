#pragma once
// Shared set-up of the live decoding tests: the channel table in a shipped
// language, a clean sample and list, reply builders.
#include "ident/configuration.h"
#include "ident/identification.h"
#include "live/channel_table.h"
#include "live/requested_channels.h"
#include "live/sample.h"
#include "params/records.h"
#include "platform/serial_port.h"
#include "shell/language.h"
#include "shell/program.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace gasecu::test {

inline std::filesystem::path CartellaDatiSpediti()
{
    const char* d = std::getenv("GASECU_DATA_DIR");
    return std::filesystem::path(d ? d : "data");
}

// The channel table in English, an empty list and sample, a QKS.
struct StatoVivoPulito : ::testing::Test {
    void SetUp() override
    {
        CartellaProgramma = CartellaDatiSpediti();
        LinguaCorrente = QStringLiteral("ENGLISH");
        CaricoTabellaCanali();
        AzzeroCanaliRichiesti();
        AzzeroCampione();
        AzzeroRegistrazione();
        ConfigurazioneCentralina = {};
        ConfigurazioneCentralina.TipoCentralina = QStringLiteral("QKS");
        IdentificazioneCentralina = {};
        IdentificazioneCentralina.VersioneSoftware = 10; // one that reports its fault count
    }
    void TearDown() override
    {
        ConfigurazioneCentralina = {};
        IdentificazioneCentralina = {};
        CartellaProgramma.clear();
        LinguaCorrente.clear();
    }
};

// A reply: 0x61, the local id, then the fields given as (value, bytes), least significant first.
struct Campo {
    long valore;
    int byte;
};
inline Bytes Blocco(std::uint8_t localId, std::initializer_list<Campo> campi)
{
    Bytes r{0x61, localId};
    for (const Campo& c : campi)
        for (int i = 0; i < c.byte; ++i)
            r.push_back(std::uint8_t((std::uint32_t(c.valore) >> (8 * i)) & 0xFF));
    return r;
}

inline QString Slot(int canale) { return ValoreCanale(canale).value_or(QStringLiteral("<no slot>")); }

} // namespace gasecu::test
