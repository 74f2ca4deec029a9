// Block rendering of a voice: running a planned stretch of frames through the
// kernels, and the choice of kernel set.
#include "ZUL/ZVoice.h"

#include "ZUL/ZSample.h"
#include "voice/ZBlockRendering.h"

#include <atomic>

namespace
{

// Also asked while the library's static objects are constructed, possibly
// before the runtime has looked at the processor: look first.
bool ProcessorHasAvx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

bool ProcessorHasAvx512()
{
    __builtin_cpu_init();
    // The AVX-512 set needs both the F and BW extensions.
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
}

const ZBlockKernels::Set* BestSet()
{
    // The widest set the processor supports wins.
    if (ProcessorHasAvx512()) return &ZBlockKernels::avx512Set;
    return ProcessorHasAvx2() ? &ZBlockKernels::avx2Set : &ZBlockKernels::baselineSet;
}

// The set is chosen once, during static construction; SelectKernelSet can replace it later.
std::atomic<const ZBlockKernels::Set*> currentSet{BestSet()};

} // namespace

const ZBlockKernels::Set& ZBlockKernels::Current()
{
    // The pointer only ever holds the address of one of the three static sets, so a relaxed load
    // is enough to read it.
    return *currentSet.load(std::memory_order_relaxed);
}

bool ZVoice::SelectKernelSet(KernelSet set)
{
    switch (set)
    {
    case KernelSet::Baseline:
        currentSet.store(&ZBlockKernels::baselineSet);
        return true;
    case KernelSet::Avx2:
        // If the processor lacks the set, the call returns false and leaves the current set in
        // place.
        if (!ProcessorHasAvx2()) return false;
        currentSet.store(&ZBlockKernels::avx2Set);
        return true;
    case KernelSet::Avx512:
        if (!ProcessorHasAvx512()) return false;
        currentSet.store(&ZBlockKernels::avx512Set);
        return true;
    case KernelSet::Best:
        // Runs processor detection again.
        currentSet.store(BestSet());
        return true;
    }
    // A value outside the enumerators changes nothing.
    return false;
}

ZVoice::KernelSet ZVoice::GetKernelSet()
{
    const ZBlockKernels::Set* set = currentSet.load();
    if (set == &ZBlockKernels::avx512Set) return KernelSet::Avx512;
    // Any set other than the two wide ones reports as baseline.
    return set == &ZBlockKernels::avx2Set ? KernelSet::Avx2 : KernelSet::Baseline;
}

int ZVoice::RenderFrames(ZBlockContext& block, int from, float* left, float* right)
{
    // A voice that has ended, or whose quality the kernels do not cover, renders no frames.
    if (!live || !sample || quality < ZUL_ResampleLow || quality > ZUL_ResampleHigh) return 0;
    ZSourceFrames source;
    if (sample->Is16Bit())
        source.values16 = sample->GetBuffer16();
    else
        source.valuesFloat = sample->GetBufferFloat();
    source.frames = sample->GetBufferFrames();
    source.mono = mono;
    if (source.frames == 0 || (!source.values16 && !source.valuesFloat)) return 0;

    // A stream length of 0 plans a memory voice. The count can fall short of the segment when the
    // voice ends partway.
    const int count = PlanFrames(block, from, 0, 0, nullptr);
    if (count == 0) return 0;
    // Planning fills index, fraction and envelope, interpolation reads them, and mixing reads the
    // values and envelope, so the three calls must run in this order.
    InterpolateFrames(block, source, from, count);
    MixFrames(block, from, count, left, right);
    return count;
}

void ZVoice::InterpolateFrames(ZBlockContext& block, const ZSourceFrames& source, int from, int count)
{
    ZBlockKernels::Current().interpolate(source, quality, block.index + from, block.fraction + from, count,
                                         block.valueLeft + from, block.valueRight + from);
}

void ZVoice::MixFrames(ZBlockContext& block, int from, int count, float* left, float* right)
{
    const ZSample& s = *sample;
    // The product is in GetNextFrame's order, gainLinear then pan then velocityGain, computed once
    // per run.
    const float sampleLeft = s.gainLinear * s.panLeft * velocityGain;
    const float sampleRight = s.gainLinear * s.panRight * velocityGain;
    const float* valuesLeft = block.valueLeft + from;
    // A mono voice reuses its left values for the right, as Resample does.
    const float* valuesRight = mono ? valuesLeft : block.valueRight + from;
    ZBlockKernels::Current().mix(valuesLeft, valuesRight, block.envelope + from, sampleLeft, sampleRight,
                                 block.gain + from, block.panLeft + from, block.panRight + from, count,
                                 left + from, right + from);
}
