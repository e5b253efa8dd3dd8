#include "UDFBridge/Filesys.h"

#include "Support/LException.h"
#include "UDFBridge/FileNode.h"
#include "UDFBridge/UDFBuilder.h"
#include "UDFBuilder/Utilities/PStringUtils.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>

namespace {

bool IsDVDFolderName(const std::u16string& name)
{
    return name == u"AUDIO_TS" || name == u"VIDEO_TS" || name == u"HVDVD_TS" || name == u"JACKET_P";
}

struct ListedItem {
    FSRef ref;
    std::u16string name;
    FSCatalogInfo info;
};

// One level of a folder, in a stable order (by name), as the file system's iterator would give it.
std::vector<ListedItem> ListFolder(const FSRef& folder)
{
    DIR* dir = ::opendir(folder.path.c_str());
    if (!dir)
        throw LException(errno == ENOENT || errno == ENOTDIR ? kFileNotFoundErr : kIOErr);
    std::vector<std::string> names;
    while (struct dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        names.emplace_back(entry->d_name);
    }
    if (::closedir(dir) != 0)
        throw LException(kIOErr);
    std::sort(names.begin(), names.end());
    std::vector<ListedItem> items;
    for (const std::string& name : names) {
        ListedItem item;
        item.ref.path = folder.path == "/" ? "/" + name : folder.path + "/" + name;
        // An item whose information cannot be read (a dangling link) is not listed.
        if (FSGetCatalogInfo(item.ref, item.info, &item.name) != 0)
            continue;
        items.push_back(std::move(item));
    }
    return items;
}

bool IsInvisible(const FSCatalogInfo& info) { return (info.FinderFlags() & kFinderFlagIsInvisible) != 0; }

std::string PathForWarning(const FSRef& ref) { return ref.path.substr(0, 255); }

// A name that stops the read is reported with the file and its folder, so that the user learns
// which file to rename (the name comes first: a long folder path is what the message cuts).
bool IsLegalInDVDFolder(const ListedItem& item, const FSRef& folder)
{
    try {
        return UFilesys::isLegalVIDEO_TSfile(item.name);
    } catch (const LException& e) {
        if (e.GetErrorCode() != kIllegalHDFileNameErr)
            throw;
        std::string text = CUDFBuilder::FormattingText("kDVDStrFormatterErrIllegalFileName",
                                                       {UTF16ToUTF8(item.name), folder.path});
        unsigned char message[256];
        PStrFromC(message, text.c_str());
        throw LException(kIllegalHDFileNameErr, message);
    }
}

struct TFileEntry {
    FSRef ref;
    CDirNode* node;
    bool isDVD;
};

void ListAndAdd(const FSRef& folder, bool includeDVDFolders, bool includeOtherItems, CDirNode* parent,
                bool insideDVDFolder, bool allowSubfolders, CUDFBuilder* builder, bool logWarnings, bool dvdROM,
                int depth)
{
    std::vector<TFileEntry> folders;
    for (const ListedItem& item : ListFolder(folder)) {
        bool reset = parent->GetFirstChild() == nullptr;
        if (IsInvisible(item.info))
            continue;
        if (item.info.IsDirectory()) {
            bool isDVD = (!dvdROM || depth == 0) && IsDVDFolderName(item.name);
            bool taken = (includeDVDFolders && isDVD) || (includeOtherItems && !isDVD);
            if (insideDVDFolder && !allowSubfolders)
                taken = false;
            if (!taken) {
                if (logWarnings && builder)
                    builder->DoWarningLogging("kDVDStrFormatterDirectoryNotIncludedWarning", PathForWarning(item.ref));
                continue;
            }
            auto* node = new CDirNode(kFileSystemFileInfo);
            node->IDirNode(item.ref, item.name, item.info, reset);
            if (dvdROM) {
                node->SetIsVideoTS(false);
                node->SetIsHVDVD_TS(false);
            }
            parent->AddChild(node);
            folders.push_back({item.ref, node, isDVD});
        } else {
            bool taken = includeOtherItems && (dvdROM || !insideDVDFolder || IsLegalInDVDFolder(item, folder));
            if (!taken) {
                if (logWarnings && builder)
                    builder->DoWarningLogging("kDVDStrFormatterFileNotIncludedWarning", UTF16ToUTF8(item.name));
                continue;
            }
            auto* node = new CFileNode(kFileSystemFileInfo);
            node->IFileNode(item.ref, item.name, item.info, reset);
            if (dvdROM) {
                node->SetIsVideoTS(false);
                node->SetIsHVDVD_TS(false);
            }
            parent->AddChild(node);
            if (dvdROM) { // AddChild may have marked it from a parent folder named like a DVD folder
                node->SetIsVideoTS(false);
                node->SetIsHVDVD_TS(false);
            }
        }
    }
    for (const TFileEntry& entry : folders) {
        if (dvdROM)
            ListAndAdd(entry.ref, false, true, entry.node, entry.isDVD, allowSubfolders, builder, logWarnings, true,
                       depth + 1);
        else
            ListAndAdd(entry.ref, true, true, entry.node, entry.isDVD, allowSubfolders, builder, logWarnings, false,
                       depth + 1);
    }
}

bool ContainsFolderNamed(const std::string& path, const std::u16string& wanted)
{
    FSRef ref;
    if (!FSPathMakeRef(path, ref))
        return false;
    std::vector<ListedItem> items;
    try {
        items = ListFolder(ref);
    } catch (const LException&) {
        return false;
    }
    for (const ListedItem& item : items)
        if (item.info.IsDirectory() && !IsInvisible(item.info) && item.name == wanted)
            return true;
    return false;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

bool UFilesys::existsFSRef(const FSRef& ref)
{
    FSCatalogInfo info;
    return FSGetCatalogInfo(ref, info) == 0;
}

bool UFilesys::isLegalVIDEO_TSfile(const std::u16string& name)
{
    static const char16_t* const endings[] = {u".VOB", u".IFO", u".BUP", u".EVO", u".MP2"};
    bool ending = false;
    for (const char16_t* e : endings) {
        std::u16string suffix(e);
        if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            ending = true;
    }
    if (!ending)
        return false;
    std::string c = UTF16ToUTF8(name);
    if (c.size() > 255 || c.size() != 12 || c[8] != '.')
        return false;
    const char* s = c.c_str();
    if (strNIcmp(s, "VIDEO_TS", 8) == 0)
        return true;
    if (strNIcmp(s, "VTS_", 4) == 0 && IsDigit(s[4]) && IsDigit(s[5]) && s[6] == '_' && IsDigit(s[7]))
        return true;
    static const char* const jackets[] = {"J00___5S.MP2", "J00___5M.MP2", "J00___5L.MP2",
                                          "J00___6S.MP2", "J00___6M.MP2", "J00___6L.MP2"};
    for (const char* j : jackets)
        if (std::strcmp(s, j) == 0)
            return true;
    auto isIMT = [](char ch) { return ch == 'I' || ch == 'M' || ch == 'T'; };
    if (strNIcmp(s, "HV", 2) == 0 && isIMT(s[5]) && IsDigit(s[2]) && IsDigit(s[3]) && IsDigit(s[4]) &&
        IsDigit(s[6]) && IsDigit(s[7]))
        return true;
    if (strNIcmp(s, "HV", 2) == 0 && isIMT(s[2]) && IsDigit(s[3]) && IsDigit(s[4]) && IsDigit(s[5]) &&
        IsDigit(s[6]) && IsDigit(s[7]))
        throw LException(kIllegalHDFileNameErr);
    return false;
}

bool UFilesys::ContainsVIDEO_TSFolder(const std::string& path) { return ContainsFolderNamed(path, u"VIDEO_TS"); }

bool UFilesys::ContainsHVDVD_TSFolder(const std::string& path) { return ContainsFolderNamed(path, u"HVDVD_TS"); }

bool UFilesys::ContainsDVDFolderContent(const std::string& path, bool& hasVideoTS, bool& hasHVDVD_TS)
{
    hasVideoTS = ContainsVIDEO_TSFolder(path);
    hasHVDVD_TS = ContainsHVDVD_TSFolder(path);
    return hasVideoTS || hasHVDVD_TS;
}

void UFilesys::getTreeChildren(const FSRef& folder, bool includeDVDFolders, bool includeOtherItems, CDirNode* parent,
                               bool insideDVDFolder, bool allowSubfolders, CUDFBuilder* builder, bool logWarnings)
{
    ListAndAdd(folder, includeDVDFolders, includeOtherItems, parent, insideDVDFolder, allowSubfolders, builder,
               logWarnings, false, 0);
}

void UFilesys::getTreeChildren_DVDROM_Content(const FSRef& folder, bool includeDVDFolders, bool includeOtherItems,
                                              CDirNode* parent, bool insideDVDFolder, bool allowSubfolders,
                                              CUDFBuilder* builder, bool logWarnings, int depth)
{
    ListAndAdd(folder, includeDVDFolders, includeOtherItems, parent, insideDVDFolder, allowSubfolders, builder,
               logWarnings, true, depth);
}

void UFilesys::addContentOfChild(const FSRef& folder, bool dvdFolderContent, bool dvdROMContent, CDirNode* parent,
                                 CUDFBuilder* builder, bool logWarnings)
{
    if (dvdFolderContent && !dvdROMContent)
        getTreeChildren(folder, true, false, parent, false, false, builder, logWarnings);
    else if (!dvdFolderContent && dvdROMContent)
        getTreeChildren_DVDROM_Content(folder, false, true, parent, false, true, builder, logWarnings, 0);
}

void UFilesys::addChild(const FSRef& item, bool includeDVDFolders, bool includeOtherItems, CDirNode* parent)
{
    FSCatalogInfo info;
    std::u16string name;
    if (int32_t err = FSGetCatalogInfo(item, info, &name))
        throw LException(err);
    bool reset = parent->GetFirstChild() == nullptr;
    if (info.IsDirectory()) {
        auto* node = new CDirNode(kFileSystemFileInfo);
        node->IDirNode(item, name, info, reset);
        parent->AddChild(node);
        getTreeChildren(item, includeDVDFolders, includeOtherItems, node, false, false, nullptr, false);
    } else {
        auto* node = new CFileNode(kFileSystemFileInfo);
        node->IFileNode(item, name, info, reset);
        parent->AddChild(node);
    }
}

CDirNode* UFilesys::getTree(const FSRef& folder)
{
    FSCatalogInfo info;
    std::u16string name;
    if (int32_t err = FSGetCatalogInfo(folder, info, &name))
        throw LException(err);
    auto* root = new CDirNode(kFileSystemFileInfo);
    root->IDirNode(folder, name, info, true);
    try {
        getTreeChildren(folder, true, false, root, false, false, nullptr, false);
    } catch (...) {
        delete root;
        throw;
    }
    return root;
}

void UMemsys::addVideoTSStructure(const std::vector<DVDFilePointer>& files, CDirNode* root)
{
    auto* audio = new CDirNode(kPlainFileInfo);
    audio->IDirNode(u"AUDIO_TS", true);
    audio->SetIsVideoTS(true);
    root->AddChild(audio);
    auto* video = new CDirNode(kPlainFileInfo);
    video->IDirNode(u"VIDEO_TS", true);
    video->SetIsVideoTS(true);
    root->AddChild(video);
    bool first = true;
    for (const DVDFilePointer& file : files) {
        auto* node = new CFileNode(kMemoryFileInfo);
        node->IFileNode(file.getName(), file.getStartSector(), file.getSectors(), first);
        first = false;
        video->AddChild(node);
    }
}

void UNodesys::addFilenode(const std::u16string& path, const FSRef* ref, CDirNode* root)
{
    std::vector<std::u16string> parts;
    size_t start = 0;
    while (true) {
        size_t slash = path.find(u'/', start);
        parts.push_back(path.substr(start, slash == std::u16string::npos ? std::u16string::npos : slash - start));
        if (slash == std::u16string::npos)
            break;
        start = slash + 1;
    }
    size_t folders = parts.size() - (ref ? 1 : 0);
    CDirNode* dir = root;
    for (size_t i = 0; i < folders; ++i) {
        CFileNode* found = nullptr;
        for (CFileNode* child = dir->GetFirstChild(); child; child = child->GetNext())
            if (child->GetFileName() == parts[i]) {
                found = child;
                break;
            }
        if (found && !found->IsDir())
            return;
        if (!found) {
            auto* node = new CDirNode(kPlainFileInfo);
            node->IDirNode(parts[i], dir->GetFirstChild() == nullptr);
            dir->AddChild(node);
            found = node;
        }
        dir = static_cast<CDirNode*>(found);
    }
    if (!ref)
        return;
    const std::u16string& name = parts.back();
    for (CFileNode* child = dir->GetFirstChild(); child; child = child->GetNext())
        if (child->GetFileName() == name)
            return;
    FSCatalogInfo info;
    if (FSGetCatalogInfo(*ref, info) != 0)
        return;
    auto* node = new CFileNode(kFileSystemFileInfo);
    node->IFileNode(*ref, name, info, dir->GetFirstChild() == nullptr);
    dir->AddChild(node);
}

// ---- C-string comparisons ----

int strIcmp(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        char x = *a, y = *b;
        if (x == y || std::tolower((unsigned char)x) == std::tolower((unsigned char)y)) {
            if (x == 0)
                return 0;
            continue;
        }
        signed char lx = (signed char)std::tolower((unsigned char)x);
        signed char ly = (signed char)std::tolower((unsigned char)y);
        return lx < ly ? -1 : 1;
    }
}

int strNIcmp(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        char x = a[i], y = b[i];
        if (x == y || std::tolower((unsigned char)x) == std::tolower((unsigned char)y)) {
            if (x == 0)
                return 0;
            continue;
        }
        signed char lx = (signed char)std::tolower((unsigned char)x);
        signed char ly = (signed char)std::tolower((unsigned char)y);
        return lx < ly ? -1 : 1;
    }
    return 0;
}

int strXcmp(const char* a, const char* b, bool caseSensitive)
{
    if (caseSensitive) {
        int r = std::strcmp(a, b);
        return r < 0 ? -1 : r > 0 ? 1 : 0;
    }
    return strIcmp(a, b);
}

const char* strIstr(const char* text, const char* pattern)
{
    if (!text || !pattern || !*text || !*pattern)
        return nullptr;
    size_t n = std::strlen(pattern);
    char upper = char(std::toupper((unsigned char)pattern[0]));
    char lower = char(std::tolower((unsigned char)pattern[0]));
    for (const char* p = text; *p; ++p)
        if ((*p == upper || *p == lower) && strNIcmp(p, pattern, n) == 0)
            return p;
    return nullptr;
}

const char* strXstr(const char* text, const char* pattern, bool caseSensitive)
{
    return caseSensitive ? std::strstr(text, pattern) : strIstr(text, pattern);
}

int strNXcmp(const char* a, const char* b, size_t n, bool caseSensitive)
{
    if (caseSensitive) {
        int r = std::strncmp(a, b, n);
        return r < 0 ? -1 : r > 0 ? 1 : 0;
    }
    return strNIcmp(a, b, n);
}
