// Two games saving into one folder at once: each reads the best score, compares and replaces it.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "HighScoreFile.h"
#include "rt/Error.h"
#include "rt/Numbers.h"

TEST(HighScoreFile, TwoGamesSavingAtOnceLoseNoBestScore) {
    const auto folder = std::filesystem::temp_directory_path() / ("quorvex-race-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(std::filesystem::create_directories(folder));
    constexpr int kSaves = 400;

    // Each game saves ever higher scores, the two interleaved (one odd, one even); once a save
    // returns, the file never holds less than what it saved.
    auto game = [&](int parity) {
        if (::chdir(folder.c_str()) != 0) ::_exit(100);
        int lost = 0;
        for (int i = 1; i <= kSaves; ++i) {
            const int score = 2 * i + parity;
            try {
                highscore::saveIfHigher(score);
                const std::optional<std::int32_t> now = rt::parseInt(highscore::read());
                lost += !now || *now < score;
            } catch (const rt::Error&) {
                ::_exit(101);
            }
        }
        ::_exit(lost > 99 ? 99 : lost);
    };
    pid_t games[2];
    for (int parity = 0; parity < 2; ++parity) {
        games[parity] = ::fork();
        ASSERT_GE(games[parity], 0);
        if (games[parity] == 0) game(parity);
    }
    for (pid_t pid : games) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "saves whose score was overwritten by a lower one (101: an error)";
    }
    std::string best;
    {
        const auto cwd = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        best = highscore::read();
        std::filesystem::current_path(cwd);
    }
    EXPECT_EQ(best, std::to_string(2 * kSaves + 1));
    // Nothing but the file is left in the folder.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++entries;
    EXPECT_EQ(entries, 1);
    std::filesystem::remove_all(folder);
}
