// The block-wise filter against the whole-input computation: same bytes for
// every split of the input, on both the vector and the byte-at-a-time path.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "run_reference.h"
#include "sift.h"

namespace {

using sift_fn = int (*)(run_state*, const unsigned char*, int, unsigned char*);

// Feeds `input` (cut at its first 0xFF, as the program does) in pieces of the
// given sizes, the last piece taking the rest.
std::string sift_in_pieces(sift_fn sift, const std::string& input, const std::vector<int>& sizes)
{
    std::string data = input.substr(0, input.find('\xFF'));
    std::vector<unsigned char> in(data.begin(), data.end());
    std::vector<unsigned char> out(static_cast<std::size_t>(sift_output_bound(static_cast<int>(in.size()))));
    run_state state = RUN_STATE_START;
    std::string result;
    std::size_t done = 0;
    for (std::size_t k = 0; done < in.size(); k++) {
        std::size_t size = k < sizes.size() ? static_cast<std::size_t>(sizes[k]) : in.size() - done;
        if (size > in.size() - done)
            size = in.size() - done;
        int n = sift(&state, in.data() + done, static_cast<int>(size), out.data());
        result.append(out.begin(), out.begin() + n);
        done += size;
    }
    int n = finish_runs(&state, out.data());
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

const sift_fn PATHS[] = {sift_runs, sift_runs_avx2, sift_runs_scalar};

TEST(Sift, RandomTextInRandomPiecesMatchesWholeInput)
{
    std::mt19937 rng(12345);
    for (int round = 0; round < 300; round++) {
        std::string input = random_text(rng, std::uniform_int_distribution<std::size_t>(0, 700)(rng));
        std::string expected = reference_runs(input);
        std::vector<int> sizes;
        for (int k = 0; k < 6; k++)
            sizes.push_back(std::uniform_int_distribution<int>(0, 130)(rng));
        for (sift_fn sift : PATHS) {
            ASSERT_EQ(sift_in_pieces(sift, input, {}), expected) << "round " << round;
            ASSERT_EQ(sift_in_pieces(sift, input, sizes), expected) << "round " << round;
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
            std::string expected = reference_runs(input);
            for (sift_fn sift : PATHS)
                ASSERT_EQ(sift_in_pieces(sift, input, {}), expected) << run << " " << offset;
        }
    }
}

TEST(Sift, LeadByteLeftAtTheVeryEndTakesTheEndMarker)
{
    // 漢字 then a lone kanji lead: it comes out paired with 0xFF
    for (sift_fn sift : PATHS) {
        EXPECT_EQ(sift_in_pieces(sift, "\x8A\xBF\x8E\x9A\x8A", {}), "\x8A\xBF\x8E\x9A\x8A\xFF");
        EXPECT_EQ(sift_in_pieces(sift, "\x8A\xBF\x8E\x9A\x8A", {5, 0}), "\x8A\xBF\x8E\x9A\x8A\xFF");
    }
}

}  // namespace
