// A file for the fuzz targets of the threaded pieces: one temporary file
// for the whole run, given each input's bytes in turn, and one for what the
// pieces write.
#ifndef FUZZ_FILE_IN_PIECES_H
#define FUZZ_FILE_IN_PIECES_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "fuzz/fuzz_bytes.h"

// A temporary file's descriptor, which stays open for the process.
inline int scratch_file()
{
    std::FILE* f = std::tmpfile();
    if (f == nullptr)
        std::abort();
    return fileno(f);
}

// The file at fd holds exactly these bytes.
inline void put_file(int fd, const std::string& bytes)
{
    if (ftruncate(fd, 0) != 0 ||
        pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()) ||
        lseek(fd, 0, SEEK_SET) != 0)
        std::abort();
}

// How a fuzz input is worked in pieces: its first byte chooses the size of
// the pieces, its second the threads; the rest is the file's content.
struct piece_choice {
    int size;
    int threads;
};

inline piece_choice choose_pieces(const std::uint8_t** data, std::size_t* size)
{
    int piece = 1 + static_cast<int>(take_number(data, size, 1) % 64);
    int threads = 1 + static_cast<int>(take_number(data, size, 1) % 4);
    return {piece, threads};
}

// The whole file at fd.
inline std::string file_bytes(int fd)
{
    std::string bytes;
    char block[4096];
    for (off_t at = 0;;) {
        ssize_t got = pread(fd, block, sizeof block, at);
        if (got < 0)
            std::abort();
        if (got == 0)
            return bytes;
        bytes.append(block, static_cast<std::size_t>(got));
        at += got;
    }
}

#endif
