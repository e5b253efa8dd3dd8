#include "QuadSplit/QAVQuadSplitModule.h"

#include "Modules/QAVWindowFrames.h"
#include "Runtime/Log.h"

namespace {

const QString kPositionOne = QStringLiteral("PositionOne");
const QString kPositionTwo = QStringLiteral("PositionTwo");
const QString kZoomPositionOne = QStringLiteral("ZoomPositionOne");
const QString kZoomPositionTwo = QStringLiteral("ZoomPositionTwo");

void logQuadrantAssertion(const char* method)
{
    Platform::systemLog(QStringLiteral("Assertion failed in -[QAVQuadSplitModule %1]: quadrant != VEZINoQuadrant")
                            .arg(QLatin1String(method)));
}

} // namespace

QString VEZIStringFromPoint(const QPointF& point)
{
    return QAVWindowFrames::stringFromSize(QSize(qRound(point.x()), qRound(point.y())));
}

std::optional<QPointF> VEZIPointFromString(const QString& text)
{
    const auto size = QAVWindowFrames::sizeFromString(text);
    return size ? std::optional<QPointF>(QPointF(size->width(), size->height())) : std::nullopt;
}

QAVQuadSplitModule::QAVQuadSplitModule() : QAVModule(QString()) {}

QAVQuadSplitModule::~QAVQuadSplitModule()
{
    if (VEZIQuadSplitView* view = loadedView())
        view->setDelegate(nullptr);
}

VEZIQuadSplitView* QAVQuadSplitModule::loadedView() const
{
    return isViewLoaded() ? dynamic_cast<VEZIQuadSplitView*>(const_cast<QAVQuadSplitModule*>(this)->view()) : nullptr;
}

VEZIQuadSplitView* QAVQuadSplitModule::quadSplitView()
{
    return dynamic_cast<VEZIQuadSplitView*>(view());
}

bool QAVQuadSplitModule::loadView()
{
    auto* splitView = new VEZIQuadSplitView;
    splitView->resize(500, 500);
    setView(splitView);
    splitView->setDelegate(this);
    // Torn-off tabs can be dropped straight onto a quadrant.
    splitView->attachOverlayView();
    for (NorvModule* module : submodules())
        installViewForSubmodule(module);
    return true;
}

void QAVQuadSplitModule::insertSubmodule(NorvModule* submodule, qsizetype index)
{
    NorvModule* occupant = index < submodules().size() ? submodules().at(index) : nullptr;
    if (!submodule || submodule == occupant || index > 3)
        return;
    QAVModule::insertSubmodule(submodule, index);
    if (occupant && occupant->supermodule() == this) {
        removeSubmodule(occupant);
        // A pass that still may claim it decides its fate; otherwise nobody holds it any more.
        if (!isUnclaimedInConfigurationPass(occupant))
            delete occupant;
    }
}

NorvModule* QAVQuadSplitModule::submoduleInQuadrant(int q) const
{
    return q >= 0 && q < submodules().size() ? submodules().at(q) : nullptr;
}

int QAVQuadSplitModule::quadrantOfSubmodule(const NorvModule* module) const
{
    const qsizetype index = submodules().indexOf(const_cast<NorvModule*>(module));
    return index >= 0 && index < 4 ? int(index) : VEZINoQuadrant;
}

int QAVQuadSplitModule::quadrantOfSubmoduleRecursive(const NorvModule* module) const
{
    for (const NorvModule* m = module; m; m = m->supermodule())
        if (m->supermodule() == this)
            return quadrantOfSubmodule(m);
    return VEZINoQuadrant;
}

void QAVQuadSplitModule::moduleDidAddSubmodule(NorvModule* module, NorvModule* submodule)
{
    QAVModule::moduleDidAddSubmodule(module, submodule);
    if (!isViewLoaded())
        return;
    if (module == this)
        installViewForSubmodule(submodule);
    // A quadrant's container that gets its first editor would expand here; the view keeps the layout.
}

void QAVQuadSplitModule::moduleWillRemoveSubmodule(NorvModule* module, NorvModule* submodule)
{
    QAVModule::moduleWillRemoveSubmodule(module, submodule);
    if (!isViewLoaded())
        return;
    if (module == this) {
        removeViewForSubmodule(submodule);
    } else if (module->supermodule() == this && module->submodules().size() < 2) {
        if (VEZIQuadSplitView* view = loadedView())
            view->collapseQuadrant(quadrantOfSubmodule(module));
    }
}

void QAVQuadSplitModule::installViewForSubmodule(NorvModule* module)
{
    const int q = int(submodules().indexOf(module));
    QWidget* moduleView = module->view();
    if (!moduleView || q < 0 || q > 3)
        return;
    quadSplitView()->replaceViewInQuadrant(q, moduleView);
    if (auto* qav = dynamic_cast<QAVModule*>(module))
        qav->setTag(q + kQuadrantTagBase);
    module->viewWasInstalled();
}

void QAVQuadSplitModule::removeViewForSubmodule(NorvModule* module)
{
    if (!module->isViewLoaded() || quadrantOfSubmodule(module) == VEZINoQuadrant)
        return;
    module->viewWillBeRemoved();
    // By its view: an occupant being replaced already sits one index further on, and its
    // successor's view already took its quadrant.
    const int q = loadedView()->quadrantOfSubview(module->view());
    if (q == VEZINoQuadrant)
        return;
    // The module keeps its view: it holds it again now that the split view let it go.
    loadedView()->replaceViewInQuadrant(q, nullptr);
}

NorvModule* QAVQuadSplitModule::makeSubmoduleVisible(NorvModule* submodule)
{
    if (quadrantOfSubmodule(submodule) == VEZINoQuadrant)
        logQuadrantAssertion("makeSubmoduleVisible:");
    return QAVModule::makeSubmoduleVisible(submodule);
}

bool QAVQuadSplitModule::isSubmoduleVisible(NorvModule* submodule)
{
    const int q = quadrantOfSubmodule(submodule);
    if (q == VEZINoQuadrant)
        logQuadrantAssertion("isSubmoduleVisible:");
    VEZIQuadSplitView* view = loadedView();
    return view && view->stateOfQuadrant(q) == 2 && QAVModule::isSubmoduleVisible(submodule);
}

void QAVQuadSplitModule::maximizeSubmodule(NorvModule* module)
{
    const int q = quadrantOfSubmoduleRecursive(module);
    if (q != VEZINoQuadrant)
        quadSplitView()->maximizeQuadrant(q);
}

bool QAVQuadSplitModule::isSubmoduleMaximized(NorvModule* module)
{
    const int q = quadrantOfSubmoduleRecursive(module);
    return q != VEZINoQuadrant && quadSplitView()->isQuadrantMaximized(q);
}

QVariantMap QAVQuadSplitModule::contentConfigurationDictionary()
{
    QVariantMap d = QAVModule::contentConfigurationDictionary();
    VEZIQuadSplitView* view = quadSplitView();
    if (!view)
        return d;
    QPointF p, p2, z, z2;
    bool zoomed = false;
    view->getDividerPositions(&p, &p2);
    view->getZoomPositions(&z, &z2, &zoomed);
    d.insert(kPositionOne, VEZIStringFromPoint(p));
    d.insert(kPositionTwo, VEZIStringFromPoint(p2));
    if (zoomed) {
        d.insert(kZoomPositionOne, VEZIStringFromPoint(z));
        d.insert(kZoomPositionTwo, VEZIStringFromPoint(z2));
    }
    return d;
}

void QAVQuadSplitModule::takeContentConfigurationFromDictionary(const QVariantMap& d)
{
    QAVModule::takeContentConfigurationFromDictionary(d);
    VEZIQuadSplitView* view = loadedView();
    if (!view)
        return;
    const auto p = VEZIPointFromString(d.value(kPositionOne).toString());
    const auto p2 = VEZIPointFromString(d.value(kPositionTwo).toString());
    if (p && p2)
        view->setDividerPositions(*p, *p2);
    const auto z = VEZIPointFromString(d.value(kZoomPositionOne).toString());
    const auto z2 = VEZIPointFromString(d.value(kZoomPositionTwo).toString());
    if (z && z2)
        view->setZoomPositions(*z, *z2);
}

QSize QAVQuadSplitModule::viewMinSize() const
{
    VEZIQuadSplitView* view = loadedView();
    return view ? view->minimumSizeHint() : QSize(0, 0);
}

QSize QAVQuadSplitModule::viewMaxSize() const
{
    VEZIQuadSplitView* view = loadedView();
    return view ? view->maxSize() : QAVModule::viewMaxSize();
}

VEZIQuadLimits QAVQuadSplitModule::quadSplitViewLimitsOfQuadrant(VEZIQuadSplitView*, int quadrant)
{
    NorvModule* module = submoduleInQuadrant(quadrant);
    return VEZIQuadLimits{module ? QSizeF(module->viewMinSize()) : QSizeF(), true, true};
}

QSizeF QAVQuadSplitModule::quadSplitViewMaximumSizeOfQuadrant(VEZIQuadSplitView*, int quadrant)
{
    NorvModule* module = submoduleInQuadrant(quadrant);
    return module ? QSizeF(module->viewMaxSize()) : QSizeF(10000, 10000);
}
