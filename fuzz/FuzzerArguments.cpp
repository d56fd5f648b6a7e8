// A libFuzzer program's command line, set before libFuzzer reads it.
// - The allocation limit the corpus tests hold every target to, unless the command line names one:
//   an input that makes a reader allocate what it announces rather than what it holds is then a
//   finding even where the memory is there.
// - Every path made absolute, and the artifacts' folder named: some targets change the working
//   folder on their first run, after which a relative corpus folder, dictionary or artifact prefix
//   would name another place and the run would end.

#include <filesystem>
#include <string>
#include <vector>

namespace {

// The flags whose value is a path (or, for artifact_prefix, the start of one).
bool takesPath(const std::string& name) {
    static const char* const names[] = {"artifact_prefix", "exact_artifact_path", "dict", "merge_control_file",
                                        "features_dir", "data_flow_trace"};
    for (const char* n : names)
        if (name == n) return true;
    return false;
}

std::string absolute(const std::string& path) {
    std::error_code ec;
    const auto resolved = std::filesystem::absolute(path, ec);
    return ec ? path : resolved.string();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // libFuzzer reads its flags from the arguments as left here; they must outlive the run.
    static std::vector<std::string> kept;
    static std::vector<char*> args;
    bool limitNamed = false, prefixNamed = false;
    kept.assign(*argv, *argv + *argc);
    for (std::size_t i = 1; i < kept.size(); ++i) {
        std::string& arg = kept[i];
        if (arg.empty()) continue;
        if (arg[0] != '-') {
            arg = absolute(arg);  // a corpus folder or an input
            continue;
        }
        const auto equals = arg.find('=');
        const std::string name = arg.substr(1, equals == std::string::npos ? std::string::npos : equals - 1);
        limitNamed |= name == "malloc_limit_mb";
        prefixNamed |= name == "artifact_prefix" || name == "exact_artifact_path";
        if (equals != std::string::npos && equals + 1 < arg.size() && takesPath(name))
            arg = arg.substr(0, equals + 1) + absolute(arg.substr(equals + 1));
    }
    if (!limitNamed) kept.insert(kept.begin() + 1, "-malloc_limit_mb=" + std::to_string(QUORVEX_FUZZ_MALLOC_LIMIT_MB));
    std::error_code ec;
    const auto here = std::filesystem::current_path(ec);
    if (!prefixNamed && !ec) kept.push_back("-artifact_prefix=" + here.string() + "/");
    args.clear();
    for (auto& arg : kept) args.push_back(arg.data());
    args.push_back(nullptr);
    *argc = int(kept.size());
    *argv = args.data();
    return 0;
}
