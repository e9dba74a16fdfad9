// Frames, the checksum, the port write and the traffic trace.
#include "link/frames.h"

#include "link/scheduler.h"
#include "link/wire.h"
#include "shell/conversions.h"
#include "shell/editions.h"
#include "shell/program.h"
#include "platform/files.h"
#include "platform/services.h"

#include <cstdio>
#include <fstream>

namespace gasecu {

// Builds the frames that go out on the line and sends them, with an optional trace on the way.
// CreoTrama wraps a data part in header and checksum; InvioTrama hands the finished frame to the
// trace first, then to the port. A port that is missing or closed drops the frame without an
// error, and a trace that fails never stops the write. The trace stream is shared by the writing
// and closing functions and opens on the first frame traced.
std::uint8_t CalcoloChecksum(const Bytes& bytes, std::size_t count)
{
    std::uint32_t somma = 0;
    for (std::size_t i = 0; i < count && i < bytes.size(); ++i)
        somma += bytes[i];
    return static_cast<std::uint8_t>(somma & 0xFF);
}

Bytes CreoTrama(const Bytes& dati)
{
    // The length shares its byte with the 0x80 flag: 127 gives 0xFF, while 128 would wrap to 0x00.
    if (dati.size() > MassimoDatiTrama)
        throw TramaTroppoLunga();
    Bytes trama;
    trama.reserve(dati.size() + 4);
    trama.push_back(static_cast<std::uint8_t>(0x80 + dati.size()));
    trama.push_back(Parametri5Baud.Code_adresse);
    trama.push_back(IndirizzoTester);
    trama.insert(trama.end(), dati.begin(), dati.end());
    // Summed before it is appended, so it covers the three header bytes and the data but not
    // itself.
    trama.push_back(CalcoloChecksum(trama));
    return trama;
}

void ScrivoSuPorta(const Bytes& trama)
{
    auto& porta = StatoCollegamento.StatoPorta;
    if (porta && porta->isOpen() && !trama.empty()) {
        // Both copies are set before the write, so the expected echo is already known when the
        // first bytes come back.
        StatoCollegamento.EcoAttesa = trama;
        StatoCollegamento.UltimaTrama = trama;
        porta->write(trama);
    }
}

namespace {

std::ofstream& fileRegistro()
{
    static std::ofstream f;
    return f;
}

// The key of a SecurityAccess 27 02 request is never kept in the trace.
bool byteChiave(const Bytes& trama, std::size_t i)
{
    if (trama.size() < 6 || (trama[0] & 0x80) == 0)
        return false;
    const std::size_t n = trama[0] & 0x7F;
    // Data runs from index 3 to 2 + n, so with n = 4 the key is at indices 5 and 6.
    return n >= 2 && trama[3] == sid::SecurityAccess && trama[4] == opzione::InvioChiave && i >= 5 && i < 3 + n;
}

} // namespace

QString RigaRegistro(const Bytes& trama, double secondi)
{
    QString riga = FormattoNumero(secondi, "#0.000", QLatin1Char(SeparatoreDecimale));
    riga += QStringLiteral(" - ");
    static const char* cifre = "0123456789ABCDEF";
    for (std::size_t i = 0; i < trama.size(); ++i) {
        if (byteChiave(trama, i)) {
            riga += QStringLiteral("**");
            continue;
        }
        riga += QLatin1Char(cifre[trama[i] >> 4]);
        riga += QLatin1Char(cifre[trama[i] & 0x0F]);
    }
    return riga;
}

void InvioTrama(const Bytes& trama)
{
    RegistroMessaggio(trama);
    ScrivoSuPorta(trama);
}

void RegistroMessaggio(const Bytes& trama)
{
    if (!FlagEdizione.RVM)
        return;
    try {
        const double secondi = servizi().loop ? servizi().loop->clock().secondsSinceMidnight() : 0.0;
        auto& f = fileRegistro();
        if (!f.is_open()) {
            if (CartellaProgramma.empty())
                return;
            // An existing trace whose name differs only in case is continued instead of starting a
            // second file.
            auto percorso = findEntryNoCase(CartellaProgramma, FileTraccia)
                                .value_or(CartellaProgramma / FileTraccia.toStdString());
            // Binary mode keeps the line's own CR LF from being translated again.
            f.open(percorso, std::ios::out | std::ios::app | std::ios::binary);
            if (!f.is_open())
                return;
        }
        // One whole line per write, flushed, so the trace is readable up to the last frame.
        const QByteArray riga = (RigaRegistro(trama, secondi) + QStringLiteral("\r\n")).toLatin1();
        f.write(riga.constData(), riga.size());
        f.flush();
        // A failed write leaves the stream in error, which would block every later line; clearing
        // it lets the next frame try again.
        if (!f)
            f.clear();
    } catch (...) {
        // the trace never affects the exchange
    }
}

// A frame traced after this reopens the file and appends to it.
void ChiudoRegistroMessaggi()
{
    auto& f = fileRegistro();
    if (f.is_open())
        f.close();
    f.clear();
}

} // namespace gasecu
