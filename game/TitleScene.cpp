#include "TitleScene.h"

#include <cmath>

#include "GameScene.h"
#include "HighScoreFile.h"
#include "com/brimlet/Brim.h"
#include "com/brimlet/Screen.h"
#include "com/brimlet/utils/Input.h"
#include "com/brimlet/utils/Key.h"
#include "nme/system/System.h"
#include "rt/Error.h"
#include "rt/Numbers.h"
#include "rt/Trace.h"

using com::brimlet::Brim;
using com::brimlet::graphics::Backdrop;
using com::brimlet::graphics::Text;
using com::brimlet::utils::Input;
using com::brimlet::utils::Key;

BRIM_REFLECT(TitleScene, "TitleScene") {
    // The texts and the backdrop are the graphics begin() puts on screen and update() moves: one
    // written by name would be off screen, or null.
    r.field("highScoreText", &TitleScene::highScoreText, rt::readOnly)
        .field("startText", &TitleScene::startText, rt::readOnly)
        .field("titleText", &TitleScene::titleText, rt::readOnly)
        .field("background", &TitleScene::background, rt::readOnly)
        .method("update", &TitleScene::update)
        .constructor<>();
}

namespace {

int randomColor() { return rt::toInt(std::floor(Brim::get_random() * 0xFFFFFF + 0.5)); }

// One of -4.5, -3.5, ..., 4.5.
double jitter() { return rt::toInt(Brim::get_random() * 10) - 4.5; }

}  // namespace

void TitleScene::construct() {
    const double sw = Brim::screen->width;

    titleText = rt::make<Text>(std::string("Quorvex"));
    startText = rt::make<Text>(std::string("Click to start"));
    titleText->resizable = true;
    titleText->x = sw * 0.5 - 190;
    titleText->y = 200;
    titleText->set_size(128);
    startText->resizable = true;
    startText->x = sw * 0.5 - 109;
    startText->y = 400;
    startText->set_size(32);
    addGraphic(titleText);
    addGraphic(startText);

    background = rt::make<Backdrop>(rt::Dynamic("gfx/Background.png"), true, true);
    background->set_color(randomColor());
    addGraphic(background);

    // Shown exactly as stored, number or not; a file that cannot be read counts as no file.
    std::string best = "0";
    try {
        if (highscore::exists()) best = highscore::read();
    } catch (const rt::Error& e) {
        BRIM_TRACE("The high score could not be read, showing 0: " + e.text());
    }
    highScoreText = rt::make<Text>("High Score: " + best);
    highScoreText->y = 500;
    highScoreText->set_size(32);
    highScoreText->x = sw * 0.5 - 120;
    addGraphic(highScoreText);
}

void TitleScene::update() {
    // Seven draws per step, always in this order, so a seed replays the same screen.
    background->set_color(randomColor());
    titleText->x += jitter();
    titleText->y += jitter();
    startText->x += jitter();
    startText->y += jitter();
    highScoreText->y += jitter();
    highScoreText->x += jitter();

    if (Input::mouseReleased) Brim::set_scene(rt::make<GameScene>());
    if (Input::check(Key::ESCAPE)) nme::system::System::exit(0);
}
