// The block kernels for processors with AVX2 (eight lanes), chosen at run
// time. Every function of this file is compiled for AVX2 only (no FMA: the
// products and sums must stay separate roundings).
#include "voice/ZBlockRendering.h"

#include <immintrin.h>

#pragma STDC FP_CONTRACT OFF
#if defined(__clang__)
#pragma clang fp contract(off)
#endif

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#elif defined(__GNUC__)
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace
{

struct Avx2
{
    using F = __m256;
    using I = __m256i;
    // Gathers beat per-frame loads and transposes.
    static constexpr bool FastGather = false;
    static constexpr int Width = 8;

    static F Set(float v) { return _mm256_set1_ps(v); }
    static F Add(F a, F b) { return _mm256_add_ps(a, b); }
    static F Sub(F a, F b) { return _mm256_sub_ps(a, b); }
    static F Mul(F a, F b) { return _mm256_mul_ps(a, b); }
    static F LoadF(const float* p) { return _mm256_loadu_ps(p); }
    static void StoreF(float* p, F v) { _mm256_storeu_ps(p, v); }
    static I LoadI(const int32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static bool AllWithin(I v, int32_t low, int32_t high)
    {
        const I outside = _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(low), v),
                                          _mm256_cmpgt_epi32(v, _mm256_set1_epi32(high)));
        return _mm256_testz_si256(outside, outside) != 0;
    }
    static F IsZero(F x) { return _mm256_cmp_ps(x, _mm256_setzero_ps(), _CMP_EQ_OQ); }
    static F Select(F mask, F yes, F no) { return _mm256_blendv_ps(no, yes, mask); }

    // Frame k in the low 128-bit lane, frame k + 4 in the high one.
    template <int Stride, int Offset> static I Load64(const int16_t* v, const int32_t* index)
    {
        return _mm256_set_m128i(
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + Stride * (index[4] + Offset))),
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + Stride * (index[0] + Offset))));
    }
    template <int Stride, int Offset> static I Load128(const int16_t* v, const int32_t* index)
    {
        return _mm256_set_m128i(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + Stride * (index[4] + Offset))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + Stride * (index[0] + Offset))));
    }
    template <int Stride, int Offset> static F LoadF128(const float* v, const int32_t* index)
    {
        return _mm256_set_m128(_mm_loadu_ps(v + Stride * (index[4] + Offset)),
                               _mm_loadu_ps(v + Stride * (index[0] + Offset)));
    }
    static I UnpackLo64(I a, I b) { return _mm256_unpacklo_epi64(a, b); }
    static I UnpackLo32(I a, I b) { return _mm256_unpacklo_epi32(a, b); }
    static I UnpackHi32(I a, I b) { return _mm256_unpackhi_epi32(a, b); }
    static I UnpackLo16(I a, I b) { return _mm256_unpacklo_epi16(a, b); }
    static I UnpackHi16(I a, I b) { return _mm256_unpackhi_epi16(a, b); }
    static I WidenLo16(I v) { return _mm256_srai_epi32(_mm256_unpacklo_epi16(v, v), 16); }
    static I WidenHi16(I v) { return _mm256_srai_epi32(_mm256_unpackhi_epi16(v, v), 16); }
    static F ToFloat(I v) { return _mm256_cvtepi32_ps(v); }
    static F UnpackLoF(F a, F b) { return _mm256_unpacklo_ps(a, b); }
    static F UnpackHiF(F a, F b) { return _mm256_unpackhi_ps(a, b); }
    static F UnpackLoF64(F a, F b)
    {
        return _mm256_castpd_ps(_mm256_unpacklo_pd(_mm256_castps_pd(a), _mm256_castps_pd(b)));
    }
    static F UnpackHiF64(F a, F b)
    {
        return _mm256_castpd_ps(_mm256_unpackhi_pd(_mm256_castps_pd(a), _mm256_castps_pd(b)));
    }

    // Frames 0 .. count - 1 (a multiple of 8) at base + frame x increment.
    // Adding 4 x increment to a position is exact wherever the closed form
    // is used, so the running sum is the closed form's value.
    static void FillPositions(double base, double increment, int count, int32_t* index, float* fraction)
    {
        const __m256d step = _mm256_set1_pd(4.0 * increment);
        __m256d p = _mm256_add_pd(_mm256_set1_pd(base), _mm256_mul_pd(_mm256_set_pd(3.0, 2.0, 1.0, 0.0),
                                                                      _mm256_set1_pd(increment)));
        for (int k = 0; k < count; k += 4)
        {
            const __m128i i = _mm256_cvttpd_epi32(p);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(index + k), i);
            _mm_storeu_ps(fraction + k, _mm256_cvtpd_ps(_mm256_sub_pd(p, _mm256_cvtepi32_pd(i))));
            p = _mm256_add_pd(p, step);
        }
    }

    // Index and fraction of 4 positions into index[0..3] and fraction[0..3].
    static void Store4(__m256d p, int32_t* index, float* fraction)
    {
        const __m128i i = _mm256_cvttpd_epi32(p);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(index), i);
        _mm_storeu_ps(fraction, _mm256_cvtpd_ps(_mm256_sub_pd(p, _mm256_cvtepi32_pd(i))));
    }

    // The loop fill when 16 steps are shorter than the loop: a group of 8
    // frames from a base below the loop end wraps at most once, lane j at
    // base + j x increment less one length where that reaches the loop end,
    // and the next group's base is this one's plus 8 steps, wrapped alike.
    // Two chains of bases, for the even and the odd groups, 16 steps apart.
    static double FillLoopedGroups(double base, double increment, double loopEnd, double length, int count,
                                   int32_t* index, float* fraction)
    {
        const __m256d step = _mm256_set1_pd(increment);
        const __m256d low = _mm256_mul_pd(_mm256_set_pd(3.0, 2.0, 1.0, 0.0), step);
        const __m256d high = _mm256_mul_pd(_mm256_set_pd(7.0, 6.0, 5.0, 4.0), step);
        const __m256d end = _mm256_set1_pd(loopEnd), loop = _mm256_set1_pd(length);
        const __m256d step8 = _mm256_set1_pd(8.0 * increment), step16 = _mm256_set1_pd(16.0 * increment);
        const auto wrap = [&](__m256d v)
        { return _mm256_sub_pd(v, _mm256_and_pd(_mm256_cmp_pd(v, end, _CMP_GE_OQ), loop)); };
        __m256d even = _mm256_set1_pd(base);
        __m256d odd = wrap(_mm256_add_pd(even, step8));
        int k = 0;
        for (; k + 16 <= count; k += 16)
        {
            Store4(wrap(_mm256_add_pd(even, low)), index + k, fraction + k);
            Store4(wrap(_mm256_add_pd(even, high)), index + k + 4, fraction + k + 4);
            Store4(wrap(_mm256_add_pd(odd, low)), index + k + 8, fraction + k + 8);
            Store4(wrap(_mm256_add_pd(odd, high)), index + k + 12, fraction + k + 12);
            even = wrap(_mm256_add_pd(even, step16));
            odd = wrap(_mm256_add_pd(odd, step16));
        }
        if (k < count) // one group of 8 left
        {
            Store4(wrap(_mm256_add_pd(even, low)), index + k, fraction + k);
            Store4(wrap(_mm256_add_pd(even, high)), index + k + 4, fraction + k + 4);
            return _mm256_cvtsd_f64(odd);
        }
        return _mm256_cvtsd_f64(even);
    }

    // Positions at or past the loop end, moved into the loop by whole lengths:
    // the quotient is estimated, then corrected by exact comparisons.
    static __m256d Wrap(__m256d v, __m256d start, __m256d end, __m256d loop, __m256d inverse)
    {
        const __m256d wrapped = _mm256_cmp_pd(v, end, _CMP_GE_OQ);
        const __m256d passes = _mm256_round_pd(_mm256_mul_pd(_mm256_sub_pd(v, start), inverse),
                                               _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
        __m256d p = _mm256_sub_pd(v, _mm256_mul_pd(passes, loop));
        p = _mm256_sub_pd(p, _mm256_and_pd(_mm256_cmp_pd(p, end, _CMP_GE_OQ), loop));
        p = _mm256_add_pd(p, _mm256_and_pd(_mm256_cmp_pd(p, start, _CMP_LT_OQ), loop));
        return _mm256_blendv_pd(v, p, wrapped);
    }

    // Read index and fraction of count (a multiple of 4) unwrapped positions,
    // wrapped into the loop when length > 0.
    static void ConvertPositions(const double* at, int count, double loopEnd, double length, int32_t* index,
                                 float* fraction)
    {
        const bool looping = length > 0.0;
        const __m256d start = _mm256_set1_pd(loopEnd - length), end = _mm256_set1_pd(loopEnd),
                      loop = _mm256_set1_pd(length), inverse = _mm256_set1_pd(looping ? 1.0 / length : 0.0);
        for (int k = 0; k < count; k += 4)
        {
            __m256d p = _mm256_loadu_pd(at + k);
            if (looping) p = Wrap(p, start, end, loop, inverse);
            const __m128i i = _mm256_cvttpd_epi32(p);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(index + k), i);
            _mm_storeu_ps(fraction + k, _mm256_cvtpd_ps(_mm256_sub_pd(p, _mm256_cvtepi32_pd(i))));
        }
    }

    // Frames 0 .. count - 1 (a multiple of 8) of the loop fill (see
    // FillLoopedFunction): lane u = base + frame x increment lies at u once it
    // has wrapped into the loop (u >= loopEnd) at loopStart + (u - loopStart)
    // mod length. The quotient is estimated and then corrected by exact
    // comparisons, so no lane depends on the previous group's wrap.
    static double FillLoopedPositions(double base, double increment, double loopEnd, double length, int count,
                                      int32_t* index, float* fraction)
    {
        if (16.0 * increment < length)
            return FillLoopedGroups(base, increment, loopEnd, length, count, index, fraction);
        const double loopStart = loopEnd - length;
        const __m256d start = _mm256_set1_pd(loopStart), end = _mm256_set1_pd(loopEnd),
                      loop = _mm256_set1_pd(length);
        const __m256d inverse = _mm256_set1_pd(1.0 / length), step = _mm256_set1_pd(4.0 * increment);
        __m256d u = _mm256_add_pd(_mm256_set1_pd(base), _mm256_mul_pd(_mm256_set_pd(3.0, 2.0, 1.0, 0.0),
                                                                      _mm256_set1_pd(increment)));
        const auto wrap = [&](__m256d v) { return Wrap(v, start, end, loop, inverse); };
        for (int k = 0; k < count; k += 4)
        {
            const __m256d p = wrap(u);
            u = _mm256_add_pd(u, step);
            const __m128i i = _mm256_cvttpd_epi32(p);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(index + k), i);
            _mm_storeu_ps(fraction + k, _mm256_cvtpd_ps(_mm256_sub_pd(p, _mm256_cvtepi32_pd(i))));
        }
        return _mm256_cvtsd_f64(wrap(_mm256_set1_pd(base + count * increment)));
    }
};

#include "voice/ZBlockKernels.inl"

} // namespace

#if defined(__clang__)
#pragma clang attribute pop
#elif defined(__GNUC__)
#pragma GCC pop_options
#endif

const ZBlockKernels::Set ZBlockKernels::avx2Set = {Interpolate<Avx2>, Mix<Avx2>, FillLinear<Avx2>,
                                                   FillLooped<Avx2>, ConvertPositions<Avx2>};
