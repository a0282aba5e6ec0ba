// The transcript, a line at a time (see transcript.h).
#include "chattora/transcript.h"

#include <cerrno>
#include <cstring>

#include "os/write_all.h"

namespace {

void flush(transcript* t)
{
    if (t->error == 0 && t->length > 0 && write_all(t->fd, t->bytes, t->length) != t->length)
        t->error = errno != 0 ? errno : EIO;
    t->length = 0;
}

}  // namespace

void put_transcript(transcript* t, const unsigned char* bytes, int count)
{
    while (count > 0) {
        if (t->length == TRANSCRIPT_BUFFER)
            flush(t);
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
    flush(t);
    return t->error == 0;
}
