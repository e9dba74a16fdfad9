/*
 * Turns the bytes of a live block into the texts of the current sample by walking the requested
 * list and the answer in step, with the position moving on by the width of each entry. The
 * quotient is worked out during the walk, so its operands must come earlier in the list, while the
 * pressure difference and the duty cycle wait until the walk is over. When the column index
 * arrives, it and the row index become first-last pairs, using the MAP and engine speed the sample
 * holds by then. Bytes that are no channel go back to the caller in the result.
 */
#include "pages/transients/transients_live.h"

#include "ident/diagnosis.h"
#include "live/channel_table.h"
#include "live/requested_channels.h"
#include "live/sample.h"
#include "params/channels.h"
#include "params/codec.h"
#include "shell/conversions.h"
#include "shell/engine_units.h"
#include "shell/program.h"

#include <array>

namespace gasecu {

namespace {

// Pads on the left and keeps the last four characters: 7 becomes three blanks and a 7, while 12345
// would become 2345.
QString destra4(int v) { return (QString(4, QLatin1Char(' ')) + FormattoNumero(v, "#0")).right(4); }

// Bytes of an id in this block: none for the computed channels, one for the
// cursor indexes and the special bytes.
std::size_t larghezza(int id)
{
    // A wrong width here would shift all the entries that follow, as the walk adds it to its
    // position.
    switch (id) {
    case can::QIST:
    case can::DELTAP:
    case can::DCINJG:
        return 0;
    case can::IX:
    case can::IY:
    case IdConteggioErrori:
    case IdStatoAria:
    case IdVariatore:
        return 1;
    case IdAriaOBD:
        return 2;
    default:
        return std::size_t(LarghezzaCanale(id));
    }
}

bool numerico(const QString& t) { return TestoNumerico(t.trimmed()); }
double val(const QString& t) { return ConvertoTestoInNumero(t.trimmed()); }

} // namespace

QString TestoIndici(int primo, int ultimo) { return destra4(primo) + destra4(ultimo); }

std::optional<std::pair<int, int>> IndiciDaTesto(const QString& t)
{
    // The pair is split by position and not by blanks, so each index must fill its four
    // characters: "   2   3" gives 2 and 3.
    const QString a = t.left(4).trimmed(), b = t.mid(4, 4).trimmed();
    if (!TestoNumerico(a) || !TestoNumerico(b))
        return std::nullopt;
    return std::pair{int(Arrotondo(ConvertoTestoInNumero(a), 0)), int(Arrotondo(ConvertoTestoInNumero(b), 0))};
}

std::optional<PosizioneColonna> ColonnaGiri(double n, const double (&b)[17], const double (&m)[16])
{
    if (n < b[0] || n > b[16])
        return std::nullopt;
    // A speed on a shared breakpoint belongs to the lower column, with fraction 1, because the
    // first match wins.
    for (int i = 0; i < 16; ++i) {
        if (!(b[i] <= n && n <= b[i + 1]))
            continue;
        double f = 0;
        // Each half of the column is scaled on its own. With breakpoints 1000 and 1500 and
        // mid-point 1300, a speed of 1150 gives 150/300/2 = 0.25, and 1400 gives 100/200/2 + 0.5 =
        // 0.75. A half of no width gives its end value and avoids a division by 0.
        if (n > m[i])
            f = b[i + 1] != m[i] ? (n - m[i]) / (b[i + 1] - m[i]) / 2 + 0.5 : 1;
        else
            f = m[i] != b[i] ? (n - b[i]) / (m[i] - b[i]) / 2 : 0;
        return PosizioneColonna{i, f};
    }
    // Reached when a speed or a breakpoint is not a number, as the comparisons then fail.
    return std::nullopt;
}

EsitoVivoTransitori DecodificoBloccoTransitori(const Bytes& r, const ContestoVivoTransitori& c)
{
    EsitoVivoTransitori esito;
    auto& ora = Campione[0];
    const std::size_t lunghezza = r.size();
    // The value at 1-based byte p; bytes past the end read 0.
    auto numero = [&](std::size_t p, std::size_t n) {
        // A field cut by the end of the block is converted from the bytes that are left, without
        // filling up.
        Bytes campo;
        for (std::size_t i = 0; i < n; ++i)
            if (p + i <= lunghezza)
                campo.push_back(r[p + i - 1]);
        return ConvertoByteInNumero(campo);
    };
    auto testo = [&](int id) -> QString {
        const int s = SlotCanale(id);
        return s >= 0 ? ora.ValoreCanale[std::size_t(s)] : QString();
    };
    auto richiesto = [](int id) { return SlotCanale(id) >= 0; };

    // The first two bytes are the answer and block identifiers, so the values start at the third.
    std::size_t p = 3;
    for (int k = 0; k < VociCanaliRichiesti; ++k) {
        const int id = ListaCanaliRichiesti[std::size_t(k)].IdCanale;
        if (id < 0)
            break;
        const std::size_t n = larghezza(id);
        // The slot follows the place in the list and not the channel id. Entries that are no
        // channel have none, and their cases must not touch it.
        QString* slot = id < NumeroCanali ? &ora.ValoreCanale[std::size_t(k)] : nullptr;
        const QString formato = FormatoCanale(id);
        switch (id) {
        case can::Lambda1:
        case can::Lambda2:
            // With a word of 0x10 lambda 1 is shown and lambda 2 is marked missing. The bytes of a
            // probe not fitted are still passed over below.
            if (c.parolaSonde & (id == can::Lambda1 ? 0x10 : 0x20)) {
                const QString t = FormattoNumero(DecodificoCanale(id, numero(p, n)), formato.toLatin1().constData(),
                                                 QLatin1Char(SeparatoreDecimale));
                *slot = (t + QString(8, QLatin1Char(' '))).left(8);
            } else {
                *slot = TestoMancante;
            }
            break;
        case can::ANTICIPIATT:
            if (p + n - 1 <= lunghezza)
                *slot = TestoSlot(DecodificoCanale(id, numero(p, n)), formato);
            break;
        case can::IX:
        case can::IY:
            // The index goes into the first half, and the second half of the old text is kept
            // until the pair is rebuilt at IY.
            if (p <= lunghezza)
                *slot = destra4(int(numero(p, 1))) + (slot->size() >= 8 ? slot->mid(4, 4) : QString(4, QLatin1Char(' ')));
            break;
        case can::QIST:
            *slot = TestoMancante;
            // A denominator of 0 or an operand that is no number leaves the missing text.
            if (numerico(testo(can::NUMERATOREQIST)) && numerico(testo(can::DENOMINATOREQIST))
                && val(testo(can::DENOMINATOREQIST)) != 0)
                *slot = TestoSlot(val(testo(can::NUMERATOREQIST)) / val(testo(can::DENOMINATOREQIST)), formato);
            break;
        case can::DELTAP:
        case can::DCINJG:
        case can::LIBERO2BYTES:
            break; // computed after the walk, or skipped
        case IdAriaOBD: {
            const int s = MappaPosizioniOBD[std::size_t(IdAriaOBD - PrimoIdOBD)];
            if (s >= 0)
                ora.ValoreOBD[std::size_t(s)] = TestoSlot(params::Decodifico(params::Codec::ConSegno16, numero(p, n)), QStringLiteral("#0"));
            break;
        }
        case IdConteggioErrori:
            if (p <= lunghezza)
                AggiornoSegnalazioneDiagnosi(Bytes{0x00, r[p - 1]});
            break;
        case IdStatoAria:
            if (p <= lunghezza)
                esito.statoAria = r[p - 1];
            break;
        case IdVariatore:
            if (p <= lunghezza)
                esito.variatore = r[p - 1];
            break;
        default:
            // An unknown entry ends the walk at once, so the channels computed further down keep
            // their earlier texts.
            if (id >= NumeroCanali)
                return esito; // not a channel of this block
            *slot = TestoSlot(DecodificoCanale(id, numero(p, n), c.djx), formato);
            break;
        }
        if (id == can::IY) {
            // The cells around the indexes, kept within the grid.
            const auto riga = IndiciDaTesto(testo(can::IX).left(4) + testo(can::IX).left(4));
            // A lone index is doubled into a pair so that the same parser can read it. IX must
            // come before IY in the list for both to be of this block.
            const auto colonna = IndiciDaTesto(testo(can::IY).left(4) + testo(can::IY).left(4));
            if (riga && colonna) {
                CursoreAnticipi k;
                const int R = c.righeMappa, C = c.colonneMappa;
                if (c.mappa16x8) {
                    const double M = val(testo(can::MAP));
                    // Outside the MAP axis both rows are the edge row. Inside, the next row is
                    // added if there is one: with 8 rows, index 3 gives 3 and 4, and index 7 gives
                    // 7 twice.
                    if (M < c.asseMAP[0])
                        k.primaRiga = k.ultimaRiga = 0;
                    else if (M > c.asseMAP[7])
                        k.primaRiga = k.ultimaRiga = R - 1;
                    else {
                        k.primaRiga = riga->first;
                        k.ultimaRiga = riga->first + 1 > R - 1 ? riga->first : riga->first + 1;
                    }
                }
                const double N = val(testo(can::GIRI));
                // A speed below the first breakpoint has no branch: both columns stay at their
                // initial 0.
                if (N > c.asseGiri[15])
                    k.primaColonna = k.ultimaColonna = C - 1;
                else if (N >= c.asseGiri[0]) {
                    k.primaColonna = colonna->first;
                    k.ultimaColonna = colonna->first + 1 > C - 1 ? colonna->first : colonna->first + 1;
                }
                // The raw indexes are overwritten with the pairs, the form in which the page
                // compares them with the previous sample.
                ora.ValoreCanale[std::size_t(SlotCanale(can::IX))] = TestoIndici(k.primaRiga, k.ultimaRiga);
                ora.ValoreCanale[std::size_t(SlotCanale(can::IY))] = TestoIndici(k.primaColonna, k.ultimaColonna);
                esito.cursore = k;
            }
        }
        p += n;
    }

    // Worked out after the walk, so the order of P1 and MAP in the list does not matter. An
    // operand not requested gives the missing text; one requested but not numeric gives blanks.
    if (const int s = SlotCanale(can::DELTAP); s >= 0) {
        QString& t = ora.ValoreCanale[std::size_t(s)];
        if (!richiesto(can::P1) || !richiesto(can::MAP)) {
            t = TestoMancante;
        } else {
            t = QString(8, QLatin1Char(' '));
            if (numerico(testo(can::P1)) && numerico(testo(can::MAP)))
                t = TestoSlot(val(testo(can::P1)) - val(testo(can::MAP)), FormatoCanale(can::DELTAP));
        }
    }
    if (const int s = SlotCanale(can::DCINJG); s >= 0) {
        QString& t = ora.ValoreCanale[std::size_t(s)];
        if (!richiesto(can::TONINJG) || !richiesto(can::GIRI)) {
            t = TestoMancante;
        } else {
            t = QString(8, QLatin1Char(' '));
            if (numerico(testo(can::TONINJG)) && numerico(testo(can::GIRI)))
                t = TestoSlot(CalcoloDutyCycle(c.parolaImpianto, val(testo(can::TONINJG)), val(testo(can::GIRI))),
                              FormatoCanale(can::DCINJG));
        }
    }
    return esito;
}

} // namespace gasecu
