// A colour row: a swatch of the target's colour for one framework colour
// identifier; clicking it opens a colour selector whose every change applies
// at once and is kept as the layout property (identifier + 100, AARRGGBB).
// On the panel it edits the theme colour, which the layout writer stores in
// the instrument instead.
//
// Threads: message thread only.
#pragma once

#include "designer/CDesignContext.h"

class ColourProperty : public juce::PropertyComponent, private juce::ChangeListener
{
public:
    static constexpr int selectorWidth = 300;
    static constexpr int selectorHeight = 400;

    ColourProperty(CDesignContext& context, juce::Component& target, const juce::String& name, int colourId);

    void refresh() override { swatch.repaint(); }
    juce::Colour GetColour() const { return target.findColour(colourId); }
    void SetColour(juce::Colour colour);

private:
    class Swatch : public juce::Component
    {
    public:
        explicit Swatch(ColourProperty& owner) : owner(owner) {}
        void paint(juce::Graphics& g) override;
        void mouseDown(const juce::MouseEvent&) override { owner.OpenSelector(); }

    private:
        ColourProperty& owner;
    };

    void OpenSelector();
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;

    CDesignContext& context;
    juce::Component& target;
    const int colourId;
    Swatch swatch{*this};
};
