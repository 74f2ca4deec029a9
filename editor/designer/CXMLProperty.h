// The "XML" row: imports a layout file into the instrument (checked by the
// layout reader first, so a bad file changes nothing) and exports the
// preview's layout to a file.
//
// Threads: message thread only.
#pragma once

#include "designer/CDesignContext.h"

class CXMLProperty : public juce::PropertyComponent
{
public:
    explicit CXMLProperty(CDesignContext& context);

    void refresh() override {}
    // What the buttons do once a file is chosen; false (after a message) on failure.
    bool Import(const juce::File& file);
    bool Export(const juce::File& file);

private:
    CDesignContext& context;
    juce::TextButton importButton{"Import"};
    juce::TextButton exportButton{"Export"};
    std::unique_ptr<juce::Component> buttons; // the two side by side
};
