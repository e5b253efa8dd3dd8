// Choice lists: the ordered items behind every single-choice, multiple-choice and connection
// property and behind the pop-up menus that edit them. Items are addressed by their index in the
// list's flat order; each has a display name, a persistent name (what project files store), a
// 64-bit value (an object id for lists of project objects), an icon number, a validity flag and a
// separator flag.
//
// Names: a null QString stands for "no name"; an empty one is a name of zero length.
//
// DVDConstChoiceList and DVDConstChoiceList_Short read constant tables compiled into the library;
// DVDCompChoiceList concatenates other lists, optionally with separators between them. A composite
// computes every index mapping on each call, because the item counts of its parts may change.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

// A long constant entry; a table ends with an entry whose name is null.
struct SChoiceList {
    uint64_t value;
    const char* name;  // display-name key of the table "ConstCLData"
    const char* pname; // persistent name
    uint32_t icon;
};

// A short constant entry; the persistent name is made by the list's type.
struct SChoiceListShort {
    uint64_t value;
    const char* name;
    uint32_t icon;
};

class DVDChoiceList : public std::enable_shared_from_this<DVDChoiceList> {
public:
    static constexpr uint32_t POS_NOTFOUND = 0xFFFFFFFFu;
    static constexpr uint64_t SEPARATOR_VAL = 0xFFFFFFFFFFFFFFFFull;
    static constexpr uint32_t kNoListNumber = 0xFFFFFFFFu;
    static QString SEPARATOR_STR() { return QStringLiteral("-"); }
    static const char* SEPARATOR_STRC() { return "-"; }

    DVDChoiceList() = default;
    virtual ~DVDChoiceList() = default;
    DVDChoiceList(const DVDChoiceList&) = delete;
    DVDChoiceList& operator=(const DVDChoiceList&) = delete;

    virtual uint32_t getNumItems() const { return 0; }
    // Whether the list has more than count items; lists whose count is a sum over the disc stop summing
    // once it is known.
    virtual bool hasMoreItemsThan(uint32_t count) const { return getNumItems() > count; }
    // Display name; null when the item has none.
    virtual QString getItemName(uint32_t index) const;
    // The C form; lists whose C name differs from the display name override it.
    virtual QByteArray getItemNameC(uint32_t index) const { return getItemName(index).toUtf8(); }
    // Persistent name; null when the item has none.
    virtual QString getPName(uint32_t index) const;
    virtual QByteArray getPNameC(uint32_t index) const { return getPName(index).toUtf8(); }
    virtual uint64_t getItemValue(uint32_t) const { return 0; }
    virtual uint32_t getItemIcon(uint32_t) const { return 0; }
    virtual bool isValid(uint32_t) const { return true; }
    // A separator has no display name or the name "-".
    virtual bool isSeparator(uint32_t index) const;

    // What the items are: jump targets, assets, picture layers, buttons.
    virtual bool isJumpList() const { return false; }
    virtual bool isAssetList() const { return false; }
    virtual bool isLayerList() const { return false; }
    virtual bool isButtonList() const { return false; }

    uint32_t findValue(uint64_t value) const { return findValue(value, 0); }
    virtual uint32_t findValue(uint64_t value, uint32_t start) const;
    uint32_t findPName(const QString& name, bool ignoringCase) const { return findPName(name, 0, ignoringCase); }
    virtual uint32_t findPName(const QString& name, uint32_t start, bool ignoringCase) const;
    uint32_t findItemName(const QString& name, bool ignoringCase) const { return findItemName(name, 0, ignoringCase); }
    virtual uint32_t findItemName(const QString& name, uint32_t start, bool ignoringCase) const;
    virtual bool valueIsInList(uint64_t value) const { return findValue(value) != POS_NOTFOUND; }

    // The list's number in its project's list table; all ones when it is none of them.
    // A list that wraps another passes the number on to it.
    virtual void setDefaultListNr(uint32_t nr) { m_defaultListNr = nr; }
    virtual uint32_t getDefaultListNr() const { return m_defaultListNr; }

    // ---- Hierarchical view ----
    // Pop-up menus walk this view: its entries are items or nodes that open a sub-list (a
    // submenu). Indices are indices of this view, except for getPathAtPosH, which takes a flat
    // index. The defaults describe a list without nodes: the flat items, none a separator.
    static constexpr uint64_t HIERARCH_NODE_VAL = 0xFFFFFFFFFFFFFFFEull;
    virtual uint32_t getNumItemsH() const { return getNumItems(); }
    virtual bool isHierarchItem(uint32_t) const { return false; }
    virtual std::shared_ptr<DVDChoiceList> getSubChoiceList(uint32_t) const { return nullptr; }
    // The node object that stands for the entry.
    virtual std::shared_ptr<DVDChoiceList> getAnchorList(uint32_t) const { return nullptr; }
    virtual QString getItemNameH(uint32_t index) const { return getItemName(index); }
    virtual QString getPNameH(uint32_t index) const { return getPName(index); }
    virtual uint64_t getItemValueH(uint32_t index) const { return getItemValue(index); }
    virtual uint32_t getItemIconH(uint32_t index) const { return getItemIcon(index); }
    virtual bool isValidH(uint32_t index) const { return isValid(index); }
    virtual bool isSeparatorH(uint32_t) const { return false; }
    // The display names from the top-level entry down to the item at a flat index.
    virtual QStringList getPathAtPosH(uint32_t index) const { return {getItemNameH(index)}; }

    // The address, a line feed, then "<index>\t<display name>\n" per item.
    QString description() const;

protected:
    // The display-name key translated by the table "ConstCLData"; the key itself when missing.
    static QString localizedItemName(const char* key);

private:
    uint32_t m_defaultListNr = kNoListNumber;
};

using DVDChoiceListPtr = std::shared_ptr<DVDChoiceList>;

class DVDConstChoiceList : public DVDChoiceList {
public:
    // table may be null (an empty list); it is neither copied nor freed.
    explicit DVDConstChoiceList(const SChoiceList* table, bool localized = false);
    static std::shared_ptr<DVDConstChoiceList> create(const SChoiceList* table, bool localized = false)
    {
        return std::make_shared<DVDConstChoiceList>(table, localized);
    }

    uint32_t getNumItems() const override { return m_NumItems; }
    QString getItemName(uint32_t index) const override;
    QString getPName(uint32_t index) const override;
    uint64_t getItemValue(uint32_t index) const override { return index < m_NumItems ? m_list[index].value : 0; }
    uint32_t getItemIcon(uint32_t index) const override { return index < m_NumItems ? m_list[index].icon : 0; }

private:
    const SChoiceList* m_list;
    uint32_t m_NumItems = 0;
    bool m_NameAlreadyLocalized;
};

class DVDConstChoiceList_Short : public DVDChoiceList {
public:
    // How persistent names are made: 0 the value, 1 the index, 2 the icon (decimal), 3 the
    // display-name key, 4 the key in double quotes.
    DVDConstChoiceList_Short(const SChoiceListShort* table, int32_t type);
    static std::shared_ptr<DVDConstChoiceList_Short> create(const SChoiceListShort* table, int32_t type)
    {
        return std::make_shared<DVDConstChoiceList_Short>(table, type);
    }
    // Lists over the text-, button- and title-position tables for editors outside a project.
    static std::shared_ptr<DVDConstChoiceList_Short> createTempChoiceListForTextPos();
    static std::shared_ptr<DVDConstChoiceList_Short> createTempChoiceListForButtonPos();
    static std::shared_ptr<DVDConstChoiceList_Short> createTempChoiceListForTitlePos();

    uint32_t getNumItems() const override { return m_NumItems; }
    QString getItemName(uint32_t index) const override;
    QString getPName(uint32_t index) const override;
    uint64_t getItemValue(uint32_t index) const override { return index < m_NumItems ? m_list[index].value : 0; }
    uint32_t getItemIcon(uint32_t index) const override { return index < m_NumItems ? m_list[index].icon : 0; }

private:
    int32_t m_type;
    const SChoiceListShort* m_list;
    uint32_t m_NumItems = 0;
};

class DVDCompChoiceList : public DVDChoiceList {
public:
    // Policies for the four kind flags: 0 yes, 1 no, anything else: yes when any part says yes.
    enum Policy : int32_t { kPolicyYes = 0, kPolicyNo = 1, kPolicyFromParts = 2 };

    DVDCompChoiceList(const std::vector<DVDChoiceListPtr>& lists, bool hasSeparator, int32_t jumpPolicy = 2,
                      int32_t assetPolicy = 2, int32_t layerPolicy = 2, int32_t buttonPolicy = 2);
    static std::shared_ptr<DVDCompChoiceList> create(const std::vector<DVDChoiceListPtr>& lists, bool hasSeparator,
                                                     int32_t jumpPolicy = 2, int32_t assetPolicy = 2,
                                                     int32_t layerPolicy = 2, int32_t buttonPolicy = 2)
    {
        return std::make_shared<DVDCompChoiceList>(lists, hasSeparator, jumpPolicy, assetPolicy, layerPolicy,
                                                   buttonPolicy);
    }

    // The slot of a flat index and the index within that slot's list (0 in a separator slot).
    bool getIndices(uint32_t index, uint32_t* slot, uint32_t* subIndex) const;

    uint32_t getNumItems() const override;
    bool hasMoreItemsThan(uint32_t count) const override;
    QString getItemName(uint32_t index) const override;
    QByteArray getItemNameC(uint32_t index) const override;
    QString getPName(uint32_t index) const override;
    QByteArray getPNameC(uint32_t index) const override;
    uint64_t getItemValue(uint32_t index) const override;
    uint32_t getItemIcon(uint32_t index) const override;
    bool isValid(uint32_t index) const override;
    bool isSeparator(uint32_t index) const override;
    bool isJumpList() const override { return m_isJumpList; }
    bool isAssetList() const override { return m_isAssetList; }
    bool isLayerList() const override { return m_isLayerList; }
    bool isButtonList() const override { return m_isButtonList; }
    using DVDChoiceList::findPName;
    using DVDChoiceList::findValue;
    uint32_t findValue(uint64_t value, uint32_t start) const override;
    uint32_t findPName(const QString& name, uint32_t start, bool ignoringCase) const override;
    bool valueIsInList(uint64_t value) const override;

    // Hierarchical view: each slot is as wide as its list's hierarchical view, a separator slot
    // is one entry that is a separator and cannot be chosen.
    bool getIndicesH(uint32_t index, uint32_t* slot, uint32_t* subIndex) const;
    uint32_t getNumItemsH() const override;
    bool isHierarchItem(uint32_t index) const override;
    std::shared_ptr<DVDChoiceList> getSubChoiceList(uint32_t index) const override;
    std::shared_ptr<DVDChoiceList> getAnchorList(uint32_t index) const override;
    QString getItemNameH(uint32_t index) const override;
    QString getPNameH(uint32_t index) const override;
    uint64_t getItemValueH(uint32_t index) const override;
    uint32_t getItemIconH(uint32_t index) const override;
    bool isValidH(uint32_t index) const override;
    bool isSeparatorH(uint32_t index) const override;
    QStringList getPathAtPosH(uint32_t index) const override;

private:
    uint32_t slotWidth(uint32_t slot) const { return m_list[slot] ? m_list[slot]->getNumItems() : 1; }
    uint32_t slotWidthH(uint32_t slot) const { return m_list[slot] ? m_list[slot]->getNumItemsH() : 1; }
    bool mapIndex(uint32_t index, uint32_t* slot, uint32_t* subIndex, bool hierarchical) const;
    template <typename Search>
    uint32_t searchFrom(uint32_t start, Search search) const;

    std::vector<DVDChoiceListPtr> m_list; // null: a separator slot
    bool m_separator;
    bool m_isJumpList = false;
    bool m_isAssetList = false;
    bool m_isLayerList = false;
    bool m_isButtonList = false;
};

// The constant tables that lists outside the project's table need.
extern const SChoiceListShort S_CL_YESNO[];
extern const SChoiceListShort S_CL_TEXTPOS[];
extern const SChoiceListShort S_CL_BUTTONPOS[];
extern const SChoiceListShort S_CL_TITLEPOS[];
