// A map read from the ECU: once the whole image is on the disk, the diagnostic
// copy of the image it replaced goes (diagnosis would compare against another
// map); a read that fails replaces nothing and leaves both as they were.
#include "params/map_read.h"

#include "mapfiles/map_image.h"
#include "platform/files.h"
#include "shell/program.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace gasecu {
namespace {

Bytes risposta(int parole, std::uint8_t valore)
{
    Bytes r{0x61, 0xF0};
    r.insert(r.end(), std::size_t(2 * parole), valore);
    return r;
}

TEST(LetturaMappaDallaCentralina, LaCopiaDiDiagnosiVaConLImmagineSostituita)
{
    for (bool riuscita : {true, false}) {
        SCOPED_TRACE(riuscita ? "the whole image read" : "a reply of the wrong length");
        QTemporaryDir d;
        ASSERT_TRUE(d.isValid());
        CartellaProgramma = std::filesystem::path(d.path().toStdString());
        ASSERT_TRUE(createFolders(PercorsoImmagineMappa().parent_path()));
        ASSERT_TRUE(writeFileWhole(PercorsoImmagineMappa(), "the previous image"));
        ASSERT_TRUE(createFolders(PercorsoDiagnosiMappa().parent_path()));
        ASSERT_TRUE(writeFileWhole(PercorsoDiagnosiMappa(), "the previous image's copy"));
        AvvioLetturaMappa(0xE0000, 0xE00C7); // 200 bytes: two replies of 50 words
        ASSERT_EQ(RichiesteLetturaMappa(), 2);
        EXPECT_FALSE(RicevoParteMappa(risposta(50, 0x11)));
        if (riuscita) {
            EXPECT_TRUE(RicevoParteMappa(risposta(50, 0x22)));
            EXPECT_FALSE(std::filesystem::exists(PercorsoDiagnosiMappa())) << "the copy of the previous map stays";
            EXPECT_NE(readFileWhole(PercorsoImmagineMappa()), QByteArray("the previous image"));
        } else {
            EXPECT_ANY_THROW(RicevoParteMappa(risposta(49, 0x22)));
            EXPECT_EQ(readFileWhole(PercorsoDiagnosiMappa()), QByteArray("the previous image's copy"));
            EXPECT_EQ(readFileWhole(PercorsoImmagineMappa()), QByteArray("the previous image"));
        }
        CartellaProgramma.clear();
    }
}

} // namespace
} // namespace gasecu
