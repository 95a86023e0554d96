/*
 * Keeps the cells in one contiguous block, which moves from the heap to a private anonymous
 * mapping once a request reaches 1 MiB. reserve does all the growing; resize, push_back and
 * insertDefault go through it before they write, so pointers to cells may dangle after any of
 * them. m_mappedBytes tells which kind of storage is held and therefore how it is released.
 * Shrinking only lowers the size and keeps the capacity.
 */
#include "ai/CellArray.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

namespace tw {
namespace {

static_assert(std::is_trivially_copyable_v<Cell>);
constexpr size_t kMapFrom = size_t(1) << 20;   // bytes: smaller arrays use the heap
constexpr size_t kMapRoom = size_t(64) << 20;

size_t pageRound(size_t bytes)
{
    static const size_t page = size_t(sysconf(_SC_PAGESIZE));
    // With 4096-byte pages, 5000 bytes become 9095 / 4096 * 4096 = 8192.
    return (bytes + page - 1) / page * page;
}

} // namespace

CellArray::~CellArray()
{
    if (m_mappedBytes)
        munmap(m_p, m_mappedBytes);
    else
        std::free(m_p);
}

CellArray::CellArray(CellArray&& o) noexcept
    : m_p(o.m_p), m_size(o.m_size), m_capacity(o.m_capacity), m_mappedBytes(o.m_mappedBytes)
{
    o.m_p = nullptr;
    o.m_size = o.m_capacity = o.m_mappedBytes = 0;
}

CellArray& CellArray::operator=(CellArray&& o) noexcept
{
    // Without this test a self-move would free the cells before taking them over.
    if (this != &o) {
        this->~CellArray();
        new (this) CellArray(std::move(o));
    }
    return *this;
}

void CellArray::reserve(size_t capacity)
{
    if (capacity <= m_capacity)
        return;
    const size_t bytes = capacity * sizeof(Cell);
    // A mapped array does not get here: its capacity is already about 64 MiB or more, so realloc
    // sees only heap blocks or null.
    if (bytes < kMapFrom) {
        void* p = std::realloc(m_p, bytes);
        if (!p)
            throw std::bad_alloc();
        m_p = static_cast<Cell*>(p);
        m_capacity = capacity;
        return;
    }
    // Address space is cheap and untouched pages cost nothing: take room for
    // four times the need, so growing rarely remaps (which stalls every thread
    // that uses the cells).
    const size_t mapped = pageRound(std::max(bytes * 4, kMapRoom));
    void* p = nullptr;
    if (m_mappedBytes) {
        p = mremap(m_p, m_mappedBytes, mapped, MREMAP_MAYMOVE);
    } else {
        p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p != MAP_FAILED && m_size)
            std::memcpy(p, m_p, m_size * sizeof(Cell));
        if (p != MAP_FAILED)
            std::free(m_p);
    }
    // The heap block is freed only after mmap succeeds, and a failed mremap leaves the old
    // mapping, so the array is intact when this throws.
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    m_p = static_cast<Cell*>(p);
    m_mappedBytes = mapped;
    m_capacity = mapped / sizeof(Cell);
}

void CellArray::resize(size_t n)
{
    if (n > m_size) {
        reserve(n);
        std::fill(m_p + m_size, m_p + n, Cell{});
    }
    m_size = n;
}

void CellArray::push_back(const Cell& c)
{
    if (m_size == m_capacity)
        reserve(std::max<size_t>(64, m_capacity * 2));
    m_p[m_size++] = c;
}

void CellArray::insertDefault(size_t position, size_t n)
{
    position = std::min(position, m_size);
    if (m_size + n > m_capacity)
        reserve(std::max({m_size + n, m_capacity * 2, size_t(64)}));
    // The tail may overlap its new place, hence memmove; the gap still holds old cells until the
    // fill.
    std::memmove(m_p + position + n, m_p + position, (m_size - position) * sizeof(Cell));
    std::fill(m_p + position, m_p + position + n, Cell{});
    m_size += n;
}

void CellArray::erase(size_t first, size_t last)
{
    last = std::min(last, m_size);
    if (first >= last)
        return;
    std::memmove(m_p + first, m_p + last, (m_size - last) * sizeof(Cell));
    m_size -= last - first;
}

} // namespace tw
