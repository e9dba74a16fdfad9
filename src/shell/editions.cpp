#include "shell/editions.h"

#include "shell/settings.h"
#include "shell_build_info.h"

namespace gasecu {

QString CommentoBuild()
{
    return QStringLiteral(GASECU_EDITION);
}

void LeggoEdizione(const QString& commento)
{
    FlagEdizione = FlagEdizioneT{};
    NomiFileEdizione.NomeFileProdotti.clear();
    NomiFileEdizione.NomeDatabaseSensori.clear();
    NomiFileEdizione.NomeDatabaseEOBD.clear();
    NomiFileEdizione.CartellaMappe = QStringLiteral("VTR_MAPS");

    const QString c = commento.trimmed().toUpper();
    auto ha = [&c](const char* s) { return c.contains(QLatin1String(s)); };

    if (ha("NXQ")) {
        FlagEdizione.NXQ = true;
        LeggoParametriNXQ();
    }
    if (ha("RVM"))
        FlagEdizione.RVM = true;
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

void ImpostoNomiFileEdizione()
{
    NomiFileEdizioneT& n = NomiFileEdizione;
    const bool rvm = FlagEdizione.RVM;
    if (FlagEdizione.KITHLK) {
        n.NomeDatabaseSensori = QStringLiteral("LUMA_Ride_SENSORS.MDB");
        n.NomeDatabaseEOBD = QStringLiteral("LUMA_Ride_EOBD.MDB");
        n.NomeDatabaseDiagnostica = QStringLiteral("LUMA_Ride_DIAGNOSTIC.MDB");
        n.NomeFileProdotti = QStringLiteral("LUMA_Ride_ECUs.INI");
        n.CartellaMappe = QStringLiteral("KitHLK_MAPS");
        n.NomeFileImpostazioni = QStringLiteral("LUMA_Ride_Init1.INI");
        n.NomeFileCollegamento = QStringLiteral("LUMA_Ride_Init2.INI");
    } else if (FlagEdizione.VESTOL) {
        n.NomeDatabaseSensori = rvm ? QStringLiteral("SENSORIVESTOL_RVM.MDB") : QStringLiteral("SENSORIVESTOL.MDB");
        n.NomeDatabaseEOBD = rvm ? QStringLiteral("VESTOL_EOBD_RVM.MDB") : QStringLiteral("VESTOL_EOBD.MDB");
        n.NomeDatabaseDiagnostica = QStringLiteral("VESTOL_DIAGNOSTIC.MDB");
        n.NomeFileProdotti = QStringLiteral("VESTOL_ECUs.INI");
        n.CartellaMappe = QStringLiteral("VESTOL_MAPS");
        n.NomeFileImpostazioni = QStringLiteral("VESTOL_Init1.INI");
        n.NomeFileCollegamento = QStringLiteral("VESTOL_Init2.INI");
    } else if (FlagEdizione.QU) {
        n.NomeDatabaseSensori = rvm ? QStringLiteral("SENSORIQU_RVM.MDB") : QStringLiteral("SENSORIQU.MDB");
        n.NomeDatabaseEOBD = rvm ? QStringLiteral("QU_EOBD_RVM.MDB") : QStringLiteral("QU_EOBD.MDB");
        n.NomeDatabaseDiagnostica = QStringLiteral("QU_DIAGNOSTIC.MDB");
        n.NomeFileProdotti = QStringLiteral("QU_ECUs.INI");
        n.CartellaMappe = QStringLiteral("QU_MAPS");
        n.NomeFileImpostazioni = QStringLiteral("QU_Init1.INI");
        n.NomeFileCollegamento = QStringLiteral("QU_Init2.INI");
    } else {
        n.NomeDatabaseSensori = rvm ? QStringLiteral("SENSORIQKD_RVM.MDB") : QStringLiteral("SENSORIQKD.MDB");
        n.NomeDatabaseEOBD = rvm ? QStringLiteral("EOBD_RVM.MDB") : QStringLiteral("EOBD.MDB");
        n.NomeDatabaseDiagnostica = QStringLiteral("DIAGNOSTICAQKD.MDB");
        n.NomeFileProdotti = QStringLiteral("PRODOTTI_QKD.INI");
        n.CartellaMappe = FlagEdizione.OPV ? QStringLiteral("OPV") : QStringLiteral("VTR_MAPS");
        n.NomeFileImpostazioni = QStringLiteral("CORVANEQKD.INI");
        n.NomeFileCollegamento = QStringLiteral("PARAM5B.INI");
    }
    n.DurataTick = 8.0;
    n.ShiftModello = 9;
    n.EstensioneCopiaMappa = QStringLiteral(".MFG");
    n.EstensioneFileMappa = QStringLiteral(".FFG");
}

} // namespace gasecu
