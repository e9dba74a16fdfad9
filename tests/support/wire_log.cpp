// Linked into every test executable: with GASECU_WIRE_LOG set, each test's
// name goes into the wire record before the frames it puts on the line, so
// two builds' records can be compared test by test (tests/support/wire_diff.py).
#include "platform/simulated_line.h"

#include <gtest/gtest.h>

namespace {

class TestNameInWireLog : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo& t) override
    {
        gasecu::wireLogLine(std::string("== ") + t.test_suite_name() + "." + t.name());
    }
};

const bool installed = [] {
    if (gasecu::wireLogOn())
        ::testing::UnitTest::GetInstance()->listeners().Append(new TestNameInWireLog);
    return true;
}();

} // namespace
