#pragma once
// The game's programs started as a user starts them: scratch folders, the environment a child
// gets, and the build installed into a prefix of its own.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace programtest {

namespace fs = std::filesystem;

// A new empty folder, removed with everything in it at the end.
class Scratch {
public:
    Scratch() {
        std::string tmpl = (fs::temp_directory_path() / "quorvex-program-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        _path = fs::canonical(tmpl);
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(_path, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    const fs::path& path() const { return _path; }

private:
    fs::path _path;
};

// The build installed into a scratch prefix, once per process. Empty, with `why` set, when the
// install fails.
inline const fs::path& installedPrefix(std::string& why) {
    static Scratch scratch;
    static std::string failure;
    static const fs::path prefix = [] {
        const fs::path p = scratch.path() / "prefix";
        const fs::path log = scratch.path() / "install.log";
        const std::string command = std::string("'") + CMAKE_COMMAND + "' --install '" + BUILD_DIR + "' --prefix '" +
                                    p.string() + "' >'" + log.string() + "' 2>&1";
        if (std::system(command.c_str()) != 0) {
            std::ifstream in(log);
            std::stringstream s;
            s << in.rdbuf();
            failure = "cmake --install failed:\n" + s.str();
            return fs::path();
        }
        return p;
    }();
    why = failure;
    return prefix;
}

}  // namespace programtest
