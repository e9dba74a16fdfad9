/*
 * Holds the rules behind the NXQ selector: captions and keys by index, the edition flags a version
 * sets, the title key that follows from them, and the filtering and storing of COM numbers. A
 * typed key is judged first by FiltroTastoCom; the finished text then goes through PortaDaTesto
 * before MemorizzoPortaNXQ keeps it.
 */
#include "home/nxq_selector.h"

#include "shell/editions.h"
#include "shell/settings.h"

#include <Qt>

namespace gasecu {

QString DidascaliaVersioneNXQ(int versione)
{
    // The order must match the cases of ImpostoFlagVersioneNXQ: index 6, "ORVIN", sets KITHLK
    // there.
    static const char* const testi[NumeroVersioniNXQ] = {"Standard", "RVM",  "WN",     "Diagnostic", "LAN-Kordeo",
                                                         "OPV",      "ORVIN", "VESTOL", "QUIRANTO"};
    return (versione >= 0 && versione < NumeroVersioniNXQ) ? QString::fromLatin1(testi[versione]) : QString();
}

QString DidascaliaFamigliaNXQ(int famiglia)
{
    static const char* const testi[NumeroFamiglieNXQ] = {"F&G", "DJX", "MY07", "F&G TAP"};
    return (famiglia >= 0 && famiglia < NumeroFamiglieNXQ) ? QString::fromLatin1(testi[famiglia]) : QString();
}

QString ChiaveFamigliaNXQ(int famiglia)
{
    static const char* const chiavi[NumeroFamiglieNXQ] = {"F&G", "DJX", "MY07", "F&G_TAP"};
    return (famiglia >= 0 && famiglia < NumeroFamiglieNXQ) ? QString::fromLatin1(chiavi[famiglia]) : QString();
}

void ImpostoFlagVersioneNXQ(int versione)
{
    FlagEdizioneT& f = FlagEdizione;
    // Cleared together first, so at most one of these flags is set afterwards; version 0 leaves
    // them all false.
    f.RVM = f.WN = f.DIAGV1 = f.DIAG = f.OPV = f.KITHLK = f.VESTOL = f.QU = f.KAIRO = false;
    switch (versione) {
    case 1: f.RVM = true; break;
    case 2: f.WN = true; break;
    case 3: f.DIAGV1 = true; break;
    case 4: f.DIAG = true; break;
    case 5: f.OPV = true; break;
    case 6: f.KITHLK = true; break;
    case 7: f.VESTOL = true; break;
    case 8: f.QU = true; break;
    default: break;
    }
}

QString ChiaveTitoloEdizione(bool modoFile)
{
    const FlagEdizioneT& f = FlagEdizione;
    if (f.DIAGV1 && !modoFile) return QStringLiteral("CAPTIONDIAGNOSTIC");
    if (f.KITHLK) return modoFile ? QStringLiteral("CAPTIONHLKOFF") : QStringLiteral("CAPTIONHLK");
    if (f.VESTOL) return modoFile ? QStringLiteral("CAPTIONVESTOLOFF") : QStringLiteral("CAPTIONVESTOL");
    if (f.QU) return modoFile ? QStringLiteral("CAPTIONQUOFF") : QStringLiteral("CAPTIONQU");
    return modoFile ? QStringLiteral("CAPTIONOFF") : QStringLiteral("CAPTION");
}

TastoCom FiltroTastoCom(int tasto, const QString& testo)
{
    // Tested by key, since its text is no digit and would end up swallowed below.
    if (tasto == Qt::Key_Backspace)
        return TastoCom::Accetto;
    if (tasto == Qt::Key_Space)
        return TastoCom::Svuoto;
    if (tasto == Qt::Key_Return || tasto == Qt::Key_Enter)
        return TastoCom::Avanti;
    if (testo.size() == 1 && testo[0] >= u'0' && testo[0] <= u'9')
        return TastoCom::Accetto;
    return TastoCom::Ingoio;
}

std::optional<int> PortaDaTesto(const QString& testo)
{
    bool ok = false;
    const int n = testo.trimmed().toInt(&ok);
    // 0 and 32767 pass, -1 and 32768 do not; empty text already fails in toInt.
    if (!ok || n < 0 || n > 32767)
        return std::nullopt;
    return n;
}

bool MemorizzoPortaNXQ(int famiglia, const QString& testo)
{
    const auto porta = PortaDaTesto(testo);
    // Both checks come before any change, so a refused entry leaves memory and file as they were.
    if (!porta || famiglia < 0 || famiglia >= NumeroFamiglieNXQ)
        return false;
    ParametriNXQ.Voci[famiglia].PortaCom = *porta;
    // The file gets the trimmed text, not the number: " 07 " is kept as 7 in memory and written as
    // "07".
    ScrivoImpostazione(FileNXQ(), QStringLiteral("NXQ"), ChiaveFamigliaNXQ(famiglia), testo.trimmed());
    return true;
}

} // namespace gasecu
