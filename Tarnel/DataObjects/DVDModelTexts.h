// Texts of the model's own tables in the Tarnel bundle, and the refusals of model edits: one
// DVDError in the calling thread's error context whose text is the localised entry of a fixed key
// in the table "ErrorMessages". A missing entry stands for its key.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

QString DVDObjectNameText(const char* key); // table "ObjectName"
QString DVDErrorMessageText(const char* key);
// The text is used as a format with the one argument, when there is one.
void DVDRecordModelError(const char* key, const std::optional<QString>& argument = std::nullopt);
// True when `count` items fit under `limit`; else records the refusal of key with the limit as its
// argument and answers false.
bool DVDRoomWithin(uint32_t count, uint32_t limit, const char* key);
