// Broken invariants of the multiplexer and its VOB writer: the failed condition goes to the
// assertion log under the source's own name, then the work ends with MUXER_INTERNAL_ERROR (or the
// code given), which the mux session thread turns into its failed status.
#pragma once

#include "CoreUtils/ToolSupport/CStdException.h"
#include "DataObjects/DVDModelAssert.h"
#include "Muxer/MuxerDefs.h"

#define MuxerAssertOrThrowCode(cond, sourceName, code)                                                       \
    do {                                                                                                     \
        if (!(cond)) {                                                                                       \
            DVDModelAssertText(#cond, sourceName);                                                           \
            throw CStdException(code);                                                                       \
        }                                                                                                    \
    } while (0)

#define MuxerAssertOrThrow(cond, sourceName) MuxerAssertOrThrowCode(cond, sourceName, MUXER_INTERNAL_ERROR)
