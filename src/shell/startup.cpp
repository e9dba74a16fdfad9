#include "shell/startup.h"

#include "platform/data_folder.h"
#include "platform/files.h"
#include "platform/leftovers.h"
#include "shell/editions.h"
#include "shell/file_utils.h"
#include "shell/language.h"
#include "shell/look.h"
#include "shell/navigation.h"
#include "shell/program.h"
#include "shell/settings.h"

#include <QLocale>
#include <QLockFile>

namespace fs = std::filesystem;

namespace gasecu {

namespace {
void chiamo(const std::function<void()>& f)
{
    if (f)
        f();
}
} // namespace

char LeggoSeparatoreDecimale()
{
    const QString t = QLocale().toString(10.4);
    return t.size() >= 3 ? char(t[2].toLatin1()) : '.';
}

QDate DataBuildComeData(const QString& testo)
{
    const QStringList p = testo.trimmed().split(QLatin1Char('/'));
    if (p.size() != 3)
        return {};
    bool a = false, b = false, c = false;
    const int g = p[0].toInt(&a), m = p[1].toInt(&b), y = p[2].toInt(&c);
    if (!a || !b || !c)
        return {};
    return QDate(y, m, g);
}

bool DataDaControllare(const QDateTime& adesso, const QDate& dataBuild)
{
    if (!dataBuild.isValid())
        return false;
    return adesso <= QDateTime(dataBuild, QTime(0, 0));
}

Avvio Main(const OpzioniAvvio& o)
{
    Avvio avvio;
    // The lock lives in the data folder, so only the folder itself may be made first.
    if (!createFolders(o.cartellaDati)) {
        avvio.esito = EsitoAvvio::CartellaNonDisponibile;
        return avvio;
    }
    SeparatoreDecimale = LeggoSeparatoreDecimale();

    auto blocco = std::make_shared<QLockFile>(QString::fromStdString((o.cartellaDati / "gasecu.lock").string()));
    // no age limit: a long session keeps its lock; a crashed copy's lock is freed by its dead pid
    blocco->setStaleLockTime(0);
    if (!blocco->tryLock(0)) {
        avvio.esito = EsitoAvvio::GiaInEsecuzione;
        return avvio;
    }
    avvio.blocco = blocco;
    // Only now: the temporary files of a running copy are not leftovers.
    removeLeftovers(o.cartellaDati);
    if (!o.cartellaSpedita.empty())
        seedDataFolder(o.cartellaDati, o.cartellaSpedita);

    CartellaProgramma = o.cartellaDati;

    LeggoEdizione(o.commentoBuild);
    ScelgoLingua();
    ControlloFileLingua(o.cartellaSpedita);

    const QDate build = DataBuildComeData(DataBuild());
    const QDateTime adesso = o.orologio ? o.orologio->now() : QDateTime::currentDateTime();
    if (DataDaControllare(adesso, build) && o.mostroCalendario) {
        if (o.mostroCalendario(build) == 3) {
            avvio.esito = EsitoAvvio::DataAnnullata;
            avvio.blocco.reset();
            return avvio;
        }
    }

    const QString mappe = NomiFileEdizione.CartellaMappe;
    CreoCartella(resolveNoCase(CartellaProgramma, {mappe, QStringLiteral("CNG")}));
    CreoCartella(resolveNoCase(CartellaProgramma, {QStringLiteral("USER_MAPS"), QStringLiteral("CNG")}));
    CreoCartella(resolveNoCase(CartellaProgramma, {QStringLiteral("USER_MAPS"), QStringLiteral("LPG")}));
    CreoCartella(resolveNoCase(CartellaProgramma, {mappe, QStringLiteral("LPG")}));

    for (const char* n : {"MESSAGGI.TXT", "OWLMAPPA.TMP", "OWLDIAGNOSI.TMP"}) {
        if (!TrovoFile(CartellaProgramma / n, AttributoNormale))
            continue;
        if (auto reale = findEntryNoCase(CartellaProgramma, QLatin1String(n))) {
            std::error_code ec;
            fs::remove(*reale, ec);
        }
    }

    CreoIniPredefinito();
    ColoreSfondo = PrendoColoreSfondo();

    chiamo(ServiziAvvio.InizializzoColoriMenu);       // home menu (no-op until the home page lands)
    chiamo(ServiziAvvio.InizializzoVariabiliGlobali); // parameter image and link reset (no-op until it lands)
    chiamo(ServiziAvvio.InizializzoTabellaPID);       // OBD tables (no-op until the OBD relay lands)

    if ((FlagEdizione.VESTOL || FlagEdizione.QU) && o.aproSplash) {
        o.aproSplash();
        if (o.orologio)
            o.orologio->waitMillis(1000);
        chiamo(o.aproFinestraPrincipale);
        chiamo(o.chiudoSplash);
    } else {
        chiamo(o.aproFinestraPrincipale);
    }

    chiamo(ServiziAvvio.AzzeroIdentificazioneCentralina); // ECU identification (no-op until the link lands)
    return avvio;
}

} // namespace gasecu
