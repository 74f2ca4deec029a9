// The block kernels for every x86-64 processor (SSE2, four lanes).
#include "voice/ZBlockRendering.h"

#include <emmintrin.h>

#pragma STDC FP_CONTRACT OFF
#if defined(__clang__)
#pragma clang fp contract(off)
#endif

namespace
{

struct Sse2
{
    using F = __m128;
    using I = __m128i;
    // Gathers beat per-frame loads and transposes.
    static constexpr bool FastGather = false;
    static constexpr int Width = 4;

    static F Set(float v) { return _mm_set1_ps(v); }
    static F Add(F a, F b) { return _mm_add_ps(a, b); }
    static F Sub(F a, F b) { return _mm_sub_ps(a, b); }
    static F Mul(F a, F b) { return _mm_mul_ps(a, b); }
    static F LoadF(const float* p) { return _mm_loadu_ps(p); }
    static void StoreF(float* p, F v) { _mm_storeu_ps(p, v); }
    static I LoadI(const int32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static bool AllWithin(I v, int32_t low, int32_t high)
    {
        const I outside =
            _mm_or_si128(_mm_cmplt_epi32(v, _mm_set1_epi32(low)), _mm_cmpgt_epi32(v, _mm_set1_epi32(high)));
        return _mm_movemask_epi8(outside) == 0;
    }
    static F IsZero(F x) { return _mm_cmpeq_ps(x, _mm_setzero_ps()); }
    static F Select(F mask, F yes, F no) { return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no)); }

    template <int Stride, int Offset> static I Load64(const int16_t* v, const int32_t* index)
    {
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + Stride * (index[0] + Offset)));
    }
    template <int Stride, int Offset> static I Load128(const int16_t* v, const int32_t* index)
    {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + Stride * (index[0] + Offset)));
    }
    template <int Stride, int Offset> static F LoadF128(const float* v, const int32_t* index)
    {
        return _mm_loadu_ps(v + Stride * (index[0] + Offset));
    }
    static I UnpackLo64(I a, I b) { return _mm_unpacklo_epi64(a, b); }
    static I UnpackLo32(I a, I b) { return _mm_unpacklo_epi32(a, b); }
    static I UnpackHi32(I a, I b) { return _mm_unpackhi_epi32(a, b); }
    static I UnpackLo16(I a, I b) { return _mm_unpacklo_epi16(a, b); }
    static I UnpackHi16(I a, I b) { return _mm_unpackhi_epi16(a, b); }
    // Sign-extends the low or high four 16-bit values to 32 bits.
    static I WidenLo16(I v) { return _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16); }
    static I WidenHi16(I v) { return _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16); }
    static F ToFloat(I v) { return _mm_cvtepi32_ps(v); }
    static F UnpackLoF(F a, F b) { return _mm_unpacklo_ps(a, b); }
    static F UnpackHiF(F a, F b) { return _mm_unpackhi_ps(a, b); }
    static F UnpackLoF64(F a, F b)
    {
        return _mm_castpd_ps(_mm_unpacklo_pd(_mm_castps_pd(a), _mm_castps_pd(b)));
    }
    static F UnpackHiF64(F a, F b)
    {
        return _mm_castpd_ps(_mm_unpackhi_pd(_mm_castps_pd(a), _mm_castps_pd(b)));
    }

    // Frames 0 .. count - 1 (a multiple of 4) at base + frame x increment.
    // Adding 2 x increment to a position is exact wherever the closed form
    // is used, so the running sum is the closed form's value.
    static void FillPositions(double base, double increment, int count, int32_t* index, float* fraction)
    {
        const __m128d step = _mm_set1_pd(2.0 * increment);
        __m128d p = _mm_add_pd(_mm_set1_pd(base), _mm_mul_pd(_mm_set_pd(1.0, 0.0), _mm_set1_pd(increment)));
        for (int k = 0; k < count; k += 4)
        {
            const __m128d q = _mm_add_pd(p, step);
            const __m128i i0 = _mm_cvttpd_epi32(p);
            const __m128i i1 = _mm_cvttpd_epi32(q);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(index + k), _mm_unpacklo_epi64(i0, i1));
            const __m128 f0 = _mm_cvtpd_ps(_mm_sub_pd(p, _mm_cvtepi32_pd(i0)));
            const __m128 f1 = _mm_cvtpd_ps(_mm_sub_pd(q, _mm_cvtepi32_pd(i1)));
            _mm_storeu_ps(fraction + k, _mm_movelh_ps(f0, f1));
            p = _mm_add_pd(q, step);
        }
    }

    // Positions at or past the loop end, moved into the loop by whole lengths:
    // the quotient is estimated, then corrected by exact comparisons.
    static __m128d Wrap(__m128d v, __m128d start, __m128d end, __m128d loop, __m128d inverse)
    {
        const __m128d wrapped = _mm_cmpge_pd(v, end);
        const __m128d passes = _mm_cvtepi32_pd(_mm_cvttpd_epi32(_mm_mul_pd(_mm_sub_pd(v, start), inverse)));
        __m128d p = _mm_sub_pd(v, _mm_mul_pd(passes, loop));
        p = _mm_sub_pd(p, _mm_and_pd(_mm_cmpge_pd(p, end), loop));
        p = _mm_add_pd(p, _mm_and_pd(_mm_cmplt_pd(p, start), loop));
        return _mm_or_pd(_mm_and_pd(wrapped, p), _mm_andnot_pd(wrapped, v));
    }

    // Read index and fraction of count (a multiple of 2) unwrapped positions,
    // wrapped into the loop when length > 0.
    static void ConvertPositions(const double* at, int count, double loopEnd, double length, int32_t* index,
                                 float* fraction)
    {
        const bool looping = length > 0.0;
        const __m128d start = _mm_set1_pd(loopEnd - length), end = _mm_set1_pd(loopEnd),
                      loop = _mm_set1_pd(length), inverse = _mm_set1_pd(looping ? 1.0 / length : 0.0);
        for (int k = 0; k < count; k += 2)
        {
            __m128d p = _mm_loadu_pd(at + k);
            if (looping) p = Wrap(p, start, end, loop, inverse);
            const __m128i i = _mm_cvttpd_epi32(p);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(index + k), i);
            _mm_storel_pi(reinterpret_cast<__m64*>(fraction + k),
                          _mm_cvtpd_ps(_mm_sub_pd(p, _mm_cvtepi32_pd(i))));
        }
    }

    // Frames 0 .. count - 1 (a multiple of 4) of the loop fill (see
    // FillLoopedFunction): lane u = base + frame x increment lies at u once it
    // has wrapped into the loop (u >= loopEnd) at loopStart + (u - loopStart)
    // mod length. The quotient is estimated and then corrected by exact
    // comparisons, so no lane depends on the previous group's wrap.
    static double FillLoopedPositions(double base, double increment, double loopEnd, double length, int count,
                                      int32_t* index, float* fraction)
    {
        const double loopStart = loopEnd - length;
        const __m128d start = _mm_set1_pd(loopStart), end = _mm_set1_pd(loopEnd), loop = _mm_set1_pd(length);
        const __m128d inverse = _mm_set1_pd(1.0 / length), step = _mm_set1_pd(2.0 * increment);
        __m128d u = _mm_add_pd(_mm_set1_pd(base), _mm_mul_pd(_mm_set_pd(1.0, 0.0), _mm_set1_pd(increment)));
        const auto wrap = [&](__m128d v) { return Wrap(v, start, end, loop, inverse); };
        for (int k = 0; k < count; k += 4)
        {
            const __m128d p0 = wrap(u);
            u = _mm_add_pd(u, step);
            const __m128d p1 = wrap(u);
            u = _mm_add_pd(u, step);
            const __m128i i0 = _mm_cvttpd_epi32(p0);
            const __m128i i1 = _mm_cvttpd_epi32(p1);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(index + k), _mm_unpacklo_epi64(i0, i1));
            const __m128 f0 = _mm_cvtpd_ps(_mm_sub_pd(p0, _mm_cvtepi32_pd(i0)));
            const __m128 f1 = _mm_cvtpd_ps(_mm_sub_pd(p1, _mm_cvtepi32_pd(i1)));
            _mm_storeu_ps(fraction + k, _mm_movelh_ps(f0, f1));
        }
        return _mm_cvtsd_f64(wrap(_mm_set1_pd(base + count * increment)));
    }
};

#include "voice/ZBlockKernels.inl"

} // namespace

const ZBlockKernels::Set ZBlockKernels::baselineSet = {Interpolate<Sse2>, Mix<Sse2>, FillLinear<Sse2>,
                                                       FillLooped<Sse2>, ConvertPositions<Sse2>};
