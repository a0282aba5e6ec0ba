/*
 * Reduces a byte string to its double-byte characters in one forward pass.
 */
#include "scan/sjis_scan.h"

void extract_double_bytes(unsigned char* out_pairs, const unsigned char* in_bytes, int byte_count)
{
    int i = 0;
    int j = 0;
    while (i < byte_count) {
        if (is_lead_byte(in_bytes[i])) {
            out_pairs[j] = in_bytes[i];
            out_pairs[j + 1] = in_bytes[i + 1];
            i += 2;
            j += 2;
        } else {
            i += 1;
        }
    }
    // With no pair found, this writes out_pairs[0].
    out_pairs[j] = 0;
}
