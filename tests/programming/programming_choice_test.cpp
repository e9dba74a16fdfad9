// What the programming pages decide from the files: the software proposed for
// a map, the default id written into a map, the newest loader kernel.
#include "pages/programming/programming_choice.h"

#include "mapfiles/map_image.h"
#include "mapfiles/srecord.h"
#include "platform/file_set.h"
#include "platform/files.h"
#include "platform/leftovers.h"
#include "../support/interruptions.h"
#include "reprogram/download_files.h"
#include "reprogram/software_id.h"
#include "shell/editions.h"
#include "shell/language.h"
#include "shell/program.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace gasecu {
namespace {

namespace fs = std::filesystem;

// Two upper-case digits per character, from its low byte alone: "QKS" gives "514B53", and a zero
// character gives "00".
QString hex(const QString& t)
{
    QString h;
    for (QChar c : t)
        h += QStringLiteral("%1").arg(c.unicode() & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
    return h;
}

// An S2 line with its checksum.
QString rigaS2(const QString& indirizzoEDati)
{
    // The count byte covers address, data and the checksum still to come, hence the + 1: the 54
    // digits that mappa passes are 27 bytes, so the count is 28, written "1C". The checksum is
    // then taken over count, address and data, without the "S2".
    const QString corpo = QStringLiteral("%1").arg(indirizzoEDati.size() / 2 + 1, 2, 16, QLatin1Char('0')).toUpper()
        + indirizzoEDati;
    return QStringLiteral("S2") + corpo + CalcoloChecksumS19(corpo);
}

// A map whose record at 0xE0000 holds the origin words and the id (12 bytes
// with its zero), then four more words, as one S2 line.
QByteArray mappa(const QString& id, const QString& origine = QStringLiteral("00010002"))
{
    // Padding and then cutting to 24 digits keeps the field at 12 bytes whatever the id's length,
    // so the words after it stay in place. An 11-character id gives 22 digits and one "00".
    const QString nome = (hex(id) + QString(24, QLatin1Char('0'))).left(24);
    QStringList righe{QStringLiteral("S00600004844521B"),
                      rigaS2(QStringLiteral("0E0000") + origine + nome + QStringLiteral("0102030405060708")),
                      QStringLiteral("S804000000FB")};
    return righe.join(QStringLiteral("\r\n")).toLatin1() + "\r\n";
}

QByteArray software(const QString& id) { return hex(id).toLatin1() + "\r\n0005F000000102F5\r\n"; }

// The raw copy saved with a map: its S2 words as records, in order.
QByteArray immagineDi(const QByteArray& mappa)
{
    // Keeps the data of the S2 lines alone, one record per four digits. For a line from mappa that
    // makes twelve records, counted from 1 by LeggoRecordMappa: 1 and 2 the origin, 3 to 8 the id,
    // 9 to 12 the closing words.
    QByteArray b;
    for (const QByteArray& r : mappa.split('\n')) {
        if (!r.startsWith("S2"))
            continue;
        // Skips "S2", two count digits and six address digits (10 characters), and leaves off the
        // two checksum digits at the end, hence size - 12.
        const QByteArray dati = r.trimmed().mid(10, r.trimmed().size() - 12);
        for (qsizetype i = 0; i + 4 <= dati.size(); i += 4)
            b += TestoRecordMappa(dati.mid(i, 4).toInt(nullptr, 16)) + "\r\n";
    }
    return b;
}

// Gives each test a program folder of its own by pointing the global CartellaProgramma at a
// temporary folder. The edition's file names and the language are globals too, so a test that
// changes one must put it back for those that follow.
class Scelte : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        prima = CartellaProgramma;
        CartellaProgramma = fs::path(dir.path().toStdString());
        NomiFileEdizione.NomeFileProdotti = QStringLiteral("PRODOTTI_QKD.INI");
        NomiFileEdizione.CartellaMappe = QStringLiteral("VTR_MAPS");
        fs::create_directories(CartellaProgramma / "SOFTWARE");
        fs::create_directories(CartellaProgramma / "CARICATORE");
        // The texts come from the shipped language file, so GASECU_DATA_DIR must be set and name
        // the folder that holds it.
        ASSERT_TRUE(fs::copy_file(fs::path(std::getenv("GASECU_DATA_DIR")) / "ENGLISH.LFG", CartellaProgramma / "ENGLISH.LFG"));
        LinguaCorrente = QStringLiteral("ENGLISH");
    }
    void TearDown() override
    {
        // Put back before dir is destroyed and its folder deleted, so the global does not go on
        // naming a folder that is gone.
        CartellaProgramma = prima;
        LinguaCorrente.clear();
    }
    // Writes under the program folder, making the parent folders as needed. A file already there
    // is replaced, which lets the loops below reuse one path for every case.
    fs::path scrivo(const QString& rel, const QByteArray& b)
    {
        const fs::path p = CartellaProgramma / rel.toStdString();
        fs::create_directories(p.parent_path());
        EXPECT_TRUE(writeFileWhole(p, b));
        return p;
    }
    QTemporaryDir dir;
    fs::path prima;
};

TEST_F(Scelte, IlSoftwarePropostoPerUnaMappa)
{
    struct Caso {
        const char* nome;
        QString idMappa;
        QByteArray prodotti;
        QStringList atteso;
    };
    // The ids differ in their eighth character. In the first case the map has 1: the software with
    // 2 and 3 fits, the one with 0 is older and is left out. In the second the map has 3, so the
    // standard with 2 falls away while the version with the same id stays.
    const Caso casi[] = {
        {"standard and versions that fit", "QKS01011001",
         "[41260001]\r\nSTANDARD=QKS01012001.HEX\r\nVERSIONE_1=QKS01013001.HEX\r\nVERSIONE_2=QKS01010001.HEX\r\n",
         {"QKS01012001.HEX", "QKS01013001.HEX"}},
        {"a standard older than the map is not proposed, a later version is", "QKS01013001",
         "[41260001]\r\nSTANDARD=QKS01012001.HEX\r\nVERSIONE_1=QKS01013001.HEX\r\n", {"QKS01013001.HEX"}},
        {"the numbering ends at its first gap", "QKS01011001",
         "[41260001]\r\nSTANDARD=QKS01012001.HEX\r\nVERSIONE_2=QKS01013001.HEX\r\n", {"QKS01012001.HEX"}},
        {"the full code's section first", "QKS01011001",
         "[41260001AB]\r\nSTANDARD=QKS01013001.HEX\r\n[41260001]\r\nSTANDARD=QKS01012001.HEX\r\n", {"QKS01013001.HEX"}},
        {"a listed file that is not there is skipped", "QKS01011001",
         "[41260001]\r\nSTANDARD=MISSING.HEX\r\nVERSIONE_1=QKS01013001.HEX\r\n", {"QKS01013001.HEX"}},
        {"a name with a path is no file of the folder", "QKS01011001",
         "[41260001]\r\nSTANDARD=../QKS01012001.HEX\r\n", {}},
        {"another family", "QKN01011001", "[41260001]\r\nSTANDARD=QKS01012001.HEX\r\n", {}},
        {"no product list section", "QKS01011001", "[99999999]\r\nSTANDARD=QKS01012001.HEX\r\n", {}},
    };
    scrivo("SOFTWARE/QKS01012001.HEX", software("QKS01012001"));
    scrivo("SOFTWARE/QKS01013001.HEX", software("QKS01013001"));
    scrivo("SOFTWARE/QKS01010001.HEX", software("QKS01010001"));
    // A copy outside SOFTWARE, so that "../QKS01012001.HEX" names a file that exists: the empty
    // answer then comes from the path in the name and not from a missing file.
    scrivo("QKS01012001.HEX", software("QKS01012001"));
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        scrivo("PRODOTTI_QKD.INI", c.prodotti);
        const fs::path m = scrivo("VTR_MAPS/LPG/A/M.FFG", mappa(c.idMappa));
        // The case's label chooses the code, so rewording the label that starts with "the full"
        // would change what is tested. Both codes are padded with spaces to 14 characters.
        const QString codice = QString::fromLatin1(c.nome).startsWith("the full") ? "41260001AB    " : "41260001      ";
        EXPECT_EQ(SoftwareCompatibili(m, codice, ".MFG"), c.atteso);
    }
    // a blank ECU is looked up as the default code
    scrivo("PRODOTTI_QKD.INI", "[RX427002]\r\nSTANDARD=QKS01012001.HEX\r\n");
    const fs::path m = scrivo("VTR_MAPS/LPG/A/M.FFG", mappa("QKS01011001"));
    // The blank code is "4", six 0xFF characters, "1" and six spaces. The list holds only the
    // RX427002 section, so an answer can come from nowhere else.
    EXPECT_EQ(SoftwareCompatibili(m, QString("4") + QString(6, QChar(0xFF)) + "1      ", ".MFG"),
              QStringList{"QKS01012001.HEX"});
}

TEST_F(Scelte, UnaMappaSenzaIdRiceveQuelloPredefinitoAncheNellaCopia)
{
    scrivo("SOFTWARE/C62AA001002.HEX", software("C62AA001002"));
    scrivo("PRODOTTI_QKD.INI", "[41260001]\r\nSTANDARD=C62AA001002.HEX\r\n");
    const fs::path m = scrivo("USER_MAPS/LPG/A/M.FFG", mappa(QString(11, QChar(0)), "00010000"));
    const fs::path copia = scrivo("USER_MAPS/LPG/A/M.MFG", immagineDi(mappa(QString(11, QChar(0)), "00010000")));
    // Asking for the software is what writes the id: the map has none, so the call puts the
    // default one into the map and its raw copy before the checks below read them.
    EXPECT_EQ(SoftwareCompatibili(m, "41260001", ".MFG"), QStringList{"C62AA001002.HEX"});
    EXPECT_EQ(LeggoNomeSWDaS19(m), IdSoftwarePredefinito);
    const auto righe = LeggoRighe(m);
    ASSERT_TRUE(righe);
    // The changed record needs a new checksum; a line left with its old one would fail here.
    for (const QString& r : *righe)
        EXPECT_TRUE(RigaS19Valida(r)) << r.toStdString();
    EXPECT_EQ(LeggoIndirizziS19(m), "00010000"); // the origin words stay
    // records 3 to 8: "C6" "2A" "A0" "01" "00" "2" and the zero byte, as words
    const QList<double> attesi{0x4336, 0x3241, 0x4130, 0x3031, 0x3030, 0x3200};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(LeggoRecordMappa(copia, 3 + i), attesi[i]) << i;
    // The records on either side of the id, 2 and 9, must keep their values: the write covers 3 to
    // 8 and nothing more.
    EXPECT_EQ(LeggoRecordMappa(copia, 2), 0);
    EXPECT_EQ(LeggoRecordMappa(copia, 9), 0x0102);
    EXPECT_TRUE(CopiaCorrispondeAllaMappa(m, copia)); // still a pair
}

// A raw copy that is not the one saved with the map (another save's, or one
// cut short) is no part of it: the map alone gets its id, the copy stays as it is.
TEST_F(Scelte, UnaCopiaDiUnAltroSalvataggioNonVieneToccata)
{
    const QByteArray senzaId = mappa(QString(11, QChar(0)), "00010000");
    const QByteArray copiaGiusta = immagineDi(senzaId);
    // The first copy differs from the map only in its second origin word, 1 instead of 0; the
    // other two are the right copy with 3 and 8 bytes cut from the end.
    const QByteArray copie[] = {immagineDi(mappa(QString(11, QChar(0)), "00010001")), copiaGiusta.left(copiaGiusta.size() - 3),
                                copiaGiusta.left(copiaGiusta.size() - 8)};
    for (const QByteArray& altra : copie) {
        const fs::path m = scrivo("USER_MAPS/LPG/A/M.FFG", senzaId);
        const fs::path copia = scrivo("USER_MAPS/LPG/A/M.MFG", altra);
        EXPECT_FALSE(CopiaCorrispondeAllaMappa(m, copia));
        // Leaving a foreign copy alone is no failure: the call still returns true because the map
        // itself was corrected.
        EXPECT_TRUE(CorreggoBLNMPN(m, IdSoftwarePredefinito, ".MFG"));
        EXPECT_EQ(LeggoNomeSWDaS19(m), IdSoftwarePredefinito);
        EXPECT_EQ(readFileWhole(copia), altra);
    }
}

// The id written into a map and its copy, stopped by kill -9 at every step
// and at random moments: after the next start the two are still a pair, both
// without the id or both with it.
TEST_F(Scelte, UnaCorrezioneInterrottaLasciaSempreUnaCoppia)
{
    const QByteArray senzaId = mappa(QString(11, QChar(0)), "00010000");
    const fs::path m = CartellaProgramma / "USER_MAPS/LPG/A/M.FFG", copia = CartellaProgramma / "USER_MAPS/LPG/A/M.MFG";
    // Indexed by whether the map carried the id after a recovery: [0] seen without it, [1] seen
    // with it.
    bool corretta[2] = {false, false};
    auto prepara = [&] {
        // Clears what an earlier interrupted run left in the work folder, so its journal cannot
        // act on the files written next.
        fs::remove_all(CartellaLavoro());
        scrivo("USER_MAPS/LPG/A/M.FFG", senzaId);
        scrivo("USER_MAPS/LPG/A/M.MFG", immagineDi(senzaId));
    };
    // No product list exists in this test, so the returned proposal is of no interest; the call is
    // made for the id it writes.
    auto correggo = [&] { SoftwareCompatibili(m, QStringLiteral("RX427002"), QStringLiteral(".MFG")); };
    auto controlla = [&](const test::Interruzione& i) {
        // The order matters: a set's journal stands in the work folder, so interrupted sets must
        // be finished before that folder is cleared.
        FinishInterruptedSets(CartellaLavoro());
        ClearWorkFolder(CartellaLavoro());
        removeLeftovers(CartellaProgramma);
        EXPECT_TRUE(CopiaCorrispondeAllaMappa(m, copia)) << "the map and its copy differ";
        const bool conId = LeggoNomeSWDaS19(m) == IdSoftwarePredefinito;
        corretta[conId] = true;
        // A run that was not cut short has no excuse: the id must be there.
        if (i.finita) {
            EXPECT_TRUE(conId);
        }
        int file = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(m.parent_path()))
            ++file;
        EXPECT_EQ(file, 2);
    };
    test::Interruzioni prova(prepara, correggo, controlla);
    // Fewer than three steps would mean that the interruptions hardly touched the writing of the
    // two files.
    EXPECT_GE(prova.aOgniPasso(), 3);
    // Both outcomes must have turned up, or the stops all fell on one side of the commit and
    // proved little. It is checked before the random runs, so it rests on the step-by-step ones
    // alone.
    EXPECT_TRUE(corretta[0] && corretta[1]);
    prova.aCaso(3);
}

TEST_F(Scelte, UnaCorrezioneFallitaLasciaLaMappaDellUtente)
{
    const QByteArray originale = mappa("QKS01011001");
    const QByteArray copiaOriginale = immagineDi(originale);
    struct Caso {
        const char* nome;
        QByteArray mappa, copia;
        bool discoPieno;
    };
    QByteArray corta = originale;
    // The replacement matches the whole line as mappa builds it, so a change of layout there must
    // be made here too, or nothing is replaced and the record keeps its full length. The short
    // record holds the four origin bytes and only "QKS" of the id.
    corta.replace(rigaS2(QStringLiteral("0E0000") + "00010002" + (hex("QKS01011001") + "00") + "0102030405060708").toLatin1(),
                  rigaS2("0E000000010002514B53").toLatin1());
    const Caso casi[] = {
        {"the disk fills while the map is written", originale, copiaOriginale, true},
        {"a record at 0xE0000 too short for the id", corta, copiaOriginale, false},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        const fs::path m = scrivo("USER_MAPS/LPG/A/M.FFG", c.mappa);
        const fs::path copia = scrivo("USER_MAPS/LPG/A/M.MFG", c.copia);
        bool esito = true;
        if (c.discoPieno) {
            rlimit prima{};
            getrlimit(RLIMIT_FSIZE, &prima);
            // Going past the limit raises SIGXFSZ, which by default ends the process. Ignored, it
            // lets the write fail with an error that the code under test can handle.
            auto segnale = std::signal(SIGXFSZ, SIG_IGN);
            rlimit poco = prima;
            // The map is 94 bytes long, so 64 stops the write partway. Only the soft limit is
            // lowered, which allows it to be raised again afterwards.
            poco.rlim_cur = 64;
            setrlimit(RLIMIT_FSIZE, &poco);
            esito = CorreggoBLNMPN(m, IdSoftwarePredefinito, ".MFG");
            // Lifted straight after the call, since the limit holds for the whole process and
            // would also hit the files written by the next case.
            setrlimit(RLIMIT_FSIZE, &prima);
            std::signal(SIGXFSZ, segnale);
        } else {
            esito = CorreggoBLNMPN(m, IdSoftwarePredefinito, ".MFG");
        }
        EXPECT_FALSE(esito);
        EXPECT_EQ(readFileWhole(m), c.mappa);
        EXPECT_EQ(readFileWhole(copia), c.copia);
        // no work file left beside the map
        int file = 0;
        // Two files are expected, the map and its copy; a third would be a remnant of the failed
        // write.
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(m.parent_path()))
            ++file;
        EXPECT_EQ(file, 2);
    }
}

TEST_F(Scelte, IlCaricatorePiuRecenteDelTipo)
{
    // The kernel's name goes into the file as hex on its first line, apart from the file name, so
    // the two can differ as in C_SAME.S19.
    auto kernel = [&](const char* file, const QString& nome) {
        scrivo(QStringLiteral("CARICATORE/") + file, hex(nome).toLatin1() + "\r\nS2080E40000102030499\r\n");
    };
    kernel("KER-QKS0011.S19", "KER-QKS0011");
    kernel("B_KER-QKS0014.S19", "KER-QKS0014");
    kernel("C_SAME.S19", "KER-QKS0014"); // equal version: the first in list order stays
    kernel("KER-QKA0020.S19", "KER-QKA0020");
    kernel("KER-QKD0000.S19", "KER-QKD0000");
    // Has no name line before its records, so it must not be taken for a kernel of any type asked
    // for below.
    scrivo("CARICATORE/A_SRECORD.S19", "S00600004844521B\r\nS2080E40000102030499\r\n");
    const fs::path c = CartellaProgramma / "CARICATORE";
    // QKA0020 has the higher number, so the answer 14 also shows that the type is matched before
    // versions are compared. The name returned is the file's without its extension, "B_" included.
    const auto qks = CercoKernel(c, "QKS");
    ASSERT_TRUE(qks);
    EXPECT_EQ(qks->nome, "B_KER-QKS0014");
    EXPECT_EQ(qks->versione, 14);
    const auto fg = CercoKernel(c, "F&G"); // "0000" counts as version 0
    ASSERT_TRUE(fg);
    EXPECT_EQ(fg->versione, 0);
    // No kernel of these types is in the folder, which gives an empty result, unlike the version 0
    // found above.
    EXPECT_FALSE(CercoKernel(c, "QKN"));
    EXPECT_FALSE(CercoKernel(c, "XYZ"));
    EXPECT_EQ(VersioneCaricatoreCentralina("LDR00000012"), 12);

    const QString piuNuovo = LeggoTestoLingua("TaraturaA", "SEGNALAZIONECAR.1");
    // Asserted because without the placeholder indexOf gives -1 and left(-1) the whole text, and
    // the comparison below would expect the wrong thing.
    ASSERT_TRUE(piuNuovo.contains("XXX"));
    // The text is cut at the placeholder and the second version put there, so whatever follows
    // "XXX" in the language file is dropped.
    EXPECT_EQ(TestoConfrontoCaricatore(12, 14), piuNuovo.left(piuNuovo.indexOf("XXX")) + "14");
    EXPECT_EQ(TestoConfrontoCaricatore(14, 14), LeggoTestoLingua("TaraturaA", "SEGNALAZIONECAR.7").trimmed());
    const QString vecchio = TestoConfrontoCaricatore(15, 14);
    EXPECT_TRUE(vecchio.startsWith(LeggoTestoLingua("TaraturaA", "SEGNALAZIONECAR.5").trimmed()));
    EXPECT_TRUE(vecchio.endsWith("14"));
}

TEST_F(Scelte, LaCartellaEOrigineDellaMappa)
{
    // The match is on the leading folder and ignores case.
    EXPECT_TRUE(NellaCartellaMappe("VTR_MAPS\\LPG\\A"));
    EXPECT_TRUE(NellaCartellaMappe("vtr_maps\\LPG"));
    EXPECT_FALSE(NellaCartellaMappe("USER_MAPS\\LPG\\A"));
    // the whole name counts, however long the edition spells it
    NomiFileEdizione.CartellaMappe = QStringLiteral("KitHLK_MAPS");
    EXPECT_TRUE(NellaCartellaMappe("KITHLK_MAPS\\LPG\\A"));
    // "KITHLK_M" is the first eight characters of the folder's name, as many as "VTR_MAPS" has, so
    // a comparison of fixed length would wrongly accept it.
    EXPECT_FALSE(NellaCartellaMappe("KITHLK_M\\LPG\\A"));
    // TearDown does not restore this global, so the test does it.
    NomiFileEdizione.CartellaMappe = QStringLiteral("VTR_MAPS");
    // The flag decides which origin passes: 00010002 with true, 00010000 with false, and neither
    // with the other value.
    EXPECT_TRUE(OrigineMappaValida("00010002", true));
    EXPECT_FALSE(OrigineMappaValida("00010000", true));
    EXPECT_TRUE(OrigineMappaValida("00010000", false));
    EXPECT_FALSE(OrigineMappaValida("00010002", false));
    EXPECT_FALSE(OrigineMappaValida("", false));
}

} // namespace
} // namespace gasecu
