// The pair table, in four parts, and its loader.
//
// Each distinct word is stored once and named by a number; an entry is the
// numbers of two adjacent words. Who changes what:
//   - the words and the entries: the loader only, or a table built by hand;
//   - what can be reached from where: worked out again, in one pass, when
//     the walk asks after the entries have changed;
//   - what the last load read, the one thing kept from load to load: the
//     loader, which trusts it only while the entries are still what that
//     load made of it.
// What each cache trusts, and who moves it on:
//   - the reachability pass (reachability.h) holds while the entries'
//     `version` is what it was then; past that, while the entries' `cuts`
//     and the words' `drops` are, entries were only added, and its "can"s
//     that no new entry at a dead end touches still hold;
//   - the last load's stable point (load_memory) holds while the entries'
//     `version` is what that load left.
// `version` moves on with every change of the entries, `cuts` with every
// change that drops entries and `drops` with every change that drops words,
// each moved by the function that makes the change (walk_index.h,
// word_store.h), so that a table changed by hand, as the tests change it,
// is never trusted out of date. Words can be dropped with no entry (a word
// read after the last entry), so the two drop counts are not one.
#ifndef CHATTORA_PAIR_TABLE_H
#define CHATTORA_PAIR_TABLE_H

#include <cstdint>

#include "chattora/chattora.h"
#include "chattora/reachability.h"
#include "chattora/walk_index.h"
#include "chattora/word_store.h"
#include "corpus/corpus_file.h"
#include "os/file_io.h"
#include "scan/sjis_blocks.h"

// Where the last whole line that a load read ends, and what it had read
// up to there.
struct stable_point {
    int bytes = 0;        // the file's bytes up to the end of that line
    int words = 0;        // the words read up to there
    int store = 0;        // the distinct words among them, the first of the store
    int last = NO_WORD;         // the last of them, or NO_WORD
    long long lines = 0;  // the lines up to there
};

struct load_memory {
    std::uint64_t version;     // the entries' version that the last load left; 0: none
    stable_point stable;
    corpus_end end;            // where the last load saw the file end in a line end
    long long utf8_line;       // the first line read that looks like UTF-8; 0: none
    bool looks_for_utf8;       // the lines are looked at for UTF-8
    // The file as read, and a block more, which the parse reads 64 bytes at a time.
    unsigned char file[(MAX_PAIRS + 1) * WORD_SIZE + SCAN_BLOCK + READ_BLOCK + SCAN_BLOCK];
    unsigned char block[READ_BLOCK];  // a read of the file held against what was read before
};

struct pair_table {
    word_store words;
    entry_table entries;
    reachability reach;
    load_memory loaded;
};

// What a load found, for main to say.
struct load_report {
    int count = 0;             // the entries
    corpus_report corpus;      // what went wrong with the file; a table read from part of it is no model
    long long utf8_line = 0;   // the first line read that looks like UTF-8, when looked for; 0: none
    file_identity file;        // the file read
};

// An empty table, with a new hash key.
void clear_pair_table(pair_table* table);
// Makes the table the first MAX_PAIRS pairs of adjacent words of the corpus
// file, reusing what an earlier load of the same table read. Where asked,
// the lines read are looked at for one that looks like UTF-8: a text put
// into the corpus without being converted to Shift-JIS.
load_report load_pair_table(pair_table* table, const char* corpus, bool look_for_utf8);
// Reads what there is of the corpus file as a load does, and keeps it for
// the next load: a run that cannot read its corpus ends before it appends
// anything. A corpus that cannot be opened for reading (it does not exist
// yet, say) is left for the append to create or report.
load_report check_pair_table(pair_table* table, const char* corpus, bool look_for_utf8);

#endif
