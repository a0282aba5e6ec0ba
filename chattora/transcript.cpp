// The transcript, a line at a time (see transcript.h).
#include "chattora/transcript.h"

#include <cerrno>
#include <cstring>

#include "os/write_all.h"

namespace {

void write_out(transcript* t, const unsigned char* bytes, int count)
{
    if (t->error == 0 && count > 0 && write_all(t->fd, bytes, count) != count)
        t->error = errno != 0 ? errno : EIO;
}

// The bytes held; in UTF-8 a lead byte at their end waits for its second
// byte, unless the line ends there.
void flush(transcript* t, bool line_ends)
{
    if (!t->utf8) {
        write_out(t, t->bytes, t->length);
        t->length = 0;
        return;
    }
    const utf8_text u = cp932_to_utf8(t->bytes, t->length, t->converted, line_ends);
    if (u.replaced > 0 && t->replaced == 0) {
        t->first_line = t->line;
        t->first_column = t->column_base + u.first_replaced + 1;
    }
    t->replaced += u.replaced;
    write_out(t, t->converted, u.length);
    t->column_base += u.consumed;
    t->length -= u.consumed;
    std::memmove(t->bytes, t->bytes + u.consumed, static_cast<std::size_t>(t->length));
}

}  // namespace

void put_transcript(transcript* t, const unsigned char* bytes, int count)
{
    while (count > 0) {
        if (t->length == TRANSCRIPT_BUFFER)
            flush(t, false);
        int n = TRANSCRIPT_BUFFER - t->length < count ? TRANSCRIPT_BUFFER - t->length : count;
        std::memcpy(t->bytes + t->length, bytes, static_cast<std::size_t>(n));
        t->length += n;
        bytes += n;
        count -= n;
    }
}

bool end_transcript_line(transcript* t)
{
    put_transcript(t, reinterpret_cast<const unsigned char*>(HOST_LINE_END), HOST_LINE_END_SIZE);
    flush(t, true);
    t->line++;
    t->column_base = 0;
    return t->error == 0;
}
