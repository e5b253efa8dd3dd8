// Paths in one canonical form: tilde expanded, symbolic links resolved, repeated slashes, "." and
// ".." removed. Link lookups go through a process-wide stat cache that is never invalidated (a later
// change on disk is not seen), which makes resolving many paths with common prefixes cheap.
//
// The buffer functions work in place on UTF-16 code units: a length passed by address, and a
// capacity where the path can grow.
#pragma once

#include <QString>
#include <cstdint>

struct stat;

bool _NorvIsAbsolutePath(const char16_t* chars, uint32_t length);
bool _NorvStripTrailingPathSlashes(char16_t* chars, uint32_t* length);
bool _NorvTransmutePathSlashes(char16_t* chars, uint32_t* length, char16_t separator);
bool _NorvConvertPathToLongFileSystemName(const QString& path);
bool _NorvFileExistsAtPath(const char16_t* chars, uint32_t length, struct stat* statBuffer);
bool _NorvExpandTildeInPath(char16_t* chars, uint32_t* length, uint32_t capacity);
bool _NorvResolveSymlinksInPath(char16_t* chars, uint32_t* length, uint32_t capacity);
bool _NorvStandardizePath(char16_t* chars, uint32_t* length, uint32_t capacity);
bool _pathHasDotDot(const char16_t* chars, uint32_t length);

// ---- NorvPathUtilities ----

// The first 1,024 code units, tilde expanded, links resolved and standardised.
QString Norv_stringByResolvingSymlinksInPath(const QString& self);
// Same on a copy: the standardisation alone (links resolved only to handle "..").
QString Norv_stringByStandardizingPath(const QString& self);
// -1, 0 or 1: last components without extension ignoring case, then extensions, then whole paths.
int comparePaths(const QString& self, const QString& other);
QString stringByMakingPathPlatformSpecific(const QString& self, const QString& platform);
QString stringByMakingPathPlatformGeneric(const QString& self);
// The text after the last "-" of the path without its extension; null when there is none.
QString platformName(const QString& self);
QString _Norv_pathCacheStatsDescriptionWithMapDump(bool withMapDump);
