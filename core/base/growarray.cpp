// Storage for the plain kinds of CGrowArray, and the out-of-memory exception they raise.
#include "core/base/growarray.h"

#include <cstdlib>

#include "platform/exception.h"

void GrowThrowMemory()
{
    throw CMemoryException();
}

void* GrowAllocRaw(size_t bytes)
{
    void* block = std::malloc(bytes);
    if (!block)
        GrowThrowMemory();
    return block;
}

void* GrowReallocRaw(void* block, size_t bytes)
{
    void* grown = std::realloc(block, bytes);
    if (!grown)
        GrowThrowMemory(); // the old block stays as it was
    return grown;
}

void GrowFreeRaw(void* block)
{
    std::free(block);
}
