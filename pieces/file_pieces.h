// A stretch of a regular file worked on in pieces by several threads, the
// pieces' outputs handed on in input order, byte for byte what one thread
// working through the stretch would give.
//
// A piece may start right after a byte that the program names (runsift: a
// byte that ends a character, whatever came before it). Pieces are cut near
// fixed places, PIECE_SIZE apart: each starts at the first such place at or
// after its own, so that the worker of every piece finds its start and its
// end alike, from the bytes around them. Each worker reads its piece with a
// read at its offset into a buffer of its own, and works on it as if nothing
// came before it; the thread that started them (the writer) hands the
// outputs on in order, mending each start with what came before. A stretch
// in which no piece can start goes on in the piece before it: its worker
// stops at the end of its buffer, and the writer goes through the rest
// alone, a buffer at a time. Memory stays that of the threads and their
// buffers, whatever the file holds.
//
// The program is a type P with
//   P::result                  what a worker tells the writer of its piece;
//   P::may_start_after(b)      whether a piece may start after byte b;
//   P::LOOKAHEAD               the bytes read past a piece's place to find
//                              where it ends (PIECE_LOOKAHEAD will do);
//   P::output_bound(count)     the most output of `count` bytes;
// and an object p of it, the writer's, with
//   p.work(in, count, at, out, result*) const -> int
//                              the output of a piece of `count` bytes at
//                              offset `at`, from nothing before it, which
//                              every worker calls at once, reading only
//                              what no other call changes;
//   p.hand_on(result, out, count) -> bool
//                              mends and passes the output on; false stops;
//   p.go_on(in, count, at) -> bool
//                              the next bytes of the stretch, for the writer
//                              alone; false stops.
#ifndef PIECES_FILE_PIECES_H
#define PIECES_FILE_PIECES_H

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "os/file_io.h"

// Pieces about the size of a processor's second-level cache: larger ones
// measured no faster and scaled worse.
constexpr int PIECE_SIZE = 256 * 1024;
// Bytes read past a piece's place to find where it ends, for a program
// after whose every few bytes a piece may start.
constexpr int PIECE_LOOKAHEAD = 256;

// Whether the rest of the file at fd is worth pieces on several threads: a
// regular file with at least two pieces left. Where the file is, and how
// long, in *at and *size.
inline bool worth_pieces(int fd, long long* at, long long* size)
{
    *size = regular_file_size(fd);
    *at = *size >= 0 ? seek_file(fd, 0, SEEK_CUR) : -1;
    return *at >= 0 && *size - *at >= 2LL * PIECE_SIZE;
}

template <class Result>
struct piece_slot {
    std::unique_ptr<unsigned char[]> in;   // not cleared: every byte is written before it is read
    std::unique_ptr<unsigned char[]> out;
    int count;         // output bytes
    long long resume;  // where the worker stopped short of the piece's end; -1: it did not
    int read_error;    // the errno of its read that failed; 0: none
    bool done;
    Result result;
};

namespace file_pieces_detail {

// The first place in bytes[from, to) after which a piece may start, as an
// index of the byte after it; -1 when there is none.
template <class P>
int first_start(const unsigned char* bytes, int from, int to)
{
    for (int i = from; i < to; i++) {
        if (P::may_start_after(bytes[i]))
            return i + 1;
    }
    return -1;
}

// Piece k of the stretch [from, to): its bytes read, and worked on.
template <class P>
void work_on_piece(const P& p, int fd, long long from, long long to, int size, long long k,
                   piece_slot<typename P::result>* slot)
{
    long long place = from + k * size;
    long long next_place = place + size < to ? place + size : to;
    // From the byte before the piece's place, to past the next place.
    long long first = k == 0 ? from : place - 1;
    long long last = next_place == to ? to : (next_place - 1 + P::LOOKAHEAD < to ? next_place - 1 + P::LOOKAHEAD : to);
    unsigned char* in = slot->in.get();
    int got = read_at(fd, in, static_cast<int>(last - first), first);
    slot->read_error = got < 0 ? errno : 0;
    slot->resume = -1;
    slot->count = 0;
    slot->result = typename P::result();
    if (got < 0)
        return;
    last = first + got;  // a file may shrink while it is read
    // Where it starts: the first place in its own stretch; with none there,
    // the piece before it goes on through this one, which is empty.
    int start = 0;
    if (k > 0) {
        int limit = static_cast<int>((next_place < last ? next_place : last) - 1 - first);
        start = first_start<P>(in, 0, limit);
        if (start < 0)
            return;
    }
    int end = static_cast<int>(last - first);
    if (next_place < last) {
        int found = first_start<P>(in, static_cast<int>(next_place - 1 - first), end);
        if (found >= 0)
            end = found;
        else
            slot->resume = last;
    } else if (next_place < to) {
        slot->resume = last;  // the read fell short of the next place
    }
    slot->count = p.work(in + start, end - start, first + start, slot->out.get(), &slot->result);
}

// The writer alone, through a stretch in which no worker found the end of
// piece k: from `at` to the first place at or after the next piece's, or to
// `to`. Returns where it stopped, or -1 when the program stopped or a read
// failed (*read_error, its errno).
template <class P>
long long go_on_alone(P& p, int fd, long long at, long long next_place, long long to, int* read_error)
{
    static unsigned char block[PIECE_SIZE];
    while (at < to) {
        int want = to - at < PIECE_SIZE ? static_cast<int>(to - at) : PIECE_SIZE;
        int got = read_at(fd, block, want, at);
        if (got < 0) {
            *read_error = errno;
            return -1;
        }
        if (got == 0)
            return to;
        int from = at >= next_place - 1 ? 0 : (next_place - 1 - at < got ? static_cast<int>(next_place - 1 - at) : got);
        int found = first_start<P>(block, from, got);
        int count = found >= 0 ? found : got;
        if (!p.go_on(block, count, at))
            return -1;
        at += count;
        if (found >= 0)
            return at;
    }
    return at;
}

}  // namespace file_pieces_detail

// Works through [from, to) of the regular file at fd with up to `threads`
// threads, in pieces of about `size` bytes (at most PIECE_SIZE; the tests
// take small ones). Returns false when the program stopped it, or a read
// failed (*read_error, its errno); the file's position is left as it was.
template <class P>
bool work_in_pieces(P& p, int fd, long long from, long long to, int threads, int* read_error, int size = PIECE_SIZE)
{
    using slot_type = piece_slot<typename P::result>;
    const long long pieces = (to - from + size - 1) / size;
    if (threads > pieces)
        threads = static_cast<int>(pieces);
    const int slots = 2 * threads;
    std::vector<slot_type> slot(static_cast<std::size_t>(slots));
    for (slot_type& s : slot) {
        s.in.reset(new unsigned char[static_cast<std::size_t>(size + P::LOOKAHEAD + 1)]);
        s.out.reset(new unsigned char[static_cast<std::size_t>(P::output_bound(size + P::LOOKAHEAD))]);
        s.done = false;
    }
    std::mutex lock;
    std::condition_variable changed;
    long long next_piece = 0;  // the next piece for a worker
    long long handed_on = 0;   // the pieces the writer is done with
    bool stop = false;

    auto worker = [&] {
        std::unique_lock<std::mutex> held(lock);
        for (;;) {
            long long k = next_piece++;
            // a slot is free once the writer is done with the piece before it there
            changed.wait(held, [&] { return stop || k >= pieces || k - handed_on < slots; });
            if (stop || k >= pieces)
                return;
            slot_type* s = &slot[static_cast<std::size_t>(k % slots)];
            held.unlock();
            file_pieces_detail::work_on_piece<P>(p, fd, from, to, size, k, s);
            held.lock();
            s->done = true;
            changed.notify_all();
        }
    };
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; t++) {
        try {
            workers.emplace_back(worker);
        } catch (const std::system_error&) {
            break;  // a thread that cannot start: fewer threads
        }
    }

    bool going = true;
    long long skip_to = from;  // pieces that start before this were gone through by the writer alone
    for (long long k = 0; k < pieces && going; k++) {
        slot_type* s = &slot[static_cast<std::size_t>(k % slots)];
        if (workers.empty()) {
            file_pieces_detail::work_on_piece<P>(p, fd, from, to, size, k, s);
        } else {
            std::unique_lock<std::mutex> held(lock);
            changed.wait(held, [&] { return s->done; });
        }
        long long next_place = from + (k + 1) * size < to ? from + (k + 1) * size : to;
        if (s->read_error != 0) {
            *read_error = s->read_error;
            going = false;
        } else if (next_place > skip_to) {
            going = p.hand_on(s->result, s->out.get(), s->count);
            if (going && s->resume >= 0) {
                skip_to = file_pieces_detail::go_on_alone(p, fd, s->resume, next_place, to, read_error);
                going = skip_to >= 0;
            }
        }
        std::lock_guard<std::mutex> held(lock);
        s->done = false;
        handed_on = k + 1;
        changed.notify_all();
    }
    {
        std::lock_guard<std::mutex> held(lock);
        stop = true;
        changed.notify_all();
    }
    for (std::thread& t : workers)
        t.join();
    return going;
}

#endif
