#pragma once
// The frames on a simulated K-line with the virtual times their bytes crossed
// it: what the tester sent and what the ECU answered, one entry a frame. A
// byte that starts no frame (a wake-up or 5-baud byte) is an entry alone.
#include "platform/simulated_line.h"

#include <cstdint>
#include <vector>

namespace gasecu::test {

struct TramaSulFilo {
    bool tester = false;
    std::int64_t inizioMicros = 0; // its first byte across
    std::int64_t fineMicros = 0;   // its last byte across
    Bytes dati;                    // the data part, service first (a lone byte as it is)
};

inline std::vector<TramaSulFilo> TrameSulFilo(const SimulatedLine& line)
{
    const auto& w = line.wire();
    std::vector<TramaSulFilo> out;
    std::size_t i = 0;
    while (i < w.size()) {
        const std::size_t n = (w[i].byte & 0x7F) + 4u;
        bool trama = (w[i].byte & 0x80) && i + n <= w.size();
        for (std::size_t k = i; trama && k < i + n; ++k)
            trama = w[k].fromTester == w[i].fromTester;
        TramaSulFilo t;
        t.tester = w[i].fromTester;
        t.inizioMicros = w[i].atMicros;
        if (trama) {
            t.fineMicros = w[i + n - 1].atMicros;
            for (std::size_t k = i + 3; k < i + n - 1; ++k)
                t.dati.push_back(w[k].byte);
            i += n;
        } else {
            t.fineMicros = w[i].atMicros;
            t.dati = {w[i].byte};
            ++i;
        }
        out.push_back(std::move(t));
    }
    return out;
}

} // namespace gasecu::test
