#pragma once
// The title screen: the game's name, a start prompt and the best score over a backdrop that
// changes colour every step, with every text trembling. A mouse release starts a run; Escape quits.

#include "com/brimlet/Scene.h"
#include "com/brimlet/graphics/Backdrop.h"
#include "com/brimlet/graphics/Text.h"

class TitleScene : public com::brimlet::Scene {
    BRIM_CLASS(TitleScene, com::brimlet::Scene)
public:
    TitleScene() = default;
    void construct();

    rt::Ref<com::brimlet::graphics::Text> highScoreText;
    rt::Ref<com::brimlet::graphics::Text> startText;
    rt::Ref<com::brimlet::graphics::Text> titleText;
    rt::Ref<com::brimlet::graphics::Backdrop> background;

    void update() override;
};
