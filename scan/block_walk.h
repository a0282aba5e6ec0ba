// The walk over a piece of Shift-JIS text a block of SCAN_BLOCK bytes at a
// time, which every way of runsift and morphcut runs through, each with its
// program's rules and its own block.
//
// Every block starts SCAN_BLOCK bytes after the one before, whatever it
// holds, so that no load waits on the work of the block before it. What
// crosses from one block to the next is the carry, a few bits: whether the
// block's first byte is the second byte of a pair that started at the last
// byte of the one before (a block reads the byte after it, for that pair),
// and what the rules need to know of the text so far. What crosses from one
// piece of input to the next is the program's state: the same, and a lead
// byte that ended the piece before.
//
// The rules are a type with
//   state, carry            the two; carry has `second_byte`, 1 or 0;
//   take_pending(state*, in, count, out*) -> int
//                           pairs a lead byte pending from the piece before
//                           with this piece's first byte, as the program's
//                           rule says; returns where the blocks start;
//   carry_from(const state&) -> carry,  carry_to(state*, const carry&);
//   tail(state*, in, from, count, out) -> out
//                           the rest of the piece, a byte at a time, a lead
//                           byte at its very end left pending;
// and BLOCK(carry*, p, out) -> out cuts one block at p. Rules whose input a
// byte may end (STOPS) have BLOCK give nullptr, the carry as it was, for a
// block that holds that byte; the tail then goes on from that block and
// stops at the byte.
#ifndef SCAN_BLOCK_WALK_H
#define SCAN_BLOCK_WALK_H

#include "scan/sjis_blocks.h"

// Walks in[0, count), writing at `out`; returns the bytes written. Always
// inlined into the way's own entry, which has the way's instructions, so
// that BLOCK is inlined into the loop in turn.
template <class Rules, unsigned char* (*BLOCK)(typename Rules::carry*, const unsigned char*, unsigned char*)>
__attribute__((always_inline)) inline int walk_blocks(typename Rules::state* state, const unsigned char* in, int count,
                                                      unsigned char* out)
{
    unsigned char* o = out;
    int i = Rules::take_pending(state, in, count, &o);
    typename Rules::carry carry = Rules::carry_from(*state);
    for (; i + SCAN_BLOCK < count; i += SCAN_BLOCK) {
        unsigned char* next = BLOCK(&carry, in + i, o);
        if (Rules::STOPS && next == nullptr)
            break;
        o = next;
    }
    Rules::carry_to(state, carry);
    o = Rules::tail(state, in, i + static_cast<int>(carry.second_byte), count, o);
    return static_cast<int>(o - out);
}

#endif
