#pragma once

// Counts every allocation of the process, Qt's included (they call malloc). Include it in
// one source file of a bench program only: it defines malloc, calloc and realloc.
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace {
std::atomic<int64_t> Allocations{0};
}
extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* pointer, size_t size);
extern "C" void* malloc(size_t size)
{
    Allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size)
{
    Allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
extern "C" void* realloc(void* pointer, size_t size)
{
    Allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(pointer, size);
}

