#pragma once
// A fixture for tweens run by a tweener of their own, in fixed-step mode, so one step is one unit of
// the tweens' time.

#include <gtest/gtest.h>

#include "../../EngineTestSupport.h"
#include "com/brimlet/Brim.h"
#include "com/brimlet/Tweener.h"

namespace tweentest {

class OwnedTweenTest : public testing::Test {
protected:
    void SetUp() override {
        enginetest::resetBrim();
        com::brimlet::Brim::fixed = true;
    }
    void TearDown() override { enginetest::resetBrim(); }
    // `n` steps of the owner.
    void steps(int n) {
        for (int i = 0; i < n; ++i) owner->updateTweens();
    }
    rt::Ref<com::brimlet::Tweener> owner = rt::make<com::brimlet::Tweener>();
};

}  // namespace tweentest
