/*
 * Tests io::File and utils::ByteArray against the real file system. The FileTest fixture gives
 * each test a fresh folder under the system temp directory, named by process id and removed with
 * its contents afterwards, and entries counts what is left in it so that leftover temporary files
 * show up. Saves are checked to replace the whole content, to keep the old file when a write
 * fails, and to replace a symlink instead of writing through it. removeStaleTemporaries must
 * delete only the leftovers of dead or hours-old saves. Reads are checked for bounded sizes,
 * errors that name the file, refusing named pipes without blocking, and UTF-8 decoding with
 * replacement characters.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>

#include "nme/io/File.h"
#include "nme/utils/ByteArray.h"

using namespace nme;

namespace {
class FileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The pid in the name keeps test processes running at the same time from sharing a folder.
        dir = std::filesystem::temp_directory_path() / ("nme-file-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string path(const std::string& name) const { return (dir / name).string(); }
    std::filesystem::path dir;
};

int entries(const std::filesystem::path& dir) {
    int n = 0;
    // Counts every entry, files and folders alike, without descending into subfolders.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
    return n;
}
}  // namespace

TEST_F(FileTest, WriteReadExists) {
    auto p = path("highscore.txt");
    EXPECT_FALSE(io::File::exists(p));
    io::File::saveContent(p, "1234");
    EXPECT_TRUE(io::File::exists(p));
    EXPECT_EQ(io::File::getContent(p), "1234");
    io::File::saveContent(p, "7");  // replaces the whole content
    EXPECT_EQ(io::File::getContent(p), "7");
    // Binary content: the length 4 is given explicitly so the embedded NUL is kept, and both the
    // NUL and the high byte must come back intact.
    std::string binary("a\0b\xff", 4);
    io::File::saveContent(p, binary);
    EXPECT_EQ(io::File::getContent(p), binary);
    EXPECT_EQ(entries(dir), 1);  // no temporary file left behind
    // An empty path counts as not existing.
    EXPECT_FALSE(io::File::exists(""));
    io::File::saveContent(p, std::string(100000, '5'));
    // The second argument caps how many bytes are read.
    EXPECT_EQ(io::File::getContent(p, 65536).size(), 65536u);  // a bounded read
    EXPECT_EQ(io::File::getContent(p, 3), "555");
}

// What saves killed mid-write leave beside a file, in a folder other than the working one.
TEST_F(FileTest, RemoveStaleTemporariesTakesOnlyDeadSavesOfThatFile) {
    // A child process that exits at once and is reaped gives a pid with no running process, used
    // to name a dead writer's leftovers.
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    const std::string dead = std::to_string(gone), alive = std::to_string(::getpid());
    io::File::saveContent(path("score.txt"), "12");
    std::ofstream(path("target.txt")) << "keep";

    // Regular is a plain file, HoursOld a plain file with its times set two hours back, Link a
    // symlink to target.txt and Folder a directory.
    enum Kind { Regular, HoursOld, Link, Folder };
    // Names follow the form file.tmp-pid-counter. A name is removed only if it has the exact file
    // prefix, a nonzero pid, and a decimal counter that fits in 32 bits: 4294967295 is removed and
    // 4294967296 is not. Links and folders are kept even when the name matches.
    const struct {
        std::string name;
        Kind kind;
        bool removed;
    } cases[] = {
        {"score.txt.tmp-" + dead + "-0", Regular, true},
        {"score.txt.tmp-" + dead + "-4294967295", Regular, true},
        {"score.txt.tmp-" + alive + "-0", Regular, false},  // its writer may be at it
        {"score.txt.tmp-" + alive + "-1", HoursOld, true},  // no save takes that long
        {"score.txt.tmp-" + dead + "-1", Link, false},
        {"score.txt.tmp-" + dead + "-2", Folder, false},
        {"score.txt.tmp-" + dead + "-4294967296", Regular, false},
        {"score.txt.tmp-" + dead, Regular, false},
        {"score.txt.tmp-0-0", Regular, false},
        {"score.txt.tmp-" + dead + "-0x", Regular, false},
        {"other.txt.tmp-" + dead + "-0", Regular, false},
        {"xscore.txt.tmp-" + dead + "-0", Regular, false},
    };
    for (const auto& c : cases) {
        const std::string p = path(c.name);
        if (c.kind == Link) {
            // The symlink points at target.txt, so deleting or writing through the target would
            // show in that file's content.
            ASSERT_EQ(::symlink(path("target.txt").c_str(), p.c_str()), 0) << c.name;
        } else if (c.kind == Folder) {
            ASSERT_TRUE(std::filesystem::create_directory(p)) << c.name;
        } else {
            std::ofstream(p) << "1";
        }
        if (c.kind == HoursOld) {
            // Moving both the access and the modification time back by 7200 seconds makes the file
            // two hours old.
            const struct timespec times[2] = {{::time(nullptr) - 7200, 0}, {::time(nullptr) - 7200, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
        }
    }

    io::File::removeStaleTemporaries(path("score.txt"));
    for (const auto& c : cases) {
        struct stat st {};
        // lstat does not follow links, so it tests the entry itself: a symlink counts as present
        // even though only its target is a regular file.
        EXPECT_EQ(::lstat(path(c.name).c_str(), &st) != 0, c.removed) << c.name;
    }
    // The saved file itself and the link's target are left as they were.
    EXPECT_EQ(io::File::getContent(path("score.txt")), "12");
    EXPECT_EQ(io::File::getContent(path("target.txt")), "keep");
    // A missing folder or a name without a file part is nothing to clear, not an error.
    EXPECT_NO_THROW(io::File::removeStaleTemporaries(path("missing/score.txt")));
    EXPECT_NO_THROW(io::File::removeStaleTemporaries(path("")));
    EXPECT_NO_THROW(io::File::removeStaleTemporaries(""));
}

TEST_F(FileTest, ReadErrorsNameTheFile) {
    try {
        io::File::getContent(path("missing.txt"));
        FAIL();
    } catch (const rt::Error& e) {
        // The message carries the path, so the file name appears in it.
        EXPECT_NE(e.text().find("missing.txt"), std::string::npos);
    }
    // A directory path also throws instead of returning empty content.
    EXPECT_THROW(io::File::getContent(dir.string()), rt::Error);  // a folder
}

TEST_F(FileTest, OldFileSurvivesAFailedWrite) {
    auto p = path("highscore.txt");
    io::File::saveContent(p, "4242");
    // A disk that fills up during the write: writes past 16 bytes fail.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // SIGXFSZ would otherwise end the process once the limit is exceeded; ignoring it turns the
    // oversized write into an error the save can report.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Writes beyond 16 bytes now fail, so the 1000-byte save cannot complete.
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool threw = false;
    try {
        io::File::saveContent(p, std::string(1000, '9'));
    } catch (const rt::Error&) {
        threw = true;
    }
    // The limit and the handler are restored before any check, so later reads and test output are
    // not cut off.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(threw);
    EXPECT_EQ(io::File::getContent(p), "4242");
    EXPECT_EQ(entries(dir), 1);  // the partial temporary file is gone
}

TEST_F(FileTest, WriteIntoAMissingFolderFailsCleanly) {
    // Missing parent folders are not created for the caller.
    EXPECT_THROW(io::File::saveContent(path("no/such/dir/file.txt"), "1"), rt::Error);
}

TEST_F(FileTest, SymlinkIsReplacedNotWrittenThrough) {
    auto target = path("elsewhere.txt");
    io::File::saveContent(target, "keep");
    auto link = path("highscore.txt");
    std::filesystem::create_symlink(target, link);
    // Saving through the link path replaces the link with a regular file and leaves its former
    // target unchanged.
    io::File::saveContent(link, "99");
    EXPECT_EQ(io::File::getContent(target), "keep");
    EXPECT_EQ(io::File::getContent(link), "99");
    EXPECT_FALSE(std::filesystem::is_symlink(link));
}

TEST_F(FileTest, ByteArrayReadsAFile) {
    auto p = path("text.txt");
    // Six bytes in all: three ASCII bytes, one two-byte sequence and the exclamation mark.
    io::File::saveContent(p, "Hi \xC3\xA9!");
    auto bytes = utils::ByteArray::readFile(p);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->get_length(), 6);
    EXPECT_EQ(bytes->readUTFBytes(bytes->get_length()), "Hi \xC3\xA9!");
    // Reading the whole length leaves the position at the end.
    EXPECT_EQ(bytes->get_bytesAvailable(), 0);
    // A missing file gives null instead of throwing.
    EXPECT_FALSE(utils::ByteArray::readFile(path("absent")));
}

// Runs `read` on another thread; when it still waits after a long while, a writer that closes at
// once lets it go, and the answer is null.
template <class F>
auto unlessItWaits(const std::string& pipe, F read) -> std::optional<decltype(read())> {
    // The read runs on its own thread, so a blocked open cannot stall the test.
    auto reading = std::async(std::launch::async, read);
    if (reading.wait_for(std::chrono::seconds(10)) == std::future_status::ready) return reading.get();
    // A non-blocking open for writing succeeds only while a reader has the pipe open, and it
    // releases that blocked reader; closing at once gives the reader end of file.
    int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
    // Waits for the released read to finish before returning.
    reading.wait();
    return std::nullopt;
}

// A named pipe where a file should be is refused at once: opening it to read would wait for a
// writer that never comes.
TEST_F(FileTest, ANamedPipeIsRefusedWithoutWaiting) {
    auto p = path("highscore.txt");
    ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
    // exists reports true for an entry that is not a regular file.
    EXPECT_TRUE(io::File::exists(p));
    auto error = unlessItWaits(p, [&] {
        try {
            io::File::getContent(p, 64 * 1024);
            return std::string("read");
        } catch (const rt::Error& e) {
            return e.text();
        }
    });
    ASSERT_TRUE(error) << "the read waited for a writer";
    // The error text is this exact message with the path in quotes.
    EXPECT_EQ(*error, "Cannot read \"" + p + "\": not a regular file");
    auto bytes = unlessItWaits(p, [&] { return utils::ByteArray::readFile(p); });
    ASSERT_TRUE(bytes) << "the read waited for a writer";
    // readFile finished without waiting and returned null for the pipe.
    EXPECT_FALSE(*bytes);
}

TEST(ByteArray, InvalidUtf8BecomesReplacementCharacters) {
    // A truncated sequence becomes a single R, while overlong, surrogate and out-of-range
    // sequences become one R per byte, as the counts below show.
    const std::string R = "\xEF\xBF\xBD";
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain", "plain"},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},  // 2, 3 and 4 bytes
        {"a\xFF" "b", "a" + R + "b"},
        {"\x80", R},                                // a lone continuation byte
        {"\xC3", R},                                // cut at the end
        {"\xE2\x82" "A", R + "A"},                  // cut before an ASCII byte, which is kept
        {"\xC0\xAF", R + R},                        // overlong
        {"\xED\xA0\x80", R + R + R},                // a surrogate
        {"\xF4\x90\x80\x80", R + R + R + R},        // beyond U+10FFFF
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) {
        auto b = rt::make<utils::ByteArray>(std::vector<std::uint8_t>(c.in.begin(), c.in.end()));
        // The input is streamed on failure to identify the case.
        EXPECT_EQ(b->readUTFBytes(b->get_length()), c.out) << c.in;
    }
}

TEST(ByteArray, ReadsStopAtTheEnd) {
    auto b = rt::make<utils::ByteArray>(std::vector<std::uint8_t>{'a', 'b', 'c'});
    EXPECT_EQ(b->readUTFBytes(2), "ab");
    // A count past the end returns only what remains.
    EXPECT_EQ(b->readUTFBytes(10), "c");
    EXPECT_EQ(b->readUTFBytes(1), "");
    // Reading a byte at the end returns 0 instead of throwing.
    EXPECT_EQ(b->readUnsignedByte(), 0);
    b->set_position(0);
    EXPECT_EQ(b->readUnsignedByte(), 'a');
    // A negative count reads nothing.
    EXPECT_EQ(b->readUTFBytes(-5), "");
}
