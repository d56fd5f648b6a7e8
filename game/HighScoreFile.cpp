#include "HighScoreFile.h"

#include "nme/io/File.h"

namespace highscore {

bool exists() { return nme::io::File::exists(FILE_NAME); }

std::string read() { return nme::io::File::getContent(FILE_NAME, MAX_BYTES); }

void write(int score) { nme::io::File::saveContent(FILE_NAME, std::to_string(score)); }

void clearLeftovers() { nme::io::File::removeStaleTemporaries(FILE_NAME); }

}  // namespace highscore
