#include "analysis/workspace.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

namespace kalviren::analysis {

namespace {

constexpr std::size_t kFirstBlock = 256 * 1024;

std::size_t roundUp(std::size_t bytes, std::size_t to) { return (bytes + to - 1) / to * to; }

}  // namespace

std::byte* Workspace::Block::data() const {
    // The block is allocated with kAlignment spare bytes so that its start can be aligned.
    const auto address = reinterpret_cast<std::uintptr_t>(memory.get());
    return memory.get() + (roundUp(address, kAlignment) - address);
}

void* Workspace::raw(std::size_t bytes) {
    assert(m_depth > 0 && "take() outside a Frame");
    bytes = roundUp(std::max<std::size_t>(bytes, 1), kAlignment);
    if (!m_blocks.empty() && m_used + bytes <= m_blocks[m_block].size) {
        void* p = m_blocks[m_block].data() + m_used;
        m_used += bytes;
        return p;
    }
    // The next block when it is large enough; otherwise a new one, put right after the current
    // block (blocks never move, so the arrays already taken stay valid).
    std::size_t next = m_blocks.empty() ? 0 : m_block + 1;
    if (next >= m_blocks.size() || m_blocks[next].size < bytes) {
        const std::size_t size = std::max({bytes, kFirstBlock, capacity()});
        Block b{std::make_unique<std::byte[]>(size + kAlignment), size};
        m_blocks.insert(m_blocks.begin() + static_cast<std::ptrdiff_t>(next), std::move(b));
    }
    m_block = next;
    m_used = bytes;
    return m_blocks[m_block].data();
}

void Workspace::release(std::size_t block, std::size_t used) {
    --m_depth;
    m_block = block;
    m_used = used;
    // When the outermost frame closes and the memory is spread over several blocks, they become
    // one block as large as all of them, so that the next run fits in one.
    if (m_depth == 0 && m_blocks.size() > 1) {
        const std::size_t size = capacity();
        m_blocks.clear();
        m_blocks.push_back(Block{std::make_unique<std::byte[]>(size + kAlignment), size});
        m_block = 0;
        m_used = 0;
    }
}

std::size_t Workspace::capacity() const {
    std::size_t total = 0;
    for (const Block& b : m_blocks) total += b.size;
    return total;
}

}  // namespace kalviren::analysis
