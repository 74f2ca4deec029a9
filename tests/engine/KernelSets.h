// The block renderer's kernel sets that this processor runs. A set it lacks is
// left out and named on the test's output, so a run on an older processor says
// what it did not test.
#pragma once

#include <ZUL/ZVoice.h>

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

namespace kernels
{

inline std::vector<ZVoice::KernelSet> RunnableSets()
{
    const struct
    {
        ZVoice::KernelSet set;
        const char* name;
    } all[] = {{ZVoice::KernelSet::Baseline, "Baseline"},
               {ZVoice::KernelSet::Avx2, "AVX2"},
               {ZVoice::KernelSet::Avx512, "AVX-512"}};
    std::vector<ZVoice::KernelSet> runnable;
    std::string missing;
    for (const auto& entry : all)
    {
        if (ZVoice::SelectKernelSet(entry.set))
            runnable.push_back(entry.set);
        else
            missing += std::string(missing.empty() ? "" : ", ") + entry.name;
    }
    ZVoice::SelectKernelSet(ZVoice::KernelSet::Best);
    if (!missing.empty())
    {
        std::cout << "[ NOT RUN  ] kernel sets this processor lacks: " << missing << std::endl;
        ::testing::Test::RecordProperty("untested_kernel_sets", missing);
    }
    return runnable;
}

} // namespace kernels
