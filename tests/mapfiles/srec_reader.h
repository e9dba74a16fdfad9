#pragma once
// An S-record reader of the test's own, kept apart from the writer: it checks
// each line's count and checksum and lays the data bytes out by address.
#include <QByteArray>
#include <QList>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace gasecu::test {

struct LetturaS19 {
    std::string errore;                 // empty when every line was sound
    std::vector<char> tipi;             // record type of each line, in order
    std::map<std::uint32_t, std::uint8_t> byte; // data of the S1/S2/S3 lines by address
    QByteArray dataS0;                  // data bytes of the header
    std::vector<std::pair<std::uint32_t, int>> righeDati; // (address, data bytes) per data line
};

inline int CifraHex(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1; // lower case is not what the file format writes
}

inline LetturaS19 LeggoS19(const QByteArray& file)
{
    LetturaS19 out;
    if (!file.endsWith("\r\n")) {
        out.errore = "file does not end with CR LF";
        return out;
    }
    QList<QByteArray> righe = file.split('\n');
    righe.removeLast(); // after the last line end
    int n = 0;
    for (QByteArray riga : righe) {
        ++n;
        const std::string dove = "line " + std::to_string(n) + ": ";
        if (!riga.endsWith('\r')) {
            out.errore = dove + "no CR";
            return out;
        }
        riga.chop(1);
        if (riga.size() < 4 || riga[0] != 'S' || (riga.size() % 2) != 0) {
            out.errore = dove + "not an S-record";
            return out;
        }
        std::vector<int> b;
        for (qsizetype i = 2; i < riga.size(); i += 2) {
            const int h = CifraHex(riga[i]), l = CifraHex(riga[i + 1]);
            if (h < 0 || l < 0) {
                out.errore = dove + "bad hex digit";
                return out;
            }
            b.push_back(h * 16 + l);
        }
        if (b[0] != int(b.size()) - 1) {
            out.errore = dove + "count does not match";
            return out;
        }
        int somma = 0;
        for (int x : b)
            somma += x;
        if ((somma & 0xFF) != 0xFF) {
            out.errore = dove + "bad checksum";
            return out;
        }
        const char tipo = riga[1];
        out.tipi.push_back(tipo);
        const int lungIndirizzo = tipo == '0' || tipo == '1' || tipo == '9' ? 2 : tipo == '2' || tipo == '8' ? 3 : 4;
        if (int(b.size()) < 1 + lungIndirizzo + 1) {
            out.errore = dove + "too short";
            return out;
        }
        std::uint32_t indirizzo = 0;
        for (int i = 0; i < lungIndirizzo; ++i)
            indirizzo = (indirizzo << 8) | std::uint32_t(b[std::size_t(1 + i)]);
        const int primo = 1 + lungIndirizzo, ultimo = int(b.size()) - 1;
        if (tipo == '0') {
            for (int i = primo; i < ultimo; ++i)
                out.dataS0.append(char(b[std::size_t(i)]));
        } else if (tipo == '1' || tipo == '2' || tipo == '3') {
            out.righeDati.emplace_back(indirizzo, ultimo - primo);
            for (int i = primo; i < ultimo; ++i)
                out.byte[indirizzo + std::uint32_t(i - primo)] = std::uint8_t(b[std::size_t(i)]);
        }
    }
    return out;
}

} // namespace gasecu::test
