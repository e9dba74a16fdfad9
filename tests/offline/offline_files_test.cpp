// The file work under the offline pages, on a temporary folder.
#include "pages/offline/offline_files.h"
#include "platform/files.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace gasecu {
namespace {

namespace fs = std::filesystem;

class FileOffline : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(d.isValid()); }
    fs::path base() const { return fs::path(d.path().toStdString()); }
    void scrivo(const fs::path& f, const QByteArray& dati)
    {
        ASSERT_TRUE(createFolders(f.parent_path()));
        ASSERT_TRUE(writeFileWhole(f, dati));
    }
    static QByteArray leggo(const fs::path& f) { return readFileWhole(f).value_or("<none>"); }
    QTemporaryDir d;
};

TEST_F(FileOffline, LaCopiaNonPassaPerICollegamenti)
{
    scrivo(base() / "vero", "real");
    scrivo(base() / "altro", "other");
    fs::create_symlink(base() / "vero", base() / "link");
    EXPECT_FALSE(CopioFileSicuro(base() / "link", base() / "copia")) << "a link is not a file to copy";
    EXPECT_FALSE(fs::exists(base() / "copia"));
    // A link in the target's place is not replaced, nor what it points at.
    EXPECT_FALSE(CopioFileSicuro(base() / "altro", base() / "link"));
    EXPECT_EQ(leggo(base() / "vero"), "real");
    EXPECT_TRUE(fs::is_symlink(base() / "link"));
    // A regular file over a regular one, keeping the source's time.
    fs::last_write_time(base() / "altro", fs::last_write_time(base() / "vero") - std::chrono::hours(5));
    ASSERT_TRUE(CopioFileSicuro(base() / "altro", base() / "vero"));
    EXPECT_EQ(leggo(base() / "vero"), "other");
    EXPECT_EQ(fs::last_write_time(base() / "vero"), fs::last_write_time(base() / "altro"));
}

TEST_F(FileOffline, LAlberoCopiatoLasciaFuoriICollegamentiENonEntraInSeStesso)
{
    scrivo(base() / "a" / "b" / "m.FFG", "map");
    scrivo(base() / "fuori" / "segreto", "secret");
    fs::create_directory_symlink(base() / "fuori", base() / "a" / "giro");
    fs::create_symlink(base() / "fuori" / "segreto", base() / "a" / "b" / "s");
    ASSERT_TRUE(CopioAlberoCartelle(base() / "a", base() / "c"));
    EXPECT_EQ(leggo(base() / "c" / "b" / "m.FFG"), "map");
    EXPECT_FALSE(fs::exists(base() / "c" / "giro"));
    EXPECT_FALSE(fs::exists(base() / "c" / "b" / "s"));
    EXPECT_FALSE(CopioAlberoCartelle(base() / "a", base() / "a" / "b" / "dentro"));
    EXPECT_FALSE(fs::exists(base() / "a" / "b" / "dentro"));
}

TEST_F(FileOffline, DentroAlberoConfrontaIPercorsiRisolti)
{
    ASSERT_TRUE(createFolders(base() / "albero" / "sotto"));
    fs::create_directory_symlink(base() / "albero", base() / "scorciatoia");
    EXPECT_TRUE(DentroAlbero(base() / "albero", base() / "albero"));
    EXPECT_TRUE(DentroAlbero(base() / "albero" / "sotto" / "nuova", base() / "albero"));
    EXPECT_TRUE(DentroAlbero(base() / "scorciatoia" / "sotto", base() / "albero"));
    EXPECT_TRUE(DentroAlbero(base() / "altro" / ".." / "albero" / "x", base() / "albero"));
    EXPECT_FALSE(DentroAlbero(base() / "albero2", base() / "albero"));
    EXPECT_FALSE(DentroAlbero(base(), base() / "albero"));
}

} // namespace
} // namespace gasecu
