/*
 * Paints PetalCount faint petals around a pivot and, on each Advance, lights the next one by
 * briefly adding a ProgressPetal child whose deletion hands it to the desktop animator to fade
 * out. resized builds the single petal path that every rotation reuses, and the timer runs only
 * while the spinner is showing.
 */
#include "ui/widgets/CSpinner.h"

namespace
{
const juce::Colour petalColour(0xff555555);
}

CSpinner::CSpinner()
{
    // 0, 1/12, 2/12, ... while at most one turn: 13 angles, the last equal to the first.
    for (float angle = 0.0f; angle <= 1.0f; angle += 0.0833f)
        angles.push_back(angle);
    // The faint petals change only on resize, so caching them as an image avoids redrawing them
    // each tick; mouse clicks pass through to what lies beneath.
    setBufferedToImage(true);
    setInterceptsMouseClicks(false, false);
}

CSpinner::~CSpinner()
{
    // Stops the timer so no tick arrives after destruction.
    stopTimer();
}

void CSpinner::resized()
{
    const auto w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    // For a 50 px spinner a petal is about 4.5 wide and 13.2 long, hanging from the bottom edge.
    const float petalWidth = w / 11.0f, petalLength = h / 3.8f;
    petalPath.clear();
    petalPath.addRoundedRectangle(w * 0.5f - petalWidth * 0.5f, h - petalLength, petalWidth, petalLength,
                                  h / 40.0f);
}

juce::AffineTransform CSpinner::RotationOf(int index) const
{
    const auto w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    const float petalLength = h / 3.8f;
    const float angle = angles[static_cast<size_t>(index)] * juce::MathConstants<float>::twoPi;
    // The pivot sits a petal length plus about 0.9 of one above the petal's top; at 50 px that is
    // y near 24.9, close to the centre.
    return juce::AffineTransform::rotation(angle, w * 0.5f, h - petalLength - petalLength / 1.1f);
}

void CSpinner::paint(juce::Graphics& g)
{
    g.setColour(petalColour.withAlpha(0.3f));
    for (int i = 0; i < PetalCount; ++i)
        g.fillPath(petalPath, RotationOf(i));
}

void CSpinner::Advance()
{
    petalIndex = petalIndex % PetalCount + 1; // 1, 2, ..., 12, 1, ...
    // Created over the whole spinner and deleted at once: its destructor hands
    // a proxy image of it to the animator, which fades that out.
    auto* petal = new ProgressPetal(petalPath, RotationOf(petalIndex));
    petal->setBounds(getLocalBounds());
    addAndMakeVisible(petal);
    // Adding before deleting is needed: the destructor animates only while the petal has a parent
    // and is showing.
    delete petal;
}

void CSpinner::visibilityChanged()
{
    UpdateTimer();
}

void CSpinner::parentHierarchyChanged()
{
    UpdateTimer();
}

void CSpinner::UpdateTimer()
{
    if (isShowing())
    {
        // Not restarted when already running, so repeated visibility events do not reset its
        // period.
        if (!isTimerRunning()) startTimer(TickMilliseconds);
    }
    else
        stopTimer();
}

CSpinner::ProgressPetal::ProgressPetal(const juce::Path& petal, const juce::AffineTransform& rotation)
    : path(petal), transform(rotation)
{
    setInterceptsMouseClicks(false, false);
}

CSpinner::ProgressPetal::~ProgressPetal()
{
    if (getParentComponent() != nullptr && isShowing())
        juce::Desktop::getInstance().getAnimator().animateComponent(this, getBounds(), 0.0f, 500, true, 1.0,
                                                                    1.0);
}

void CSpinner::ProgressPetal::paint(juce::Graphics& g)
{
    g.setColour(petalColour.withAlpha(0.8f));
    g.fillPath(path, transform);
}
