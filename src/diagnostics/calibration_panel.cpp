/*
 * Applies the rules of the calibration panel to the shared diagnosis tables and builds the texts
 * and states its pages show. User actions change the Valore fields and nothing else; the map image
 * stays untouched until SalvoTarature, so an action can still be undone from ValoreLetto. The
 * tables must be loaded first, because the check-mark rules compare with the reference bit and the
 * advanced view reads the current values. A code whose minimum version is above the ECU's software
 * is turned away before any of its values can be edited.
 */
#include "diagnostics/calibration_panel.h"

#include "diagnostics/calibration_map.h"
#include "params/records.h"
#include "shell/conversions.h"
#include "shell/editions.h"
#include "shell/host.h"
#include "shell/language.h"

namespace gasecu {

namespace {

// Uses the same format and width as the text made at load. SalvoTarature compares texts with the
// reference, so a default in another width would count as a difference even for the same number.
QString testoPredefinito(double predefinito)
{
    return FormattoInLarghezza(predefinito, "#0", LarghezzaValoreTaratura);
}

// For these codes the advanced view leaves the detection time empty and its type at Nessuno.
bool senzaTempo(const QString& codice)
{
    return codice == QLatin1String("P1601") || codice == QLatin1String("P1604") || codice == QLatin1String("P1605");
}

} // namespace

TipoAlimentazione AlimentazioneImpianto() { return TipoAlimentazioneDaParola(ImmagineParametri.C5[0].Valore); }

// A version equal to the minimum is enough: with minimum 4, version 3 is too low and 4 is not.
bool VersioneTroppoBassa(const VoceDiagnosi& voce, int versioneSoftware) { return versioneSoftware < voce.VersioneMinima; }

bool PannelloModificabile(int versioneSoftware) { return versioneSoftware >= VersioneMinimaDiagnosi; }

QString TestoVersioneInsufficiente(int versioneMinima)
{
    QString testo = LeggoTestoLingua(QStringLiteral("Diagnostica"), QStringLiteral("SEGNALAZIONE1.5"), QStringLiteral(".DFG"));
    // The search ignores case by looking in an upper-case copy, while the replacement goes into
    // the original text. Version 4 is inserted as "004"; a text without the mark is returned
    // unchanged.
    const qsizetype i = testo.toUpper().indexOf(QLatin1String("XX"));
    if (i >= 0)
        testo.replace(i, 2, FormattoNumero(versioneMinima, "#000"));
    return testo;
}

void MostroVersioneInsufficiente(int versioneMinima)
{
    MostroMessaggio(TestoVersioneInsufficiente(versioneMinima), stile::Informazione,
                    LeggoTestoLingua(QStringLiteral("SEGNALAZIONI"), QStringLiteral("TITOLO_1")));
}

QString TestoRigaCodice(const VoceDiagnosi& voce)
{
    // a code the fault-text file does not name shows alone, not with an empty name
    const QString nome = LeggoTestoLingua(voce.Codice, QStringLiteral("NOME"), QStringLiteral(".DFG")).trimmed();
    return nome.isEmpty() ? voce.Codice : voce.Codice + QStringLiteral(" - ") + nome;
}

std::vector<int> CodiciElencati()
{
    std::vector<int> elenco;
    for (int k = 0; k < NumeroCodiciDiagnosi; ++k)
        if (TabellaDiagnosi[std::size_t(k)].Disponibile)
            elenco.push_back(k);
    return elenco;
}

// Tests in this order: index, version, untick, then whether the code may be edited. Unticking is
// therefore allowed even for a code that cannot be switched on here. A bad index changes nothing
// and returns the mark as the user set it.
EsitoSpunta ApplicoSpunta(int k, bool spuntato, int versioneSoftware)
{
    if (k < 0 || k >= NumeroCodiciDiagnosi)
        return {spuntato, false};
    VoceDiagnosi& v = TabellaDiagnosi[std::size_t(k)];
    if (VersioneTroppoBassa(v, versioneSoftware)) {
        MostroVersioneInsufficiente(v.VersioneMinima);
        // Just the mark goes back; Valore is left as it was.
        return {v.Abilitazione.ValoreRiferimento != 0, true};
    }
    if (!spuntato) {
        v.Abilitazione.Valore = 0;
        return {false, false};
    }
    if (v.Modificabile) {
        v.Abilitazione.Valore = 1;
        // A code switched on that was off in the ECU starts from the factory
        // values, except where the values are edited (RVM).
        if (v.Abilitazione.ValoreRiferimento == 0 && !FlagEdizione.RVM)
            CaricoPredefinitiCodice(k);
        return {true, false};
    }
    // The code may not be switched on by hand, so both the stored mark and the row return to the
    // reference bit. If that bit is 1, the tick stays.
    v.Abilitazione.Valore = v.Abilitazione.ValoreRiferimento;
    return {v.Abilitazione.ValoreRiferimento != 0, true};
}

// Overwrites values and options whether or not they are present for the code, but leaves
// ValoreLetto alone, so ControlloCambiamenti can see the result as an edit and
// RipristinoValoriLetti can undo it.
void CaricoPredefinitiCodice(int k)
{
    VoceDiagnosi& v = TabellaDiagnosi[std::size_t(k)];
    for (TaraturaDiagnosi& t : v.Tarature)
        t.Valore = testoPredefinito(t.Predefinito);
    for (OpzioneDiagnosi* o : {&v.Buzzer, &v.Ricommutazione, &v.SpiaCheck})
        o->Valore = o->Previsto ? 1 : 0;
}

void RipristinoPredefiniti(int versioneSoftware, TipoAlimentazione alimentazione)
{
    for (int k : CodiciElencati()) {
        VoceDiagnosi& v = TabellaDiagnosi[std::size_t(k)];
        if (VersioneTroppoBassa(v, versioneSoftware)) {
            // Skips the defaults on purpose: the values of a code this software does not handle
            // stay as they were loaded.
            v.Abilitazione.Valore = 0;
            continue;
        }
        v.Abilitazione.Valore = v.Abilitato ? 1 : 0;
        CaricoPredefinitiCodice(k);
    }
    for (VoceDiagnosi& v : TabellaDiagnosi)
        if (!v.Disponibile)
            v.Abilitazione.Valore = 0;
    for (int n = 1; n <= NumeroParametriAggiuntivi; ++n) {
        ParametroAggiuntivo& p = ParametriAggiuntivi[std::size_t(n)];
        // Defaults are held per fuel kind. The built-in ones of parameter 20, for instance, are
        // 3700 for CNG and 2200 for the other kinds.
        if (p.Abilitato)
            p.Valore = p.Predefinito[std::size_t(alimentazione)];
    }
}

void DisabilitoTutti()
{
    for (VoceDiagnosi& v : TabellaDiagnosi)
        v.Abilitazione.Valore = 0;
}

std::vector<int> ParametriLiberi()
{
    std::vector<int> liberi;
    for (int n = 1; n <= NumeroParametriAggiuntivi; ++n) {
        const ParametroAggiuntivo& p = ParametriAggiuntivi[std::size_t(n)];
        if (p.Abilitato && !p.Usato)
            liberi.push_back(n);
    }
    return liberi;
}

// Fills each column downwards before starting the next: position 12 is column 1, row 1.
CellaGriglia CellaParametroLibero(int posizione) { return {posizione / 11, posizione % 11}; }

// Rounds up to whole columns: 11 parameters need one, 12 need two, and zero or fewer need none.
int ColonneParametriLiberi(int numero) { return numero <= 0 ? 0 : (numero + 10) / 11; }

QString TestoAvvisoDiagnosiModificata()
{
    return DiagnosiModificata ? LeggoTestoLingua(QStringLiteral("Diagnostica"), QStringLiteral("SEGNALAZIONE1.4"), QStringLiteral(".DFG"))
                              : QString();
}

QString TestoIntervallo(double minimo, double massimo)
{
    return FormattoNumero(minimo, "#0") + QStringLiteral(" - ") + FormattoNumero(massimo, "#0");
}

std::optional<VistaAvanzata> AproVistaAvanzata(int k, int versioneSoftware, TipoAlimentazione alimentazione, bool rvm,
                                               QChar separatore)
{
    if (k < 0 || k >= NumeroCodiciDiagnosi)
        return std::nullopt;
    const VoceDiagnosi& v = TabellaDiagnosi[std::size_t(k)];
    if (VersioneTroppoBassa(v, versioneSoftware)) {
        MostroVersioneInsufficiente(v.VersioneMinima);
        return std::nullopt;
    }
    VistaAvanzata vista;
    for (int b = 0; b < 8; ++b) {
        // Boxes follow the page's order and values the table's, so every access by box has to go
        // through TaraturaDelBox.
        const TaraturaDiagnosi& t = v.Tarature[std::size_t(TaraturaDelBox(b))];
        CampoVista& c = vista.valori[std::size_t(b)];
        c.testo = t.Valore;
        c.suggerimento = TestoIntervallo(t.Minimo, t.Massimo);
        c.visibile = t.Presente;
        c.abilitato = t.Presente && rvm;
    }
    std::array<double, 5> valoriSlot{};
    for (std::size_t s = 0; s < 5; ++s) {
        const int n = v.Aggiuntivi[s];
        // The range test comes before the lookup because an empty slot holds -1. A skipped slot
        // keeps parametro at -1, which hides it and marks it for the time calculation below.
        if (n < 1 || n > NumeroParametriAggiuntivi || !ParametriAggiuntivi[std::size_t(n)].Abilitato)
            continue;
        const ParametroAggiuntivo& p = ParametriAggiuntivi[std::size_t(n)];
        SlotAggiuntivo& slot = vista.aggiuntivi[s];
        slot.parametro = n;
        slot.nome = p.Nome;
        slot.unita = p.UnitaMisura;
        slot.campo.testo = FormattoNumero(p.Valore, "#0");
        slot.campo.suggerimento = TestoIntervallo(p.Minimo[std::size_t(alimentazione)], p.Massimo[std::size_t(alimentazione)]);
        slot.campo.visibile = true;
        slot.campo.abilitato = rvm;
        valoriSlot[s] = p.Valore;
    }
    const QString codice = v.Codice.trimmed();
    if (!senzaTempo(codice)) {
        vista.tipoTempo = ParametroTempoRilevamento(codice) == 22 ? TipoTempoRilevamento::A800Giri : TipoTempoRilevamento::Campionamento;
        // The view fills the time from the stored values: a slot of a disabled
        // parameter counts as not linked.
        std::array<double, 5> box = valoriSlot;
        VoceDiagnosi collegamenti = v;
        // Works on a copy of the entry, so the table keeps its links. Without this step a disabled
        // parameter would enter the calculation as a linked value of 0, the content its place in
        // the array still has.
        for (std::size_t s = 0; s < 5; ++s)
            if (vista.aggiuntivi[s].parametro < 0)
                collegamenti.Aggiuntivi[s] = -1;
        vista.testoTempo = TestoTempoRilevamento(
            TempoRilevamentoErrore(collegamenti, ConvertoTestoInNumero(v.Tarature[N1].Valore), box), separatore);
        // The time can be edited only when both N1 and N2 exist for the code and the values are
        // editable at all.
        vista.tempoAbilitato = v.Tarature[N1].Presente && v.Tarature[N2].Presente && rvm;
    }
    vista.buzzer = v.Buzzer.Valore;
    vista.ricommutazione = v.Ricommutazione.Valore;
    vista.spiaCheck = v.SpiaCheck.Valore;
    vista.opzioniAbilitate = rvm;
    vista.annullaVisibile = rvm;
    return vista;
}

} // namespace gasecu
