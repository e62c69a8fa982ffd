#pragma once

#include <JuceHeader.h>

#include <cstddef>

// One of the shared look-and-feel objects the process-wide services own. The classes themselves belong
// to the editor side (gui/lookandfeel/), which the services must not include: the slot is declared over
// a forward-declared class and only needs the class to be complete where an object is stored into it.
// Storing converts the object to its juce::LookAndFeel base once; deleting goes through that base's
// virtual destructor, so the services delete the objects without ever seeing their classes.
//
//   services->ladderLookAndFeel = new LadderLookAndFeel();   // where LadderLookAndFeel is complete
//   LadderLookAndFeel* ladder = services->ladderLookAndFeel;  // reads like the plain pointer
//   component.setLookAndFeel (services->ladderLookAndFeel);   // converts to juce::LookAndFeel*
//
// Storing a new object deletes the one held before (a slot owns what it holds); storing null or
// reset() deletes it and empties the slot. Message thread only, like every look-and-feel.
template <typename LookAndFeelType>
class SharedLookAndFeelSlot
{
public:
    SharedLookAndFeelSlot() = default;
    ~SharedLookAndFeelSlot() { reset(); }

    SharedLookAndFeelSlot (const SharedLookAndFeelSlot&) = delete;
    SharedLookAndFeelSlot& operator= (const SharedLookAndFeelSlot&) = delete;

    // Takes ownership. Needs LookAndFeelType complete (and derived from juce::LookAndFeel).
    SharedLookAndFeelSlot& operator= (LookAndFeelType* newObject)
    {
        if (newObject != object)
        {
            reset();
            object = newObject;
            base = newObject;
        }
        return *this;
    }

    SharedLookAndFeelSlot& operator= (std::nullptr_t)
    {
        reset();
        return *this;
    }

    // Deletes the object held, if any.
    void reset()
    {
        auto* doomed = base;
        object = nullptr;
        base = nullptr;
        delete doomed;
    }

    LookAndFeelType* get() const noexcept { return object; }
    operator LookAndFeelType*() const noexcept { return object; }
    LookAndFeelType* operator->() const noexcept { return object; }

    // The object as a plain look-and-feel, for code that does not know its class; null when empty.
    juce::LookAndFeel* getLookAndFeel() const noexcept { return base; }

private:
    LookAndFeelType* object = nullptr;
    juce::LookAndFeel* base = nullptr;
};
