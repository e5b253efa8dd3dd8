// The engine's own modules: picture and mask import ('gvmm' 'imfi'), the decoder's 4:2:2 frames read in
// place ('tamp' 'tamp'), the safe-area outline ('tadv' 'tvsf'), text ('tati' 'tati'), and for patches
// the alpha pass ('gvmm' 'alfa', "byps" drops the mask) and the content gate ('gvmm' 'rcon').
#include "ZephronInternal.h"

#include <QColor>
#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QTextDocument>
#include <QUrl>
#include <QVariant>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr ZCode kStockControlCategory = Z_CODE('c', 't', 'r', 'l');
constexpr ZCode kImag = Z_CODE('i', 'm', 'a', 'g');
constexpr ZCode kImageIn = Z_CODE('i', 'm', 'g', 'i');
constexpr ZCode kImageOut = Z_CODE('i', 'm', 'g', 'o');

const ZImageServicesAPI& images()
{
    return *ZephronImageServices();
}

ZFrame* acquired(ZFrame* frame)
{
    if (frame)
        images().AcquireFrame(frame);
    return frame;
}

// A frame the module owns, released when replaced or when the module goes.
class OwnedFrame {
public:
    OwnedFrame() = default;
    ~OwnedFrame() { reset(nullptr); }
    OwnedFrame(const OwnedFrame&) = delete;
    OwnedFrame& operator=(const OwnedFrame&) = delete;
    void reset(ZFrame* frame)
    {
        if (mFrame)
            images().ReleaseFrame(mFrame);
        mFrame = frame;
    }
    ZFrame* get() const { return mFrame; }

private:
    ZFrame* mFrame = nullptr;
};

// A QImage over a frame's own 32-bit pixels.
QImage imageOver(ZFrame* frame)
{
    ZPixelMap* map = images().WritablePixelMap(frame);
    return QImage(static_cast<uchar*>(const_cast<void*>(map->baseAddress)), map->width, map->height, map->rowBytes,
                  QImage::Format_ARGB32_Premultiplied);
}

class StockModule {
public:
    explicit StockModule(ZModule* module) : mModule(module)
    {
        mParameterAPI = {{kStockControlCategory, Z_CODE('i', 'p', 'r', 'm'), 2, 1}, this, setParameter, copyParameter, copySaved};
    }
    virtual ~StockModule() = default;

    virtual std::vector<ZRecordHeader*> records() { return {&mParameterAPI.header}; }
    virtual std::vector<ZTerminalInfo> terminals() const = 0;
    // The frame on an output, acquired for the caller; null for no picture.
    virtual ZFrame* output(ZCode terminal) = 0;

protected:
    bool flag(const char* key) const
    {
        auto it = mParameters.find(QString::fromLatin1(key));
        return it != mParameters.end() && it->second.toBool();
    }
    ZFrame* input(ZCode terminal) const { return Module_GetInputFrame(mModule, nullptr, terminal); }

    ZModule* mModule;
    std::map<QString, QVariant> mParameters;

private:
    static void setParameter(void* instance, const QString* key, const QVariant* value)
    {
        if (key && value)
            static_cast<StockModule*>(instance)->mParameters[*key] = *value;
    }
    static QVariant* copyParameter(void* instance, const QString* key)
    {
        auto* self = static_cast<StockModule*>(instance);
        auto it = key ? self->mParameters.find(*key) : self->mParameters.end();
        return it == self->mParameters.end() ? nullptr : new QVariant(it->second);
    }
    static QVariant* copySaved(void* instance)
    {
        QVariantMap map;
        for (const auto& [key, value] : static_cast<StockModule*>(instance)->mParameters)
            map.insert(key, value);
        return new QVariant(map);
    }

    ZParameterAPI mParameterAPI {};
};

// ---- Media ------------------------------------------------------------------------------------------

struct Layout {
    float x = 0.0f, y = 0.0f, w = 1.0f, h = 1.0f;
    bool operator==(const Layout&) const = default;
    bool whole() const { return x == 0.0f && y == 0.0f && w == 1.0f && h == 1.0f; }
};

struct Medium {
    std::shared_ptr<OwnedFrame> frame = std::make_shared<OwnedFrame>();
    Layout layout;
    double durations[3] {0.0, 0.0, 0.0};
    int32_t ending = 0;
    double start = 0.0;
    bool useTransparentColor = false;
    uint32_t transparentColor = 0;
    float tolerance = 0.0f;
    bool layerEnabled = true;
    double layerAlpha = 1.0;
    bool nonNativeByteOrder = false; // kept as given: the words are read in host order
};

class MediaModule : public StockModule {
public:
    explicit MediaModule(ZModule* module) : StockModule(module)
    {
        mMediaAPI = {{kStockControlCategory, Z_CODE('m', 'd', 'c', 't'), 3, 0},
                     this,
                     insertFile,
                     insertImage,
                     insertFileWithLayout,
                     removeMedia,
                     totalDuration,
                     setCurrent,
                     getCurrent,
                     cacheMedia,
                     setLayout,
                     setDurations,
                     setEnding,
                     setStart,
                     setUseTransparent,
                     setTransparent,
                     setImageLayout,
                     updateMedia,
                     numOfLayers,
                     enableLayer,
                     setChangeCallback,
                     setResolutionMode,
                     setPlayHints,
                     setBicubic,
                     setEmbeddedProfile,
                     setAspectRatio};
    }

    std::vector<ZRecordHeader*> records() override
    {
        auto list = StockModule::records();
        list.push_back(&mMediaAPI.header);
        return list;
    }
    std::vector<ZTerminalInfo> terminals() const override { return {{kImageOut, kZTerminalOutput, kImag}}; }

    ZFrame* output(ZCode) override
    {
        Medium* medium = current();
        if (!medium || !medium->frame->get() || !medium->layerEnabled)
            return nullptr;
        ZFrame* source = medium->frame->get();
        const ZPixelMap* map = images().FramePixelMap(source);
        if (mImageLayout.whole() || map->pixelFormat != kZPixelARGB32)
            return acquired(source);
        return acquired(composed(source, *map));
    }

private:
    Medium* current()
    {
        if (mMedia.empty())
            return nullptr;
        const size_t index = mCurrent < 0 || static_cast<size_t>(mCurrent) >= mMedia.size() ? 0 : mCurrent;
        return &mMedia[index];
    }
    Medium* at(int32_t index)
    {
        return index >= 0 && static_cast<size_t>(index) < mMedia.size() ? &mMedia[static_cast<size_t>(index)]
                                                                          : nullptr;
    }
    void insert(int32_t index, Medium medium)
    {
        if (index < 0 || static_cast<size_t>(index) >= mMedia.size())
            mMedia.push_back(std::move(medium));
        else
            mMedia.insert(mMedia.begin() + index, std::move(medium));
    }
    void changed(bool flag)
    {
        if (mGlue)
            mGlue(mGlueWord, flag, &mMediaAPI);
    }

    // The picture placed by the image layout on the background colour, at the picture's own size. Made
    // again only when the picture, the layout or the colour changed, so the seed stays put otherwise.
    ZFrame* composed(ZFrame* source, const ZPixelMap& map)
    {
        if (mComposed.get() && mComposedSeed == map.seed && mComposedLayout == mImageLayout &&
            mComposedBackground == mBackground && mComposedSource == source)
            return mComposed.get();
        const ZPixelMap* previous = mComposed.get() ? images().FramePixelMap(mComposed.get()) : nullptr;
        if (!previous || previous->width != map.width || previous->height != map.height)
            mComposed.reset(ZFrame_NewOwned(map.width, map.height, kZPixelARGB32, kZAlphaPremultiplied));
        if (!mComposed.get())
            return nullptr;
        QImage target = imageOver(mComposed.get());
        const QImage picture(static_cast<const uchar*>(map.baseAddress), map.width, map.height, map.rowBytes,
                             QImage::Format_ARGB32_Premultiplied);
        target.fill(qPremultiply(mBackground)); // the colour is 0xAARRGGBB, the words premultiplied
        QPainter painter(&target);
        // The layout's y runs upwards; the picture's rows run downwards.
        const QRectF rect(mImageLayout.x * map.width, (1.0 - mImageLayout.y - mImageLayout.h) * map.height,
                          mImageLayout.w * map.width, mImageLayout.h * map.height);
        painter.drawImage(rect, picture);
        painter.end();
        mComposedSeed = map.seed;
        mComposedLayout = mImageLayout;
        mComposedBackground = mBackground;
        mComposedSource = source;
        return mComposed.get();
    }

    static MediaModule* self(void* instance) { return static_cast<MediaModule*>(instance); }

    static ZFrame* loadPicture(const char* url)
    {
        if (!url)
            return nullptr;
        const QUrl parsed(QString::fromUtf8(url));
        QImage image(parsed.isLocalFile() ? parsed.toLocalFile() : QString::fromUtf8(url));
        if (image.isNull())
            return nullptr;
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        ZFrame* frame = ZFrame_NewOwned(image.width(), image.height(), kZPixelARGB32, kZAlphaPremultiplied);
        if (!frame)
            return nullptr;
        ZPixelMap* map = images().WritablePixelMap(frame);
        for (int row = 0; row < image.height(); ++row)
            std::memcpy(static_cast<char*>(const_cast<void*>(map->baseAddress)) + row * map->rowBytes,
                        image.constScanLine(row), static_cast<size_t>(image.width()) * 4);
        return frame;
    }

    static ZBool insertFile(void* instance, int32_t index, const char* url)
    {
        return insertFileWithLayout(instance, index, url, 0.0f, 0.0f, 1.0f, 1.0f);
    }
    static ZBool insertImage(void* instance, int32_t index, const void* pixels, int32_t rowBytes, int32_t width,
                             int32_t height, float, ZBool nonNative)
    {
        // The caller's pixels, not copied: they must outlive the module.
        ZFrame* frame = ZFrame_NewWithPixels(pixels, rowBytes, width, height, kZPixelARGB32, kZAlphaStraight);
        if (!frame)
            return 0;
        Medium medium;
        medium.frame->reset(frame);
        medium.nonNativeByteOrder = nonNative != 0;
        self(instance)->insert(index, std::move(medium));
        return 1;
    }
    static ZBool insertFileWithLayout(void* instance, int32_t index, const char* url, float x, float y, float w,
                                      float h)
    {
        ZFrame* frame = loadPicture(url);
        if (!frame)
            return 0;
        Medium medium;
        medium.frame->reset(frame);
        medium.layout = {x, y, w, h};
        self(instance)->insert(index, std::move(medium));
        return 1;
    }
    static void removeMedia(void* instance, int32_t index)
    {
        auto* module = self(instance);
        if (module->at(index))
            module->mMedia.erase(module->mMedia.begin() + index);
    }
    static double totalDuration(void* instance)
    {
        double total = 0.0;
        for (const Medium& medium : self(instance)->mMedia)
            total += medium.durations[0] + medium.durations[1] + medium.durations[2];
        return total;
    }
    static void setCurrent(void* instance, int32_t index, ZBool)
    {
        auto* module = self(instance);
        if (module->at(index) && module->mCurrent != index) {
            module->mCurrent = index;
            module->changed(1);
        }
    }
    static int32_t getCurrent(void* instance) { return self(instance)->mCurrent; }
    static void cacheMedia(void*, int32_t) {}
    template <typename Change>
    static ZBool change(void* instance, int32_t index, Change body)
    {
        Medium* medium = self(instance)->at(index);
        if (!medium)
            return 0;
        body(*medium);
        return 1;
    }
    static ZBool setLayout(void* instance, int32_t index, float x, float y, float w, float h)
    {
        return change(instance, index, [&](Medium& m) { m.layout = {x, y, w, h}; });
    }
    static ZBool setDurations(void* instance, int32_t index, double in, double hold, double out)
    {
        return change(instance, index, [&](Medium& m) {
            m.durations[0] = in;
            m.durations[1] = hold;
            m.durations[2] = out;
        });
    }
    static ZBool setEnding(void* instance, int32_t index, int32_t ending)
    {
        return change(instance, index, [&](Medium& m) { m.ending = ending; });
    }
    static ZBool setStart(void* instance, int32_t index, double seconds)
    {
        return change(instance, index, [&](Medium& m) { m.start = seconds; });
    }
    static ZBool setUseTransparent(void* instance, int32_t index, ZBool flag)
    {
        return change(instance, index, [&](Medium& m) { m.useTransparentColor = flag != 0; });
    }
    static ZBool setTransparent(void* instance, int32_t index, uint32_t color, float tolerance)
    {
        return change(instance, index, [&](Medium& m) {
            m.transparentColor = color;
            m.tolerance = tolerance;
        });
    }
    static ZBool setImageLayout(void* instance, float x, float y, float w, float h, uint32_t background, ZBool)
    {
        if (!(w > 0.0f && h > 0.0f))
            return 0;
        self(instance)->mImageLayout = {x, y, w, h};
        self(instance)->mBackground = background;
        return 1;
    }
    static void updateMedia(void* instance, int32_t index)
    {
        auto* module = self(instance);
        if (Medium* medium = module->at(index); medium && medium->frame->get()) {
            ZFrame_Changed(medium->frame->get());
            module->changed(1);
        }
    }
    static int32_t numOfLayers(void* instance, int32_t index) { return self(instance)->at(index) ? 1 : 0; }
    static void enableLayer(void* instance, int32_t media, int32_t layer, ZBool flag, double alpha)
    {
        if (layer == 0)
            change(instance, media, [&](Medium& m) {
                m.layerEnabled = flag != 0;
                m.layerAlpha = alpha;
            });
    }
    static void setChangeCallback(void* instance, ZMediaChangeGlue glue, void* word)
    {
        self(instance)->mGlue = glue;
        self(instance)->mGlueWord = word;
    }
    static void setResolutionMode(void*, ZBool, int32_t, int32_t) {}
    static void setPlayHints(void*, ZBool, int32_t) {}
    static void setBicubic(void*, ZBool) {}
    static void setEmbeddedProfile(void*, ZBool) {}
    static void setAspectRatio(void*, int32_t) {}

    ZMediaControlAPI mMediaAPI {};
    std::vector<Medium> mMedia;
    int32_t mCurrent = 0;
    Layout mImageLayout;
    uint32_t mBackground = 0;
    ZMediaChangeGlue mGlue = nullptr;
    void* mGlueWord = nullptr;
    OwnedFrame mComposed;
    uint32_t mComposedSeed = 0;
    Layout mComposedLayout;
    uint32_t mComposedBackground = 0;
    ZFrame* mComposedSource = nullptr;
};

// ---- YUV import -------------------------------------------------------------------------------------

class YUVImporter : public StockModule {
public:
    explicit YUVImporter(ZModule* module) : StockModule(module)
    {
        mAPI = {{kStockControlCategory, Z_CODE('y', 'u', 'v', 'i'), 1, 1}, this, setBuffer, frameChanged, setLayout};
    }
    std::vector<ZRecordHeader*> records() override
    {
        auto list = StockModule::records();
        list.push_back(&mAPI.header);
        return list;
    }
    std::vector<ZTerminalInfo> terminals() const override { return {{kImageOut, kZTerminalOutput, kImag}}; }
    ZFrame* output(ZCode) override { return acquired(mFrame.get()); }

private:
    static YUVImporter* self(void* instance) { return static_cast<YUVImporter*>(instance); }
    static ZBool setBuffer(void* instance, const void* buffer, int32_t width, int32_t height, int32_t rowBytes,
                           ZBool yuvs)
    {
        auto* module = self(instance);
        if (!buffer) {
            module->mFrame.reset(nullptr); // detached
            return 1;
        }
        const int32_t format = yuvs ? kZPixelYuvs : kZPixel2vuy;
        if (width <= 0 || height <= 0 || rowBytes < width * 2)
            return 0;
        // A new frame each time: a consumer still holding the old one keeps its description.
        module->mFrame.reset(ZFrame_NewWithPixels(buffer, rowBytes, width, height, format, kZAlphaNone));
        return module->mFrame.get() ? 1 : 0;
    }
    static void frameChanged(void* instance)
    {
        if (ZFrame* frame = self(instance)->mFrame.get())
            ZFrame_Changed(frame);
    }
    static void setLayout(void* instance, float x, float y, float w, float h)
    {
        self(instance)->mLayout = {x, y, w, h};
    }

    ZYUVImporterAPI mAPI {};
    OwnedFrame mFrame;
    Layout mLayout;
};

// ---- Safe-area outline, alpha pass and content gate -----------------------------------------------

class SafeArea : public StockModule {
public:
    using StockModule::StockModule;
    std::vector<ZTerminalInfo> terminals() const override
    {
        return {{Z_CODE('i', 'o', 'u', 't'), kZTerminalOutput, kImag}};
    }
    ZFrame* output(ZCode) override
    {
        if (!mFrame.get()) {
            // Transparent, with the action-safe (5 %) and title-safe (10 %) outlines of a 720 × 480 picture.
            mFrame.reset(ZFrame_NewOwned(720, 480, kZPixelARGB32, kZAlphaPremultiplied));
            if (!mFrame.get())
                return nullptr;
            QImage image = imageOver(mFrame.get());
            QPainter painter(&image);
            painter.setPen(QColor(255, 255, 255, 160));
            painter.drawRect(QRect(36, 24, 720 - 72 - 1, 480 - 48 - 1));
            painter.drawRect(QRect(72, 48, 720 - 144 - 1, 480 - 96 - 1));
        }
        return acquired(mFrame.get());
    }

private:
    OwnedFrame mFrame;
};

class PassGate : public StockModule {
public:
    // open: whether the input passes, from the module's parameters.
    PassGate(ZModule* module, bool (*open)(const PassGate&)) : StockModule(module), mOpen(open) {}
    std::vector<ZTerminalInfo> terminals() const override
    {
        return {{kImageIn, kZTerminalInput, kImag}, {kImageOut, kZTerminalOutput, kImag}};
    }
    ZFrame* output(ZCode) override { return mOpen(*this) ? input(kImageIn) : nullptr; }
    bool has(const char* key) const { return flag(key); }
    bool set(const char* key) const { return mParameters.count(QString::fromLatin1(key)) != 0; }

private:
    bool (*mOpen)(const PassGate&);
};

// "byps" true drops the mask.
bool alphaOpen(const PassGate& gate)
{
    return !gate.has("byps");
}

// The picture passes while "ContentVisible" (true unless set) or "son" is true.
bool contentOpen(const PassGate& gate)
{
    return (!gate.set("ContentVisible") || gate.has("ContentVisible")) || gate.has("son");
}

// ---- Text -------------------------------------------------------------------------------------------

class TextModule : public StockModule {
public:
    explicit TextModule(ZModule* module) : StockModule(module)
    {
        mTextAPI = {{kStockControlCategory, Z_CODE('t', 'x', 'c', 't'), 0, 1},
                    this,
                    assignText,
                    copyText,
                    setSelection,
                    setFont,
                    setStyle,
                    setTextColor,
                    setBackground,
                    setSizeFactor,
                    setAlignment,
                    setWrapping};
        mNativeAPI = {{kStockControlCategory, Z_CODE('c', 't', 'x', 'c'), 2, 1}, this, setDocument, setBackground,
                      setShadow,  setStandardSize, setPremultiplied, setTextRectangle};
    }
    std::vector<ZRecordHeader*> records() override
    {
        auto list = StockModule::records();
        list.push_back(&mTextAPI.header);
        list.push_back(&mNativeAPI.header);
        return list;
    }
    std::vector<ZTerminalInfo> terminals() const override { return {{kImageOut, kZTerminalOutput, kImag}}; }
    ZFrame* output(ZCode) override
    {
        if (mDirty || !mFrame.get())
            render();
        return acquired(mFrame.get());
    }

private:
    void render()
    {
        const int width = mSize.width() > 0 ? mSize.width() : 720;
        const int height = mSize.height() > 0 ? mSize.height() : 480;
        const ZPixelMap* map = mFrame.get() ? images().FramePixelMap(mFrame.get()) : nullptr;
        if (!map || map->width != width || map->height != height)
            mFrame.reset(ZFrame_NewOwned(width, height, kZPixelARGB32, kZAlphaPremultiplied));
        if (!mFrame.get())
            return;
        mDirty = false;
        QImage image = imageOver(mFrame.get()); // moves the seed
        image.fill(qPremultiply(mBackground));
        // Glyphs need the GUI application's font database; without one the text stays undrawn.
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            return;
        QPainter painter(&image);
        const QRectF area = mRect.isEmpty() ? QRectF(0, 0, width, height) : mRect;
        if (mDocument) {
            painter.translate(area.topLeft());
            mDocument->drawContents(&painter, QRectF(QPointF(0, 0), area.size()));
            return;
        }
        QFont font(mFontName);
        font.setPointSizeF(24.0 * (mSizeFactor > 0.0f ? mSizeFactor : 1.0f));
        font.setBold(mStyle & 1);
        font.setItalic(mStyle & 2);
        painter.setFont(font);
        painter.setPen(QColor::fromRgba(mTextColor));
        const int horizontal = mAlignment == 1 ? Qt::AlignHCenter : mAlignment == 2 ? Qt::AlignRight : Qt::AlignLeft;
        painter.drawText(area, horizontal | Qt::AlignTop | (mWrapping ? Qt::TextWordWrap : 0), mText);
    }

    static TextModule* self(void* instance) { return static_cast<TextModule*>(instance); }
    template <typename Body>
    static void edit(void* instance, Body body)
    {
        body(*self(instance));
        self(instance)->mDirty = true;
    }
    static ZBool assignText(void* instance, const QString* text)
    {
        if (!text)
            return 0;
        edit(instance, [&](TextModule& m) {
            m.mText = *text;
            m.mDocument.reset();
        });
        return 1;
    }
    static QString* copyText(void* instance)
    {
        auto* module = self(instance);
        return new QString(module->mDocument ? module->mDocument->toPlainText() : module->mText);
    }
    static void setSelection(void*, const ZRange*) {}
    static ZBool setFont(void* instance, const QString* name)
    {
        if (!name || name->isEmpty())
            return 0;
        edit(instance, [&](TextModule& m) { m.mFontName = *name; });
        return 1;
    }
    static void setStyle(void* instance, int32_t style)
    {
        edit(instance, [&](TextModule& m) { m.mStyle = style; });
    }
    static void setTextColor(void* instance, uint32_t color)
    {
        edit(instance, [&](TextModule& m) { m.mTextColor = color; });
    }
    static void setBackground(void* instance, uint32_t color)
    {
        edit(instance, [&](TextModule& m) { m.mBackground = color; });
    }
    static void setSizeFactor(void* instance, float factor)
    {
        edit(instance, [&](TextModule& m) { m.mSizeFactor = factor; });
    }
    static void setAlignment(void* instance, int32_t alignment)
    {
        edit(instance, [&](TextModule& m) { m.mAlignment = alignment; });
    }
    static void setWrapping(void* instance, ZBool flag)
    {
        edit(instance, [&](TextModule& m) { m.mWrapping = flag != 0; });
    }
    static ZBool setDocument(void* instance, const QTextDocument* document)
    {
        if (!document)
            return 0;
        edit(instance, [&](TextModule& m) { m.mDocument.reset(document->clone()); });
        return 1;
    }
    static void setShadow(void*, const QString*) {}
    static void setStandardSize(void* instance, float width, float height)
    {
        edit(instance, [&](TextModule& m) { m.mSize = QSize(qRound(width), qRound(height)); });
    }
    static void setPremultiplied(void*, ZBool) {}
    static void setTextRectangle(void* instance, float x, float y, float w, float h)
    {
        edit(instance, [&](TextModule& m) { m.mRect = QRectF(x, y, w, h); });
    }

    ZTextControlAPI mTextAPI {};
    ZNativeTextControlAPI mNativeAPI {};
    OwnedFrame mFrame;
    bool mDirty = true;
    QString mText;
    std::unique_ptr<QTextDocument> mDocument;
    QString mFontName = QStringLiteral("Sans");
    int32_t mStyle = 0;
    uint32_t mTextColor = 0xFFFFFFFF;
    uint32_t mBackground = 0;
    float mSizeFactor = 1.0f;
    int32_t mAlignment = 0;
    bool mWrapping = true;
    QSize mSize;
    QRectF mRect;
};

// ---- The bundles ------------------------------------------------------------------------------------

StockModule* makeModule(ZCode category, ZCode type, ZModule* module)
{
    if (category == Z_CODE('g', 'v', 'm', 'm')) {
        if (type == Z_CODE('i', 'm', 'f', 'i'))
            return new MediaModule(module);
        if (type == Z_CODE('a', 'l', 'f', 'a'))
            return new PassGate(module, alphaOpen);
        if (type == Z_CODE('r', 'c', 'o', 'n'))
            return new PassGate(module, contentOpen);
    }
    if (category == Z_CODE('t', 'a', 'm', 'p') && type == Z_CODE('t', 'a', 'm', 'p'))
        return new YUVImporter(module);
    if (category == Z_CODE('t', 'a', 'd', 'v') && type == Z_CODE('t', 'v', 's', 'f'))
        return new SafeArea(module);
    if (category == Z_CODE('t', 'a', 't', 'i') && type == Z_CODE('t', 'a', 't', 'i'))
        return new TextModule(module);
    return nullptr;
}

int32_t stockMain(ZModuleCall* call, ZCode category, const ZCode* types, int32_t typeCount)
{
    switch (call->selector) {
    case kZModuleOpen:
        call->host->category = category;
        call->host->typeList = types;
        call->host->typeCount = typeCount;
        return 1;
    case kZInstanceOpen: {
        StockModule* module = makeModule(category, call->host->code, call->module);
        if (!module)
            return 0;
        // The terminal table is read by the host before the call returns.
        static thread_local std::vector<ZTerminalInfo> table;
        table = module->terminals();
        call->host->terminalTable = table.data();
        call->host->terminalCount = static_cast<int32_t>(table.size());
        for (ZRecordHeader* record : module->records())
            call->services->Publish(call, record);
        *call->objectWord = module;
        return 1;
    }
    case kZInstanceClose:
        delete static_cast<StockModule*>(*call->objectWord);
        return 1;
    case kZInstanceOutputFrame: {
        auto* module = static_cast<StockModule*>(*call->objectWord);
        auto* request = static_cast<ZOutputRequest*>(call->host ? call->host->request : nullptr);
        if (module && request)
            request->frame = module->output(request->terminal);
        return 1;
    }
    default:
        return 1;
    }
}

int32_t gvmmMain(ZModuleCall* call)
{
    static const ZCode types[] = {Z_CODE('i', 'm', 'f', 'i'), Z_CODE('a', 'l', 'f', 'a'), Z_CODE('r', 'c', 'o', 'n')};
    return stockMain(call, Z_CODE('g', 'v', 'm', 'm'), types, 3);
}
int32_t tampMain(ZModuleCall* call)
{
    static const ZCode types[] = {Z_CODE('t', 'a', 'm', 'p')};
    return stockMain(call, Z_CODE('t', 'a', 'm', 'p'), types, 1);
}
int32_t tadvMain(ZModuleCall* call)
{
    static const ZCode types[] = {Z_CODE('t', 'v', 's', 'f')};
    return stockMain(call, Z_CODE('t', 'a', 'd', 'v'), types, 1);
}
int32_t tatiMain(ZModuleCall* call)
{
    static const ZCode types[] = {Z_CODE('t', 'a', 't', 'i')};
    return stockMain(call, Z_CODE('t', 'a', 't', 'i'), types, 1);
}

} // namespace

std::vector<ZModuleMainProc> ZephronInternal::stockBundles()
{
    return {gvmmMain, tampMain, tadvMain, tatiMain};
}
