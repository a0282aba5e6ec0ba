// A stretch of a regular file worked on in pieces by several threads, the
// pieces' outputs handed on in input order, byte for byte what one thread
// working through the stretch would give.
//
// A piece may start right after a byte that the program names (runsift: a
// byte that ends a character, whatever came before it). Pieces are cut near
// fixed places, PIECE_SIZE apart: each starts at the first such place at or
// after its own, so that the worker of every piece finds its start and its
// end alike, from the bytes around them. Each piece is read with a read at
// its offset into a buffer of its own, and worked on as if nothing came
// before it; the thread that started the others (the writer) hands the
// outputs on in order, mending each start with what came before, and works
// pieces itself while the next to hand on is not done, so that no thread
// waits while there is work and no more threads run than processors. A
// stretch in which no piece can start goes on in the piece before it: its
// worker stops at the end of its buffer, and the writer goes through the
// rest alone, a buffer at a time. Memory stays that of the threads and their
// buffers, whatever the file holds, and a machine that has less gets fewer
// threads, down to the writer alone, with the same bytes.
//
// The program is a type P with
//   P::result                  what a worker tells the writer of its piece;
//   P::PIECE                   the size of its pieces, at most PIECE_SIZE;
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
//   p.go_on(in, count, at, out) -> bool
//                              the next bytes of the stretch, for the writer
//                              alone, with room for output_bound(count) at
//                              `out`; false stops.
#ifndef PIECES_FILE_PIECES_H
#define PIECES_FILE_PIECES_H

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "os/file_io.h"

// The largest pieces, which a writer going on alone reads at a time too.
// Each program takes pieces of its own size up to this: small enough that a
// piece and its output stay in a processor's caches while it is worked on,
// and that the first piece through each slot, whose pages the system fills
// as they are first written, costs a short run little.
constexpr int PIECE_SIZE = 256 * 1024;
// Bytes read past a piece's place to find where it ends, for a program
// after whose every few bytes a piece may start.
constexpr int PIECE_LOOKAHEAD = 256;
// The least of a stretch that another thread is worth: starting one, and
// the first touch of its slots' memory, cost what working this much costs
// (measured on a quiet machine and on a busy one).
constexpr long long BYTES_A_THREAD = 2LL << 20;

// Whether the file at fd is a regular file, which can be read in pieces:
// where it is, and how long, in *at and *size.
inline bool file_for_pieces(int fd, long long* at, long long* size)
{
    *size = regular_file_size(fd);
    *at = *size >= 0 ? seek_file(fd, 0, SEEK_CUR) : -1;
    return *at >= 0;
}

// How many threads, the writer among them, a stretch of `bytes` in pieces
// of `piece` is worth when `allowed` may run: one for every BYTES_A_THREAD
// of it, or when the user asked for that many (`asked`), all of them,
// whatever its size; never more than its pieces. Fewer than two: not worth
// pieces at all, the stretch is read as any input is.
inline int threads_for(long long bytes, int piece, int allowed, bool asked)
{
    long long pieces = (bytes + piece - 1) / piece;
    long long worth = asked ? pieces : bytes / BYTES_A_THREAD;
    worth = worth < pieces ? worth : pieces;
    return worth < allowed ? static_cast<int>(worth) : allowed;
}

// One piece's place: the buffers, what its worker found, and who may use it.
// A slot is used by the pieces k, k + slots, k + 2 slots...: the worker of
// a piece waits until the writer is done with the one before it there, and
// the writer waits until the piece is done, each on a condition of the
// slot's own, so that a signal wakes the one thread that waits for it. (One
// worker at most waits on a slot: there are fewer workers than slots.)
template <class Result>
struct piece_slot {
    unsigned char* in;   // not cleared: every byte is written before it is read
    unsigned char* out;
    int count;         // output bytes
    long long resume;  // where the worker stopped short of the piece's end; -1: it did not
    int read_error;    // the errno of its read that failed; 0: none
    Result result;
    std::mutex lock;
    std::condition_variable vacant;  // free_for has moved on: for the worker
    std::condition_variable ready;   // done has: for the writer
    long long free_for;  // the piece that may use the slot now
    long long done;      // the piece whose output it holds; -1: none
};

// What work_in_pieces did.
enum pieces_outcome {
    PIECES_THROUGH,   // the whole stretch went through
    PIECES_STOPPED,   // the program stopped it, or a read failed (*read_error)
    PIECES_DECLINED,  // not even one piece's buffers could be had: nothing was read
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

// The stretch [from, to) in pieces of `size`, and the slots the pieces go
// through, shared by the threads.
template <class P>
struct crew {
    using slot_type = piece_slot<typename P::result>;
    P& p;
    int fd = -1;
    long long from = 0;
    long long to = 0;
    int size = 0;
    long long pieces = 0;
    slot_type* slot = nullptr;
    int slots = 0;
    unsigned char* alone_in = nullptr;   // the writer's, going on alone: PIECE_SIZE bytes
    unsigned char* alone_out = nullptr;  // and the output of those
    std::atomic<long long> next{0};  // the next piece that no thread has taken
    std::atomic<bool> stop{false};

    explicit crew(P& program) : p(program) {}

    long long place(long long k) const
    {
        return from + k * size < to ? from + k * size : to;
    }
};

// Piece k of the stretch: its bytes read, and worked on.
template <class P>
void work_on_piece(const crew<P>& c, long long k, piece_slot<typename P::result>* slot)
{
    long long place = c.place(k);
    long long next_place = c.place(k + 1);
    // From the byte before the piece's place, to past the next place.
    long long first = k == 0 ? c.from : place - 1;
    long long last = next_place == c.to ? c.to
                     : (next_place - 1 + P::LOOKAHEAD < c.to ? next_place - 1 + P::LOOKAHEAD : c.to);
    unsigned char* in = slot->in;
    int got = read_at(c.fd, in, static_cast<int>(last - first), first);
    slot->read_error = got < 0 ? (errno != 0 ? errno : EIO) : 0;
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
    } else if (next_place < c.to) {
        slot->resume = last;  // the read fell short of the next place
    }
    slot->count = c.p.work(in + start, end - start, first + start, slot->out, &slot->result);
}

// Piece k, whose slot is free for it, worked on and marked done, for the
// writer, who may be waiting.
template <class P>
void work_and_tell(crew<P>& c, long long k)
{
    auto* s = &c.slot[k % c.slots];
    work_on_piece(c, k, s);
    std::lock_guard<std::mutex> held(s->lock);
    s->done = k;
    s->ready.notify_one();
}

// Takes the next piece when there is one below `limit`; -1 when not.
template <class P>
long long take_piece(crew<P>& c, long long limit)
{
    long long k = c.next.load();
    while (k < limit && k < c.pieces && !c.stop.load()) {
        if (c.next.compare_exchange_weak(k, k + 1))
            return k;
    }
    return -1;
}

// A worker: each piece it takes, once the writer is done with the piece
// before it in its slot.
template <class P>
void worker(crew<P>& c)
{
    for (long long k; (k = take_piece(c, c.pieces)) >= 0;) {
        auto* s = &c.slot[k % c.slots];
        {
            std::unique_lock<std::mutex> held(s->lock);
            s->vacant.wait(held, [&] { return s->free_for == k || c.stop.load(); });
        }
        if (c.stop.load())
            return;
        work_and_tell(c, k);
    }
}

// The writer alone, through a stretch in which no worker found the end of
// piece k: from `at` to the first place at or after the next piece's, or to
// `to`. Returns where it stopped, or -1 when the program stopped or a read
// failed (*read_error, its errno).
template <class P>
long long go_on_alone(const crew<P>& c, long long at, long long next_place, int* read_error)
{
    unsigned char* block = c.alone_in;
    const long long to = c.to;
    while (at < to) {
        int want = to - at < PIECE_SIZE ? static_cast<int>(to - at) : PIECE_SIZE;
        int got = read_at(c.fd, block, want, at);
        if (got < 0) {
            *read_error = errno != 0 ? errno : EIO;
            return -1;
        }
        if (got == 0)
            return to;
        int from = at >= next_place - 1 ? 0 : (next_place - 1 - at < got ? static_cast<int>(next_place - 1 - at) : got);
        int found = first_start<P>(block, from, got);
        int count = found >= 0 ? found : got;
        if (!c.p.go_on(block, count, at, c.alone_out))
            return -1;
        at += count;
        if (found >= 0)
            return at;
    }
    return at;
}

// The writer's wait for piece k: while it is not done, the writer works the
// next piece that nobody has taken and whose slot is free, and waits only
// when there is none.
template <class P>
void wait_for_piece(crew<P>& c, long long k)
{
    auto* s = &c.slot[k % c.slots];
    for (;;) {
        {
            std::lock_guard<std::mutex> held(s->lock);
            if (s->done == k)
                return;
        }
        long long j = take_piece(c, k + c.slots);
        if (j < 0)
            break;
        work_and_tell(c, j);
    }
    std::unique_lock<std::mutex> held(s->lock);
    s->ready.wait(held, [&] { return s->done == k; });
}

// Done with piece k: its slot is free for the piece `slots` after it, whose
// worker may be waiting.
template <class P>
void free_slot(crew<P>& c, long long k)
{
    auto* s = &c.slot[k % c.slots];
    std::lock_guard<std::mutex> held(s->lock);
    s->done = -1;
    s->free_for = k + c.slots;
    s->vacant.notify_one();
}

// Every worker that waits is told to stop.
template <class P>
void stop_workers(crew<P>& c)
{
    c.stop.store(true);
    for (int k = 0; k < c.slots; k++) {
        std::lock_guard<std::mutex> held(c.slot[k].lock);
        c.slot[k].vacant.notify_all();
    }
}

// The writer: the pieces' outputs in order, mended and handed on. Returns
// whether the stretch went through.
template <class P>
bool hand_on_in_order(crew<P>& c, int* read_error)
{
    long long skip_to = c.from;  // pieces that start before this were gone through by the writer alone
    for (long long k = 0; k < c.pieces; k++) {
        wait_for_piece(c, k);
        auto* s = &c.slot[k % c.slots];
        long long next_place = c.place(k + 1);
        bool going = true;
        if (s->read_error != 0) {
            *read_error = s->read_error;
            going = false;
        } else if (next_place > skip_to) {
            going = c.p.hand_on(s->result, s->out, s->count);
            if (going && s->resume >= 0) {
                skip_to = go_on_alone(c, s->resume, next_place, read_error);
                going = skip_to >= 0;
            }
        }
        if (!going)
            return false;
        free_slot(c, k);
    }
    return true;
}


// The slots for up to `threads` threads, two each so that a worker finds
// the next one free while the writer hands on the last, in one buffer: for
// as many threads as the machine's memory gives, down to one. Their number,
// 0 when not even one thread's can be had.
template <class P>
int make_slots(std::unique_ptr<piece_slot<typename P::result>[]>* slot, std::unique_ptr<unsigned char[]>* memory,
               int threads, int size)
{
    using slot_type = piece_slot<typename P::result>;
    const std::size_t in_size = static_cast<std::size_t>(size + P::LOOKAHEAD + 1);
    const std::size_t out_size = static_cast<std::size_t>(P::output_bound(size + P::LOOKAHEAD));
    for (; threads > 0; threads /= 2) {
        const int slots = 2 * threads;
        slot->reset(new (std::nothrow) slot_type[static_cast<std::size_t>(slots)]);
        if (*slot != nullptr)
            memory->reset(new (std::nothrow) unsigned char[static_cast<std::size_t>(slots) * (in_size + out_size)]);
        if (*memory == nullptr)
            continue;
        for (int k = 0; k < slots; k++) {
            slot_type& s = (*slot)[static_cast<std::size_t>(k)];
            s.in = memory->get() + static_cast<std::size_t>(k) * (in_size + out_size);
            s.out = s.in + in_size;
            s.free_for = k;
            s.done = -1;
        }
        return slots;
    }
    return 0;
}

// The workers allocate nothing: the C library's heap of the process serves
// them, where it would make one of its own for each (a mapping of 128 MiB,
// half a millisecond under a hypervisor) as a thread frees the state it
// was started with.
inline void share_the_heap()
{
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 1);
#endif
}

}  // namespace file_pieces_detail

// Works through [from, to) of the regular file at fd with up to `threads`
// threads, the calling one among them, in pieces of about `size` bytes (at
// most PIECE_SIZE: P::PIECE; the tests take small ones); the file's position is left
// as it was. Fewer threads where the machine has not their memory or their
// threads.
template <class P>
pieces_outcome work_in_pieces(P& p, int fd, long long from, long long to, int threads, int* read_error,
                              int size = P::PIECE)
{
    using namespace file_pieces_detail;
    const long long pieces = (to - from + size - 1) / size;
    if (threads > pieces)
        threads = static_cast<int>(pieces);
    std::unique_ptr<piece_slot<typename P::result>[]> slot;
    std::unique_ptr<unsigned char[]> memory;
    int slots = make_slots<P>(&slot, &memory, threads, size);
    const std::size_t alone_size = static_cast<std::size_t>(PIECE_SIZE + P::output_bound(PIECE_SIZE));
    std::unique_ptr<unsigned char[]> alone(slots == 0 ? nullptr : new (std::nothrow) unsigned char[alone_size]);
    if (alone == nullptr)
        return PIECES_DECLINED;
    threads = slots / 2;
    crew<P> c(p);
    c.fd = fd;
    c.from = from;
    c.to = to;
    c.size = size;
    c.pieces = pieces;
    c.slot = slot.get();
    c.slots = slots;
    c.alone_in = alone.get();
    c.alone_out = alone.get() + PIECE_SIZE;
    share_the_heap();
    std::unique_ptr<std::thread[]> workers(new (std::nothrow) std::thread[static_cast<std::size_t>(threads)]);
    int started = 0;
    for (; workers != nullptr && started < threads - 1; started++) {
        try {
            workers[static_cast<std::size_t>(started)] = std::thread(worker<P>, std::ref(c));
        } catch (const std::exception&) {
            break;  // a thread that cannot start: fewer threads
        }
    }
    bool through = hand_on_in_order(c, read_error);
    stop_workers(c);
    for (int t = 0; t < started; t++)
        workers[static_cast<std::size_t>(t)].join();
    return through ? PIECES_THROUGH : PIECES_STOPPED;
}

#endif
