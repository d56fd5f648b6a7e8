#pragma once
// "highscore.txt" in the working directory: the best survival time in whole seconds, as decimal
// digits with no line end. The title screen shows its text as stored; a lost run rewrites it.

#include <cstddef>
#include <cstdint>
#include <string>

namespace highscore {

inline const std::string FILE_NAME = "highscore.txt";
// The file is outside input: only this much of it is ever read.
constexpr std::size_t MAX_BYTES = 64 * 1024;

bool exists();
// The file's text, at most MAX_BYTES of it. Raises an rt::Error when it cannot be read.
std::string read();
// Replaces the whole file; the old one stays whole if the write fails. Raises an rt::Error then.
void write(int score);
enum class Saved { Written, Kept, NoNumber };
// The end of a run: writes `score` when there is no file or it holds a lower number, and keeps a
// file that holds an equal or higher one (Kept) or no number (NoNumber). The read, the comparison
// and the replacement happen under an advisory lock on the folder, so two games saving into it at
// once keep the better score. Raises an rt::Error when the file cannot be read, locked
// or written.
Saved saveIfHigher(int score);
// Removes what writes killed before they finished left beside the file.
void clearLeftovers();

}  // namespace highscore
