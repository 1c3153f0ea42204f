// The vector operations and kinds of store the vector forms' kernels
// (and_const_c1_kernel.h, and_const_pixel_kernel.h) are written over. A
// form's file defines VX_VECTOR_TARGET (its target attribute) and VX_VEX
// ("v" where the instructions are VEX-encoded, else "") and then includes
// the kernels. Everything here has internal linkage, so each form gets its
// own copy compiled for its own instruction set.
//
// An Ops type gives: Vec, kBytes (16 or 32), kAlignedLoads (whether rows whose
// source is aligned get their own copy of the loops with aligned loads, then
// through LoadAligned), LoadUnaligned, Store (aligned), And, Splat32, Streaming (the
// same Ops with non-temporal stores) and Narrow (the 16-byte Ops used for
// what is left of a row after the widest vectors; itself for 16-byte Ops).
//
// The rows take `stores`, the main loop's kind of store (Stores below), and
// whether rows with no gap are joined (JoinRows); the alignment steps and the
// rest of each row keep ordinary stores. The SSE2 and SSE3 forms of the
// first dispatch entries pass Stores::kWide and do not join rows.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#if !defined(VX_VECTOR_TARGET) || !defined(VX_VEX)
#error "define VX_VECTOR_TARGET and VX_VEX before including the vector kernels"
#endif

namespace {

// Rows have no alignment and hold plain bytes: the short accesses go through
// memcpy, which compiles to single moves.
inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, sizeof v); }
inline uint16_t Load16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void Store16(uint8_t* p, uint32_t v) {
  const uint16_t low = static_cast<uint16_t>(v);
  std::memcpy(p, &low, sizeof low);
}

template <size_t kAlign>
inline bool IsAligned(const void* p) {
  return reinterpret_cast<uintptr_t>(p) % kAlign == 0;
}

// 8 bytes in the low half of a vector; no alignment needed.
VX_VECTOR_TARGET inline __m128i Load64(const uint8_t* p) {
  return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}
VX_VECTOR_TARGET inline void Store64(uint8_t* p, __m128i v) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
}

// Unaligned 16-byte loads. LDDQU is written out so that the SSE3 form can
// share the SSE2 forms' target: it is that form's only SSE3 instruction.
struct Movdqu {
  VX_VECTOR_TARGET static __m128i Load(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
};
struct Lddqu {
  VX_VECTOR_TARGET static __m128i Load(const uint8_t* p) {
    __m128i v;
    __asm__(VX_VEX "lddqu %1, %0" : "=x"(v) : "m"(*reinterpret_cast<const __m128i*>(p)));
    return v;
  }
};

// 16-byte vectors. MOVDQA is written out: compilers tuned for recent
// processors emit MOVDQU for aligned accesses too, and the fault on a
// misaligned address is what keeps the prologues honest. Non-temporal
// stores need the alignment as well.
template <typename Unaligned, bool kStream = false>
struct Xmm {
  using Vec = __m128i;
  using Narrow = Xmm;
  using Streaming = Xmm<Unaligned, true>;
  static constexpr size_t kBytes = 16;
  static constexpr bool kAlignedLoads = true;
  VX_VECTOR_TARGET static Vec LoadAligned(const uint8_t* p) {
    Vec v;
    __asm__(VX_VEX "movdqa %1, %0" : "=x"(v) : "m"(*reinterpret_cast<const Vec*>(p)));
    return v;
  }
  VX_VECTOR_TARGET static Vec LoadUnaligned(const uint8_t* p) { return Unaligned::Load(p); }
  VX_VECTOR_TARGET static void Store(uint8_t* p, Vec v) {
    if constexpr (kStream) {
      _mm_stream_si128(reinterpret_cast<Vec*>(p), v);
    } else {
      __asm__(VX_VEX "movdqa %1, %0" : "=m"(*reinterpret_cast<Vec*>(p)) : "x"(v));
    }
  }
  VX_VECTOR_TARGET static Vec And(Vec a, Vec b) { return _mm_and_si128(a, b); }
  VX_VECTOR_TARGET static Vec Splat32(uint32_t w) {
    return _mm_set1_epi32(static_cast<int32_t>(w));
  }
};

// How the main loop stores. kWide: the widest vectors, ordinary stores.
// kStreaming: the widest vectors, non-temporal stores.
enum class Stores { kWide, kStreaming };

// Non-temporal stores are weakly ordered: fence them before the caller can
// hand the image on.
VX_VECTOR_TARGET inline void FinishStores(Stores stores) {
  if (stores == Stores::kStreaming) _mm_sfence();
}

// The source alignment is tested once per row; each answer has its own copy
// of the loops, so they carry no test per pass.
template <typename Ops, bool kAlignedSource>
VX_VECTOR_TARGET inline typename Ops::Vec LoadSource(const uint8_t* p) {
  if constexpr (kAlignedSource) {
    return Ops::LoadAligned(p);
  } else {
    return Ops::LoadUnaligned(p);
  }
}

// Rows that follow one another with no gap in both images are one long row
// of n x height units: the work per row (its alignment steps, its tail, the
// loop's exit) is done once, and the passes run on across the row ends. A
// unit is a whole pixel, so the constant's pattern runs on too. Only when
// the whole image's byte count fits a size_t.
template <size_t kUnit>
inline void JoinRows(int32_t srcStep, int32_t dstStep, size_t& n, int32_t& height) {
  const uint64_t row = uint64_t{n} * kUnit;
  if (height > 1 && static_cast<uint64_t>(srcStep) == row &&
      static_cast<uint64_t>(dstStep) == row &&
      row * static_cast<uint64_t>(height) <= static_cast<uint64_t>(SIZE_MAX)) {
    n *= static_cast<size_t>(height);
    height = 1;
  }
}

}  // namespace
