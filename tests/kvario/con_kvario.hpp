// A test fixture with Kvario's library registered in a registration file of
// the test's own folder, and the component's messages taken by a scripted port.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>

#include "../support/temp_folder.hpp"
#include "components/component.hpp"
#include "scripted_port.hpp"

class ConKvario : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("ORVEX_COMPONENTS", (t_ / "components").c_str(), 1);
        auto r = components::register_library(std::filesystem::path(std::getenv("ORVEX_BIN_DIR")) /
                                              "libKvario3.so");
        ASSERT_EQ(r.stage, components::LibraryResult::Stage::done) << r.error.description;
        components::set_message_port(&port_);
    }
    void TearDown() override {
        components::set_message_port(nullptr);
        components::set_event_pump({});
        ::unsetenv("ORVEX_COMPONENTS");
    }

    testsupport::TempFolder t_;
    testsupport::ScriptedPort port_;
};
