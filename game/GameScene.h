#pragma once
// One run: the player's cursor, bars falling ever faster and more often, the seconds survived, a
// backdrop that changes colour every second and music restarted every 16 seconds. A bar touching
// the cursor loses the run: the best time is saved, the bars and the music stop, the loss sound
// plays and a taunt jumps about the shaking screen for one second before the title returns.

#include "Cursor.h"
#include "com/brimlet/Scene.h"
#include "com/brimlet/Sfx.h"
#include "com/brimlet/graphics/Backdrop.h"
#include "com/brimlet/graphics/Text.h"
#include "rt/Array.h"

class GameScene : public com::brimlet::Scene {
    BRIM_CLASS(GameScene, com::brimlet::Scene)
public:
    GameScene() = default;
    void construct();

    rt::Ref<com::brimlet::graphics::Text> deathText;
    rt::Ref<rt::Array> deathTextArray;
    double deathTimer = 0;
    bool playing = true;
    double backgroundTimer = 0;
    rt::Ref<com::brimlet::graphics::Backdrop> background;
    double musicTimer = 0;
    rt::Ref<com::brimlet::Sfx> music;
    double cursorX = 0;
    // Every bar spawned in this run, a reused bar once per spawn.
    rt::Ref<rt::Array> dooms;
    double scoreTime = 0;
    rt::Ref<com::brimlet::graphics::Text> scoreText;
    double addTime = 0.3;
    double addTimer = 0;
    double speed = 120;
    rt::Ref<Cursor> cursor;

    void update() override;
    void begin() override;
    // Called by the cursor in every step in which it touches a bar, also after the first loss.
    virtual void lose();

    // A colour that is re-drawn this many times at most while it stays too dark.
    static constexpr int MAX_COLOR_DRAWS = 1000;

private:
    void saveScore();
    // Set once saving has failed in this run, so the repeated loss neither retries nor repeats
    // the message.
    bool _saveFailed = false;
    // The same for a file that holds no number, which is kept as it is and re-read each time.
    bool _noNumberSaid = false;
    // What killed saves left beside the file is looked for once a run.
    bool _leftoversCleared = false;
};
