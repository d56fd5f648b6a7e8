// The high-score file as the game meets it: read by the title, which shows its text, and by the
// end of a run, which parses it and replaces it when the new score is higher.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "FuzzSupport.h"
#include "HighScoreFile.h"
#include "nme/text/TextField.h"
#include "nme/text/TextFormat.h"
#include "rt/Error.h"
#include "rt/Numbers.h"

using nme::text::TextField;

namespace {

double widthOf(const std::string& text) {
    auto field = rt::make<TextField>();
    field->set_defaultTextFormat(rt::make<nme::text::TextFormat>(rt::Dynamic(), 32));
    field->set_text(text);
    return field->get_textWidth();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::WorkDir dir;
    static const double reference = [] {
        fuzz::silenceTraces();
        std::filesystem::current_path(dir.path());
        return widthOf("Click to start");
    }();
    rt::resetStatics();
    dir.write(highscore::FILE_NAME, data, size);

    // The title: the text as stored, at most MAX_BYTES of it, shown next to other texts.
    FUZZ_CHECK(highscore::exists(), "a written high-score file is not there");
    std::string best;
    try {
        best = highscore::read();
    } catch (const rt::Error&) {
        FUZZ_CHECK(false, "a regular high-score file could not be read");
    }
    const std::size_t expected = size < highscore::MAX_BYTES ? size : highscore::MAX_BYTES;
    FUZZ_CHECK(best.size() == expected && best.compare(0, expected, reinterpret_cast<const char*>(data), expected) == 0,
               "the high score read is not the file's first bytes");
    const double shown = widthOf("High Score: " + best);
    FUZZ_CHECK(std::isfinite(shown) && shown >= 0, "the high score's text has no size");
    FUZZ_CHECK(widthOf("Click to start") == reference, "the stored text changed how another text measures");

    // The end of a run with a score of 500: a stored number below it is replaced, anything else kept.
    const int score = 500;
    const std::optional<std::int32_t> stored = rt::parseInt(best);
    if (stored && *stored < score) {
        highscore::write(score);
        FUZZ_CHECK(highscore::read() == "500", "the new high score did not replace the old");
    } else {
        FUZZ_CHECK(highscore::read() == best, "a kept high score changed");
    }
    return 0;
}
