#include "M2V/Gop.h"

#include "M2V/Picture.h"
#include "M2V/Sequence.h"
#include "M2V/SourceBuffer.h"
#include "M2V/SourceQueue.h"

#include <algorithm>
#include <cstdlib>

namespace M2V {

Gop::Gop(const Sequence& sequence, const GopPattern& pattern, const SourceQueue& queue)
    : count(pattern.count), spacing(std::max(1, pattern.spacing)), type(pattern.type)
{
    const int c = count, M = spacing;
    const unsigned long base = unsigned(sequence.codedFrames);
    const bool leading = type != kGopClosedIBB;
    const int i0 = leading ? std::min(c, M) - 1 : 0;
    auto I = std::make_shared<Picture>(sequence, base, base + i0, i0, kPictureI, queue.at(i0), nullptr, nullptr);
    pictures.push_back(I);
    displayToCoding[i0] = 0;
    lastReference = I;

    const Picture* forward = type == kGopOpen ? sequence.lastReference.get() : nullptr;
    const Picture* backward = I.get();
    const int L = leading ? 1 : 0;
    for (int p = 1; p < c; ++p) {
        const int j = p - 1;
        if ((L + j) % M != 0) {
            auto B = std::make_shared<Picture>(sequence, base + p, base + j, j, kPictureB, queue.at(j), forward, backward);
            ++bCount;
            if (!forward)
                ++backwardOnlyBCount;
            displayToCoding[j] = p;
            pictures.push_back(std::move(B));
        } else {
            const int q = std::min(c, p + M) - 1;
            auto P = std::make_shared<Picture>(sequence, base + p, base + q, q, kPictureP, queue.at(q), backward, nullptr);
            lastReference = P;
            forward = backward;
            backward = P.get();
            ++pCount;
            displayToCoding[q] = p;
            pictures.push_back(std::move(P));
        }
    }
}

Gop::~Gop() = default;

void Gop::detect_transitions(int& a, FrameStats* saved)
{
    const int c = count;
    auto pictureAt = [&](int d) -> Picture& { return *pictures[size_t(displayToCoding[d])]; };
    int start = 0;
    FrameStats S = *saved;
    if (pictures.front()->codedNumber == 0) {
        start = 1;
        S = pictureAt(0).source->stats;
    }
    const int carried = a;
    for (int d = start; d < c; ++d) {
        Picture& P = pictureAt(d);
        const FrameStats& C = P.source->stats;
        int b = 0, e = 0, u = 0, v = 0;
        for (int k = 0; k < 16; ++k) {
            const long cl = C.region_luma[k], sl = S.region_luma[k];
            const long diff = cl - sl;
            if (std::labs(diff) > sl / 16)
                ++b;
            if (double(std::labs(diff)) < double(cl + sl) * 0.0001 * 0.5)
                ++e;
            u += diff > 0 ? 1 : diff < 0 ? -1 : 0;
            const long dv = long(C.region_variance[k]) - S.region_variance[k];
            v += dv > 0 ? 1 : dv < 0 ? -1 : 0;
        }
        const long ca = C.mean_activity, sa = S.mean_activity;
        if (b * 0.0625 > 0.75 && std::labs(ca - sa) > sa / 2)
            P.sceneChange = true;
        if (e * 0.0625 > 0.75 && double(ca + sa) * 0.0001 * 0.5 > double(std::labs(ca - sa)))
            P.still = true;
        const double t = a != 0 ? 0.5 : 0.75;
        const double h = a != 0 ? 1.0 : 1.1;
        int fade = 0;
        if (u * 0.0625 > t || u * 0.0625 < -t) {
            if (v * 0.0625 > t)
                fade = 1;
            else if (v * 0.0625 < -t)
                fade = -1;
            else if (C.mean_variance > int(S.mean_variance * h))
                fade = 1;
            else if (S.mean_variance > int(h * C.mean_variance))
                fade = -1;
        }
        P.fade = fade;
        a = fade;
        S = C;
    }

    // Smoothing: fades become signed run lengths, short gaps are bridged, fades are not scene changes.
    a = carried;
    auto grow = [](int x) { return x > 0 ? x + 1 : x < 0 ? x - 1 : 0; };
    for (int i = start; i <= c - 2; ++i) {
        Picture& P = pictureAt(i);
        const int f = P.fade;
        const int b = grow(a);
        if (f != 0) {
            if (a * f < 1) {
                a = f;
            } else {
                P.fade = b;
                a = b;
            }
            P.sceneChange = false;
        } else {
            const int next = pictureAt(i + 1).fade;
            if (a * next > 0) {
                P.fade = b;
                a = b;
                if (b != 0)
                    P.sceneChange = false;
            } else if (i + 2 < c && a * pictureAt(i + 2).fade > 0) {
                P.fade = b;
                a = b;
                P.sceneChange = false;
            } else {
                a = 0;
            }
        }
    }
    if (c - 1 >= start) {
        Picture& last = pictureAt(c - 1);
        const int f = last.fade;
        if (f == 0 && a != 0)
            last.fade = grow(a);
        else if (f != 0 && a * f >= 1)
            last.fade = grow(a);
        if (last.fade != 0)
            last.sceneChange = false;
    }
    *saved = S;
    a = pictureAt(c - 1).fade;
}

} // namespace M2V
