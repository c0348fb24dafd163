// Storage for the plain kinds of CGrowArray, and the out-of-memory exception they raise.
#include "core/growarray.h"

#include <cstdlib>

void GrowThrowMemory()
{
    throw std::bad_alloc();
}

void* GrowAllocRaw(size_t bytes)
{
    void* block = std::malloc(bytes);
    if (!block)
        GrowThrowMemory();
    return block;
}

void GrowFreeRaw(void* block)
{
    std::free(block);
}
