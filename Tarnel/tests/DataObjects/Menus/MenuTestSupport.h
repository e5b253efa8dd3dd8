// Stand-ins for the owners that menus' small objects live in before the menu, button and marker
// classes exist: a menu (class 36), a button (7) and a button-highlight marker (12) that take on the
// roles the transitions and the button-parent protocol ask for, plus the user defaults the
// transitions read, put back after each test.
#pragma once

#include "../Tracks/StreamTestSupport.h"
#include "DataObjects/Menus/DVDButtonParent.h"
#include "DataObjects/Menus/DVDMenuTransition.h"
#include "DataObjects/Menus/DVDTransitionOwnerRoles.h"
#include "Runtime/UserDefaults.h"

#include <QVariantMap>
#include <algorithm>
#include <string>

// Sets user defaults for one test and restores what was there.
class ScopedDefaults {
public:
    explicit ScopedDefaults(const QVariantMap& values)
    {
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            set(it.key(), it.value());
    }
    void set(const QString& key, const QVariant& value)
    {
        if (!m_old.contains(key))
            m_old.insert(key, Platform::UserDefaults::standard().objectForKey(key));
        if (value.isValid())
            Platform::UserDefaults::standard().setObject(value, key);
        else
            Platform::UserDefaults::standard().removeObjectForKey(key);
    }
    ~ScopedDefaults()
    {
        for (auto it = m_old.cbegin(); it != m_old.cend(); ++it)
            if (it.value().isValid())
                Platform::UserDefaults::standard().setObject(it.value(), it.key());
            else
                Platform::UserDefaults::standard().removeObjectForKey(it.key());
    }

private:
    QVariantMap m_old;
};

class StandInMenu : public Tarnelobject, public DVDTransitionMenuP, public DVDMenuButtonParent {
public:
    static std::shared_ptr<StandInMenu> make(DVDProject* project, Tarnelobject* parent)
    {
        auto m = std::make_shared<StandInMenu>();
        if (!m->init(project, QStringLiteral("Menu"), parent, true, true))
            return nullptr;
        return m;
    }
    int32_t getClassID() const override { return eDVDMenu_CLASSID; }
    // Transitions
    bool isAspectRatio16x9() const override { return wide; }
    DVDResolutionSpecPtr getResolutionSpec() const override { return resolution; }
    uint64_t getMenuLoopPoint() const override { return loopPoint; }
    bool isValidTimeout() const override { return timeoutTarget != 0; }
    DVDOID getTimeoutTarget() const override { return timeoutTarget; }
    // Buttons
    DVDOID getActualPictureAsset() const override { return background; }
    std::shared_ptr<DVDChoiceList> getActualPictureLayerChoiceList() const override { return layers; }
    const Tarnelobject* buttonParentObject() const override { return this; }
    void recalcSize_recalcParent(bool) override { ++sizeRecalculations; }

    bool wide = false;
    DVDResolutionSpecPtr resolution = DVDResolutionSpec::initWithWidth(720, 480, 29.97002997002997);
    uint64_t loopPoint = 0;
    DVDOID timeoutTarget = 0;
    DVDOID background = 0;
    std::shared_ptr<DVDChoiceList> layers;
    int sizeRecalculations = 0;
};

class StandInButton : public Tarnelobject, public DVDTransitionButtonP {
public:
    static std::shared_ptr<StandInButton> make(DVDProject* project, Tarnelobject* parent)
    {
        auto b = std::make_shared<StandInButton>();
        if (!b->init(project, QStringLiteral("Button"), parent, true, true))
            return nullptr;
        return b;
    }
    int32_t getClassID() const override { return eDVDButton_CLASSID; }
    DVDOID getTarget() const override { return target; }
    DVDOID target = 0;
};

class StandInMarker : public Tarnelobject, public DVDMarkerButtonParent {
public:
    static std::shared_ptr<StandInMarker> make(DVDProject* project, Tarnelobject* parent)
    {
        auto m = std::make_shared<StandInMarker>();
        if (!m->init(project, QStringLiteral("Marker"), parent, true, true))
            return nullptr;
        return m;
    }
    int32_t getClassID() const override { return eDVDMarker_CLASSID; }
    const Tarnelobject* buttonParentObject() const override { return this; }
};

// A track with real streams on an NTSC disc, and a menu with one button, each owner holding its
// transition the way the real owners will.
struct TransitionFixture : stream_test::StreamFixture {
    TransitionFixture()
    {
        disk->setNTSC(true);
        menu = StandInMenu::make(project.get(), disk);
        disk->createAndAddChildProperty(menu);
        menuTransition = DVDTransition::addTransitionTo<DVDMenuTransition>(*menu, 48, DVDTransition::kModeOff);
        button = StandInButton::make(project.get(), menu.get());
        menu->createAndAddChildProperty(button);
        buttonTransition =
            DVDTransition::addTransitionTo<DVDMenuTransition>(*button, 49, DVDTransition::kModeSameAsParent);
        trackTransition = DVDTransition::addTransitionTo<DVDSlideTransition>(*track, 50, DVDTransition::kModeOff);
        Platform::EndOfTurnQueue::instance().drain();
        undo->removeAllActions();
        DVDErrorContext::currentErrorContext().clear();
    }
    static DVDSlideTransition* transitionOf(const Tarnelobject* owner)
    {
        const uint32_t pos = owner->findChildByName(QStringLiteral("Transition"));
        return pos == Tarnelobject::kNotFound ? nullptr : dynamic_cast<DVDSlideTransition*>(owner->getChildObj(pos));
    }
    // A still clip of the main video stream with the given length (27 MHz).
    DVDVideoClip* stillClip(uint64_t start, uint64_t duration)
    {
        if (!still)
            still = asset(DVDAsset::eASSETTYPE_PICTURE, DVDAsset::eASSETFORMAT_PICTURE_BMP, 0);
        return dynamic_cast<DVDVideoClip*>(newClip(video->streamAt(0), still->getID(), start, duration));
    }

    ScopedDefaults defaults{{{QStringLiteral("TransitionDefaultType"), QVariant()},
                             {QStringLiteral("TransitionDefaultDuration"), QVariant()}}};
    std::shared_ptr<StandInMenu> menu;
    std::shared_ptr<StandInButton> button;
    DVDMenuTransition* menuTransition = nullptr;
    DVDMenuTransition* buttonTransition = nullptr;
    DVDSlideTransition* trackTransition = nullptr;
    std::shared_ptr<StandInAsset> still;
};

inline constexpr uint64_t kNTSCSecond = 27027000;
inline constexpr uint64_t kNTSCFrame = 900900;

// A saved record without the lines that name assets or sizes: stand-in assets (files without media)
// and some media kinds are read back as other asset kinds by a reopened project.
inline std::string withoutAssetLines(const std::string& text)
{
    std::string out;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        if (line.find("\"Asset") == std::string::npos && line.find("\"Size\"") == std::string::npos)
            out += line + "\n";
        start = end + 1;
    }
    return out;
}
