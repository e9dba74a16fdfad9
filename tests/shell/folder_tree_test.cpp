// Which mounted volumes the folder trees offer as the fitter's removable media.
#include "shell/folder_tree.h"

#include <gtest/gtest.h>

namespace gasecu {
namespace {

TEST(SupportiRimovibili, SoloIDischiDelTecnicoMontatiSottoILuoghiDeiSupporti)
{
    const struct Caso {
        const char* radice;
        bool offerto;
    } casi[] = {
        {"/media/fitter/USBKEY", true},     // his own, as the desktop mounts it
        {"/run/media/fitter/CD_ROM", true}, // the same, on other systems
        {"/media/usb0", true},              // mounted straight under /media
        {"/mnt/disk", true},                // mounted by hand
        {"/media/other/THEIRS", false},     // another user's
        {"/run/media/other/THEIRS", false},
        {"/media/fitter", false},           // the folder of his media itself
        {"/media", false},
        {"/mnt", false},
        {"/mnt/sandbox/tools/v1", false},   // a program's own mount deeper down
        {"/", false},
        {"/home", false},
        {"/boot/efi", false},
        {"/media/fitter/USBKEY/", true},    // the same root, spelt with its separator
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.radice);
        const QStringList s = SupportiRimovibili({QString::fromLatin1(c.radice)}, QStringLiteral("fitter"));
        EXPECT_EQ(!s.isEmpty(), c.offerto);
    }
    // each once, in name order
    EXPECT_EQ(SupportiRimovibili({"/mnt/b", "/media/fitter/A", "/mnt/b/"}, QStringLiteral("fitter")),
              (QStringList{"/media/fitter/A", "/mnt/b"}));
}

} // namespace
} // namespace gasecu
