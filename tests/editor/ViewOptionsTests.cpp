// The "Sample Mapping" options: what they start with, what a drop or a single
// file changes, and the options they hand to the placement.
#include "views/CSampleMapping.h"

#include <gtest/gtest.h>

TEST(SampleMappingOptions, DropKeyAndSingleFilesShapeThePlan)
{
    CSampleMapping options;
    EXPECT_EQ(options.getWidth(), 400);
    const SamplePlacementOptions initial = options.GetOptions();
    EXPECT_EQ(std::make_tuple(initial.keyLow, initial.keyHigh, initial.velocityLow, initial.velocityHigh),
              std::make_tuple(0, 127, 0, 127));
    EXPECT_TRUE(initial.distributeKeys);
    EXPECT_FALSE(initial.distributeVelocities);
    EXPECT_FALSE(initial.mapByNoteNames);

    options.Prepare(1, 40); // one file dropped on column 40
    EXPECT_FALSE(options.distributeKeys.isEnabled());
    EXPECT_FALSE(options.distributeVelocities.isEnabled());
    const auto plan = PlanSamplePlacement({"/x/a.wav"}, options.GetOptions());
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_EQ(std::make_tuple(plan[0].zone.keyLow, plan[0].zone.keyHigh, plan[0].zone.velocityLow,
                              plan[0].zone.velocityHigh, plan[0].rootNote),
              std::make_tuple(40, 40, 0, 127, 40));

    options.Prepare(3, -1); // no key: the sliders keep their values
    EXPECT_TRUE(options.distributeKeys.isEnabled());
    EXPECT_EQ(options.GetOptions().keyHigh, 40);

    EXPECT_FALSE(options.middleCOctave.isEnabled());
    options.mapByNoteNames.setToggleState(true, juce::sendNotificationSync);
    EXPECT_TRUE(options.middleCOctave.isEnabled());
    options.middleCOctave.setSelectedItemIndex(1, juce::sendNotificationSync);
    EXPECT_TRUE(options.GetOptions().mapByNoteNames);
    EXPECT_EQ(options.GetOptions().middleCOctave, 4);
}
