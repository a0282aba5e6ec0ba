// The corpus file that chattora grows and morphcut seeds: how every writer
// of the suite writes it, and how chattora opens it.
//
// Several programs may append to one corpus at once, and the file is all
// the memory chattora has. So every write of it is made under one lock that
// each writer takes, at the end of the file whatever flags the shell opened
// it with, on a line of its own. The lock is held only while writing: a
// writer never keeps it while it waits on its input. A write that falls
// short is cut back, but never past what another writer appended.
//
// The lock is advisory: nothing that a writer taking it appended is ever
// cut, but a program that ignores it can append in the two system calls
// between an undo's check of the size and its cut, and lose what it wrote.
#ifndef CORPUS_CORPUS_FILE_H
#define CORPUS_CORPUS_FILE_H

#include "os/file_io.h"
#include "os/std_streams.h"

// The corpus is a text file of the host: its line ends are the host's.
constexpr const char* CORPUS_LINE_END = HOST_LINE_END;
constexpr int CORPUS_LINE_END_SIZE = HOST_LINE_END_SIZE;

// A writer holds the lock for one write; a lock that another program keeps
// longer must never hang a run.
constexpr int CORPUS_LOCK_WAIT_MS = 2000;

// What a descriptor is open on (kind_of, os/file_io.h) decides how the
// corpus is written there. A regular file is written under the lock, at its
// end, and cut back after a short write; anything else (a pipe, a terminal,
// /dev/null) just takes the bytes. A descriptor whose kind cannot be told
// is no place to write a corpus.
//
// The corpus file opened by name with `flags` (those of open(2); binary on
// every host, shared with every other program) without waiting on it: a
// FIFO or a socket would make the run wait for a peer, or read what was
// never written, and is refused like a file that cannot be opened. `fd` is
// -1 then. Another program that holds the file without sharing it, as
// Windows lets a program do, is waited for as the lock is: `held` says that
// it kept it past the lock's wait.
struct opened_corpus {
    int fd = -1;
    int error = 0;               // why it could not be opened: errno, 0 for a kind refused
    bool held = false;               // another program held it without sharing, past the wait
    file_kind kind = KIND_UNKNOWN;
    long long size = -1;          // when it was opened, for a regular file; -1 otherwise
    file_identity identity;  // of a regular file; none otherwise
};

opened_corpus open_corpus(const char* name, int flags);

// A descriptor that reads the file that fd writes, for its last byte: fd
// itself when it is open for reading too, else the file opened anew for
// reading where the system lets a program do that (its mode may forbid it);
// -1 where it cannot be read. Kept open as long as fd is written: closing
// any descriptor of a file ends the process's POSIX locks on it. Another
// program that holds the file without sharing it (on Windows) is waited for
// as the lock is; *held says that it kept it past the wait.
int open_read_view(int fd, bool* held);
void close_read_view(int view, int fd);

// One writer of the corpus, over a run of writes to one descriptor.
struct corpus_writer {
    int fd = -1;
    int view = -1;               // reads the same file (see open_read_view); -1: none
    bool is_file = false;           // a regular file
    long long end = -1;          // where this writer's last write ended; -1 before the first
    long long line_start = -1;   // where the line that it left open begins; -1: it left none
    // The file is closed, by close_locked_file, right after its one write:
    // that close ends the lock, and no unlock before it is needed.
    bool closes_after_write = false;
};

corpus_writer corpus_writer_of(int fd, int view, file_kind kind);

// Where a reader saw the corpus end in a line end: which file, and its
// size then; -1 when it did not, or the reader did not read to its end.
struct corpus_end {
    file_identity file;
    long long size = -1;
};

constexpr corpus_end CORPUS_END_UNSEEN = corpus_end();

// A writer for the corpus opened as `c`, which takes `seen` as its own end
// when it is the same file: while the file still ends there, its last byte
// is known to be a line end, and need not be read.
corpus_writer corpus_writer_after(const opened_corpus& c, int view, corpus_end seen);

enum corpus_result {
    CORPUS_WRITTEN,
    CORPUS_NOT_LOCKED,   // another writer kept the lock, or the file takes none
    CORPUS_NO_SIZE,      // the file's size could not be asked: nothing written
    CORPUS_NOT_READ,     // its last byte could not be read: nothing written
    CORPUS_NOT_WRITTEN,  // the write fell short, and was cut back as far as it may be
    CORPUS_SIGNALLED,    // a signal came to a writer that holds them while it waited for the lock: nothing written
};

// Writes land in whole lines in the pages of the file, this many bytes
// each (the smallest page of the systems the suite runs on; a larger one
// is a multiple of it).
constexpr int CORPUS_PAGE = 4096;

// Writes bytes[0, count) to the end of the file under the lock, which it
// then releases. When the file's last byte is not a line end and is not
// this writer's own, a line end goes first. A write that falls short is
// undone while the file has grown by nothing but it: back to the start of
// the line that this writer's earlier writes left open, when nobody has
// written since they began; else back to where this write began.
//
// No signal that stops a program at a user's word (os/held_signals.h)
// stops it between the first byte and the last, or the undo: it acts once
// the write is over. The bytes go in writes that each end at a line end
// and stay in one page of the file (CORPUS_PAGE), but for a line that
// crosses from one page into the next, which goes in a write of its own:
// a kill, which nothing holds, stops a write only between two pages, so it
// can tear only such a line. (Two writes under the lock on Windows, a line
// end first.)
corpus_result write_corpus(corpus_writer* w, const unsigned char* bytes, int count);

// The line that the writer's writes left open, cut back, when the file
// still ends where its last write ended and the lock can be had at once:
// what a signal that ends a program between two parts of a long line
// undoes. Only async-signal-safe calls; `writer` is a corpus_writer*.
void undo_open_line(void* writer);

#endif
