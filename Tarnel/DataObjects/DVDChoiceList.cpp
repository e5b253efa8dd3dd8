#include "DataObjects/DVDChoiceList.h"

#include "Runtime/Bundle.h"

const SChoiceListShort S_CL_YESNO[] = {{1, "Yes", 0}, {0, "No", 0}, {0, nullptr, 0}};
const SChoiceListShort S_CL_TEXTPOS[] = {{0, "Bottom", 0}, {1, "Top", 0},    {2, "Right", 0},
                                         {3, "Left", 0},   {4, "Center", 0}, {0, nullptr, 0}};
const SChoiceListShort S_CL_BUTTONPOS[] = {{0, "No Text", 0},       {2, "Top", 0},
                                           {3, "Middle", 0},        {4, "Bottom", 0},
                                           {5, "Left Aligned", 0},  {6, "Right Aligned", 0},
                                           {1, "Text Only", 0},     {0, nullptr, 0}};
const SChoiceListShort S_CL_TITLEPOS[] = {{0, "No Title", 0}, {2, "Left", 0}, {3, "Center", 0},
                                          {4, "Right", 0},    {9, "Free", 0}, {0, nullptr, 0}};

namespace {
bool namesEqual(const QString& a, const QString& b, bool ignoringCase)
{
    return a.compare(b, ignoringCase ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
}

template <typename Entry>
uint32_t countEntries(const Entry* table)
{
    uint32_t n = 0;
    if (table)
        while (table[n].name)
            ++n;
    return n;
}
} // namespace

// ---- DVDChoiceList ----

QString DVDChoiceList::getItemName(uint32_t) const
{
    return QString();
}

QString DVDChoiceList::getPName(uint32_t) const
{
    return QString();
}

bool DVDChoiceList::isSeparator(uint32_t index) const
{
    const QString name = getItemName(index);
    return name.isNull() || name == SEPARATOR_STR();
}

uint32_t DVDChoiceList::findValue(uint64_t value, uint32_t start) const
{
    const uint32_t n = getNumItems();
    for (uint32_t i = start; i < n; ++i)
        if (getItemValue(i) == value)
            return i;
    return POS_NOTFOUND;
}

uint32_t DVDChoiceList::findPName(const QString& name, uint32_t start, bool ignoringCase) const
{
    if (name.isNull())
        return POS_NOTFOUND;
    const uint32_t n = getNumItems();
    for (uint32_t i = start; i < n; ++i) {
        const QString p = getPName(i);
        if (!p.isNull() && namesEqual(p, name, ignoringCase))
            return i;
    }
    return POS_NOTFOUND;
}

uint32_t DVDChoiceList::findItemName(const QString& name, uint32_t start, bool ignoringCase) const
{
    if (name.isNull())
        return POS_NOTFOUND;
    const uint32_t n = getNumItems();
    for (uint32_t i = start; i < n; ++i) {
        const QString p = getItemName(i);
        if (!p.isNull() && namesEqual(p, name, ignoringCase))
            return i;
    }
    return POS_NOTFOUND;
}

QString DVDChoiceList::description() const
{
    QString text = QStringLiteral("<DVDChoiceList: %1>\n").arg(QString::number(quintptr(this), 16));
    const uint32_t n = getNumItems();
    for (uint32_t i = 0; i < n; ++i)
        text += QStringLiteral("%1\t%2\n").arg(i).arg(getItemName(i));
    return text;
}

QString DVDChoiceList::localizedItemName(const char* key)
{
    static Platform::Bundle& bundle = Platform::Bundle::named(QStringLiteral("Tarnel"));
    const QString k = QString::fromUtf8(key);
    const QString text = bundle.localizedString(k, QStringLiteral(""), QStringLiteral("ConstCLData"));
    return text.isEmpty() ? k : text;
}

// ---- DVDConstChoiceList ----

DVDConstChoiceList::DVDConstChoiceList(const SChoiceList* table, bool localized)
    : m_list(table), m_NumItems(countEntries(table)), m_NameAlreadyLocalized(localized)
{
}

QString DVDConstChoiceList::getItemName(uint32_t index) const
{
    if (index >= m_NumItems)
        return QString();
    if (m_NameAlreadyLocalized)
        return QString::fromUtf8(m_list[index].name);
    return localizedItemName(m_list[index].name);
}

QString DVDConstChoiceList::getPName(uint32_t index) const
{
    if (index >= m_NumItems || !m_list[index].pname)
        return QString();
    return QString::fromUtf8(m_list[index].pname);
}

// ---- DVDConstChoiceList_Short ----

DVDConstChoiceList_Short::DVDConstChoiceList_Short(const SChoiceListShort* table, int32_t type)
    : m_type(type), m_list(table), m_NumItems(countEntries(table))
{
}

std::shared_ptr<DVDConstChoiceList_Short> DVDConstChoiceList_Short::createTempChoiceListForTextPos()
{
    return create(S_CL_TEXTPOS, 3);
}

std::shared_ptr<DVDConstChoiceList_Short> DVDConstChoiceList_Short::createTempChoiceListForButtonPos()
{
    return create(S_CL_BUTTONPOS, 3);
}

std::shared_ptr<DVDConstChoiceList_Short> DVDConstChoiceList_Short::createTempChoiceListForTitlePos()
{
    return create(S_CL_TITLEPOS, 3);
}

QString DVDConstChoiceList_Short::getItemName(uint32_t index) const
{
    return index < m_NumItems ? localizedItemName(m_list[index].name) : QString();
}

QString DVDConstChoiceList_Short::getPName(uint32_t index) const
{
    const bool inside = index < m_NumItems;
    switch (m_type) {
    case 0: return inside ? QString::number(m_list[index].value) : QString();
    case 1: return inside ? QString::number(index) : QString();
    case 2: return inside ? QString::number(m_list[index].icon) : QString();
    case 3: return inside ? QString::fromUtf8(m_list[index].name) : QString();
    case 4:
        return inside ? QStringLiteral("\"%1\"").arg(QString::fromUtf8(m_list[index].name))
                      : QStringLiteral("\"\"");
    default: return QString();
    }
}

// ---- DVDCompChoiceList ----

DVDCompChoiceList::DVDCompChoiceList(const std::vector<DVDChoiceListPtr>& lists, bool hasSeparator,
                                     int32_t jumpPolicy, int32_t assetPolicy, int32_t layerPolicy,
                                     int32_t buttonPolicy)
    : m_separator(hasSeparator)
{
    auto decide = [&lists](int32_t policy, bool (DVDChoiceList::*query)() const) {
        if (policy == kPolicyYes)
            return true;
        if (policy == kPolicyNo)
            return false;
        for (const auto& l : lists)
            if (l && (l.get()->*query)())
                return true;
        return false;
    };
    m_isJumpList = decide(jumpPolicy, &DVDChoiceList::isJumpList);
    m_isAssetList = decide(assetPolicy, &DVDChoiceList::isAssetList);
    m_isLayerList = decide(layerPolicy, &DVDChoiceList::isLayerList);
    m_isButtonList = decide(buttonPolicy, &DVDChoiceList::isButtonList);
    for (size_t i = 0; i < lists.size(); ++i) {
        if (hasSeparator && i > 0)
            m_list.push_back(nullptr);
        m_list.push_back(lists[i]);
    }
}

bool DVDCompChoiceList::mapIndex(uint32_t index, uint32_t* slot, uint32_t* subIndex, bool hierarchical) const
{
    uint64_t start = 0;
    for (uint32_t s = 0; s < m_list.size(); ++s) {
        const uint32_t width = hierarchical ? slotWidthH(s) : slotWidth(s);
        if (index < start + width) {
            *slot = s;
            *subIndex = uint32_t(index - start);
            return true;
        }
        start += width;
    }
    return false;
}

bool DVDCompChoiceList::getIndices(uint32_t index, uint32_t* slot, uint32_t* subIndex) const
{
    return mapIndex(index, slot, subIndex, false);
}

bool DVDCompChoiceList::getIndicesH(uint32_t index, uint32_t* slot, uint32_t* subIndex) const
{
    return mapIndex(index, slot, subIndex, true);
}

uint32_t DVDCompChoiceList::getNumItems() const
{
    uint64_t n = 0;
    for (uint32_t s = 0; s < m_list.size(); ++s)
        n += slotWidth(s);
    return uint32_t(qMin<uint64_t>(n, POS_NOTFOUND - 1));
}

bool DVDCompChoiceList::hasMoreItemsThan(uint32_t count) const
{
    uint64_t n = 0;
    for (uint32_t s = 0; s < m_list.size() && n <= count; ++s)
        n += slotWidth(s);
    return n > count;
}

uint32_t DVDCompChoiceList::getNumItemsH() const
{
    uint64_t n = 0;
    for (uint32_t s = 0; s < m_list.size(); ++s)
        n += slotWidthH(s);
    return uint32_t(qMin<uint64_t>(n, POS_NOTFOUND - 1));
}

#define DVD_COMP_FORWARD_BY(mapping, expr, separatorAnswer, missingAnswer)                                             \
    uint32_t slot, sub;                                                                                                \
    if (!mapping(index, &slot, &sub))                                                                                  \
        return missingAnswer;                                                                                          \
    if (!m_list[slot])                                                                                                 \
        return separatorAnswer;                                                                                        \
    return m_list[slot]->expr;
#define DVD_COMP_FORWARD(expr, separatorAnswer, missingAnswer)                                                          \
    DVD_COMP_FORWARD_BY(getIndices, expr, separatorAnswer, missingAnswer)
#define DVD_COMP_FORWARD_H(expr, separatorAnswer, missingAnswer)                                                        \
    DVD_COMP_FORWARD_BY(getIndicesH, expr, separatorAnswer, missingAnswer)

QString DVDCompChoiceList::getItemName(uint32_t index) const
{
    DVD_COMP_FORWARD(getItemName(sub), SEPARATOR_STR(), QString())
}

QByteArray DVDCompChoiceList::getItemNameC(uint32_t index) const
{
    DVD_COMP_FORWARD(getItemNameC(sub), QByteArray(SEPARATOR_STRC()), QByteArray())
}

QString DVDCompChoiceList::getPName(uint32_t index) const
{
    DVD_COMP_FORWARD(getPName(sub), SEPARATOR_STR(), QString())
}

QByteArray DVDCompChoiceList::getPNameC(uint32_t index) const
{
    DVD_COMP_FORWARD(getPNameC(sub), QByteArray(SEPARATOR_STRC()), QByteArray())
}

uint64_t DVDCompChoiceList::getItemValue(uint32_t index) const
{
    DVD_COMP_FORWARD(getItemValue(sub), SEPARATOR_VAL, uint64_t(0))
}

uint32_t DVDCompChoiceList::getItemIcon(uint32_t index) const
{
    DVD_COMP_FORWARD(getItemIcon(sub), 0u, 0u)
}

bool DVDCompChoiceList::isValid(uint32_t index) const
{
    DVD_COMP_FORWARD(isValid(sub), true, true)
}

bool DVDCompChoiceList::isSeparator(uint32_t index) const
{
    DVD_COMP_FORWARD(isSeparator(sub), true, true)
}

bool DVDCompChoiceList::isHierarchItem(uint32_t index) const
{
    DVD_COMP_FORWARD_H(isHierarchItem(sub), false, false)
}

std::shared_ptr<DVDChoiceList> DVDCompChoiceList::getSubChoiceList(uint32_t index) const
{
    DVD_COMP_FORWARD_H(getSubChoiceList(sub), nullptr, nullptr)
}

std::shared_ptr<DVDChoiceList> DVDCompChoiceList::getAnchorList(uint32_t index) const
{
    DVD_COMP_FORWARD_H(getAnchorList(sub), nullptr, nullptr)
}

QString DVDCompChoiceList::getItemNameH(uint32_t index) const
{
    DVD_COMP_FORWARD_H(getItemNameH(sub), SEPARATOR_STR(), QString())
}

QString DVDCompChoiceList::getPNameH(uint32_t index) const
{
    DVD_COMP_FORWARD_H(getPNameH(sub), SEPARATOR_STR(), QString())
}

uint64_t DVDCompChoiceList::getItemValueH(uint32_t index) const
{
    DVD_COMP_FORWARD_H(getItemValueH(sub), SEPARATOR_VAL, uint64_t(0))
}

uint32_t DVDCompChoiceList::getItemIconH(uint32_t index) const
{
    DVD_COMP_FORWARD_H(getItemIconH(sub), 0u, 0u)
}

bool DVDCompChoiceList::isValidH(uint32_t index) const
{
    DVD_COMP_FORWARD_H(isValidH(sub), false, false)
}

bool DVDCompChoiceList::isSeparatorH(uint32_t index) const
{
    DVD_COMP_FORWARD_H(isSeparatorH(sub), true, true)
}

QStringList DVDCompChoiceList::getPathAtPosH(uint32_t index) const
{
    DVD_COMP_FORWARD(getPathAtPosH(sub), QStringList(), QStringList())
}

#undef DVD_COMP_FORWARD_H
#undef DVD_COMP_FORWARD
#undef DVD_COMP_FORWARD_BY

template <typename Search>
uint32_t DVDCompChoiceList::searchFrom(uint32_t start, Search search) const
{
    uint32_t slot, sub;
    if (!getIndices(start, &slot, &sub))
        return POS_NOTFOUND;
    uint64_t base = 0;
    for (uint32_t s = 0; s < slot; ++s)
        base += slotWidth(s);
    for (uint32_t s = slot; s < m_list.size(); ++s) {
        if (m_list[s]) {
            const uint32_t found = search(*m_list[s], s == slot ? sub : 0u);
            if (found != POS_NOTFOUND)
                return uint32_t(base + found);
        }
        base += slotWidth(s);
    }
    return POS_NOTFOUND;
}

uint32_t DVDCompChoiceList::findValue(uint64_t value, uint32_t start) const
{
    return searchFrom(start, [value](const DVDChoiceList& l, uint32_t from) { return l.findValue(value, from); });
}

uint32_t DVDCompChoiceList::findPName(const QString& name, uint32_t start, bool ignoringCase) const
{
    if (name.isNull())
        return POS_NOTFOUND;
    return searchFrom(start, [&](const DVDChoiceList& l, uint32_t from) {
        return l.findPName(name, from, ignoringCase);
    });
}

bool DVDCompChoiceList::valueIsInList(uint64_t value) const
{
    for (const auto& l : m_list)
        if (l && l->valueIsInList(value))
            return true;
    return false;
}
