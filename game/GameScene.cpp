#include "GameScene.h"

#include <cmath>
#include <optional>

#include "ApplicationMain.h"
#include "Doom.h"
#include "HighScoreFile.h"
#include "TitleScene.h"
#include "com/brimlet/Brim.h"
#include "com/brimlet/Screen.h"
#include "com/brimlet/utils/Input.h"
#include "com/brimlet/utils/Key.h"
#include "nme/Lib.h"
#include "nme/geom/Point.h"
#include "nme/installer/Assets.h"
#include "nme/media/Sound.h"
#include "rt/Error.h"
#include "rt/Numbers.h"
#include "rt/Trace.h"

using com::brimlet::Brim;
using com::brimlet::Sfx;
using com::brimlet::graphics::Backdrop;
using com::brimlet::graphics::Text;
using com::brimlet::utils::Input;
using com::brimlet::utils::Key;

BRIM_REFLECT(GameScene, "GameScene") {
    r.field("deathText", &GameScene::deathText)
        .field("deathTextArray", &GameScene::deathTextArray)
        .field("deathTimer", &GameScene::deathTimer)
        .field("playing", &GameScene::playing)
        .field("backgroundTimer", &GameScene::backgroundTimer)
        .field("background", &GameScene::background)
        .field("musicTimer", &GameScene::musicTimer)
        .field("music", &GameScene::music)
        .field("cursorX", &GameScene::cursorX)
        .field("dooms", &GameScene::dooms)
        .field("scoreTime", &GameScene::scoreTime)
        .field("scoreText", &GameScene::scoreText)
        .field("addTime", &GameScene::addTime)
        .field("addTimer", &GameScene::addTimer)
        .field("speed", &GameScene::speed)
        .field("cursor", &GameScene::cursor)
        .method("update", &GameScene::update)
        .method("begin", &GameScene::begin)
        .method("lose", &GameScene::lose)
        .constructor<>();
}

namespace {

// floor(v + 0.5): halves go up.
int nearest(double v) { return rt::toInt(std::floor(v + 0.5)); }

int randomColor() { return nearest(Brim::get_random() * 0xFFFFFF); }

}  // namespace

void GameScene::construct() {
    deathTimer = backgroundTimer = musicTimer = scoreTime = 0;
    playing = true;
    addTime = 0.3;
    addTimer = 0;
    speed = 120;
    // Loaded now, played from begin: a scene that never becomes current stays silent.
    music = rt::make<Sfx>(ApplicationMain::getAsset("sfx/Trance.wav"));
}

void GameScene::begin() {
    add(rt::make<Cursor>());

    // Replaced by the first update before anything is drawn.
    scoreText = rt::make<Text>(std::string("Hi"));
    scoreText->set_size(64);
    scoreText->x = 10;
    scoreText->y = 10;
    addGraphic(scoreText);

    dooms = rt::make<rt::Array>();
    music->play();

    background = rt::make<Backdrop>(rt::Dynamic("gfx/Background.png"), true, true);
    background->set_color(randomColor());
    addGraphic(background);

    deathTextArray = rt::make<rt::Array>(std::vector<rt::Dynamic>{
        "DEATH", "YOU HAVE FAILED", "THE END", "YOU LOSE", "YOU WIN", "THANKS FOR PLAYING",
        "WINNERS DON'T USE DRUGS", "MISSION FAILED", "TRY AGAIN", "GAME OVER"});
}

void GameScene::update() {
    // The cursor may lose the run in here.
    Scene::update();

    if (playing) {
        // The title takes over at the next step; this step still runs to its end.
        if (Input::check(Key::ESCAPE)) Brim::set_scene(rt::make<TitleScene>());

        backgroundTimer += Brim::elapsed;
        if (backgroundTimer >= 1) {
            backgroundTimer = 0;
            // Too dark a colour is drawn again, a bounded number of times: a generator stuck at
            // 0 must not hang the game.
            int color = randomColor();
            for (int draws = 1; color <= 50 && draws < MAX_COLOR_DRAWS; ++draws) color = randomColor();
            background->set_color(color);
        }

        musicTimer += Brim::elapsed;
        if (musicTimer >= 16) {
            musicTimer = 0;
            music->play();
        }

        addTimer += Brim::elapsed;
        if (addTimer >= addTime) {
            const double x = rt::toInt((Brim::screen->width - 100) * Brim::get_random());
            auto bar = create(Doom::staticClass());
            dooms->push(rt::callMethod(rt::Dynamic(bar), "init", {x}));
            addTimer = 0;
        }

        scoreTime += Brim::elapsed;
        // Whole seconds, truncated; the stored score rounds instead.
        if (scoreText) scoreText->set_text(rt::intToString(rt::toInt(std::floor(scoreTime))));

        speed += 1;
        if (speed >= 1000) speed = 1000;
        addTime -= 0.0003;
        if (addTime <= 0.07) addTime = 0.07;

        for (std::size_t i = 0; i < dooms->size(); ++i) {
            if (auto* bar = dynamic_cast<Doom*>(dooms->get(i).objectPointer())) bar->speed = speed;
        }
    } else {
        // Six draws per step, in this order.
        Brim::camera->x += rt::toInt(Brim::get_random() * 20) - 10;
        Brim::camera->y += rt::toInt(Brim::get_random() * 20) - 10;
        background->set_color(randomColor());
        deathTimer += Brim::elapsed;
        const int size = rt::toInt(Brim::get_random() * 256);
        const int x = rt::toInt(Brim::get_random() * Brim::screen->width);
        const int y = rt::toInt(Brim::get_random() * Brim::screen->height);
        if (deathText) {
            deathText->set_size(size);
            deathText->x = x;
            deathText->y = y;
        }
        if (deathTimer >= 1) Brim::set_scene(rt::make<TitleScene>());
    }
}

void GameScene::lose() {
    saveScore();

    if (!deathText) {
        // The one choice made with the platform's random number, not the engine's generator.
        const int i = rt::toInt(std::floor(nme::Lib::random() * 10));
        rt::Dynamic taunt;
        if (deathTextArray && i >= 0 && i < deathTextArray->get_length()) taunt = deathTextArray->get(std::size_t(i));
        deathText = rt::make<Text>(taunt.toString());
    }
    // On every call: the same text in one more entity.
    addGraphic(deathText);

    playing = false;
    if (dooms) {
        for (std::size_t i = 0; i < dooms->size(); ++i) {
            if (auto* bar = dynamic_cast<Doom*>(dooms->get(i).objectPointer())) bar->speed = 0;
        }
    }
    if (music) music->stop();
    if (auto sound = nme::installer::Assets::getSound("sfx/dead.wav")) sound->play();
}

void GameScene::saveScore() {
    if (_saveFailed) return;
    const int n = nearest(scoreTime);
    try {
        if (!_leftoversCleared) {
            _leftoversCleared = true;
            highscore::clearLeftovers();
        }
        // A file that holds no number is never replaced, and an equal score is not rewritten.
        if (highscore::saveIfHigher(n) == highscore::Saved::NoNumber && !_noNumberSaid) {
            _noNumberSaid = true;
            BRIM_TRACE("The score was not saved: \"" + highscore::FILE_NAME +
                       "\" holds no number, and such a file is kept as it is (remove it to save scores again)");
        }
    } catch (const rt::Error& e) {
        // The run ends as usual; only the save is skipped.
        _saveFailed = true;
        BRIM_TRACE("The score was not saved: " + e.text());
    }
}
