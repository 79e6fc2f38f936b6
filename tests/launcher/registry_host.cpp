/*
 * Rebuilds the registry directory for each test, reads back what the tests left there, and starts
 * the test run. The fixture's reset wipes kDir and fills both registries through write_file, and
 * the remaining helpers then report contents, modes and directory names. Because reset deletes a
 * real system directory, main refuses to run the tests unless it is process 1.
 */
#include "registry_host.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace lt {

std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const std::string &path, const std::string &text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    ASSERT_TRUE(out.good()) << path;
}

bool exists(const std::string &path) { return fs::exists(path); }

struct stat stat_of(const std::string &path) {
    struct stat st {};
    // EXPECT, not ASSERT, because a function that returns a value cannot use ASSERT; a failed stat
    // yields the zeroed struct.
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st;
}

std::vector<std::string> dir_names() {
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(kDir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

void wait_children() {
    for (;;) {
        // Once no child is left, waitpid fails with ECHILD and ends the loop.
        pid_t pid = waitpid(-1, nullptr, 0);
        if (pid < 0 && errno != EINTR) return;
    }
}

void Registries::reset(const std::string &app, const std::string &classes) {
    fs::remove_all(kDir);
    fs::create_directories(kDir);
    write_file(kApp, app);
    write_file(kClass, classes);
}

}  // namespace lt

int main(int argc, char **argv) {
    // Inside a test host this program is the first process of its own PID
    // namespace; anywhere else it would rewrite the machine's registries.
    if (getpid() != 1) {
        std::fprintf(stderr,
                     "%s: changes /usr/zanth/etc; run it through "
                     "tests/hosts/testhost\n",
                     argv[0]);
        return 2;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
