/*
 * Attaches an OpenGL context to a view and lists every live attachment on the message thread, so
 * that removing a component can first detach the contexts of all views under it; each detached
 * context attaches again only once its view is back inside a window.
 */
#include "gui/visualisers/OpenGLViewAttachment.h"

#include <algorithm>
#include <vector>

namespace
{
// Every live attachment of the process; touched on the message thread only.
std::vector<OpenGLViewAttachment*>& liveAttachments()
{
    static std::vector<OpenGLViewAttachment*> attachments;
    return attachments;
}
} // namespace

OpenGLViewAttachment::OpenGLViewAttachment (juce::OpenGLContext& contextToAttach,
                                            juce::Component& viewToDrawIn,
                                            juce::OpenGLRenderer& renderer,
                                            bool continuousRepainting,
                                            bool paintsComponents)
    : context (contextToAttach)
    , view (viewToDrawIn)
{
    view.setOpaque (true);
    context.setRenderer (&renderer);
    context.setContinuousRepainting (continuousRepainting);
    context.setComponentPaintingEnabled (paintsComponents);
    context.setOpenGLVersionRequired (juce::OpenGLContext::openGL3_2);
    // The settings go in before attachTo, so the context starts with them.
    context.attachTo (view);

    view.addComponentListener (this);
    // Listed so releaseViewsIn can find it; the destructor takes it off before detaching.
    liveAttachments().push_back (this);
}

OpenGLViewAttachment::~OpenGLViewAttachment()
{
    auto& attachments = liveAttachments();
    attachments.erase (std::remove (attachments.begin(), attachments.end(), this), attachments.end());
    view.removeComponentListener (this);
    context.detach();
}

void OpenGLViewAttachment::release()
{
    // A second release does nothing; released also marks the only attachments that
    // componentParentHierarchyChanged attaches again.
    if (released)
        return;

    released = true;
    context.detach();
}

void OpenGLViewAttachment::componentParentHierarchyChanged (juce::Component&)
{
    // Only back inside a window: attaching a context to a view without one would leave it to attach
    // later, where nothing releases it before the next removal.
    if (released && view.getPeer() != nullptr)
    {
        released = false;
        context.attachTo (view);
    }
}

void OpenGLViewAttachment::releaseViewsIn (const juce::Component& root)
{
    // The root itself counts, as does any view below it.
    for (auto* attachment : liveAttachments())
        if (&attachment->view == &root || root.isParentOf (&attachment->view))
            attachment->release();
}

// Leaves no context current on the calling thread once a renderer's creation callback has built
// its resources.
void finishOpenGLContextCreation() { juce::OpenGLContext::deactivateCurrentContext(); }

void removeChildReleasingOpenGL (juce::Component& parent, juce::Component& child)
{
    // Contexts under the child detach before it leaves its parent; each attaches again when its
    // view is back in a window.
    OpenGLViewAttachment::releaseViewsIn (child);
    parent.removeChildComponent (&child);
}
