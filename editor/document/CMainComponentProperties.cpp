// The main component's property area: building the rows of the property panel
// and the report of instrument fields.
#include "document/CMainComponent.h"

#include "properties/PropertySections.h"

void CMainComponent::RebuildProperties()
{
    // The rows keep pointers into the model, so they are made anew after every structural change.
    const auto openness = propertyPanel.getOpennessState();
    propertyPanel.clear();
    propertyPanel.addSection(PropertySections::instrumentTitle,
                             PropertySections::InstrumentRows(instrument, *this));
    if (ZGroup* group = instrument.GetCurrentClientGroup())
    {
        propertyPanel.addSection(PropertySections::groupTitle, PropertySections::GroupRows(*group, *this));
        propertyPanel.addSection(PropertySections::sampleTitle, PropertySections::SampleRows(*group, *this));
    }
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
