// The busy indicator of the loading overlay: twelve grey petals in a circle and
// a highlight that runs around it, leaving a fading trail.
//
// Message thread. Each highlight is a ProgressPetal that is deleted at once;
// the desktop's component animator fades out a proxy image of it.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class CSpinner : public juce::Component, private juce::Timer
{
public:
    static constexpr int TickMilliseconds = 75;
    static constexpr int PetalCount = 12;

    CSpinner();
    ~CSpinner() override;

    int GetPetalIndex() const { return petalIndex; }
    const std::vector<float>& GetAngles() const { return angles; }
    // One step of the highlight (what the timer does while visible).
    void Advance();

    void paint(juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

    class ProgressPetal : public juce::Component
    {
    public:
        ProgressPetal(const juce::Path& petal, const juce::AffineTransform& rotation);
        ~ProgressPetal() override;
        void paint(juce::Graphics& g) override;

    private:
        juce::Path path;
        juce::AffineTransform transform;
    };

private:
    juce::AffineTransform RotationOf(int index) const;
    void UpdateTimer();
    void timerCallback() override { Advance(); }

    std::vector<float> angles; // fractions of a turn
    int petalIndex = 0;
    juce::Path petalPath;
};
