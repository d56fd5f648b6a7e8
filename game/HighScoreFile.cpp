/*
 * Reads, writes and conditionally replaces the high-score file. saveIfHigher holds one lock across
 * its read, comparison and write, and the smaller helpers take no lock of their own.
 */
#include "HighScoreFile.h"

#include <optional>

#include "nme/io/File.h"
#include "nme/io/FileLock.h"
#include "rt/Numbers.h"

namespace highscore {

bool exists() { return nme::io::File::exists(FILE_NAME); }

std::string read() { return nme::io::File::getContent(FILE_NAME, MAX_BYTES); }

void write(int score) { nme::io::File::saveContent(FILE_NAME, std::to_string(score)); }

Saved saveIfHigher(int score) {
    const nme::io::FileLock lock(FILE_NAME);
    if (!exists()) {
        write(score);
        return Saved::Written;
    }
    const std::optional<std::int32_t> stored = rt::parseInt(read());
    if (!stored) return Saved::NoNumber;
    // An equal score returns Kept and leaves the file alone: with 42 stored, a score of 42 gives
    // Kept and 43 gives Written.
    if (*stored >= score) return Saved::Kept;
    write(score);
    return Saved::Written;
}

void clearLeftovers() { nme::io::File::removeStaleTemporaries(FILE_NAME); }

}  // namespace highscore
