// File names from the command line, as the system gives them.
//
// On Windows a program's char argv holds the names in the ANSI code page,
// where a name that it cannot spell (a Japanese name on a system set to
// Western languages) turns into question marks and opens nothing. There,
// argv is made again from the wide command line: in Shift-JIS (code page
// 932) for the messages, which are Shift-JIS, and opening a name of argv
// opens its wide form, so that every name works, whatever the code page.
// Elsewhere a name is its bytes, and stays as it is.
#ifndef OS_FILE_NAMES_H
#define OS_FILE_NAMES_H

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#include <shellapi.h>
#else
#include <unistd.h>
#endif

#if defined(_WIN32)

namespace file_names_detail {

inline wchar_t** wide = nullptr;  // the wide command line
inline char** shown = nullptr;    // the same in Shift-JIS, as the program's argv was made
inline int count = 0;

constexpr UINT SHIFT_JIS = 932;

inline char* shift_jis_of(const wchar_t* name)
{
    int size = WideCharToMultiByte(SHIFT_JIS, 0, name, -1, nullptr, 0, nullptr, nullptr);
    char* text = size > 0 ? static_cast<char*>(std::malloc(static_cast<std::size_t>(size))) : nullptr;
    if (text != nullptr && WideCharToMultiByte(SHIFT_JIS, 0, name, -1, text, size, nullptr, nullptr) == 0)
        text[0] = '\0';
    return text;
}

// Whether text[0, n) is ASCII alone, and so one unit a character in both
// forms of an argument.
inline bool ascii_alone(const char* text, std::size_t n)
{
    for (std::size_t k = 0; k < n; k++) {
        if (static_cast<unsigned char>(text[k]) >= 0x80)
            return false;
    }
    return true;
}

// The wide name that a name of argv stands for, or the value of an
// argument --option=value of argv; nullptr for any other.
inline const wchar_t* wide_of(const char* name)
{
    for (int k = 0; k < count; k++) {
        if (shown[k] == name)
            return wide[k];
        const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(name);
        const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(shown[k]);
        const std::size_t before = static_cast<std::size_t>(at - start);
        if (at > start && before <= std::strlen(shown[k]) && name[-1] == '=' && ascii_alone(shown[k], before))
            return wide[k] + before;
    }
    return nullptr;
}

}  // namespace file_names_detail

#endif

// Makes *argv the command line as the system gives it (see above); where
// the wide one cannot be had, argv stays as it came.
inline void take_command_line(int* argc, char*** argv)
{
#if defined(_WIN32)
    using namespace file_names_detail;
    int n = 0;
    wchar_t** w = CommandLineToArgvW(GetCommandLineW(), &n);
    // Two arrays of the same names: the program's argv, which it may
    // reorder, and the one that ties each name to its wide form.
    std::size_t size = (static_cast<std::size_t>(n) + 1) * sizeof(char*);
    char** names = w != nullptr ? static_cast<char**>(std::calloc(1, 2 * size)) : nullptr;
    if (names == nullptr)
        return;
    char** program_argv = names + n + 1;
    for (int k = 0; k < n; k++) {
        names[k] = shift_jis_of(w[k]);
        if (names[k] == nullptr)
            return;  // no memory: the names as they came
        program_argv[k] = names[k];
    }
    wide = w;
    shown = names;
    count = n;
    *argc = n;
    *argv = program_argv;
#else
    (void)argc;
    (void)argv;
#endif
}

// On Windows the wide form of an argument of argv (or of the value of an
// --option=value), as the system gave it; nullptr elsewhere, or for text
// that is no argument.
inline const wchar_t* wide_argument(const char* argument)
{
#if defined(_WIN32)
    return file_names_detail::wide_of(argument);
#else
    (void)argument;
    return nullptr;
#endif
}

// open() of a name, binary on every host; a name of argv by its wide form.
inline int open_name(const char* name, int flags, int mode = 0)
{
#if defined(_WIN32)
    const wchar_t* w = file_names_detail::wide_of(name);
    return w != nullptr ? _wopen(w, flags | _O_BINARY, mode) : _open(name, flags | _O_BINARY, mode);
#else
    return open(name, flags, mode);
#endif
}

// open() of a name that other programs may hold open at the same time,
// every kind of them sharing it: binary on every host, a name of argv by its
// wide form. On Windows, where a program may hold a file without sharing it
// (an editor, the >> of cmd), *held_by_other says that such a hold refused
// the open; never elsewhere.
inline int open_shared(const char* name, int flags, int mode, bool* held_by_other)
{
    *held_by_other = false;
#if defined(_WIN32)
    (void)mode;
    const int how = flags & (_O_RDONLY | _O_WRONLY | _O_RDWR);
    const DWORD access = how == _O_RDONLY ? GENERIC_READ : how == _O_WRONLY ? GENERIC_WRITE : GENERIC_READ | GENERIC_WRITE;
    const DWORD create = (flags & _O_CREAT) ? OPEN_ALWAYS : OPEN_EXISTING;
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const wchar_t* w = file_names_detail::wide_of(name);
    HANDLE file = w != nullptr ? CreateFileW(w, access, share, nullptr, create, FILE_ATTRIBUTE_NORMAL, nullptr)
                               : CreateFileA(name, access, share, nullptr, create, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        *held_by_other = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
        errno = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ENOENT : EACCES;
        return -1;
    }
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), (flags & (_O_APPEND | _O_RDONLY)) | _O_BINARY);
    if (fd < 0)
        CloseHandle(file);
    return fd;
#else
    return open(name, flags, mode);
#endif
}

// fopen() of a name, in binary.
inline std::FILE* fopen_name(const char* name, bool for_writing)
{
#if defined(_WIN32)
    const wchar_t* w = file_names_detail::wide_of(name);
    if (w != nullptr)
        return _wfopen(w, for_writing ? L"wb" : L"rb");
#endif
    return std::fopen(name, for_writing ? "wb" : "rb");
}

// Whether the name is a directory: Windows opens none, where POSIX opens
// one and fails its read, and the message must be the same.
inline bool names_a_directory(const char* name)
{
#if defined(_WIN32)
    const wchar_t* w = file_names_detail::wide_of(name);
    DWORD attributes = w != nullptr ? GetFileAttributesW(w) : GetFileAttributesA(name);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
#else
    (void)name;
    return false;  // opened, and found out by the read
#endif
}

#endif
