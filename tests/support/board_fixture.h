// A board link bound to the simulated library, with an empty world to script.
#pragma once

#include <gtest/gtest.h>

#include "board_link.h"
#include "sim_board.h"
#include "usb_library.h"

class BoardFixture : public ::testing::Test {
protected:
    void SetUp() override {
        unbindUsbLibrary();
        loadUsbLibrary();
        sim.reset();
    }
    void TearDown() override { releaseBoard(); }

    SimBoard sim;
};
