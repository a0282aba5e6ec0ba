// The file that the WAV goes to, opened so that nothing that the user did
// not ask to be written is lost: the only argument is the output, where a
// filter's is its input, and a mistyped command line must not destroy the
// file it names.
#ifndef SONIFEX_WAV_OUTPUT_H
#define SONIFEX_WAV_OUTPUT_H

// What the opening of the output did.
enum wav_opening {
    WAV_OPENED,         // fd is ready, at its start: an empty or replaced file, or a pipe or device
    WAV_CANNOT_OPEN,    // error: errno
    WAV_NOT_A_WAV,      // a regular file with bytes that do not begin as a WAV file (or cannot be read): left as it was
    WAV_IS_INPUT,       // the same file as standard input: left as it was
    WAV_TO_A_TERMINAL,  // standard output ("-") is a terminal, which takes no WAV
};

struct wav_output {
    wav_opening opened = WAV_CANNOT_OPEN;
    int fd = -1;
    int error = 0;
};

// The output named `path` ("-": standard output). A regular file is judged
// by what was opened, not by its name, and emptied only once it is known to
// hold nothing, or a WAV file that it replaces; anything else (a FIFO, a
// device) is opened for writing as it is, and never read.
wav_output open_wav_output(const char* path);

#endif
