// Transition previews over recording services: which object each picture comes from, the
// fallbacks, the solid-colour media, the last slide's background and the render size of cached
// thumbnails. The rendering layer's real services are not part of this.
#include "CoreUtils/ImageUtils/QAVImageRep.h"
#include "CoreUtils/VEZIUserPreferences.h"
#include "DataObjects/Menus/DVDTransitionPreview.h"
#include "MenuTestSupport.h"

#include <QImage>

namespace {
using ImagePtr = DVDTransitionPreviewServices::ImagePtr;

// Answers a picture of the asked size for everything and notes what was asked.
class RecordingServices : public DVDTransitionPreviewServices {
public:
    RecordingServices() { setShared(this); }
    ~RecordingServices() override { setShared(nullptr); }

    ImagePtr picture(QSizeF size) const { return std::make_shared<Platform::Image>(size); }
    ImagePtr diskObjectThumbnailWithOffset(DVDProject&, DVDOID object, uint8_t, QSizeF size, bool, bool,
                                           uint64_t offset, bool) override
    {
        calls << QStringLiteral("offset thumbnail %1 at %2").arg(object).arg(offset);
        return picture(size);
    }
    ImagePtr diskObjectThumbnail(DVDProject&, DVDOID object, uint8_t, QSizeF size, bool, bool, bool) override
    {
        calls << QStringLiteral("thumbnail %1").arg(object);
        return picture(size);
    }
    Tarnelobject* diskObjectPrimitive(DVDProject& project, DVDOID object, uint64_t*, uint8_t, int32_t) override
    {
        calls << QStringLiteral("primitive %1").arg(object);
        return dynamic_cast<Tarnelobject*>(project.getObjectPtr(object));
    }
    ImagePtr fallbackPicture(const QString& name, QSizeF size) override
    {
        calls << name;
        return picture(size);
    }
    uint64_t transitionChecksum(DVDProject&, DVDOID, uint8_t) override { return 77; }
    ImagePtr cachedThumbnail(DVDOID, uint64_t, uint64_t checksum, QSizeF size,
                             const std::function<ImagePtr()>& create) override
    {
        calls << QStringLiteral("cache %1x%2 checksum %3").arg(size.width()).arg(size.height()).arg(checksum);
        ImagePtr made = create();
        if (made)
            calls << QStringLiteral("created %1x%2").arg(made->size().width()).arg(made->size().height());
        return made;
    }
    ImagePtr renderTransitionStill(DVDProject&, DVDOID, uint64_t, uint8_t, uint64_t time) override
    {
        calls << QStringLiteral("render at %1").arg(time);
        return rendered;
    }
    ImagePtr videoAssetThumbnail(DVDAsset&, uint64_t offset, int32_t field, QSizeF size, bool) override
    {
        calls << QStringLiteral("video frame at %1 field %2").arg(offset).arg(field);
        return picture(size);
    }
    ImagePtr pictureAssetScaleImage(DVDProject&, DVDOID asset, QSizeF size, const QColor& background, bool, bool,
                                    const DVDResolutionSpec*) override
    {
        calls << QStringLiteral("scaled %1 over %2").arg(asset).arg(background.name());
        return picture(size);
    }

    QStringList calls;
    ImagePtr rendered;
};

// The first pixel's four bytes (opaque blue reads FF 00 00 FF in either byte order).
QByteArray firstPixel(Platform::Image& image)
{
    const auto rep = QAVImageRepExtensions::qavImageRep(image);
    return rep && rep->bitmapData() ? QByteArray(reinterpret_cast<const char*>(rep->bitmapData()), 4) : QByteArray();
}
} // namespace

TEST(DVDTransitionPreview, MenuAndButtonPicturesAndObjects)
{
    TransitionFixture f;
    RecordingServices services;
    const QSizeF size(90, 60);
    f.menuTransition->setMode(DVDTransition::kModeStill);
    f.menu->loopPoint = 123;

    // The menu's own transition starts at the menu's loop point; without a valid timeout its end
    // is the fallback and it has no end object.
    f.menuTransition->getStartImage(size, false, false, false);
    f.menuTransition->getEndImage(size, false, false, false);
    EXPECT_EQ(services.calls, (QStringList{QStringLiteral("offset thumbnail %1 at 123").arg(f.menu->getID()),
                                           "DefaultEndTransition"}));
    EXPECT_EQ(f.menuTransition->getStartObjectPrimitiveWithOffset(nullptr), f.menu.get());
    EXPECT_EQ(f.menuTransition->getEndObjectPrimitiveWithOffset(nullptr), nullptr);

    // A button without a target: fallback, no end object. With one: the target at offset 0.
    services.calls.clear();
    f.buttonTransition->getEndImage(size, false, false, false);
    EXPECT_EQ(services.calls, QStringList{"DefaultEndTransition"});
    EXPECT_EQ(f.buttonTransition->getEndObjectPrimitiveWithOffset(nullptr), nullptr);
    f.button->target = f.track->getID();
    services.calls.clear();
    f.buttonTransition->getEndImage(size, false, false, false);
    EXPECT_EQ(services.calls, QStringList{QStringLiteral("offset thumbnail %1 at 0").arg(f.track->getID())});
    EXPECT_EQ(f.buttonTransition->getEndObjectPrimitiveWithOffset(nullptr), f.track.get());

    // A solid-colour start medium: the colour through the picture scaler (no asset), while the
    // object the renderer starts from is still the menu.
    DVDTransitionMedia* start = f.menuTransition->getStartMedia();
    start->setAssetID(DVDTransition::kSolidColorMedia);
    start->setColorRef(0xE6E600);
    services.calls.clear();
    f.menuTransition->getStartImage(size, false, false, false);
    EXPECT_EQ(services.calls, QStringList{"scaled 0 over #e6e600"});
    EXPECT_EQ(f.menuTransition->getStartObjectPrimitiveWithOffset(nullptr), f.menu.get());

    // A movie as end medium: its frame at the medium's offset, and the movie as end object.
    auto movie = f.asset(DVDAsset::eASSETTYPE_VIDEO, DVDAsset::eASSETFORMAT_VIDEO_MPEG2, 10 * kNTSCSecond);
    DVDTransitionMedia* end = f.menuTransition->getEndMedia();
    end->setAsset(movie.get());
    end->setOffset(4500);
    services.calls.clear();
    f.menuTransition->getEndImage(size, false, false, false);
    EXPECT_EQ(services.calls, QStringList{"video frame at 4500 field 1"});
    uint64_t offset = 0;
    EXPECT_EQ(f.menuTransition->getEndObjectPrimitiveWithOffset(&offset), movie.get());
    EXPECT_EQ(offset, 4500u);
}

TEST(DVDTransitionPreview, SlidePicturesAndTheLastSlide)
{
    TransitionFixture f;
    RecordingServices services;
    ScopedDefaults background{{{"SlideShowBackgroundColor", QVariant()}}};
    VEZIUserPreferences().setSlideShowDefaultBackgroundColor(VEZIColor::fromRGB255(0, 0, 255));
    DVDVideoClip* first = f.stillClip(0, 10 * kNTSCSecond);
    DVDVideoClip* second = f.stillClip(10 * kNTSCSecond, 10 * kNTSCSecond);
    ASSERT_TRUE(first && second);
    const QSizeF size(4, 3);

    DVDSlideTransition* t = TransitionFixture::transitionOf(first);
    t->getStartImage(size, false, false, false);
    t->getEndImage(size, false, false, false);
    EXPECT_EQ(services.calls, (QStringList{QStringLiteral("thumbnail %1").arg(first->getID()),
                                           QStringLiteral("thumbnail %1").arg(second->getID())}));
    EXPECT_EQ(t->getEndObjectPrimitiveWithOffset(nullptr), second);

    // The last slide without an end target: a picture of the slideshow background, no end object.
    DVDSlideTransition* last = TransitionFixture::transitionOf(second);
    services.calls.clear();
    const ImagePtr image = last->getEndImage(size, false, false, false);
    EXPECT_TRUE(services.calls.isEmpty());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), size);
    EXPECT_EQ(firstPixel(*image), QByteArray("\xFF\x00\x00\xFF", 4));
    EXPECT_EQ(last->getEndObjectPrimitiveWithOffset(nullptr), nullptr);
    // The track's own transition has no clip: both ends are fallbacks.
    services.calls.clear();
    f.trackTransition->getStartImage(size, false, false, false);
    f.trackTransition->getEndImage(size, false, false, false);
    EXPECT_EQ(services.calls, (QStringList{"DefaultStartTransition", "DefaultEndTransition"}));
}

TEST(DVDTransitionPreview, ThumbnailsRenderAtTheFullResolution)
{
    TransitionFixture f;
    RecordingServices services;
    f.menuTransition->setMode(DVDTransition::kModeStill);
    // The renderer answers at the size it was asked for by the cache's callback (720x480 here).
    services.rendered = QAVImageRepExtensions::imageWithQAVImageRepByCreatingBitmapDataWithSize(QSizeF(720, 480));
    // Rendered at no less than the resolution, then scaled to the request; a request larger in
    // one dimension renders at that size there.
    struct Case {
        QSizeF requested;
        QString created;
    };
    const Case cases[] = {
        {QSizeF(180, 120), "created 720x480"},
        {QSizeF(720, 480), "created 720x480"},
        {QSizeF(1000, 100), "created 1000x480"},
    };
    for (const Case& c : cases) {
        services.calls.clear();
        const ImagePtr picture = f.menuTransition->getThumbnailWithLanguageIndex(0, 1000, c.requested, true);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->size(), c.requested);
        EXPECT_EQ(services.calls, (QStringList{QStringLiteral("cache %1x%2 checksum 77")
                                                   .arg(c.requested.width())
                                                   .arg(c.requested.height()),
                                               "render at 1000", c.created}));
        // Exactly the rendered size comes back unchanged.
        EXPECT_EQ(picture == services.rendered, c.requested == QSizeF(720, 480));
    }
    // No picture from the renderer: none.
    services.rendered = nullptr;
    EXPECT_EQ(f.menuTransition->getThumbnailWithLanguageIndex(0, 0, QSizeF(10, 10), false), nullptr);
    // The installed stand-in renders nothing either.
    DVDTransitionPreviewServices::setShared(nullptr);
    EXPECT_EQ(f.menuTransition->getThumbnailWithLanguageIndex(0, 0, QSizeF(10, 10), true), nullptr);
    DVDTransitionPreviewServices::setShared(&services);
}

namespace {
// The four bytes of the pixel at (x, y); their sum orders two opaque pixels by brightness whatever
// the byte order.
int brightnessAt(Platform::Image& image, int x, int y)
{
    const auto rep = QAVImageRepExtensions::qavImageRep(image);
    if (!rep || !rep->bitmapData())
        return -1;
    const uint8_t* p = rep->bitmapData() + size_t(y) * rep->bytesPerRow() + size_t(x) * 4;
    return p[0] + p[1] + p[2] + p[3];
}
} // namespace

TEST(DVDTransitionPreview, UnsetEndsShowTheDefaultPictures)
{
    // No services installed: the stand-in reads the framework's two fallback pictures.
    TransitionFixture f;
    const QSizeF size(96, 72);
    const ImagePtr start = f.trackTransition->getStartImage(size, false, false, false);
    const ImagePtr end = f.trackTransition->getEndImage(size, false, false, false);
    ASSERT_TRUE(start && end);
    EXPECT_EQ(start->size(), size);
    EXPECT_EQ(end->size(), size);
    // The start picture is lit on the left (where the transition comes from), the end picture on
    // the right; the dark frame around both is the same.
    const int left = 24, right = 72, middle = 36;
    EXPECT_GT(brightnessAt(*start, left, middle), brightnessAt(*start, right, middle));
    EXPECT_GT(brightnessAt(*end, right, middle), brightnessAt(*end, left, middle));
    EXPECT_EQ(brightnessAt(*start, left, middle), brightnessAt(*end, right, middle));
    EXPECT_EQ(brightnessAt(*start, 1, 1), brightnessAt(*end, 1, 1));

    // A button without a target and a menu without a valid timeout end on the default end picture.
    f.menuTransition->setMode(DVDTransition::kModeStill);
    for (DVDTransition* t : {static_cast<DVDTransition*>(f.buttonTransition), static_cast<DVDTransition*>(f.menuTransition)}) {
        const ImagePtr picture = t->getEndImage(size, false, false, false);
        ASSERT_TRUE(picture);
        EXPECT_EQ(brightnessAt(*picture, right, middle), brightnessAt(*end, right, middle));
        EXPECT_EQ(brightnessAt(*picture, left, middle), brightnessAt(*end, left, middle));
    }
    // An empty size asks for no picture.
    EXPECT_EQ(f.trackTransition->getStartImage(QSizeF(0, 0), false, false, false), nullptr);
}
