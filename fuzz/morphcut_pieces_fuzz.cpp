// Random lines as a regular file, cut in pieces of a random size on a
// random number of threads, must give exactly what one plain run gives up to
// the first line that looks like UTF-8, and name that line: every edge of a
// piece falls somewhere.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/file_in_pieces.h"
#include "morphcut/cut_pieces.h"
#include "morphcut/cut_plain.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const int in = scratch_file();
    static const int out = scratch_file();
    if (size < 2)
        return 0;
    piece_choice pieces_of = choose_pieces(&data, &size);
    // Pieces are lines: the last one too, so that no piece stands aside.
    std::string input(reinterpret_cast<const char*>(data), size);
    input += '\n';
    put_file(in, input);
    put_file(out, "");

    utf8_watch watch;
    watch_utf8(&watch, reinterpret_cast<const unsigned char*>(input.data()), static_cast<int>(input.size()));
    std::size_t stop = watch.found != 0 ? static_cast<std::size_t>(watch.found_at) : input.size();
    cutter c;
    std::string expected(static_cast<std::size_t>(cut_output_bound(static_cast<int>(stop))), '\0');
    expected.resize(static_cast<std::size_t>(cut_text_plain(&c, reinterpret_cast<const unsigned char*>(input.data()),
                                                            static_cast<int>(stop),
                                                            reinterpret_cast<unsigned char*>(&expected[0]))));

    corpus_writer writer = corpus_writer_of(out, -1, KIND_OTHER);
    cut_pieces pieces;
    pieces.writer = &writer;
    int read_error = 0;
    work_in_pieces(pieces, in, 0, static_cast<long long>(input.size()), pieces_of.threads, &read_error, pieces_of.size);
    if (read_error != 0 || pieces.written != CORPUS_WRITTEN || pieces.resume_at != -1 ||
        pieces.utf8_line != watch.found || file_bytes(out) != expected)
        std::abort();
    if (watch.found == 0 && pieces.lines != c.lines)
        std::abort();
    return 0;
}
