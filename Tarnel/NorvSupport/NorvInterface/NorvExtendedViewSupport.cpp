#include "NorvSupport/NorvInterface/NorvExtendedViewSupport.h"

#include "NorvSupport/NorvInterface/NorvResponderChain.h"
#include "NorvSupport/ToolSupport/TSDebug.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>

namespace {

// The identifier of a column; a non-string identifier is a failed assertion (and a null string).
QString columnIdentifier(const QHeaderView* header, int logical)
{
    const QAbstractItemModel* model = header->model();
    if (!model)
        return QString();
    const QVariant id = model->headerData(logical, Qt::Horizontal, NorvColumnIdentifierRole);
    if (id.isValid()) {
        NorvAssert(id.metaType().id() == QMetaType::QString);
        return id.metaType().id() == QMetaType::QString ? id.toString() : QString();
    }
    return model->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
}

} // namespace

QVariantList NorvColumnConfigurationArray(const QHeaderView* header)
{
    QVariantList out;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical))
            continue;
        out << columnIdentifier(header, logical) << QVariant(float(header->sectionSize(logical)));
    }
    return out;
}

void NorvSetColumnConfigurationFromArray(QHeaderView* header, const QVariantList& configuration,
                                         const NorvColumnFitting& fitting)
{
    int placed = 0;
    int total = 0;
    for (qsizetype i = 0; i + 1 < configuration.size(); i += 2) {
        const QVariant id = configuration[i];
        NorvAssert(id.metaType().id() == QMetaType::QString);
        if (id.metaType().id() != QMetaType::QString)
            continue;
        int logical = -1;
        for (int s = 0; s < header->count(); ++s)
            if (columnIdentifier(header, s) == id.toString()) {
                logical = s;
                break;
            }
        if (logical < 0)
            continue;
        if (fitting.allowsResizing) {
            const int width = int(configuration[i + 1].toDouble());
            header->resizeSection(logical,
                                  std::clamp(width, header->minimumSectionSize(), header->maximumSectionSize()));
        }
        total += header->sectionSize(logical);
        if (fitting.allowsReordering)
            header->moveSection(header->visualIndex(logical), placed);
        ++placed;
    }
    if (header->count() == 0 || fitting.availableWidth <= total || header->stretchLastSection())
        return;
    int all = 0;
    for (int s = 0; s < header->count(); ++s)
        all += header->isSectionHidden(s) ? 0 : header->sectionSize(s);
    const int spare = fitting.availableWidth - all;
    if (spare <= 0)
        return;
    if (fitting.autoresizesAllColumns) {
        const int shown = header->count() - header->hiddenSectionCount();
        for (int s = 0; s < header->count() && shown > 0; ++s)
            if (!header->isSectionHidden(s))
                header->resizeSection(s, header->sectionSize(s) + spare / shown);
    } else {
        const int last = header->logicalIndex(header->count() - 1);
        header->resizeSection(last, header->sectionSize(last) + spare);
    }
}

NorvEditingKey NorvEditingKeyOfEvent(const QKeyEvent* event)
{
    if (event->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier))
        return NorvEditingKey::None;
    switch (event->key()) {
    case Qt::Key_Return:
        return NorvEditingKey::Return;
    case Qt::Key_Enter:
        return NorvEditingKey::Enter;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return NorvEditingKey::Deletion;
    case Qt::Key_PageUp:
        return NorvEditingKey::PageUp;
    case Qt::Key_PageDown:
        return NorvEditingKey::PageDown;
    default:
        return NorvEditingKey::None;
    }
}

NorvEditCommand NorvEditCommandOfAction(const QAction* action)
{
    const QString name = NorvActionName(action);
    if (name == QLatin1String("delete:"))
        return NorvEditCommand::Delete;
    if (name == QLatin1String("cut:"))
        return NorvEditCommand::Cut;
    if (name == QLatin1String("copy:"))
        return NorvEditCommand::Copy;
    if (name == QLatin1String("paste:"))
        return NorvEditCommand::Paste;
    return NorvEditCommand::Other;
}

bool NorvIsViewEditAction(const QString& action)
{
    static const QStringList actions{"delete:", "cut:", "copy:", "paste:", "createNewItem:"};
    return actions.contains(action);
}

QAction* NorvMakeEditCommandAction(NorvEditCommand command, QObject* parent)
{
    static const char* const names[] = {"delete:", "cut:", "copy:", "paste:", ""};
    static const char* const titles[] = {"Delete", "Cut", "Copy", "Paste", ""};
    auto* action = new QAction(QObject::tr(titles[int(command)]), parent);
    action->setObjectName(QString::fromLatin1(names[int(command)]));
    return action;
}

bool NorvValidateEditMenuItem(QAction* item, NorvLocalUserInterfaceValidator* validator,
                              const NorvEditAbilities& abilities, bool anySelected)
{
    if (validator && !validator->validateLocalUserInterfaceItem(item))
        return false;
    switch (NorvEditCommandOfAction(item)) {
    case NorvEditCommand::Delete:
        return abilities.canDelete && anySelected;
    case NorvEditCommand::Cut:
        return abilities.canCut && anySelected;
    case NorvEditCommand::Copy:
        return abilities.canCopy && anySelected;
    case NorvEditCommand::Paste:
        return abilities.canPaste;
    case NorvEditCommand::Other:
        break;
    }
    return true;
}

void NorvEnableEditCommandsOfMenu(QMenu* menu, const std::function<bool(QAction*)>& validate)
{
    const QList<QAction*> actions = menu->actions();
    for (QAction* action : actions) {
        if (NorvEditCommandOfAction(action) != NorvEditCommand::Other)
            action->setEnabled(validate(action));
    }
}

void NorvPerformEditAction(const QString& action, const NorvEditCommandHandlers& handlers)
{
    const std::pair<const char*, const std::function<void()>*> table[] = {
        {"createNewItem:", &handlers.createNew}, {"delete:", &handlers.remove}, {"cut:", &handlers.cut},
        {"copy:", &handlers.copy},               {"paste:", &handlers.paste},
    };
    for (const auto& [name, handler] : table) {
        if (action == QLatin1String(name) && *handler)
            return (*handler)();
    }
}

QSize NorvRowHeightDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(std::max(size.height(), m_minimumHeight));
    return size;
}
