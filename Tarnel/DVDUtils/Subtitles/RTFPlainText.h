// The plain text of an RTF document, for subtitle scripts saved as RTF and for RTF pasted or dropped
// into the subtitle text view. Groups nest; control words are dropped except \par, \line and \tab
// (a line break, a line break, a tab) and the escapes \\ \{ \}; \'hh is a byte of the document's code
// page (Windows-1252 unless \ansicpg says otherwise; Latin-1 stands in for it), \uN is a UTF-16 unit
// (negative N counts from 65536) followed by \ucN replacement characters that are skipped. Destination
// groups ({\* ...}, fonttbl, colortbl, stylesheet, info, pict ...) give no text.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace RTFPlainText {
// None for bytes that are not RTF (no "{\rtf" at the start) or whose groups do not balance.
std::optional<QString> fromRTF(const QByteArray& rtf);
} // namespace RTFPlainText
