// runsift: keep only the kanji and katakana runs of Shift-JIS text.
//
// Reads standard input up to its end or its first 0xFF byte, and writes each
// run of kanji or of katakana (the long-vowel mark counts as katakana), with
// a line end where a run gives way to another class. Everything else is
// dropped. Input is read a buffer at a time, so any size works in fixed
// memory; an input that fits one buffer is read whole before output starts.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "command_line.h"
#include "sift.h"
#include "std_streams.h"

namespace {

// エラー　標準入力を読み込めません
const char READ_ERROR[] =
    "\x83\x47\x83\x89\x81\x5B\x81\x40\x95\x57\x8F\x80\x93\xFC\x97\xCD\x82\xF0"
    "\x93\xC7\x82\xDD\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\n";
// エラー　標準出力に書き込めません
const char WRITE_ERROR[] =
    "\x83\x47\x83\x89\x81\x5B\x81\x40\x95\x57\x8F\x80\x8F\x6F\x97\xCD\x82\xC9"
    "\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\n";

// 使い方　runsift < 入力 > 出力
// シフトJISのテキストから漢字とカタカナの連なりだけを取り出し、連なりごとに改行して書きます。
const char HELP[] =
    "\x8E\x67\x82\xA2\x95\xFB\x81\x40runsift < \x93\xFC\x97\xCD > \x8F\x6F\x97\xCD\n"
    "\x83\x56\x83\x74\x83\x67JIS\x82\xCC\x83\x65\x83\x4C\x83\x58\x83\x67\x82\xA9\x82\xE7\x8A\xBF\x8E\x9A\x82\xC6"
    "\x83\x4A\x83\x5E\x83\x4A\x83\x69\x82\xCC\x98\x41\x82\xC8\x82\xE8\x82\xBE\x82\xAF\x82\xF0\x8E\xE6\x82\xE8\x8F\x6F"
    "\x82\xB5\x81\x41\x98\x41\x82\xC8\x82\xE8\x82\xB2\x82\xC6\x82\xC9\x89\xFC\x8D\x73\x82\xB5\x82\xC4\x8F\x91\x82\xAB"
    "\x82\xDC\x82\xB7\x81\x42\n";

// Input is sifted a slice at a time so that one slice's output always fits
// the output buffer.
constexpr int SIFT_SLICE = RUN_BUFFER_SIZE / 2;
static_assert(sift_output_bound(SIFT_SLICE) <= RUN_BUFFER_SIZE, "a slice's output must fit");

[[noreturn]] void fail(const char* message)
{
    std::fwrite(message, 1, std::strlen(message), stderr);
    std::exit(1);
}

// Fill `buffer` with up to RUN_BUFFER_SIZE bytes of standard input. Returns
// the number of data bytes; sets *ended when the input is over: at its end,
// or at a 0xFF byte, which ends it just as well.
int read_block(unsigned char* buffer, bool* ended)
{
    int count = static_cast<int>(std::fread(buffer, 1, RUN_BUFFER_SIZE, stdin));
    if (std::ferror(stdin))
        fail(READ_ERROR);
    *ended = count < RUN_BUFFER_SIZE;
    const void* marker = std::memchr(buffer, END_MARKER, static_cast<std::size_t>(count));
    if (marker != nullptr) {
        count = static_cast<int>(static_cast<const unsigned char*>(marker) - buffer);
        *ended = true;
    }
    return count;
}

void write_out(const unsigned char* bytes, int count)
{
    if (std::fwrite(bytes, 1, static_cast<std::size_t>(count), stdout) != static_cast<std::size_t>(count))
        fail(WRITE_ERROR);
}

void sift_and_write(run_state* state, const unsigned char* in, int count, unsigned char* out)
{
    for (int done = 0; done < count; done += SIFT_SLICE) {
        int slice = count - done < SIFT_SLICE ? count - done : SIFT_SLICE;
        write_out(out, sift_runs(state, in + done, slice, out));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    prepare_std_streams();
    int answered = answer_help_or_version(argc, argv, "runsift", HELP, sift_way_name(chosen_sift_way()));
    if (answered >= 0)
        return answered;
    binary_stdin();

    static unsigned char input[RUN_BUFFER_SIZE];
    static unsigned char output[RUN_BUFFER_SIZE];
    run_state state = RUN_STATE_START;

    bool ended = false;
    while (!ended) {
        int count = read_block(input, &ended);
        sift_and_write(&state, input, count, output);
    }
    write_out(output, finish_runs(&state, output));

    if (std::fflush(stdout) != 0 || std::ferror(stdout) || std::fclose(stdout) != 0)
        fail(WRITE_ERROR);
    return 0;
}
