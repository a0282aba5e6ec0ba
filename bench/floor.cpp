// The floor of the benchmarks: a static program that does only the input
// and output a run of the measured program cannot do without, and nothing
// with the bytes.
//
//   floor read              reads standard input to its end
//   floor copy              the same, writing each block to standard output
//   floor wav FILE          reads standard input, then creates FILE and
//                           writes the 320044 bytes of a full WAV file
//   floor corpus FILE BYTES 20 times: opens FILE, reads its first BYTES
//                           bytes, closes it
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "os/file_io.h"

namespace {

constexpr int WAV_BYTES = 44 + 320000;
constexpr int LOADS = 20;

unsigned char block[READ_BLOCK];

long long read_all(int fd, bool copy)
{
    long long total = 0;
    for (ssize_t got; (got = read(fd, block, READ_BLOCK)) > 0;) {
        total += got;
        if (copy && write(1, block, static_cast<std::size_t>(got)) != got)
            return -1;
    }
    return total;
}

int write_wav(const char* path)
{
    static unsigned char wav[WAV_BYTES];
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0 || write(fd, wav, WAV_BYTES) != WAV_BYTES || close(fd) != 0)
        return 1;
    return 0;
}

int read_corpus(const char* path, long long bytes)
{
    for (int load = 0; load < LOADS; load++) {
        int fd = open(path, O_RDONLY);
        if (fd < 0)
            return 1;
        for (long long left = bytes; left > 0;) {
            ssize_t got = read(fd, block, left < READ_BLOCK ? static_cast<std::size_t>(left) : READ_BLOCK);
            if (got <= 0)
                break;
            left -= got;
        }
        close(fd);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "read") == 0)
        return read_all(0, false) < 0;
    if (argc == 2 && std::strcmp(argv[1], "copy") == 0)
        return read_all(0, true) < 0;
    if (argc == 3 && std::strcmp(argv[1], "wav") == 0)
        return read_all(0, false) < 0 || write_wav(argv[2]) != 0;
    if (argc == 4 && std::strcmp(argv[1], "corpus") == 0)
        return read_corpus(argv[2], std::atoll(argv[3]));
    std::fprintf(stderr, "usage: floor read | copy | wav FILE | corpus FILE BYTES\n");
    return 2;
}
