// The VOB table generated from the laid-out file tree of the image builder.
#include "UDFBuilder/Formatter/CLayerbreakArray.h"

#include "UDFBridge/FileNode.h"
#include "UDFBridge/UDFBuilder.h"

#include <strings.h>

namespace {

CDirNode* childFolderNamed(CDirNode* root, const char* name)
{
    for (CFileNode* node = root ? root->GetFirstChild() : nullptr; node; node = node->GetNext())
        if (node->IsDir() && strcasecmp(node->GetFileNameC(), name) == 0)
            return static_cast<CDirNode*>(node);
    return nullptr;
}

// The folder's files in their order, with the sectors the layout gave them.
std::vector<tVOBTableSourceFile> laidOutFiles(CDirNode* folder)
{
    std::vector<tVOBTableSourceFile> files;
    for (CFileNode* node = folder ? folder->GetFirstChild() : nullptr; node; node = node->GetNext()) {
        const auto* layout = static_cast<const TFileLayoutRecord*>(node->GetData());
        if (node->IsDir() || !layout)
            continue;
        files.push_back({node->GetFileNameC(), layout->dataStartAbsolute, layout->dataBlockCount});
    }
    return files;
}

} // namespace

void CVOBTable::GenerateVOBTable(CDirNode* root)
{
    ClearVOBTable();
    mVIDEO_TS_IFO_LSN = 0;
    mHV000I01_IFO_LSN = 0;
    GenerateVOBTableForVIDEO_TS(laidOutFiles(childFolderNamed(root, "VIDEO_TS")));
    GenerateVOBTableForHVDVD_TS(laidOutFiles(childFolderNamed(root, "HVDVD_TS")));
}
