// Precompiled once for every test of a build with GASECU_PCH: the common
// headers and gtest with gmock, which every test source includes.
#pragma once
#include "qt.h"
#include <gmock/gmock.h>
#include <gtest/gtest.h>
