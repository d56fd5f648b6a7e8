/*
 * Tests the engine's Sfx over a headless app whose clock only moves when a test calls advance, so
 * play, stop, resume, loop and completion are checked at exact milliseconds. The fixture writes
 * short WAV files to a per-process temporary directory and installs an asset table that maps ids
 * to them. Tests then read Sfx's private fields and static maps by name through rt reflection, to
 * see which channel and Sound a sound holds and which per-type list it is in. Type-wide volume and
 * pan, set by static calls, are checked where they combine with each sound's own values on its
 * channel.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "TestAssetTable.h"
#include "com/brimlet/Sfx.h"
#include "nme/backend/HeadlessApp.h"
#include "nme/media/Sound.h"
#include "nme/media/SoundChannel.h"
#include "nme/media/SoundTransform.h"
#include "nme/net/URLRequest.h"
#include "rt/Array.h"
#include "rt/DynamicObject.h"
#include "rt/Reflect.h"

using com::brimlet::Sfx;
using nme::media::Sound;
namespace fs = std::filesystem;

namespace {

class SfxTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id in the name keeps test processes that run at the same time out of each
        // other's files.
        dir = fs::temp_directory_path() / ("brimlet-sfx-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // 1000 frames at 1 kHz, so every test that plays this id sees a length of exactly 1
        // second.
        second = write("second.wav", 1000);
        // The sounds the tests ask for by id; sfx/long.wav is written by the test that plays it.
        assets.emplace(std::vector<nme::installer::Assets::Entry>{
            {"sfx/second.wav", second, "sound"},
            {"sfx/long.wav", (dir / "long.wav").string(), "sound"},
        });
    }
    void TearDown() override {
        // The table that names the files goes before the files themselves.
        assets.reset();
        fs::remove_all(dir);
    }

    // A mono 16-bit WAV at 1 kHz: one frame per millisecond.
    std::string write(const std::string& name, int ms) {
        std::vector<std::uint8_t> b;
        auto u32 = [&](std::uint32_t v) {
            // WAV fields are little-endian, so the lowest byte is pushed first.
            for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
        };
        auto u16 = [&](std::uint16_t v) {
            b.push_back(std::uint8_t(v));
            b.push_back(std::uint8_t(v >> 8));
        };
        b.insert(b.end(), {'R', 'I', 'F', 'F'});
        // The RIFF size counts everything after this field: 4 bytes of "WAVE", 24 of the fmt
        // chunk, 8 of the data header and 2 bytes per frame; for 1000 ms that is 36 + 2000 = 2036.
        u32(36 + std::uint32_t(ms) * 2);
        b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
        // A 16-byte fmt chunk, then format tag 1 (PCM) and one channel.
        u32(16);
        u16(1);
        u16(1);
        // Byte rate is 1000 frames × 2 bytes = 2000, and each frame is one 2-byte 16-bit sample.
        u32(1000);
        u32(2000);
        u16(2);
        u16(16);
        b.insert(b.end(), {'d', 'a', 't', 'a'});
        u32(std::uint32_t(ms) * 2);
        // A constant, non-zero sample for every millisecond.
        for (int i = 0; i < ms; ++i) u16(1000);
        auto path = (dir / name).string();
        // The stream is a temporary, so the file is closed and flushed at the end of this
        // statement, before the path is returned.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
        return path;
    }
    rt::Ref<Sound> sound(const std::string& path) {
        // Builds a Sound straight from a file path, without going through the asset table.
        return rt::make<Sound>(rt::make<nme::net::URLRequest>(path), nullptr, false);
    }
    // Sfx's internal maps by name: an entry of one of its static maps, null when absent.
    static rt::Dynamic entry(const std::string& map, const std::string& key) {
        // When the static map is not an object, as before anything has been stored in it, the
        // lookup answers null.
        auto o = rt::getStatic(Sfx::staticClass(), map).as<rt::DynamicObject>();
        return o ? o->get(key) : rt::Dynamic();
    }
    static std::size_t listed(const std::string& type, const rt::Ref<Sfx>& s) {
        // _typePlaying maps a type name to an array of the sounds playing under it; sounds given
        // no type are under "". Counting occurrences, not just finding one, shows when the same
        // sound is listed twice.
        auto playing = entry("_typePlaying", type).as<rt::Array>();
        if (!playing) return 0;
        const rt::Args values = playing->values();
        return std::size_t(std::count(values.begin(), values.end(), rt::Dynamic(s)));
    }
    static rt::Ref<nme::media::SoundChannel> channel(const rt::Ref<Sfx>& s) {
        return rt::getField(s, "_channel").as<nme::media::SoundChannel>();
    }
    static rt::Ref<Sound> soundOf(const rt::Ref<Sfx>& s) { return rt::getField(s, "_sound").as<Sound>(); }
    static double channelVolume(const rt::Ref<Sfx>& s) { return channel(s)->get_soundTransform()->volume; }
    static double channelPan(const rt::Ref<Sfx>& s) { return channel(s)->get_soundTransform()->pan; }
    // The callback holds n by reference, so the counter must outlive every Sfx given this
    // callback; each test keeps it on its own stack.
    rt::Function counter(int& n) {
        return rt::Function::of([&n](const rt::Args&) {
            ++n;
            return rt::Dynamic();
        });
    }

    nme::backend::HeadlessApp app;  // first: it starts the process's state afresh
    fs::path dir;
    std::string second;
    std::optional<enginetest::TestAssetTable> assets;
};

TEST_F(SfxTest, PlayStopResumeAndCompletionFollowTheClock) {
    int completed = 0;
    auto s = rt::make<Sfx>("sfx/second.wav", counter(completed));
    EXPECT_DOUBLE_EQ(s->get_length(), 1);
    EXPECT_FALSE(s->get_playing());
    EXPECT_FALSE(s->stop());

    s->play();
    EXPECT_TRUE(s->get_playing());
    EXPECT_EQ(listed("", s), 1u);
    // At 400 ms into a 1-second sound the position reads 0.4 s, and stop keeps it.
    app.advance(400);
    EXPECT_DOUBLE_EQ(s->get_position(), 0.4);
    EXPECT_TRUE(s->stop());
    EXPECT_FALSE(s->get_playing());
    EXPECT_EQ(listed("", s), 0u);
    EXPECT_DOUBLE_EQ(s->get_position(), 0.4);
    app.advance(1000);
    EXPECT_EQ(completed, 0);  // a stopped sound does not complete

    s->resume();  // from 400 ms
    // After resume the stored position reads 0, yet the position below still counts from 400 ms:
    // 400 + 100 = 0.5 s.
    EXPECT_DOUBLE_EQ(rt::getField(s, "_position").asFloat(), 0);
    app.advance(100);
    EXPECT_DOUBLE_EQ(s->get_position(), 0.5);
    // 400 + 100 + 499 = 999 ms of sound: one millisecond short of the end, so completion waits for
    // the next.
    app.advance(499);
    EXPECT_EQ(completed, 0);
    app.advance(1);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(s->get_playing());
    EXPECT_DOUBLE_EQ(s->get_position(), 0);
    EXPECT_EQ(listed("", s), 0u);
}

TEST_F(SfxTest, LoopRestartsAndCallsCompleteEveryPass) {
    int completed = 0;
    auto s = rt::make<Sfx>("sfx/second.wav", counter(completed));
    // Loops at own volume 0.5 and pan -0.25; each 1000 ms pass calls complete once and starts
    // again from 0.
    s->loop(0.5, -0.25);
    EXPECT_EQ(rt::getField(s, "_looping"), rt::Dynamic(true));
    app.advance(1000);
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(s->get_playing());
    EXPECT_EQ(listed("", s), 1u);
    EXPECT_DOUBLE_EQ(s->get_position(), 0);
    EXPECT_DOUBLE_EQ(channelVolume(s), 0.5);  // the same own volume and pan again
    EXPECT_DOUBLE_EQ(channelPan(s), -0.25);
    app.advance(250);
    EXPECT_DOUBLE_EQ(s->get_position(), 0.25);
    app.advance(750);
    EXPECT_EQ(completed, 2);
    s->play();  // a plain play ends the looping
    app.advance(1000);
    EXPECT_EQ(completed, 3);
    EXPECT_FALSE(s->get_playing());
}

TEST_F(SfxTest, OwnAndTypeVolumeAndPanCombine) {
    struct Case {
        double typeVolume, typePan, volume, pan;
        double ownVolume, ownPan, channelVolume, channelPan;
    } cases[] = {
        {0.5, -0.5, 2, 5, 2, 1, 1, 0.5},
        {1, 0, -1, 0, 0, 0, 0, 0},
        {1, 0.8, 1, 0.6, 1, 0.6, 1, 1},
        {0.25, -0.8, 1, -0.6, 1, -0.6, 0.25, -1},
    };
    for (const Case& c : cases) {
        Sfx::setVolume("fx", c.typeVolume);
        Sfx::setPan("fx", c.typePan);
        auto s = rt::make<Sfx>("sfx/second.wav");
        s->set_type("fx");
        s->play(c.volume, c.pan);
        EXPECT_DOUBLE_EQ(s->get_volume(), c.ownVolume) << c.volume;
        EXPECT_DOUBLE_EQ(s->get_pan(), c.ownPan) << c.pan;
        EXPECT_DOUBLE_EQ(channelVolume(s), c.channelVolume) << c.volume;
        EXPECT_DOUBLE_EQ(channelPan(s), c.channelPan) << c.pan;
        s->stop();
    }
    // A negative type volume is kept as 0, and a type never set answers volume 1 and pan 0.
    Sfx::setVolume("x", -3);
    EXPECT_EQ(Sfx::getVolume("x"), 0);
    EXPECT_EQ(Sfx::getVolume("never"), 1);
    EXPECT_EQ(Sfx::getPan("never"), 0);
    Sfx::setPan("music", 0.2);
    // Setting only a type's pan leaves its volume at 1.
    EXPECT_EQ(Sfx::getVolume("music"), 1);
    EXPECT_EQ(rt::callStatic(Sfx::staticClass(), "getPan", {"music"}), rt::Dynamic(0.2));
}

TEST_F(SfxTest, TypeSettingsReachPlayingSoundsAtOnce) {
    auto playing = rt::make<Sfx>("sfx/second.wav"), stopped = rt::make<Sfx>("sfx/second.wav");
    playing->set_type("music");
    stopped->set_type("music");
    playing->play(0.5);
    Sfx::setVolume("music", 0.4);
    // Own volume 0.5 × type volume 0.4 = 0.2, reaching the already playing channel at once and a
    // channel started later.
    EXPECT_DOUBLE_EQ(channelVolume(playing), 0.2);
    stopped->play(0.5);
    EXPECT_DOUBLE_EQ(channelVolume(stopped), 0.2);
    Sfx::setPan("music", -0.3);
    EXPECT_DOUBLE_EQ(channelPan(playing), -0.3);
    EXPECT_DOUBLE_EQ(channelPan(stopped), -0.3);

    // Changing the type while playing moves the sound and applies the new type's settings.
    Sfx::setVolume("voice", 2);
    // Setting the type by property name goes through the same path as set_type: the sound moves
    // lists, and the voice type's volume 2 × own 0.5 gives 1, with pan 0 since voice has none set.
    rt::setProperty(playing, "type", "voice");
    EXPECT_EQ(listed("music", playing), 0u);
    EXPECT_EQ(listed("voice", playing), 1u);
    EXPECT_DOUBLE_EQ(channelVolume(playing), 1);
    EXPECT_DOUBLE_EQ(channelPan(playing), 0);
    // Setting the same type again does not list the sound a second time.
    playing->set_type("voice");
    EXPECT_EQ(listed("voice", playing), 1u);
}

TEST_F(SfxTest, PropertiesAreIgnoredWhileStoppedAndPanStoresOnlyAChange) {
    auto s = rt::make<Sfx>("sfx/second.wav");
    EXPECT_EQ(s->set_volume(0.3), 0.3);
    // While stopped, the setters answer the clamped value, -2 to 0 and 3 to 1, but store nothing.
    EXPECT_EQ(s->set_volume(-2), 0);
    EXPECT_EQ(s->set_pan(3), 1);
    EXPECT_EQ(s->get_volume(), 1);  // nothing stored
    EXPECT_EQ(s->get_pan(), 0);

    Sfx::setPan("side", 1);
    s->set_type("side");
    s->play(1, 0.5);
    // Type pan 1 + own 0.5 already ends at 1, and 1 + 0.7 ends at 1 too; with no change to the
    // channel, the own pan stays 0.5.
    EXPECT_EQ(s->set_pan(0.7), 0.7);  // the effective pan stays 1
    EXPECT_EQ(s->get_pan(), 0.5);
    EXPECT_DOUBLE_EQ(channelPan(s), 1);
    EXPECT_EQ(s->set_volume(0.25), 0.25);
    EXPECT_DOUBLE_EQ(channelVolume(s), 0.25);
    EXPECT_EQ(rt::getProperty(s, "volume"), rt::Dynamic(0.25));
}

TEST_F(SfxTest, ResumeWhilePlayingStartsASecondChannel) {
    int completed = 0;
    auto s = rt::make<Sfx>("sfx/second.wav", counter(completed));
    s->play();
    app.advance(600);
    auto first = channel(s);
    ASSERT_TRUE(first);
    s->resume();  // from the remembered position, 0
    // Resume while playing starts a new channel and lists the sound a second time rather than
    // replacing the first.
    EXPECT_NE(channel(s), first);
    EXPECT_EQ(listed("", s), 2u);
    app.advance(400);  // the first channel ends and its completion stops the second
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(s->get_playing());
    EXPECT_EQ(listed("", s), 1u);
}

TEST_F(SfxTest, SoundsAreCachedByIdAndByClassName) {
    auto a = rt::make<Sfx>("sfx/second.wav"), b = rt::make<Sfx>("sfx/second.wav");
    // Each lookup by id gives a new Sound, and the _sounds entry for the id holds the newest one.
    EXPECT_NE(soundOf(a), soundOf(b));  // the table is asked every time, and gives a new Sound
    EXPECT_EQ(entry("_sounds", "sfx/second.wav").asObject(), soundOf(b));

    // long.wav is written only now; the table resolves it when an Sfx asks for it below.
    auto longer = write("long.wav", 2500);
    auto one = sound(second), other = sound(longer);
    auto first = rt::make<Sfx>(rt::Dynamic(one)), next = rt::make<Sfx>(rt::Dynamic(other));
    // A Sound passed in is cached under its class name, so next gets the first Sound, not the
    // 2.5-second one it was built with.
    EXPECT_EQ(soundOf(next), one);  // the first Sound of the class is the one kept
    EXPECT_EQ(entry("_sounds", "nme.media.Sound").asObject(), one);
    EXPECT_DOUBLE_EQ(rt::make<Sfx>("sfx/second.wav")->get_length(), 1);
    EXPECT_DOUBLE_EQ(rt::make<Sfx>("sfx/long.wav")->get_length(), 2.5);
    auto byName = rt::createInstance(Sfx::staticClass(), {"sfx/long.wav"});
    EXPECT_EQ(rt::getProperty(byName, "length"), rt::Dynamic(2.5));
}

TEST_F(SfxTest, WithoutASoundNothingPlaysAndNothingFails) {
    try {
        // A null source throws at construction, with the message below.
        rt::make<Sfx>(rt::Dynamic());
        ADD_FAILURE() << "no error";
    } catch (const rt::Error& e) {
        EXPECT_STREQ(e.what(), "Invalid source Sound.");
    }
    auto broken = sound((dir / "missing.wav").string());  // the platform gives no channel for it
    // An unknown id, a number and a Sound whose file does not exist each make an Sfx on which
    // every call does nothing: it never plays, stop answers false, and length and position stay 0.
    auto sources = {rt::Dynamic("sfx/none.wav"), rt::Dynamic(42), rt::Dynamic(broken)};
    for (const rt::Dynamic& src : sources) {
        auto s = rt::make<Sfx>(src);
        s->play();
        s->loop();
        s->resume();
        EXPECT_FALSE(s->get_playing()) << src.toString();
        EXPECT_FALSE(s->stop());
        EXPECT_EQ(s->get_length(), 0);
        EXPECT_EQ(s->get_position(), 0);
        EXPECT_EQ(listed("", s), 0u);
        EXPECT_EQ(s->set_volume(0.5), 0.5);
    }
}

}  // namespace
