// The SDL backend's touch path without a touch screen: finger events put on SDL's queue, as a
// touch device would, taken by the backend's own main loop under SDL's dummy drivers.

#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "nme/Lib.h"
#include "nme/backend/HeadlessBackend.h"
#include "nme/backend/SdlBackend.h"
#include "nme/core/Platform.h"
#include "nme/events/TouchEvent.h"
#include "nme/utils/Timer.h"
#include "rt/ClassInfo.h"
#include "rt/StaticState.h"

using nme::core::Platform;
using nme::events::TouchEvent;

namespace {

struct Finger {
    Uint32 type;
    SDL_TouchID device;
    SDL_FingerID finger;
    float x, y;  // on the window, 0 to 1
};

struct Expected {
    std::string type;
    int id;
    double stageX, stageY;
};

TEST(SdlTouch, FingersBecomeSmallTouchPointIdsAtStagePositions) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    rt::resetStatics();
    Platform::reset(std::make_unique<nme::backend::SdlBackend>());

    const SDL_FingerID big = (SDL_FingerID(1) << 40) + 1;
    const Finger fingers[] = {
        {SDL_FINGERDOWN, 1, big, 0.5f, 0.25f},
        {SDL_FINGERDOWN, 2, big, 0.25f, 0.5f},  // the same finger id on another device
        {SDL_FINGERMOTION, 1, big, 0.75f, 0.5f},
        {SDL_FINGERUP, 1, big, 0.75f, 0.5f},
        {SDL_FINGERDOWN, 1, 7, 0, 0},  // takes the id freed above
        {SDL_FINGERMOTION, 3, 9, 1, 1},  // down before the window opened: an id from its first motion
        {SDL_FINGERUP, 3, 9, 1, 1},
        {SDL_FINGERUP, 2, big, 0.25f, 0.5f},
        {SDL_FINGERUP, 1, 7, 0, 0},
    };
    const Expected expected[] = {
        {"touchBegin", 0, 160, 60}, {"touchBegin", 1, 80, 120}, {"touchMove", 0, 240, 120},
        {"touchEnd", 0, 240, 120},  {"touchBegin", 0, 0, 0},    {"touchMove", 2, 320, 240},
        {"touchEnd", 2, 320, 240},  {"touchEnd", 1, 80, 120},   {"touchEnd", 0, 0, 0},
    };

    std::vector<rt::Ref<TouchEvent>> got;
    rt::Ref<nme::utils::Timer> timer;
    int ticks = 0;
    nme::Lib::create(
        [&] {
            auto& stage = *Platform::get().stage();
            auto collect = rt::Function::of([&](const rt::Args& a) -> rt::Dynamic {
                got.push_back(a[0].as<TouchEvent>());
                return {};
            });
            for (const auto* type : {&TouchEvent::TOUCH_BEGIN, &TouchEvent::TOUCH_MOVE, &TouchEvent::TOUCH_END})
                stage.addEventListener(*type, collect);
            for (const auto& f : fingers) {
                SDL_Event e{};
                e.type = f.type;
                e.tfinger.touchId = f.device;
                e.tfinger.fingerId = f.finger;
                e.tfinger.x = f.x;
                e.tfinger.y = f.y;
                e.tfinger.pressure = 1;
                ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
            }
            // The events are taken before the first tick; a second is a safety margin.
            timer = rt::make<nme::utils::Timer>(5.0);
            timer->run = rt::Function::of([&](const rt::Args&) -> rt::Dynamic {
                if (got.size() >= std::size(expected) || ++ticks > 200) Platform::get().requestExit();
                return {};
            });
        },
        320, 240, 60, 0, 0, "touch");
    timer->stop();

    ASSERT_EQ(got.size(), std::size(expected));
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE("event " + std::to_string(i));
        EXPECT_EQ(got[i]->type, expected[i].type);
        EXPECT_EQ(got[i]->touchPointID, expected[i].id);
        EXPECT_EQ(got[i]->stageX, expected[i].stageX);
        EXPECT_EQ(got[i]->stageY, expected[i].stageY);
    }
    EXPECT_FALSE(Platform::get().backend().supportsTouch());  // no touch screen here

    Platform::reset(std::make_unique<nme::backend::HeadlessBackend>());
    SDL_ResetHints();
}

}  // namespace
