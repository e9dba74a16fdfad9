// Settings writes that cannot be kept whole: refused before the file is
// touched, and the fitter told which setting and why.
#include "platform/ini_profile.h"
#include "shell/settings.h"
#include "shell_fixture.h"

namespace gasecu::test {
namespace {

namespace fs = std::filesystem;

class Impostazioni : public CartellaProgrammaTest {};

TEST_F(Impostazioni, UnValoreCheUnImpostazioneNonTieneInteroERifiutatoEDetto)
{
    fs::copy_file(cartellaDatiSorgente() / "ENGLISH.LFG", cartella / "ENGLISH.LFG");
    LinguaCorrente = "ENGLISH";
    QStringList messaggi;
    ImpostoMessaggioSenzaFinestra([&](const QString& testo, int, const QString&, int) {
        messaggi << testo;
        return EsitoOK;
    });
    const fs::path file = cartella / "SET.INI";
    ASSERT_TRUE(ScrivoImpostazione(file, "MEMORIZZAZIONE", "FileMemor", "/a/b.txt"));
    const QByteArray prima = leggo("SET.INI");
    const QString lungo = "/" + QString(265, 'f');
    EXPECT_FALSE(ScrivoImpostazioni(file, {{"SERIALE", "BAUDRATE", "9600"}, {"MEMORIZZAZIONE", "FileMemor", lungo}}));
    ImpostoMessaggioSenzaFinestra({});
    EXPECT_EQ(leggo("SET.INI"), prima);
    ASSERT_EQ(messaggi.size(), 1);
    EXPECT_EQ(messaggi[0], LeggoTestoLingua("SEGNALAZIONI", "ERRORE_VALORE_TROPPO_LUNGO").arg("FileMemor", "266", "254"));
    EXPECT_TRUE(messaggi[0].contains("FileMemor") && messaggi[0].contains("266")) << messaggi[0].toStdString();
    EXPECT_EQ(LeggoProfilo(file, "MEMORIZZAZIONE", "FileMemor", ""), "/a/b.txt");
}

} // namespace
} // namespace gasecu::test
