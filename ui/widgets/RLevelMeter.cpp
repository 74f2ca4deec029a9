/*
 * Draws a level meter from an image, and lets one lazily created driver lower every registered
 * meter's level on a shared timer. GetCoverage maps the level in decibels to the fraction of the
 * image that paint hides or fades. Meters register on construction and unregister on destruction,
 * and the timer runs while at least one meter is registered.
 */
#include "ui/widgets/RLevelMeter.h"

#include <algorithm>
#include <cmath>

RLevelMeter::RLevelMeter(const juce::Image& meterImage) : image(meterImage)
{
    setSize(image.getWidth(), image.getHeight());
    setInterceptsMouseClicks(false, false);
    RLevelMeterDriver::Instance().Register(this);
}

RLevelMeter::~RLevelMeter()
{
    // InstanceIfExists keeps a meter that outlives the driver's deletion at shutdown from creating
    // a new driver.
    if (auto* driver = RLevelMeterDriver::InstanceIfExists()) driver->Unregister(this);
}

void RLevelMeter::SetImage(const juce::Image& meterImage)
{
    image = meterImage;
    repaint();
}

void RLevelMeter::SetAlphaMode(bool on)
{
    alphaMode = on;
    repaint();
}

void RLevelMeter::SetLevel(float decibels)
{
    level = decibels;
    repaint();
}

float RLevelMeter::GetCoverage() const
{
    // Levels above 0 dB count as 0 dB: a clipping signal shows a full bar.
    const float clamped = std::isfinite(level) ? std::min(level, 0.0f) : FloorDecibels;
    return std::min(std::fabs(clamped / FloorDecibels), 1.0f);
}

void RLevelMeter::paint(juce::Graphics& g)
{
    if (!image.isValid()) return;
    const float coverage = GetCoverage();
    if (alphaMode)
    {
        g.setOpacity(1.0f - coverage);
        g.drawImageAt(image, 0, 0);
        return;
    }
    const int height = image.getHeight();
    // Rows above top are not drawn: height 100 at -15 dB gives coverage 0.5, so rows 50 to 99
    // show, and at the floor nothing is drawn.
    const int top = static_cast<int>(coverage * static_cast<float>(height));
    if (top < height)
        g.drawImage(image, 0, top, image.getWidth(), height - top, 0, top, image.getWidth(), height - top);
}

RLevelMeterDriver* RLevelMeterDriver::instance = nullptr;

RLevelMeterDriver& RLevelMeterDriver::Instance()
{
    if (!instance) instance = new RLevelMeterDriver();
    return *instance;
}

RLevelMeterDriver::~RLevelMeterDriver()
{
    stopTimer();
    if (instance == this) instance = nullptr;
}

void RLevelMeterDriver::Register(RLevelMeter* meter)
{
    meters.push_back(meter);
    if (!isTimerRunning()) startTimer(TickMilliseconds);
}

void RLevelMeterDriver::Unregister(RLevelMeter* meter)
{
    meters.erase(std::remove(meters.begin(), meters.end(), meter), meters.end());
    if (meters.empty()) stopTimer();
}

void RLevelMeterDriver::Tick()
{
    // Levels at or above the floor keep falling, so a meter at exactly -30 dB ends at -31.
    // Starting from 0 dB, that takes 31 ticks, or 1550 ms.
    for (RLevelMeter* meter : meters)
        if (meter->GetLevel() >= RLevelMeter::FloorDecibels)
            meter->SetLevel(meter->GetLevel() - DecibelsPerTick);
}
