/*
 * Turns the ECU's identification and configuration into box texts and red marks for a page to
 * draw, without touching a widget. CalcoloVideataInfo fills one record row by row: a box takes its
 * text, and where a value can be absent it turns red when the small helpers find it blank, full of
 * FF or -1. LeggoTipoDaFileMappa works apart from that, on a map image file. Neither function
 * keeps state between calls.
 */
#include "pages/ecuinfo/info_rows.h"

#include "mapfiles/map_image.h"
#include "mapfiles/map_record.h"
#include "shell/conversions.h"

namespace gasecu {

namespace {

bool vuoto(const QString& t) { return t.trimmed().isEmpty(); }

// A field the ECU never wrote reads as bytes FF.
bool tuttoFF(const QString& t)
{
    // An empty text would pass the loop below, since no character fails it; mancante catches that
    // case through vuoto.
    if (t.isEmpty())
        return false;
    for (QChar c : t)
        if (c.unicode() != 0xFF)
            return false;
    return true;
}

bool mancante(const QString& t) { return vuoto(t) || tuttoFF(t); }

// -1 marks a counter without a value, so it becomes an empty text and is not formatted as a time.
QString minuti(double m) { return m == -1 ? QString() : FormattoMinuti(m); }

// A three-part code: characters 1-5, 6-8 and 9-11.
void treParti(const QString& codice, CasellaInfo& a, CasellaInfo& b, CasellaInfo& c, bool rossa)
{
    // mid past the end gives a shorter or empty text: ABCDE1234 fills the boxes with ABCDE, 123
    // and 4.
    a = {codice.mid(0, 5), rossa};
    b = {codice.mid(5, 3), rossa};
    c = {codice.mid(8, 3), rossa};
}

} // namespace

VideataInfo CalcoloVideataInfo(const IdentificazioneCentralinaT& id, const ConfigurazioneCentralinaT& cfg)
{
    VideataInfo v;
    auto& r = v.InfVis;
    auto& n = v.NumVis;
    r[0] = {id.CodiceCentralina, false};
    r[1] = {cfg.TipoCentralina, vuoto(cfg.TipoCentralina)};
    r[2] = {cfg.NumeroCilindri == -1 ? QString() : FormattoNumero(cfg.NumeroCilindri, "#0"), cfg.NumeroCilindri == -1};
    r[3] = {id.CodiceCaricatore.mid(0, 7), false};
    n[0] = {id.CodiceCaricatore.mid(7, 4), false};
    // A code made of FF stays in its boxes and is told from a real one by the red mark.
    treParti(id.CodiceSoftware, r[4], n[1], n[2], vuoto(id.CodiceSoftware) || tuttoFF(id.CodiceSoftware));
    v.VerBeta = id.VersioneBeta;
    r[5] = {id.NumeroIdentificazione2, vuoto(id.NumeroIdentificazione2)};
    r[6] = {id.NumeroIdentificazione1, vuoto(id.NumeroIdentificazione1)};
    r[7] = {id.CampoRiservato, vuoto(id.CampoRiservato)};
    r[8] = {id.DataProgrammazione, mancante(id.DataProgrammazione)};
    r[9] = {id.SecondaData, mancante(id.SecondaData)};
    r[10] = {id.CodiceTester, vuoto(id.CodiceTester)};
    r[11] = {id.NumeroSerie, mancante(id.NumeroSerie)};
    r[12] = {id.SuffissoSerie, mancante(id.SuffissoSerie)};
    v.LblMicro = id.CodiceMicro;
    r[13] = {id.CodiceAggiuntivo, vuoto(id.CodiceAggiuntivo)};
    r[14] = {minuti(id.ContatoreMinuti1), id.ContatoreMinuti1 == -1};
    r[15] = {minuti(id.ContatoreMinuti2), id.ContatoreMinuti2 == -1};
    // The pair stands or falls together: one counter at -1 leaves the row blank and red.
    const bool contatori = id.Contatore3 != -1 && id.Contatore4 != -1;
    r[16] = {contatori ? FormattoNumero(id.Contatore3, "#0") + QLatin1Char('/') + FormattoNumero(id.Contatore4, "#0")
                       : QString(),
             !contatori};
    // The second unit: a code it did not give empties its three boxes.
    const QString car = vuoto(id.CodiceCaricatoreTap) ? QString() : id.CodiceCaricatoreTap;
    // Row 17 takes number boxes 3 and 5, row 18 takes 4 and 6.
    treParti(car, r[17], n[3], n[5], car.isEmpty());
    v.lblBetaCarTap = id.VersioneBetaCaricatoreTap.trimmed();
    const QString sw = vuoto(id.CodiceSoftwareTap) ? QString() : id.CodiceSoftwareTap;
    treParti(sw, r[18], n[4], n[6], sw.isEmpty());
    v.lblBetaSWTap = id.VersioneBetaSoftwareTap.trimmed();
    return v;
}

QString LeggoTipoDaFileMappa(const std::filesystem::path& file)
{
    constexpr int Record = 16;
    const auto dati = LeggoFileImmagineMappa(file);
    if (!dati)
        return {};
    const std::optional<QString> intero = ImmagineMappaInMemoria(*dati).testo(Record);
    if (!intero || intero->isEmpty())
        return {};
    return intero->right(2); // 123 gives 23, -12 gives 12
}

} // namespace gasecu
