// Linked into every test executable: the tests' files live in throw-away
// folders, so their writes need not wait for the disk. Left on where
// GASECU_TEST_SYNCED_WRITES is set (the platform tests, which run the synced
// path under the sanitizers).
#include "platform/files.h"

#include <cstdlib>

namespace {

const bool scrittureSenzaAttesa = [] {
    if (!std::getenv("GASECU_TEST_SYNCED_WRITES"))
        gasecu::setWritesSynced(false);
    return true;
}();

} // namespace
