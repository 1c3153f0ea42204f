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
// first dispatch entries pass Stores::kOrdinary and do not join rows.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "imaging/join_rows.h"
#include "imaging/x86/streaming.h"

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

// How the main loop stores: ordinary or non-temporal stores.
enum class Stores { kOrdinary, kNonTemporal };

// The forms whose entries differ in their stores only come in threes: ordinary
// stores ("cached"), non-temporal ones ("streamed"), and the one of the two
// that the image's size calls for.
enum class StoreChoice : int32_t { kCached, kStreamed, kBySize };

inline Stores StoresFor(StoreChoice choice, int32_t width, uint32_t bytesPerPixel, int32_t height) {
  if (choice == StoreChoice::kCached) return Stores::kOrdinary;
  if (choice == StoreChoice::kStreamed) return Stores::kNonTemporal;
  const uint64_t bytes =
      static_cast<uint64_t>(width) * bytesPerPixel * static_cast<uint64_t>(height);
  return StreamsImage(bytes) ? Stores::kNonTemporal : Stores::kOrdinary;
}

// The three-byte entries of such a three take the choice as their first
// argument: on 32-bit x86 in EAX, the image arguments left where the caller
// put them, so that each public entry is a move and a jump (the plug-in has a
// size budget).
#if defined(__i386__)
#define VX_CHOICE_IN_REGISTER __attribute__((regparm(1), noinline))
#else
#define VX_CHOICE_IN_REGISTER __attribute__((noinline))
#endif

// Non-temporal stores are weakly ordered: fence them before the caller can
// hand the image on.
VX_VECTOR_TARGET inline void FinishStores(Stores stores) {
  if (stores == Stores::kNonTemporal) _mm_sfence();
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

}  // namespace
