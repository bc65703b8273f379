// A fresh directory per test with drive C: mapped onto it (and D: onto a
// second one), the current directory inside C:, and helpers to put files
// there and read them back directly.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "files/data_files.h"
#include "files/file_error.h"
#include "files/path_mapping.h"
#include "values/text.h"

namespace kesto::testing {

// Gives each test two empty drives under one temporary directory and undoes it afterwards. SetUp
// makes the directories, remembers the old working directory, moves into C: and only then maps the
// drives; TearDown goes back before deleting. Since the working directory and drive table belong
// to the process, tests using this cannot run in parallel threads.
class FilesTest : public ::testing::Test {
protected:
    std::string root;    // drive C:
    std::string second;  // drive D:

    void SetUp() override {
        char pattern[] = "/tmp/kesto-files-XXXXXX";
        // mkdtemp writes the chosen name over the X's, so the pattern must be a writable array.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        char real[PATH_MAX];
        // getcwd returns a path without symbolic links; resolving the base the same way lets the
        // two be compared as text.
        ASSERT_NE(::realpath(pattern, real), nullptr);
        base_ = real;
        root = base_ + "/c";
        second = base_ + "/d";
        ::mkdir(root.c_str(), 0777);
        ::mkdir(second.c_str(), 0777);
        char cwd[PATH_MAX];
        ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
        savedCwd_ = cwd;
        ASSERT_EQ(::chdir(root.c_str()), 0);
        files::configureDrives("C=" + root + ";D=" + second);
        files::resetDataFilesForTests();
    }

    void TearDown() override {
        // Data file state is reset before the directory it may refer to is removed.
        files::resetDataFilesForTests();
        ASSERT_EQ(::chdir(savedCwd_.c_str()), 0);
        // Tests may take write permission away; a directory without it would keep rm from removing
        // its entries.
        const std::string command = "chmod -R u+w '" + base_ + "' && rm -rf '" + base_ + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    std::string at(const std::string& relative) const { return root + "/" + relative; }

    void put(const std::string& relative, const std::string& bytes) const {
        std::ofstream out(at(relative), std::ios::binary);
        out << bytes;
    }

    std::string contents(const std::string& relative) const {
        // A missing file also reads as "", so use exists to tell it from an empty one.
        std::ifstream in(at(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    bool exists(const std::string& relative) const {
        struct stat st;
        // lstat does not follow links, so a dangling link still counts as existing.
        return ::lstat(at(relative).c_str(), &st) == 0;
    }

    static values::Text text(const std::string& s) { return values::Text::fromChars(s.data(), int32_t(s.size())); }
    static std::string str(const values::Text& t) { return std::string(t.chars(), size_t(t.length())); }

private:
    std::string base_;
    std::string savedCwd_;
};

}  // namespace kesto::testing
