#include "Viewer/VEZIProjectPreviewModule.h"

#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "Runtime/Bundle.h"
#include "VEZIProjectDocument.h"
#include "Viewer/QAVPreviewSubmodule.h"
#include "Viewer/VEZIPreviewView.h"

#include <QApplication>
#include <QVBoxLayout>

namespace {

struct SubmoduleClass {
    QString className;
    VEZIProjectPreviewModule::SubmoduleFactory factory;
};

QHash<int32_t, SubmoduleClass>& submoduleRegistry()
{
    static QHash<int32_t, SubmoduleClass> registry;
    return registry;
}

const QString kPreviewSubmoduleClass = QStringLiteral("QAVPreviewSubmodule");

} // namespace

VEZIProjectPreviewModule::VEZIProjectPreviewModule() : QAVModule(QString())
{
    setLabel(Platform::Bundle::named(QStringLiteral("Kestrane"))
                 .localizedString(QStringLiteral("Preview Module Label"), QString(""), QStringLiteral("AppGeneral")));
}

void VEZIProjectPreviewModule::moduleWillStartDragging()
{
    if (auto* dragging = dynamic_cast<QAVModuleDragging*>(m_currentModule))
        dragging->moduleWillStartDragging();
}

void VEZIProjectPreviewModule::moduleDidEndDragging()
{
    if (auto* dragging = dynamic_cast<QAVModuleDragging*>(m_currentModule))
        dragging->moduleDidEndDragging();
}

VEZIProjectPreviewModule::~VEZIProjectPreviewModule()
{
    m_currentModule = nullptr;
    const QList<QAVModule*> submodules = m_submoduleDictionary.values();
    for (QAVModule* submodule : submodules) {
        removeSubmodule(submodule);
        delete submodule;
    }
    delete m_tabAccessoryView.data();
}

void VEZIProjectPreviewModule::registerSubmoduleClass(int32_t classID, const QString& className, SubmoduleFactory factory)
{
    submoduleRegistry().insert(classID, {className, std::move(factory)});
}

void VEZIProjectPreviewModule::unregisterSubmoduleClass(int32_t classID)
{
    submoduleRegistry().remove(classID);
}

QAVModule* VEZIProjectPreviewModule::currentModuleForDocument(VEZIProjectDocument* document)
{
    auto* viewer = dynamic_cast<VEZIProjectPreviewModule*>(
        QAVModule::editorForDocument(VEZIProjectPreviewModuleClassName, document, false));
    return viewer ? viewer->currentModule() : nullptr;
}

bool VEZIProjectPreviewModule::loadView()
{
    auto* view = new QWidget;
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    view->resize(400, 320);
    setView(view);
    return true;
}

void VEZIProjectPreviewModule::viewDidLoad()
{
    if (!m_currentModule)
        configureSubmodules();
    else if (QWidget* v = m_currentModule->view())
        setEditorView(v);
}

QSize VEZIProjectPreviewModule::viewMinSize() const
{
    return m_currentModule ? m_currentModule->viewMinSize() : QSize(0, 0);
}

QWidget* VEZIProjectPreviewModule::tabAccessoryView()
{
    if (m_currentModule)
        return m_currentModule->tabAccessoryView();
    return m_tabAccessoryView;
}

bool VEZIProjectPreviewModule::wantsFirstResponder() const
{
    return m_currentModule && m_currentModule->wantsFirstResponder();
}

QList<NorvModule*> VEZIProjectPreviewModule::targetModules() const
{
    return m_currentModule ? QList<NorvModule*>{m_currentModule} : QList<NorvModule*>{};
}

QAVModule* VEZIProjectPreviewModule::previewModuleForOID(DVDOID oid, const void* delegate)
{
    if (m_currentModule && m_currentModule->oid() == oid && m_delegate == delegate)
        return m_currentModule;
    int32_t classID = 0;
    if (VEZIProject* proj = project(); proj && isValidOID(oid) && proj->getObjectByID(oid))
        classID = MethodsFromInterfaceLayer(*proj).getClassID(oid);
    const auto entry = submoduleRegistry().constFind(classID);
    const QString className = entry != submoduleRegistry().cend() ? entry->className : kPreviewSubmoduleClass;
    QAVModule* submodule = m_submoduleDictionary.value(className);
    if (!submodule) {
        submodule = entry != submoduleRegistry().cend() ? entry->factory() : new QAVPreviewSubmodule;
        m_submoduleDictionary.insert(className, submodule); // under the registered name
        addSubmodule(submodule);
    }
    submodule->setOID(oid);
    if (auto* preview = dynamic_cast<QAVPreviewSubmodule*>(submodule)) {
        preview->setDelegate(delegate);
        if (delegate) {
            // Every delegate the editors hand over is the previewable module that asks.
            const auto* editor = static_cast<const QAVPreviewableModule*>(delegate);
            preview->setCurrentTime(uint64_t(std::max<qint64>(0, editor->currentTime())), false);
        }
    }
    return submodule;
}

void VEZIProjectPreviewModule::setCurrentModule(QAVModule* module)
{
    auto* preview = dynamic_cast<QAVPreviewSubmodule*>(module);
    m_delegate = preview ? preview->delegate() : nullptr;
    if (module == m_currentModule)
        return;
    if (isViewLoaded()) {
        if (m_currentModule)
            m_currentModule->viewWillBeRemoved();
        setEditorView(module ? module->view() : nullptr);
        if (module)
            module->viewWasInstalled();
    }
    m_currentModule = module;
    clearActionCache(); // the current module is the one action target
}

void VEZIProjectPreviewModule::configureSubmodules()
{
    QAVModule* submodule = m_submoduleDictionary.value(kPreviewSubmoduleClass);
    if (!submodule) {
        submodule = new QAVPreviewSubmodule;
        m_submoduleDictionary.insert(kPreviewSubmoduleClass, submodule);
        addSubmodule(submodule);
    }
    setCurrentModule(submodule);
}

QAVPreviewSubmodule* VEZIProjectPreviewModule::previewSubmodule() const
{
    return dynamic_cast<QAVPreviewSubmodule*>(m_submoduleDictionary.value(kPreviewSubmoduleClass));
}

void VEZIProjectPreviewModule::setEditorView(QWidget* view)
{
    if (view == m_editorView || !isViewLoaded())
        return;
    QWidget* own = this->view();
    if (!own->layout()) { // a view given to the module from outside
        auto* layout = new QVBoxLayout(own);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    if (view) {
        view->setParent(own);
        own->layout()->addWidget(view);
        view->show();
    }
    if (m_editorView && m_editorView != view) {
        own->layout()->removeWidget(m_editorView);
        m_editorView->hide();
        m_editorView->setParent(nullptr);
    }
    m_editorView = view;
}

void VEZIProjectPreviewModule::moduleDidAddSubmodule(NorvModule* module, NorvModule* submodule)
{
    if (module != this)
        return;
    if (auto* qav = dynamic_cast<QAVModule*>(submodule)) {
        if (m_submoduleDictionary.key(qav).isEmpty())
            m_submoduleDictionary.insert(qav->moduleClassName(), qav);
        qav->setProjectDocument(projectDocument());
    }
}

void VEZIProjectPreviewModule::moduleWillRemoveSubmodule(NorvModule* module, NorvModule* submodule)
{
    QAVModule::moduleWillRemoveSubmodule(module, submodule);
    if (module != this)
        return;
    if (submodule == m_currentModule)
        setCurrentModule(nullptr);
    if (auto* qav = dynamic_cast<QAVModule*>(submodule)) {
        qav->setProjectDocument(nullptr);
        for (auto it = m_submoduleDictionary.begin(); it != m_submoduleDictionary.end();)
            it = it.value() == qav ? m_submoduleDictionary.erase(it) : std::next(it);
    }
}

void VEZIProjectPreviewModule::projectDocumentDidChange(VEZIProjectDocument*, VEZIProjectDocument* document)
{
    for (QAVModule* submodule : m_submoduleDictionary)
        submodule->setProjectDocument(document);
}

// ---- VEZIPreviewViewer ----

void VEZIProjectPreviewModule::previewObject(DVDOID oid, const void* delegate)
{
    QAVModule* submodule = previewModuleForOID(oid, delegate);
    setCurrentModule(submodule);
    if (!delegate && !isValidOID(oid))
        m_delegate = nullptr;
}

bool VEZIProjectPreviewModule::isPlaying() const
{
    auto* preview = dynamic_cast<QAVPreviewSubmodule*>(m_currentModule);
    return preview && preview->isPlaying();
}

void VEZIProjectPreviewModule::play()
{
    if (auto* preview = dynamic_cast<QAVPreviewSubmodule*>(m_currentModule))
        preview->start();
}

void VEZIProjectPreviewModule::pause()
{
    if (auto* preview = dynamic_cast<QAVPreviewSubmodule*>(m_currentModule))
        preview->pause();
}

void VEZIProjectPreviewModule::stop()
{
    if (auto* preview = dynamic_cast<QAVPreviewSubmodule*>(m_currentModule))
        preview->stop();
}

void VEZIProjectPreviewModule::stepForward()
{
    if (auto* preview = dynamic_cast<QAVPreviewSubmodule*>(m_currentModule))
        preview->stepForward();
}

void VEZIProjectPreviewModule::stepBackward()
{
    if (auto* preview = dynamic_cast<QAVPreviewSubmodule*>(m_currentModule))
        preview->stepBackward();
}

unsigned VEZIProjectPreviewModule::transportControlMask(DVDOID oid, qint64 time) const
{
    return VEZIPreviewView::transportControlMaskForOID(oid, uint64_t(std::max<qint64>(0, time)), project());
}

DVDOID VEZIProjectPreviewModule::shownObject() const
{
    return m_currentModule ? m_currentModule->oid() : 0;
}

void VEZIProjectPreviewModule::setStopAction(int action)
{
    if (auto* preview = dynamic_cast<QAVPreviewSubmodule*>(m_currentModule))
        if (VEZIPreviewView* v = preview->previewView())
            v->setStopAction(action);
}

void VEZIProjectPreviewModule::setStartTimeAfterStepping(int mode)
{
    if (auto* preview = dynamic_cast<QAVPreviewSubmodule*>(m_currentModule))
        if (VEZIPreviewView* v = preview->previewView())
            v->setStartTimeAfterStepping(mode != 0);
}

void VEZIProjectPreviewModule::setCurrentTime(qint64 dvdTime)
{
    if (auto* preview = dynamic_cast<QAVPreviewSubmodule*>(m_currentModule))
        preview->setCurrentTime(uint64_t(std::max<qint64>(0, dvdTime)), true);
}

void VEZIProjectPreviewModule::streamChanged(DVDOID stream)
{
    if (auto* preview = dynamic_cast<QAVPreviewSubmodule*>(m_currentModule))
        if (VEZIPreviewView* v = preview->previewView())
            v->streamChanged(stream);
}
