// A libFuzzer program's allocation limit: the one the corpus tests hold every target to, unless the
// command line names one. An input that makes a reader allocate what it announces rather than what
// it holds is then a finding even where the memory is there.

#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static const char flag[] = "-malloc_limit_mb=";
    for (int i = 1; i < *argc; ++i)
        if (std::strncmp((*argv)[i], flag, sizeof flag - 1) == 0) return 0;
    // libFuzzer reads its flags from the arguments as left here; they must outlive the run.
    static std::string limit = flag + std::to_string(QUORVEX_FUZZ_MALLOC_LIMIT_MB);
    static std::vector<char*> args;
    args.assign(*argv, *argv + *argc);
    args.insert(args.begin() + 1, limit.data());
    args.push_back(nullptr);
    *argc += 1;
    *argv = args.data();
    return 0;
}
