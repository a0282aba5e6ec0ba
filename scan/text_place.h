// Where a reader is in a text: its line, from 1, and the bytes read of that
// line, moved on past what it reads, for a message that names a place.
#ifndef SCAN_TEXT_PLACE_H
#define SCAN_TEXT_PLACE_H

#include <cstring>

struct text_place {
    long long line = 1;
    long long column = 0;  // the bytes of the line before the next one
};

// The place after bytes[0, count).
inline void move_place(text_place* at, const unsigned char* bytes, int count)
{
    const unsigned char* end = bytes + count;
    const unsigned char* last_end = nullptr;
    for (const unsigned char* p = bytes;
         (p = static_cast<const unsigned char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) != nullptr;
         p++) {
        at->line++;
        last_end = p;
    }
    at->column = last_end != nullptr ? end - last_end - 1 : at->column + count;
}

#endif
