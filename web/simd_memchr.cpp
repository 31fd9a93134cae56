// memchr for the WebAssembly build, sixteen bytes a step with the 128-bit vector instructions:
// the C library's own takes four bytes a step, and the pre-pass looks for the end of every
// comment, title and line with it. Being defined here, this one is linked in place of the
// library's.
#include <cstddef>

#include <wasm_simd128.h>

namespace {

// The first byte of the 16 at p equal to every byte of wanted, or 16 when there is none.
int first_equal(const unsigned char* p, v128_t wanted)
{
    const int hits = wasm_i8x16_bitmask(wasm_i8x16_eq(wasm_v128_load(p), wanted));
    return hits != 0 ? __builtin_ctz(static_cast<unsigned>(hits)) : 16;
}

}  // namespace

extern "C" void* memchr(const void* source, int value, std::size_t size)
{
    const unsigned char* const p = static_cast<const unsigned char*>(source);
    const unsigned char byte = static_cast<unsigned char>(value);
    if (size < 16) {
        for (std::size_t at = 0; at < size; ++at)
            if (p[at] == byte)
                return const_cast<unsigned char*>(p + at);
        return nullptr;
    }
    const v128_t wanted = wasm_i8x16_splat(static_cast<signed char>(byte));
    std::size_t at = 0;
    for (; at + 16 <= size; at += 16) {
        const int first = first_equal(p + at, wanted);
        if (first != 16)
            return const_cast<unsigned char*>(p + at + first);
    }
    // The last bytes in a step that ends at the end, over some already looked at.
    if (at < size) {
        const int first = first_equal(p + size - 16, wanted);
        if (first != 16)
            return const_cast<unsigned char*>(p + size - 16 + first);
    }
    return nullptr;
}
