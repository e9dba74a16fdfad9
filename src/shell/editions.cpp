/*
 * Works out the running edition from a build comment and derives its file names. LeggoEdizione
 * clears the shared flags, sets those whose marks the comment contains, and then has
 * ImpostoNomiFileEdizione copy one row of names into the shared NomiFileEdizione. That order
 * matters, because the row is chosen from the flags. The two list functions draw on the same rows
 * but ignore the flags.
 */
#include "shell/editions.h"

#include "shell/settings.h"
#include "shell_build_info.h"

namespace gasecu {

QString CommentoBuild()
{
    return QStringLiteral(GASECU_EDITION);
}

// Resets the flags only; the names stay as they were until they are set again.
void AzzeroEdizione() { FlagEdizione = FlagEdizioneT{}; }

void LeggoEdizione(const QString& commento)
{
    AzzeroEdizione();
    NomiFileEdizione.NomeFileProdotti.clear();
    NomiFileEdizione.NomeDatabaseSensori.clear();
    NomiFileEdizione.NomeDatabaseEOBD.clear();
    NomiFileEdizione.CartellaMappe = QStringLiteral("VTR_MAPS");

    // Marks are found anywhere in the text and in any case: "qu rvm 10400" sets QU, RVM and
    // B10400.
    const QString c = commento.trimmed().toUpper();
    auto ha = [&c](const char* s) { return c.contains(QLatin1String(s)); };

    if (ha("NXQ")) {
        FlagEdizione.NXQ = true;
        LeggoParametriNXQ();
    }
    if (ha("RVM"))
        FlagEdizione.RVM = true;
    // From here the first match wins, and only QU can be joined by DIAGV1. DIAGV1 must be tested
    // before DIAG, since a text with the longer mark also contains the shorter.
    if (ha("QU")) {
        FlagEdizione.QU = true;
        if (ha("DIAGV1"))
            FlagEdizione.DIAGV1 = true;
    } else if (ha("WN")) {
        FlagEdizione.WN = true;
    } else if (ha("DIAGV1")) {
        FlagEdizione.DIAGV1 = true;
    } else if (ha("DIAG")) {
        FlagEdizione.DIAG = true;
    } else if (ha("OPV")) {
        FlagEdizione.OPV = true;
    } else if (ha("KITHLK")) {
        FlagEdizione.KITHLK = true;
    } else if (ha("VESTOL")) {
        FlagEdizione.VESTOL = true;
    } else if (ha("KAIRO")) {
        FlagEdizione.KAIRO = true;
    }
    if (ha("10400"))
        FlagEdizione.B10400 = true;

    ImpostoNomiFileEdizione();
}

namespace {

// The names of each look's files, one row a look; the standard row serves
// every edition without a brand look.
struct NomiLook {
    const char* sensori;
    const char* sensoriRvm;
    const char* eobd;
    const char* eobdRvm;
    const char* diagnostica;
    const char* prodotti;
    const char* mappe;
    const char* impostazioni;
    const char* collegamento;
};

constexpr NomiLook LookKitHlk{"LUMA_Ride_SENSORS.MDB", "LUMA_Ride_SENSORS.MDB", "LUMA_Ride_EOBD.MDB", "LUMA_Ride_EOBD.MDB",
                              "LUMA_Ride_DIAGNOSTIC.MDB", "LUMA_Ride_ECUs.INI", "KitHLK_MAPS", "LUMA_Ride_Init1.INI",
                              "LUMA_Ride_Init2.INI"};
constexpr NomiLook LookVestol{"SENSORIVESTOL.MDB", "SENSORIVESTOL_RVM.MDB", "VESTOL_EOBD.MDB", "VESTOL_EOBD_RVM.MDB",
                              "VESTOL_DIAGNOSTIC.MDB", "VESTOL_ECUs.INI", "VESTOL_MAPS", "VESTOL_Init1.INI",
                              "VESTOL_Init2.INI"};
constexpr NomiLook LookQu{"SENSORIQU.MDB", "SENSORIQU_RVM.MDB", "QU_EOBD.MDB", "QU_EOBD_RVM.MDB", "QU_DIAGNOSTIC.MDB",
                          "QU_ECUs.INI", "QU_MAPS", "QU_Init1.INI", "QU_Init2.INI"};
constexpr NomiLook LookStandard{"SENSORIQKD.MDB", "SENSORIQKD_RVM.MDB", "EOBD.MDB", "EOBD_RVM.MDB", "DIAGNOSTICAQKD.MDB",
                                "PRODOTTI_QKD.INI", "VTR_MAPS", "CORVANEQKD.INI", "PARAM5B.INI"};

// A new row must be added here for its settings files to be listed, and also to the folder list
// below, which names the rows itself.
constexpr const NomiLook* OgniLook[] = {&LookKitHlk, &LookVestol, &LookQu, &LookStandard};

} // namespace

std::vector<std::string> FileImpostazioniDiOgniEdizione()
{
    // NXQPARAM.INI stands in no row; with two files from each of the four rows the list has nine
    // names.
    std::vector<std::string> f{"NXQPARAM.INI"};
    for (const NomiLook* l : OgniLook) {
        f.emplace_back(l->impostazioni);
        f.emplace_back(l->collegamento);
    }
    return f;
}

std::vector<std::string> CartelleMappeDiOgniEdizione()
{
    std::vector<std::string> c;
    // OPV and USER_MAPS belong to no row and are added by hand. Six folders with two gases give
    // twelve paths, such as "VTR_MAPS/CNG".
    for (const char* mappe : {LookKitHlk.mappe, LookVestol.mappe, LookQu.mappe, LookStandard.mappe, "OPV", "USER_MAPS"})
        for (const char* gas : {"CNG", "LPG"})
            c.push_back(std::string(mappe) + "/" + gas);
    return c;
}

void ImpostoNomiFileEdizione()
{
    NomiFileEdizioneT& n = NomiFileEdizione;
    // If several flags are set, KITHLK goes before VESTOL and VESTOL before QU.
    const NomiLook& l = FlagEdizione.KITHLK ? LookKitHlk
                        : FlagEdizione.VESTOL ? LookVestol
                        : FlagEdizione.QU     ? LookQu
                                              : LookStandard;
    const bool rvm = FlagEdizione.RVM;
    n.NomeDatabaseSensori = QString::fromLatin1(rvm ? l.sensoriRvm : l.sensori);
    n.NomeDatabaseEOBD = QString::fromLatin1(rvm ? l.eobdRvm : l.eobd);
    n.NomeDatabaseDiagnostica = QString::fromLatin1(l.diagnostica);
    n.NomeFileProdotti = QString::fromLatin1(l.prodotti);
    // OPV has no row of its own: it shares the standard names and differs only in the map folder.
    n.CartellaMappe = QString::fromLatin1(&l == &LookStandard && FlagEdizione.OPV ? "OPV" : l.mappe);
    n.NomeFileImpostazioni = QString::fromLatin1(l.impostazioni);
    n.NomeFileCollegamento = QString::fromLatin1(l.collegamento);
    n.DurataTick = 8.0;
    n.ShiftModello = 9;
    n.EstensioneCopiaMappa = QStringLiteral(".MFG");
    n.EstensioneFileMappa = QStringLiteral(".FFG");
}

} // namespace gasecu
