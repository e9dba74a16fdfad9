// Linked into every test executable: run by hand without the variables that
// ctest sets, a test would read no data folder and fail in ways that do not
// say why. It says which variable is missing and stops before any test runs.
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace {

const bool controllato = [] {
    for (const char* nome : {"GASECU_DATA_DIR", "GASECU_SOURCE_DIR"}) {
        const char* v = std::getenv(nome);
        if (!v || !*v) {
            std::fprintf(stderr,
                         "%s is not set. Run the tests through ctest (in the build folder: ctest -R NAME), "
                         "or set %s as ctest does (see cmake/GasecuTest.cmake).\n",
                         nome, nome);
            std::exit(2);
        }
    }
    return true;
}();

} // namespace
