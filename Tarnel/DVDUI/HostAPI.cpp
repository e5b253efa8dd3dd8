#include "DVDUI/HostAPI.h"

#include "DVDUtils/Rendering/RendererRegistry.h"
#include "DVDUtils/ServerAccess/ServerManager.h"
#include "DVDUtils/Thumbnails/QAVCompositorThumbnailRenderer.h"
#include "DVDUtils/Thumbnails/ThumbnailCache.h"
#include "DataObjects/DVDMessageSenderDelegate.h"
#include "Runtime/LocalMessagePort.h"
#include "Runtime/Log.h"
#include "VimoAccess/VimoAccess.h"

#include <cstdlib>

void HostAPI::hostWillFinishLaunching(void*)
{
    VimoAccess::vimoInit();
    // Thumbnails of the disc, its tracks and picture assets go through the shared thumbnail caches.
    ThumbnailCacheDiskAdapter::installAsDiskCache();
    ThumbnailCachePictureSource::installAsPictureSource();
    // Stream pictures through the track preview offscreen (the transition previews' pictures are the
    // application's own, installed whatever the host).
    QAVCompositorThumbnailRenderer::installShared();
    // Whole-menu pictures are drawn by the export menu renderer that the registry keeps for each
    // open project from its load to its close.
    RendererRegistry::registerAsStillRenderer();
    RendererRegistry::sharedRendererRegistry();
    // The first use on the main thread fixes the main thread for the model's hand-offs.
    DVDMessageSenderDelegate::isMainThread();
    Platform::removeStaleInstancePortScopes();
    if (Platform::localPortScope().isEmpty())
        Platform::setLocalPortScope(Platform::instancePortScope());
    if (ServerManager::_launchServers() == ServerManager::eLaunchClientPortTaken) {
        Platform::systemLog(QStringLiteral("Another instance holds the encoder client port; quitting."));
        std::exit(2);
    }
}

void HostAPI::hostWillTerminate(void*)
{
    ServerManager::_terminateServers();
    Platform::removeLocalPortScopeFolder();
    VimoAccess::vimoRelease();
}
