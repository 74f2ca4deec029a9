// The main component's property area: building the rows of the property panel
// and the report of instrument fields.
#include "document/CMainComponent.h"

namespace
{
const char* const PropertySectionTitles[] = {"Instrument Properties", "Group Properties",
                                             "Sample Properties"};
} // namespace

void CMainComponent::RebuildProperties()
{
    // The rows keep pointers into the model, so they are made anew after every structural change.
    const auto openness = propertyPanel.getOpennessState();
    propertyPanel.clear();
    for (const char* title : PropertySectionTitles)
        propertyPanel.addSection(title, {});
    if (openness != nullptr) propertyPanel.restoreOpennessState(*openness);
    ++propertyRebuildCount;
}

void CMainComponent::RefreshPropertyComponents()
{
    propertyPanel.refreshAll();
}

void CMainComponent::InstrumentPropertyChanged(const juce::String& actionName)
{
    if (IsInstrumentBusy()) return;
    instrument.UpdateProperty();
    DataChanged(actionName);
}
