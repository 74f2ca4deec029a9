// The block kernels, written once over a vector type V and included by one
// source file per instruction set, inside an anonymous namespace (each copy
// is compiled for its own instruction set and must not be shared).
//
// V provides W lanes of floats and 32-bit integers. The unpack operations act
// within each 128-bit lane, so with W = 8 or 16 the 128-bit lane L holds frames
// 4L .. 4L + 3 and the transposes are those of W = 4. V's chunk loads put
// frame k + 4L's values into lane L: Load<Stride, Offset> (values, index + k)
// reads from values + Stride x (index[k + 4L] + Offset).
//
// Equality with the frame-by-frame path: every lane performs the scalar
// operations of Resample, the envelope and gain products and the mix in the
// same order, in single precision, without fused multiply-adds (the files are
// compiled without FMA and with contraction off).

constexpr float Scale16 = 1.0f / 32768.0f;

// ZULUtil::Interpolator, one quality at a time.
template <int Quality> inline float InterpolateScalar(float x, float a, float b, float c, float d)
{
    if constexpr (Quality == 0)
        return b + (c - b) * x;
    else if constexpr (Quality == 1)
    {
        const float k1 = 0.5f * (c - a);
        const float k3 = 0.5f * (3.0f * (b - c) - a + d);
        const float k2 = 2.0f * c + a - 0.5f * (5.0f * b + d);
        return ((k3 * x + k2) * x + k1) * x + b;
    }
    else
    {
        const float z = x - 0.5f;
        const float even1 = c + b, odd1 = c - b;
        const float even2 = d + a, odd2 = d - a;
        const float k0 = even1 * 0.45868972f + even2 * 0.041314021f;
        const float k1 = odd1 * 0.48068026f + odd2 * 0.17577925f;
        const float k2 = even1 * -0.246185f + even2 * 0.24614027f;
        const float k3 = odd1 * -0.36030924f + odd2 * 0.10174986f;
        return ((k3 * z + k2) * z + k1) * z + k0;
    }
}

template <class V, int Quality>
inline typename V::F InterpolateVector(typename V::F x, typename V::F a, typename V::F b, typename V::F c,
                                       typename V::F d)
{
    using F = typename V::F;
    if constexpr (Quality == 0)
        return V::Add(b, V::Mul(V::Sub(c, b), x));
    else if constexpr (Quality == 1)
    {
        const F half = V::Set(0.5f);
        const F k1 = V::Mul(half, V::Sub(c, a));
        const F k3 = V::Mul(half, V::Add(V::Sub(V::Mul(V::Set(3.0f), V::Sub(b, c)), a), d));
        const F k2 =
            V::Sub(V::Add(V::Mul(V::Set(2.0f), c), a), V::Mul(half, V::Add(V::Mul(V::Set(5.0f), b), d)));
        return V::Add(V::Mul(V::Add(V::Mul(V::Add(V::Mul(k3, x), k2), x), k1), x), b);
    }
    else
    {
        const F z = V::Sub(x, V::Set(0.5f));
        const F even1 = V::Add(c, b), odd1 = V::Sub(c, b);
        const F even2 = V::Add(d, a), odd2 = V::Sub(d, a);
        const F k0 = V::Add(V::Mul(even1, V::Set(0.45868972f)), V::Mul(even2, V::Set(0.041314021f)));
        const F k1 = V::Add(V::Mul(odd1, V::Set(0.48068026f)), V::Mul(odd2, V::Set(0.17577925f)));
        const F k2 = V::Add(V::Mul(even1, V::Set(-0.246185f)), V::Mul(even2, V::Set(0.24614027f)));
        const F k3 = V::Add(V::Mul(odd1, V::Set(-0.36030924f)), V::Mul(odd2, V::Set(0.10174986f)));
        return V::Add(V::Mul(V::Add(V::Mul(V::Add(V::Mul(k3, z), k2), z), k1), z), k0);
    }
}

// ZSample::GetFrame on a raw buffer.
template <bool Sixteen, bool Mono>
inline void SourceFrame(const ZSourceFrames& s, uint64_t frame, float& left, float& right)
{
    if (frame >= s.frames) frame = s.frames - 1;
    if constexpr (Sixteen)
    {
        if constexpr (Mono)
            left = right = s.values16[frame] * Scale16;
        else
        {
            left = s.values16[2 * frame] * Scale16;
            right = s.values16[2 * frame + 1] * Scale16;
        }
    }
    else if constexpr (Mono)
        left = right = s.valuesFloat[frame];
    else
    {
        left = s.valuesFloat[2 * frame];
        right = s.valuesFloat[2 * frame + 1];
    }
}

// One frame exactly as ZVoice::Resample, with the clamped reads of GetFrame.
template <bool Sixteen, bool Mono, int Quality>
inline void InterpolateFrame(const ZSourceFrames& s, int32_t i, float x, float& left, float& right)
{
    const uint64_t frame = static_cast<uint64_t>(i);
    if (x == 0.0f)
    {
        SourceFrame<Sixteen, Mono>(s, frame, left, right);
        return;
    }
    float l[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float r[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (i > 0) SourceFrame<Sixteen, Mono>(s, frame - 1, l[0], r[0]);
    SourceFrame<Sixteen, Mono>(s, frame, l[1], r[1]);
    SourceFrame<Sixteen, Mono>(s, frame + 1, l[2], r[2]);
    SourceFrame<Sixteen, Mono>(s, frame + 2, l[3], r[3]);
    left = InterpolateScalar<Quality>(x, l[0], l[1], l[2], l[3]);
    if constexpr (!Mono) right = InterpolateScalar<Quality>(x, r[0], r[1], r[2], r[3]);
}

// The four taps (frames i - 1 .. i + 2) of W frames whose taps all lie inside
// the buffer, as W-lane vectors of each tap and channel.
template <class V, bool Sixteen, bool Mono> struct Taps
{
    typename V::F a, b, c, d;     // left, or the only channel
    typename V::F ar, br, cr, dr; // right
};

template <class V, bool Sixteen, bool Mono>
inline Taps<V, Sixteen, Mono> LoadTaps(const ZSourceFrames& s, const int32_t* index)
{
    using I = typename V::I;
    using F = typename V::F;
    Taps<V, Sixteen, Mono> t;
    if constexpr (Sixteen && Mono && !V::FastGather)
    {
        // Per frame, 4 values a b c d (8 bytes); per lane, two 16-bit transposes.
        const int16_t* v = s.values16;
        I f[4];
        for (int k = 0; k < 4; ++k)
            f[k] = V::template Load64<1, -1>(v, index + k);
        const I v01 = V::UnpackLo64(f[0], f[1]); // a0 b0 c0 d0 a1 b1 c1 d1
        const I v23 = V::UnpackLo64(f[2], f[3]);
        const I t0 = V::UnpackLo16(v01, v23); // a0 a2 b0 b2 c0 c2 d0 d2
        const I t1 = V::UnpackHi16(v01, v23); // a1 a3 b1 b3 c1 c3 d1 d3
        const I ab = V::UnpackLo16(t0, t1);   // a0 a1 a2 a3 b0 b1 b2 b3
        const I cd = V::UnpackHi16(t0, t1);   // c0 c1 c2 c3 d0 d1 d2 d3
        const F scale = V::Set(Scale16);
        t.a = V::Mul(V::ToFloat(V::WidenLo16(ab)), scale);
        t.b = V::Mul(V::ToFloat(V::WidenHi16(ab)), scale);
        t.c = V::Mul(V::ToFloat(V::WidenLo16(cd)), scale);
        t.d = V::Mul(V::ToFloat(V::WidenHi16(cd)), scale);
    }
    else if constexpr (Sixteen && Mono)
    {
        // With fast gathers: one 32-bit read per frame at i - 1 holds a (low
        // half) and b, one at i + 1 holds c and d.
        const I i = V::LoadI(index);
        const I ab = V::template Gather32<2>(s.values16 - 1, i);
        const I cd = V::template Gather32<2>(s.values16 + 1, i);
        const F scale = V::Set(Scale16);
        t.a = V::Mul(V::ToFloat(V::LowHalf16(ab)), scale);
        t.b = V::Mul(V::ToFloat(V::HighHalf16(ab)), scale);
        t.c = V::Mul(V::ToFloat(V::LowHalf16(cd)), scale);
        t.d = V::Mul(V::ToFloat(V::HighHalf16(cd)), scale);
    }
    else if constexpr (Sixteen)
    {
        // Per frame aL aR bL bR cL cR dL dR (16 bytes).
        const int16_t* v = s.values16;
        I f[4];
        for (int k = 0; k < 4; ++k)
            f[k] = V::template Load128<2, -1>(v, index + k);
        const I t0 = V::UnpackLo16(f[0], f[1]); // aL0 aL1 aR0 aR1 bL0 bL1 bR0 bR1
        const I t1 = V::UnpackHi16(f[0], f[1]); // cL0 cL1 cR0 cR1 dL0 dL1 dR0 dR1
        const I t2 = V::UnpackLo16(f[2], f[3]);
        const I t3 = V::UnpackHi16(f[2], f[3]);
        const I a = V::UnpackLo32(t0, t2); // aL0 aL1 aL2 aL3 aR0 aR1 aR2 aR3
        const I b = V::UnpackHi32(t0, t2);
        const I c = V::UnpackLo32(t1, t3);
        const I d = V::UnpackHi32(t1, t3);
        const F scale = V::Set(Scale16);
        t.a = V::Mul(V::ToFloat(V::WidenLo16(a)), scale);
        t.ar = V::Mul(V::ToFloat(V::WidenHi16(a)), scale);
        t.b = V::Mul(V::ToFloat(V::WidenLo16(b)), scale);
        t.br = V::Mul(V::ToFloat(V::WidenHi16(b)), scale);
        t.c = V::Mul(V::ToFloat(V::WidenLo16(c)), scale);
        t.cr = V::Mul(V::ToFloat(V::WidenHi16(c)), scale);
        t.d = V::Mul(V::ToFloat(V::WidenLo16(d)), scale);
        t.dr = V::Mul(V::ToFloat(V::WidenHi16(d)), scale);
    }
    else if constexpr (Mono && !V::FastGather)
    {
        // Per frame a b c d (16 bytes): a 4 x 4 transpose per lane.
        const float* v = s.valuesFloat;
        F f[4];
        for (int k = 0; k < 4; ++k)
            f[k] = V::template LoadF128<1, -1>(v, index + k);
        const F t0 = V::UnpackLoF(f[0], f[1]); // a0 a1 b0 b1
        const F t1 = V::UnpackLoF(f[2], f[3]); // a2 a3 b2 b3
        const F t2 = V::UnpackHiF(f[0], f[1]); // c0 c1 d0 d1
        const F t3 = V::UnpackHiF(f[2], f[3]);
        t.a = V::UnpackLoF64(t0, t1);
        t.b = V::UnpackHiF64(t0, t1);
        t.c = V::UnpackLoF64(t2, t3);
        t.d = V::UnpackHiF64(t2, t3);
    }
    else if constexpr (Mono)
    {
        const I i = V::LoadI(index);
        const float* v = s.valuesFloat;
        t.a = V::template GatherF<4>(v - 1, i);
        t.b = V::template GatherF<4>(v, i);
        t.c = V::template GatherF<4>(v + 1, i);
        t.d = V::template GatherF<4>(v + 2, i);
    }
    else
    {
        // Per frame aL aR bL bR and cL cR dL dR (2 x 16 bytes).
        const float* v = s.valuesFloat;
        F low[4], high[4];
        for (int k = 0; k < 4; ++k)
        {
            low[k] = V::template LoadF128<2, -1>(v, index + k);
            high[k] = V::template LoadF128<2, 1>(v, index + k);
        }
        const F p0 = V::UnpackLoF(low[0], low[1]); // aL0 aL1 aR0 aR1
        const F p1 = V::UnpackLoF(low[2], low[3]);
        const F q0 = V::UnpackHiF(low[0], low[1]); // bL0 bL1 bR0 bR1
        const F q1 = V::UnpackHiF(low[2], low[3]);
        const F r0 = V::UnpackLoF(high[0], high[1]); // cL0 cL1 cR0 cR1
        const F r1 = V::UnpackLoF(high[2], high[3]);
        const F s0 = V::UnpackHiF(high[0], high[1]); // dL0 dL1 dR0 dR1
        const F s1 = V::UnpackHiF(high[2], high[3]);
        t.a = V::UnpackLoF64(p0, p1);
        t.ar = V::UnpackHiF64(p0, p1);
        t.b = V::UnpackLoF64(q0, q1);
        t.br = V::UnpackHiF64(q0, q1);
        t.c = V::UnpackLoF64(r0, r1);
        t.cr = V::UnpackHiF64(r0, r1);
        t.d = V::UnpackLoF64(s0, s1);
        t.dr = V::UnpackHiF64(s0, s1);
    }
    return t;
}

template <class V, bool Sixteen, bool Mono, int Quality>
void InterpolateRun(const ZSourceFrames& s, const int32_t* index, const float* fraction, int count,
                    float* left, float* right)
{
    using F = typename V::F;
    constexpr int W = V::Width;
    // Taps i - 1 .. i + 2 lie inside the buffer for 1 <= i <= frames - 3.
    const int64_t lastInside = static_cast<int64_t>(s.frames) - 3;
    const int32_t insideLimit = static_cast<int32_t>(lastInside > 0x7FFFFFFF ? 0x7FFFFFFF : lastInside);
    int k = 0;
    if (insideLimit >= 1)
        for (; k + W <= count; k += W)
        {
            if (!V::AllWithin(V::LoadI(index + k), 1, insideLimit))
            {
                for (int j = k; j < k + W; ++j)
                    InterpolateFrame<Sixteen, Mono, Quality>(s, index[j], fraction[j], left[j], right[j]);
                continue;
            }
            const Taps<V, Sixteen, Mono> t = LoadTaps<V, Sixteen, Mono>(s, index + k);
            const F x = V::LoadF(fraction + k);
            const auto exact = V::IsZero(x); // Resample reads frame i itself there
            V::StoreF(left + k, V::Select(exact, t.b, InterpolateVector<V, Quality>(x, t.a, t.b, t.c, t.d)));
            if constexpr (!Mono)
                V::StoreF(right + k,
                          V::Select(exact, t.br, InterpolateVector<V, Quality>(x, t.ar, t.br, t.cr, t.dr)));
        }
    for (; k < count; ++k)
        InterpolateFrame<Sixteen, Mono, Quality>(s, index[k], fraction[k], left[k], right[k]);
}

template <class V, bool Sixteen, bool Mono>
void InterpolateQuality(const ZSourceFrames& s, int quality, const int32_t* index, const float* fraction,
                        int count, float* left, float* right)
{
    if (quality == 0)
        InterpolateRun<V, Sixteen, Mono, 0>(s, index, fraction, count, left, right);
    else if (quality == 1)
        InterpolateRun<V, Sixteen, Mono, 1>(s, index, fraction, count, left, right);
    else
        InterpolateRun<V, Sixteen, Mono, 2>(s, index, fraction, count, left, right);
}

template <class V>
void Interpolate(const ZSourceFrames& s, int quality, const int32_t* index, const float* fraction, int count,
                 float* left, float* right)
{
    if (s.values16)
    {
        if (s.mono)
            InterpolateQuality<V, true, true>(s, quality, index, fraction, count, left, right);
        else
            InterpolateQuality<V, true, false>(s, quality, index, fraction, count, left, right);
    }
    else if (s.mono)
        InterpolateQuality<V, false, true>(s, quality, index, fraction, count, left, right);
    else
        InterpolateQuality<V, false, false>(s, quality, index, fraction, count, left, right);
}

template <class V>
void Mix(const float* left, const float* right, const float* envelope, float sampleLeft, float sampleRight,
         const float* gain, const float* panLeft, const float* panRight, int count, float* outLeft,
         float* outRight)
{
    using F = typename V::F;
    constexpr int W = V::Width;
    const bool mono = left == right; // the same products on both sides
    const F sl = V::Set(sampleLeft), sr = V::Set(sampleRight);
    int k = 0;
    for (; k + W <= count; k += W)
    {
        const F g = V::LoadF(gain + k);
        const F shaped = V::Mul(V::LoadF(left + k), V::LoadF(envelope + k));
        const F l = V::Mul(shaped, sl);
        const F r = V::Mul(mono ? shaped : V::Mul(V::LoadF(right + k), V::LoadF(envelope + k)), sr);
        V::StoreF(outLeft + k, V::Add(V::LoadF(outLeft + k), V::Mul(V::Mul(l, g), V::LoadF(panLeft + k))));
        V::StoreF(outRight + k, V::Add(V::LoadF(outRight + k), V::Mul(V::Mul(r, g), V::LoadF(panRight + k))));
    }
    for (; k < count; ++k)
    {
        float l = left[k] * envelope[k];
        float r = right[k] * envelope[k];
        l *= sampleLeft;
        r *= sampleRight;
        outLeft[k] += l * gain[k] * panLeft[k];
        outRight[k] += r * gain[k] * panRight[k];
    }
}

template <class V> void FillLinear(double base, double increment, int count, int32_t* index, float* fraction)
{
    const int bulk = count - count % V::Width;
    V::FillPositions(base, increment, bulk, index, fraction);
    for (int k = bulk; k < count; ++k)
    {
        const double at = base + static_cast<double>(k) * increment;
        const int32_t i = static_cast<int32_t>(at);
        index[k] = i;
        fraction[k] = static_cast<float>(at - i);
    }
}

template <class V>
double FillLooped(double base, double increment, double loopEnd, double length, int count, int32_t* index,
                  float* fraction)
{
    const int bulk = count - count % V::Width;
    double at = V::FillLoopedPositions(base, increment, loopEnd, length, bulk, index, fraction);
    for (int k = bulk; k < count; ++k)
    {
        const int32_t i = static_cast<int32_t>(at);
        index[k] = i;
        fraction[k] = static_cast<float>(at - i);
        at += increment;
        if (at >= loopEnd) at -= length;
    }
    return at;
}

// V::ConvertPositions, and the same in scalar form for the frames after its
// whole groups.
template <class V>
void ConvertPositions(const double* at, int count, double loopEnd, double length, int32_t* index,
                      float* fraction)
{
    constexpr int Group = V::Width / 2; // doubles per vector
    const int bulk = count - count % Group;
    V::ConvertPositions(at, bulk, loopEnd, length, index, fraction);
    const double loopStart = loopEnd - length;
    for (int k = bulk; k < count; ++k)
    {
        double p = at[k];
        if (length > 0.0 && p >= loopEnd)
        {
            p -= length * static_cast<double>(static_cast<int64_t>((p - loopStart) / length));
            if (p >= loopEnd) p -= length;
            if (p < loopStart) p += length;
        }
        const int32_t i = static_cast<int32_t>(p);
        index[k] = i;
        fraction[k] = static_cast<float>(p - i);
    }
}
