#include "InfoPanes/VEZIInfoPaneSubCategoryViewModule.h"
#include "DataObjects/DVDMessage.h"

#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/MethodsFromInterfaceLayer.h"
#include "InfoPanes/VEZIInfoPaneViewModules.h"
#include "Runtime/MainThread.h"
#include "VEZIProjectDocument.h"

#include <QApplication>
#include <QGroupBox>
#include <QScrollArea>
#include <QWidget>

namespace {
}

VEZIInspectorSubCategoryViewModule::VEZIInspectorSubCategoryViewModule() = default;

VEZIInspectorSubCategoryViewModule::~VEZIInspectorSubCategoryViewModule()
{
    stopObserving();
    Platform::EndOfTurnQueue::instance().cancel(this);
}

void VEZIInspectorSubCategoryViewModule::startObserving()
{
    if (!m_project || !isValidOID(m_oid))
        return;
    MethodsFromInterfaceLayer(*m_project)
        .addDVDObserver(
            m_observers, [this](const Platform::Notification& note) { handleOIDChanged(note); },
            eMESSAGE_PROPERTY_CHANGED, m_oid);
    m_observing = true;
    m_observedOID = m_oid;
}

void VEZIInspectorSubCategoryViewModule::stopObserving()
{
    m_observers.clear();
    m_observing = false;
    m_observedOID = 0;
}

void VEZIInspectorSubCategoryViewModule::setProject(VEZIProject* project)
{
    if (project == m_project)
        return;
    if (!project || m_project)
        setOID(DVDOID(0));
    m_project = project;
}

void VEZIInspectorSubCategoryViewModule::finishTypingForCurrentObject()
{
    // What is still being typed in one of the pane's fields (no Return yet) belongs to the object it
    // was typed for: the field gives up the keyboard, which stores it, before the pane shows another
    // object and refreshes the field with that one's value.
    QWidget* focus = QApplication::focusWidget();
    if (!m_oid || !m_project || !isViewLoaded() || !focus)
        return;
    if (QWidget* own = view(); own && own->isAncestorOf(focus))
        focus->clearFocus();
}

void VEZIInspectorSubCategoryViewModule::setOID(DVDOID oid)
{
    if (oid != m_oid)
        finishTypingForCurrentObject();
    if (m_oid) {
        if (oid == m_oid)
            return;
        stopObserving();
    }
    if (oid == m_oid)
        return;
    m_oid = oid;
    if (!oid)
        return;
    startObserving();
    if (isViewLoaded())
        Platform::EndOfTurnQueue::instance().perform([this] { refreshAllControlsIfCurrentSelection(); },
                                                     kRefreshOrder, this);
}

void VEZIInspectorSubCategoryViewModule::setOID(DVDOID oid, VEZIProject* project, VEZIInspectorBaseViewModule* parent)
{
    if (oid != m_oid || project != m_project)
        finishTypingForCurrentObject();
    if (project) {
        // A pane given an object while it was detached (no project) starts afresh: it observes and
        // refreshes like one that never had the object.
        if (m_project || m_oid)
            setOID(DVDOID(0));
        setProject(project);
        setOID(oid);
    } else {
        setOID(oid);
        setProject(nullptr);
    }
    setBaseViewModule(parent);
}

void VEZIInspectorSubCategoryViewModule::handleOIDChanged(const Platform::Notification&) {}

void VEZIInspectorSubCategoryViewModule::refreshAllControlsIfCurrentSelection()
{
    if (!isValidOID(m_oid) || !m_project || !m_baseViewModule)
        return;
    auto* document = dynamic_cast<VEZIProjectDocument*>(m_baseViewModule->document());
    if (!document || !MethodsFromInterfaceLayer(*m_project).getObjectPtr(m_oid))
        return;
    // With nothing selected the inspector shows the disc.
    const QList<DVDOID> selected = document->selectedItems();
    if (selected.contains(m_oid) || (selected.isEmpty() && m_oid == DVDDiskInterface(*m_project).getDiskID()))
        refreshAllControls();
}

void VEZIInspectorSubCategoryViewModule::tearSubCategory()
{
    Platform::NotificationCenter::defaultCenter().postNotification(VEZICreateSubCategoryWindowNotification, this);
}

bool VEZIInspectorSubCategoryViewModule::loadView()
{
    if (isViewLoaded())
        return true;
    if (QWidget* view = makeView()) {
        setView(view);
        return true;
    }
    return NorvModule::loadView();
}

void VEZIInspectorSubCategoryViewModule::viewDidLoad()
{
    if (QWidget* v = NorvModule::view()) {
        const QSize size = v->size().isValid() && !v->size().isEmpty() ? v->size() : v->sizeHint();
        m_RectFromNib = QRectF(v->pos(), QSizeF(size.width(), kPaneHeight));
    }
}

void VEZIInspectorSubCategoryViewModule::_subviewsBoxesWithTitle(const QString& title, bool hidden)
{
    if (isViewLoaded())
        _boxesInView(view(), title, hidden);
}

void VEZIInspectorSubCategoryViewModule::_boxesInView(QWidget* view, const QString& title, bool hidden)
{
    if (!view)
        return;
    const QList<QWidget*> children = view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        _boxesInView(*it, title, hidden);
        if (auto* box = qobject_cast<QGroupBox*>(*it); box && box->title() == title)
            box->setHidden(hidden);
    }
}

QGroupBox* VEZIInspectorSubCategoryViewModule::conditionalHideBox(QWidget* parent)
{
    auto* box = new QGroupBox(VEZI_CONDITIONAL_HIDE_BOX_TAG, parent);
    box->setFlat(true);
    box->setStyleSheet(QStringLiteral("QGroupBox { border: 0px; margin: 0px; padding: 0px; }"
                                      "QGroupBox::title { color: transparent; height: 0px; width: 0px; }"));
    return box;
}

QWidget* VEZIInspectorSubCategoryViewModule::scrollingView(QWidget* content)
{
    auto* scroller = new QScrollArea;
    scroller->setObjectName(content->objectName());
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const QSize size = content->size();
    scroller->setWidget(content);
    scroller->resize(size.width(), int(kPaneHeight));
    return scroller;
}
