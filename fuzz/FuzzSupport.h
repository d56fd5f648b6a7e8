#pragma once
// Shared by the fuzz targets: a check that stops the run on a broken promise, silent traces,
// the assets' folder and a private working folder for readers that take a path. Every target
// starts each input with rt::resetStatics(): the process's start-up state, so no input leans on
// what an earlier one loaded, cached or reported, and nothing piles up over a long run.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "rt/StaticState.h"
#include "rt/Trace.h"

// A reader broke what it promises: abort, so libFuzzer saves the input and a corpus run fails.
#define FUZZ_CHECK(condition, what)                                                            \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "fuzz check failed at %s:%d: %s\n", __FILE__, __LINE__, what); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (0)

namespace fuzz {

// Readers trace every refused input; at thousands of inputs a second that is only noise.
inline void silenceTraces() {
    rt::setTraceFunction([](const rt::Dynamic&, const rt::PosInfo&) {});
}

// The generated assets: QUORVEX_ASSETS when set (as for the tests), else this build's folder.
inline std::filesystem::path assetsDir() {
    const char* dir = std::getenv("QUORVEX_ASSETS");
    return dir && *dir ? std::filesystem::path(dir) : std::filesystem::path(QUORVEX_FUZZ_ASSETS);
}

// A new folder of this process under the temporary folder, removed at exit.
class WorkDir {
public:
    WorkDir() {
        _path = std::filesystem::temp_directory_path() / ("quorvex-fuzz-" + std::to_string(::getpid()));
        std::filesystem::remove_all(_path);
        std::filesystem::create_directories(_path);
    }
    ~WorkDir() {
        std::error_code ec;
        std::filesystem::remove_all(_path, ec);
    }
    WorkDir(const WorkDir&) = delete;
    WorkDir& operator=(const WorkDir&) = delete;

    const std::filesystem::path& path() const { return _path; }

    // Writes `size` bytes as the file `name` in the folder and returns its path.
    std::string write(const std::string& name, const std::uint8_t* data, std::size_t size) const {
        const auto file = _path / name;
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
        out.close();
        FUZZ_CHECK(out, "the fuzz input could not be written to the work folder");
        return file.string();
    }

private:
    std::filesystem::path _path;
};

}  // namespace fuzz
