/*
 * Gives the program's work folder, derived from CartellaProgramma at each call, and its build
 * identity, fixed when compiled.
 */
#include "shell/program.h"

#include "platform/file_set.h"
#include "shell_build_info.h"

namespace gasecu {

std::filesystem::path CartellaLavoro() { return workFolderOf(CartellaProgramma); }

int VersioneMajor() { return GASECU_VERSION_MAJOR; }
int VersioneMinor() { return GASECU_VERSION_MINOR; }

QString TestoVersione(int major, int minor)
{
    // Width 2 pads a short minor but cuts nothing: 3 and 6 give "3.06", 3 and 12 give "3.12".
    return QString::number(major) + QLatin1Char('.') + QStringLiteral("%1").arg(minor, 2, 10, QLatin1Char('0'));
}

QString VersioneProgramma() { return TestoVersione(VersioneMajor(), VersioneMinor()); }

QString DataBuild() { return QStringLiteral(GASECU_BUILD_DATE); }
QString TestoAzienda() { return QStringLiteral(GASECU_COMPANY); }

} // namespace gasecu

namespace gasecu {
QString DescrizioneFile() { return QStringLiteral(GASECU_FILE_DESCRIPTION); }
} // namespace gasecu
