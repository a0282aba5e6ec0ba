// sonifex: decimal integers on standard input become an 8-bit mono PCM WAV
// file, one sample per value, modulo 256.
//
// The file is created before any input is read and written front to back,
// never sought, so a pipe or /dev/stdout works as the output.
#include <cstdio>

#include "samples.h"

namespace {

// 使い方　sonifex 出力ファイル名
const char USAGE[] =
    "\x8E\x67\x82\xA2\x95\xFB\x81\x40sonifex \x8F\x6F\x97\xCD\x83\x74\x83\x40\x83\x43\x83\x8B\x96\xBC\n";
// エラー　ファイル%sをオープンできません / エラー　ファイル%sに書き込めません
const char FILE_ERROR[] = "\x83\x47\x83\x89\x81\x5B\x81\x40\x83\x74\x83\x40\x83\x43\x83\x8B";
const char CANNOT_OPEN[] =
    "\x82\xF0\x83\x49\x81\x5B\x83\x76\x83\x93\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\n";
const char CANNOT_WRITE[] = "\x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\n";

int fail_on_file(const char* path, const char* what)
{
    std::fputs(FILE_ERROR, stderr);
    std::fputs(path, stderr);
    std::fputs(what, stderr);
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs(USAGE, stderr);
        return 1;
    }
    const char* path = argv[1];
    std::FILE* out = std::fopen(path, "wb");
    if (out == nullptr)
        return fail_on_file(path, CANNOT_OPEN);

    static unsigned char samples[MAX_SAMPLES];
    bool input_failed = false;
    int count = read_samples(samples, stdin, &input_failed);

    write_wav_header(count, out);
    std::fwrite(samples, 1, static_cast<std::size_t>(count), out);
    bool write_failed = std::ferror(out) != 0;
    if (std::fclose(out) != 0 || write_failed)
        return fail_on_file(path, CANNOT_WRITE);
    return input_failed ? 1 : 0;
}
