/*
 * Configures the program for the ECU just identified: the reset and the load fill the global
 * ConfigurazioneCentralina and the options in StatoMenu, and the guided functions turn the
 * configuration into installation words. The load starts from the reset, finds the ECU row by its
 * code, and checks in turn the row's values, the family's acceptance and the tester's brand before
 * it fills anything in. The menu is worked out last, from the filled configuration and the edition
 * flags. The guided functions read the values the load left behind, so they need it to have run
 * for the ECU in hand.
 */
#include "ident/configuration.h"

#include "ident/ports.h"
#include "platform/port.h"

#include "ident/identification.h"
#include "sensordb/sensor_database.h"
#include "shell/conversions.h"
#include "shell/editions.h"
#include "shell/menu_state.h"
#include "shell/navigation.h"
#include "shell/program.h"

#include <cmath>

namespace gasecu {

namespace {

const auto& E() { return FlagEdizione; }
bool ristretta() { return E().KAIRO || E().OPV || E().DIAGV1 || E().DIAG; }
// The editions here are also in ristretta(), so hidden implies restricted; KAIRO and DIAGV1 are
// restricted without being hidden, and can show an option greyed.
bool nascosta() { return E().OPV || E().DIAG; }

// Gives a reference, so an assignment through it changes the menu itself. The range is not
// checked: f is 0 to 3 and o 0 to 13 in the calls here.
MenuOpzione& opz(int f, int o) { return StatoMenu.Funzioni[std::size_t(f)].Opzioni[std::size_t(o)]; }
void imposto(int f, int o, bool abilitata, bool visibile)
{
    opz(f, o).Abilitata = abilitata;
    opz(f, o).Visibile = visibile;
}

// The tuning options this edition can offer with some ECU: each keeps its
// place in the column, shown greyed while the ECU is not yet known, so that
// no button moves under the fitter's hand once it is.
bool postoTaratura(int o)
{
    // Option 11 uses the same edition test as its opening in menuDaConfigurazione, and option 13,
    // which is hidden there too, holds no place.
    switch (o) {
    case 2: case 3: case 6: case 8: case 9: return !nascosta();
    case 11: return E().RVM || E().WN;
    case 13: return false;
    default: return true;
    }
}
void postiTaratura()
{
    for (int o = 0; o < 14; ++o)
        opz(1, o).Posto = postoTaratura(o);
}

void menuAzzerato()
{
    auto& fz = StatoMenu.Funzioni;
    fz[0].Abilitata = !E().DIAG;
    imposto(0, 0, !E().DIAG, !E().DIAG);
    imposto(0, 1, E().RVM, !ristretta());
    for (int o = 2; o < 14; ++o)
        imposto(0, o, false, false);

    fz[1].Abilitata = !nascosta();
    for (int o : {0, 1, 2, 3, 4, 7})
        imposto(1, o, E().RVM, !nascosta());
    imposto(1, 5, !nascosta(), !nascosta());
    for (int o : {6, 8, 9, 10, 11, 12, 13})
        imposto(1, o, false, false);
    postiTaratura();
    // Overrides the visibility set just above: options 6, 8, 9, 10 and 12 were switched off, yet
    // appear greyed because they hold a place. The loop reads Posto, so postiTaratura() must come
    // before it.
    for (int o = 0; o < 14; ++o)
        opz(1, o).Visibile = opz(1, o).Posto && !nascosta();

    fz[2].Abilitata = true;
    for (int o = 0; o < 14; ++o)
        imposto(2, o, o == 0 || o == 2, true);

    fz[3].Abilitata = true;
    for (int o : {0, 6})
        imposto(3, o, !nascosta(), true);
    imposto(3, 1, !(E().KAIRO || E().DIAGV1 || E().DIAG), true);
    for (int o : {5, 8})
        imposto(3, o, !E().DIAG, true);
    for (int o : {2, 3, 4, 7, 9})
        imposto(3, o, true, true);
    for (int o = 10; o < 14; ++o)
        opz(3, o).Visibile = false;
}

// An empty value gives nullopt, which callers must tell apart from false. A number counts as true
// when it is not zero, so -1 and 1 both mean yes.
std::optional<bool> flag(const RigaDatabase& r, const char* nome)
{
    const QVariant v = r.valore(QString::fromLatin1(nome));
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (ok)
        return d != 0;
    // Reached by text that is not a number, such as "true". The load's capability columns have
    // passed a numeric check by then, so in practice this serves VSR, which that check leaves out.
    return v.toBool();
}

// Infinite and NaN values are refused because a16() could not bring a NaN into range: the clamp
// would let it through to the integer cast.
std::optional<double> numero(const RigaDatabase& r, const char* nome)
{
    const QVariant v = r.valore(QString::fromLatin1(nome));
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

// The fitter's text for the first value of the ECU row that cannot be used:
// a type that is empty or not a text, a capability or a count that is empty
// or not a number. Empty when the row reads whole.
QString valoreIllegibile(const RigaDatabase& ecu, const std::filesystem::path& file, const QString& chiave)
{
    const auto testo = [&](const char* colonna, const QVariant& v, ValoreAtteso atteso) {
        return TestoValoreIllegibile(file, QStringLiteral("ECU"), QStringLiteral("CodiceDE = ") + chiave,
                                     QString::fromLatin1(colonna), v, atteso);
    };
    const QVariant tipo = ecu.valore(QStringLiteral("Tipo"));
    // A blank text is reported as an empty value, while a value of another type is passed on as it
    // stands.
    if (tipo.isNull() || tipo.typeId() != QMetaType::QString || tipo.toString().trimmed().isEmpty())
        return testo("Tipo", tipo.typeId() == QMetaType::QString ? QVariant() : tipo, ValoreAtteso::Testo);
    static const char* numeri[] = {"LockHard", "LockSoft", "Rpm",      "Lambda1",   "Lambda2",    "DefLambda",
                                   "PetrolPress", "PWMPompa", "EOBD", "Debimetro", "N_Cilindri", "SparkAdv"};
    for (const char* colonna : numeri) {
        // A column the row lacks is passed over; one that is present must hold a finite number.
        if (!ecu.haCampo(QString::fromLatin1(colonna)))
            continue;
        const QVariant v = ecu.valore(QString::fromLatin1(colonna));
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (v.isNull() || !ok || !std::isfinite(d))
            return testo(colonna, v, ValoreAtteso::Numero);
    }
    return {};
}

std::int16_t a16(double v)
{
    const double r = std::nearbyint(v);
    return static_cast<std::int16_t>(std::clamp(r, -32768.0, 32767.0));
}

void menuDaConfigurazione(const RigaDatabase& ecu)
{
    const auto& c = ConfigurazioneCentralina;
    const auto& id = IdentificazioneCentralina;
    const QString tipo = c.TipoCentralina;
    const bool soloRVM = c.ha(CapacitaFamiglia::TaraturaSoloRVM);
    // The soft lock yields to an identification number that rounds above zero: 0.4 rounds to 0 and
    // keeps it, 1 lifts it. The hard lock has no such way round.
    const bool sbloccoSoft = std::nearbyint(ConvertoTestoInNumero(id.NumeroIdentificazione1)) > 0 || !c.LockSoft;
    const bool taratura = sbloccoSoft && !c.LockHard && !ristretta();
    const QString sw = id.CodiceSoftware.trimmed();
    // Needs both a software code and an identification number, and refuses codes with MY as second
    // and third characters or starting with DJX, in either case.
    const bool swUsabile = !sw.isEmpty() && !id.NumeroIdentificazione1.trimmed().isEmpty()
        && sw.mid(1, 2).toUpper() != QLatin1String("MY") && sw.left(3).toUpper() != QLatin1String("DJX");
    auto& fz = StatoMenu.Funzioni;

    fz[0].Abilitata = !E().DIAG;
    imposto(0, 0, !E().DIAG, !E().DIAG);
    imposto(0, 1, soloRVM ? E().RVM : (!c.LockHard && !ristretta()), !ristretta());

    // Cleared first because only the branch below can set it. The write goes through the global
    // since c is a const reference to the same object.
    ConfigurazioneCentralina.VSR = false;
    // DIAGV1 is the one restricted edition not turned away here: it sees the tuning options, but
    // those that depend on taratura stay disabled.
    if (swUsabile && !(E().KAIRO || E().OPV || E().DIAG)) {
        fz[1].Abilitata = true;
        const bool lambda = c.Lambda1 || c.Lambda2;
        imposto(1, 0, taratura, true);
        imposto(1, 1, soloRVM ? E().RVM : taratura, true);
        imposto(1, 2, sbloccoSoft && !ristretta(), !nascosta());
        imposto(1, 3, sbloccoSoft && !ristretta(), !nascosta());
        imposto(1, 4, taratura, true);
        const bool serb = !(E().KAIRO || E().OPV || E().DIAG);
        imposto(1, 5, serb, serb);
        imposto(1, 6, taratura, !nascosta());
        imposto(1, 7, taratura, true);
        imposto(1, 8, taratura && c.PetrolPress, !nascosta() && c.PetrolPress);
        imposto(1, 9, taratura && c.EOBD, !nascosta() && c.EOBD);
        imposto(1, 10, taratura && lambda, c.Lambda1 || (c.Lambda2 && !nascosta()));
        const bool def = (E().RVM || E().WN) && c.DefLambda && lambda;
        imposto(1, 11, sbloccoSoft && !c.LockHard && def, def);
        if (id.VersioneSoftware >= 10 && ecu.haCampo(QStringLiteral("VSR")))
            ConfigurazioneCentralina.VSR = flag(ecu, "VSR").value_or(false);
        const bool vsr = ConfigurazioneCentralina.VSR;
        imposto(1, 12, E().RVM ? vsr : taratura, vsr);
        imposto(1, 13, false, false);
        postiTaratura();
    } else {
        // Only the function itself is closed; its options keep the state that the reset gave them.
        fz[1].Abilitata = false;
    }

    imposto(2, 0, true, true);
    for (int o = 1; o <= 3; ++o)
        imposto(2, o, swUsabile, true);

    const bool nessunaDiag = !(E().KAIRO || E().DIAGV1 || E().DIAG);
    // The position in the array is the option number in the fourth function. Option 0 is stricter
    // than after the reset, as it now also asks for usable software.
    const bool abil[10] = {swUsabile && !nascosta(), nessunaDiag, true, true, true, !E().DIAG, !nascosta(), true,
                           !E().DIAG, true};
    for (int o = 0; o < 10; ++o)
        imposto(3, o, abil[o], true);
    for (int o = 10; o < 14; ++o)
        imposto(3, o, false, false);
}

// Whether this edition serves a family so accepted.
bool accettata(AccettazioneFamiglia a)
{
    switch (a) {
    case AccettazioneFamiglia::TranneKitHLK:
        return !E().KITHLK;
    case AccettazioneFamiglia::Sempre:
        return true;
    case AccettazioneFamiglia::RVMoKitHLK:
        return E().RVM || E().KITHLK;
    case AccettazioneFamiglia::Mai:
        break;
    }
    return false;
}

} // namespace

// Supportata is left alone, so the load sets it by itself. A cylinder count of -1 stands for not
// known.
void AzzeroConfigurazioneCentralina()
{
    auto& c = ConfigurazioneCentralina;
    c.TipoCentralina.clear();
    if (auto* p = Porta<PortaIdentificazione>::attiva())
        p->impostoCanaliPressioneBenzina(false);
    c.PosizioniMappa = PosizioniMappaPredefinite;
    c.EstensioneCopia = QStringLiteral(".MFG");
    c.EstensioneMappa = QStringLiteral(".FFG");
    c.NumeroCilindri = -1;
    c.LockHard = c.LockSoft = c.Rpm = c.Lambda1 = c.Lambda2 = c.DefLambda = false;
    c.PetrolPress = c.PWMPompa = c.EOBD = c.Debimetro = c.VSR = false;
    c.RpmGuidato = c.Lambda1Guidato = c.Lambda2Guidato = c.PetrolPressGuidato = 0;
    c.PWMPompaGuidato = c.EOBDGuidato = c.DebimetroGuidato = c.MapGuidato = c.H2OGuidato = 0;
    c.SparkAdv = 0;
    c.ErroreDatabase.clear();
    menuAzzerato();
}

bool CaricoDatiTipoCentralina()
{
    auto& c = ConfigurazioneCentralina;
    c.Supportata = false;
    c.TipoCentralina.clear();
    AzzeroConfigurazioneCentralina();
    // Closes the tables on every return, including a failed opening. Being declared before dati,
    // it is destroyed after it, so the row is released before the tables close.
    struct Chiusura {
        ~Chiusura() { ChiudoTabelleCentraline(); }
    } chiusura;
    if (!PreparoTabelleCentraline(CartellaProgramma, NomiFileEdizione.NomeDatabaseSensori, &c.ErroreDatabase))
        return false;
    const QString chiave = IdentificazioneCentralina.CodiceCentralina.left(8);
    const DatiTipoCentralina dati = LeggoDatiTipoCentralina(chiave);
    if (!dati.ecu) {
        c.ErroreDatabase = dati.errore;
        StatoMenu.Funzioni[0].Abilitata = false;
        StatoMenu.Funzioni[1].Abilitata = false;
        return false;
    }
    const RigaDatabase& ecu = *dati.ecu;
    // A row whose type or capabilities cannot be read says so, naming the
    // value: read as "off" or as a foreign type it would blame the ECU.
    if (const QString bad = valoreIllegibile(ecu, dati.file, chiave); !bad.isEmpty()) {
        c.ErroreDatabase = bad;
        StatoMenu.Funzioni[0].Abilitata = false;
        StatoMenu.Funzioni[1].Abilitata = false;
        return false;
    }
    c.TipoCentralina = ecu.valore(QStringLiteral("Tipo")).toString().trimmed().toUpper();
    // A refusal from here on writes no error text, unlike the database failures above, and the
    // type already read stays in the configuration.
    const FamigliaCentralina* famiglia = FamigliaDi(c.TipoCentralina);
    if (!famiglia || !accettata(famiglia->accettazione))
        return false;

    const QString tester = IdentificazioneCentralina.CodiceTester;
    // The trailing space in "QU " is part of the brand: a tester code of just "QU" does not match.
    // QU and VESTOL accept their own brand or a blank code; other editions refuse those two brands
    // and accept the rest, blank included.
    const QString marca = tester.left(3).toUpper();
    const bool testerVuoto = tester.trimmed().isEmpty();
    if (E().QU) {
        if (marca != QLatin1String("QU ") && !testerVuoto)
            return false;
    } else if (E().VESTOL) {
        if (marca != QLatin1String("VST") && !testerVuoto)
            return false;
    } else if (marca == QLatin1String("VST") || marca == QLatin1String("QU ")) {
        return false;
    }
    c.Supportata = true;

    c.PosizioniMappa = famiglia->posizioniMappa;
    c.EstensioneCopia = QString::fromLatin1(famiglia->estensioneCopia);
    c.EstensioneMappa = QString::fromLatin1(famiglia->estensioneMappa);
    c.DescrizioneProdotto = QString::fromLatin1(E().VESTOL ? famiglia->prodottoVESTOL : famiglia->prodotto);
    if (famiglia->ha(CapacitaFamiglia::CanaliInDecimi))
        if (auto* p = Porta<PortaIdentificazione>::attiva())
            p->impostoCanaliPressioneBenzina(true);

    static const char* flags[] = {"LockHard", "LockSoft", "Rpm", "Lambda1", "Lambda2",
                                  "DefLambda", "PetrolPress", "PWMPompa", "EOBD", "Debimetro"};
    // All flags are tested before one is stored, so the configuration is never half filled and the
    // dereferences below hold a value. Leaving here still counts as supported, with the menu as
    // the reset left it.
    for (const char* f : flags)
        if (!flag(ecu, f))
            return true; // usable type, capabilities at their reset values
    const auto cilindri = numero(ecu, "N_Cilindri");
    const auto spark = numero(ecu, "SparkAdv");
    if (!cilindri || !spark)
        return true;

    c.NumeroCilindri = a16(*cilindri);
    // The RVM edition ignores both locks, which opens the menu options that depend on them.
    c.LockHard = E().RVM ? false : *flag(ecu, "LockHard");
    c.LockSoft = E().RVM ? false : *flag(ecu, "LockSoft");
    c.Rpm = *flag(ecu, "Rpm");
    c.Lambda1 = *flag(ecu, "Lambda1");
    c.Lambda2 = *flag(ecu, "Lambda2");
    c.DefLambda = *flag(ecu, "DefLambda");
    c.PetrolPress = *flag(ecu, "PetrolPress");
    c.PWMPompa = *flag(ecu, "PWMPompa");
    c.EOBD = *flag(ecu, "EOBD");
    c.Debimetro = *flag(ecu, "Debimetro");
    c.SparkAdv = a16(*spark);

    if (dati.proceduraGuidata) {
        const RigaDatabase& g = *dati.proceduraGuidata;
        // Writes only when the ECU has the capability and the column holds a number; otherwise the
        // 0 from the reset stays. The capabilities must therefore be stored before these calls.
        // Map and H2O have no capability flag and are read regardless.
        auto guidato = [&](bool capacita, const char* colonna, std::int16_t& campo) {
            if (capacita)
                if (auto v = numero(g, colonna))
                    campo = a16(*v);
        };
        guidato(c.Rpm, "Rpm", c.RpmGuidato);
        guidato(c.Lambda1, "Lambda1", c.Lambda1Guidato);
        guidato(c.Lambda2, "Lambda2", c.Lambda2Guidato);
        guidato(c.PetrolPress, "PetrolPress", c.PetrolPressGuidato);
        guidato(c.PWMPompa, "PWMPompa", c.PWMPompaGuidato);
        guidato(c.EOBD, "EOBD", c.EOBDGuidato);
        guidato(c.Debimetro, "Debimetro", c.DebimetroGuidato);
        guidato(true, "Map", c.MapGuidato);
        guidato(true, "H2O", c.H2OGuidato);
    }
    // Must follow the assignments above, since the menu is derived from them; the row goes along
    // for its VSR column.
    menuDaConfigurazione(ecu);
    return true;
}

namespace {

// With nullopt the word comes back untouched; otherwise it passes through a 32-bit integer, which
// it must fit and which drops a fraction. For example, 20 with bit 4 cleared gives 4, and 4 with
// bit 3 set gives 12.
double bit(double parola, int n, std::optional<bool> valore)
{
    if (!valore)
        return parola;
    auto p = static_cast<std::int32_t>(parola);
    if (*valore)
        p |= (1 << n);
    else
        p &= ~(1 << n);
    return p;
}

bool avantiGuidato() { return StatoProceduraGuidata.ProceduraGuidata && StatoProceduraGuidata.AvantiGuidato; }

// Capability false: bit cleared; forward in the guided set-up: the guided value; else unchanged.
std::optional<bool> regola(bool capacita, std::int16_t guidato, bool avanti)
{
    // Tested first, so a missing capability clears the bit even when moving forward with a guided
    // value.
    if (!capacita)
        return false;
    if (avanti)
        return guidato != 0;
    return std::nullopt;
}

void sondeLambda(ParoleInstallazione& p, bool avanti)
{
    const auto& c = ConfigurazioneCentralina;
    p.Opzioni1 = bit(p.Opzioni1, 4, regola(c.Lambda1, c.Lambda1Guidato, avanti));
    p.Opzioni1 = bit(p.Opzioni1, 5, regola(c.Lambda2, c.Lambda2Guidato, avanti));
}

void applicoGuidata(ParoleInstallazione& p, const std::function<double(double)>& predefinitoP1TGAS, bool avanti)
{
    const auto& c = ConfigurazioneCentralina;
    sondeLambda(p, avanti);
    p.Opzioni1 = bit(p.Opzioni1, 3, regola(c.PetrolPress, c.PetrolPressGuidato, avanti));
    p.Opzioni1 = bit(p.Opzioni1, 2, regola(c.PWMPompa, c.PWMPompaGuidato, avanti));
    // Without a flow meter the choice is forced to 1 in either direction. With one, the guided
    // value is written only if the ECU's block carried the field.
    if (!c.Debimetro)
        p.SceltaDebimetro = 1;
    else if (avanti && p.HaDebimetro)
        p.SceltaDebimetro = c.DebimetroGuidato;
    if (!c.EOBD)
        p.ComunicazioneOBD = 0;
    // Past this point guided defaults replace the words; when not moving forward, the choices
    // already there must survive.
    if (!avanti)
        return;
    if (c.EOBD)
        p.ComunicazioneOBD = c.EOBDGuidato == 1 ? 16 : c.EOBDGuidato == 2 ? 15 : 0;
    p.SceltaGiri = c.RpmGuidato;
    if (c.ha(CapacitaFamiglia::SensoreAcquaGuidato)) {
        // Guided value 1 sets bit 4 and keeps bit 0, 0 clears both, and another value clears bit 4
        // alone. From a word of 17 (bits 0 and 4) the results are 17, 0 and 1.
        if (c.H2OGuidato == 1) {
            p.Opzioni2 = bit(p.Opzioni2, 4, true);
        } else if (c.H2OGuidato == 0) {
            p.Opzioni2 = bit(p.Opzioni2, 4, false);
            p.Opzioni2 = bit(p.Opzioni2, 0, false);
        } else {
            p.Opzioni2 = bit(p.Opzioni2, 4, false);
        }
    } else {
        // Bit 0 is left as it was for these families, even when the guided value is 0.
        p.Opzioni2 = bit(p.Opzioni2, 4, c.H2OGuidato == 1);
    }
    p.SensoreP1TGAS = predefinitoP1TGAS ? predefinitoP1TGAS(p.CarburanteAspirazione) : -1;
    // Bits 1 and 5 are always written as a pair, so no earlier choice lingers. From an empty word,
    // guided value 0 gives 2, 1 gives 34 and another value gives 0.
    if (c.MapGuidato == 0) {
        p.Opzioni2 = bit(p.Opzioni2, 1, true);
        p.Opzioni2 = bit(p.Opzioni2, 5, false);
    } else if (c.MapGuidato == 1) {
        p.Opzioni2 = bit(p.Opzioni2, 1, true);
        p.Opzioni2 = bit(p.Opzioni2, 5, true);
    } else {
        p.Opzioni2 = bit(p.Opzioni2, 1, false);
        p.Opzioni2 = bit(p.Opzioni2, 5, false);
    }
}

} // namespace

void ApplicoSondeLambda(ParoleInstallazione& p) { sondeLambda(p, avantiGuidato()); }

void ApplicoProceduraGuidata(ParoleInstallazione& p, const std::function<double(double)>& predefinitoP1TGAS)
{
    applicoGuidata(p, predefinitoP1TGAS, avantiGuidato());
}

int NumeroPassiGuidati()
{
    // the words the installation step opens with, moving forward
    ParoleInstallazione p;
    // Forward is forced, whatever the set-up's present state, so the count can be asked before the
    // set-up starts. The words are a local copy starting from zero: with no capabilities and all
    // guided values at 0, the count is made from 0, 2 and 0. The missing sensor function only
    // affects SensoreP1TGAS, which the count does not use.
    applicoGuidata(p, {}, true);
    return NumeroPassiTunnel(p.SceltaGiri, p.Opzioni2, p.Opzioni1);
}

} // namespace gasecu
