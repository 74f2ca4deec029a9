// The map view's painting: the grid and the zones are drawn into a layer image
// that is kept while nothing it shows changes, so that repaints for the lasso,
// other windows or the keyboard below cost one image copy.
#include "views/CMapping.h"

#include <algorithm>
#include <functional>

namespace
{
constexpr int minimumWidthForName = 12;
// A shorter box would show an ellipsis and little else.
constexpr int minimumNameLength = 2 * static_cast<int>(ZoneNameCache::fontHeight);
constexpr int maximumNameAcross = 2 * static_cast<int>(ZoneNameCache::fontHeight) + 4;

const juce::Colour backgroundColour(211, 211, 211);
const juce::Colour gridColour(128, 128, 128);
// Black-key columns are the grid grey at alpha 0.1 over the background; over
// the grid line and the highlighted column (both that grey) it changes nothing,
// so the columns are filled with the blend, opaque, which is much cheaper.
const juce::Colour blackKeyColour = backgroundColour.overlaidWith(gridColour.withAlpha(0.1f));
const juce::Colour zoneColour = juce::Colour(56, 117, 215).withAlpha(0.6f);
const juce::Colour clientZoneColour = juce::Colour(0, 0, 128).withAlpha(0.6f);
const juce::Colour zoneOutlineColour(0, 0, 128);
const juce::Colour clientZoneOutlineColour = juce::Colours::white;

bool IsBlackKey(int key)
{
    const int pitchClass = key % 12;
    return pitchClass == 1 || pitchClass == 3 || pitchClass == 6 || pitchClass == 8 || pitchClass == 10;
}

// A 1-pixel opaque outline as four rectangle fills, which take the renderer's
// fast path (Graphics::drawRect builds an edge table for every call).
void DrawOutline(juce::Graphics& g, juce::Rectangle<int> r)
{
    g.fillRect(r.getX(), r.getY(), r.getWidth(), 1);
    g.fillRect(r.getX(), r.getBottom() - 1, r.getWidth(), 1);
    g.fillRect(r.getX(), r.getY() + 1, 1, r.getHeight() - 2);
    g.fillRect(r.getRight() - 1, r.getY() + 1, 1, r.getHeight() - 2);
}

// Folds a value into a running hash (the boost combine step).
template <typename Value> void Combine(size_t& hash, const Value& value)
{
    hash ^= std::hash<Value>{}(value) + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
}
} // namespace

void CMapping::paint(juce::Graphics& g)
{
    if (listener.IsInstrumentBusy())
    {
        g.fillAll(backgroundColour);
        return;
    }
    PaintLayer(g);
    PaintEmptyGroupHint(g);
    if (lassoActive)
    {
        g.setColour(gridColour);
        g.drawRect(lasso, 2);
    }
    g.setColour(juce::Colours::black);
    g.drawRect(getLocalBounds(), 1);
}

void CMapping::PaintEmptyGroupHint(juce::Graphics& g) const
{
    // An empty group says how it gets its first samples (not while files are
    // dragged over the view: the highlighted column shows where they land).
    const ZGroup* group = instrument.GetCurrentClientGroup();
    if (group == nullptr || group->GetSampleCount() > 0 || highlightedColumn >= 0) return;
    const auto box = getLocalBounds().reduced(40).withSizeKeepingCentre(juce::jmin(getWidth() - 80, 460), 64);
    g.setColour(juce::Colours::white.withAlpha(0.85f));
    g.fillRoundedRectangle(box.toFloat(), 6.0f);
    g.setColour(gridColour);
    g.drawRoundedRectangle(box.toFloat(), 6.0f, 1.0f);
    g.setColour(juce::Colours::black.withAlpha(0.75f));
    g.setFont(15.0f);
    g.drawFittedText("Double-click here or drop audio files on a key to add samples.\n"
                     "\"Add Samples...\" (F3) asks for files.",
                     box.reduced(12, 6), juce::Justification::centred, 2);
}

void CMapping::PaintGrid(juce::Graphics& g) const
{
    const float cw = ColumnWidth();
    const int height = getHeight();
    for (int key = 0; key < keyCount; ++key)
    {
        const int x = static_cast<int>(static_cast<float>(key) * cw);
        if (key == highlightedColumn)
        {
            g.setColour(gridColour);
            g.fillRect(x, 0, static_cast<int>(cw), height);
        }
        else if (IsBlackKey(key))
        {
            g.setColour(blackKeyColour);
            g.fillRect(x, 0, static_cast<int>(cw), height);
        }
        g.setColour(gridColour);
        g.fillRect(x, 0, 1, height);
    }
}

void CMapping::PaintZones(juce::Graphics& g, const ZGroup& group)
{
    // Client membership by binary search: a lasso may select every sample.
    sortedClients.clear();
    for (int i = 0; i < group.GetClientSampleCount(); ++i)
        sortedClients.push_back(group.GetClientSample(i));
    std::sort(sortedClients.begin(), sortedClients.end());

    const auto clip = g.getClipBounds();
    const size_t count = zoneRectangles.size();
    for (size_t i = 0; i < count; ++i)
    {
        const auto zone = zoneRectangles[i];
        if (!zone.intersects(clip) || IsBuried(i)) continue;
        const ZSample* sample = group.GetSample(static_cast<int>(i));
        const bool client = std::binary_search(sortedClients.begin(), sortedClients.end(), sample);
        g.setColour(client ? clientZoneColour : zoneColour);
        g.fillRect(zone);
        g.setColour(client ? clientZoneOutlineColour : zoneOutlineColour);
        DrawOutline(g, zone);
        if (zone.getWidth() >= minimumWidthForName) PaintZoneName(g, *sample, zone);
    }
    nameImages.Trim(count);
}

// Zones are filled at alpha 0.6, so under k later zones a zone shows with
// weight 0.4^k: under six it changes no pixel by more than 0.6 x 0.4^6 x 255
// = 0.6 of a colour step, and drawing it is skipped. Layers that share a zone
// (round robins, velocity stacks) are usually added together, so only the
// next few dozen zones are searched for cover.
bool CMapping::IsBuried(size_t index) const
{
    constexpr int hidingLayers = 6;
    constexpr size_t searchedZones = 64;
    const auto& zone = zoneRectangles[index];
    const int right = zone.getRight();
    const int bottom = zone.getBottom();
    const size_t end = std::min(zoneRectangles.size(), index + 1 + searchedZones);
    int covering = 0;
    for (size_t j = index + 1; j < end; ++j)
    {
        const auto& above = zoneRectangles[j];
        if (above.getX() <= zone.getX() && above.getY() <= zone.getY() && above.getRight() >= right &&
            above.getBottom() >= bottom && ++covering == hidingLayers)
            return true;
    }
    return false;
}

// The name reads upward: its box starts 2 pixels above the zone's bottom edge
// and runs (height - 5) pixels towards the top, the zone's width across. Two
// lines of text need no more than maximumNameAcross of that width, so a wider
// zone gets the name centred in a box of that width (the same layout).
void CMapping::PaintZoneName(juce::Graphics& g, const ZSample& sample, juce::Rectangle<int> zone)
{
    const int length = zone.getHeight() - 5;
    if (length < minimumNameLength || sample.GetSoundFile() == nullptr) return;
    const auto& name = sample.GetSoundFile()->GetFilenameShort();
    if (name.empty()) return;
    const int across = std::min(zone.getWidth(), maximumNameAcross);
    g.drawImageAt(nameImages.Get(&sample, name, length, across), zone.getX() + (zone.getWidth() - across) / 2,
                  zone.getBottom() - 2 - length);
}

// Everything the layer shows but the zones' places: when only places change
// (a zone dragged, a range typed), only where zones were and are is redrawn.
size_t CMapping::LayerStructure(const ZGroup* group, float scale) const
{
    size_t hash = 0;
    Combine(hash, getWidth());
    Combine(hash, getHeight());
    Combine(hash, scale);
    Combine(hash, highlightedColumn);
    Combine(hash, static_cast<const void*>(group));
    if (group == nullptr) return hash;
    for (int i = 0; i < group->GetSampleCount(); ++i)
    {
        const ZSample* sample = group->GetSample(i);
        Combine(hash, static_cast<const void*>(sample));
        if (sample->GetSoundFile() != nullptr) Combine(hash, sample->GetSoundFile()->GetFilenameShort());
    }
    for (int i = 0; i < group->GetClientSampleCount(); ++i)
        Combine(hash, static_cast<const void*>(group->GetClientSample(i)));
    return hash;
}

// The layer has one pixel per physical pixel of the display (scale: physical
// pixels per logical pixel), so that drawing it back is a plain copy. Redrawing
// a part of it repeats, clipped, exactly what drawing all of it does; a zone
// whose cover (IsBuried) changes lies inside the rectangle of the zone that
// moved, so that part holds every pixel that can change.
void CMapping::PaintLayer(juce::Graphics& g)
{
    ZGroup* group = CurrentGroup();
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int layerWidth = juce::roundToInt(static_cast<float>(getWidth()) * scale);
    const int layerHeight = juce::roundToInt(static_cast<float>(getHeight()) * scale);
    if (layerWidth <= 0 || layerHeight <= 0) return;
    if (!layer.isValid() || layer.getWidth() != layerWidth || layer.getHeight() != layerHeight)
    {
        layer = juce::Image(juce::Image::RGB, layerWidth, layerHeight, false);
        layerStructure.reset();
    }

    const size_t structure = LayerStructure(group, scale);
    zoneRectangles.clear();
    for (int i = 0; group != nullptr && i < group->GetSampleCount(); ++i)
        zoneRectangles.push_back(ZoneRectangle(*group->GetSample(i)));

    juce::RectangleList<int> changed;
    if (layerStructure != structure || layerRectangles.size() != zoneRectangles.size())
        changed.add(getLocalBounds());
    else
        for (size_t i = 0; i < zoneRectangles.size(); ++i)
            if (zoneRectangles[i] != layerRectangles[i])
            {
                changed.add(layerRectangles[i].expanded(1));
                changed.add(zoneRectangles[i].expanded(1));
            }

    if (!changed.isEmpty())
    {
        juce::Graphics layerGraphics(layer);
        layerGraphics.addTransform(juce::AffineTransform::scale(scale));
        layerGraphics.reduceClipRegion(changed);
        layerGraphics.fillAll(backgroundColour);
        PaintGrid(layerGraphics);
        if (group != nullptr) PaintZones(layerGraphics, *group);
        layerStructure = structure;
        layerRectangles = zoneRectangles;
    }
    g.drawImage(layer, getLocalBounds().toFloat());
}
