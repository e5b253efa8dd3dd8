#!/bin/sh
# Makes the coded-silence files that virtual audio assets fill their gaps with: two silent frames
# per file, for every AC-3, DTS and MPEG-1 layer II layout and bit rate the disc takes (48 kHz).
# Run once; the files are resources of the Tarnel bundle (Tarnel/Resources/Silence).
#   scripts/make-silence.sh [output folder]
set -eu
out=${1:-"$(dirname "$0")/../Tarnel/Resources/Silence"}
mkdir -p "$out"

silence() { # layout, codec, bit rate (kbit/s), format, file
    ffmpeg -y -hide_banner -v error -f lavfi -i "anullsrc=r=48000:cl=$1" -frames:a 2 -c:a "$2" -b:a "${3}k" \
        -f "$4" "$5"
}

# AC-3: the file's layout name, ffmpeg's channel layout, the lowest bit rate the layout takes.
# ffmpeg's AC-3 encoder has no 2/2 layout with LFE: silence_frames.py writes those frames.
ac3() {
    for rate in 64 80 96 112 128 160 192 224 256 320 384 448; do
        [ "$rate" -ge "$3" ] || continue
        silence "$2" ac3 "$rate" ac3 "$out/ac3_${rate}_$1.bin"
    done
}
ac3 1_0 mono 64
ac3 2_0 stereo 96
ac3 3_0 3.0 128
ac3 3_0_lfe 3.1 128
ac3 2_1 "3.0(back)" 128
ac3 2_1_lfe "FL+FR+LFE+BC" 128
ac3 3_1 4.0 192
ac3 3_1_lfe 4.1 192
ac3 2_2 "quad(side)" 192
ac3 3_2 "5.0(side)" 224
ac3 3_2_lfe "5.1(side)" 224
here=$(dirname "$0")
for rate in 192 224 256 320 384 448; do
    python3 "$here/silence_frames.py" ac3 "$rate" 2_2_lfe "$out/ac3_${rate}_2_2_lfe.bin"
done

# DTS at the two disc rates, 1006- and 2013-byte frames; ffmpeg's DTS encoder makes neither size
# nor most of the layouts, so every layout comes from silence_frames.py.
for rate in 754 1509; do
    for layout in 1_0 1_0_lfe 2_0 2_0_lfe 3_0 3_0_lfe 2_1 2_1_lfe 2_2 2_2_lfe 3_2 3_2_lfe; do
        python3 "$here/silence_frames.py" dts "$rate" "$layout" "$out/dts_${rate}_$layout.bin"
    done
done

# MPEG-1 layer II.
for rate in 64 80 96 112 128 160 192; do
    silence mono mp2 "$rate" mp2 "$out/mono_${rate}k.m1a"
done
for rate in 64 96 112 128 160 192 224 256 320 384; do
    silence stereo mp2 "$rate" mp2 "$out/stereo_${rate}k.m1a"
    # ffmpeg codes no joint stereo. A frame that allocates no bits to any subband is silent in
    # every mode: the stereo frame's header marked joint stereo (mode bits 01, bound 4), no CRC,
    # and zeros after it.
    python3 - "$out/stereo_${rate}k.m1a" "$out/joint_stereo_${rate}k.m1a" <<'PY'
import sys
data = bytearray(open(sys.argv[1], 'rb').read())
size = 144 * int(sys.argv[1].rsplit('_', 1)[1][:-5]) * 1000 // 48000
for at in range(0, len(data), size):
    assert data[at] == 0xFF and (data[at + 1] & 0xF1) == 0xF1
    data[at + 3] = (data[at + 3] & 0x0F) | 0x40
    data[at + 4:at + size] = bytes(size - 4)
open(sys.argv[2], 'wb').write(data)
PY
done
