// For the tests on Windows: holds a file open without sharing it, as an
// editor or the >> of cmd may, until a line comes on standard input (or
// its end). Creates the file if need be, and says "held" once it holds it.
#include <cstdio>

#include <windows.h>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    HANDLE file = CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    std::puts("held");
    std::fflush(stdout);
    std::getchar();
    CloseHandle(file);
    return 0;
}
