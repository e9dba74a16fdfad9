/*
 * Reads a range of ECU memory in requests of up to 50 words and writes the map image once the last
 * reply is in. AvvioLetturaMappa sets the shared LetturaMappa state and gives the first request; a
 * reply then goes to RicevoParteMappa, which moves Corrente on, and ParteSuccessivaMappa asks from
 * there. The word count of the request in flight is kept so that the reply's length can be
 * checked.
 */
#include "params/map_read.h"
#include "link/wire.h"

#include "mapfiles/map_image.h"
#include "params/codec.h"
#include "params/flow.h"
#include "platform/files.h"
#include "shell/conversions.h"

#include <cmath>
#include <filesystem>

namespace gasecu {

using namespace params;

namespace {
Bytes richiesta(std::uint32_t indirizzo, int parole)
{
    Bytes m = RichiestaLettura(idlocale::LetturaMemoria);
    const Bytes a = CodificoInByte(indirizzo, 3);
    m.insert(m.end(), a.begin(), a.end());
    m.push_back(std::uint8_t(parole));
    return m;
}

int paroleDa(std::uint32_t corrente, std::uint32_t fine)
{
    // Fine is inclusive and a word is two bytes: for the last 100 bytes, offsets 7900 to 7999,
    // this test fails and (7999 - 7900 + 1) / 2 still gives 50.
    if (corrente + 100 <= fine)
        return 50;
    return int(ArrotondoPari((double(fine) - corrente + 1) / 2));
}
} // namespace

Bytes AvvioLetturaMappa(std::uint32_t inizio, std::uint32_t fine)
{
    LetturaMappa.Inizio = inizio;
    LetturaMappa.Fine = fine;
    LetturaMappa.Corrente = inizio;
    LetturaMappa.Parole.clear();
    LetturaMappa.ParoleRichieste = paroleDa(inizio, fine);
    return richiesta(inizio, LetturaMappa.ParoleRichieste);
}

int RichiesteLetturaMappa()
{
    const double parole = (double(LetturaMappa.Fine) - LetturaMappa.Inizio + 1) / 2;
    return int(std::ceil(parole / 50));
}

bool RicevoParteMappa(const Bytes& r)
{
    auto& lm = LetturaMappa;
    // Only the words asked for: a short, long or odd chunk would shift every
    // later record of the image.
    if (lm.ParoleRichieste <= 0 || r.size() != std::size_t(2 + 2 * lm.ParoleRichieste)) {
        // With no words expected, a further reply is refused until a new request is built.
        lm.ParoleRichieste = 0;
        lm.Parole.clear();
        throw RispostaNonValida("memory read of the wrong length");
    }
    for (std::size_t p = 2; p + 1 < r.size(); p += 2)
        lm.Parole.push_back(std::uint16_t(r[p] | (r[p + 1] << 8)));

    if (lm.Corrente + 100 < lm.Fine) {
        lm.Corrente += 100;
        return false;
    }

    lm.ParoleRichieste = 0;
    QString errore;
    if (!writeWorkFileWhole(PercorsoImmagineMappa(), CreoImmagineMappa(lm.Parole), &errore))
        throw RispostaNonValida(errore.toStdString());
    lm.Parole.clear();
    // The diagnostic copy belongs to the image just replaced.
    std::error_code ec;
    std::filesystem::remove(PercorsoDiagnosiMappa(), ec);
    return true;
}

int AvanzamentoLetturaMappa()
{
    return int(ArrotondoPari((double(LetturaMappa.Corrente) - LetturaMappa.Inizio) / 100));
}

Seguito ParteSuccessivaMappa(int codice, int timeoutMs)
{
    // The request is worked out when the pause ends, from Corrente as it stands then, so the
    // previous reply must have been taken in before.
    return Seguito::DopoP3([codice, timeoutMs] {
        auto& lm = LetturaMappa;
        lm.ParoleRichieste = paroleDa(lm.Corrente, lm.Fine);
        return Seguito::Invio(richiesta(lm.Corrente, lm.ParoleRichieste), codice, timeoutMs);
    });
}

Seguito ParteSuccessivaMappa() { return ParteSuccessivaMappa(CodiceRichiesta); }

void ChiedoParteSuccessivaMappa() { EseguoSeguito(ParteSuccessivaMappa()); }

} // namespace gasecu
