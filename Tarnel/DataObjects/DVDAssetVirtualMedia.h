// An asset (a video or an audio asset; other kinds log the assertion and answer none) as a virtual
// asset of its own: the GOPs from the one at time 0 (or the offset) to the one at its end (or at
// offset + duration, at most its end); the audio units at 0 and at its end, inclusive. None when a
// lookup or the append fails.
#pragma once

#include <cstdint>
#include <memory>

class DVDAsset;
class DVDVirtualAudioAsset;
class DVDVirtualVideoAsset;

std::shared_ptr<DVDVirtualVideoAsset> DVDCreateVirtualVideoAssetWithVimoVideo(DVDAsset& asset, bool includeVimoVideo);
std::shared_ptr<DVDVirtualVideoAsset> DVDCreateVirtualVideoAssetWithOffset(DVDAsset& asset, uint64_t offset,
                                                                           uint64_t duration, bool includeVimoVideo);
std::shared_ptr<DVDVirtualAudioAsset> DVDCreateVirtualAudioAsset(DVDAsset& asset);
