#include "tarnwick/desktop/app_main.hpp"

// TARNWICK_DESKTOP_AUTOMATION is 1 only in the test executable that WebKitWebDriver drives.
int main() {
  return tarnwick::desktop::app_main(
      tarnwick::shell::ShellOptions{.automation = TARNWICK_DESKTOP_AUTOMATION != 0});
}
