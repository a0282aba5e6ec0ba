// The message of each note about a filter's input (cli/input_files.h), for
// the filter's main to say.
#ifndef CLI_INPUT_MESSAGES_H
#define CLI_INPUT_MESSAGES_H

#include "cli/input_files.h"
#include "messages/messages.h"

inline void say_input_note(const input_note& note)
{
    switch (note.trouble) {
    case INPUT_CANNOT_OPEN:
        say(MSG_FILE_OPEN_ERROR, {note.name}, note.error);
        break;
    case INPUT_CANNOT_READ:
        if (note.name == nullptr)
            say(MSG_STDIN_READ_ERROR, {}, note.error);
        else
            say(MSG_FILE_READ_ERROR, {note.name}, note.error);
        break;
    case INPUT_IS_OUTPUT:
        if (note.name == nullptr)
            say(MSG_STDIN_IS_OUTPUT);
        else
            say(MSG_FILE_IS_OUTPUT, {note.name});
        break;
    }
}

#endif
