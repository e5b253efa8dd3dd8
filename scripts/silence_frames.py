#!/usr/bin/env python3
"""Writes coded-silence frames that ffmpeg's encoders cannot make: every DTS core layout the disc
takes at 754.5 and 1509.75 kbit/s, and AC-3 2/2 with LFE. Each frame codes no sample bits at all,
so a decoder outputs exact zeros.

  silence_frames.py dts  <rate: 754|1509> <layout> <file> [frames]
  silence_frames.py ac3  <rate kbit/s> 2_2_lfe <file> [frames]
"""
import sys


class Bits:
    def __init__(self):
        self.bits = []

    def put(self, value, count):
        for i in range(count - 1, -1, -1):
            self.bits.append((value >> i) & 1)

    def bytes(self, size):
        assert len(self.bits) <= size * 8, "frame content longer than the frame"
        out = bytearray(size)
        for i, b in enumerate(self.bits):
            if b:
                out[i // 8] |= 0x80 >> (i % 8)
        return out


# --------------------------------------------------------------------------------------- DTS core

# Layout name -> (AMODE, primary channels, LFE).
DTS_LAYOUTS = {
    "1_0": (0, 1, False), "1_0_lfe": (0, 1, True),
    "2_0": (2, 2, False), "2_0_lfe": (2, 2, True),
    "3_0": (5, 3, False), "3_0_lfe": (5, 3, True),
    "2_1": (6, 3, False), "2_1_lfe": (6, 3, True),
    "2_2": (8, 4, False), "2_2_lfe": (8, 4, True),
    "3_2": (9, 5, False), "3_2_lfe": (9, 5, True),
}
# Frame size in bytes and RATE index: 754.5 kbit/s is coded as 768, 1509.75 as 1536.
DTS_RATES = {"754": (1006, 15), "1509": (2013, 24)}


def dts_frame(rate, layout):
    size, rate_code = DTS_RATES[rate]
    amode, channels, lfe = DTS_LAYOUTS[layout]
    lff = 2 if lfe else 0  # LFE interpolated by 64
    b = Bits()
    # Frame header.
    b.put(0x7FFE8001, 32)
    b.put(1, 1)          # normal frame
    b.put(31, 5)         # no deficit samples
    b.put(0, 1)          # no CRC
    b.put(15, 7)         # 16 blocks of 32 samples
    b.put(size - 1, 14)
    b.put(amode, 6)
    b.put(13, 4)         # 48 kHz
    b.put(rate_code, 5)
    b.put(0, 1)          # reserved
    b.put(0, 1)          # no dynamic range
    b.put(0, 1)          # no time stamp
    b.put(0, 1)          # no auxiliary data
    b.put(0, 1)          # not HDCD
    b.put(0, 3)          # extension kind
    b.put(0, 1)          # no extension
    b.put(0, 1)          # DSYNC at the end of each subframe only
    b.put(lff, 2)
    b.put(1, 1)          # predictor history
    b.put(0, 1)          # non-perfect reconstruction filter
    b.put(7, 4)          # encoder version
    b.put(0, 2)          # copy history
    b.put(0, 3)          # 16-bit source
    b.put(0, 1)          # front channels not sum/difference
    b.put(0, 1)          # surround channels not sum/difference
    b.put(0, 4)          # dialogue normalisation
    # Coding header: one subframe; two subbands per channel, none vector-quantised.
    b.put(0, 4)
    b.put(channels - 1, 3)
    for _ in range(channels):
        b.put(0, 5)      # 2 active subbands
    for _ in range(channels):
        b.put(1, 5)      # high-frequency VQ from subband 2: none
    for _ in range(channels):
        b.put(0, 3)      # no joint intensity
    for _ in range(channels):
        b.put(0, 2)      # transient mode code book
    for _ in range(channels):
        b.put(0, 3)      # scale factor code book
    for _ in range(channels):
        b.put(6, 3)      # bit allocation indexes as plain 5-bit values
    for width, unused in ((1, 1), (2, 3), (2, 3), (2, 3), (2, 3), (3, 7), (3, 7), (3, 7), (3, 7), (3, 7)):
        for _ in range(channels):
            b.put(unused, width)  # code book not used: no scale adjustment follows
    # Subframe: two subsubframes of 8 samples per subband.
    b.put(1, 2)
    b.put(0, 3)
    for _ in range(channels):
        b.put(0, 2)      # no prediction in either subband
    for _ in range(channels):
        b.put(0, 5)      # no bits for subband 0
        b.put(0, 5)      # nor subband 1
    if lfe:
        for _ in range(2 * lff * 2):
            b.put(0, 8)  # LFE samples
        b.put(0, 8)      # LFE scale factor
    b.put(0xFFFF, 16)    # DSYNC
    return b.bytes(size)


# --------------------------------------------------------------------------------------- AC-3

AC3_RATES = [32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 448, 512, 576, 640]


def crc16(data, crc=0):
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x8005) & 0xFFFF if crc & 0x8000 else (crc << 1) & 0xFFFF
    return crc


def ac3_frame(rate):
    size = rate * 4  # bytes at 48 kHz
    b = Bits()
    b.put(0x0B77, 16)
    b.put(0, 16)                           # crc1, set below
    b.put(0, 2)                            # 48 kHz
    b.put(AC3_RATES.index(rate) * 2, 6)
    # Bit stream information: 2/2 with LFE.
    b.put(8, 5)
    b.put(0, 3)                            # main audio service
    b.put(6, 3)                            # 2/2
    b.put(0, 2)                            # surround mix level
    b.put(1, 1)                            # LFE on
    b.put(31, 5)                           # dialogue level -31 dB
    b.put(0, 1)                            # no compression word
    b.put(0, 1)                            # no language code
    b.put(0, 1)                            # no production information
    b.put(0, 1)                            # not copyrighted
    b.put(1, 1)                            # original
    b.put(0, 1)
    b.put(0, 1)
    b.put(0, 1)                            # no additional information
    channels = 4
    for block in range(6):
        first = block == 0
        for _ in range(channels):
            b.put(0, 1)                    # long transform
        for _ in range(channels):
            b.put(0, 1)                    # no dither: zero mantissas stay zero
        b.put(0, 1)                        # no dynamic range word
        b.put(1 if first else 0, 1)        # coupling strategy
        if first:
            b.put(0, 1)                    # coupling off
        for _ in range(channels):
            b.put(1 if first else 0, 2)    # D15 exponents, then reuse
        b.put(1 if first else 0, 1)        # LFE exponents likewise
        if first:
            for _ in range(channels):
                b.put(0, 6)                # bandwidth: 73 coefficients
            for _ in range(channels):
                b.put(15, 4)               # flat exponents: 24 groups of no change
                for _ in range(24):
                    b.put(62, 7)
                b.put(0, 2)                # gain range
            b.put(15, 4)                   # LFE: 7 coefficients
            b.put(62, 7)
            b.put(62, 7)
        b.put(1 if first else 0, 1)        # bit allocation parameters
        if first:
            b.put(2, 2); b.put(1, 2); b.put(1, 2); b.put(2, 2); b.put(7, 3)
        b.put(1 if first else 0, 1)        # SNR offsets
        if first:
            b.put(0, 6)                    # coarse 0 and every fine 0: no mantissa bits anywhere
            for _ in range(channels + 1):  # the channels, then LFE
                b.put(0, 4)
                b.put(4, 3)
        b.put(0, 1)                        # no delta bit allocation
        b.put(0, 1)                        # no skip field
    frame = b.bytes(size)                  # auxiliary bits, auxdatae and crcrsv stay zero
    # crc2 makes the CRC of everything after the sync word zero, crc1 that of the first 5/8.
    words = size // 2
    five_eighths = ((words >> 1) + (words >> 3)) * 2
    frame[-2:] = crc16(frame[five_eighths:-2]).to_bytes(2, "big")
    target = crc16(frame[2:five_eighths])
    basis = [crc16((1 << i).to_bytes(2, "big") + bytes(five_eighths - 4)) for i in range(16)]
    for value in range(1 << 16):
        acc = 0
        for i in range(16):
            if value >> i & 1:
                acc ^= basis[i]
        if acc == target:
            frame[2:4] = value.to_bytes(2, "big")
            break
    assert crc16(frame[2:five_eighths]) == 0 and crc16(frame[2:]) == 0
    return frame


def main(argv):
    kind, rate, layout, path = argv[1:5]
    frames = int(argv[5]) if len(argv) > 5 else 2
    if kind == "dts":
        frame = dts_frame(rate, layout)
    elif kind == "ac3" and layout == "2_2_lfe":
        frame = ac3_frame(int(rate))
    else:
        raise SystemExit("unknown kind or layout")
    with open(path, "wb") as out:
        out.write(bytes(frame) * frames)


if __name__ == "__main__":
    main(sys.argv)
