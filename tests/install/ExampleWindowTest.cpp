// The README's example (examples/hello), as install.consumer built it against the installed
// package, in a real window on a virtual X server of its own: it shows its scene, its box reaches
// the post and says so through the console's trace, and it ends cleanly when its window is closed.

#include "DisplayTestSupport.h"

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace displaytest;

TEST(ExampleWindow, PlaysUntilItsWindowIsClosed) {
    VirtualDisplay x;
    std::string why;
    if (!x.start(why)) GTEST_SKIP() << "Xvfb cannot start (" << why << "): no real-window test";
    Process example;
    ASSERT_TRUE(example.start({EXAMPLE}, {"DISPLAY=" + x.name(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"}, {}, 1,
                              false, why))
        << why;
    Window w = x.findViewable("Hello Brimlet");
    ASSERT_NE(w, 0u) << "no window on the screen:\n" << example.transcript();

    // The post, above the box's path.
    long post = -1;
    EXPECT_TRUE(waitFor([&] { return (post = x.pixel(w, 320, 150)) == 0x8899AA; }))
        << "at the post: " << std::hex << post << "\n" << example.transcript();
    // The console owns the trace once enabled: its lines name the class and the line.
    EXPECT_TRUE(example.waitForLine([](const std::string& l) {
        return l.rfind("Box(", 0) == 0 && l.find("): the box reached the post") != std::string::npos;
    })) << example.transcript();

    x.requestClose(w);
    EXPECT_EQ(example.waitExit(), std::optional<int>(0)) << example.transcript();
    for (const auto& line : example.lines()) EXPECT_NE(line.rfind("Error :", 0), 0u) << line;
}

}  // namespace
