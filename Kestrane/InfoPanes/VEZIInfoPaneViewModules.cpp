#include "InfoPanes/VEZIInfoPaneViewModules.h"
#include "DataObjects/DVDMessage.h"

#include "DataObjects/DVDMessageHelper.h"
#include "DataObjects/DVDUndoManager.h"
#include "DataObjects/KorrelUndoManager.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "DataObjects/adapter/DVDNotificationInterface.h"
#include "NorvSupport/NorvInterface/NorvResponderChain.h"
#include "NorvSupport/NorvInterface/NorvWindowController.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Controls/QAVCellAdditions.h"
#include "Glaze/GlazeTheme.h"
#include "InfoPanes/VEZIInfoPaneCategories.h"
#include "InfoPanes/VEZIInfoPaneSubCategoryViewModule.h"
#include "Runtime/Bundle.h"
#include "Runtime/Format.h"
#include "Utilities/KestraneTheme.h"
#include "Utilities/VEZIProjectItem.h"
#include "VEZIProjectDocument.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTabBar>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace {

constexpr int kInspectorWidth = 302;
// The folders and objects whose children the inspector may show.
constexpr int32_t kObservedDeletionClasses[] = {30, 3, 10, 9, 11, 36, 12, 31, 29, 32, 28, 50, 54};

QString inspectorText(const QString& key)
{
    return Platform::Bundle::named(QStringLiteral("Kestrane")).localizedString(key, QString(""), QStringLiteral("InfoPanes"));
}

// Takes a pane's view out of whatever holds it, without deleting it.
void unparent(QWidget* view)
{
    if (view && view->parentWidget()) {
        view->hide();
        view->setParent(nullptr);
    }
}

} // namespace

// ---- Tab view ----

VEZIInspectorTabView::VEZIInspectorTabView(QWidget* parent) : QTabWidget(parent)
{
    setDocumentMode(false);
    connect(tabBar(), &QTabBar::tabBarDoubleClicked, this, [this](int index) {
        if (index >= 0 && index < m_items.size())
            Platform::NotificationCenter::defaultCenter().postNotification(VEZICreateSubCategoryWindowNotification,
                                                                           m_items.at(index).module());
    });
}

void VEZIInspectorTabView::addTabViewItem(const VEZIModuleTabViewItem& item)
{
    if (!item.view())
        return;
    m_items << item;
    addTab(item.view(), item.label());
    // A view taken out of another holder was hidden; only the shown page may be visible, or the other
    // pages would be drawn over it.
    item.view()->setVisible(indexOf(item.view()) == currentIndex());
}

void VEZIInspectorTabView::tabRemoved(int index)
{
    if (index >= 0 && index < m_items.size())
        m_items.removeAt(index);
    QTabWidget::tabRemoved(index);
}

void VEZIInspectorTabView::removeTabViewItem(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    QWidget* page = widget(index);
    removeTab(index);
    unparent(page);
}

void VEZIInspectorTabView::removeAllTabViewItems()
{
    while (count() > 0)
        removeTabViewItem(count() - 1);
    m_items.clear();
}

int VEZIInspectorTabView::indexOfModule(const NorvModule* module) const
{
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items.at(i).module() == module)
            return i;
    return -1;
}

// ---- The single tab's strip ----

FakeTabRodView::FakeTabRodView(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void FakeTabRodView::setPane(VEZIInspectorSubCategoryViewModule* pane)
{
    m_pane = pane;
    update();
}

QSize FakeTabRodView::sizeHint() const
{
    return QSize(kInspectorWidth, fontMetrics().height() + 8);
}

void FakeTabRodView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The theme's tab-rod artwork across the strip, the single tab drawn on it.
    if (!KestraneTheme::drawNinePart(p, rect(), KestraneTheme::kTabRod))
        p.fillRect(rect(), palette().window());
    if (!m_pane)
        return;
    const QString label = m_pane->getLabel();
    const int w = fontMetrics().horizontalAdvance(label) + 24;
    const QRect tab((width() - w) / 2, 2, w, height() - 4);
    const bool pressed = m_pressed && underMouse();
    const uint32_t state = uint32_t(QAVAdditions::themeState(pressed, isEnabled()));
    if (!KestraneTheme::drawNinePart(p, tab, Glaze::Theme::withState(KestraneTheme::kSelectedClip, state), 0)) {
        p.setBrush(palette().button());
        p.drawRoundedRect(tab, 3, 3);
    }
    p.setPen(palette().buttonText().color());
    p.drawText(tab, Qt::AlignCenter, label);
}

void FakeTabRodView::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton;
    update();
}

void FakeTabRodView::mouseReleaseEvent(QMouseEvent*)
{
    m_pressed = false;
    update();
}

void FakeTabRodView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (m_pane && event->button() == Qt::LeftButton)
        m_pane->tearSubCategory();
}

// ---- Panel ----

VEZIInspectorPanel::VEZIInspectorPanel(const QRect& contentRect, unsigned styleMask, QWidget* parent)
    : Glaze::Window(contentRect, styleMask, parent)
{
    setWindowFlag(Qt::Tool, true);
}

void VEZIInspectorPanel::closeEvent(QCloseEvent* event)
{
    Glaze::Window::closeEvent(event);
    if (event->isAccepted() && onClose)
        onClose();
}

void VEZIInspectorPanel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        Glaze::Window::mousePressEvent(event);
        return;
    }
    event->accept();
    if (QWindow* handle = windowHandle(); handle && handle->startSystemMove())
        return;
    m_moving = true;
    m_grabOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void VEZIInspectorPanel::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_moving) {
        Glaze::Window::mouseMoveEvent(event);
        return;
    }
    event->accept();
    QPoint at = event->globalPosition().toPoint() - m_grabOffset;
    if (QScreen* shown = screen()) {
        const QRect room = shown->availableGeometry();
        const QSize size = frameGeometry().size();
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() + 1 - size.width())));
        at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() + 1 - size.height())));
    }
    move(at);
}

void VEZIInspectorPanel::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_moving) {
        Glaze::Window::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    m_moving = false;
}

// ---- Base ----

VEZIInspectorBaseViewModule::VEZIInspectorBaseViewModule() : NorvModule(QString())
{
    const auto undoManager = [this]() -> KorrelUndoManager* {
        DVDUndoManager* undo = m_project ? m_project->getUndoManager() : nullptr;
        return undo ? undo->getKorrelUndoManager() : nullptr;
    };
    registerAction(QStringLiteral("undo:"), [undoManager](QObject*) {
        if (KorrelUndoManager* undo = undoManager(); undo && undo->canUndo())
            undo->undo();
    });
    registerAction(QStringLiteral("redo:"), [undoManager](QObject*) {
        if (KorrelUndoManager* undo = undoManager(); undo && undo->canRedo())
            undo->redo();
    });
    setWantsModuleWindow(true);
    if (auto* panel = dynamic_cast<VEZIInspectorPanel*>(window()))
        panel->onClose = [this] { windowWillClose(); };
}

VEZIInspectorBaseViewModule::~VEZIInspectorBaseViewModule()
{
    if (auto* panel = dynamic_cast<VEZIInspectorPanel*>(window()))
        panel->onClose = nullptr;
    observeDeletions(false);
    if (m_document)
        m_document->removeProjectObserver(m_observers, VEZISelectionDidChangeNotification);
    m_observers.clear();
}

bool VEZIInspectorBaseViewModule::validateLocalUserInterfaceItem(QAction* item)
{
    const QString action = NorvActionName(item);
    if (action != QLatin1String("undo:") && action != QLatin1String("redo:"))
        return NorvModule::validateLocalUserInterfaceItem(item);
    DVDUndoManager* undo = m_project ? m_project->getUndoManager() : nullptr;
    return VEZIProjectDocument::validateUndoItem(item, undo ? undo->getKorrelUndoManager() : nullptr);
}

const Glaze::WindowClass& VEZIInspectorBaseViewModule::moduleWindowClass() const
{
    return Glaze::windowClassFor<VEZIInspectorPanel>(QStringLiteral("VEZIInspectorPanel"));
}

unsigned VEZIInspectorBaseViewModule::moduleWindowStyleMask() const
{
    return Glaze::TitledWindowMask | Glaze::ClosableWindowMask | Glaze::MiniaturizableWindowMask;
}

QWidget* VEZIInspectorBaseViewModule::window() const
{
    NorvWindowController* wc = windowController();
    return wc ? wc->window() : nullptr;
}

bool VEZIInspectorBaseViewModule::loadView()
{
    auto* root = new QWidget;
    root->setObjectName(QStringLiteral("VEZIInspectorBaseViewModule"));
    root->setMinimumWidth(kInspectorWidth);
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_InspectorNameTextField = new QLabel(root);
    m_InspectorNameTextField->setObjectName(QStringLiteral("InspectorName"));
    m_InspectorNameTextField->setContentsMargins(8, 4, 8, 4);
    QFont bold = m_InspectorNameTextField->font();
    bold.setBold(true);
    m_InspectorNameTextField->setFont(bold);
    layout->addWidget(m_InspectorNameTextField);
    m_HeaderModuleView = new QWidget(root);
    m_HeaderModuleView->setObjectName(QStringLiteral("HeaderModuleView"));
    m_headerLayout = new QVBoxLayout(m_HeaderModuleView);
    m_headerLayout->setContentsMargins(0, 0, 0, 0);
    m_headerLayout->setSpacing(0);
    layout->addWidget(m_HeaderModuleView);
    m_fakeTabRod = new FakeTabRodView(root);
    m_fakeTabRod->hide();
    layout->addWidget(m_fakeTabRod);
    m_SubCategoryView = new QWidget(root);
    m_SubCategoryView->setObjectName(QStringLiteral("SubCategoryView"));
    m_subLayout = new QVBoxLayout(m_SubCategoryView);
    m_subLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_SubCategoryView, 1);
    // A double click on the name or the header asks for the whole category.
    struct HeaderClicks : QObject {
        VEZIInspectorBaseViewModule* owner;
        explicit HeaderClicks(VEZIInspectorBaseViewModule* o) : owner(o) {}
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::MouseButtonDblClick) {
                owner->tearCategory();
                return true;
            }
            return QObject::eventFilter(watched, event);
        }
    };
    auto* clicks = new HeaderClicks(this);
    clicks->setParent(root);
    m_InspectorNameTextField->installEventFilter(clicks);
    m_HeaderModuleView->installEventFilter(clicks);
    setView(root);
    return true;
}

void VEZIInspectorBaseViewModule::observeDeletions(bool on)
{
    if (!m_project || m_ObserverAdded == on)
        return;
    MethodsFromInterfaceLayer ui(*m_project);
    for (int32_t cls : kObservedDeletionClasses) {
        if (on)
            ui.addDVDClassObserver(
                m_observers, [this](const Platform::Notification& note) { objectDeleted(note); },
                eMESSAGE_CHILD_DELETED, cls);
        else
            ui.removeDVDClassObserver(m_observers, eMESSAGE_CHILD_DELETED, cls);
    }
    m_ObserverAdded = on;
}

void VEZIInspectorBaseViewModule::setDocument(VEZIProjectDocument* document)
{
    if (document == m_document)
        return;
    observeDeletions(false);
    NorvModule::setDocument(document);
    m_document = document;
    m_project = document ? document->project() : nullptr;
    if (m_project)
        observeDeletions(true);
}

void VEZIInspectorBaseViewModule::objectDeleted(const Platform::Notification& note)
{
    if (DVDMessageHelper::countValuesInNotification(note) < 2 ||
        DVDMessageHelper::getValueType(1, note) != eDATATYPE_UINT64)
        return;
    if (DVDMessageHelper::getUInt64Value(1, note) != m_CurrOID || !m_CurrOID)
        return;
    m_CurrOID = 0;
    invalidateSubCategoryViews();
    loadCategory(0);
}

void VEZIInspectorBaseViewModule::tearCategory()
{
    if (m_project && isValidOID(m_CurrOID) && MethodsFromInterfaceLayer(*m_project).getClassID(m_CurrOID) == 1)
        return;
    Platform::NotificationCenter::defaultCenter().postNotification(VEZICreateCategoryWindowNotification, this);
}

DVDOID VEZIInspectorBaseViewModule::findRelatedParentOID(DVDOID oid) const
{
    if (!m_project)
        return 0;
    MethodsFromInterfaceLayer ui(*m_project);
    const int32_t cls = ui.getClassID(oid);
    DVDOID parent = 0;
    switch (cls) {
    case 9: case 10: case 11: case 12: case 13: case 16: case 17: case 18: parent = ui.getParentIDOfType(oid, 3); break;
    case 7: parent = ui.getParentIDOfType(oid, {12, 36}); break;
    default: break;
    }
    return isValidOID(parent) ? parent : 0;
}

VEZIInspectorTabView* VEZIInspectorBaseViewModule::tabView()
{
    if (!m_InspectorTabView) {
        view();
        m_InspectorTabView = new VEZIInspectorTabView(m_SubCategoryView);
        m_InspectorTabView->setObjectName(QStringLiteral("InspectorTabView"));
        m_subLayout->addWidget(m_InspectorTabView);
        m_InspectorTabView->hide();
    }
    return m_InspectorTabView;
}

QString VEZIInspectorBaseViewModule::nameFieldText() const
{
    return m_InspectorNameTextField ? m_InspectorNameTextField->text() : QString();
}

void VEZIInspectorBaseViewModule::setNameField(const QString& text)
{
    view();
    m_InspectorNameTextField->setText(text);
}

void VEZIInspectorBaseViewModule::setWindowTitle(const QString& title)
{
    if (QWidget* w = window())
        w->setWindowTitle(title);
}

void VEZIInspectorBaseViewModule::attach(VEZIInspectorSubCategoryViewModule* pane, DVDOID oid)
{
    if (pane)
        pane->setOID(oid, m_project, this);
}

void VEZIInspectorBaseViewModule::detach(VEZIInspectorSubCategoryViewModule* pane)
{
    if (pane)
        pane->setOID(0, nullptr, nullptr);
}

void VEZIInspectorBaseViewModule::showTabView(bool shown)
{
    tabView()->setVisible(shown);
}

void VEZIInspectorBaseViewModule::installHeader(VEZIInspectorSubCategoryViewModule* header,
                                                VEZIInspectorSubCategoryViewModule* singleTab)
{
    m_HeaderSubModule = header;
    if (header)
        if (QWidget* v = header->view()) {
            m_headerLayout->addWidget(v);
            v->show();
        }
    m_fakeTabRod->setPane(singleTab);
    m_fakeTabRod->setVisible(singleTab != nullptr);
}

void VEZIInspectorBaseViewModule::installSinglePane(VEZIInspectorSubCategoryViewModule* pane)
{
    m_singlePane = pane;
    if (QWidget* v = pane ? pane->view() : nullptr) {
        m_subLayout->addWidget(v);
        v->show();
    }
}

void VEZIInspectorBaseViewModule::releasePaneView(VEZIInspectorSubCategoryViewModule* pane)
{
    if (!pane)
        return;
    if (m_InspectorTabView)
        if (const int index = m_InspectorTabView->indexOfModule(pane); index >= 0)
            m_InspectorTabView->removeTabViewItem(index);
    if (m_singlePane == pane) {
        if (pane->isViewLoaded() && pane->view()->parentWidget() == m_SubCategoryView)
            unparent(pane->view());
        m_singlePane = nullptr;
    }
    if (m_fakeTabRod && m_fakeTabRod->pane() == pane) {
        m_fakeTabRod->setPane(nullptr);
        m_fakeTabRod->hide();
    }
}

void VEZIInspectorBaseViewModule::removePaneViews()
{
    const bool configuring = m_configuring;
    m_configuring = true;
    if (m_InspectorTabView) {
        m_InspectorTabView->removeAllTabViewItems();
        m_InspectorTabView->hide();
    }
    if (m_singlePane && m_singlePane->isViewLoaded() && m_singlePane->view()->parentWidget() == m_SubCategoryView)
        unparent(m_singlePane->view());
    m_singlePane = nullptr;
    if (m_HeaderSubModule && m_HeaderSubModule->isViewLoaded() &&
        m_HeaderSubModule->view()->parentWidget() == m_HeaderModuleView)
        unparent(m_HeaderSubModule->view());
    m_HeaderSubModule = nullptr;
    if (m_fakeTabRod) {
        m_fakeTabRod->setPane(nullptr);
        m_fakeTabRod->hide();
    }
    m_previousTab = -1;
    m_configuring = configuring;
}

void VEZIInspectorBaseViewModule::fitWindow()
{
    QWidget* w = window();
    if (QWidget* v = view()) {
        // Never wider than the room its screen has for windows, its frame included, whatever the panes
        // ask for (a pop-up sized to a long title when it first showed, a header's long texts): the panes
        // are laid out in that width, the window's layout holds the view to it whenever it measures again.
        if (w && v != w) {
            if (QScreen* screen = w->screen()) {
                const int frame = std::max(0, w->frameGeometry().width() - w->geometry().width());
                const QMargins margins = w->layout() ? w->layout()->contentsMargins() : QMargins();
                const int room = screen->availableGeometry().width() - frame - margins.left() - margins.right();
                v->setMaximumWidth(std::max(kInspectorWidth, room));
            }
        }
        // The layouts keep the sizes their widgets asked for when last laid out; the panes just put
        // in (and the tab view that held other panes) must be measured again.
        for (QWidget* child : v->findChildren<QWidget*>())
            child->updateGeometry();
        v->updateGeometry();
        v->adjustSize();
    }
    if (w) {
        // Keep the top edge where it was; the size follows the panes.
        const QPoint topLeft = w->pos();
        // Panels keep a fixed size (they are not resizable): the panes set it, now and whenever a
        // pane later shows or hides controls.
        if (QLayout* layout = w->layout()) {
            layout->setSizeConstraint(QLayout::SetFixedSize);
            layout->invalidate();
        }
        w->setFixedSize(w->sizeHint().expandedTo(QSize(kInspectorWidth, 0)));
        // A window grown past the screen's right or bottom edge comes back inside it (its top and left
        // edges never leave it): a taller category shown in a panel moved low stays whole on the screen.
        QPoint at = topLeft;
        if (QScreen* screen = w->screen(); screen && w->isVisible()) {
            const QRect room = screen->availableGeometry();
            const QRect frame = w->frameGeometry();
            const int frameWidth = std::max(0, frame.width() - w->geometry().width());
            const int frameHeight = std::max(0, frame.height() - w->geometry().height());
            at.setX(std::max(room.left(), std::min(at.x(), room.right() + 1 - w->width() - frameWidth)));
            at.setY(std::max(room.top(), std::min(at.y(), room.bottom() + 1 - w->height() - frameHeight)));
        }
        w->move(at);
    }
}

void VEZIInspectorBaseViewModule::reloadCategory()
{
    const DVDOID oid = m_CurrOID;
    removePaneViews();
    m_CurrOID = 0;
    loadCategory(oid);
}

void VEZIInspectorMainCategoryViewModule::reloadCategory()
{
    const DVDOID oid = m_CurrOID;
    invalidateSubCategoryViews();
    removePaneViews();
    m_CategoryID = kVEZIInspectorNoCategory;
    m_CurrOID = 0;
    loadCategory(oid);
}

void VEZIInspectorStaticCategoryViewModule::reloadCategory()
{
    const DVDOID oid = m_CurrOID;
    removeTabs();
    m_CurrOID = 0;
    loadCategory(oid);
}

// ---- Main window ----

VEZIInspectorMainCategoryViewModule::VEZIInspectorMainCategoryViewModule(VEZIInspectorCategoryController* controller)
    : m_CategoryController(controller)
{
    QObject::connect(tabView(), &QTabWidget::currentChanged, tabView(), [this](int index) { tabSelected(index); });
    setWindowTitle(inspectorText(QStringLiteral("Inspector")));
}

VEZIInspectorMainCategoryViewModule::~VEZIInspectorMainCategoryViewModule()
{
    if (m_project)
        DVDNotificationInterface(*m_project).cancelAllRequests(this);
    if (m_project)
        DVDNotificationInterface(*m_project).removeObserverForComplexChangeNotification(m_observers);
}

void VEZIInspectorMainCategoryViewModule::setDocument(VEZIProjectDocument* document)
{
    if (document == m_document)
        return;
    if (m_document)
        m_document->removeProjectObserver(m_observers, VEZISelectionDidChangeNotification);
    if (m_project)
        DVDNotificationInterface(*m_project).removeObserverForComplexChangeNotification(m_observers);
    if (!document) {
        loadCategory(0, kVEZINoInspectorSubCategory, nullptr);
        VEZIInspectorBaseViewModule::setDocument(nullptr);
        return;
    }
    VEZIInspectorBaseViewModule::setDocument(document);
    DVDNotificationInterface(*document->project())
        .addObserverForComplexChangeNotification(
            m_observers, [this](const Platform::Notification&) { startComplexChangeNotification(); });
    document->addProjectObserver(m_observers, VEZISelectionDidChangeNotification,
                                 [this](const Platform::Notification& note) { updateWithSelectionNotification(note); });
    m_CategoryID = kVEZIInspectorNoCategory;
    m_CurrOID = 0;
    loadCategory(DVDDiskInterface(*document->project()).getDiskID(), kVEZINoInspectorSubCategory, document);
}

void VEZIInspectorMainCategoryViewModule::updateWithSelectionNotification(const Platform::Notification& note)
{
    if (!m_document)
        return;
    const DVDOID last = m_document->lastSelectedItem();
    const int32_t sub = note.userInfo.contains(VEZIPropertyInspectorSubCategoryKey)
                            ? note.userInfo.value(VEZIPropertyInspectorSubCategoryKey).toInt()
                            : kVEZINoInspectorSubCategory;
    if (isValidOID(last))
        loadCategory(last, sub, m_document);
    else
        loadCategory(0, kVEZINoInspectorSubCategory, m_document);
}

void VEZIInspectorMainCategoryViewModule::loadCategory(DVDOID oid)
{
    loadCategory(oid, kVEZINoInspectorSubCategory, m_document);
}

void VEZIInspectorMainCategoryViewModule::loadCategory(DVDOID oid, int32_t subCategoryID, VEZIProjectDocument* document)
{
    if (m_loadingCategory) {
        m_pendingCategory = PendingCategory{oid, subCategoryID, document != nullptr};
        return;
    }
    m_loadingCategory = true;
    struct Loading {
        bool& flag;
        ~Loading() { flag = false; }
    } loading{m_loadingCategory};
    loadCategoryNow(oid, subCategoryID, document);
    // What was asked for meanwhile, the latest wish only; the document is the module's own by now
    // (none when the wish was to show none).
    while (const std::optional<PendingCategory> pending = std::exchange(m_pendingCategory, std::nullopt))
        loadCategoryNow(pending->oid, pending->subCategoryID, pending->withDocument ? m_document : nullptr);
}

void VEZIInspectorMainCategoryViewModule::loadCategoryNow(DVDOID oid, int32_t subCategoryID,
                                                          VEZIProjectDocument* document)
{
    VEZIProject* project = document ? document->project() : nullptr;
    if (!isValidOID(oid) || !project) {
        invalidateSubCategoryViews();
        removeSubCategoryViews();
        setWindowTitle(inspectorText(QStringLiteral("Inspector")));
        setNameField(QString());
        m_CurrOID = 0;
        fitWindow();
        return;
    }
    const int32_t category = getCategoryIDFromOID(*project, oid);
    VEZIInspectorCategoryInfo* info =
        category == kVEZIInspectorNoCategory ? nullptr : m_CategoryController->getCategoryInfo(category);
    const int tabs = info ? info->getNumSubCategories() : 0;
    // A category shows when it has panes: tabs, or at least its header.
    const bool showable = info && (tabs > 0 || info->getHeaderModule());
    if (category == m_CategoryID && isValidOID(m_CurrOID) && info) {
        if (oid != m_CurrOID && showable) {
            attach(m_HeaderSubModule, oid);
            if (m_singlePane)
                attach(m_singlePane, oid);
            else if (const int index = tabView()->currentIndex(); index >= 0)
                attach(static_cast<VEZIInspectorSubCategoryViewModule*>(tabView()->tabViewItemAtIndex(index).module()), oid);
            m_CurrOID = oid;
        }
        if (subCategoryID != kVEZINoInspectorSubCategory) {
            info->setSelectedSubCategoryID(subCategoryID);
            if (VEZIInspectorSubCategoryViewModule* pane = info->getSubCategoryModule(subCategoryID))
                if (const int index = tabView()->indexOfModule(pane); index >= 0)
                    tabView()->selectTabViewItemAtIndex(index);
        }
        return;
    }
    if (category == kVEZIInspectorNoCategory)
        return; // nothing to show for it: keep what is shown
    invalidateSubCategoryViews();
    removeSubCategoryViews();
    if (m_CategoryController->isBaseCategory(category) && showable) {
        m_CategoryID = category;
    } else {
        m_CategoryID = 0;
        oid = DVDDiskInterface(*project).getDiskID();
        info = m_CategoryController->getCategoryInfo(0);
    }
    if (!info)
        return;
    if (subCategoryID != kVEZINoInspectorSubCategory)
        info->setSelectedSubCategoryID(subCategoryID);
    m_CurrOID = oid;
    buildCategoryView(info, project);
    setNameField(info->getCategoryName());
    setWindowTitle(Platform::stringWithFormat(inspectorText(QStringLiteral("PropertiesKey")), info->getCategoryName()));
}

void VEZIInspectorMainCategoryViewModule::buildCategoryView(VEZIInspectorCategoryInfo* info, VEZIProject*)
{
    TSAssert(info != nullptr);
    if (!info)
        return;
    m_configuring = true;
    info->setViewModule(this);
    const int tabs = info->getNumSubCategories();
    VEZIInspectorSubCategoryViewModule* single = nullptr;
    if (tabs == 0)
        showTabView(false);
    if (tabs == 1) {
        showTabView(false);
        single = info->getSubCategoryModuleAtIndex(0);
        attach(single, m_CurrOID);
        installSinglePane(single);
        configureSubCategory(single);
    } else if (tabs >= 2) {
        showTabView(true);
        int selected = 0;
        for (int i = 0; i < tabs; ++i) {
            VEZIInspectorSubCategoryViewModule* pane = info->getSubCategoryModuleAtIndex(i);
            TSAssert(pane != nullptr);
            if (!pane)
                continue;
            if (pane->getSubCategoryID() == info->getSelectedSubCategoryID())
                selected = i;
        }
        for (int i = 0; i < tabs; ++i) {
            VEZIInspectorSubCategoryViewModule* pane = info->getSubCategoryModuleAtIndex(i);
            if (!pane)
                continue;
            if (i == selected)
                attach(pane, m_CurrOID);
            else
                detach(pane);
            tabView()->addTabViewItem(VEZIModuleTabViewItem(pane, pane->getLabel()));
        }
        tabView()->selectTabViewItemAtIndex(selected);
        m_previousTab = selected;
    }
    if (VEZIInspectorSubCategoryViewModule* header = info->getHeaderModule()) {
        installHeader(header, single);
        attach(header, m_CurrOID);
    } else {
        installHeader(nullptr, single);
    }
    m_configuring = false;
    fitWindow();
}

void VEZIInspectorMainCategoryViewModule::configureSubCategory(VEZIInspectorSubCategoryViewModule* pane)
{
    TSAssert(pane != nullptr);
    if (pane && pane->isViewLoaded())
        pane->view()->setMinimumHeight(int(pane->getRectFromNib().height()));
}

void VEZIInspectorMainCategoryViewModule::tabSelected(int index)
{
    const int previous = m_previousTab;
    m_previousTab = index;
    if (m_configuring || index < 0 || !m_project)
        return;
    VEZIInspectorTabView* tabs = tabView();
    if (previous >= 0 && previous < tabs->numberOfTabViewItems() && previous != index) {
        auto* old = static_cast<VEZIInspectorSubCategoryViewModule*>(tabs->tabViewItemAtIndex(previous).module());
        if (old && old->getBaseViewModule() == this)
            detach(old);
    }
    if (index >= tabs->numberOfTabViewItems())
        return;
    auto* pane = static_cast<VEZIInspectorSubCategoryViewModule*>(tabs->tabViewItemAtIndex(index).module());
    attach(pane, m_CurrOID);
    if (VEZIInspectorCategoryInfo* info = m_CategoryController->getCategoryInfo(m_CategoryID))
        info->setSelectedSubCategoryID(pane->getSubCategoryID());
}

void VEZIInspectorMainCategoryViewModule::invalidateSubCategoryViews()
{
    if (!m_project)
        return;
    if (m_CategoryID >= 0 && m_CategoryID < kVEZIInspectorCategoryCount)
        if (VEZIInspectorCategoryInfo* info = m_CategoryController->getCategoryInfo(m_CategoryID)) {
            for (int i = 0; i < info->getNumSubCategories(); ++i)
                if (VEZIInspectorSubCategoryViewModule* pane = info->getSubCategoryModuleAtIndex(i);
                    pane && pane->getBaseViewModule() == this)
                    detach(pane);
            if (VEZIInspectorSubCategoryViewModule* header = info->getHeaderModule(); header && header->getBaseViewModule() == this)
                detach(header);
        }
    DVDNotificationInterface(*m_project).cancelAllRequests(this);
    m_EndComplexChangePerformSelectorPending = false;
}

void VEZIInspectorMainCategoryViewModule::removeSubCategoryViews()
{
    removePaneViews();
}

void VEZIInspectorMainCategoryViewModule::startComplexChangeNotification()
{
    if (!m_document || !m_project || !isValidOID(m_CurrOID) || m_EndComplexChangePerformSelectorPending)
        return;
    if (VEZIInspectorCategoryInfo* info = m_CategoryController->getCategoryInfo(m_CategoryID))
        for (int i = 0; i < info->getNumSubCategories(); ++i)
            if (VEZIInspectorSubCategoryViewModule* pane = info->getSubCategoryModuleAtIndex(i);
                pane && pane->getBaseViewModule() == this)
                detach(pane);
    m_EndComplexChangePerformSelectorPending = true;
    DVDNotificationInterface(*m_project)
        .requestForEndOfComplexChangeNotification(this, QStringLiteral("endComplexChange:"), nullptr,
                                                  [this](const void*) { endComplexChange(); });
}

void VEZIInspectorMainCategoryViewModule::endComplexChange()
{
    if (!m_project)
        return;
    m_EndComplexChangePerformSelectorPending = false;
    if (!isValidOID(m_CurrOID))
        return;
    if (m_singlePane)
        attach(m_singlePane, m_CurrOID);
    else if (m_InspectorTabView && m_InspectorTabView->numberOfTabViewItems() > 0 && m_InspectorTabView->currentIndex() >= 0)
        attach(static_cast<VEZIInspectorSubCategoryViewModule*>(
                   m_InspectorTabView->tabViewItemAtIndex(m_InspectorTabView->currentIndex()).module()),
               m_CurrOID);
}

// ---- Torn-off category ----

VEZIInspectorStaticCategoryViewModule::VEZIInspectorStaticCategoryViewModule(VEZIInspectorCategoryController* controller,
                                                                             int32_t categoryID)
    : m_CategoryController(controller)
{
    m_CategoryID = categoryID;
}

VEZIInspectorStaticCategoryViewModule::~VEZIInspectorStaticCategoryViewModule() = default;

void VEZIInspectorStaticCategoryViewModule::windowWillClose()
{
    Platform::NotificationCenter::defaultCenter().postNotification(VEZIClosingCategoryWindowNotification, this);
}

void VEZIInspectorStaticCategoryViewModule::setDocument(VEZIProjectDocument* document)
{
    if (document == m_document)
        return;
    if (m_document)
        m_document->removeProjectObserver(m_observers, VEZISelectionDidChangeNotification);
    if (!document)
        removeTabs();
    VEZIInspectorBaseViewModule::setDocument(document);
    if (document)
        document->addProjectObserver(
            m_observers, VEZISelectionDidChangeNotification,
            [this](const Platform::Notification& note) { updateWithSelectionNotification(note); });
}

void VEZIInspectorStaticCategoryViewModule::updateWithSelectionNotification(const Platform::Notification&)
{
    QWidget* w = window();
    if (!m_document || !w || !w->isVisible())
        return;
    if (const DVDOID last = m_document->lastSelectedItem(); isValidOID(last))
        loadCategory(last);
}

void VEZIInspectorStaticCategoryViewModule::removeTabs()
{
    if (VEZIInspectorCategoryInfo* info = m_CategoryController->getCategoryInfo(m_CategoryID)) {
        for (int i = 0; i < info->getNumSubCategories(); ++i)
            if (auto* pane = info->getSubCategoryModuleAtIndex(i); pane && pane->getBaseViewModule() == this)
                detach(pane);
        if (auto* header = info->getHeaderModule(); header && header->getBaseViewModule() == this)
            detach(header);
    }
    removePaneViews();
}

void VEZIInspectorStaticCategoryViewModule::loadCategory(DVDOID oid)
{
    if (!isValidOID(oid) || !m_project)
        return;
    DVDOID shown = oid;
    int32_t category = getCategoryIDFromOID(*m_project, oid);
    if (category != m_CategoryID)
        if (const DVDOID parent = findRelatedParentOID(oid); isValidOID(parent) && getCategoryIDFromOID(*m_project, parent) == m_CategoryID) {
            shown = parent;
            category = m_CategoryID;
        }
    if (category != m_CategoryID) {
        removeTabs();
        m_CurrOID = oid;
        return;
    }
    VEZIInspectorCategoryInfo* info = m_CategoryController->getCategoryInfo(m_CategoryID);
    if (!info)
        return;
    const int tabs = info->getNumSubCategories();
    if (tabView()->numberOfTabViewItems() == tabs && isValidOID(m_CurrOID) && tabs > 0) {
        for (int i = 0; i < tabs; ++i)
            info->getSubCategoryModuleAtIndex(i)->setOID(shown);
        if (m_HeaderSubModule)
            m_HeaderSubModule->setOID(shown);
    } else {
        removeTabs();
        m_configuring = true;
        showTabView(true);
        for (int i = 0; i < tabs; ++i) {
            VEZIInspectorSubCategoryViewModule* pane = info->getSubCategoryModuleAtIndex(i);
            attach(pane, shown);
            tabView()->addTabViewItem(VEZIModuleTabViewItem(pane, pane->getLabel()));
        }
        if (VEZIInspectorSubCategoryViewModule* header = info->getHeaderModule()) {
            installHeader(header, nullptr);
            attach(header, shown);
        }
        m_configuring = false;
        setNameField(info->getCategoryName());
        setWindowTitle(info->getCategoryName());
        fitWindow();
    }
    m_CurrOID = oid;
}

// ---- Torn-off tab ----

VEZIInspectorStaticSubCategoryViewModule::VEZIInspectorStaticSubCategoryViewModule(
    VEZIInspectorCategoryController* controller, int32_t subCategoryID)
    : m_SubCategoryID(subCategoryID), m_CategoryController(controller)
{
    m_CategoryID = ::getCategoryID(uint32_t(subCategoryID));
}

VEZIInspectorStaticSubCategoryViewModule::~VEZIInspectorStaticSubCategoryViewModule() = default;

void VEZIInspectorStaticSubCategoryViewModule::windowWillClose()
{
    Platform::NotificationCenter::defaultCenter().postNotification(VEZIClosingSubCategoryWindowNotification, this);
}

void VEZIInspectorStaticSubCategoryViewModule::setDocument(VEZIProjectDocument* document)
{
    if (document == m_document)
        return;
    if (m_document)
        m_document->removeProjectObserver(m_observers, VEZISelectionDidChangeNotification);
    if (!document) {
        detach(m_CategoryController->getSubCategoryModule(m_SubCategoryID));
        removePaneViews();
    }
    VEZIInspectorBaseViewModule::setDocument(document);
    if (document)
        document->addProjectObserver(
            m_observers, VEZISelectionDidChangeNotification,
            [this](const Platform::Notification& note) { updateWithSelectionNotification(note); });
}

void VEZIInspectorStaticSubCategoryViewModule::updateWithSelectionNotification(const Platform::Notification&)
{
    QWidget* w = window();
    if (!m_document || !w || !w->isVisible())
        return;
    if (const DVDOID last = m_document->lastSelectedItem(); isValidOID(last))
        loadCategory(last);
}

void VEZIInspectorStaticSubCategoryViewModule::loadCategory(DVDOID oid)
{
    if (!isValidOID(oid) || !m_project)
        return;
    if (getCategoryIDFromOID(*m_project, oid) != m_CategoryID) {
        const DVDOID parent = findRelatedParentOID(oid);
        if (!isValidOID(parent) || getCategoryIDFromOID(*m_project, parent) != m_CategoryID)
            return; // nothing of this tab's kind: keep what is shown
        oid = parent;
    }
    VEZIInspectorSubCategoryViewModule* pane = m_CategoryController->getSubCategoryModule(m_SubCategoryID);
    if (!pane)
        return;
    if (oid != m_CurrOID) {
        releasePaneView(pane);
        setNameField(MethodsFromInterfaceLayer(*m_project).getPropertyObjectTypeName(oid));
    }
    if (tabView()->indexOfModule(pane) >= 0) {
        pane->setOID(oid);
    } else {
        m_configuring = true;
        showTabView(true);
        attach(pane, oid);
        tabView()->addTabViewItem(VEZIModuleTabViewItem(pane, pane->getLabel()));
        m_configuring = false;
        setWindowTitle(pane->getLabel());
        fitWindow();
    }
    m_CurrOID = oid;
}
