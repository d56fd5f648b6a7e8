#pragma once
// Shared by the programs that run a fuzz target without libFuzzer (CorpusRunner, FreshRunner).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define QUORVEX_FUZZ_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVEX_FUZZ_ASAN 1
#endif
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fuzz {

// A file's bytes in a heap block of exactly their size, as libFuzzer gives them: a read past the
// end is caught.
struct Input {
    std::unique_ptr<std::uint8_t[]> data;
    std::size_t size = 0;
};

// False when the file cannot be read.
inline bool readInput(const char* path, Input& input) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.eof() && in.fail()) return false;
    input.data.reset(new std::uint8_t[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), input.data.get());
    input.size = bytes.size();
    return true;
}

}  // namespace fuzz
