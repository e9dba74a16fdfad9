#pragma once
// A live block the simulated ECU sends cut to the length a test sets, as an
// ECU that sends less than the whole block does; the replies sent are counted.
#include "platform/virtual_loop.h"
#include "sim/sim_ecu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <functional>
#include <optional>

namespace gasecu::test {

class BloccoAccorciato {
public:
    // The block 21 lid as the ECU's services answer it (the services set
    // before this one), cut to lunghezza bytes (-1: whole).
    BloccoAccorciato(sim::SimEcu& ecu, std::uint8_t lid) : ecu_(ecu), prima_(ecu.primaDeiServizi)
    {
        auto s = stato_;
        const sim::SimEcu::Service prima = prima_, proprio = ecu.localService(0x21, lid);
        ecu.primaDeiServizi = [s, prima, proprio, lid](sim::SimEcu& e, const Bytes& q) -> std::optional<Bytes> {
            std::optional<Bytes> a = prima ? prima(e, q) : std::nullopt;
            if (q.size() < 2 || q[0] != 0x21 || q[1] != lid)
                return a;
            if (!a && proprio)
                a = proprio(e, q);
            if (!a || a->size() < 2 || (*a)[0] != 0x61)
                return a;
            s->intero = *a;
            if (s->lunghezza >= 0)
                a->resize(std::min(a->size(), std::size_t(s->lunghezza)));
            s->inviato = *a;
            ++s->risposte;
            return a;
        };
    }
    ~BloccoAccorciato() { ecu_.primaDeiServizi = prima_; }
    BloccoAccorciato(const BloccoAccorciato&) = delete;
    BloccoAccorciato& operator=(const BloccoAccorciato&) = delete;

    void taglio(int lunghezza) { stato_->lunghezza = lunghezza; }
    int risposte() const { return stato_->risposte; }
    // The last block as the ECU would have sent it whole, and as it was sent.
    const Bytes& intero() const { return stato_->intero; }
    const Bytes& inviato() const { return stato_->inviato; }

private:
    struct Stato {
        int lunghezza = -1;
        int risposte = 0;
        Bytes intero, inviato;
    };
    sim::SimEcu& ecu_;
    sim::SimEcu::Service prima_;
    std::shared_ptr<Stato> stato_ = std::make_shared<Stato>();
};

// The block at every length from its service and local id to its whole, each
// read at least twice: the polling goes on past a short reply and the link
// stays up (pronta: the page at rest between two requests). mostra checks what
// the page shows of the reply sent.
inline void OgniLunghezza(BloccoAccorciato& b, VirtualLoop& loop, const std::function<bool()>& pronta,
                          const std::function<void(const Bytes& inviato, const Bytes& intero)>& mostra)
{
    b.taglio(-1);
    ASSERT_TRUE(loop.runUntil([&] { return b.risposte() > 0; }, 4000)) << "the page does not ask for the block";
    const std::size_t intero = b.intero().size();
    for (std::size_t l = 2; l <= intero; ++l) {
        SCOPED_TRACE(::testing::Message() << "a reply of " << l << " bytes of " << intero);
        b.taglio(int(l));
        const int prima = b.risposte();
        ASSERT_TRUE(loop.runUntil([&] { return b.risposte() >= prima + 2 && pronta(); }, 4000))
            << "the block is asked no more after a reply of this length";
        ASSERT_EQ(b.inviato().size(), l);
        if (mostra)
            mostra(b.inviato(), b.intero());
    }
    b.taglio(-1);
}

// What bytes da..da+n-1 (1-based, first least significant) of a reply read
// as: the bytes present, a field past the end 0.
inline double CampoPresente(const Bytes& r, std::size_t da, int n)
{
    double v = 0;
    for (int k = n - 1; k >= 0; --k)
        v = v * 256 + (da + std::size_t(k) <= r.size() ? r[da + std::size_t(k) - 1] : 0);
    return v;
}

} // namespace gasecu::test
