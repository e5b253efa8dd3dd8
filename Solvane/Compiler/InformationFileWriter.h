// Writing an information file (IFO or BUP) of either disc kind: the table writes itself into a
// temporary file beside the target, which is renamed into place only when every byte was written and
// the file closed cleanly. A full disk, a file-size limit or a failed rename leaves no file of that
// name and answers kFileWriteError, never a truncated file that counts as written.
#pragma once

#include <QString>

#include <cstdint>

class CDVDClass;

namespace InformationFile {
// 0, or CDVDClass::kFileWriteError (the temporary file removed).
uint32_t Write(const QString& path, CDVDClass& table);
// The IFO and then its backup, the same bytes twice; the first failure.
uint32_t WriteWithBackup(const QString& ifoPath, const QString& bupPath, CDVDClass& table);
} // namespace InformationFile
