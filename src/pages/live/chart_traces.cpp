/*
 * Keeps a table of which channel each record draws on which chart, and turns it into the set-up
 * the chart widget applies. LeggoImpostazioniGrafici loads TracceVivo from the settings,
 * CambioNumeroGrafici, AggiungoTraccia and TolgoTraccia edit it, and ImpostoTracce computes the
 * result. The counts in TracceGrafico and NumeroProfili have to change together with the records.
 * The edits also consult ProfiloCanale and ProfiloCanaleOBD, which ImpostoTracce rebuilds, so it
 * must run after a load or an edit and before the next edit.
 */
#include "pages/live/chart_traces.h"

#include "live/requested_channels.h"
#include "obd/obd_state.h"
#include "platform/ini_profile.h"
#include "shell/conversions.h"
#include "shell/settings.h"

#include <cmath>

namespace gasecu {

namespace {

const QString Sezione = QStringLiteral("GRAFICI");

// A setting as a whole number; nothing when it is not a number.
std::optional<int> leggoIntero(const QString& chiave, const QString& predefinito)
{
    const QString t = LeggoProfilo(FileImpostazioni(), Sezione, chiave, predefinito);
    if (!TestoNumerico(t))
        return std::nullopt;
    const double v = std::nearbyint(ConvertoTestoInNumero(t));
    // Written this way round, the test also turns away NaN, and what passes fits the 16-bit fields
    // it ends up in. A value of 2.6 has become 3 by now.
    if (!(v > -32768 && v < 32768))
        return std::nullopt;
    return int(v);
}

// Gathers settings entries and hands them over in a single call from the destructor, so a return
// in the middle of a function still writes what was changed. Built with attive false it gathers
// nothing: the table changes and the settings do not.
class Scritture {
public:
    explicit Scritture(bool attive = true) : attive_(attive) {}
    void aggiungo(const QString& chiave, int valore)
    {
        if (attive_)
            voci_.append({Sezione, chiave, QString::number(valore)});
    }
    void canale(int record, int valore) { aggiungo(QStringLiteral("CanaleP%1").arg(record + 1), valore); }
    void grafico(int record, int valore) { aggiungo(QStringLiteral("GraficoP%1").arg(record + 1), valore); }
    void numeroGrafici(int n) { aggiungo(QStringLiteral("NGrafici"), n); }
    ~Scritture()
    {
        if (!voci_.isEmpty())
            ScrivoImpostazioni(FileImpostazioni(), voci_);
    }

private:
    bool attive_;
    QList<VoceProfilo> voci_;
};

int primoRecordLibero()
{
    for (int i = 0; i < MassimoProfili; ++i)
        if (TracceVivo.ProfiliGrafico[std::size_t(i)].Canale == -1)
            return i;
    return -1;
}

int primoCanaleLibero()
{
    for (int c = 0; c < NumeroCanali; ++c)
        if (CanaleGraficabileLibero(c))
            return c;
    return -1;
}

int canaliLiberi()
{
    int n = 0;
    for (int c = 0; c < NumeroCanali; ++c)
        n += CanaleGraficabileLibero(c) ? 1 : 0;
    return n;
}

bool canaleOBD(int c) { return c >= PrimoIdOBD && c < PrimoIdOBD + NumeroCanaliOBD; }

// Gives a writable reference to the channel's map entry, live or OBD, which holds the record
// number 1..10 or -1 when not charted. An id in neither range gets a static stand-alone value, set
// back to -1 on each call, so a write to it has no lasting effect.
std::int16_t& profiloDi(int c)
{
    static std::int16_t nessuno;
    nessuno = -1;
    if (c >= 0 && c < NumeroCanali)
        return ProfiloCanale[std::size_t(c)];
    if (canaleOBD(c))
        return ProfiloCanaleOBD[std::size_t(c - PrimoIdOBD)];
    return nessuno;
}

// A channel that is not OBD indexes TabellaCanali unchecked, so it must be a valid live id. The
// mark count goes out through tacche because the traces of a chart share one, and ImpostoTracce
// decides whose it is. OBD records leave punti and stilePunti at their defaults.
void aspettoTraccia(TracciaImpostata& t, int canale, int& tacche)
{
    if (canaleOBD(canale)) {
        const RecordCanaleOBD& r = TabellaCanaliOBD[std::size_t(canale - PrimoIdOBD)];
        t.nome = r.Nome.trimmed();
        t.formato = r.Formato;
        t.unita = r.Unita.trimmed();
        t.secondoTitolo = r.SecondaScala != 0;
        t.colore = r.Colore;
        t.fissa = r.ScalaFissa == 1;
        t.minimo = r.MinimoScala;
        t.massimo = r.MassimoScala;
        t.stile = r.ParametroTraccia1;
        t.spessore = r.ParametroTraccia2;
        tacche = r.DivisioniScala;
        return;
    }
    const Canale& r = TabellaCanali[std::size_t(canale)];
    t.nome = r.Nome.trimmed();
    t.formato = r.Formato;
    t.unita = r.Unita.trimmed();
    t.secondoTitolo = r.SecondoTitolo != 0;
    t.colore = r.Colore;
    t.fissa = r.ScalaFissa == 1;
    t.minimo = r.Minimo;
    t.massimo = r.Massimo;
    t.stile = r.StileTraccia;
    t.spessore = r.SpessoreTraccia;
    t.punti = r.PuntiTraccia == 1;
    t.stilePunti = r.StilePunti;
    tacche = r.NumeroTacche;
}

} // namespace

bool CanaleGraficabileLibero(int c)
{
    // The range test has to stay first, since the later ones index arrays with c. Channels on
    // charts out of sight are not free either, as ImpostoTracce marks them too.
    return c >= 0 && c < NumeroCanali && ProfiloCanale[std::size_t(c)] == -1 && SlotCanale(c) >= 0
        && TabellaCanali[std::size_t(c)].Graficabile;
}

bool CanaleTracciaAccettato(int c, bool djx)
{
    if (canaleOBD(c))
        return true;
    // PRESSBENZSTIMATA passes only with djx and LIBERO2BYTES only without it, so the same settings
    // can give different traces for the two values of djx.
    if (c < 0 || c > 48 || (c == can::PRESSBENZSTIMATA && !djx) || (c == can::LIBERO2BYTES && djx))
        return false;
    // a channel the block does not carry, or one the chart cannot draw, is no trace
    return SlotCanale(c) >= 0 && TabellaCanali[std::size_t(c)].Graficabile;
}

void LeggoImpostazioniGrafici(bool djx)
{
    TracceVivoT& g = TracceVivo;
    g = TracceVivoT{};
    Scritture scritture;
    if (const auto n = leggoIntero(QStringLiteral("NGrafici"), QStringLiteral("1")))
        g.NGrafici = std::int16_t(std::clamp(*n, 1, MassimoGrafici));
    for (int k = 0; k < MassimoProfili; ++k) {
        ProfiloGrafico& p = g.ProfiliGrafico[std::size_t(k)];
        const auto c = leggoIntero(QStringLiteral("CanaleP%1").arg(k + 1), QStringLiteral("-1"));
        if (!c || !CanaleTracciaAccettato(*c, djx))
            continue;
        p.Canale = std::int16_t(*c);
        if (const auto n = leggoIntero(QStringLiteral("GraficoP%1").arg(k + 1), QStringLiteral("1"))) {
            // A chart number out of range goes to the nearest one: 7 becomes 3, 0 becomes 1.
            p.NumeroGrafico = std::int16_t(std::clamp(*n, 1, MassimoGrafici));
            ++g.TracceGrafico[std::size_t(p.NumeroGrafico - 1)];
            ++g.NumeroProfili;
        }
    }
    if (g.NumeroProfili == 0) {
        if (const int c = primoCanaleLibero(); c >= 0) {
            g.ProfiliGrafico[0] = {std::int16_t(c), -1, 1};
            g.TracceGrafico = {1, 0, 0};
            g.NumeroProfili = 1;
            g.NGrafici = 1;
            scritture.numeroGrafici(1);
            scritture.canale(0, c);
            scritture.grafico(0, 1);
        }
    }
    // A trace on a chart beyond the count keeps its chart: it is drawn again
    // when the count reaches it. Charts without a trace close up, the later
    // ones moving down with their traces, and the count shows no empty chart.
    bool cambiato = false;
    // With trace counts 0, 2, 1 the first round moves chart 2 into 1, giving 2, 0, 1, and the
    // second moves chart 3 into 2, giving 2, 1, 0. Records and counts move together so that they
    // keep agreeing.
    for (int vuoto = 1; vuoto < MassimoGrafici; ++vuoto) {
        if (g.TracceGrafico[std::size_t(vuoto - 1)] != 0)
            continue;
        int dopo = vuoto + 1;
        while (dopo <= MassimoGrafici && g.TracceGrafico[std::size_t(dopo - 1)] == 0)
            ++dopo;
        if (dopo > MassimoGrafici)
            break;
        for (auto& p : g.ProfiliGrafico)
            if (p.Canale != -1 && p.NumeroGrafico == dopo)
                p.NumeroGrafico = std::int16_t(vuoto);
        g.TracceGrafico[std::size_t(vuoto - 1)] = g.TracceGrafico[std::size_t(dopo - 1)];
        g.TracceGrafico[std::size_t(dopo - 1)] = 0;
        cambiato = true;
    }
    int pieni = 0;
    for (const auto n : g.TracceGrafico)
        pieni += n > 0 ? 1 : 0;
    // The count may be lower than the charts in use but not higher: 3 with two charts in use
    // becomes 2. The inner max keeps the upper bound at 1 when there is no trace, since clamp
    // needs bounds in order.
    if (const int n = std::clamp<int>(g.NGrafici, 1, std::max(pieni, 1)); n != g.NGrafici) {
        g.NGrafici = std::int16_t(n);
        cambiato = true;
    }
    if (cambiato) {
        scritture.numeroGrafici(g.NGrafici);
        for (int k = 0; k < MassimoProfili; ++k) {
            const ProfiloGrafico& p = g.ProfiliGrafico[std::size_t(k)];
            scritture.grafico(k, p.Canale == -1 ? -1 : p.NumeroGrafico);
        }
    }
}

ImpostazioneGrafici ImpostoTracce()
{
    TracceVivoT& g = TracceVivo;
    ImpostazioneGrafici out;
    // Both maps and all scale numbers are rebuilt from the records; only the mark counts in
    // DivisioniGrafico carry over from the run before.
    ProfiloCanale.fill(-1);
    ProfiloCanaleOBD.fill(-1);
    for (auto& p : g.ProfiliGrafico)
        p.Scala = -1;
    // a trace on a chart beyond the count is not drawn, but its channel stays
    // its own: no other chart takes it as a free one
    for (int t = 0; t < MassimoProfili; ++t) {
        const ProfiloGrafico& p = g.ProfiliGrafico[std::size_t(t)];
        if (p.Canale != -1 && p.NumeroGrafico > g.NGrafici)
            profiloDi(p.Canale) = std::int16_t(t + 1);
    }
    int s = 1;
    for (int c = 1; c <= g.NGrafici; ++c) {
        bool griglia = true;
        // Starts empty for each chart while s runs on, so a unit shares its scale within a chart
        // but not between charts. Units V, V, ms on chart 1 and V on chart 2 get scales 1, 1, 2,
        // 3.
        std::vector<std::pair<QString, int>> scalaUnita;
        for (int t = 0; t < MassimoProfili; ++t) {
            ProfiloGrafico& p = g.ProfiliGrafico[std::size_t(t)];
            if (p.Canale == -1 || p.NumeroGrafico != c)
                continue;
            TracciaImpostata x;
            x.record = t;
            x.grafico = c;
            x.canale = p.Canale;
            int tacche = 0;
            aspettoTraccia(x, p.Canale, tacche);
            x.scala = s;
            for (const auto& [unita, scala] : scalaUnita)
                if (!x.unita.isEmpty() && unita == x.unita)
                    x.scala = scala;
            if (x.scala == s) {
                scalaUnita.emplace_back(x.unita, s);
                ++s;
            }
            p.Scala = std::int16_t(x.scala);
            if (x.fissa) {
                auto& div = g.DivisioniGrafico[std::size_t(c - 1)];
                // A chart's only trace sets the count anew on each run; with several, the first
                // fixed one sets it and the others follow. Five marks over 0 to 100 make a step of
                // 100 / 4 = 25.
                if (g.TracceGrafico[std::size_t(c - 1)] == 1 || div == 0)
                    div = std::int16_t(tacche);
                // fewer than two marks leave the step to the chart
                x.passo = div > 1 ? (x.massimo - x.minimo) / (div - 1) : 0;
            }
            x.griglia = griglia;
            griglia = false;
            profiloDi(p.Canale) = std::int16_t(t + 1);
            out.tracce.push_back(x);
        }
        out.visibile[std::size_t(c - 1)] = g.TracceGrafico[std::size_t(c - 1)] >= 1;
    }
    out.grafici = g.NGrafici;
    return out;
}

bool CambioNumeroGrafici(int n, bool& cancello)
{
    TracceVivoT& g = TracceVivo;
    cancello = false;
    if (n < 1 || n > MassimoGrafici)
        return false;
    // Each trace keeps its chart whatever the count: fewer charts leave the
    // later ones out of sight with their traces, more charts show them again,
    // so a count gives the same charts whichever way it was reached. Only a
    // chart that has no trace of its own gets the first free channel.
    // The traces already drawn keep their points: a chart added draws beside
    // them over the same time, not from the moment it came.
    if (n > g.NGrafici) {
        int nuovi = 0;
        for (int j = g.NGrafici; j < n; ++j)
            nuovi += g.TracceGrafico[std::size_t(j)] == 0 ? 1 : 0;
        // Tested before anything changes, so a refusal leaves table and settings as they were.
        // Going from 1 to 3 charts with trace counts 2, 0, 1 needs one free record and one free
        // channel, since chart 3 still has its own trace.
        if (MassimoProfili < nuovi + g.NumeroProfili || canaliLiberi() < nuovi)
            return false;
    }
    Scritture scritture;
    g.NGrafici = std::int16_t(n);
    scritture.numeroGrafici(n);
    for (int j = 0; j < MassimoGrafici; ++j) {
        if (j > n - 1) {
            // With the mark count at 0, the chart takes a fresh one from its first fixed trace
            // when it is shown again.
            g.DivisioniGrafico[std::size_t(j)] = 0;
            continue;
        }
        if (g.TracceGrafico[std::size_t(j)] != 0)
            continue;
        const int p = primoRecordLibero();
        const int c = primoCanaleLibero();
        if (p < 0 || c < 0)
            continue;
        g.ProfiliGrafico[std::size_t(p)].Canale = std::int16_t(c);
        g.ProfiliGrafico[std::size_t(p)].NumeroGrafico = std::int16_t(j + 1);
        // Marked at once, not left to ImpostoTracce: otherwise the next empty chart in this loop
        // would be given the same channel.
        ProfiloCanale[std::size_t(c)] = std::int16_t(p + 1);
        scritture.canale(p, c);
        scritture.grafico(p, j + 1);
        g.TracceGrafico[std::size_t(j)] = 1;
        ++g.NumeroProfili;
    }
    return true;
}

bool AggiungoTraccia(int grafico, int canale, bool memorizzo)
{
    TracceVivoT& g = TracceVivo;
    if (grafico < 1 || grafico > g.NGrafici || !(canaleOBD(canale) || (canale >= 0 && canale < NumeroCanali)))
        return false;
    // a channel drawn on a chart beyond the count moves to the chart asked for
    for (int i = 0; i < MassimoProfili; ++i) {
        ProfiloGrafico& p = g.ProfiliGrafico[std::size_t(i)];
        // A trace on a shown chart is not moved; the profiloDi test below refuses it. A moved one
        // keeps its record, so NumeroProfili and its map entry stay as they are.
        if (p.Canale != canale || p.NumeroGrafico <= g.NGrafici)
            continue;
        --g.TracceGrafico[std::size_t(p.NumeroGrafico - 1)];
        p.NumeroGrafico = std::int16_t(grafico);
        ++g.TracceGrafico[std::size_t(grafico - 1)];
        Scritture scritture(memorizzo);
        scritture.grafico(i, grafico);
        return true;
    }
    if (g.NumeroProfili >= MassimoProfili || profiloDi(canale) != -1)
        return false;
    const int i = primoRecordLibero();
    if (i < 0)
        return false;
    // The channel map is not marked here. ImpostoTracce does that, and until it runs the same
    // channel would pass the test above again.
    g.ProfiliGrafico[std::size_t(i)] = {std::int16_t(canale), -1, std::int16_t(grafico)};
    Scritture scritture(memorizzo);
    scritture.canale(i, canale);
    scritture.grafico(i, grafico);
    ++g.TracceGrafico[std::size_t(grafico - 1)];
    ++g.NumeroProfili;
    return true;
}

std::optional<int> TolgoTraccia(int grafico, int canale, bool memorizzo)
{
    TracceVivoT& g = TracceVivo;
    // The last remaining trace cannot be removed. A channel with no trace on the given chart is a
    // different case: it ends in a returned -1, not in an empty optional.
    if (g.NumeroProfili <= 1 || grafico < 1 || grafico > MassimoGrafici)
        return std::nullopt;
    Scritture scritture(memorizzo);
    int a = g.NGrafici;
    int tolto = -1;
    for (int i = 0; i < MassimoProfili; ++i) {
        ProfiloGrafico& p = g.ProfiliGrafico[std::size_t(i)];
        if (p.Canale != canale || p.NumeroGrafico != grafico)
            continue;
        std::int16_t& profilo = profiloDi(canale);
        // Read before the reset below, as profilo refers to the map entry itself. The number is
        // 1-based, as GraficoVivo::imposto takes it in profiloMod.
        tolto = profilo;
        profilo = -1;
        p = {-1, 0, 0};
        scritture.canale(i, -1);
        scritture.grafico(i, 0);
        auto& n = g.TracceGrafico[std::size_t(grafico - 1)];
        --n;
        if (n == 0) {
            g.DivisioniGrafico[std::size_t(grafico - 1)] = 0;
            --a;
        }
        --g.NumeroProfili;
    }
    if (a < g.NGrafici) {
        // Closes the gap of an emptied chart in one forward pass, the mark counts travelling
        // along: trace counts 0, 2, 1 become 2, 0, 1 and then 2, 1, 0. The record loop further
        // down lowers the chart numbers above the gap to match.
        for (int j = 0; j < MassimoGrafici - 1; ++j)
            if (g.TracceGrafico[std::size_t(j)] <= 0) {
                g.TracceGrafico[std::size_t(j)] = g.TracceGrafico[std::size_t(j + 1)];
                g.DivisioniGrafico[std::size_t(j)] = g.DivisioniGrafico[std::size_t(j + 1)];
                g.TracceGrafico[std::size_t(j + 1)] = 0;
                g.DivisioniGrafico[std::size_t(j + 1)] = 0;
            }
        g.NGrafici = std::int16_t(std::max(a, 1));
        scritture.numeroGrafici(g.NGrafici);
        for (int i = 0; i < MassimoProfili; ++i) {
            ProfiloGrafico& p = g.ProfiliGrafico[std::size_t(i)];
            if (p.Canale != -1 && p.NumeroGrafico > grafico) {
                --p.NumeroGrafico;
                scritture.grafico(i, p.NumeroGrafico);
            }
        }
    }
    return tolto;
}

} // namespace gasecu
