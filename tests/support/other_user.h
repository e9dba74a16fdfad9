#pragma once
// While alive, a test run as root runs as another user (nobody), keeping the
// way back: what that user may read, write or signal is what a fitter may.
#include <gtest/gtest.h>

#include <unistd.h>

namespace gasecu::test {

constexpr uid_t AltroUtente = 65534;

struct ComeAltroUtente {
    bool fatto = false;
    ComeAltroUtente()
    {
        if (::geteuid() == 0)
            fatto = ::setresgid(AltroUtente, AltroUtente, 0) == 0 && ::setresuid(AltroUtente, AltroUtente, 0) == 0;
    }
    ComeAltroUtente(const ComeAltroUtente&) = delete;
    ComeAltroUtente& operator=(const ComeAltroUtente&) = delete;
    // false: still root (the test should skip)
    bool riuscito() const { return fatto || ::geteuid() != 0; }
    ~ComeAltroUtente()
    {
        if (fatto) {
            EXPECT_EQ(::setresuid(0, 0, 0), 0);
            EXPECT_EQ(::setresgid(0, 0, 0), 0);
        }
    }
};

} // namespace gasecu::test
