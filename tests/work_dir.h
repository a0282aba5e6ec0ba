// A fixture that runs each test in a fresh temporary working directory, for
// the code that reads and writes files there ("morph.txt", an input).
#ifndef TESTS_WORK_DIR_H
#define TESTS_WORK_DIR_H

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <fstream>
#include <iterator>
#include <string>

#include <fcntl.h>

// For open(2): the bytes of a file as they are, which Windows keeps only
// when asked.
#if defined(_WIN32)
constexpr int OPEN_BINARY = O_BINARY;
#else
constexpr int OPEN_BINARY = 0;
#endif

class WorkDir : public testing::Test {
protected:
    void SetUp() override
    {
        std::random_device random;
        old_dir_ = std::filesystem::current_path();
        dir_ = std::filesystem::temp_directory_path() / ("chattora-test-" + std::to_string(random()));
        ASSERT_TRUE(std::filesystem::create_directory(dir_));
        std::filesystem::current_path(dir_);
    }

    void TearDown() override
    {
        std::filesystem::current_path(old_dir_);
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
    std::filesystem::path dir_;
    std::filesystem::path old_dir_;
};

#endif
