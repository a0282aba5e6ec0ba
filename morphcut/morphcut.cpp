// morphcut: Shift-JIS text in, chattora's corpus format out.
//
// Each input line is one text, cut into morphemes by chattora's own
// splitter, so that every line written is what chattora would have stored
// had it said that text. A line longer than chattora's text buffer goes
// through in pieces that never cut a character, and comes out as the whole
// line would. Every line that gives a morpheme ends with a line end, so
// that no text is glued onto the next.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "chattora.h"
#include "command_line.h"
#include "std_streams.h"

namespace {

// 使い方　morphcut < テキスト >> morph.txt
// シフトJISのテキストを1行ずつchattoraの形態素に切り、morph.txtの形式で標準出力に書きます。
const char HELP[] =
    "\x8E\x67\x82\xA2\x95\xFB\x81\x40morphcut < \x83\x65\x83\x4C\x83\x58\x83\x67 >> morph.txt\n"
    "\x83\x56\x83\x74\x83\x67JIS\x82\xCC\x83\x65\x83\x4C\x83\x58\x83\x67\x82\xF0" "1\x8D\x73\x82\xB8\x82\xC2"
    "chattora\x82\xCC\x8C\x60\x91\xD4\x91\x66\x82\xC9\x90\xD8\x82\xE8\x81\x41morph.txt\x82\xCC\x8C\x60\x8E\xAE"
    "\x82\xC5\x95\x57\x8F\x80\x8F\x6F\x97\xCD\x82\xC9\x8F\x91\x82\xAB\x82\xDC\x82\xB7\x81\x42\n";
// エラー　標準入力を読み込めません
const char READ_ERROR[] =
    "\x83\x47\x83\x89\x81\x5B\x81\x40\x95\x57\x8F\x80\x93\xFC\x97\xCD\x82\xF0\x93\xC7\x82\xDD\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\n";
// エラー　標準出力に書き込めません
const char WRITE_ERROR[] =
    "\x83\x47\x83\x89\x81\x5B\x81\x40\x95\x57\x8F\x80\x8F\x6F\x97\xCD\x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\n";

constexpr int READ_BLOCK = 65536;
constexpr int PIECE_MAX = TEXT_SIZE - 1;  // a piece of a line is one text of chattora's

// A line on its way through: its current piece, and what the pieces before
// it left, so that a morpheme that runs across a piece boundary is cut as
// in the whole line.
struct line_state {
    unsigned char piece[PIECE_MAX + 1];  // and the zero that a lone lead byte at the line's end pairs with
    int length;
    bool open;                 // earlier bytes of the line have been taken
    bool in_pair;              // the piece ends in a lead byte whose second byte is still to come
    bool any_pairs;            // the line has given a double-byte character
    bool last_was_mark;        // ... and the last one was a mark, which ends its own line
    char_class last_class;     // the class of that last one
};

void write_out(const void* bytes, std::size_t count)
{
    if (count > 0 && std::fwrite(bytes, 1, count, stdout) != count) {
        std::fwrite(WRITE_ERROR, 1, sizeof WRITE_ERROR - 1, stderr);
        std::exit(1);
    }
}

// The piece's morphemes, continuing the line as far as the line has gone.
void cut_piece(line_state* line)
{
    line->piece[line->length] = 0;
    unsigned char pairs[TEXT_SIZE + 2];
    extract_double_bytes(pairs, line->piece, line->length);
    line->length = 0;
    if (pairs[0] == 0)
        return;
    // In the whole line the splitter would have met a class change here.
    if (line->any_pairs && !line->last_was_mark && !is_punctuation(pairs) && class_at(pairs, 0) != line->last_class)
        write_out(LINE_END, LINE_END_SIZE);
    unsigned char out[APPEND_MAX];
    write_out(out, static_cast<std::size_t>(write_morphemes(pairs, out)));
    int last = 0;
    while (pairs[last + 2] != 0)
        last += 2;
    line->any_pairs = true;
    line->last_was_mark = is_punctuation(pairs + last);
    line->last_class = class_at(pairs, last);
}

void end_line(line_state* line)
{
    cut_piece(line);
    if (line->any_pairs && !line->last_was_mark)
        write_out(LINE_END, LINE_END_SIZE);
    line->any_pairs = false;
    line->in_pair = false;
    line->open = false;
}

// One byte of a line. A piece ends before a character that would not fit.
void add_byte(line_state* line, unsigned char b)
{
    if (line->in_pair) {
        line->in_pair = false;
    } else {
        int need = is_lead_byte(b) ? 2 : 1;
        if (line->length + need > PIECE_MAX)
            cut_piece(line);
        line->in_pair = need == 2;
    }
    line->piece[line->length++] = b;
}

// The bytes of block[at, end) up to and including the next line end;
// returns where the next line starts. A line that lies whole in the block
// and fits one piece goes in at once; any other a byte at a time.
int take_line(line_state* line, const unsigned char* block, int at, int end)
{
    const void* found = std::memchr(block + at, '\n', static_cast<std::size_t>(end - at));
    int stop = found == nullptr ? end : static_cast<int>(static_cast<const unsigned char*>(found) - block);
    if (found != nullptr && !line->open && stop - at <= PIECE_MAX) {
        std::memcpy(line->piece, block + at, static_cast<std::size_t>(stop - at));
        line->length = stop - at;
        end_line(line);
        return stop + 1;
    }
    for (int k = at; k < stop; k++)
        add_byte(line, block[k]);
    line->open = line->open || stop > at;
    if (found == nullptr)
        return end;
    end_line(line);
    return stop + 1;
}

}  // namespace

int main(int argc, char** argv)
{
    fill_closed_std_streams();
    int answered = answer_help_or_version(argc, argv, "morphcut", HELP);
    if (answered >= 0)
        return answered;
    binary_stdin();
    binary_stdout();  // the line ends written are the host's already

    static unsigned char block[READ_BLOCK];
    static line_state line;
    for (;;) {
        int got = static_cast<int>(std::fread(block, 1, READ_BLOCK, stdin));
        for (int at = 0; at < got;)
            at = take_line(&line, block, at, got);
        if (got < READ_BLOCK)
            break;
    }
    if (std::ferror(stdin)) {
        std::fwrite(READ_ERROR, 1, sizeof READ_ERROR - 1, stderr);
        return 1;
    }
    if (line.open)
        end_line(&line);
    if (std::fflush(stdout) != 0 || std::ferror(stdout) || std::fclose(stdout) != 0) {
        std::fwrite(WRITE_ERROR, 1, sizeof WRITE_ERROR - 1, stderr);
        return 1;
    }
    return 0;
}
