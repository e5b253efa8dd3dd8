#include "DVDUtils/Rendering/QAVRendererImpl.h"

// Out of line, so the class has one home for its type information.
QAVRendererImpl::~QAVRendererImpl() = default;
