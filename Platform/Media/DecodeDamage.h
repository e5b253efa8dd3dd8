// Frames of a movie file that did not decode cleanly. While a watch on a file is held, every video
// reader of that file in this process tells it each frame it decodes and whether the frame is damaged:
// the decoder reported an error in it or hid one (concealment), a packet of it was refused, or it is
// predicted from a damaged frame since the last key frame (its picture carries the damage on).
#pragma once

#include <QString>

#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace Platform {

struct DecodeDamage {
    // Distinct frames decoded, and of them the damaged ones.
    int64_t framesSeen = 0;
    int64_t framesDamaged = 0;
    // Runs of damaged frames in display order: the times (27 MHz units from the first frame) of the
    // first and the last frame of each run.
    std::vector<std::pair<int64_t, int64_t>> spans;
    // The frames the file's container declares for the span decoded (0: not known, or not judged), and
    // the time of the first of them (27 MHz units from the first frame: later than 0 for the part a
    // continued encode decodes).
    int64_t framesExpected = 0;
    int64_t expectedFrom = 0;

    // Frames the container declares that no reader decoded.
    int64_t framesMissing() const { return framesExpected > framesSeen ? framesExpected - framesSeen : 0; }
    bool empty() const { return framesDamaged == 0 && framesMissing() == 0; }
    // Whether more than `percent` per cent of the frames seen are damaged.
    bool exceeds(int percent) const { return framesDamaged * 100 > framesSeen * int64_t(percent); }
};

class DecodeDamageWatch {
public:
    explicit DecodeDamageWatch(const QString& path);
    ~DecodeDamageWatch();
    DecodeDamageWatch(const DecodeDamageWatch&) = delete;
    DecodeDamageWatch& operator=(const DecodeDamageWatch&) = delete;

    // What the readers reported since the watch began, of the frames at `from` or later (27 MHz units
    // from the first frame: a continued encode's readers decode some frames before its first).
    DecodeDamage damage(int64_t from = std::numeric_limits<int64_t>::min()) const;

    // The key a reader of the file reports under (its absolute path).
    static QString keyFor(const QString& path);
    // A reader's frame of the file at `time` (27 MHz units from the first frame); nothing when no watch
    // is held on the file.
    static void frameDecoded(const QString& key, int64_t time, bool damaged);

    struct State;

private:
    std::shared_ptr<State> m_state;
    QString m_key;
};

} // namespace Platform
