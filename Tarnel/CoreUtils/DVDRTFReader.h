// A small reader of RTF text: the text with its fonts (family, size, bold, italic, underline),
// foreground and background colours and paragraph alignment, which is what styles and themes keep
// in RTF. Pictures, fields' instructions, tables' structure, style sheets and document information
// are skipped; their visible text (a field's result, a cell's text) is kept.
#pragma once

#include "DataObjects/DVDStyledTextProperty.h"

#include <QByteArray>
#include <optional>

// None when the data is not RTF (it must begin with "{\rtf") or nests groups deeper than 256.
std::optional<DVDStyledText> DVDStyledTextFromRTF(const QByteArray& data, QString* error = nullptr);
