#include "Compiler/FirstPlayLoopCheck.h"

#include "Compiler/DVDCompileProject.h"
#include "DataObjects/adapter/CAbstractScriptCmd.h"
#include "DataObjects/adapter/DVDObjectLocator.h"

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace FirstPlayLoopCheck {

namespace {

// One command of one compiled script: a script runs once for each item it is the pre-script of
// (owner), and once on its own (owner 0).
struct LoopWalkPlace {
    DVDOID script = 0;
    DVDOID owner = 0;
    uint32_t line = 0;
    auto operator<=>(const LoopWalkPlace&) const = default;
};

class LoopWalk {
public:
    LoopWalk(const DVDCompileProject& project, const std::function<DVDOID(DVDOID)>& preScriptOf)
        : mProject(project), mPreScriptOf(preScriptOf)
    {
    }

    QStringList Run()
    {
        LoopWalkPlace start;
        if (!Enter(mProject.getDiskStartupAction(), 0, start))
            return {};
        // Every place the first play reaches, with the places each one goes on to; a way out of the
        // scripts is no place.
        std::vector<LoopWalkPlace> order;
        std::map<LoopWalkPlace, Next> next;
        std::vector<LoopWalkPlace> todo{start};
        while (!todo.empty()) {
            const LoopWalkPlace place = todo.back();
            todo.pop_back();
            if (next.count(place))
                continue;
            // A walk past any real disc's size (99 title sets of scripts of 128 commands) stops
            // without a finding.
            if (next.size() > kMostPlaces)
                return {};
            Next& out = next[place];
            out = Successors(place);
            order.push_back(place);
            for (const LoopWalkPlace& p : out.places)
                todo.push_back(p);
        }
        // A place leaves when it has a way out or goes on to a place that leaves.
        std::set<LoopWalkPlace> leaves;
        for (bool changed = true; changed;) {
            changed = false;
            for (const LoopWalkPlace& place : order) {
                if (leaves.count(place))
                    continue;
                const Next& out = next[place];
                bool leaving = out.wayOut;
                for (const LoopWalkPlace& p : out.places)
                    leaving = leaving || leaves.count(p) != 0;
                if (leaving) {
                    leaves.insert(place);
                    changed = true;
                }
            }
        }
        QStringList names;
        std::set<DVDOID> named;
        for (const LoopWalkPlace& place : order)
            if (!leaves.count(place) && named.insert(place.script).second)
                names << mProject.getScriptName(place.script);
        return names;
    }

private:
    static constexpr size_t kMostPlaces = 200000;

    struct Next {
        std::vector<LoopWalkPlace> places;
        bool wayOut = false;
    };

    // The place a jump to the target runs first: its pre-script (unless the jump comes from that
    // pre-script and goes to its owner, which then plays), or the script itself. False for a target
    // that is no script: the walk leaves the scripts there.
    bool Enter(DVDOID target, DVDOID fromOwner, LoopWalkPlace& place) const
    {
        if (target == 0)
            return false;
        if (target != fromOwner || fromOwner == 0)
            if (const DVDOID pre = mPreScriptOf(target)) {
                place = {pre, target, 0};
                return true;
            }
        const DVDObjectLocatorPtr locator = mProject.locateObject(target);
        if (!locator || locator->getType() != DVDObjectLocator::kScript)
            return false;
        const DVDOID script = mProject.getDiskScriptID(locator->getScriptIndex());
        if (script == 0)
            return false;
        place = {script, 0, 0};
        return true;
    }

    Next Successors(const LoopWalkPlace& place) const
    {
        Next out;
        const uint32_t count = mProject.getNumScriptCommands(place.script);
        if (place.line >= count) {
            out.wayOut = true; // the script's end: its program chain ends and the player stops
            return out;
        }
        CAbstractScriptCmd cmd;
        if (!mProject.getScriptCommandRecord(mProject.getScriptCommandID(place.script, place.line), cmd)) {
            out.wayOut = true; // nothing known of it: no finding
            return out;
        }
        const LoopWalkPlace following{place.script, place.owner, place.line + 1};
        // A condition may hold or not: both ways are taken.
        if (cmd.m_IsCompare)
            out.places.push_back(following);
        switch (cmd.m_Type) {
        case CAbstractScriptCmd::kGoto: {
            const uint32_t line = cmd.m_GotoTarget == 0 ? 0 : cmd.m_GotoTarget - 1u;
            if (line < count)
                out.places.push_back({place.script, place.owner, line});
            else
                out.wayOut = true;
            break;
        }
        case CAbstractScriptCmd::kJump: {
            LoopWalkPlace entered;
            if (Enter(cmd.m_JumpTargetOID, place.owner, entered))
                out.places.push_back(entered);
            else
                out.wayOut = true;
            break;
        }
        case CAbstractScriptCmd::kExitPreScript:
            // Without an owner the command makes nothing and the script goes on.
            if (place.owner)
                out.wayOut = true;
            else if (!cmd.m_IsCompare)
                out.places.push_back(following);
            break;
        case CAbstractScriptCmd::kJumpIndirect:
        case CAbstractScriptCmd::kResume:
        case CAbstractScriptCmd::kExit:
            out.wayOut = true;
            break;
        default:
            if (!cmd.m_IsCompare)
                out.places.push_back(following);
            break;
        }
        return out;
    }

    const DVDCompileProject& mProject;
    const std::function<DVDOID(DVDOID)>& mPreScriptOf;
};

} // namespace

QStringList ScriptsOfEndlessLoop(const DVDCompileProject& project, const std::function<DVDOID(DVDOID)>& preScriptOf)
{
    return LoopWalk(project, preScriptOf).Run();
}

} // namespace FirstPlayLoopCheck
