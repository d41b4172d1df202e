#pragma once

#include <cstddef>

// Every form of the global operator new and operator delete goes through these two, which start
// out as the C heap's. The plain forms of new raise std::bad_alloc when the first returns null; the
// std::nothrow forms return the null. The library never changes them, and the replacement ends at
// the library's boundary: a host keeps its own allocator.
extern void* (*g_operatorNewFunction)(std::size_t size);
extern void (*g_operatorDeleteFunction)(void* block);
