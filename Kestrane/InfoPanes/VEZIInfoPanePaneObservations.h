// What the inspector panes of a clip share: the model registrations a pane makes for the objects
// around its object (each one ended together when the pane moves on), and one named undo step per
// action.
//
//   VEZIInspectorPaneObservations watch;
//   watch.observe(project, this, 4, markerID, [this](const auto& note) { handleMarkerChanged(note); });
//   ...
//   watch.clear();   // the pane shows another object
//   VEZIInspectorUndoStep(project, name, [&] { ... setters ... });
#pragma once

#include "DataObjects/DVDObjectID.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"

#include <vector>

class VEZIInspectorPaneObservations {
public:
    VEZIInspectorPaneObservations() = default;
    VEZIInspectorPaneObservations(const VEZIInspectorPaneObservations&) = delete;
    VEZIInspectorPaneObservations& operator=(const VEZIInspectorPaneObservations&) = delete;
    ~VEZIInspectorPaneObservations() { clear(); }

    // Registers handler for messages of type msgType from source; nothing for an invalid id.
    void observe(VEZIProject* project, const void* owner, int32_t msgType, DVDOID source, Platform::NotificationHandler handler)
    {
        if (!project || !isValidOID(source))
            return;
        if (const auto token = MethodsFromInterfaceLayer(*project).addDVDObserver(owner, std::move(handler), msgType, source))
            m_tokens.push_back(token);
    }
    void clear()
    {
        Platform::NotificationCenter& centre = MethodsFromInterfaceLayer::getProjectNotificationCenter();
        for (const auto token : m_tokens)
            centre.removeObserver(token);
        m_tokens.clear();
    }
    bool empty() const { return m_tokens.empty(); }

private:
    std::vector<Platform::NotificationCenter::Token> m_tokens;
};

// Runs change as one undo step of the project named name.
template <class Change>
void VEZIInspectorUndoStep(VEZIProject* project, const QString& name, Change&& change)
{
    DVDUndoManager* undo = project ? project->getUndoManager() : nullptr;
    const uint32_t frame = undo ? undo->openUndoFrame(name) : 0;
    change();
    if (undo)
        undo->closeUndoFrame(frame);
}
