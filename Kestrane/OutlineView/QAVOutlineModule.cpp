#include "OutlineView/QAVOutlineModule.h"

#include "Controls/QAVSplitView.h"
#include "OutlineView/QAVVideoTitleSetModule.h"
#include "Runtime/Bundle.h"
#include "Runtime/MainThread.h"
#include "Utilities/KestraneTheme.h"
#include "VEZIProjectHierarchyModule.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {
const QString kVTSIsLeftView = QStringLiteral("VTSIsLeftView");
const QString kLeftViewPercent = QStringLiteral("LeftViewPercent");
} // namespace

QAVOutlineModule::QAVOutlineModule()
    : QAVModule(QString()), m_hierarchyModule(new VEZIProjectHierarchyModule), m_vtsModule(new QAVVideoTitleSetModule)
{
    setLabel(Platform::Bundle::named(QStringLiteral("Kestrane"))
                 .localizedString(QStringLiteral("Project Module Label"), QStringLiteral("Outline"),
                                  QStringLiteral("AppGeneral")));
    addSubmodule(m_hierarchyModule);
    addSubmodule(m_vtsModule);
}

QAVOutlineModule::~QAVOutlineModule()
{
    Platform::EndOfTurnQueue::instance().cancel(this);
    // The accessory view is the tab bar's while the tab is selected and nobody's once another tab
    // was: it goes with the module either way.
    delete m_tabAccessoryView.data();
    // The outlines go with the submodules after the split view (their views are inside it).
}

bool QAVOutlineModule::loadView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("QAVOutlineModule"));
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    m_split = new QAVSplitView(Qt::Horizontal, view); // the outlines side by side, 9-point divider
    m_split->setChildrenCollapsible(true);
    layout->addWidget(m_split);

    m_tabAccessoryView = new QWidget(view);
    auto* buttons = new QHBoxLayout(m_tabAccessoryView);
    buttons->setContentsMargins(0, 0, 0, 0);
    m_addVTSButton = new QToolButton(m_tabAccessoryView);
    m_addVTSButton->setObjectName(QStringLiteral("addVTSButton"));
    m_addVTSButton->setIcon(QIcon(KestraneTheme::image(KestraneTheme::kOutlineTabButtons, 0)));
    m_addVTSButton->setToolTip(QStringLiteral("Add Video Title Set"));
    m_alternateViewsButton = new QToolButton(m_tabAccessoryView);
    m_alternateViewsButton->setObjectName(QStringLiteral("alternateViewsButton"));
    m_alternateViewsButton->setIcon(QIcon(KestraneTheme::image(KestraneTheme::kOutlineTabButtons, 1)));
    m_alternateViewsButton->setToolTip(QStringLiteral("Swap Outlines"));
    buttons->addWidget(m_addVTSButton);
    buttons->addWidget(m_alternateViewsButton);
    layout->addWidget(m_tabAccessoryView);

    m_split->addWidget(m_hierarchyModule->view());
    m_split->addWidget(m_vtsModule->view());
    setView(view);
    setLeftViewRatio(1.0f);
    QObject::connect(m_addVTSButton, &QToolButton::clicked, view, [this] { m_vtsModule->addVideoTitleSet(); });
    QObject::connect(m_alternateViewsButton, &QToolButton::clicked, view, [this] { alternateItemAndVTSViews(); });
    QObject::connect(m_split, &QSplitter::splitterMoved, view, [this] {
        if (m_scheduledDelayedUpdate)
            return;
        m_scheduledDelayedUpdate = true;
        Platform::EndOfTurnQueue::instance().perform(
            [this] {
                m_scheduledDelayedUpdate = false;
                updateAddVTSButton();
            },
            0, this);
    });
    m_hierarchyModule->viewWasInstalled();
    m_vtsModule->viewWasInstalled();
    updateAddVTSButton();
    return true;
}

void QAVOutlineModule::projectDocumentDidChange(VEZIProjectDocument*, VEZIProjectDocument* document)
{
    m_hierarchyModule->setProjectDocument(document);
    m_vtsModule->setProjectDocument(document);
    updateAddVTSButton();
}

bool QAVOutlineModule::isSubmoduleShown(QAVProjectOutlineEditor* module) const
{
    QWidget* v = module->isViewLoaded() ? module->view() : nullptr;
    return v && v->isVisible() && v->width() > 0 && v->height() > 0;
}

QAVProjectOutlineEditor* QAVOutlineModule::activeOutlineEditor() const
{
    QWidget* focus = QApplication::focusWidget();
    for (QAVProjectOutlineEditor* m : {static_cast<QAVProjectOutlineEditor*>(m_hierarchyModule),
                                       static_cast<QAVProjectOutlineEditor*>(m_vtsModule)})
        if (focus && focus == m->outlineView() && isSubmoduleShown(m))
            return m;
    if (isSubmoduleShown(m_hierarchyModule))
        return m_hierarchyModule;
    if (isSubmoduleShown(m_vtsModule))
        return m_vtsModule;
    return m_hierarchyModule;
}

QWidget* QAVOutlineModule::firstKeyView()
{
    return activeOutlineEditor()->firstKeyView();
}

QSize QAVOutlineModule::viewMinSize()
{
    const QSize a = m_hierarchyModule->viewMinSize(), b = m_vtsModule->viewMinSize();
    const int divider = m_split ? m_split->handleWidth() : 0;
    return QSize(std::max(a.width(), b.width()) + divider, std::max(a.height(), b.height()));
}

float QAVOutlineModule::leftViewRatio() const
{
    if (!m_split)
        return 1.0f;
    const QList<int> sizes = m_split->sizes();
    const int available = sizes.value(0) + sizes.value(1);
    return available > 0 ? float(sizes.value(0)) / float(available) : 1.0f;
}

void QAVOutlineModule::setLeftViewRatio(float ratio)
{
    if (!m_split)
        return;
    int available = m_split->width() - m_split->handleWidth();
    if (available <= 0)
        available = 2000; // not laid out yet: the shares are what counts
    const int first = int(std::rint(float(available) * std::clamp(ratio, 0.0f, 1.0f)));
    m_split->setSizes({first, available - first});
}

bool QAVOutlineModule::isVTSLeftView() const
{
    return m_split && m_split->widget(0) == m_vtsModule->view();
}

void QAVOutlineModule::setVTSAsLeftView(bool left)
{
    if (left != isVTSLeftView())
        alternateItemAndVTSViews();
}

void QAVOutlineModule::alternateItemAndVTSViews()
{
    if (!m_split)
        return;
    // The window's focus, whether or not the window is the active one.
    QPointer<QWidget> focus = m_split->window()->focusWidget();
    const QList<int> sizes = m_split->sizes();
    QAVProjectOutlineEditor* left = isVTSLeftView() ? static_cast<QAVProjectOutlineEditor*>(m_vtsModule)
                                                    : static_cast<QAVProjectOutlineEditor*>(m_hierarchyModule);
    left->viewWillBeRemoved();
    m_split->insertWidget(1, left->view()); // moves it to the right-hand side
    m_split->setSizes(sizes);
    left->viewWasInstalled();
    if (focus)
        focus->setFocus();
}

void QAVOutlineModule::updateAddVTSButton()
{
    if (!m_addVTSButton)
        return;
    // Enabled at the limit as well: a click then says which limit, where a greyed button would not.
    m_addVTSButton->setEnabled(m_vtsModule->project() != nullptr);
}

QVariantMap QAVOutlineModule::contentConfigurationDictionary()
{
    QVariantMap d = QAVModule::contentConfigurationDictionary();
    if (isViewLoaded()) {
        d.insert(kVTSIsLeftView, isVTSLeftView());
        d.insert(kLeftViewPercent, double(leftViewRatio()));
    }
    return d;
}

void QAVOutlineModule::takeContentConfigurationFromDictionary(const QVariantMap& dictionary)
{
    if (isViewLoaded()) {
        if (dictionary.contains(kVTSIsLeftView))
            setVTSAsLeftView(dictionary.value(kVTSIsLeftView).toBool());
        if (dictionary.contains(kLeftViewPercent))
            setLeftViewRatio(dictionary.value(kLeftViewPercent).toFloat());
    }
    QAVModule::takeContentConfigurationFromDictionary(dictionary);
}

void QAVOutlineModule::configureSubmodules(const QVariantList& configurations)
{
    for (auto it = configurations.crbegin(); it != configurations.crend(); ++it) {
        const QVariantMap d = it->toMap();
        const QString cls = d.value(QStringLiteral("Class")).toString();
        if (cls == m_hierarchyModule->moduleClassName())
            m_hierarchyModule->applyConfigurationDictionary(d);
        else if (cls == m_vtsModule->moduleClassName())
            m_vtsModule->applyConfigurationDictionary(d);
    }
}
