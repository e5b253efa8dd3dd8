// The child orders of a directory, the stable sort that applies them, level links, ISO 9660
// directory numbers and the walks in directory (level) order.
#include "UDFBridge/FileNode.h"

#include "UDFBridge/Filesys.h"

#include <cstring>

namespace {

char16_t FoldCase(char16_t c)
{
    if (c >= 'A' && c <= 'Z')
        return char16_t(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return char16_t(c + 32);
    return c;
}

bool StartsWithIgnoringCase(const char* name, const char* prefix)
{
    return std::strlen(name) >= std::strlen(prefix) && strNIcmp(name, prefix, std::strlen(prefix)) == 0;
}

// 8-bit name of at most 12 characters, or false.
bool ShortName(CFileNode* node, char (&out)[13])
{
    const char* name = node->GetFileNameC();
    size_t n = std::strlen(name);
    if (n == 0 || n > 12)
        return false;
    std::memcpy(out, name, n + 1);
    return true;
}

// Within one title set, tables come first, then the movie files, then the backup tables.
// VOB and EVO rank apart so that a mixed folder still sorts deterministically.
int RankTitleSetFile(const char* name, const char* movieExtension, int movieRank)
{
    if (std::strlen(name) < 9)
        return 0;
    const char* tail = name + 8;
    if (std::strcmp(tail, ".IFO") == 0)
        return 1;
    if (std::strcmp(tail, movieExtension) == 0)
        return movieRank;
    if (std::strcmp(tail, ".BUP") == 0)
        return 4;
    return 0;
}

int RankVideoTS(const char* name) { return RankTitleSetFile(name, ".VOB", 2); }
int RankHVDVD_TS(const char* name) { return RankTitleSetFile(name, ".EVO", 3); }

} // namespace

int CompareNamesIgnoringCase(const std::u16string& a, const std::u16string& b)
{
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        char16_t x = FoldCase(a[i]);
        char16_t y = FoldCase(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool IsAVideoTSDir(CFileNode* node)
{
    return node && node->GetParent() && !node->GetParent()->GetParent() && node->IsDir() &&
           StartsWithIgnoringCase(node->GetFileNameC(), "VIDEO_TS");
}

bool IsAHVDVD_TSDir(CFileNode* node)
{
    return node && node->GetParent() && !node->GetParent()->GetParent() && node->IsDir() &&
           StartsWithIgnoringCase(node->GetFileNameC(), "HVDVD_TS");
}

int CDirNode::SortFuncUDF(CFileNode* a, CFileNode* b)
{
    if (IsAVideoTSDir(a))
        return -1;
    if (IsAVideoTSDir(b))
        return 1;
    if (IsAHVDVD_TSDir(a))
        return -1;
    if (IsAHVDVD_TSDir(b))
        return 1;
    return CompareNamesIgnoringCase(a->GetFileName(), b->GetFileName());
}

int CDirNode::SortFuncISO(CFileNode* a, CFileNode* b)
{
    return CompareNamesIgnoringCase(a->GetISOName(), b->GetISOName());
}

int CDirNode::SortFuncLocation(CFileNode* a, CFileNode* b)
{
    if (IsAVideoTSDir(a))
        return -1;
    if (IsAVideoTSDir(b))
        return 1;
    if (IsAHVDVD_TSDir(a))
        return -1;
    if (IsAHVDVD_TSDir(b))
        return 1;
    char na[13], nb[13];
    bool bothFiles = !a->IsDir() && !b->IsDir();
    if (bothFiles && a->IsVideoTS() && b->IsVideoTS() && ShortName(a, na) && ShortName(b, nb) &&
        std::strncmp(na, nb, 7) == 0) {
        int ra = RankVideoTS(na), rb = RankVideoTS(nb);
        if (ra && rb && ra != rb)
            return ra < rb ? -1 : 1;
    } else if (bothFiles && a->IsHVDVD_TS() && b->IsHVDVD_TS() && ShortName(a, na) && ShortName(b, nb)) {
        // Characters 3 to 5 hold the title-set number after "HV".
        int c = std::memcmp(na + 2, nb + 2, 3);
        if (c != 0)
            return c < 0 ? -1 : 1;
        int ra = RankHVDVD_TS(na), rb = RankHVDVD_TS(nb);
        if (ra && rb && ra != rb)
            return ra < rb ? -1 : 1;
        if (ra && rb && ra == rb) {
            if (na[5] == 'M' && nb[5] == 'T')
                return -1;
            if (na[5] == 'T' && nb[5] == 'M')
                return 1;
        }
    }
    return CompareNamesIgnoringCase(a->GetFileName(), b->GetFileName());
}

int CDirNode::SortFunc(CFileNode* a, CFileNode* b, EDirectorySortType type)
{
    switch (type) {
    case kSortUDF:
        return SortFuncUDF(a, b);
    case kSortISO:
        return SortFuncISO(a, b);
    case kSortLocation:
        return SortFuncLocation(a, b);
    }
    return 0;
}

bool CDirNode::BubbleDOWN(CFileNode*& first, CFileNode*& last, EDirectorySortType type)
{
    if (!first || !last || first == last)
        return true;
    CFileNode* current = first;
    CFileNode* movedLeft = nullptr;
    while (current) {
        CFileNode* next = current->mNext;
        if (!next)
            break;
        bool reachesBound = next == last;
        if (SortFunc(current, next, type) > 0) {
            if (current == first)
                first = next;
            SwapChildren(current, next, 7);
            movedLeft = next; // current carries on to the right
        } else {
            current = next;
        }
        if (reachesBound)
            break;
    }
    if (!movedLeft)
        return true;
    last = movedLeft;
    return false;
}

bool CDirNode::BubbleUP(CFileNode*& first, CFileNode*& last, EDirectorySortType type)
{
    if (!first || !last || first == last)
        return true;
    CFileNode* current = last;
    CFileNode* movedRight = nullptr;
    while (current) {
        CFileNode* prev = current->mPrev;
        if (!prev)
            break;
        bool reachesBound = prev == first;
        if (SortFunc(current, prev, type) < 0) {
            if (current == last)
                last = prev;
            SwapChildren(prev, current, 7);
            movedRight = prev; // current carries on to the left
        } else {
            current = prev;
        }
        if (reachesBound)
            break;
    }
    if (!movedRight)
        return true;
    first = movedRight;
    return false;
}

void CDirNode::SortDir(EDirectorySortType type)
{
    if (type != kSortUDF && type != kSortISO && type != kSortLocation)
        return;
    CFileNode* first = mFirstChild;
    CFileNode* last = mLastChild;
    while (first && last && first != last) {
        if (BubbleDOWN(first, last, type) || first == last)
            break;
        if (BubbleUP(first, last, type))
            break;
    }
}

void CDirNode::SortDirRecursive(EDirectorySortType type)
{
    // Siblings are handled in a loop; only the depth of the tree recurses.
    for (CDirNode* dir = this; dir; dir = dir->mNextDir) {
        dir->SortDir(type);
        if (dir->mFirstDirChild)
            dir->mFirstDirChild->SortDirRecursive(type);
        if (dir == this && !mParent)
            break; // the root has no siblings
    }
}

int CDirNode::GetMaxDirectoryDepth(int level)
{
    int deepest = level;
    for (CFileNode* child = mFirstChild; child; child = child->mNext) {
        int d = child->IsDir() ? static_cast<CDirNode*>(child)->GetMaxDirectoryDepth(level + 1) : level + 1;
        if (d > deepest)
            deepest = d;
    }
    return deepest;
}

void CFileNode::GenerateLevelLink(std::vector<CFileNode*>& table, int depth)
{
    if (depth < int(table.size())) {
        if (table[depth])
            table[depth]->mLevelLink = this;
        table[depth] = this;
    }
    mLevelLink = nullptr;
    if (IsDir())
        for (CFileNode* child = static_cast<CDirNode*>(this)->mFirstChild; child; child = child->mNext)
            child->GenerateLevelLink(table, depth + 1);
}

void CDirNode::GenerateLevelDirectoryLinks()
{
    int levels = 1;
    for (CFileNode* child = mFirstChild; child; child = child->mNext) {
        int d = child->IsDir() ? static_cast<CDirNode*>(child)->GetMaxDirectoryDepth(2) : 2;
        if (d > levels)
            levels = d;
    }
    std::vector<CFileNode*> table(size_t(levels) + 1, nullptr);
    GenerateLevelLink(table, 1);
    int32_t counter = 1;
    WalkTreeInDirectoryOrder(&CDirNode::GenerateDirectoryIDs, &counter);
}

bool CDirNode::GenerateDirectoryIDs(CFileNode* node, void* context, int32_t, int32_t)
{
    if (node->IsDir()) {
        auto* counter = static_cast<int32_t*>(context);
        static_cast<CDirNode*>(node)->mDirectoryNumber = (*counter)++;
    }
    return true;
}

bool CDirNode::WalkTreeInDirectoryOrder(TNodeWalkProc proc, void* context)
{
    int32_t parentNumber = mParent ? 1 : mDirectoryNumber;
    if (!proc(this, context, parentNumber, mDirectoryNumber))
        return false;
    return mFirstChild ? mFirstChild->WalkSubtreeInDirectoryOrder(proc, context) : true;
}

bool CDirNode::WalkTreeInDirectoryOrderDepthFirst(TNodeWalkProc proc, void* context)
{
    int32_t parentNumber = mParent ? 1 : mDirectoryNumber;
    if (!proc(this, context, parentNumber, mDirectoryNumber))
        return false;
    return mFirstChild ? mFirstChild->WalkSubtreeInDirectoryOrderDepthFirst(proc, context) : true;
}

namespace {

int32_t ParentNumber(CFileNode* node) { return node->GetParent() ? node->GetParent()->GetDirectoryNumber() : 0; }
int32_t OwnNumber(CFileNode* node)
{
    return node->IsDir() ? static_cast<CDirNode*>(node)->GetDirectoryNumber() : 0;
}

} // namespace

bool CFileNode::WalkSubtreeInDirectoryOrder(TNodeWalkProc proc, void* context)
{
    CFileNode* start = this;
    while (start) {
        CFileNode* nextStart = nullptr;
        for (CFileNode* node = start; node; node = node->mLevelLink) {
            if (!proc(node, context, ParentNumber(node), OwnNumber(node)))
                return false;
            if (!nextStart && node->IsDir())
                nextStart = static_cast<CDirNode*>(node)->GetFirstChild();
        }
        start = nextStart;
    }
    return true;
}

bool CFileNode::WalkSubtreeInDirectoryOrderDepthFirst(TNodeWalkProc proc, void* context)
{
    std::vector<CFileNode*> level;
    CFileNode* deeper = nullptr;
    for (CFileNode* node = this; node; node = node->mLevelLink) {
        level.push_back(node);
        if (!deeper && node->IsDir())
            deeper = static_cast<CDirNode*>(node)->GetFirstChild();
    }
    if (deeper)
        deeper->WalkSubtreeInDirectoryOrder(proc, context); // a stop here ends only the deeper part
    for (CFileNode* node : level)
        if (!proc(node, context, ParentNumber(node), OwnNumber(node)))
            return false;
    return true;
}
