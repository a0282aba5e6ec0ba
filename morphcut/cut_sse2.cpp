// The way of every x86-64: a block's classes from SSE2 compares, and the
// pairs written one by one; on Windows, whose line ends are two bytes, the
// widest way.
#include "morphcut/cut_stops.h"
#include "scan/classes_sse2.h"

namespace sse2 {

int cut_text(cutter* c, const unsigned char* in, int count, unsigned char* out)
{
    return walk_blocks<cut_rules, cut_block_by_stops<find_morpheme_masks>>(c, in, count, out);
}

}  // namespace sse2
