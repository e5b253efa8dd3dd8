#include "VEZISceneIndexLayoutController.h"

#include "CoreUtils/QAVThemes/QAVThemeManager.h"
#include "NorvSupport/NorvInterface/NorvModule.h"
#include "NorvSupport/ToolSupport/TSDebug.h"
#include "Runtime/UserDefaults.h"
#include "Utilities/VEZITableTexts.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QString sceneIndexText(const char* key)
{
    return tableText("SceneIndexLayout", key);
}

void logSceneIndexProblem(const VEZISceneIndexLayoutController* controller, const char* selector, const char* what)
{
    _TSAssertionToLog(TSAssertionObject(controller), selector, __PRETTY_FUNCTION__, __FILE__, __LINE__,
                      QStringLiteral("Assertion failed: %s"), what);
}

} // namespace

const QString VEZISceneIndexLayoutController::kFrameName = QStringLiteral("VEZISceneIndexLayout");

QString VEZISceneIndexLayoutController::savedFrameKey()
{
    // Window frames are kept under one prefix and the window's name.
    return QStringLiteral("NorvWindowFrame ") + kFrameName;
}

VEZISceneIndexLayoutController::VEZISceneIndexLayoutController(bool isNTSC, QAVThemePtr currentTheme,
                                                               QAVThemeManager* manager, QWidget* parent)
    : QDialog(parent),
      m_QAVThemeManager(manager ? manager : &QAVThemeManager::getSharedThemeManager()),
      m_IsNTSC(isNTSC),
      m_CurrentTheme(std::move(currentTheme))
{
    setObjectName(kFrameName);
    setWindowTitle(sceneIndexText("WindowTitle"));
    setModal(true);
    _setTheme(nullptr);

    auto* layout = new QVBoxLayout(this);
    m_TabView = new QTabWidget(this);
    m_TabView->setObjectName(QStringLiteral("m_TabView"));
    const QList<int32_t> sources{kQAVThemeLocationStock, kQAVThemeLocationShared, kQAVThemeLocationProject,
                                 kQAVThemeLocationAny};
    m_TabView->addTab(makeTab(QStringLiteral("Theme"), m_ThemeScrollView, m_ThemeSourceMatrix, sources),
                      sceneIndexText("Theme"));
    m_TabView->addTab(makeTab(QStringLiteral("Layout"), m_LayoutScrollView, m_LayoutSourceMatrix,
                              sources + QList<int32_t>{kLocationCurrentTheme}),
                      sceneIndexText("Layout"));
    layout->addWidget(m_TabView, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(sceneIndexText("Cancel"), this);
    cancel->setObjectName(QStringLiteral("m_CancelButton"));
    m_OKButton = new QPushButton(sceneIndexText("OK"), this);
    m_OKButton->setObjectName(QStringLiteral("m_OKButton"));
    m_OKButton->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(m_OKButton);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, [this] { doCancel(); });
    connect(m_OKButton, &QPushButton::clicked, this, [this] { doOK(); });
    connect(m_ThemeSourceMatrix, &QButtonGroup::idClicked, this, [this] { changeThemeSource(m_ThemeSourceMatrix); });
    connect(m_LayoutSourceMatrix, &QButtonGroup::idClicked, this,
            [this] { changeLayoutSource(m_LayoutSourceMatrix); });
    connect(m_TabView, &QTabWidget::currentChanged, this, [this](int index) { tabViewDidSelectTabViewItem(index); });
    resize(540, 440);

    windowDidLoad();
    restoreFrame();
}

VEZISceneIndexLayoutController::~VEZISceneIndexLayoutController()
{
    // The matrices are children of their document views; nothing may call back into this controller.
    if (m_ThemeContentMatrix)
        m_ThemeContentMatrix->setDelegate(nullptr);
    if (m_LayoutContentMatrix)
        m_LayoutContentMatrix->setDelegate(nullptr);
}

QWidget* VEZISceneIndexLayoutController::makeTab(const QString& identifier, QScrollArea*& scrollView,
                                                 QButtonGroup*& sources, const QList<int32_t>& locations)
{
    auto* tab = new QWidget;
    tab->setObjectName(identifier);
    auto* column = new QVBoxLayout(tab);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->addStretch(1);
    sources = new QButtonGroup(tab);
    sources->setExclusive(true);
    for (int32_t location : locations) {
        const char* key = location == kQAVThemeLocationStock     ? "SourceStock"
                          : location == kQAVThemeLocationShared  ? "SourceShared"
                          : location == kQAVThemeLocationProject ? "SourceProject"
                          : location == kLocationCurrentTheme    ? "SourceCurrentTheme"
                                                                 : "SourceAll";
        auto* button = new QPushButton(sceneIndexText(key), tab);
        button->setCheckable(true);
        button->setObjectName(identifier + QString::fromLatin1(key));
        sources->addButton(button, location);
        row->addWidget(button);
    }
    row->addStretch(1);
    column->addLayout(row);
    scrollView = new QScrollArea(tab);
    scrollView->setObjectName(identifier + QStringLiteral("ScrollView"));
    scrollView->setWidgetResizable(true);
    scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    column->addWidget(scrollView, 1);
    return tab;
}

void VEZISceneIndexLayoutController::windowDidLoad()
{
    _refreshCurrentStyleArray();
    _reloadThemeMatrixData();
    _reloadLayoutMatrixData();
    _setupButtons();
    m_OKButton->setEnabled(false);
    if (QAbstractButton* button = m_ThemeSourceMatrix->button(m_ThemeSourceLocation))
        button->setChecked(true);
    if (QAbstractButton* button = m_LayoutSourceMatrix->button(m_LayoutSourceLocation))
        button->setChecked(true);
}

void VEZISceneIndexLayoutController::_setupButtons()
{
    // Each source row reads as one segmented control: a left end, middle pieces and a right end.
    for (QButtonGroup* group : {m_ThemeSourceMatrix, m_LayoutSourceMatrix}) {
        const QList<QAbstractButton*> buttons = group->buttons();
        for (int i = 0; i < buttons.size(); ++i) {
            const int type = i == 0 ? 0 : i == buttons.size() - 1 ? 2 : 1;
            buttons[i]->setProperty("segmentType", type);
            const QString radius = type == 0   ? QStringLiteral("border-top-left-radius: 5px; border-bottom-left-radius: 5px;")
                                   : type == 2 ? QStringLiteral("border-top-right-radius: 5px; border-bottom-right-radius: 5px;")
                                               : QString();
            buttons[i]->setStyleSheet(
                QStringLiteral("QPushButton { border: 1px solid palette(mid); padding: 3px 12px; %1 }"
                               "QPushButton:checked { background: palette(highlight); color: palette(highlighted-text); }")
                    .arg(radius));
        }
    }
}

void VEZISceneIndexLayoutController::_refreshCurrentStyleArray()
{
    m_CurrentStyleArray.clear();
    m_HasCurrentStyleArray = m_LayoutSourceLocation == kLocationCurrentTheme && m_CurrentTheme;
    if (m_HasCurrentStyleArray)
        m_CurrentStyleArray = m_QAVThemeManager->getAssociatedStyles(m_CurrentTheme, kLayoutStyleKind, m_IsNTSC);
}

bool VEZISceneIndexLayoutController::hasNormalButtons(const QAVThemePtr& item)
{
    const auto layout = item ? std::dynamic_pointer_cast<QAVLayoutStyle>(item->getLayoutStyle()) : nullptr;
    return layout && layout->getNumOfNormalButtons() > 0;
}

void VEZISceneIndexLayoutController::_reloadThemeMatrixData()
{
    m_ThemeArray.clear();
    const uint32_t count = m_QAVThemeManager->getNumOfThemeStyle(kThemeKind, m_ThemeSourceLocation, m_IsNTSC);
    for (uint32_t i = 0; i < count; ++i) {
        const QAVThemePtr theme = m_QAVThemeManager->getNthOfThemeStyle(kThemeKind, m_ThemeSourceLocation, i, m_IsNTSC);
        if (hasNormalButtons(theme))
            m_ThemeArray << theme;
    }
    reloadMatrix(m_ThemeScrollView, m_ThemeContentMatrix, m_ThemeArray, true);
}

void VEZISceneIndexLayoutController::_reloadLayoutMatrixData()
{
    m_LayoutArray.clear();
    QList<QAVThemePtr> candidates;
    if (m_HasCurrentStyleArray) {
        if (m_LayoutSourceLocation != kLocationCurrentTheme)
            logSceneIndexProblem(this, "_reloadLayoutMatrixData", "m_LayoutSourceLocation == eQAVLocation_current");
        candidates = m_CurrentStyleArray;
    } else {
        const uint32_t count = m_QAVThemeManager->getNumOfThemeStyle(kLayoutStyleKind, m_LayoutSourceLocation, m_IsNTSC);
        for (uint32_t i = 0; i < count; ++i)
            candidates << m_QAVThemeManager->getNthOfThemeStyle(kLayoutStyleKind, m_LayoutSourceLocation, i, m_IsNTSC);
    }
    for (const QAVThemePtr& style : candidates)
        if (hasNormalButtons(style))
            m_LayoutArray << style;
    reloadMatrix(m_LayoutScrollView, m_LayoutContentMatrix, m_LayoutArray, false);
}

void VEZISceneIndexLayoutController::reloadMatrix(QScrollArea* scrollView, VEZIContentMatrix*& matrix,
                                                  const QList<QAVThemePtr>& items, bool autoresizes)
{
    if (!scrollView)
        return;
    if (items.isEmpty()) {
        // Nothing to show: the scroll view stays empty.
        delete scrollView->takeWidget();
        matrix = nullptr;
        scrollView->update();
        return;
    }
    auto* document = dynamic_cast<VEZIContentScrollDocumentView*>(scrollView->widget());
    if (!document) {
        if (scrollView->widget())
            logSceneIndexProblem(this, "reloadMatrix", "[documentView isKindOfClass:VEZIContentScrollDocumentView]");
        delete scrollView->takeWidget();
        document = new VEZIContentScrollDocumentView;
        document->resize(scrollView->viewport()->size());
    }
    document->removeSubviews(); // the old matrix goes with its cells
    matrix = new VEZIContentMatrix(QRect(QPoint(0, 0), scrollView->viewport()->size()), VEZIContentMatrix::kTrackMode,
                                   int(items.size()));
    matrix->setObjectName(scrollView->objectName() + QStringLiteral("Matrix"));
    matrix->setAutoresizesWithSuperview(autoresizes);
    matrix->sizeToCells();
    matrix->setDelegate(this);
    for (int i = 0; i < items.size(); ++i) {
        VEZIContentImageCell* cell = matrix->cellAtIndex(i);
        cell->setImage(items[i]->getThumbnail());
        cell->setTitle(items[i]->getUserName());
    }
    if (scrollView->widget() != document)
        scrollView->setWidget(document);
    document->addSubview(matrix);
    scrollView->update();
}

std::optional<int32_t> VEZISceneIndexLayoutController::sourceLocation(QObject* sender, const char* selector) const
{
    auto* group = qobject_cast<QButtonGroup*>(sender);
    if (!group) {
        logSceneIndexProblem(this, selector, "[sender isKindOfClass:NSMatrix]");
        return std::nullopt;
    }
    return group->checkedId();
}

void VEZISceneIndexLayoutController::changeThemeSource(QObject* sender)
{
    const std::optional<int32_t> location = sourceLocation(sender, "changeThemeSource:");
    if (!location || *location == m_ThemeSourceLocation)
        return;
    m_ThemeSourceLocation = *location;
    _setTheme(nullptr);
    _reloadThemeMatrixData();
}

void VEZISceneIndexLayoutController::changeLayoutSource(QObject* sender)
{
    const std::optional<int32_t> location = sourceLocation(sender, "changeLayoutSource:");
    if (!location || *location == m_LayoutSourceLocation)
        return;
    m_LayoutSourceLocation = *location;
    _setTheme(nullptr);
    _refreshCurrentStyleArray();
    _reloadLayoutMatrixData();
}

void VEZISceneIndexLayoutController::matrixSelectionDidChange(VEZIContentMatrix& matrix)
{
    if (&matrix != m_ThemeContentMatrix && &matrix != m_LayoutContentMatrix)
        return;
    _getThemeAtIndex(matrix.indexOfCell(matrix.selectedCell()), &matrix == m_LayoutContentMatrix);
}

bool VEZISceneIndexLayoutController::matrixWriteCellsToPasteboard(VEZIContentMatrix&, const QList<int>&)
{
    return false; // thumbnails stay in the window
}

void VEZISceneIndexLayoutController::matrixDoubleAction(VEZIContentMatrix&)
{
    doOK();
}

void VEZISceneIndexLayoutController::_getThemeAtIndex(int32_t index, bool isLayoutStyle)
{
    const QList<QAVThemePtr>& list = isLayoutStyle ? m_LayoutArray : m_ThemeArray;
    if (index >= 0 && index < list.size()) {
        if (list[index] != m_Theme)
            _setTheme(list[index]);
    } else if (m_Theme) {
        _setTheme(nullptr);
    }
}

void VEZISceneIndexLayoutController::_setTheme(QAVThemePtr theme)
{
    m_Theme = std::move(theme);
    if (m_OKButton)
        m_OKButton->setEnabled(hasNormalButtons(m_Theme));
}

void VEZISceneIndexLayoutController::tabViewDidSelectTabViewItem(int index)
{
    const QString identifier = m_TabView->widget(index) ? m_TabView->widget(index)->objectName() : QString();
    VEZIContentMatrix* matrix = nullptr;
    const QList<QAVThemePtr>* list = nullptr;
    if (identifier == QStringLiteral("Theme")) {
        matrix = m_ThemeContentMatrix;
        list = &m_ThemeArray;
    } else if (identifier == QStringLiteral("Layout")) {
        matrix = m_LayoutContentMatrix;
        list = &m_LayoutArray;
    } else {
        return;
    }
    // The choice always follows the visible tab.
    const int selected = matrix ? matrix->indexOfCell(matrix->selectedCell()) : -1;
    _setTheme(selected >= 0 && selected < list->size() ? (*list)[selected] : nullptr);
}

void VEZISceneIndexLayoutController::saveFrame()
{
    Platform::UserDefaults::standard().setString(NorvStringFromRect(geometry()), savedFrameKey());
}

void VEZISceneIndexLayoutController::restoreFrame()
{
    if (const auto saved = NorvRectFromString(Platform::UserDefaults::standard().stringForKey(savedFrameKey()));
        saved && saved->isValid()) {
        setGeometry(*saved);
        return;
    }
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame(QPoint(0, 0), size());
    frame.moveCenter(screen->availableGeometry().center());
    setGeometry(frame);
}

void VEZISceneIndexLayoutController::doOK()
{
    saveFrame();
    done(1);
}

void VEZISceneIndexLayoutController::doCancel()
{
    saveFrame();
    done(0);
}

void VEZISceneIndexLayoutController::windowWillClose()
{
    saveFrame();
    done(0);
}

void VEZISceneIndexLayoutController::closeEvent(QCloseEvent* event)
{
    // Closing the window ends the run as Cancel does.
    if (isVisible())
        windowWillClose();
    event->accept();
}
