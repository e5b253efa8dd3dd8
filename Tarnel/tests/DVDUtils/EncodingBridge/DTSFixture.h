// A DTS stream that a disc takes, written by hand: ffmpeg's encoder writes frames of other sizes.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>

namespace EncodingFixtures {

// `count` core frames of 1006 bytes (stereo, 48 kHz, 16 bits, 512 samples: the 754.5 kbit/s a disc
// takes). The bytes behind each header are a pattern in which no sync word occurs, so readers find
// every frame, though a decoder finds no sound in them.
inline bool writeDTSCoreFrames(const QString& path, int count)
{
    struct BitWriter {
        QByteArray bytes;
        int bit = 0;
        void put(uint32_t value, int bits)
        {
            for (int i = bits - 1; i >= 0; --i) {
                if (bit == 0)
                    bytes.append('\0');
                if ((value >> i) & 1)
                    bytes.back() = char(uint8_t(bytes.back()) | (0x80 >> bit));
                bit = (bit + 1) % 8;
            }
        }
    };
    constexpr int kFrameSize = 1006;
    QByteArray file;
    for (int f = 0; f < count; ++f) {
        BitWriter w;
        w.put(0x7FFE8001, 32);
        w.put(1, 1);               // normal frame
        w.put(31, 5);              // no deficit samples
        w.put(0, 1);               // no CRC
        w.put(15, 7);              // 16 blocks of 32 samples
        w.put(kFrameSize - 1, 14); // frame size - 1
        w.put(2, 6);               // stereo
        w.put(13, 4);              // 48 kHz
        w.put(15, 5);              // bit rate code
        w.put(0, 5);               // mix, dynamic range, time stamp, aux, HDCD
        w.put(0, 3);               // extension id
        w.put(0, 1);               // no extension
        w.put(0, 1);               // audio sync word insertion
        w.put(0, 2);               // no LFE
        w.put(0, 1);               // predictor history
        w.put(0, 1);               // filter
        w.put(7, 4);               // encoder version
        w.put(0, 2);               // copy history
        w.put(0, 3);               // 16 bits per sample
        w.put(0, 6);               // front/surround sum, dialogue normalisation
        QByteArray frame = w.bytes;
        for (qsizetype i = frame.size(); i < kFrameSize; ++i)
            frame.append(char(uint8_t(i * 73 + f * 11 + 17)));
        file += frame;
    }
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(file) == file.size();
}

} // namespace EncodingFixtures
