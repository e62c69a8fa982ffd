#pragma once

// Marks the layer that lies over every module panel (the modulation connection overlay). A floating
// drawer opens in the nearest ancestor that holds such a layer, so that it is drawn over the panels
// instead of being clipped by its own panel.
class DrawerHostLayer
{
public:
    virtual ~DrawerHostLayer() = default;
};
