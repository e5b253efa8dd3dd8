// Picture and movie helpers: open a still picture (flat or layered) or a movie, describe it, and
// render it, or the chosen layers, or one frame, into a 32-bit bitmap that the helper owns.
//
// Bitmaps are Format_ARGB32_Premultiplied words (0xAARRGGBB in host order), top row first, rows of
// the reported bytes per row. Layer rectangles are four 32-bit floats (x, y, width, height) per layer
// in picture pixels with y counted from the bottom edge. Movie times are 27 MHz units from the first
// frame. A handle is used by one thread at a time; different handles may be used on different threads.
#pragma once

#include <QByteArray>
#include <QStringList>
#include <QUrl>
#include <cstdint>

struct QMRProxy;
struct QMRContext;
struct QMRPicture;
struct QMRMovie;
using QMRProxyRef = QMRProxy*;
using QMRContextRef = QMRContext*;
using QMRPictureRef = QMRPicture*;
using QMRMovieRef = QMRMovie*;

// ---- Proxy and context ----

QMRProxyRef QMRProxy_Create();
void QMRProxy_Delete(QMRProxyRef proxy);
// Null without a proxy. A context needs its proxy only to be made; the program keeps its one context
// (and the proxy it came from) for the whole run, and contexts made for a while are deleted here.
QMRContextRef QMRContext_Create(QMRProxyRef proxy);
void QMRContext_Delete(QMRContextRef context);

// ---- Pictures ----

// Null when the URL is not a local file or the file is not a picture this helper reads.
QMRPictureRef QMRPicture_Create(QMRContextRef context, const QUrl& url);
// Fills in the size, the layer count (0 for a flat picture), the stored bit depth, colour mode and
// file type. pixelDepth (bits per pixel of the bitmaps asked for), scale (of the bitmaps) and
// premultiplied come in as what the caller wants and go out as what Load gives: 32, 1.0, true.
// Any pointer may be null.
bool QMRPicture_GetParams(QMRPictureRef picture, int32_t* width, int32_t* height, int32_t* pixelDepth, float* scale,
                          bool* premultiplied, int32_t* layerCount, int32_t* bitDepth, uint16_t* colorMode,
                          uint32_t* fileType);
// One byte per layer, 1 for a visible layer. False for a flat picture.
bool QMRPicture_GetLayerSet(QMRPictureRef picture, QByteArray* layerSet);
bool QMRPicture_GetLayerNames(QMRPictureRef picture, QStringList* names);
bool QMRPicture_GetLayerRects(QMRPictureRef picture, QByteArray* rects);
// Makes a zeroed width × height bitmap (pixelDepth must be 32); rowAlignment is the byte multiple of
// the rows (0: 16), highQuality asks for smooth scaling. A loaded picture is unloaded first.
bool QMRPicture_Load(QMRPictureRef picture, int32_t width, int32_t height, int32_t pixelDepth, int32_t rowAlignment,
                     int32_t highQuality, void** bitmap, uint32_t* bytesPerRow);
// Renders the whole picture (the file's merged image for a layered one) into the loaded bitmap,
// scaled to its size.
bool QMRPicture_GetImage(QMRPictureRef picture);
// Renders the layers whose byte is 1 (missing bytes count as 0) into the loaded bitmap.
bool QMRPicture_GetImageLayers(QMRPictureRef picture, const QByteArray& layerSet);
// Frees the bitmap. False when none was loaded.
bool QMRPicture_Unload(QMRPictureRef picture);
void QMRPicture_Delete(QMRPictureRef picture);
// Reads the file again (it may have changed on disk); the description follows the new file, a
// loaded bitmap keeps its size and gets the new pixels on the next GetImage. False when the file
// can no longer be read; the picture then keeps its previous state.
bool QMRPicture_RefreshFile(QMRPictureRef picture);

// ---- Movies ----

QMRMovieRef QMRMovie_Create(QMRContextRef context, const QUrl& url);
// Size of the frames; pixelDepth and scale as for pictures; duration and frame duration in 27 MHz units.
bool QMRMovie_GetParams(QMRMovieRef movie, int32_t* width, int32_t* height, int32_t* pixelDepth, float* scale,
                        uint64_t* duration, uint64_t* frameDuration);
// Makes a zeroed bitmap for frames; with singleField the frames are drawn from their first field.
// fieldOrder (may be null) answers 0 progressive, 1 top field first, 2 bottom field first, 3 unknown.
bool QMRMovie_Load(QMRMovieRef movie, int32_t width, int32_t height, int32_t pixelDepth, int32_t highQuality,
                   bool singleField, void** bitmap, uint32_t* bytesPerRow, int32_t* fieldOrder);
// Draws the frame shown at time into the loaded bitmap.
bool QMRMovie_GetImage(QMRMovieRef movie, uint64_t time);
bool QMRMovie_Unload(QMRMovieRef movie);
void QMRMovie_Delete(QMRMovieRef movie);
bool QMRMovie_RefreshFile(QMRMovieRef movie);
