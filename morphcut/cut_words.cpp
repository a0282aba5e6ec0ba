// The portable way: a block's classes found eight bytes at a time in 64-bit
// words, on machines of either byte order, and the pairs written one by one.
#include "morphcut/cut_stops.h"
#include "scan/classes_words.h"

namespace words {

int cut_text(cutter* c, const unsigned char* in, int count, unsigned char* out)
{
    return walk_blocks<cut_rules, cut_block_by_stops<find_morpheme_masks>>(c, in, count, out);
}

}  // namespace words
