// Why a file could not be written, in the fitter's language: each cause the
// system gives has its own words, none is told in the system's English.
#include "shell/disk_fault.h"
#include "shell_fixture.h"

#include <cerrno>
#include <cstring>

namespace gasecu::test {
namespace {

class CausaDisco : public CartellaProgrammaTest {};

TEST_F(CausaDisco, OgniCausaConLeParoleDellaSuaLingua)
{
    const struct {
        int errore;
        const char* chiave;
    } casi[] = {
        {ENOSPC, "ERRORE.61"},           {EDQUOT, "ERRORE.61"},     {EFBIG, "ERRORE.61"},
        {EROFS, "ERRORE.SOLA_LETTURA"}, {EACCES, "ERRORE.PERMESSO"}, {EPERM, "ERRORE.PERMESSO"},
        {ENOENT, "ERRORE.76"},           {EMFILE, "ERRORE.67"},     {EIO, "ERRORE.71"},
        {ENAMETOOLONG, "ERRORE.75"},
    };
    for (const char* lingua : {"ENGLISH", "ITALIANO", "ESPANOL"}) {
        const std::string file = std::string(lingua) + ".LFG";
        std::filesystem::copy_file(cartellaDatiSorgente() / file, cartella / file,
                                   std::filesystem::copy_options::overwrite_existing);
        LinguaCorrente = QString::fromLatin1(lingua);
        QStringList visti;
        for (const auto& c : casi) {
            SCOPED_TRACE(std::string(lingua) + " " + std::strerror(c.errore));
            const QString atteso = LeggoTestoLingua(QStringLiteral("ERRORI_GENERICI"), QString::fromLatin1(c.chiave));
            ASSERT_FALSE(atteso.isEmpty()) << c.chiave << " missing";
            EXPECT_EQ(TestoCausaDisco(c.errore), atteso);
            EXPECT_NE(TestoCausaDisco(c.errore), QString::fromLocal8Bit(std::strerror(c.errore)));
            visti << atteso;
        }
        // full, read-only, no permission and not found are told apart
        EXPECT_EQ(QSet<QString>({visti[0], visti[3], visti[4], visti[6]}).size(), 4);
    }
    // a cause without words of its own is still told, in the system's words
    EXPECT_EQ(TestoCausaDisco(EXDEV), QString::fromLocal8Bit(std::strerror(EXDEV)));
}

} // namespace
} // namespace gasecu::test
