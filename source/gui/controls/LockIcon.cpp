#include "gui/controls/LockIcon.h"

#include "gui/lookandfeel/ModuleLookAndFeels.h"
#include "services/VEKSingleton.h"

namespace
{
// Regenerates the image when it is missing or of another size, as every padlock user does.
void ensureLockImage (juce::Image& image, CustomLookAndFeel::lockIconStyle style)
{
    if (!image.isValid() || image.getWidth() != LockIcon::iconWidth || image.getHeight() != LockIcon::iconHeight)
        CustomLookAndFeel::GenerateLockIcon (LockIcon::iconWidth, LockIcon::iconHeight, style, image);
}

} // namespace

LockIcon::LockIcon() { setInterceptsMouseClicks (false, false); }

void LockIcon::setLocked (bool shouldBeLocked)
{
    if (locked == shouldBeLocked)
        return;

    locked = shouldBeLocked;
    repaint();
}

void LockIcon::paint (juce::Graphics& g)
{
    if (!locked)
        return;

    g.setOpacity (1.0f);
    g.drawImageAt (getLockImage(), 0, 0);
}

const juce::Image& LockIcon::getLockImage()
{
    // Every lock icon of the editor shares the default look's padlock, in the current theme's style.
    if (auto* services = VEKSingleton::getInstanceWithoutCreating();
        services != nullptr && services->defaultLookAndFeel != nullptr)
    {
        auto& look = *services->defaultLookAndFeel;
        ensureLockImage (look.lockImage, look.currentLockStyle);
        return look.lockImage;
    }

    // Before the shared looks exist a flat padlock of the icon's own stands in.
    ensureLockImage (standInImage, CustomLookAndFeel::flat);
    return standInImage;
}
