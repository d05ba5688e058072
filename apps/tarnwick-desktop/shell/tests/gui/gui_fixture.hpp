#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "gtk_app.hpp"

namespace tarnwick::shell::testing {

// Runs the main loop until `done` holds; false when the generous deadline passed first.
bool pump_until(const std::function<bool()>& done);

// One app with the program's real configuration and web UI, driven from the test.
class ShellGuiTest : public ::testing::Test {
 protected:
  void TearDown() override;

  // Builds the app with `hooks` and the program's configuration, without starting it.
  void build();
  // Builds the app with `hooks`, starts it and waits until the page's bridge is there.
  void start_app();
  // Runs `body` as an async function in the page (or in `world`) and gives its JSON result.
  nlohmann::json run_js(const std::string& body, const char* world = nullptr);
  // Waits for the page after a reload.
  void wait_for_page();

  ShellHooks hooks;
  std::unique_ptr<App> app_holder;
  GtkShellApp* app = nullptr;
  std::vector<std::thread> threads;  // joined before the app goes
};

}  // namespace tarnwick::shell::testing
