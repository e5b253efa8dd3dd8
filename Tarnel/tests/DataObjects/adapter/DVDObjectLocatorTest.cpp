#include "DataObjects/adapter/DVDObjectLocator.h"

#include <gtest/gtest.h>

TEST(DVDObjectLocator, OneIndexServesAsMenuTitleAndScriptIndex)
{
    const auto locator = DVDObjectLocator::create();
    EXPECT_EQ(locator->getType(), DVDObjectLocator::kNothing);
    for (uint32_t v : {locator->getMenuIndex(), locator->getChapterIndex(), locator->getStoryIndex(),
                       locator->getButtonIndex(), locator->getNumChapters()})
        EXPECT_EQ(v, 0u);
    locator->setMenuIndex(5);
    EXPECT_EQ(locator->getTitleIndex(), 5u);
    EXPECT_EQ(locator->getScriptIndex(), 5u);
    locator->setScriptIndex(2);
    EXPECT_EQ(locator->getMenuIndex(), 2u);
    locator->setChapterIndex(3);
    locator->setNumChapters(9);
    EXPECT_EQ(locator->getTitleIndex(), 2u);
    EXPECT_EQ(locator->getChapterIndex(), 3u);
}
