// What a message says through a pipe, for the unit tests that judge when
// and of what the code speaks (the texts themselves are judged end to end):
// its Shift-JIS text with the arguments in place, and its line end.
#ifndef TESTS_SAID_H
#define TESTS_SAID_H

#include <string>
#include <vector>

#include "messages/catalog.h"

inline std::string said(message_id id, const std::vector<std::string>& args = {})
{
    std::string line;
    for (const char* t = MESSAGE_TEXTS[id].sjis; *t != '\0'; t++) {
        if (t[0] == '%' && t[1] >= '1' && t[1] <= '9') {
            line += args.at(static_cast<std::size_t>(t[1] - '1'));
            t++;
        } else {
            line += *t;
        }
    }
    return line + "\n";
}

#endif
