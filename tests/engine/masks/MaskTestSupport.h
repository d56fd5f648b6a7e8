#pragma once
// Shared set-up for the mask tests: a clean engine, a scene, and entities placed in it with a mask.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/EngineTestSupport.h"
#include "com/brimlet/Entity.h"
#include "com/brimlet/Mask.h"
#include "com/brimlet/Scene.h"
#include "com/brimlet/masks/Polygon.h"
#include "nme/geom/Point.h"
#include "rt/Array.h"
#include "rt/Error.h"
#include "rt/Trace.h"

namespace masktest {

class MaskSceneTest : public testing::Test {
protected:
    void SetUp() override {
        enginetest::resetBrim();
        scene = rt::make<com::brimlet::Scene>();
    }

    // An entity at (x, y) in the scene, holding `mask` (none: its own hitbox, `width` × `height`).
    rt::Ref<com::brimlet::Entity> place(const rt::Ref<com::brimlet::Mask>& mask, double x, double y,
                                         const std::string& type = "", int width = 0, int height = 0) {
        auto e = rt::make<com::brimlet::Entity>(x, y);
        if (mask) e->set_mask(mask);
        else e->setHitbox(width, height);
        if (!type.empty()) e->set_type(type);
        scene->add(e);
        scene->updateLists();
        return e;
    }

    rt::Ref<com::brimlet::Scene> scene;
};

// An array of platform points.
inline rt::Ref<rt::Array> points(const std::vector<std::pair<double, double>>& xy) {
    auto a = rt::make<rt::Array>();
    for (const auto& [x, y] : xy) a->push(rt::Dynamic(rt::make<nme::geom::Point>(x, y)));
    return a;
}

inline rt::Ref<rt::Array> masks(const std::vector<rt::Ref<com::brimlet::Mask>>& list) {
    auto a = rt::make<rt::Array>();
    for (const auto& m : list) a->push(rt::Dynamic(m));
    return a;
}

// The error `f` raises, or "" when it raises none.
template <class F>
std::string errorOf(F&& f) {
    try {
        f();
    } catch (const rt::Error& e) {
        return e.text();
    }
    return "";
}

// Collects trace lines as "file:line: message" while it lives.
class TraceCapture {
public:
    TraceCapture() {
        _previous = rt::setTraceFunction([this](const rt::Dynamic& v, const rt::PosInfo& pos) {
            lines.push_back(pos.fileName + ":" + std::to_string(pos.lineNumber) + ": " + v.toString());
        });
    }
    ~TraceCapture() { rt::setTraceFunction(_previous); }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;
    std::vector<std::string> lines;

private:
    rt::TraceFunction _previous;
};

}  // namespace masktest
