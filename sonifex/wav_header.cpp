// The 44-byte header of an 8-bit mono PCM WAV file, field by field, every
// number least significant byte first.
#include "sonifex/wav_header.h"

void write_u32(std::uint32_t value, wav_header* out)
{
    for (int shift = 0; shift < 32; shift += 8)
        out->bytes[out->length++] = static_cast<unsigned char>((value >> shift) & 0xFFu);
}

namespace {

void write_u16(unsigned value, wav_header* out)
{
    out->bytes[out->length++] = static_cast<unsigned char>(value & 0xFFu);
    out->bytes[out->length++] = static_cast<unsigned char>((value >> 8) & 0xFFu);
}

void write_id(const char* id, wav_header* out)
{
    for (int k = 0; k < 4; k++)
        out->bytes[out->length++] = static_cast<unsigned char>(id[k]);
}

}  // namespace

void write_wav_header(int count, std::uint32_t rate, wav_header* out)
{
    const unsigned channels = 1;
    const unsigned bytes_per_frame = 1;
    const unsigned bits_per_sample = 8;
    const unsigned format_pcm = 1;
    std::uint32_t data_size = static_cast<std::uint32_t>(count);

    write_id("RIFF", out);
    write_u32(data_size + WAV_HEADER_SIZE - 8, out);
    write_id("WAVE", out);
    write_id("fmt ", out);
    write_u32(16, out);  // size of the format chunk
    write_u16(format_pcm, out);
    write_u16(channels, out);
    write_u32(rate, out);
    write_u32(rate * bytes_per_frame, out);  // bytes a second
    write_u16(bytes_per_frame, out);
    write_u16(bits_per_sample, out);
    write_id("data", out);
    write_u32(data_size, out);
}
