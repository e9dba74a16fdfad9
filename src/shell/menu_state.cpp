/*
 * Holds the home menu's logic without drawing anything: colours, caption keys, button picture
 * names, option column layout and the state of each button. Everything works on the global
 * StatoMenu. InizializzoColoriMenu has to run first, because the layout and the option
 * highlighting take UltimaOpzione from the table it fills. The painting functions return plain
 * state codes, which ColoreStato and NomeModelloTasto turn into a colour or a picture name.
 */
#include "shell/menu_state.h"

#include "shell/editions.h"

namespace gasecu {

namespace {
// Channels are not masked, so each must be 0..255 or it spills into the next; Rgb(1, 2, 3) gives
// 0x030201.
constexpr std::uint32_t Rgb(int r, int g, int b)
{
    return std::uint32_t(r) | (std::uint32_t(g) << 8) | (std::uint32_t(b) << 16);
}
constexpr std::uint32_t Bianco = Rgb(255, 255, 255);
constexpr std::uint32_t Nero = Rgb(0, 0, 0);
constexpr std::uint32_t Argento = Rgb(192, 192, 192);
// Highest indices, not counts: function 0 has options 0 and 1, function 1 has 0..12.
constexpr std::int16_t UltimeOpzioni[4] = {1, 12, 3, 9};

// Guards the indexing of the four-entry tables; it turns away both -1 (none) and 99 (the exit).
bool Valida(int funzione) { return funzione >= 0 && funzione <= 3; }
} // namespace

void InizializzoColoriMenu()
{
    for (int f = 0; f < 4; ++f) {
        ColoriFunzione& c = StatoMenu.Colori[f];
        // Clears the whole entry first, so the slots above UltimaOpzione hold zero colours.
        c = ColoriFunzione{};
        c.UltimaOpzione = UltimeOpzioni[f];
        for (int i = 0; i <= c.UltimaOpzione; ++i)
            c.Opzioni[i] = {Bianco, Bianco, Argento, Bianco};
        c.Tasto = {Bianco, Nero, Argento, Bianco};
    }
    StatoMenu.ColoriUscita = {Bianco, Nero, Argento, Bianco};
    StatoMenu.FunzioneCorrente = -1;
    StatoMenu.OpzioneCorrente = -1;
}

std::uint32_t ColoreStato(const ColoriTasto& colori, std::int16_t stato)
{
    switch (stato) {
    case TastoSelezionato: return colori.Selezionato;
    case TastoDisabilitato: return colori.Disabilitato;
    case TastoEvidenziato: return colori.Evidenziato;
    default: return colori.Normale;
    }
}

QString EstraggoTastoRapido(const QString& testo)
{
    QString risultato;
    const qsizetype n = testo.size();
    // Stopping one short keeps testo[i + 1] in range, so a trailing "&" is ignored and an empty
    // caption gives "". A later match overwrites an earlier one: "&Apri &file" gives "F".
    for (qsizetype i = 0; i + 1 < n; ++i) {
        if (testo[i] == u'&')
            risultato = testo[i + 1].toUpper();
    }
    return risultato;
}

QString PrefissoOpzioni(int funzione)
{
    switch (funzione) {
    case 0: return QStringLiteral("PROGRAMMAZIONE");
    case 1: return QStringLiteral("MESSAPUNTO");
    case 2: return QStringLiteral("DIAGNOSTICA");
    case 3: return QStringLiteral("UTILITA");
    default: return {};
    }
}

QString ChiaveFunzione(int funzione) { return QStringLiteral("FUNZIONE.%1").arg(funzione); }

QString ChiaveOpzione(int funzione, int opzione)
{
    // The function is not checked: one outside 0..3 has an empty prefix, so option 2 gives just
    // ".2".
    return PrefissoOpzioni(funzione) + QStringLiteral(".%1").arg(opzione);
}

QString ParteEdizioneTasti()
{
    if (FlagEdizione.KITHLK) return QStringLiteral("_HLK");
    if (FlagEdizione.VESTOL) return QStringLiteral("_Vestol");
    if (FlagEdizione.QU) return QStringLiteral("_QU");
    return QStringLiteral("_VTR");
}

QString NomeModelloTasto(bool principale, std::int16_t stato)
{
    QString parteStato;
    switch (stato) {
    case TastoNormale: break;
    case TastoSelezionato: parteStato = QStringLiteral("Down"); break;
    case TastoDisabilitato: parteStato = QStringLiteral("Disable"); break;
    case TastoEvidenziato: parteStato = QStringLiteral("Sel"); break;
    // Returns before the edition suffix is added, so an unknown state never yields a partial name.
    default: return {};
    }
    return (principale ? QStringLiteral("TastoMain") : QStringLiteral("TastoSecondario")) + parteStato
           + ParteEdizioneTasti();
}

QString NomeCarattereMenu()
{
    return (FlagEdizione.VESTOL || FlagEdizione.QU) ? QStringLiteral("Arial") : QStringLiteral("Ms Sans Serif");
}

ColonnaOpzioni CalcoloColonnaOpzioni(int funzione)
{
    ColonnaOpzioni c;
    if (!Valida(funzione))
        return c;
    const int u = StatoMenu.Colori[funzione].UltimaOpzione;
    const auto& opzioni = StatoMenu.Funzioni[funzione].Opzioni;
    if (u < 0 || u > 13)
        return c;
    if (funzione == 1) {
        int v = 0;
        for (int i = 0; i <= u; ++i)
            v += opzioni[i].Visibile || opzioni[i].Posto ? 1 : 0;
        // s is an index, hence the -1 for even counts: v = 5 gives s = 2 (three left, two right),
        // v = 4 gives s = 1 (two each), v = 0 gives -1.
        c.s = (v % 2 == 1) ? v / 2 : v / 2 - 1;
    } else {
        c.s = u / 2;
    }
    // j counts the places handed out while i runs over the options, so a skipped option leaves no
    // gap.
    int j = 0;
    for (int i = 0; i <= u; ++i) {
        if (funzione == 1 && !opzioni[i].Visibile && !opzioni[i].Posto)
            continue;
        PostoOpzione& p = c.posti[i];
        p.posto = true;
        if (j <= c.s) {
            p.colonna = 0;
            p.riga = j + 1;
        } else {
            p.colonna = 1;
            // The right column restarts at row 1: with s = 2, j = 3 gets row 1 and j = 4 row 2.
            p.riga = j - c.s;
        }
        ++j;
    }
    return c;
}

double CentroRiga(double topBarra, int s, int riga)
{
    const double a = topBarra * 0.98;
    const double m = topBarra * 0.01;
    // The s + 1 left rows need s + 2 gaps to stay clear of both ends. With topBarra 500 and s = 2
    // the step is 490 / 4 = 122.5, so row 1 sits at 127.5. An empty column (s = -1) still divides
    // by 1.
    return m + a / double(s + 2) * riga;
}

// Not a pure query: it may reset FunzioneCorrente, so calling it before CalcoloEvidenzioFunzioni
// changes what that one sees. OpzioneCorrente is left alone, and 99 matches no index here, so the
// exit stays current.
std::array<std::int16_t, 4> StatiBarraFunzioni()
{
    std::array<std::int16_t, 4> stati{};
    for (int i = 0; i < 4; ++i) {
        const bool abilitata = StatoMenu.Funzioni[i].Abilitata;
        if (i != StatoMenu.FunzioneCorrente) {
            stati[i] = abilitata ? TastoNormale : TastoDisabilitato;
        } else if (abilitata) {
            stati[i] = TastoSelezionato;
        } else {
            StatoMenu.FunzioneCorrente = -1;
            stati[i] = TastoDisabilitato;
        }
    }
    return stati;
}

StatiFunzioni CalcoloEvidenzioFunzioni(int h)
{
    StatiFunzioni r;
    for (int i = 0; i < 4; ++i) {
        // Disabled wins over current and highlighted; unlike StatiBarraFunzioni, nothing is
        // written back to StatoMenu.
        if (!StatoMenu.Funzioni[i].Abilitata)
            r.funzioni[i] = TastoDisabilitato;
        else if (i == StatoMenu.FunzioneCorrente)
            r.funzioni[i] = TastoSelezionato;
        else
            r.funzioni[i] = (i == h) ? TastoEvidenziato : TastoNormale;
    }
    if (h == FunzioneUscita)
        r.uscita = StatoMenu.FunzioneCorrente == FunzioneUscita ? TastoSelezionato : TastoEvidenziato;
    else
        r.uscita = TastoNormale;
    return r;
}

StatiOpzioni CalcoloEvidenzioOpzioni(int h)
{
    StatiOpzioni r;
    // -1 remains for hidden options, for a disabled one at h, and for the current option when h is
    // elsewhere.
    r.stato.fill(-1);
    const int f = StatoMenu.FunzioneCorrente;
    if (!Valida(f))
        return r;
    r.attivo = true;
    const int u = StatoMenu.Colori[f].UltimaOpzione;
    for (int i = 0; i < 14; ++i) {
        const bool abilitata = StatoMenu.Funzioni[f].Opzioni[i].Abilitata;
        if (i > u) {
            r.nascosta[i] = true;
        } else if (i == h) {
            // The current option is tested before its flag, so it shows as selected even when
            // disabled.
            if (i == StatoMenu.OpzioneCorrente)
                r.stato[i] = TastoSelezionato;
            else if (abilitata)
                r.stato[i] = TastoEvidenziato;
        } else if (i != StatoMenu.OpzioneCorrente) {
            r.stato[i] = abilitata ? TastoNormale : TastoDisabilitato;
        }
    }
    return r;
}

void SegnoPaginaModificata(bool modificata)
{
    const int o = StatoMenu.OpzioneCorrente;
    // Drops -1 and anything past the 13 entries. Call it before OpzioneCorrente moves on, or the
    // wrong page is marked.
    if (o >= 0 && o < int(StatoMenu.PagineModificate.size()))
        StatoMenu.PagineModificate[std::size_t(o)] = modificata;
}

// Leaves the colour table and the Abilitata, Visibile and Posto flags as they are, so
// InizializzoColoriMenu need not run again.
void AzzeroStatoMenu()
{
    StatoMenu.FunzioneCorrente = -1;
    StatoMenu.OpzioneCorrente = -1;
    StatoMenu.PagineModificate.fill(false);
    StatoMenu.MappeDaSalvare = false;
    StatoMenu.DiagnosiModificata = false;
}

} // namespace gasecu
