// A fixture that runs each test in a fresh temporary working directory, for
// the code that reads and writes "morph.txt" there.
#ifndef TESTS_WORK_DIR_H
#define TESTS_WORK_DIR_H

#include <gtest/gtest.h>
#include <stdlib.h>  // mkdtemp
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class WorkDir : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/chattora-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        ASSERT_NE(getcwd(old_dir_, sizeof old_dir_), nullptr);
        ASSERT_EQ(chdir(dir_.c_str()), 0);
    }

    void TearDown() override
    {
        ASSERT_EQ(chdir(old_dir_), 0);
        std::filesystem::remove_all(dir_);
    }

    static void write_file(const std::string& name, const std::string& content)
    {
        std::ofstream(name, std::ios::binary) << content;
    }

    static std::string read_file(const std::string& name)
    {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string dir_;
    char old_dir_[4096];
};

#endif
