// The transcript on its way to standard output: an utterance a line at a
// time, in the host's line ends, so that a message said between two lines
// stands between them, and a broken output stops the run at the end of
// its line, before it adds more to the corpus. A walk longer than the
// buffer leaves in parts.
#ifndef CHATTORA_TRANSCRIPT_H
#define CHATTORA_TRANSCRIPT_H

#include "os/std_streams.h"

constexpr int TRANSCRIPT_BUFFER = 65536;

struct transcript {
    int fd = STDOUT_FD;
    int length = 0;
    int error = 0;  // the errno of the write that failed; 0: none, and nothing is written after one
    unsigned char bytes[TRANSCRIPT_BUFFER];
};

// Bytes of the current line.
void put_transcript(transcript* t, const unsigned char* bytes, int count);
// The line's end, and the line out; false when a write of it failed.
bool end_transcript_line(transcript* t);

#endif
