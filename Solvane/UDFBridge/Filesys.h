// The readers that turn sources into the image file tree: folders of the file system (UFilesys),
// an in-memory VIDEO_TS structure (UMemsys) and one file at a path (UNodesys), plus the C-string
// comparisons they use.
#pragma once

#include "Support/FileRef.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CDirNode;
class CUDFBuilder;

// One in-memory file of a VIDEO_TS structure: a name and a sector range of the input stream.
class DVDFilePointer {
public:
    DVDFilePointer(const std::u16string& name, uint32_t startSector, uint32_t sectors)
        : mName(name), mStartSector(startSector), mSectors(sectors)
    {
    }
    static DVDFilePointer initWithNameAndSectors(const std::u16string& name, uint32_t startSector, uint32_t sectors)
    {
        return DVDFilePointer(name, startSector, sectors);
    }
    const std::u16string& getName() const { return mName; }
    uint32_t getStartSector() const { return mStartSector; }
    uint32_t getSectors() const { return mSectors; }

private:
    std::u16string mName;
    uint32_t mStartSector;
    uint32_t mSectors;
};

class UFilesys {
public:
    static bool existsFSRef(const FSRef& ref);
    // May raise LException 82 for a name that looks like a broken HD DVD file name.
    static bool isLegalVIDEO_TSfile(const std::u16string& name);
    static bool ContainsVIDEO_TSFolder(const std::string& path);
    static bool ContainsHVDVD_TSFolder(const std::string& path);
    static bool ContainsDVDFolderContent(const std::string& path, bool& hasVideoTS, bool& hasHVDVD_TS);

    static void getTreeChildren(const FSRef& folder, bool includeDVDFolders, bool includeOtherItems, CDirNode* parent,
                                bool insideDVDFolder, bool allowSubfolders, CUDFBuilder* builder, bool logWarnings);
    static void getTreeChildren_DVDROM_Content(const FSRef& folder, bool includeDVDFolders, bool includeOtherItems,
                                               CDirNode* parent, bool insideDVDFolder, bool allowSubfolders,
                                               CUDFBuilder* builder, bool logWarnings, int depth);
    static void addContentOfChild(const FSRef& folder, bool dvdFolderContent, bool dvdROMContent, CDirNode* parent,
                                  CUDFBuilder* builder, bool logWarnings);
    static void addChild(const FSRef& item, bool includeDVDFolders, bool includeOtherItems, CDirNode* parent);
    static CDirNode* getTree(const FSRef& folder);
};

class UMemsys {
public:
    static void addVideoTSStructure(const std::vector<DVDFilePointer>& files, CDirNode* root);
};

class UNodesys {
public:
    static void addFilenode(const std::u16string& path, const FSRef* ref, CDirNode* root);
};

int strIcmp(const char* a, const char* b);
int strNIcmp(const char* a, const char* b, size_t n);
int strXcmp(const char* a, const char* b, bool caseSensitive);
const char* strIstr(const char* text, const char* pattern);
const char* strXstr(const char* text, const char* pattern, bool caseSensitive);
int strNXcmp(const char* a, const char* b, size_t n, bool caseSensitive);
