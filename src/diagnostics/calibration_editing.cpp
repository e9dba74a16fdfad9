/*
 * Applies the rules of the calibration panel to plain texts and numbers, with no widget involved.
 * Edits pass through two stages: a check function tests the box texts and reports the first
 * failure without changing anything, then the matching Accetto function writes them unchecked into
 * the shared TabellaDiagnosi and ParametriAggiuntivi. Callers therefore have to check before they
 * accept. ControlloDati later goes over the stored values of the available, enabled codes, and
 * ChiudoPannelloCalibrazione runs it before SalvoTarature. Besides the ranges of the displayed
 * values, the checks test that the stored form fits.
 */
#include "diagnostics/calibration_editing.h"

#include "diagnostics/calibration_conversions.h"
#include "diagnostics/calibration_map.h"
#include "shell/conversions.h"
#include "shell/host.h"
#include "shell/language.h"

#include <QRegularExpression>

#include <cmath>

namespace gasecu {

namespace {

// Box 0..7 to Tarature: the two conversion limits come before the physical ones.
constexpr int BoxTaratura[8] = {N1, Q1, N2, Q2, MinConvmV, MaxConvmV, MinPhys, MaxPhys};

double numero(const QString& testo) { return ConvertoTestoInNumero(testo); }

bool nelIntervallo(double x, double minimo, double massimo) { return x >= minimo && x <= massimo; }

// Parameter numbers start at 1, so 0 and the -1 from AggiuntivoDelBox fall out here. Disabled
// parameters also give nullptr, which makes the check and accept loops pass over the same ones.
const ParametroAggiuntivo* aggiuntivoAbilitato(int n)
{
    if (n < 1 || n > NumeroParametriAggiuntivi)
        return nullptr;
    const ParametroAggiuntivo& p = ParametriAggiuntivi[std::size_t(n)];
    return p.Abilitato ? &p : nullptr;
}

// A value the ECU's record can hold once converted to its stored form.
bool tarataMemorizzabile(int k, int t, double mostrato)
{
    return ValoreMemorizzabile(InMemorizzatoTaratura(k, t, mostrato));
}

bool aggiuntivoMemorizzabile(int n, double mostrato) { return ValoreMemorizzabile(InMemorizzatoAggiuntivo(n, mostrato)); }

} // namespace

int ParametroTempoRilevamento(const QString& codice)
{
    const QString c = codice.trimmed();
    for (const char* b : {"P1263", "P1266", "P1269", "P1272", "P1275", "P1278", "P1281", "P1284"})
        if (c == QLatin1String(b))
            return 22;
    return c == QLatin1String("P2531") ? 33 : -1;
}

// Equal limits stand for no range: -5 to 10 allows a minus, while -5 to -5 and 0 to 10 do not.
bool PuoEssereNegativo(double minimo, double massimo) { return minimo != massimo && minimo < 0; }

EffettoTasto FiltroTastoValore(QChar tasto, const QString& testo, bool puoEssereNegativo)
{
    if (tasto == QLatin1Char(' '))
        return EffettoTasto::Svuoto;
    if (tasto == QChar(TastoBackspace) || (tasto >= QLatin1Char('0') && tasto <= QLatin1Char('9')))
        return EffettoTasto::Accetto;
    if (tasto == QLatin1Char('-'))
        return puoEssereNegativo && !testo.contains(QLatin1Char('-')) ? EffettoTasto::Accetto : EffettoTasto::Scarto;
    if (tasto == QChar(TastoInvio))
        return EffettoTasto::Avanzo;
    return EffettoTasto::Scarto;
}

int TaraturaDelBox(int box) { return box >= 0 && box < 8 ? BoxTaratura[box] : -1; }

int AggiuntivoDelBox(const VoceDiagnosi& voce, int box)
{
    if (box < 8 || box >= NumeroBoxDati)
        return -1;
    const int n = voce.Aggiuntivi[std::size_t(box - 8)];
    return n >= 1 && n <= NumeroParametriAggiuntivi ? n : -1;
}

QString TestoIngressoBox(const QString& testo) { return testo.trimmed(); }

QString TestoUscitaBoxDati(const QString& testo)
{
    return FormattoInLarghezza(numero(testo), "#0", LarghezzaValoreTaratura);
}

QString TestoUscitaBoxAggiuntivo(const QString& testo)
{
    // Text that is not a number is left alone so that ControlloAggiuntivi can still see and refuse
    // it; formatting would replace it with a number.
    return TestoNumerico(testo) ? FormattoNumero(numero(testo), "#0") : testo;
}

// For P1263 with parameter 22 at 5 the factor is 120 x 5 = 600, so n1 = 10 gives 10 x 600 / 1000 =
// 6 seconds.
double TempoRilevamentoErrore(const VoceDiagnosi& voce, double n1, const std::array<double, 5>& valoriBox)
{
    // Typed values come first, so the time shown follows edits not yet accepted into
    // ParametriAggiuntivi.
    auto valoreParametro = [&](int n) {
        for (std::size_t i = 0; i < 5; ++i)
            if (voce.Aggiuntivi[i] == n)
                return valoriBox[i];
        return ParametriAggiuntivi[std::size_t(n)].Valore;
    };
    double fattore = voce.TempoCampionamento;
    const int n = ParametroTempoRilevamento(voce.Codice);
    if (n == 22)
        fattore = 120 * valoreParametro(22);
    else if (n == 33)
        fattore = valoreParametro(33);
    return ScaloValoreDiagnosi(n1, fattore, 1000);
}

QString TestoTempoRilevamento(double secondi, QChar separatore) { return FormattoNumero(secondi, "#0.000", separatore); }

// k has to be a valid index, since it is not tested. Each failure returns at once, so the order of
// the tests decides which box gets marked when several are wrong.
EsitoControllo ControlloDatiCodice(int k, const std::array<QString, NumeroBoxDati>& box, TipoAlimentazione alimentazione)
{
    const VoceDiagnosi& v = TabellaDiagnosi[std::size_t(k)];
    const bool p1601 = v.Codice.trimmed() == QLatin1String("P1601");
    auto fallito = [](int b) { return EsitoControllo{false, b, true}; };
    auto conIntervallo = [&](int b) {
        const TaraturaDiagnosi& t = v.Tarature[std::size_t(BoxTaratura[b])];
        return t.Presente && t.haIntervallo();
    };
    // Range (when it exists) and the stored form's fit, for a present value.
    auto valoreBuono = [&](int b) {
        // An absent value passes whatever its box holds. A value present without a range skips the
        // range test but still has to fit its record.
        const int t = BoxTaratura[b];
        const TaraturaDiagnosi& c = v.Tarature[std::size_t(t)];
        if (!c.Presente)
            return true;
        const double x = numero(box[std::size_t(b)]);
        if (c.haIntervallo() && !nelIntervallo(x, c.Minimo, c.Massimo))
            return false;
        return tarataMemorizzabile(k, t, x);
    };
    auto ordinati = [&](int basso, int alto) {
        // Passes when either value has no range, as the order is then not tested; equal values are
        // in order.
        return !(conIntervallo(basso) && conIntervallo(alto)) || numero(box[std::size_t(basso)]) <= numero(box[std::size_t(alto)]);
    };

    // N1, Q1, N1 >= Q1, N2, Q2, N2 >= Q2, then the conversion and the physical limits.
    if (!valoreBuono(0))
        return fallito(0);
    if (!valoreBuono(1))
        return fallito(1);
    // Q1 may not exceed N1: with N1 = 5 and Q1 = 8 both can be in range, yet box 0 is marked.
    // P1601 is exempt from this order, though not from the range tests.
    if (!p1601 && !ordinati(1, 0))
        return fallito(0);
    if (!valoreBuono(2))
        return fallito(2);
    if (!valoreBuono(3))
        return fallito(3);
    if (!p1601 && !ordinati(3, 2))
        return fallito(2);
    // First the pair 4/5, then 6/7: each value alone, then low against high. A wrong order marks
    // the lower box. P1601 gets no exemption here.
    for (int b : {4, 6}) {
        if (!valoreBuono(b))
            return fallito(b);
        if (!valoreBuono(b + 1))
            return fallito(b + 1);
        if (!ordinati(b, b + 1))
            return fallito(b);
    }
    for (int b = 8; b < NumeroBoxDati; ++b) {
        const int n = AggiuntivoDelBox(v, b);
        const ParametroAggiuntivo* p = aggiuntivoAbilitato(n);
        if (!p)
            continue;
        const double x = numero(box[std::size_t(b)]);
        // Limits are kept per fuel supply, so the same number can pass for one and fail for
        // another. Equal limits switch the range test off, not the storage test.
        const double mn = p->Minimo[std::size_t(alimentazione)], mx = p->Massimo[std::size_t(alimentazione)];
        if ((mn != mx && !nelIntervallo(x, mn, mx)) || !aggiuntivoMemorizzabile(n, x))
            return fallito(b);
    }
    return {};
}

void AccettoDatiCodice(int k, const std::array<QString, NumeroBoxDati>& box, const OpzioniBox& opzioni)
{
    VoceDiagnosi& v = TabellaDiagnosi[std::size_t(k)];
    // BoxTaratura maps each box to its slot; texts go in for values not Presente too, since no
    // test is made here.
    for (int b = 0; b < 8; ++b)
        v.Tarature[std::size_t(BoxTaratura[b])].Valore = box[std::size_t(b)];
    v.Ricommutazione.Valore = opzioni.ricommutazione;
    v.Buzzer.Valore = opzioni.buzzer;
    v.SpiaCheck.Valore = opzioni.spiaCheck;
    // A parameter is held once in ParametriAggiuntivi, not per code, so a value accepted here also
    // holds for other codes linking the same number.
    for (int b = 8; b < NumeroBoxDati; ++b) {
        const int n = AggiuntivoDelBox(v, b);
        if (aggiuntivoAbilitato(n))
            ParametriAggiuntivi[std::size_t(n)].Valore = numero(box[std::size_t(b)]);
    }
}

// The box member of the result carries the parameter number here, not a position in the vector.
EsitoControllo ControlloAggiuntivi(const std::vector<BoxAggiuntivo>& box, TipoAlimentazione alimentazione)
{
    for (const BoxAggiuntivo& b : box) {
        const ParametroAggiuntivo* p = aggiuntivoAbilitato(b.parametro);
        if (!p)
            continue;
        // Has to come before the conversion, which yields a number even where the text is not one;
        // rosso false lets the caller tell a bad text from a bad value.
        if (!TestoNumerico(b.testo))
            return {false, b.parametro, false};
        const double x = numero(b.testo);
        if (!nelIntervallo(x, p->Minimo[std::size_t(alimentazione)], p->Massimo[std::size_t(alimentazione)])
            || !aggiuntivoMemorizzabile(b.parametro, x))
            return {false, b.parametro, true};
    }
    return {};
}

void AccettoAggiuntivi(const std::vector<BoxAggiuntivo>& box)
{
    for (const BoxAggiuntivo& b : box)
        if (aggiuntivoAbilitato(b.parametro))
            ParametriAggiuntivi[std::size_t(b.parametro)].Valore = numero(b.testo);
}

bool ControlloDati(QString& report, TipoAlimentazione alimentazione, QString* motivo)
{
    bool esito = true;
    report.clear();
    if (motivo)
        motivo->clear();
    auto dfg = [](const char* chiave) {
        return LeggoTestoLingua(QStringLiteral("Diagnostica"), QString::fromLatin1(chiave), QStringLiteral(".DFG"));
    };
    // A value is named by the label of its box in the advanced view.
    auto nomeTaratura = [](int t) {
        for (int b = 0; b < 8; ++b)
            if (BoxTaratura[b] == t)
                return LeggoTestoLingua(QStringLiteral("Diagnostica"), QStringLiteral("LABDATI.%1").arg(b), QStringLiteral(".DFG"));
        return QString();
    };
    auto numeroTesto = [](double x) { return FormattoNumero(x, std::floor(x) == x ? "#0" : "#0.000"); };
    // The first failure found names the code, the value and why.
    auto dico = [&](const QString& testo) {
        // Writes only while esito is still true, so dico has to be called before esito is cleared
        // or the reason is lost.
        if (esito && motivo)
            *motivo = testo;
    };
    for (int k = 0; k < NumeroCodiciDiagnosi; ++k) {
        const VoceDiagnosi& v = TabellaDiagnosi[std::size_t(k)];
        if (!v.Disponibile)
            continue;
        const QString codice = v.Codice.trimmed();
        // The continue goes past the break at the end of the loop, so later codes are still
        // examined after this failure; the guards on esito keep the first text.
        if (v.Abilitazione.Valore != 0 && v.Abilitazione.Valore != 1) {
            dico(dfg("SEGNALAZIONE1.11").arg(codice, numeroTesto(v.Abilitazione.Valore)));
            esito = false;
            continue;
        }
        if (v.Abilitazione.Valore == 0)
            continue;
        const bool p1601 = codice == QLatin1String("P1601");
        auto conIntervallo = [&](int t) {
            const TaraturaDiagnosi& c = v.Tarature[std::size_t(t)];
            return c.Presente && c.haIntervallo();
        };
        auto valore = [&](int t) {
            const TaraturaDiagnosi& c = v.Tarature[std::size_t(t)];
            if (!c.Presente)
                return;
            const double x = numero(c.Valore);
            // A range demands readable text inside it. Without a range, only the converted
            // number's fit in the record is tested.
            if (conIntervallo(t) && !(TestoNumerico(c.Valore) && nelIntervallo(x, c.Minimo, c.Massimo))) {
                dico(dfg("SEGNALAZIONE1.8")
                         .arg(codice, nomeTaratura(t), c.Valore.trimmed(), numeroTesto(c.Minimo), numeroTesto(c.Massimo)));
                esito = false;
            } else if (!tarataMemorizzabile(k, t, x)) {
                dico(dfg("SEGNALAZIONE1.10").arg(codice, nomeTaratura(t), c.Valore.trimmed()));
                esito = false;
            }
        };
        // basso must not exceed alto, when both are tested and readable.
        auto ordine = [&](int basso, int alto) {
            const TaraturaDiagnosi& b = v.Tarature[std::size_t(basso)];
            const TaraturaDiagnosi& a = v.Tarature[std::size_t(alto)];
            if (conIntervallo(basso) && conIntervallo(alto) && TestoNumerico(b.Valore) && TestoNumerico(a.Valore)
                && numero(b.Valore) > numero(a.Valore)) {
                dico(dfg("SEGNALAZIONE1.9")
                         .arg(codice, nomeTaratura(basso), b.Valore.trimmed(), nomeTaratura(alto), a.Valore.trimmed()));
                esito = false;
            }
        };
        // valore and ordine do not stop one another: a code's checks run on after a failure, and
        // motivo keeps the first one.
        for (int t : {N1, Q1, N2, Q2})
            valore(t);
        if (!p1601) {
            ordine(Q1, N1);
            ordine(Q2, N2);
        }
        valore(MinConvmV);
        valore(MaxConvmV);
        ordine(MinConvmV, MaxConvmV);
        valore(MinPhys);
        valore(MaxPhys);
        ordine(MinPhys, MaxPhys);
        for (std::size_t i = 0; i < 5; ++i) {
            const int n = v.Aggiuntivi[i];
            const ParametroAggiuntivo* p = aggiuntivoAbilitato(n);
            if (!p)
                continue;
            const double mn = p->Minimo[std::size_t(alimentazione)], mx = p->Massimo[std::size_t(alimentazione)];
            const bool fuori = mn != mx && !nelIntervallo(p->Valore, mn, mx);
            if (fuori || !aggiuntivoMemorizzabile(n, p->Valore)) {
                if (fuori)
                    dico(dfg("SEGNALAZIONE1.8")
                             .arg(codice, p->Nome.trimmed(), numeroTesto(p->Valore), numeroTesto(mn), numeroTesto(mx)));
                else
                    dico(dfg("SEGNALAZIONE1.10").arg(codice, p->Nome.trimmed(), numeroTesto(p->Valore)));
                // report is filled only when this parameter is the first failure, and therefore
                // before esito is cleared. ChiudoPannelloCalibrazione takes an empty report as the
                // sign that motivo has to be shown.
                if (esito)
                    report = QLatin1Char('(') + p->Nome.trimmed() + QLatin1Char(')');
                esito = false;
                break;
            }
        }
        if (!esito)
            break;
    }
    return esito;
}

EsitoChiusuraPannello ChiudoPannelloCalibrazione(TipoAlimentazione alimentazione, QString* segnalazione)
{
    if (segnalazione)
        segnalazione->clear();
    if (!ControlloCambiamenti())
        return EsitoChiusuraPannello::Chiuso;
    const int risposta = MostroMessaggio(LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("SEGNALAZIONE_55")),
                                         stile::SiNoAnnulla | stile::Domanda,
                                         LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("TITOLO_1")), 0);
    if (risposta == EsitoNo) {
        // Puts the read values back, so that rejected edits do not linger in the shared tables.
        RipristinoValoriLetti();
        return EsitoChiusuraPannello::Chiuso;
    }
    if (risposta != EsitoSi)
        return EsitoChiusuraPannello::Resta;
    QString report, motivo;
    // Runs before SalvoTarature so that values failing the check are not saved; on failure the
    // edits remain for correction.
    if (!ControlloDati(report, alimentazione, &motivo)) {
        // A linked parameter keeps the text that names it; a code's value is
        // named with its code.
        if (segnalazione)
            *segnalazione = report.isEmpty() ? motivo
                                             : LeggoTestoLingua(QStringLiteral("Diagnostica"), QStringLiteral("SEGNALAZIONE1.0"),
                                                                QStringLiteral(".DFG"))
                                                   + QLatin1Char(' ') + report;
        return EsitoChiusuraPannello::Resta;
    }
    const EsitoCalibrazione salvato = SalvoTarature();
    if (!salvato.ok) {
        if (segnalazione)
            *segnalazione = salvato.messaggio;
        return EsitoChiusuraPannello::Resta;
    }
    return EsitoChiusuraPannello::Chiuso;
}

} // namespace gasecu
