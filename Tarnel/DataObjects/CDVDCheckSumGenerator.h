// CDVDCheckSumGenerator: the 64-bit content fingerprint that tells whether a cached render (a menu,
// a transition, a track's encoded material, a thumbnail) still matches the project. Every value
// that can change the result is folded in a fixed order; equal content gives equal values on every
// run and machine (no pointers, no hash-table order), and file modification times are folded to
// the nanosecond.
//
//   CDVDCheckSumGenerator generator(project);
//   const uint64_t key = generator.GenerateTrackCheckSum(trackID);
//
// One generator serves one request; it keeps no state between entry points.
#pragma once

#include "DataObjects/DVDObjectID.h"

#include <QByteArray>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class DVDBitset;
class DVDMessageClient;
class DVDResolutionSpec;
class Tarnelobject;
struct VEZIColor;

class CDVDCheckSumGenerator {
public:
    // The state that folding 0x4001 into a zeroed generator gives: where object fingerprints start.
    static constexpr uint64_t kObjectStartValue = 0xFFFFFFFFFFFFBFFEull;
    static constexpr uint64_t kObjectStartCounter = 1;

    explicit CDVDCheckSumGenerator(DVDMessageClient* client = nullptr) : m_client(client) {}
    virtual ~CDVDCheckSumGenerator() = default;

    uint64_t value() const { return m_value; }
    uint64_t counter() const { return m_counter; }

    // ---- Entry points ----
    uint64_t GenerateMenuCheckSum(DVDOID menu, uint8_t languageIndex);
    uint64_t GenerateTransitionCheckSum(DVDOID transition, uint8_t languageIndex);
    uint64_t GenerateTrackCheckSum(DVDOID track);
    // The same value a part at a time, so that a long track's sum can share its thread with other
    // work: Begin folds the track's settings and gives its streams in the order they fold; each
    // stream then folds with GenerateStreamHeadCS and GenerateStreamClipsCS over all its clips (in
    // as many runs as wanted); End folds the cells and gives the value.
    uint64_t BeginTrackCheckSum(DVDOID track, std::vector<DVDOID>& streams);
    uint64_t EndTrackCheckSum(DVDOID track);
    // Zeroes value and counter; the generic and file checksums fold after it.
    void GenerateGenericCS();

    // The adapter's requests: one generator each.
    static uint64_t generateGenericCheckSum(const QVariantList& values);
    static uint64_t generateFilePathCheckSum(const QString& path);

    // ---- Primitive folds ----
    void AddToCheckSum(uint64_t v);
    void AddFloatToCheckSum(float x);
    void GenerateNSPointCS(QPointF point);
    void GenerateNSSizeCS(QSizeF size);
    void GenerateNSRectCS(const QRectF& rect);
    void GenerateNSColorCS(const std::optional<VEZIColor>& color);
    void GenerateColorInfoCS(uint32_t colorWord);
    void GenerateResolutionSpecCS(const DVDResolutionSpec* spec);
    void AddNSDataToCheckSum(const QByteArray& data);
    void GenerateNSDataCS(const QByteArray& data) { AddNSDataToCheckSum(data); }
    void GenerateBitsetCS(const DVDBitset* bitset);
    void AddNSStringToCheckSum(const QString& string);
    void AddNSArrayToCheckSum(const QVariantList& array);
    void AddNSDictionaryToCheckSum(const QVariantMap& dictionary);
    void GenerateNSAttribStringCS(const QVariant& styledText);
    void AddStringToCheckSum(const char* string);
    void AddFileToCheckSum(const QString& path);

    // ---- Composite folds ----
    void GenerateAssetCS(DVDOID asset);
    void GenerateClipCS(DVDOID clip);
    void GenerateStreamCS(DVDOID stream);
    // A stream's clip count (folded; 0 and nothing folded without the stream), and its clips from
    // `from` up to `to`.
    uint32_t GenerateStreamHeadCS(DVDOID stream);
    void GenerateStreamClipsCS(DVDOID stream, uint32_t from, uint32_t to);
    void GenerateSTClipPropCS(DVDOID subtitleProperties);
    void GenerateMarkerCS(DVDOID marker);
    // A menu's or marker's button; its neighbours fold as their indexes among the owner's buttons
    // and its target by where it sits on the disc.
    void GenerateButtonCS(DVDOID button, DVDOID owner);
    void GenerateTrackCS(DVDOID track);
    // The track's settings and stream counts; its streams as they fold. Its cells.
    std::vector<DVDOID> GenerateTrackHeadCS(DVDOID track);
    void GenerateTrackCellsCS(DVDOID track);
    void GenerateTransitionCS(DVDOID transition, uint8_t languageIndex);
    void GenerateRenderedMenuCS(DVDOID menu, uint8_t languageIndex);
    // A button, text object or drop zone as the menu renderer draws it; nothing when it draws nothing.
    void GenerateRenderedMenuObjectCS(DVDOID object, uint8_t languageIndex);

    // The typed-stream bytes a value folds as: a fixed stream version, so equal values give equal
    // bytes from one run and one machine to the next; empty for a null value. A styled text folds
    // as its own archived form (characters and attribute runs).
    static QByteArray archivedData(const QVariant& value);

private:
    void start();
    void addSigned8(char c) { AddToCheckSum(uint64_t(int64_t(static_cast<signed char>(c)))); }
    void addFlag(bool on) { AddToCheckSum(on ? 1 : 0); }
    void addArchived(const QVariant& value);
    Tarnelobject* object(DVDOID oid) const;

    DVDMessageClient* m_client = nullptr;
    uint64_t m_value = 0;
    uint64_t m_counter = 0;
};
