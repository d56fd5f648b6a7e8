#pragma once
// Shared by the programs that run a fuzz target without libFuzzer (CorpusRunner, FreshRunner).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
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

// The files named by `args` and those in the folders they name, sorted, as absolute paths: some
// targets change the working folder, so a relative path would name another file after their first
// run. False, with the reason on stderr, when one cannot be listed.
inline bool listInputs(char** args, int count, std::vector<std::filesystem::path>& inputs) {
    namespace fs = std::filesystem;
    for (int i = 0; i < count; ++i) {
        std::error_code ec;
        const fs::path given = fs::absolute(args[i], ec);
        if (!ec && fs::is_directory(given, ec)) {
            for (const auto& entry : fs::directory_iterator(given, ec))
                if (entry.is_regular_file()) inputs.push_back(entry.path());
        } else if (!ec && fs::is_regular_file(given, ec)) {
            inputs.push_back(given);
        }
        if (ec) {
            std::fprintf(stderr, "cannot read %s: %s\n", args[i], ec.message().c_str());
            return false;
        }
    }
    std::sort(inputs.begin(), inputs.end());
    return true;
}

}  // namespace fuzz
