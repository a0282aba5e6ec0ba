// The block-wise filter against the whole-input computation: same bytes for
// every split of the input, on both the vector and the byte-at-a-time path.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "runsift/sift_plain.h"
#include "runsift/ways.h"
#include "tests/host_ways.h"
#include "tests/run_reference.h"

namespace {

// The ways that this host can run, by level.
std::vector<int> host_ways()
{
    return host_levels(SIFT_WAYS);
}


// What the plain rules give in the mode.
std::string reference(const std::string& input, const sift_mode& mode)
{
    return mode.whole ? reference_whole_runs(input, mode.kanji, mode.katakana) : reference_runs(input);
}

// Feeds `input` in pieces of the given sizes, the last piece taking the
// rest, each piece in a buffer of its own size, so that a read past it is
// caught under the sanitizers; the way stops at the first 0xFF, which ends
// the input, as the program reads no piece after it.
std::string sift_in_pieces(int way, const std::string& input, const std::vector<int>& sizes,
                           const sift_mode& mode = sift_mode())
{
    std::vector<unsigned char> in(input.begin(), input.end());
    std::vector<unsigned char> out(static_cast<std::size_t>(sift_output_bound(static_cast<int>(in.size()))));
    run_state state;
    state.mode = mode;
    std::string result;
    std::size_t done = 0;
    for (std::size_t k = 0; done < in.size() && state.ended_at < 0; k++) {
        std::size_t size = k < sizes.size() ? static_cast<std::size_t>(sizes[k]) : in.size() - done;
        if (size > in.size() - done)
            size = in.size() - done;
        std::vector<unsigned char> piece(in.begin() + static_cast<long>(done), in.begin() + static_cast<long>(done + size));
        int n = SIFT_WAYS.rows[way].function(&state, piece.data(), static_cast<int>(size), out.data());
        result.append(out.begin(), out.begin() + n);
        if (state.ended_at >= 0) {
            EXPECT_EQ(piece[static_cast<std::size_t>(state.ended_at)], END_MARKER);
        }
        done += size;
    }
    int n = finish_runs(&state, out.data());  // as the program ends every input
    result.append(out.begin(), out.begin() + n);
    return result;
}

// Bytes drawn mostly from the ones that matter: lead bytes of every kind,
// katakana and mark trail bytes, the range edges, ASCII, and now and then 0xFF.
std::string random_text(std::mt19937& rng, std::size_t length)
{
    static const unsigned char interesting[] = {
        0x00, 0x0A, 0x27, 0x28, 0x41, 0x5B, 0x7F, 0x80, 0x81, 0x82, 0x83, 0x87, 0x88,
        0x96, 0x97, 0x9F, 0xA0, 0xDF, 0xE0, 0xEF, 0xF0, 0xFA};
    std::uniform_int_distribution<int> pick(0, 99);
    std::uniform_int_distribution<int> any(0, 254);
    std::uniform_int_distribution<std::size_t> which(0, sizeof interesting - 1);
    std::string s;
    for (std::size_t i = 0; i < length; i++) {
        int roll = pick(rng);
        if (roll == 0 && length > 1000)
            s += '\xFF';
        else if (roll < 60)
            s += static_cast<char>(interesting[which(rng)]);
        else
            s += static_cast<char>(any(rng));
    }
    return s;
}

TEST(Sift, RandomTextInRandomPiecesMatchesWholeInput)
{
    std::mt19937 rng(12345);
    for (int round = 0; round < 300; round++) {
        std::string input = random_text(rng, std::uniform_int_distribution<std::size_t>(0, 700)(rng));
        std::vector<int> sizes;
        for (int k = 0; k < 6; k++)
            sizes.push_back(std::uniform_int_distribution<int>(0, 130)(rng));
        for (const mode_case& m : all_sift_modes()) {
            std::string expected = reference(input, m.mode);
            for (int way : host_ways()) {
                ASSERT_EQ(sift_in_pieces(way, input, {}, m.mode), expected)
                    << SIFT_WAYS.rows[way].name << " " << m.name << ", round " << round;
                ASSERT_EQ(sift_in_pieces(way, input, sizes, m.mode), expected)
                    << SIFT_WAYS.rows[way].name << " " << m.name << ", round " << round;
            }
        }
    }
}

// Long runs of lead bytes decide pair starts by their parity; they must come
// out right when they cross the 64-byte blocks of the vector path.
TEST(Sift, LeadRunsAcrossBlocksMatchWholeInput)
{
    for (int run = 1; run <= 140; run++) {
        for (int offset = 0; offset < 3; offset++) {
            std::string input(static_cast<std::size_t>(offset), 'a');
            input += std::string(static_cast<std::size_t>(run), '\x88');
            input += "\x83\x41" "b\x83\x5B\x81\x5B\x8A\xBF";
            input = input + input + input;
            for (const mode_case& m : all_sift_modes()) {
                std::string expected = reference(input, m.mode);
                for (int way : host_ways())
                    ASSERT_EQ(sift_in_pieces(way, input, {}, m.mode), expected)
                        << SIFT_WAYS.rows[way].name << " " << m.name << " " << run << " " << offset;
            }
        }
    }
}

// 0xFF as the second byte of a lone lead byte at every place of three
// blocks (at the last byte of one, the pair takes the next one's first):
// the pair comes out with 0xFF, and nothing after it does.
TEST(Sift, TheEndMarkerAsTheSecondByteOfAPairAtEveryPlace)
{
    for (int at = 0; at < 3 * 64; at++) {
        std::string input = std::string(static_cast<std::size_t>(at), 'a') + "\x8A\xFF" + "\x8A\xBF\x83\x4A" + std::string(100, 'b');
        for (const mode_case& m : all_sift_modes()) {
            const std::string expected = m.mode.whole ? (m.mode.kanji ? "\x8A\xFF\n" : "") : "\x8A\xFF";
            for (int way : host_ways())
                ASSERT_EQ(sift_in_pieces(way, input, {}, m.mode), expected) << SIFT_WAYS.rows[way].name << " " << m.name << " " << at;
        }
    }
}

// Every change of class after every other (kanji, katakana, the long-vowel
// mark, another pair, a single byte, a line end, the marks and counters
// that whole runs count as kanji), at every alignment to a block: the line
// end of a run that ends at a block's last pairs goes past its end.
TEST(Sift, EveryChangeOfClassAtEveryPlaceOfABlock)
{
    const char* pairs[] = {"\x8A\xBF", "\x83\x4A", "\x81\x5B", "\x82\xCC", "a",
                           "\n",        "\x81\x58", "\x83\x96", "\x83\x94"};  // 漢 カ ー の a LF 々 ヶ ヴ
    std::string changes;
    for (const char* from : pairs) {
        for (const char* to : pairs)
            changes = changes + from + to + to + from;
    }
    for (int at = 0; at < 2 * 64; at++) {
        std::string input = std::string(static_cast<std::size_t>(at), 'b') + changes + changes;
        for (const mode_case& m : all_sift_modes()) {
            std::string expected = reference(input, m.mode);
            for (int way : host_ways())
                ASSERT_EQ(sift_in_pieces(way, input, {}, m.mode), expected) << SIFT_WAYS.rows[way].name << " " << m.name << " " << at;
        }
    }
}

TEST(Sift, LeadByteLeftAtTheVeryEndTakesTheEndMarker)
{
    // 漢字 then a lone kanji lead: it comes out paired with 0xFF
    for (int way : host_ways()) {
        EXPECT_EQ(sift_in_pieces(way, "\x8A\xBF\x8E\x9A\x8A", {}), "\x8A\xBF\x8E\x9A\x8A\xFF");
        EXPECT_EQ(sift_in_pieces(way, "\x8A\xBF\x8E\x9A\x8A", {5, 0}), "\x8A\xBF\x8E\x9A\x8A\xFF");
    }
}

// The bytes that the ways must treat apart (the end marker, a line end,
// lone lead bytes of every kind, a lead byte whose pair is the long-vowel
// mark or katakana) at every place of three blocks inside mixed text, and
// at every place of a read: a read ends just before it, on it or after it.
TEST(Sift, SpecialBytesAtEveryPlaceOfABlockAndOfARead)
{
    std::string text;
    const char* words[] = {"\x8A\xBF\x8E\x9A", "\x83\x4A\x83\x69\x81\x5B", "\x82\xCC", " ab\n",
                           "\x81\x42", "\xB1\xB2", "\xE0\x40"};  // 漢字 カナー の ASCII 。 ｱｲ 漢
    for (int k = 0; text.size() < 400; k++)
        text += words[(k * 5 + k / 7) % 7];
    const std::string special[] = {"\xFF", "\n", "\x88", "\x80", "\x83", "\x81", "\x9F", "\xE0", "\xEF",
                                   "\x81\x5B", "\x83\x28", "\x88\x88\x88", "\x81\x57", "\x83\x95"};
    for (const std::string& bytes : special) {
        for (int at = 0; at < 3 * 64; at++) {
            std::string input = text.substr(0, static_cast<std::size_t>(at)) + bytes + text.substr(static_cast<std::size_t>(at));
            for (const mode_case& m : all_sift_modes()) {
                std::string expected = reference(input, m.mode);
                for (int way : host_ways()) {
                    for (int read_end : {at - 1, at, at + 1}) {
                        std::vector<int> sizes = {read_end < 0 ? 0 : read_end};
                        ASSERT_EQ(sift_in_pieces(way, input, sizes, m.mode), expected)
                            << SIFT_WAYS.rows[way].name << " " << m.name << ": byte "
                            << static_cast<int>(static_cast<unsigned char>(bytes[0])) << " at " << at
                            << ", a read ending at " << read_end;
                    }
                }
            }
        }
    }
}

}  // namespace
