/*
 * Handles the replies to parameter reads and writes, and builds two pieces of write data: the
 * tank-table copy and the programming date. Once RegistroGestoriParametri has run, the link passes
 * each write acknowledgement here, and it goes on to the page rows. A throw on that path becomes a
 * recovery under the current request code instead of leaving the handler.
 */
#include "params/acknowledgements.h"

#include "params/codec.h"
#include "params/continuations.h"
#include "params/decoder.h"
#include "params/flow.h"
#include "params/records.h"
#include "params/write_queue.h"
#include "ident/configuration.h"
#include "link/wire.h"
#include "shell/conversions.h"

namespace gasecu {

using namespace params;

// The copy of the tank table into ECU memory carries what the B6 write sent.
Bytes DatiCopiaSerbatoio(bool valore)
{
    Bytes d;
    const Bytes a = CodificoInByte(CostanteIndirizzo(4) + 4, 2);
    d.insert(d.end(), a.begin(), a.end());
    // The count byte, 14, covers seven points of two bytes each, so it holds only while every
    // Larghezza in the loop is 2.
    d.push_back(0x0E);
    auto& b6 = ImmagineParametri.ParametriB6;
    for (int p = 1; p <= 7; ++p) {
        const Parametro& r = b6[p];
        // The points go high byte first, unlike the address above them.
        const Bytes v = CodificoInByte(ConvertoInSenzaSegno16(CodificoCampo(r, valore ? r.Valore : r.ValoreLetto)), r.Larghezza, true);
        d.insert(d.end(), v.begin(), v.end());
    }
    return d;
}

Seguito GestiscoRispostaScritturaParametri(const Bytes& r)
{
    // Taken before the page row runs, so that a failure is still recovered under the code in force
    // on arrival, even if the row changes CodiceRichiesta.
    const int codiceArrivo = CodiceRichiesta;
    try {
        if (r.size() < 2)
            throw RispostaNonValida("write acknowledgement without a local id");
        if (auto s = SeguoPagina(RispostaScrittura, r))
            return std::move(*s);
        return Seguito::Nessuno();
    } catch (const std::exception&) {
        return Seguito::Recupero(codiceArrivo);
    }
}

bool ConfrontoDate(const QString& a, const QString& b)
{
    auto numero = [](const QString& t, int da, int n) { return int(std::lround(ConvertoTestoInNumero(t.mid(da, n)))); };
    const int ab = numero(a, 6, 4), am = numero(a, 3, 2), ag = numero(a, 0, 2);
    const int bb = numero(b, 6, 4), bm = numero(b, 3, 2), bg = numero(b, 0, 2);
    // Only b is checked, and only by range: 31/02 passes as a date, while month 13 ends the
    // comparison with true.
    if (bm < 1 || bm > 12 || bg < 1 || bg > 31)
        return true;
    if (ab != bb)
        return ab > bb;
    if (am != bm)
        return am > bm;
    return ag >= bg;
}

Bytes RecordDataProgrammazione(const QString& data)
{
    bool ok = false;
    const int anno = data.mid(6, 4).trimmed().toInt(&ok);
    if (!ok || anno < 0 || anno > 65535)
        return {};
    const int mese = data.mid(3, 2).trimmed().toInt() & 0xFF;
    const int giorno = data.mid(0, 2).trimmed().toInt() & 0xFF;
    // The year goes high byte first: 2024 is 0x07E8, sent as 07 E8.
    Bytes d = CodificoInByte(anno, 2, true);
    d.push_back(std::uint8_t(mese));
    d.push_back(std::uint8_t(giorno));
    return RichiestaScrittura(idlocale::DataProgrammazione, d);
}

void RegistroGestoriParametri()
{
    RegistroRisposte.registro(RispostaPositiva(sid::ReadDataByLocalIdentifier), InterpretoBloccoParametri);
    RegistroRisposte.registro(RispostaPositiva(sid::WriteDataByLocalIdentifier), GestiscoRispostaScritturaParametri);
}

} // namespace gasecu
