#include "heap_refusal.h"

#include <cstdlib>
#include <new>

namespace {
thread_local bool refusing = false;
thread_local std::size_t refused = 0;

void *allocate(std::size_t size)
{
    if (refusing) {
        ++refused;
        return nullptr;
    }
    return std::malloc(size == 0 ? 1 : size);
}
} // namespace

namespace testsupport {

HeapRefusal::HeapRefusal()
{
    refused = 0;
    refusing = true;
}

HeapRefusal::~HeapRefusal() { refusing = false; }

std::size_t HeapRefusal::attempts() const { return refused; }

} // namespace testsupport

void *operator new(std::size_t size)
{
    if (void *p = allocate(size))
        return p;
    throw std::bad_alloc();
}

void *operator new[](std::size_t size) { return operator new(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept { return allocate(size); }
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept { return allocate(size); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { std::free(p); }
