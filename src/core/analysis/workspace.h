#pragma once
// The engine's scratch memory: a caller keeps one Workspace (the chart window, the scanner, each
// optimiser thread) and passes it to every engine call, which takes its temporary arrays from it
// and gives them back when it returns. After the first run over a series of a given length nothing
// is allocated again, so an engine run costs only its arithmetic, however often it is repeated.
//
//   Workspace ws;
//   std::vector<float> out(k);
//   rsi(bars.chiusura, 14, out, ws);   // the window sums' tails come from ws
//
// Not shared between threads; one per thread that runs the engine.

#include <cstddef>
#include <memory>
#include <span>
#include <type_traits>
#include <vector>

namespace kalviren::analysis {

class Workspace {
public:
    Workspace() = default;
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    // Everything taken while a Frame is open is given back when it closes; frames nest.
    class Frame {
    public:
        explicit Frame(Workspace& ws) : m_ws(ws), m_block(ws.m_block), m_used(ws.m_used) { ++ws.m_depth; }
        ~Frame() { m_ws.release(m_block, m_used); }
        Frame(const Frame&) = delete;
        Frame& operator=(const Frame&) = delete;

    private:
        Workspace& m_ws;
        std::size_t m_block;
        std::size_t m_used;
    };

    // n values of T, uninitialised, valid until the innermost open Frame closes. T is a plain
    // number type (float, double, an index).
    template <typename T>
    std::span<T> take(std::size_t n) {
        static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
        static_assert(alignof(T) <= kAlignment);
        return {static_cast<T*>(raw(n * sizeof(T))), n};
    }

    // Bytes held in all (for tests and benchmarks).
    std::size_t capacity() const;

private:
    static constexpr std::size_t kAlignment = 64;  // a cache line: every array starts on its own
    struct Block {
        std::unique_ptr<std::byte[]> memory;
        std::size_t size = 0;  // bytes, a multiple of kAlignment
        std::byte* data() const;
    };

    void* raw(std::size_t bytes);
    void release(std::size_t block, std::size_t used);

    std::vector<Block> m_blocks;
    std::size_t m_block = 0;  // the block being filled
    std::size_t m_used = 0;   // bytes used in it
    int m_depth = 0;          // open frames
};

}  // namespace kalviren::analysis
