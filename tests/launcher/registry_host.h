// Helpers for tests that work on the real registries in /usr/zanth/etc,
// which only exists, fresh, inside a test host.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace lt {

inline const std::string kDir = "/usr/zanth/etc";
inline const std::string kApp = "/usr/zanth/etc/appreg.db";
inline const std::string kClass = "/usr/zanth/etc/classreg.db";

std::string read_file(const std::string &path);
void write_file(const std::string &path, const std::string &text);
bool exists(const std::string &path);
struct stat stat_of(const std::string &path);
// Names in /usr/zanth/etc, sorted.
std::vector<std::string> dir_names();
// Reaps every child of this process.
void wait_children();

// A fresh /usr/zanth/etc holding the two registries with the given text.
class Registries : public ::testing::Test {
protected:
    void SetUp() override { reset("", ""); }
    static void reset(const std::string &app, const std::string &classes);
};

}  // namespace lt
