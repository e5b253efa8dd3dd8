// The prohibited user operations of a menu, track, story or chapter marker as a checkable outline.
// DVD-Video numbers its user operations 0 to 24; the model keeps a DVDBitset whose bit n is on when
// operation n is prohibited. A list holds headers (playback control, stream selection, menu call,
// button), each header the operations of its group for the kind of object. The rows never keep the
// set: every query and toggle is handed the set that the owning pane read from the model.
//
//   QAVXUOPList list(QAVXUOPList::kMenuList);
//   DVDBitset uops = *menus.getMenuUOPs(menu);
//   list.childAtIndex(0)->state(uops);   // 0 none, 1 all, -1 some of the playback operations
//   list.childAtIndex(0)->toggle(uops);  // all on, or all off when all were on
//
// QAVXUOPOutlineModel serves a list to a tree view: column "Operation" names the row, column
// "Disabled" is a check box (mixed for a header whose rows disagree); checking a row toggles it on
// the model's set and writes the set back.
#pragma once

#include <QAbstractItemModel>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class DVDBitset;
class QKeyEvent;
class QTreeView;

class QAVXUOPHeader {
public:
    enum HeaderType { kPlaybackControl = 0, kStreamSelection = 1, kMenuCall = 2, kButton = 3 };

    QAVXUOPHeader(int32_t headerType, int32_t listType);
    virtual ~QAVXUOPHeader();
    QAVXUOPHeader(const QAVXUOPHeader&) = delete;
    QAVXUOPHeader& operator=(const QAVXUOPHeader&) = delete;

    const QString& name() const { return _name; }
    virtual int numberOfChildren() const { return int(_children.size()); }
    // None when index is not below the count.
    QAVXUOPHeader* childAtIndex(int index) const;
    QAVXUOPHeader* parent() const { return m_parent; }
    int indexInParent() const;
    // 0 off, 1 on, -1 mixed (rows that disagree); 0 without rows.
    virtual int state(const DVDBitset& set) const;
    // What a click does: every row on, or every row off when all were on. Changes set in place.
    virtual DVDBitset& toggle(DVDBitset& set) const;

    static QString _locStringForKey(const QString& key);
    static QString _nameFromHeaderType(int32_t headerType);

protected:
    QAVXUOPHeader() = default;
    void addChild(std::unique_ptr<QAVXUOPHeader> child);

    QString _name;
    std::vector<std::unique_ptr<QAVXUOPHeader>> _children;
    QAVXUOPHeader* m_parent = nullptr;

private:
    void _setPlaybackControlItemsForListType(int32_t listType);
    void _setStreamSelectionItemsForListType(int32_t listType);
    void _setMenuCallItemsForListType(int32_t listType);
    void _setButtonItemsForListType(int32_t listType);
    void addItems(std::initializer_list<int32_t> operations);
};

class QAVXUOPList : public QAVXUOPHeader {
public:
    enum ListType { kTrackList = 0, kStoryList = 1, kMarkerList = 2, kMenuList = 3 };
    static constexpr uint32_t kNumberOfOperations = 25;

    explicit QAVXUOPList(int32_t listType);
    // Every user operation prohibited, 0 to 24, the one without a row (23) included: what "select
    // all" writes.
    static std::shared_ptr<DVDBitset> everyOperation();
};

class QAVXUOPItem : public QAVXUOPHeader {
public:
    explicit QAVXUOPItem(int32_t operation);
    int32_t UOPEnumValue() const { return _UOPEnumValue; }
    int numberOfChildren() const override { return 0; }
    int state(const DVDBitset& set) const override;
    DVDBitset& toggle(DVDBitset& set) const override;
    // The title key of an operation; none for 23 and for values outside 0...24.
    static QString _keyFromEnumType(int32_t operation);

private:
    int32_t _UOPEnumValue;
};

class QAVXUOPOutlineModel : public QAbstractItemModel {
public:
    using Reader = std::function<std::shared_ptr<DVDBitset>()>;
    using Writer = std::function<void(const std::shared_ptr<DVDBitset>&)>;

    QAVXUOPOutlineModel(const QAVXUOPList* list, Reader read, Writer write, QObject* parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A check in "Disabled" toggles the row on the set read from the model, whatever value it carries.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QAVXUOPHeader* rowAt(const QModelIndex& index) const;
    void toggleRow(const QModelIndex& index);
    // Off: the "Disabled" boxes are greyed and nothing toggles them (an object that follows another's
    // operations).
    void setCellsEnabled(bool enabled);
    bool cellsEnabled() const { return m_cellsEnabled; }
    // The set changed in the model: every box shows it again.
    void refresh();
    // The space bar toggles the outline's selected row; with nothing selected nothing changes. The key
    // is taken either way.
    bool usurpKeyDown(QTreeView* outline, const QKeyEvent* event);

private:
    const QAVXUOPList* m_list;
    Reader m_read;
    Writer m_write;
    bool m_cellsEnabled = true;
};
