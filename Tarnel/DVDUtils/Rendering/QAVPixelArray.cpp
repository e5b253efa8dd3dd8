#include "DVDUtils/Rendering/QAVPixelArray.h"

#include "DVDUtils/Rendering/QAVContentAdapter.h"
#include "DataObjects/DVDObjectID.h"

void QAVPixelArray::clear()
{
    mPixels.reset();
    mWidth = mHeight = mRowBytes = 0;
}

void QAVPixelArray::allocate(uint64_t oid, DVDProject* project)
{
    if (!project || !isValidOID(oid)) {
        clear();
        return;
    }
    const DVDResolutionSpecPtr spec = QAVContentAdapter(oid, project).getResolutionSpec();
    if (!spec || spec->width() == 0 || spec->height() == 0) {
        clear();
        return;
    }
    if (mPixels && spec->width() == mWidth && spec->height() == mHeight)
        return;
    mPixels.reset();
    mWidth = spec->width();
    mHeight = spec->height();
    mRowBytes = mWidth * 4;
    mPixels.reset(new uint32_t[size_t(mWidth) * (size_t(mHeight) + 1)]);
}
