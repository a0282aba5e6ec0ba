// The transcript on its way to standard output: an utterance a line at a
// time, in the host's line ends, so that a message said between two lines
// stands between them, and a broken output stops the run at the end of
// its line, before it adds more to the corpus. A walk longer than the
// buffer leaves in parts. Where a person reads it, it goes as UTF-8: a
// byte with no Unicode form as U+FFFD, counted, and the first one's place
// kept.
#ifndef CHATTORA_TRANSCRIPT_H
#define CHATTORA_TRANSCRIPT_H

#include "convert/utf8_text.h"
#include "os/std_streams.h"

constexpr int TRANSCRIPT_BUFFER = 65536;

struct transcript {
    int fd = STDOUT_FD;
    bool utf8 = false;  // written as UTF-8, not as the Shift-JIS it is made in
    int length = 0;
    int error = 0;  // the errno of the write that failed; 0: none, and nothing is written after one
    long long replaced = 0;  // characters written as U+FFFD
    long long first_line = 0;  // where the first of them is: its line, from 1, and its byte in the line, from 1
    long long first_column = 0;
    long long line = 1;        // the line being written, and its bytes that have gone out
    long long column_base = 0;
    unsigned char bytes[TRANSCRIPT_BUFFER];
    unsigned char converted[UTF8_A_CP932_BYTE * TRANSCRIPT_BUFFER];
};

// Bytes of the current line.
void put_transcript(transcript* t, const unsigned char* bytes, int count);
// The line's end, and the line out; false when a write of it failed.
bool end_transcript_line(transcript* t);

#endif
