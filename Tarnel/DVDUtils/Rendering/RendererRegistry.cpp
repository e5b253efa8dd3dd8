#include "DVDUtils/Rendering/RendererRegistry.h"

#include "CoreUtils/ImageUtils/QAVImageRep.h"
#include "DVDUtils/MenuRenderer/VEZIMenuRenderer.h"
#include "DataObjects/DVDProject.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/NotificationCenter.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

namespace {

constexpr const char* kRendererRegistrySource = "Tarnel/DataObjects/adapter/DVDMenuInterface";

std::unique_ptr<RendererRegistry>& sharedSlot()
{
    static std::unique_ptr<RendererRegistry> registry;
    return registry;
}

// The project a load or close notification names (only projects post them, as themselves).
DVDProject* projectOf(const Platform::Notification& note)
{
    return static_cast<DVDProject*>(const_cast<void*>(note.object));
}

} // namespace

RendererRegistry::RendererRegistry()
{
    m_observers.add(DVDProjectDidLoadNotification, nullptr,
                    [this](const Platform::Notification& n) { _projectDidLoad(n); });
    m_observers.add(DVDProjectWillCloseNotification, nullptr,
                    [this](const Platform::Notification& n) { _projectWillClose(n); });
}

RendererRegistry::~RendererRegistry()
{
    m_observers.clear();
    _renderers.clear();
}

RendererRegistry* RendererRegistry::sharedRendererRegistry()
{
    if (!sharedSlot())
        _createSharedRendererRegistry();
    return sharedSlot().get();
}

void RendererRegistry::_createSharedRendererRegistry()
{
    sharedSlot() = std::make_unique<RendererRegistry>();
    // The registry goes when the application quits (once per application object).
    static QPointer<QCoreApplication> connectedTo;
    QCoreApplication* app = QCoreApplication::instance();
    if (app && connectedTo != app) {
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, &RendererRegistry::_applicationWillTerminate);
        connectedTo = app;
    }
}

void RendererRegistry::_destroySharedRendererRegistry()
{
    sharedSlot().reset();
}

void RendererRegistry::_applicationWillTerminate()
{
    _destroySharedRendererRegistry();
}

void RendererRegistry::_createRendererFor(DVDProject* project)
{
    if (!project)
        return;
    const DVDOID key = project->getID();
    if (_renderers.count(key)) {
        // Kept: the compilers may be holding it.
        _TSAssertionToLog(TSAssertionObject(this), "_createRendererFor:", "RendererRegistry::_createRendererFor",
                          kRendererRegistrySource, __LINE__, QStringLiteral("the project has a renderer already"));
        return;
    }
    std::unique_ptr<VEZIMenuRenderer> renderer = VEZIMenuRenderer::initWithForExport();
    if (renderer)
        _renderers[key] = std::move(renderer);
}

VEZIMenuRenderer* RendererRegistry::rendererFor(DVDProject* project)
{
    if (!project)
        return nullptr;
    const DVDOID key = project->getID();
    auto it = _renderers.find(key);
    if (it == _renderers.end()) {
        _createRendererFor(project);
        it = _renderers.find(key);
        if (it == _renderers.end()) {
            _TSAssertionToLog(TSAssertionObject(this), "rendererFor:", "RendererRegistry::rendererFor", kRendererRegistrySource,
                              __LINE__, QStringLiteral("no renderer could be made"));
            return nullptr;
        }
    }
    return it->second.get();
}

void RendererRegistry::_projectDidLoad(const Platform::Notification& note)
{
    _createRendererFor(projectOf(note));
}

void RendererRegistry::_projectWillClose(const Platform::Notification& note)
{
    if (DVDProject* project = projectOf(note))
        _renderers.erase(project->getID());
}

namespace {

// The menu adapter's still renderer over a renderer it does not own (the registry's) or one of its
// own.
class RegistryStillRenderer : public DVDMenuInterface::StillRenderer {
public:
    RegistryStillRenderer(VEZIMenuRenderer* shared, std::unique_ptr<VEZIMenuRenderer> own)
        : m_own(std::move(own)), m_renderer(m_own ? m_own.get() : shared)
    {
    }
    void setMenu(DVDOID menu, DVDMessageClient& project) override
    {
        if (m_renderer)
            m_renderer->setMenu(menu, dynamic_cast<DVDProject*>(&project));
    }
    DVDMenuInterface::ImagePtr exportStillImage(uint8_t languageIndex, bool, uint64_t atTime) override
    {
        if (!m_renderer)
            return nullptr;
        // The still of the asked language: the menu is loaded again in it when another one is shown.
        if (m_renderer->menu() != 0 && m_renderer->getMenuLanguageIndex() != languageIndex) {
            DVDProject* project = m_renderer->project();
            const uint64_t menu = m_renderer->menu();
            m_renderer->setMenu(0, project, languageIndex);
            m_renderer->setMenu(menu, project, languageIndex);
        }
        const QImage still = m_renderer->exportStillImage(atTime);
        if (still.isNull())
            return nullptr;
        return QAVImageRepExtensions::imageWithQAVImageRepWithCopyOfBitmapData(
            still.constBits(), uint32_t(still.bytesPerLine()), QSizeF(still.width(), still.height()));
    }

private:
    std::unique_ptr<VEZIMenuRenderer> m_own;
    VEZIMenuRenderer* m_renderer;
};

bool onMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

DVDMenuInterface::StillRendererProvider RendererRegistry::registerAsStillRenderer()
{
    return DVDMenuInterface::setStillRendererProvider(
        [](DVDMessageClient& client) -> std::shared_ptr<DVDMenuInterface::StillRenderer> {
            auto* project = dynamic_cast<DVDProject*>(&client);
            // Thumbnails made in the background get a renderer of their own: the registry is the
            // main thread's.
            if (!project || !onMainThread())
                return std::make_shared<RegistryStillRenderer>(nullptr, VEZIMenuRenderer::initWithForExport());
            return std::make_shared<RegistryStillRenderer>(sharedRendererRegistry()->rendererFor(project), nullptr);
        });
}
