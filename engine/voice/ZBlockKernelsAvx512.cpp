// The block kernels for processors with AVX-512 (F and BW; sixteen lanes),
// chosen at run time. These instruction sets include fused multiply-adds,
// which the kernels must not use: the products and sums stay separate
// roundings, as the file forbids contraction.
#include "voice/ZBlockRendering.h"

#include <immintrin.h>

#pragma STDC FP_CONTRACT OFF
#if defined(__clang__)
#pragma clang fp contract(off)
#pragma clang attribute push(__attribute__((target("avx512f,avx512bw"))), apply_to = function)
#elif defined(__GNUC__)
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw")
#endif

namespace
{

struct Avx512
{
    using F = __m512;
    using I = __m512i;
    // Gathers beat per-frame loads and transposes.
    static constexpr bool FastGather = true;
    static constexpr int Width = 16;

    static F Set(float v) { return _mm512_set1_ps(v); }
    static F Add(F a, F b) { return _mm512_add_ps(a, b); }
    static F Sub(F a, F b) { return _mm512_sub_ps(a, b); }
    static F Mul(F a, F b) { return _mm512_mul_ps(a, b); }
    static F LoadF(const float* p) { return _mm512_loadu_ps(p); }
    static void StoreF(float* p, F v) { _mm512_storeu_ps(p, v); }
    static I LoadI(const int32_t* p) { return _mm512_loadu_si512(p); }
    static bool AllWithin(I v, int32_t low, int32_t high)
    {
        return (_mm512_cmplt_epi32_mask(v, _mm512_set1_epi32(low)) |
                _mm512_cmpgt_epi32_mask(v, _mm512_set1_epi32(high))) == 0;
    }
    static __mmask16 IsZero(F x) { return _mm512_cmp_ps_mask(x, _mm512_setzero_ps(), _CMP_EQ_OQ); }
    static F Select(__mmask16 mask, F yes, F no) { return _mm512_mask_blend_ps(mask, no, yes); }

    static I Join(__m128i l0, __m128i l1, __m128i l2, __m128i l3)
    {
        const __m512i low = _mm512_castsi256_si512(_mm256_set_m128i(l1, l0));
        return _mm512_inserti64x4(low, _mm256_set_m128i(l3, l2), 1);
    }
    // Frame k + 4L in 128-bit lane L.
    template <int Stride, int Offset> static I Load64(const int16_t* v, const int32_t* index)
    {
        const auto at = [&](int lane) {
            return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + Stride * (index[4 * lane] + Offset)));
        };
        return Join(at(0), at(1), at(2), at(3));
    }
    template <int Stride, int Offset> static I Load128(const int16_t* v, const int32_t* index)
    {
        const auto at = [&](int lane) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + Stride * (index[4 * lane] + Offset)));
        };
        return Join(at(0), at(1), at(2), at(3));
    }
    template <int Stride, int Offset> static F LoadF128(const float* v, const int32_t* index)
    {
        const auto at = [&](int lane)
        { return _mm_castps_si128(_mm_loadu_ps(v + Stride * (index[4 * lane] + Offset))); };
        return _mm512_castsi512_ps(Join(at(0), at(1), at(2), at(3)));
    }
    // The 32 bits at base + Scale x index[j] bytes, per lane j (unaligned).
    template <int Scale> static I Gather32(const void* base, I index)
    {
        return _mm512_i32gather_epi32(index, base, Scale);
    }
    template <int Scale> static F GatherF(const float* base, I index)
    {
        return _mm512_i32gather_ps(index, base, Scale);
    }
    // The signed 16-bit value in the low or high half of each 32-bit lane.
    static I LowHalf16(I v) { return _mm512_srai_epi32(_mm512_slli_epi32(v, 16), 16); }
    static I HighHalf16(I v) { return _mm512_srai_epi32(v, 16); }
    static I UnpackLo64(I a, I b) { return _mm512_unpacklo_epi64(a, b); }
    static I UnpackLo32(I a, I b) { return _mm512_unpacklo_epi32(a, b); }
    static I UnpackHi32(I a, I b) { return _mm512_unpackhi_epi32(a, b); }
    static I UnpackLo16(I a, I b) { return _mm512_unpacklo_epi16(a, b); }
    static I UnpackHi16(I a, I b) { return _mm512_unpackhi_epi16(a, b); }
    static I WidenLo16(I v) { return _mm512_srai_epi32(_mm512_unpacklo_epi16(v, v), 16); }
    static I WidenHi16(I v) { return _mm512_srai_epi32(_mm512_unpackhi_epi16(v, v), 16); }
    static F ToFloat(I v) { return _mm512_cvtepi32_ps(v); }
    static F UnpackLoF(F a, F b) { return _mm512_unpacklo_ps(a, b); }
    static F UnpackHiF(F a, F b) { return _mm512_unpackhi_ps(a, b); }
    static F UnpackLoF64(F a, F b)
    {
        return _mm512_castpd_ps(_mm512_unpacklo_pd(_mm512_castps_pd(a), _mm512_castps_pd(b)));
    }
    static F UnpackHiF64(F a, F b)
    {
        return _mm512_castpd_ps(_mm512_unpackhi_pd(_mm512_castps_pd(a), _mm512_castps_pd(b)));
    }

    // Frames 0 .. count - 1 (a multiple of 16) at base + frame x increment.
    // Adding 8 x increment to a position is exact wherever the closed form
    // is used, so the running sum is the closed form's value.
    static void FillPositions(double base, double increment, int count, int32_t* index, float* fraction)
    {
        const __m512d step = _mm512_set1_pd(8.0 * increment);
        __m512d p = _mm512_add_pd(
            _mm512_set1_pd(base),
            _mm512_mul_pd(_mm512_set_pd(7.0, 6.0, 5.0, 4.0, 3.0, 2.0, 1.0, 0.0), _mm512_set1_pd(increment)));
        for (int k = 0; k < count; k += 8)
        {
            const __m256i i = _mm512_cvttpd_epi32(p);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(index + k), i);
            _mm256_storeu_ps(fraction + k, _mm512_cvtpd_ps(_mm512_sub_pd(p, _mm512_cvtepi32_pd(i))));
            p = _mm512_add_pd(p, step);
        }
    }

    // Index and fraction of 8 positions into index[0..7] and fraction[0..7].
    static void Store8(__m512d p, int32_t* index, float* fraction)
    {
        const __m256i i = _mm512_cvttpd_epi32(p);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(index), i);
        _mm256_storeu_ps(fraction, _mm512_cvtpd_ps(_mm512_sub_pd(p, _mm512_cvtepi32_pd(i))));
    }

    // The loop fill when 32 steps are shorter than the loop: a group of 16
    // frames from a base below the loop end wraps at most once, lane j at
    // base + j x increment less one length where that reaches the loop end,
    // and the next group's base is this one's plus 16 steps, wrapped alike.
    // Two chains of bases, for the even and the odd groups, 32 steps apart.
    static double FillLoopedGroups(double base, double increment, double loopEnd, double length, int count,
                                   int32_t* index, float* fraction)
    {
        const __m512d step = _mm512_set1_pd(increment);
        const __m512d low = _mm512_mul_pd(_mm512_set_pd(7.0, 6.0, 5.0, 4.0, 3.0, 2.0, 1.0, 0.0), step);
        const __m512d high = _mm512_mul_pd(_mm512_set_pd(15.0, 14.0, 13.0, 12.0, 11.0, 10.0, 9.0, 8.0), step);
        const __m512d end = _mm512_set1_pd(loopEnd), loop = _mm512_set1_pd(length);
        const __m512d step16 = _mm512_set1_pd(16.0 * increment), step32 = _mm512_set1_pd(32.0 * increment);
        const auto wrap = [&](__m512d v)
        { return _mm512_mask_sub_pd(v, _mm512_cmp_pd_mask(v, end, _CMP_GE_OQ), v, loop); };
        __m512d even = _mm512_set1_pd(base);
        __m512d odd = wrap(_mm512_add_pd(even, step16));
        int k = 0;
        for (; k + 32 <= count; k += 32)
        {
            Store8(wrap(_mm512_add_pd(even, low)), index + k, fraction + k);
            Store8(wrap(_mm512_add_pd(even, high)), index + k + 8, fraction + k + 8);
            Store8(wrap(_mm512_add_pd(odd, low)), index + k + 16, fraction + k + 16);
            Store8(wrap(_mm512_add_pd(odd, high)), index + k + 24, fraction + k + 24);
            even = wrap(_mm512_add_pd(even, step32));
            odd = wrap(_mm512_add_pd(odd, step32));
        }
        if (k < count) // one group of 16 left
        {
            Store8(wrap(_mm512_add_pd(even, low)), index + k, fraction + k);
            Store8(wrap(_mm512_add_pd(even, high)), index + k + 8, fraction + k + 8);
            return _mm512_cvtsd_f64(odd);
        }
        return _mm512_cvtsd_f64(even);
    }

    // Positions at or past the loop end, moved into the loop by whole lengths:
    // the quotient is estimated, then corrected by exact comparisons.
    static __m512d Wrap(__m512d v, __m512d start, __m512d end, __m512d loop, __m512d inverse)
    {
        const __mmask8 wrapped = _mm512_cmp_pd_mask(v, end, _CMP_GE_OQ);
        const __m512d passes = _mm512_roundscale_pd(_mm512_mul_pd(_mm512_sub_pd(v, start), inverse),
                                                    _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
        __m512d p = _mm512_sub_pd(v, _mm512_mul_pd(passes, loop));
        p = _mm512_mask_sub_pd(p, _mm512_cmp_pd_mask(p, end, _CMP_GE_OQ), p, loop);
        p = _mm512_mask_add_pd(p, _mm512_cmp_pd_mask(p, start, _CMP_LT_OQ), p, loop);
        return _mm512_mask_blend_pd(wrapped, v, p);
    }

    // Read index and fraction of count (a multiple of 8) unwrapped positions,
    // wrapped into the loop when length > 0.
    static void ConvertPositions(const double* at, int count, double loopEnd, double length, int32_t* index,
                                 float* fraction)
    {
        const bool looping = length > 0.0;
        const __m512d start = _mm512_set1_pd(loopEnd - length), end = _mm512_set1_pd(loopEnd),
                      loop = _mm512_set1_pd(length), inverse = _mm512_set1_pd(looping ? 1.0 / length : 0.0);
        for (int k = 0; k < count; k += 8)
        {
            __m512d p = _mm512_loadu_pd(at + k);
            if (looping) p = Wrap(p, start, end, loop, inverse);
            const __m256i i = _mm512_cvttpd_epi32(p);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(index + k), i);
            _mm256_storeu_ps(fraction + k, _mm512_cvtpd_ps(_mm512_sub_pd(p, _mm512_cvtepi32_pd(i))));
        }
    }

    // Frames 0 .. count - 1 (a multiple of 16) of the loop fill (see
    // FillLoopedFunction): lane u = base + frame x increment lies at u once it
    // has wrapped into the loop (u >= loopEnd) at loopStart + (u - loopStart)
    // mod length. The quotient is estimated and then corrected by exact
    // comparisons, so no lane depends on the previous group's wrap.
    static double FillLoopedPositions(double base, double increment, double loopEnd, double length, int count,
                                      int32_t* index, float* fraction)
    {
        if (32.0 * increment < length)
            return FillLoopedGroups(base, increment, loopEnd, length, count, index, fraction);
        const double loopStart = loopEnd - length;
        const __m512d start = _mm512_set1_pd(loopStart), end = _mm512_set1_pd(loopEnd),
                      loop = _mm512_set1_pd(length);
        const __m512d inverse = _mm512_set1_pd(1.0 / length), step = _mm512_set1_pd(8.0 * increment);
        __m512d u = _mm512_add_pd(
            _mm512_set1_pd(base),
            _mm512_mul_pd(_mm512_set_pd(7.0, 6.0, 5.0, 4.0, 3.0, 2.0, 1.0, 0.0), _mm512_set1_pd(increment)));
        const auto wrap = [&](__m512d v) { return Wrap(v, start, end, loop, inverse); };
        for (int k = 0; k < count; k += 8)
        {
            const __m512d p = wrap(u);
            u = _mm512_add_pd(u, step);
            const __m256i i = _mm512_cvttpd_epi32(p);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(index + k), i);
            _mm256_storeu_ps(fraction + k, _mm512_cvtpd_ps(_mm512_sub_pd(p, _mm512_cvtepi32_pd(i))));
        }
        return _mm512_cvtsd_f64(wrap(_mm512_set1_pd(base + count * increment)));
    }
};

#include "voice/ZBlockKernels.inl"

} // namespace

#if defined(__clang__)
#pragma clang attribute pop
#elif defined(__GNUC__)
#pragma GCC pop_options
#endif

const ZBlockKernels::Set ZBlockKernels::avx512Set = {Interpolate<Avx512>, Mix<Avx512>, FillLinear<Avx512>,
                                                     FillLooped<Avx512>, ConvertPositions<Avx512>};
