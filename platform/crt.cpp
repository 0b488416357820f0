// The two compiler helpers that the EXE needs in place of a C runtime: the
// compiler may emit calls to them for structure copies and zeroing.
#include <stddef.h>

extern "C" void* memset(void* dest, int value, size_t count) {
    unsigned char* d = static_cast<unsigned char*>(dest);
    while (count-- > 0) {
        *d++ = static_cast<unsigned char>(value);
    }
    return dest;
}

extern "C" void* memcpy(void* dest, const void* src, size_t count) {
    unsigned char* d = static_cast<unsigned char*>(dest);
    const unsigned char* s = static_cast<const unsigned char*>(src);
    while (count-- > 0) {
        *d++ = *s++;
    }
    return dest;
}
