// The suite's messages by name, each with its kind and its text in the two
// encodings that it is written in: UTF-8 for a person at a terminal, and
// Shift-JIS (code page 932) for files, pipes and terminals of that code
// page. The texts themselves are in messages/catalog.def.
#ifndef MESSAGES_CATALOG_H
#define MESSAGES_CATALOG_H

enum message_id {
#define MESSAGE(name, kind, programs, text, english) name,
#include "messages/catalog.def"
#undef MESSAGE
    MESSAGE_COUNT
};

enum message_kind { KIND_ERROR, KIND_WARNING, KIND_NOTE, KIND_USAGE };

struct message_text {
    message_kind kind;
    const char* utf8;
    const char* sjis;
    const char* english;
};

extern const message_text MESSAGE_TEXTS[MESSAGE_COUNT];

#endif
