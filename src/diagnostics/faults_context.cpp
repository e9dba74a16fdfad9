/*
 * Turns the context bytes the ECU stored with one fault into its code, its status and eight
 * captioned lines. The longer decoder works from its arguments and the language texts; the shorter
 * one takes the scale and the ECU type from the program's globals and passes them on.
 */
#include "diagnostics/faults_context.h"

#include "diagnostics/faults_texts.h"
#include "ident/configuration.h"
#include "params/records.h"
#include "shell/conversions.h"
#include "shell/engine_units.h"
#include "shell/language.h"
#include "shell/program.h"

#include <QStringList>

namespace gasecu {

namespace {

QString testo(const QString& chiave)
{
    return LeggoTestoLingua(QStringLiteral("Diagnostica"), chiave, QStringLiteral(".DFG"));
}

QString numero(double v, const char* formato) { return FormattoNumero(v, formato, QLatin1Char(SeparatoreDecimale)); }

// "Engine speed [rpm] : 320", as the pages caption a value and the report
// writes its other lines
QString riga(const char* etichetta, const QString& valore, const char* unita = nullptr)
{
    // A missing or blank unit text leaves out the brackets, so the line reads "name : value".
    const QString nome = testo(QString::fromLatin1(etichetta)).trimmed();
    const QString u = unita ? testo(QString::fromLatin1(unita)).trimmed() : QString();
    return (u.isEmpty() ? nome : nome + QStringLiteral(" [") + u + QLatin1Char(']')) + QStringLiteral(" : ") + valore;
}

} // namespace

ContestoErrore DecodificoContesto(const Bytes& dati, bool scalaAlta, const QString& tipoCentralina)
{
    // Positions count from 1 with the service id at 1, so d(3) is dati[2]. In a short reply a
    // missing byte 10 counts as 0 and prints as -50 on the third line.
    auto d = [&](std::size_t posizione) -> unsigned {
        return posizione >= 1 && posizione <= dati.size() ? dati[posizione - 1] : 0u;
    };
    ContestoErrore c;
    c.Codice = TestoCodiceErrore(std::uint8_t(d(3)), std::uint8_t(d(4)));
    c.Stato = std::uint8_t(d(5));
    // This byte holds two values: the top two bits choose one of four texts and the low six give a
    // number. 0x94 selects text 2, and its low part 20 prints as 20 x 3 - 50 = 10.
    const unsigned d10 = d(10);
    const QString alimentazione = testo(QStringLiteral("ALIMENTAZIONE.") + QString::number((d10 & 0xC0u) / 64));
    const bool c31 = HaCapacita(tipoCentralina.trimmed(), CapacitaFamiglia::ContestoMY07);
    const QStringList righe{
        riga("CONTESTO.0", numero(d(6) * (scalaAlta ? 128.0 : 20.0), "#0"), "MISURA.0"),
        riga("CONTESTO.1", numero(d(7) * 10.0, "#0"), "MISURA.0"),
        riga(c31 ? "CONTESTO.10" : "CONTESTO.7", numero(double(d10 & 0x3Fu) * 3 - 50, "#0"), "MISURA.3"),
        riga("CONTESTO.4", numero(d(11) * 30.0, "#0"), "MISURA.5"), // kept in steps of 30 s
        riga("CONTESTO.5", numero(ConvertoTickInMillisecondi(d(12) * 32.0), "#0.00"), "MISURA.4"),
        riga("CONTESTO.6", numero(ConvertoTickInMillisecondi(d(13) * 32.0), "#0.00"), "MISURA.4"),
        riga("CONTESTO.8", alimentazione),
        riga("CONTESTO.9", numero(d(14), "#0")),
    };
    c.Testo = righe.join(QStringLiteral("\r\n"));
    return c;
}

ContestoErrore DecodificoContesto(const Bytes& dati)
{
    // Read from the parameter image, so the C5 block must be in before a context is decoded;
    // otherwise the first line is scaled by whatever the image holds.
    const int parola1 = int(ImmagineParametri.ParametriC5[1].Valore);
    return DecodificoContesto(dati, parola1 & 0x04, ConfigurazioneCentralina.TipoCentralina);
}

} // namespace gasecu
