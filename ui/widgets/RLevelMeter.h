// A level meter drawn from an image: a bar that grows from the bottom, or the
// whole image fading in (alpha mode). Levels fall by themselves through the
// shared RLevelMeterDriver; raising them is the window's job.
//
// Message thread.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class RLevelMeter : public juce::Component
{
public:
    static constexpr float FloorDecibels = -30.0f;

    // Takes the image's size; registers with the shared driver.
    explicit RLevelMeter(const juce::Image& meterImage);
    ~RLevelMeter() override;

    void SetImage(const juce::Image& meterImage);
    const juce::Image& GetImage() const { return image; }
    void SetAlphaMode(bool on);
    bool IsAlphaMode() const { return alphaMode; }

    float GetLevel() const { return level; }
    void SetLevel(float decibels);

    // Fraction of the image hidden (normal mode) or faded out (alpha mode):
    // 0 at 0 dB and above, 1 at the floor and below.
    float GetCoverage() const;

    void paint(juce::Graphics& g) override;

private:
    juce::Image image;
    bool alphaMode = false;
    float level = 0.0f;
};

// One shared timer that lets every live meter fall 1 dB per 50 ms tick until
// it is below its floor. Created by the first meter, stopped with the last,
// deleted at shutdown.
class RLevelMeterDriver : private juce::Timer, public juce::DeletedAtShutdown
{
public:
    static constexpr int TickMilliseconds = 50;
    static constexpr float DecibelsPerTick = 1.0f;

    static RLevelMeterDriver& Instance();
    static RLevelMeterDriver* InstanceIfExists() { return instance; }

    void Register(RLevelMeter* meter);
    void Unregister(RLevelMeter* meter);
    bool IsRunning() const { return isTimerRunning(); }
    // One decay step for every meter (what the timer does).
    void Tick();

    ~RLevelMeterDriver() override;

private:
    RLevelMeterDriver() = default;
    void timerCallback() override { Tick(); }

    static RLevelMeterDriver* instance;
    std::vector<RLevelMeter*> meters;
};
