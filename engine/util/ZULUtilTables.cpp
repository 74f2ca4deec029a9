// Lookup tables and small numeric helpers of the audio path.
#include "ZUL/ZULUtil.h"

#include <cmath>
#include <cstdlib>

// Filled only by BuildTables; until it runs every entry is 0, so GetPowerOf2 returns 0 for any
// argument within ±24 semitones. GetPowerOf2 reads indices 0 to 4800 only.
float ZULUtil::PowerOf2[ZULUtil::PowerOf2Size];
// Filled only by BuildTables; until then every entry is 0. GetPowerOf10 reads indices 0 to 6000
// only, where 0 is -60 dB and 6000 is 0 dB.
float ZULUtil::PowerOf10[ZULUtil::PowerOf10Size];

namespace
{
// 2400 cents is 24 semitones, the same span as PowerOf2Range, so the table is symmetric: -24
// semitones lands on index 0 and +24 on index 4800.
constexpr int PowerOf2Centre = 2400;     // index of 2^0
// 6000 hundredths of a dB is 60 dB, so PowerOf10Floor lands exactly on index 0.
constexpr int PowerOf10Centre = 6000;    // index of 10^0
// Arguments outside this range, or NaN, skip the table and go to std::pow.
constexpr float PowerOf2Range = 24.0f;   // semitones covered either side
// Gains below this floor, and every positive gain, are computed with std::pow.
constexpr float PowerOf10Floor = -60.0f; // dB at index 0
} // namespace

// Velocity curves, indexed by MIDI velocity; values from 0 (quietest) to 1.
// Normal: a fast rise flattening towards 1, stored to six significant digits.
const float ZULUtil::VelocityMapNormal[128] = {
    0.01f,     0.0233334f, 0.0466667f, 0.0666667f, 0.09f,     0.11f,     0.13f,     0.15f,     0.17f,
    0.186667f, 0.203333f,  0.223333f,  0.24f,      0.256667f, 0.27f,     0.286667f, 0.303333f, 0.316667f,
    0.333333f, 0.346667f,  0.36f,      0.373333f,  0.386667f, 0.4f,      0.413333f, 0.423333f, 0.436667f,
    0.446667f, 0.46f,      0.47f,      0.483333f,  0.493333f, 0.503333f, 0.513333f, 0.523333f, 0.533333f,
    0.543333f, 0.553333f,  0.563333f,  0.57f,      0.58f,     0.59f,     0.596667f, 0.606667f, 0.613333f,
    0.623333f, 0.63f,      0.64f,      0.646667f,  0.653333f, 0.66f,     0.67f,     0.676667f, 0.683333f,
    0.69f,     0.696667f,  0.703333f,  0.71f,      0.716667f, 0.723333f, 0.73f,     0.736667f, 0.74f,
    0.746667f, 0.753333f,  0.76f,      0.766667f,  0.77f,     0.776667f, 0.783333f, 0.786667f, 0.793333f,
    0.796667f, 0.803333f,  0.806667f,  0.813333f,  0.816667f, 0.823333f, 0.826667f, 0.833333f, 0.836667f,
    0.84f,     0.846667f,  0.85f,      0.853333f,  0.86f,     0.863333f, 0.866667f, 0.873333f, 0.876667f,
    0.88f,     0.883333f,  0.886667f,  0.893333f,  0.896667f, 0.9f,      0.903333f, 0.906667f, 0.91f,
    0.913333f, 0.916667f,  0.92f,      0.923333f,  0.93f,     0.933333f, 0.936667f, 0.94f,     0.943333f,
    0.946667f, 0.95f,      0.95f,      0.953333f,  0.956667f, 0.96f,     0.963333f, 0.966667f, 0.97f,
    0.973333f, 0.976667f,  0.98f,      0.98f,      0.983333f, 0.986667f, 0.99f,     0.993333f, 0.996667f,
    0.996667f, 1.0f,
};
// Strong: 1 - sqrt(1 - ((i + 1) / 128)^2), slow at first, 1 at 127.
const float ZULUtil::VelocityMapStrong[128] = {
    0.0f,
    0.000122077764f,
    0.000274695932f,
    0.000488400518f,
    0.000763230714f,
    0.00109923697f,
    0.00149648106f,
    0.00195503608f,
    0.00247498661f,
    0.00305642869f,
    0.00369946999f,
    0.00440422987f,
    0.00517083949f,
    0.00599944196f,
    0.00689019245f,
    0.00784325835f,
    0.00885881942f,
    0.00993706797f,
    0.0110782091f,
    0.0122824607f,
    0.0135500539f,
    0.0148812334f,
    0.0162762571f,
    0.0177353972f,
    0.0192589397f,
    0.0208471854f,
    0.0225004496f,
    0.0242190628f,
    0.0260033709f,
    0.0278537356f,
    0.029770535f,
    0.0317541634f,
    0.0338050327f,
    0.0359235718f,
    0.0381102279f,
    0.0403654667f,
    0.0426897728f,
    0.0450836506f,
    0.0475476246f,
    0.0500822404f,
    0.0526880649f,
    0.0553656875f,
    0.0581157204f,
    0.0609387999f,
    0.0638355868f,
    0.0668067674f,
    0.0698530547f,
    0.0729751891f,
    0.0761739396f,
    0.0794501049f,
    0.0828045145f,
    0.0862380302f,
    0.0897515471f,
    0.0933459952f,
    0.0970223412f,
    0.100781589f,
    0.104624784f,
    0.108553011f,
    0.112567399f,
    0.116669123f,
    0.120859406f,
    0.12513952f,
    0.12951079f,
    0.133974596f,
    0.138532377f,
    0.143185633f,
    0.147935928f,
    0.152784893f,
    0.157734234f,
    0.16278573f,
    0.167941242f,
    0.173202715f,
    0.178572187f,
    0.184051788f,
    0.189643754f,
    0.195350426f,
    0.201174263f,
    0.207117846f,
    0.213183891f,
    0.21937525f,
    0.225694931f,
    0.232146102f,
    0.238732105f,
    0.245456471f,
    0.252322933f,
    0.259335444f,
    0.266498192f,
    0.273815623f,
    0.28129246f,
    0.288933734f,
    0.296744804f,
    0.304731392f,
    0.312899619f,
    0.321256043f,
    0.329807703f,
    0.338562172f,
    0.347527614f,
    0.356712848f,
    0.366127431f,
    0.375781739f,
    0.385687074f,
    0.395855783f,
    0.4063014f,
    0.417038809f,
    0.428084445f,
    0.439456528f,
    0.45117535f,
    0.463263624f,
    0.475746904f,
    0.48865412f,
    0.502018233f,
    0.515877082f,
    0.530274453f,
    0.545261493f,
    0.560898578f,
    0.577257836f,
    0.594426645f,
    0.612512601f,
    0.631650774f,
    0.652014727f,
    0.673833973f,
    0.697423176f,
    0.723234538f,
    0.751960815f,
    0.784765979f,
    0.823915193f,
    0.87524438f,
    1.0f,
};
// Weak: linear, i / 127.
const float ZULUtil::VelocityMapWeak[128] = {
    0.0f,          0.00787401575f, 0.0157480315f, 0.0236220472f, 0.031496063f,  0.0393700787f, 0.0472440945f,
    0.0551181102f, 0.062992126f,   0.0708661417f, 0.0787401575f, 0.0866141732f, 0.094488189f,  0.102362205f,
    0.11023622f,   0.118110236f,   0.125984252f,  0.133858268f,  0.141732283f,  0.149606299f,  0.157480315f,
    0.165354331f,  0.173228346f,   0.181102362f,  0.188976378f,  0.196850394f,  0.204724409f,  0.212598425f,
    0.220472441f,  0.228346457f,   0.236220472f,  0.244094488f,  0.251968504f,  0.25984252f,   0.267716535f,
    0.275590551f,  0.283464567f,   0.291338583f,  0.299212598f,  0.307086614f,  0.31496063f,   0.322834646f,
    0.330708661f,  0.338582677f,   0.346456693f,  0.354330709f,  0.362204724f,  0.37007874f,   0.377952756f,
    0.385826772f,  0.393700787f,   0.401574803f,  0.409448819f,  0.417322835f,  0.42519685f,   0.433070866f,
    0.440944882f,  0.448818898f,   0.456692913f,  0.464566929f,  0.472440945f,  0.480314961f,  0.488188976f,
    0.496062992f,  0.503937008f,   0.511811024f,  0.519685039f,  0.527559055f,  0.535433071f,  0.543307087f,
    0.551181102f,  0.559055118f,   0.566929134f,  0.57480315f,   0.582677165f,  0.590551181f,  0.598425197f,
    0.606299213f,  0.614173228f,   0.622047244f,  0.62992126f,   0.637795276f,  0.645669291f,  0.653543307f,
    0.661417323f,  0.669291339f,   0.677165354f,  0.68503937f,   0.692913386f,  0.700787402f,  0.708661417f,
    0.716535433f,  0.724409449f,   0.732283465f,  0.74015748f,   0.748031496f,  0.755905512f,  0.763779528f,
    0.771653543f,  0.779527559f,   0.787401575f,  0.795275591f,  0.803149606f,  0.811023622f,  0.818897638f,
    0.826771654f,  0.834645669f,   0.842519685f,  0.850393701f,  0.858267717f,  0.866141732f,  0.874015748f,
    0.881889764f,  0.88976378f,    0.897637795f,  0.905511811f,  0.913385827f,  0.921259843f,  0.929133858f,
    0.937007874f,  0.94488189f,    0.952755906f,  0.960629921f,  0.968503937f,  0.976377953f,  0.984251969f,
    0.992125984f,  1.0f,
};

// Must run before the two lookups below are used. The PowerOf10 divisor 2000 combines hundredths
// of a dB (100) with the amplitude rule of 20 dB per decade.
void ZULUtil::BuildTables()
{
    // Entry i of PowerOf2 is the factor of (i - 2400) cents; entry j of
    // PowerOf10 the linear gain of (j - 6000) / 100 dB.
    for (int i = 0; i < PowerOf2Size; ++i)
        PowerOf2[i] = static_cast<float>(std::pow(2.0, (i - PowerOf2Centre) / 1200.0));
    // For example, j = 4000 gives (4000 - 6000) / 2000 = -1, which is 10^-1 = 0.1, the gain of -20
    // dB.
    for (int j = 0; j < PowerOf10Size; ++j)
        PowerOf10[j] = static_cast<float>(std::pow(10.0, (j - PowerOf10Centre) / 2000.0));
}

// Within the table the argument is truncated towards zero to whole cents.
float ZULUtil::GetPowerOf2(float semitones)
{
    // Both ends are inclusive. For example, 0.057 semitones gives -5.7, truncated to -5, so the
    // index is 2405, the factor of 5 cents, about 1.0029.
    if (semitones >= -PowerOf2Range && semitones <= PowerOf2Range)
        return PowerOf2[PowerOf2Centre - static_cast<int>(semitones * -100.0f)];
    // For example, 36 semitones gives 2^3 = 8. A NaN argument fails both comparisons and reaches
    // this line, so the result is NaN.
    return std::pow(2.0f, semitones / 12.0f);
}

// Within the table the argument is truncated towards zero to hundredths of a dB.
float ZULUtil::GetPowerOf10(float decibels)
{
    // For example, -6.025 dB gives 602.5, truncated to 602, so the index is 5398, which is
    // 10^(-0.301), about 0.5.
    if (decibels >= PowerOf10Floor && decibels <= 0.0f)
        return PowerOf10[PowerOf10Centre - static_cast<int>(decibels * -100.0f)];
    // For example, +6 dB gives about 1.995, and -80 dB gives 0.0001.
    return std::pow(10.0f, decibels / 20.0f);
}

// Maps a MIDI velocity through the chosen curve to a gain from 0 to 1.
float ZULUtil::GetVelocity(int curve, uint8_t velocity)
{
    // A uint8_t can hold up to 255, and each table has 128 entries, so larger values are clamped
    // to the loudest entry.
    const uint8_t v = velocity > 127 ? 127 : velocity;
    if (curve == ZUL_VelocityNormal) return VelocityMapNormal[v];
    if (curve == ZUL_VelocityWeak) return VelocityMapWeak[v];
    // Any curve value other than normal or weak, including an unknown one, falls through to the
    // strong curve.
    return VelocityMapStrong[v];
}

int ZULUtil::RandomNumber()
{
    // Returns a value from 0 to RAND_MAX. The sequence depends on how std::rand was seeded.
    return std::rand();
}

// a, b, c, d are the frames at -1, 0, +1, +2 around the position; 0 <= x < 1.
float ZULUtil::Interpolator(float x, float a, float b, float c, float d, int quality)
{
    // Quality picks between linear, cubic Hermite and polynomial interpolation. Each variant
    // returns b when x is 0, apart from the high-quality fit, which only approximates it.
    switch (quality)
    {
    case ZUL_ResampleLow:
        // For example, b = 0.2, c = 0.6 and x = 0.25 give 0.2 + 0.4 * 0.25 = 0.3. The values a and
        // d are ignored.
        return b + (c - b) * x;
    // The streaming voice's RenderFrames rejects qualities outside Low to High before calling
    // this.
    case ZUL_ResampleMid:
    {
        // Catmull-Rom cubic Hermite.
        const float k1 = 0.5f * (c - a);
        // k1 is the slope at b, half the step from a to c. Together with k2 and k3 the curve gives
        // b at x = 0 and c at x = 1. Constant input v gives k1 = k2 = k3 = 0, so v is returned
        // unchanged.
        const float k3 = 0.5f * (3.0f * (b - c) - a + d);
        // Horner form below: ((k3 x + k2) x + k1) x + b.
        const float k2 = 2.0f * c + a - 0.5f * (5.0f * b + d);
        return ((k3 * x + k2) * x + k1) * x + b;
    }
    // Polynomial fitted to four neighbours, centred halfway between b and c.
    case ZUL_ResampleHigh:
    {
        // 4-point, 3rd-order polynomial fitted for 2x oversampled input, evaluated
        // around the midpoint z = x - 1/2 from even and odd sums of the neighbours.
        const float z = x - 0.5f;
        // b and c sit at z = ∓0.5 and a and d at z = ∓1.5, so the sums feed the even powers of z
        // and the differences feed the odd powers.
        const float even1 = c + b, odd1 = c - b;
        const float even2 = d + a, odd2 = d - a;
        // k0 is the value at the midpoint, z = 0. For constant input v it is about 1.0000075 v, so
        // flat input stays within about 1e-5 of v.
        const float k0 = even1 * 0.45868972f + even2 * 0.041314021f;
        const float k1 = odd1 * 0.48068026f + odd2 * 0.17577925f;
        const float k2 = even1 * -0.246185f + even2 * 0.24614027f;
        const float k3 = odd1 * -0.36030924f + odd2 * 0.10174986f;
        // Horner evaluation in z, which runs from -0.5 to 0.5 as x runs from 0 to 1.
        return ((k3 * z + k2) * z + k1) * z + k0;
    }
    default:
        // Any quality outside the three known values produces silence rather than an error.
        return 0.0f;
    }
}
