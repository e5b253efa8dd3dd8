// What adding one item costs in the program's window as the disc grows: Project > Add Menu and Add
// Script chosen a thousand times each in a new project's window (the menu bar's own items, triggered as
// a click on them triggers them), each followed by the turn of the event loop that the views answer
// in. A benchmark, not a test: it asserts only that each item was added, and prints the main thread's
// processor time for the 1st, the 100th, the 500th and the 1000th item (medians of the neighbouring items, which
// the machine's load does not move as it moves wall time). Disabled, so the suite never runs it:
//   VantaroUITests --gtest_also_run_disabled_tests --gtest_filter='ProgramAddingBench.*'
// The figures are in docs/full-size.md.
#include "ProgramWindowFixture.h"

#include "Application/VEZIAppDelegate.h"
#include "DataObjects/VEZIProject.h"
#include "DataObjects/adapter/DVDDiskInterface.h"
#include "VEZIProjectDocument.h"

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

double mainThreadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

class ProgramAddingBench : public ProgramWindowFixture {
protected:
    bool needsFfmpeg() const override { return false; }

    QAction* projectItem(const QString& prefix) const
    {
        for (QMenu* menu : delegate->mainMenus())
            if (QString(menu->title()).remove(u'&') == QLatin1String("Project"))
                for (QAction* action : menu->actions())
                    if (!action->isSeparator() && QString(action->text()).remove(u'&').startsWith(prefix))
                        return action;
        return nullptr;
    }

    // The item chosen count times; the processor time of each, its turn included.
    void addOneByOne(const QString& item, uint32_t count, const std::function<uint32_t()>& held)
    {
        QAction* add = projectItem(item);
        ASSERT_NE(add, nullptr) << item.toStdString();
        std::vector<double> costs;
        const uint32_t before = held();
        for (uint32_t i = 0; i < count; ++i) {
            const double start = mainThreadMilliseconds();
            add->trigger();
            programRunLoop(1);
            costs.push_back(mainThreadMilliseconds() - start);
            ASSERT_EQ(held(), before + i + 1) << item.toStdString() << " " << i + 1;
        }
        const auto median = [&](size_t from, size_t to) {
            std::vector<double> part(costs.begin() + long(from), costs.begin() + long(std::min(to, costs.size())));
            std::nth_element(part.begin(), part.begin() + long(part.size() / 2), part.end());
            return part[part.size() / 2];
        };
        std::printf("%s: item 1 %.1f ms, item 2-6 %.1f ms, item 96-105 %.1f ms, item 496-505 %.1f ms, item %u-%u %.1f ms "
                    "(main thread's processor time)\n",
                    item.toUtf8().constData(), costs.front(), median(1, 6), median(95, 105), median(495, 505), count - 9,
                    count, median(count - 10, count));
    }
};

} // namespace

TEST_F(ProgramAddingBench, DISABLED_MenusAndScriptsOneByOne)
{
    DVDDiskInterface disc(*document->project());
    ASSERT_NO_FATAL_FAILURE(addOneByOne(QStringLiteral("Add Menu"), 1000, [&] { return disc.getNumDiskMenus(); }));
    ASSERT_NO_FATAL_FAILURE(addOneByOne(QStringLiteral("Add Script"), 1000, [&] { return disc.getNumDiskScripts(); }));
}
