/*
 * Decodes a fault-list reply into code texts with their status bytes, and looks up the words for
 * each code. The code text made while decoding is also the section name used for the name and
 * description, so its format must match the fault-text file. The status byte then picks the type,
 * state, colour and description family. The functions here keep no state between calls.
 */
#include "diagnostics/faults_texts.h"

#include "ident/configuration.h"
#include "shell/language.h"

#include <algorithm>

namespace gasecu {

namespace {

const QString Dfg = QStringLiteral(".DFG");

QString testoDispositivo(const QString& chiave)
{
    return LeggoTestoLingua(QStringLiteral("ERRORE_DISPOSITIVO"), chiave, Dfg);
}

// The lowest set bit of 0..3, 0 when none is set.
int bitTipo(std::uint8_t stato)
{
    // The lowest bit wins: 0x0C gives 2. Bits 4 to 7 are ignored.
    for (int b = 0; b < 4; ++b)
        if (stato & (1u << b))
            return b;
    return 0;
}

QString esadecimale(unsigned v) { return QString::number(v, 16).toUpper().rightJustified(2, QLatin1Char('0')); }

} // namespace

QString TestoCodiceErrore(std::uint8_t alto, std::uint8_t basso)
{
    static const char lettere[] = {'P', 'C', 'B', 'U'};
    // The top two bits choose the letter and the other six the first two digits: 52 34 gives
    // C1234.
    return QLatin1Char(lettere[alto >> 6]) + esadecimale(alto & 0x3Fu) + esadecimale(basso);
}

TestiErrore PrendoTestiErrore(const ErroreRilevato& e)
{
    TestiErrore t;
    const std::uint8_t s = e.Stato;
    t.Nome = LeggoTestoLingua(e.Codice, QStringLiteral("NOME"), Dfg);
    t.TipoErrore = testoDispositivo(QStringLiteral("ERRORE_") + QString::number(bitTipo(s)));
    // Bit 4 outranks the rest, and bits 5 and 6 together must be tested before either alone.
    // Status 0x64 gives type 2, STATO_9 and red.
    const bool b4 = s & 0x10, b5 = s & 0x20, b6 = s & 0x40, b7 = s & 0x80;
    constexpr std::uint32_t giallo = 0x00FFFF, rosso = 0x0000FF;
    QString chiave;
    if (b4) {
        chiave = QStringLiteral("STATO_0");
    } else if (b5 && b6) {
        chiave = QStringLiteral("STATO_9");
        t.ColoreStato = rosso;
    } else if (b5) {
        chiave = QStringLiteral("STATO_1");
        t.ColoreStato = giallo;
    } else if (b6) {
        chiave = QStringLiteral("STATO_2");
    } else if (b7) {
        chiave = QStringLiteral("STATO_3");
    } else {
        // the ECU gave no state bit: said so, not a blank cell
        chiave = QStringLiteral("STATO_NESSUNO");
    }
    t.TestoStato = testoDispositivo(chiave);
    return t;
}

QString PrendoDescrizioneErrore(const QString& codice, std::uint8_t stato)
{
    const QString famiglia = QStringLiteral("DESCRIZIONE") + QString::number(bitTipo(stato)) + QLatin1Char('_');
    QString risultato;
    // A section holds a handful of lines; the cap only guards a runaway file.
    for (int n = 1; n <= 200; ++n) {
        QString riga = LeggoTestoLingua(codice, famiglia + QString::number(n), Dfg);
        // The first blank line ends the description, so numbering must run from 1 without gaps.
        if (riga.trimmed().isEmpty())
            break;
        const int x = riga.indexOf(QStringLiteral("XXX"), 0, Qt::CaseInsensitive);
        if (x >= 0)
            riga = riga.left(x) + ConfigurazioneCentralina.DescrizioneProdotto + riga.mid(x + 3);
        risultato += riga.trimmed() + QStringLiteral("\r\n");
    }
    return risultato;
}

ListaLetta DecodificoListaErrori(const Bytes& dati)
{
    ListaLetta l;
    l.annunciati = dati.size() >= 2 ? dati[1] : 0;
    // The size test keeps the unsigned subtraction from wrapping on a short reply. Nine bytes
    // announcing 3 codes yield (9 - 2) / 3 = 2, while annunciati stays 3.
    const std::size_t completi = dati.size() >= 2 ? (dati.size() - 2) / 3 : 0;
    const std::size_t n = std::min<std::size_t>({std::size_t(l.annunciati), completi, std::size_t(MassimoErrori)});
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t p = 2 + 3 * i;
        l.errori.push_back({TestoCodiceErrore(dati[p], dati[p + 1]), dati[p + 2]});
    }
    return l;
}

} // namespace gasecu
