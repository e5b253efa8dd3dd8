// Resources of the files the system makes, kept in a side file "<name>.rsrc" beside the file: a type,
// a creator, and unnamed resources of a four-character type and id 128. The side file records the
// identity of its file (device and inode): a deleted and recreated file has no resources.
// Writes go through a temporary file and a rename, so that a reader finds the old side file or the new
// one whole. By default the new one is on the disk before the rename; a writer whose record only marks
// work in progress (which a record lost to a crash of the system leaves untrusted) passes
// WriteSync::None. The side file is rewritten whole each time: the next durable write of a file's
// resources makes every earlier one durable too. Callers hold QAVVimoLockGlobalMutex around steps that
// read and then write.
#pragma once

#include "Runtime/FileAccess.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

enum : int16_t {
    kResFileNotOpen = -193, // the file has no resources (or does not exist)
    kResNotFound = -192,
    kResWriteFailed = -194,
};

QString QAVVimoResourceSidePath(const QString& path);
// The first resource of the type, or a status.
int16_t QAVVimoGet1Resource(const QString& path, uint32_t type, QByteArray* data);
// Adds (or replaces) the resource of that type with id 128; the side file is made when needed, with
// the given creator and file type.
int16_t QAVVimoAddResource(const QString& path, uint32_t type, const QByteArray& data, uint32_t creator,
                           uint32_t fileType, Platform::WriteSync sync = Platform::WriteSync::File);
// Adds (or replaces) several resources in one write of the side file, so that they change together.
int16_t QAVVimoAddResources(const QString& path, const std::vector<std::pair<uint32_t, QByteArray>>& resources,
                            uint32_t creator, uint32_t fileType, Platform::WriteSync sync = Platform::WriteSync::File);
// The same, and the resources of the types removed go in that write too.
int16_t QAVVimoUpdateResources(const QString& path, const std::vector<std::pair<uint32_t, QByteArray>>& resources,
                               const std::vector<uint32_t>& removed, uint32_t creator, uint32_t fileType,
                               Platform::WriteSync sync = Platform::WriteSync::File);
// Removes the first resource of the type; kResNotFound when there is none.
int16_t QAVVimoRemoveResource(const QString& path, uint32_t type, Platform::WriteSync sync = Platform::WriteSync::File);
// Type and creator recorded for the file, when it has a side file.
bool QAVVimoGetFileTypeAndCreator(const QString& path, uint32_t* fileType, uint32_t* creator);
// Records the type and creator of a file (makes its side file).
int16_t QAVVimoSetFileTypeAndCreator(const QString& path, uint32_t fileType, uint32_t creator,
                                     Platform::WriteSync sync = Platform::WriteSync::File);
