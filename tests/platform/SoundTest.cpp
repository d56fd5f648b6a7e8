/*
 * Tests for loading and playing sounds on the headless app, driven by a clock the test moves
 * itself. Each test writes small PCM WAV files into a folder of its own, loads them as Sound
 * objects, plays them to get SoundChannels, then calls advance() to step time and checks
 * positions, when SOUND_COMPLETE arrives, the mixer's voice count and its recorded samples. Sound
 * keeps decoded files and failed reads in a cache keyed by path. So TearDown clears it, and some
 * tests clear it midway to make the next load read the file again. Tests that check reported
 * messages swap the trace function and restore it before asserting.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "nme/backend/HeadlessApp.h"
#include "nme/events/Event.h"
#include "nme/io/LoadFailure.h"
#include "nme/media/Sound.h"
#include "nme/media/SoundChannel.h"
#include "nme/codec/WavDecoder.h"
#include "rt/StaticState.h"
#include "rt/Trace.h"

using namespace nme;
using media::Sound;

namespace {

// Small WAV files written by the tests themselves.
class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the folder name keeps test processes running at the same time out of
        // each other's files.
        dir = std::filesystem::temp_directory_path() / ("nme-sound-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        rt::resetStatics();
    }
    void TearDown() override {
        // Files such as "s.wav" reuse their names from test to test, so a cached decode or failure
        // left here would be served to the next test in place of its own file.
        media::Sound::clearCache();
        std::filesystem::remove_all(dir);
    }

    // Builds a canonical 44-byte-header PCM file: RIFF, a 16-byte fmt chunk, then data with every
    // sample equal to `value`. For wav(8000, 1, 16, 2000), dataBytes is 4000, the RIFF size is
    // 4036 and the byte rate is 16000, so the sound lasts 250 ms. The fixed offsets it yields (fmt
    // size at 16, format tag at 20, channels at 22, rate at 24) are what the corrupt-file test
    // overwrites.
    static std::vector<std::uint8_t> wav(int rate, int channels, int bits, int frames, int value = 1000) {
        std::vector<std::uint8_t> b;
        // WAV fields are little-endian, so the low byte goes first.
        auto u32 = [&](std::uint32_t v) {
            for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
        };
        auto u16 = [&](std::uint16_t v) {
            b.push_back(std::uint8_t(v));
            b.push_back(std::uint8_t(v >> 8));
        };
        std::uint32_t dataBytes = std::uint32_t(frames * channels * bits / 8);
        b.insert(b.end(), {'R', 'I', 'F', 'F'});
        u32(36 + dataBytes);
        b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
        u32(16);
        u16(1);
        u16(std::uint16_t(channels));
        u32(std::uint32_t(rate));
        u32(std::uint32_t(rate * channels * bits / 8));
        u16(std::uint16_t(channels * bits / 8));
        u16(std::uint16_t(bits));
        b.insert(b.end(), {'d', 'a', 't', 'a'});
        u32(dataBytes);
        for (int i = 0; i < frames * channels; ++i) {
            // 8-bit WAV samples are unsigned with 128 as silence, so only the value's high byte is
            // kept and offset: 1000 / 256 is 3, giving 131.
            if (bits == 8) b.push_back(std::uint8_t(128 + value / 256));
            else u16(std::uint16_t(std::int16_t(value)));
        }
        return b;
    }

    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        auto path = (dir / name).string();
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its path is returned.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }

    rt::Ref<Sound> load(const std::string& path) {
        return rt::make<Sound>(rt::make<net::URLRequest>(path), nullptr, false);
    }

    std::filesystem::path dir;
};

}  // namespace

TEST_F(SoundTest, PositionFollowsTheClockAndCompletionComesAfterLength) {
    backend::HeadlessApp app;
    auto sound = load(write("beep.wav", wav(8000, 1, 16, 2000)));  // 250 ms
    ASSERT_DOUBLE_EQ(sound->get_length(), 250);
    // Moving the clock off zero first shows that completion is timed from play(): 3 + 250 puts it
    // at 253, not 250.
    app.advance(3);
    auto channel = sound->play();
    ASSERT_TRUE(channel);
    std::vector<double> completedAt;
    channel->addEventListener(events::Event::SOUND_COMPLETE, rt::Function::of([&](const rt::Args& a) {
        completedAt.push_back(app.now());
        EXPECT_EQ(a[0].as<events::Event>()->get_target().get(), channel.get());
        return rt::Dynamic();
    }));
    EXPECT_DOUBLE_EQ(channel->get_position(), 0);
    app.advance(100);
    EXPECT_DOUBLE_EQ(channel->get_position(), 100);
    // 100 + 149 is 249 ms played, one short of the length, so nothing may fire yet.
    app.advance(149);
    EXPECT_TRUE(completedAt.empty());
    app.advance(1);
    EXPECT_EQ(completedAt, (std::vector<double>{253}));
    EXPECT_DOUBLE_EQ(channel->get_position(), 250);
    // Once complete, the channel stays at its length and never fires again.
    app.advance(1000);
    EXPECT_EQ(completedAt.size(), 1u);
}

TEST_F(SoundTest, FormatsDecodeToTheirLength) {
    struct Case {
        int rate, channels, bits, frames;
        double lengthMs;
    } cases[] = {
        {44100, 2, 16, 44100, 1000}, {22050, 1, 8, 11025, 500}, {11025, 2, 8, 1103, 100.04535147392291},
        {48000, 1, 16, 4800, 100},
    };
    backend::HeadlessApp app;
    for (const auto& c : cases) {
        auto s = load(write("f.wav", wav(c.rate, c.channels, c.bits, c.frames)));
        // Every case writes to the same "f.wav", so without this the next load would get this
        // case's cached decode.
        media::Sound::clearCache();
        EXPECT_DOUBLE_EQ(s->get_length(), c.lengthMs) << c.rate << " " << c.bits;
        auto ch = s->play();
        ASSERT_TRUE(ch);
        bool done = false;
        ch->addEventListener(events::Event::SOUND_COMPLETE, rt::Function::of([&](const rt::Args&) {
            done = true;
            return rt::Dynamic();
        }));
        double start = app.now();
        while (!done && app.now() < start + 5000) app.advance(1);
        // Stepping 1 ms at a time, completion lands on the first whole millisecond at or past the
        // length: 101 steps for the 100.045 ms case. The 5000 ms bound stops a channel that never
        // completes from hanging the loop.
        EXPECT_EQ(app.now() - start, std::ceil(c.lengthMs)) << c.rate << " " << c.bits;
    }
}

TEST_F(SoundTest, StartTimeLoopsAndStop) {
    backend::HeadlessApp app;
    auto sound = load(write("a.wav", wav(1000, 1, 16, 1000)));  // 1 s at 1 kHz
    int completions = 0;
    auto count = rt::Function::of([&](const rt::Args&) {
        ++completions;
        return rt::Dynamic();
    });
    // 1000 frames at 1 kHz make 1000 ms, so starting at 600 leaves 400 ms before completion.
    auto late = sound->play(600);  // the last 400 ms
    late->addEventListener(events::Event::SOUND_COMPLETE, count);
    app.advance(399);
    EXPECT_EQ(completions, 0);
    app.advance(1);
    EXPECT_EQ(completions, 1);

    auto looped = sound->play(500, 2);  // 3 × 500 ms
    looped->addEventListener(events::Event::SOUND_COMPLETE, count);
    app.advance(700);
    // The position is counted on the file's own timeline: the second pass starts at 500, so 200 ms
    // into it reads 700.
    EXPECT_DOUBLE_EQ(looped->get_position(), 700);  // second pass, 200 ms in
    // 700 + 800 = 1500 ms, the three passes, so the second completion comes exactly here.
    app.advance(800);
    EXPECT_EQ(completions, 2);

    auto stopped = sound->play();
    stopped->addEventListener(events::Event::SOUND_COMPLETE, count);
    app.advance(150);
    stopped->stop();
    EXPECT_DOUBLE_EQ(stopped->get_position(), 150);
    app.advance(2000);
    EXPECT_EQ(completions, 2);  // no completion after stop
    EXPECT_DOUBLE_EQ(stopped->get_position(), 150);

    // Starting at or past the end completes at once, between events.
    auto past = sound->play(5000);
    ASSERT_TRUE(past);
    past->addEventListener(events::Event::SOUND_COMPLETE, count);
    // No time passes, yet the pending completion is still delivered by this call.
    app.advance(0);
    EXPECT_EQ(completions, 3);
}

TEST_F(SoundTest, SixtyFourOverlappingChannels) {
    backend::HeadlessApp app;
    auto path = write("dead.wav", wav(22050, 1, 16, 22050));  // 1 s
    std::vector<rt::Ref<media::SoundChannel>> channels;
    int completions = 0;
    // A new Sound every step, as the game does while the cursor touches a bar.
    for (int i = 0; i < 64; ++i) {
        auto ch = load(path)->play();
        ASSERT_TRUE(ch) << i;
        ch->addEventListener(events::Event::SOUND_COMPLETE, rt::Function::of([&](const rt::Args&) {
            ++completions;
            return rt::Dynamic();
        }));
        channels.push_back(ch);
        // Starts are 10 ms apart, so after 64 of them the first has played 640 ms and the last 10
        // ms.
        app.advance(10);
    }
    EXPECT_EQ(app.platform().mixer().activeVoices(), 64);
    EXPECT_DOUBLE_EQ(channels[0]->get_position(), 640);
    EXPECT_DOUBLE_EQ(channels[63]->get_position(), 10);
    // The last channel needs 990 more ms, so 1000 is enough for all 64 to finish and give up their
    // voices.
    app.advance(1000);
    EXPECT_EQ(completions, 64);
    EXPECT_EQ(app.platform().mixer().activeVoices(), 0);
}

TEST_F(SoundTest, DroppedChannelStillCompletes) {
    backend::HeadlessApp app;
    auto sound = load(write("s.wav", wav(1000, 1, 16, 100)));
    bool done = false;
    {
        auto ch = sound->play();
        ch->addEventListener(events::Event::SOUND_COMPLETE, rt::Function::of([&](const rt::Args&) {
            done = true;
            return rt::Dynamic();
        }));
    }
    app.advance(100);
    EXPECT_TRUE(done);
}

TEST_F(SoundTest, RemovingTheCompletionListenerInsideIt) {
    backend::HeadlessApp app;
    auto sound = load(write("s.wav", wav(1000, 1, 16, 100)));
    auto ch = sound->play();
    int calls = 0;
    rt::Function f;
    // The listener removes itself, stops the finished channel and starts a new one with no
    // listener. So over 300 ms, three times the sound's length, it must run only once.
    f = rt::Function::of([&](const rt::Args&) {
        ++calls;
        ch->removeEventListener(events::Event::SOUND_COMPLETE, f);
        ch->stop();
        ch = sound->play();  // restart, as a looping effect does
        return rt::Dynamic();
    });
    ch->addEventListener(events::Event::SOUND_COMPLETE, f);
    app.advance(300);
    EXPECT_EQ(calls, 1);
    f = nullptr;
}

// A channel that nobody holds any more is used again for a later play, as a new channel.
TEST_F(SoundTest, AChannelPlayedAgainStartsClean) {
    backend::HeadlessApp app;
    auto sound = load(write("s.wav", wav(1000, 1, 16, 100)));
    int oldCompletions = 0, newCompletions = 0;
    // Volume 0.5 and pan -1 are set so that a channel reused later would show them if they leaked
    // into the new play.
    auto ch = sound->play(0, 0, rt::make<media::SoundTransform>(0.5, -1));
    auto old = rt::Function::of([&](const rt::Args&) {
        ++oldCompletions;
        return rt::Dynamic();
    });
    ch->addEventListener(events::Event::SOUND_COMPLETE, old);
    app.advance(40);
    ch->removeEventListener(events::Event::SOUND_COMPLETE, old);
    ch->stop();
    // Asked while `ch` is still referenced, so this play must get a different channel object.
    auto held = sound->play();
    EXPECT_NE(held.get(), ch.get());  // still held: never handed out again
    EXPECT_DOUBLE_EQ(ch->get_position(), 40);
    held->stop();
    held = nullptr;
    ch = nullptr;

    // Each round runs 30 + 100 ms, more than the 100 ms sound, so each round must add exactly one
    // completion and none from the removed listener.
    for (int round = 0; round < 3; ++round) {
        auto again = sound->play();
        ASSERT_TRUE(again);
        again->addEventListener(events::Event::SOUND_COMPLETE, rt::Function::of([&](const rt::Args&) {
            ++newCompletions;
            return rt::Dynamic();
        }));
        EXPECT_DOUBLE_EQ(again->get_position(), 0);
        EXPECT_DOUBLE_EQ(again->get_soundTransform()->volume, 1);
        EXPECT_DOUBLE_EQ(again->get_soundTransform()->pan, 0);
        app.advance(30);
        EXPECT_DOUBLE_EQ(again->get_position(), 30);
        app.advance(100);
        EXPECT_EQ(newCompletions, round + 1);
    }
    EXPECT_EQ(oldCompletions, 0);
}

// The platform sends its completion event again when nobody kept it; one kept stays as it was.
TEST_F(SoundTest, EachCompletionNamesItsOwnChannel) {
    backend::HeadlessApp app;
    auto sound = load(write("s.wav", wav(1000, 1, 16, 100)));
    std::vector<rt::Ref<events::Event>> kept;
    std::vector<rt::Object*> targets;
    auto listen = [&](const rt::Ref<media::SoundChannel>& ch, bool keep) {
        ch->addEventListener(events::Event::SOUND_COMPLETE, rt::Function::of([&, keep](const rt::Args& a) {
            auto e = a[0].as<events::Event>();
            targets.push_back(e->get_target().get());
            EXPECT_EQ(e->type, events::Event::SOUND_COMPLETE);
            if (keep) kept.push_back(e);
            return rt::Dynamic();
        }));
    };
    std::vector<rt::Ref<media::SoundChannel>> channels;
    // Each channel plays 100 ms and the round advances 150, so every completion happens inside its
    // own round, before the next play.
    for (int round = 0; round < 4; ++round) {
        auto ch = sound->play();
        ASSERT_TRUE(ch);
        listen(ch, round == 1);
        channels.push_back(ch);
        app.advance(150);
    }
    ASSERT_EQ(targets.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(targets[i], channels[i].get());
    ASSERT_EQ(kept.size(), 1u);
    // Later completions must not overwrite the one event a listener kept: it still names the
    // second channel.
    EXPECT_EQ(kept[0]->get_target().get(), channels[1].get());
    EXPECT_EQ(kept[0]->type, events::Event::SOUND_COMPLETE);
}

TEST_F(SoundTest, VolumeAndPanReachTheOutputAndClip) {
    backend::HeadlessApp app;
    // Every sample is 10000, so output values can be checked directly against volume and pan.
    auto sound = load(write("v.wav", wav(44100, 1, 16, 44100, 10000)));
    auto& mixer = app.platform().mixer();
    mixer.setRecording(true);
    auto ch = sound->play(0, 0, rt::make<media::SoundTransform>(0.5, 0));
    app.advance(10);
    // Recorded output is interleaved stereo: even indices are left and odd are right, as the pan
    // check below shows. Ten ms at 44100 Hz gives over 400 frames, well past index 11.
    auto out = mixer.takeRecording();
    ASSERT_GE(out.size(), 20u);
    // Volume 0.5 at centre pan halves 10000 to 5000 on both sides, within rounding.
    EXPECT_NEAR(out[10], 5000, 2);
    EXPECT_NEAR(out[11], 5000, 2);
    ch->set_soundTransform(rt::make<media::SoundTransform>(1, 1));  // at once, full right
    app.advance(10);
    out = mixer.takeRecording();
    EXPECT_NEAR(out[10], 0, 1);
    EXPECT_NEAR(out[11], 10000, 2);
    ch->set_soundTransform(rt::make<media::SoundTransform>(5, 0));  // above 1: clipped
    app.advance(10);
    out = mixer.takeRecording();
    // 5 × 10000 overflows 16 bits and is clamped to 32767 at the output, while the transform keeps
    // the volume of 5 as given.
    EXPECT_EQ(out[10], 32767);
    EXPECT_DOUBLE_EQ(ch->get_soundTransform()->volume, 5);
    mixer.setRecording(false);
}

TEST_F(SoundTest, MissingOrCorruptFilesPlayNothing) {
    backend::HeadlessApp app;
    auto good = wav(8000, 1, 16, 800);
    // Thirty bytes end inside the fmt chunk.
    std::vector<std::uint8_t> truncatedHeader(good.begin(), good.begin() + 30);
    std::vector<std::uint8_t> hugeFmt = good;
    hugeFmt[16] = 0xFF, hugeFmt[17] = 0xFF, hugeFmt[18] = 0xFF, hugeFmt[19] = 0x7F;  // fmt chunk past the end
    std::vector<std::uint8_t> floatFormat = good;
    floatFormat[20] = 3;  // IEEE float of 16 bits: no such thing
    std::vector<std::uint8_t> zeroRate = good;
    // Bytes 24 to 27 hold the sample rate.
    zeroRate[24] = zeroRate[25] = zeroRate[26] = zeroRate[27] = 0;
    std::vector<std::uint8_t> nineChannels = good;
    // Byte 22 is the low byte of the channel count.
    nineChannels[22] = 9;
    std::vector<std::uint8_t> notWav = {'h', 'e', 'l', 'l', 'o'};
    const std::vector<std::uint8_t>* bad[] = {&truncatedHeader, &hugeFmt, &floatFormat, &zeroRate, &nineChannels, &notWav};
    int i = 0;
    for (const auto* bytes : bad) {
        auto s = load(write("bad" + std::to_string(i++) + ".wav", *bytes));
        EXPECT_DOUBLE_EQ(s->get_length(), 0) << i;
        EXPECT_FALSE(s->play()) << i;
    }
    EXPECT_FALSE(load((dir / "absent.wav").string())->play());
    // A Sound with no request has nothing to play.
    EXPECT_FALSE(rt::make<Sound>()->play());
    // A data chunk that claims more than the file holds plays what is there.
    std::vector<std::uint8_t> shortData(good.begin(), good.end() - 800);
    EXPECT_DOUBLE_EQ(load(write("short.wav", shortData))->get_length(), 50);
}

// A broken file is read and reported once, however many Sounds ask for it: the failure is kept
// like a decoded file.
TEST_F(SoundTest, ABrokenFileIsReadAndReportedOnce) {
    backend::HeadlessApp app;
    std::vector<std::string> lines;
    // The previous trace function is put back before the assertion, so a failed check cannot leave
    // lines going into `lines`.
    auto previous = rt::setTraceFunction([&](const rt::Dynamic& v, const rt::PosInfo&) { lines.push_back(v.toString()); });
    // A RIFF header whose form type is not WAVE.
    auto path = write("dead.wav", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '});
    for (int step = 0; step < 60; ++step) {
        auto s = load(path);
        EXPECT_DOUBLE_EQ(s->get_length(), 0);
        EXPECT_FALSE(s->play());
    }
    // Mended in place: still the failure, since the file is not read again...
    write("dead.wav", wav(8000, 1, 16, 800));
    EXPECT_DOUBLE_EQ(load(path)->get_length(), 0);
    rt::setTraceFunction(previous);
    EXPECT_EQ(lines, std::vector<std::string>{"Cannot load sound \"" + path + "\": not a RIFF WAVE file"});
    // ...until the cache is cleared.
    media::Sound::clearCache();
    // Read afresh, the mended file is 800 frames at 8000 Hz, which is 100 ms.
    EXPECT_DOUBLE_EQ(load(path)->get_length(), 100);
}

// A file cut off inside its samples plays what it still holds, and says once that it is short.
TEST_F(SoundTest, ASoundCutInsideItsDataPlaysWhatItHoldsAndSaysSo) {
    backend::HeadlessApp app;
    std::vector<std::string> lines;
    auto previous = rt::setTraceFunction([&](const rt::Dynamic& v, const rt::PosInfo&) { lines.push_back(v.toString()); });
    const auto whole = wav(8000, 1, 16, 800);
    // Cutting 600 of the 1600 data bytes leaves 1000, which is 500 frames at 8000 Hz, so 62.5 ms.
    const auto cutPath = write("cut.wav", std::vector<std::uint8_t>(whole.begin(), whole.end() - 600));
    const auto wholePath = write("whole.wav", whole);
    for (int step = 0; step < 3; ++step) {
        auto cut = load(cutPath);
        EXPECT_DOUBLE_EQ(cut->get_length(), 62.5);
        EXPECT_TRUE(cut->play());
        // Loading the whole file each step shows that only the cut one reports anything.
        EXPECT_DOUBLE_EQ(load(wholePath)->get_length(), 100);
    }
    rt::setTraceFunction(previous);
    EXPECT_EQ(lines, std::vector<std::string>{"The sound \"" + cutPath +
                                              "\" is cut short: its data holds 1000 of the 1600 bytes it announces"});
}

TEST_F(SoundTest, EachFileIsDecodedOnce) {
    backend::HeadlessApp app;
    auto path = write("once.wav", wav(8000, 1, 16, 800));
    auto a = load(path);
    std::filesystem::remove(path);  // a second Sound needs no file: the decoded data is shared
    auto b = load(path);
    EXPECT_DOUBLE_EQ(b->get_length(), 100);
    EXPECT_TRUE(b->play());
}

TEST_F(SoundTest, DecoderRejectsEveryTruncation) {
    // Two channels of 10 frames at 16 bits make 40 data bytes after the 44-byte header.
    auto good = wav(8000, 2, 16, 10);
    // Every length short of the full header must fail and give a reason, from an empty buffer up
    // to one byte less than the header.
    for (std::size_t n = 0; n < 44; ++n) {
        std::string error;
        EXPECT_FALSE(codec::WavDecoder::decode(good.data(), n, error)) << n;
        EXPECT_FALSE(error.empty());
    }
    std::string error;
    EXPECT_TRUE(codec::WavDecoder::decode(good.data(), good.size(), error));
}
