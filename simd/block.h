// The block that every block way takes at once: 64 bytes, one AVX-512
// register, and one bit of a 64-bit mask for each of its bytes.
#ifndef SIMD_BLOCK_H
#define SIMD_BLOCK_H

constexpr int SCAN_BLOCK = 64;

#endif
