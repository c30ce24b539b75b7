#pragma once

#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace qm::test {

// Base fixture for tests that keep files: a fresh temporary folder for the test's length, handed
// to the classes under test as their data directory.
class DataDirTest : public ::testing::Test {
protected:
    const TempDir& dir() const { return m_dir; }

private:
    TempDir m_dir;
};

} // namespace qm::test
