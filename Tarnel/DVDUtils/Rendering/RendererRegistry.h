// One export menu renderer per open project, for menu thumbnails drawn without any view: the menu
// adapter's thumbnail operation asks the registry for the project's renderer, loads the menu into it
// and exports a still picture.
//
// A project's renderer is made when the project finishes loading ("DVDProjectDidLoad") or on the
// first rendererFor, whichever comes first, and goes when the project is about to close
// ("DVDProjectWillClose"). A second load notification for a project that already has a renderer
// keeps that renderer (the compilers may be holding it) and reports the repeat.
//
// The shared registry lives from the first sharedRendererRegistry until the application quits; a
// later sharedRendererRegistry makes a fresh one. Main thread only: projects load and close there and
// the notifications are handled on the thread that posts them.
//
//   VEZIMenuRenderer* renderer = RendererRegistry::sharedRendererRegistry()->rendererFor(project);
#pragma once

#include "DataObjects/DVDObjectID.h"
#include "DataObjects/adapter/DVDMenuInterface.h"
#include "Runtime/NotificationCenter.h"

#include <map>
#include <memory>

class DVDProject;
class VEZIMenuRenderer;
namespace Platform {
struct Notification;
}

class RendererRegistry {
public:
    RendererRegistry();
    ~RendererRegistry();
    RendererRegistry(const RendererRegistry&) = delete;
    RendererRegistry& operator=(const RendererRegistry&) = delete;

    static RendererRegistry* sharedRendererRegistry();
    // The project's export menu renderer, made on first request; none without a project or when
    // none could be made (reported).
    VEZIMenuRenderer* rendererFor(DVDProject* project);

    static void _createSharedRendererRegistry();
    static void _destroySharedRendererRegistry();
    static void _applicationWillTerminate();
    void _createRendererFor(DVDProject* project);
    void _projectDidLoad(const Platform::Notification& note);
    void _projectWillClose(const Platform::Notification& note);

    // The projects (object ids) that have a renderer.
    std::size_t count() const { return _renderers.size(); }
    bool hasRendererFor(DVDOID project) const { return _renderers.count(project) != 0; }

    // Makes menu thumbnails use the shared registry's renderer of the project. Answers the provider
    // that was there.
    static DVDMenuInterface::StillRendererProvider registerAsStillRenderer();

private:
    std::map<DVDOID, std::unique_ptr<VEZIMenuRenderer>> _renderers;
    Platform::ObserverGroup m_observers{this};
};
