#include "DataObjects/Tools/DVDOidTypeList.h"

#include "NorvSupport/ToolSupport/TSDebug.h"

#include <vector>

void DVDOidTypeList::clear()
{
    removeAll();
    m_isSorted = true;
}

// Whether the id at index is not less than the item before it and not greater than the item
// after it (index is where the id stands now).
bool DVDOidTypeList::fitsBetween(uint32_t index, DVDOidType id) const
{
    if (index > 0 && id < m_Data[index - 1])
        return false;
    if (index + 1 < m_Filled && id > m_Data[index + 1])
        return false;
    return true;
}

bool DVDOidTypeList::setItem(uint32_t index, DVDOidType id)
{
    if (!replaceAt(index, id))
        return false;
    m_isSorted = m_isSorted && fitsBetween(index, id);
    return true;
}

uint32_t DVDOidTypeList::addItem(DVDOidType id)
{
    const bool ordered = m_Filled == 0 || id >= m_Data[m_Filled - 1];
    const uint32_t index = append(id);
    m_isSorted = m_isSorted && ordered;
    return index;
}

uint32_t DVDOidTypeList::insertItem(DVDOidType id, uint32_t position)
{
    const uint32_t index = insertAt(position, id);
    m_isSorted = m_isSorted && fitsBetween(index, id);
    return index;
}

bool DVDOidTypeList::moveItem(uint32_t from, uint32_t to)
{
    if (!move(from, to))
        return false;
    m_isSorted = false;
    return true;
}

std::shared_ptr<DVDOidTypeList> DVDOidTypeList::copy() const
{
    auto list = std::make_shared<DVDOidTypeList>(m_Filled ? m_Filled : kDefaultSize, kDefaultSize);
    list->copyFrom(*this);
    return list;
}

void DVDOidTypeList::copyFrom(const DVDOidTypeList& other)
{
    if (&other == this)
        return;
    clear();
    addFrom(other);
}

uint32_t DVDOidTypeList::sortUp(uint32_t lowerBound, uint32_t upperBound)
{
    uint32_t last = 0;
    for (uint32_t i = lowerBound; i < upperBound; ++i) {
        if (m_Data[i] > m_Data[i + 1]) {
            std::swap(m_Data[i], m_Data[i + 1]);
            last = i;
        }
    }
    return last;
}

uint32_t DVDOidTypeList::sortDown(uint32_t lowerBound, uint32_t upperBound)
{
    uint32_t last = kNotFound;
    for (uint32_t i = upperBound; i > lowerBound; --i) {
        if (m_Data[i] < m_Data[i - 1]) {
            std::swap(m_Data[i - 1], m_Data[i]);
            last = i;
        }
    }
    return last;
}

// A bidirectional bubble sort: linear on a list that is nearly in order, which is how the model's
// lists usually arrive.
void DVDOidTypeList::sort()
{
    if (m_Filled >= 2) {
        uint32_t lower = 0;
        uint32_t upper = m_Filled - 1;
        for (;;) {
            upper = sortUp(lower, upper);
            if (upper <= lower)
                break;
            lower = sortDown(lower, upper);
            if (upper <= lower)
                break;
        }
    }
    m_isSorted = true;
}

uint32_t DVDOidTypeList::findPos(DVDOidType id) const
{
    if (!m_isSorted)
        return m_Filled;
    if (m_Filled == 0 || id <= m_Data[0])
        return 0;
    if (id > m_Data[m_Filled - 1])
        return m_Filled;
    uint32_t lo = 0, hi = m_Filled - 1; // m_Data[lo] < id <= m_Data[hi]
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (m_Data[mid] == id)
            return mid;
        if (m_Data[mid] < id)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

uint32_t DVDOidTypeList::sortInItem(DVDOidType id)
{
    if (!m_isSorted)
        sort();
    const uint32_t index = insertItem(id, findPos(id));
    TSAssert(isSorted());
    return index;
}

void DVDOidTypeList::sortInList(DVDOidTypeList& other)
{
    if (&other == this) {
        // Merging a list into itself: merge a copy, the result holds every id twice.
        auto same = copy();
        sortInList(*same);
        return;
    }
    if (!m_isSorted)
        sort();
    if (other.m_Filled == 0)
        return;
    if (!other.m_isSorted)
        other.sort();
    const uint64_t total = uint64_t(m_Filled) + other.m_Filled;
    if (total > 0xFFFFFFFEu) {
        TSAssert(m_allocatedSize>=m_Filled+1);
        return;
    }
    checkSize(uint32_t(total));
    uint32_t i = uint32_t(total);
    uint32_t z1 = m_Filled;
    uint32_t z2 = other.m_Filled;
    while (i > 0 && (z1 > 0 || z2 > 0)) {
        if (z2 == 0 || (z1 > 0 && m_Data[z1 - 1] > other.m_Data[z2 - 1]))
            m_Data[--i] = m_Data[--z1];
        else
            m_Data[--i] = other.m_Data[--z2];
    }
    TSAssert(i==0);
    TSAssert(z1==0);
    TSAssert(z2==0);
    m_Filled = uint32_t(total);
}

void DVDOidTypeList::removeDoublets()
{
    if (m_Filled == 0)
        return;
    if (!m_isSorted)
        sort();
    // Keeps the first of each run of equal ids; vacated slots are zeroed as deleteItem does.
    uint32_t kept = 1;
    for (uint32_t k = 1; k < m_Filled; ++k)
        if (m_Data[k] != m_Data[kept - 1])
            m_Data[kept++] = m_Data[k];
    for (uint32_t k = kept; k < m_Filled; ++k)
        m_Data[k] = 0;
    m_Filled = kept;
}

// ---- Sequential archive ----

void DVDOidTypeList::encodeWithCoder(Platform::SequentialArchiver& coder) const
{
    coder.encodeUnsignedLong(m_allocatedSize);
    coder.encodeUnsignedLong(m_blockSize);
    coder.encodeUnsignedLong(m_Filled);
    for (uint32_t i = 0; i < m_Filled; ++i)
        coder.encodeUnsignedLongLong(m_Data[i]);
}

std::shared_ptr<DVDOidTypeList> DVDOidTypeList::initWithCoder(Platform::SequentialUnarchiver& coder)
{
    auto list = std::make_shared<DVDOidTypeList>();
    if (coder.versionForClassName(QStringLiteral("DVDOidTypeList")) <= 0) {
        list->resetStorage(kDefaultSize);
        return list;
    }
    coder.decodeUnsignedLong(); // the writer's capacity: the reader sizes the list itself
    uint32_t blockSize = coder.decodeUnsignedLong();
    const uint32_t count = coder.decodeUnsignedLong();
    // Absurd block sizes come only from damaged data; they would allocate gigabytes at once.
    if (blockSize > (1u << 16))
        blockSize = kDefaultSize;
    list->resetStorage(blockSize);
    for (uint32_t i = 0; i < count; ++i)
        list->addItem(coder.decodeUnsignedLongLong()); // a missing id fails the read
    list->m_isSorted = false;
    return list;
}

void DVDOidTypeList::registerArchiveClass()
{
    Platform::registerSequentialClass(QStringLiteral("DVDOidTypeList"), [](Platform::SequentialUnarchiver& coder) {
        return std::static_pointer_cast<Platform::SequentialCodable>(DVDOidTypeList::initWithCoder(coder));
    });
}
