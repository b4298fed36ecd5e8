// The X11 tests with no toolkit: each test program starts its own Xvfb and window manager.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "testing/x_session.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--gtest_list_tests", 18) == 0) {  // listing needs no display
      testing::InitGoogleTest(&argc, argv);
      return RUN_ALL_TESTS();
    }
  char dir[] = "/tmp/fieldlines-x11-XXXXXX";
  if (mkdtemp(dir) == nullptr) return 1;
  // The presenter's frames go through shared memory and Present.
  XSession session({.Width = 640, .Height = 360, .Extensions = {"MIT-SHM", "Present"}}, dir);
  if (!session.Ready()) {
    std::fprintf(stderr, "no X session; see %s\n", dir);
    return 1;
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
