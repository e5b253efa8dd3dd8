// A first play that runs into scripts nothing leaves (a script jumping to itself, a goto loop, scripts
// jumping to each other, a title's pre-script reached again before the title plays) is built with a
// warning in the build log that names the scripts; a loop that passes a menu, a condition that can
// leave, or a pre-script that lets its title play gets none. The disc is made through the adapters
// the window's commands end in and built through the Build command's compiler entry.
#include "../Compiler/NavMenuDisc.h"

#include "Compiler/CompilerInterface.h"
#include "Compiler/DVDCompilerInterface.h"
#include "Compiler/DVDProjectCompileSource.h"
#include "DataObjects/adapter/DVDButtonInterface.h"

#include <QWidget>

using namespace NavMenuFixture;

namespace {

// One command of a test script: its kind, the jump target or goto line, and whether it tests
// general register 1 for at least 3 first.
struct Command {
    int32_t type;
    DVDOID target = 0;
    uint8_t line = 0;
    bool compare = false;
};

class FirstPlayLoopBuild : public MediaBuildFixture {
protected:
    void SetUp() override
    {
        MediaBuildFixture::SetUp();
        if (IsSkipped())
            return;
        disc = std::make_unique<NavMenuDisc>();
    }

    DVDProject& project() { return *disc->f.project; }

    DVDOID newScript(const QString& name)
    {
        const DVDOID script = DVDDiskInterface(project()).newScript(~0u);
        endTurn();
        DVDDiskInterface(project()).setPropertyName(script, name);
        endTurn();
        return script;
    }
    void setCommands(DVDOID script, const std::vector<Command>& commands)
    {
        DVDScriptInterface scripts(project());
        DVDScriptCmdInterface commandOf(project());
        while (scripts.getNumScriptCommands(script))
            scripts.deleteScriptCommand(script, scripts.getScriptCommandID(script, 0));
        endTurn();
        const DVDOID counter = DVDRegisterInterface(project()).getOIDofRegisterCell(1, 0);
        for (const Command& c : commands) {
            const DVDOID cmd = scripts.newScriptCommand(script, -1);
            endTurn();
            commandOf.setScriptCmdType(cmd, c.type);
            if (c.type == DVDScriptCommand::kJump)
                commandOf.setScriptCmdJumpTarget(cmd, c.target);
            if (c.type == DVDScriptCommand::kGoto)
                commandOf.setScriptCmdGotoTarget(cmd, c.line);
            if (c.type == DVDScriptCommand::kSetGPRM) {
                commandOf.setScriptCmdOPType(cmd, kOpSetAdd);
                commandOf.setScriptCmdArg1(cmd, counter);
                commandOf.setScriptCmdArg2Type(cmd, DVDScriptCommand::kArgImmediate);
                commandOf.setScriptCmdArg2ImmediateValue(cmd, 1);
            }
            if (c.compare) {
                commandOf.setScriptCmdIsCompare(cmd, true);
                commandOf.setScriptCmdCompArg1(cmd, counter);
                commandOf.setScriptCmdCompOPType(cmd, kCompOpGreaterOrEqual);
                commandOf.setScriptCmdCompArg2Type(cmd, DVDScriptCommand::kArgImmediate);
                commandOf.setScriptCmdCompArg2ImmediateValue(cmd, 3);
            }
            endTurn();
        }
    }
    // Builds into the same folder each time; the build's status.
    uint32_t build()
    {
        log->clear();
        auto compiler = CompilerInterface::createByClassName(QStringLiteral("DVDCompilerInterface"));
        EXPECT_TRUE(compiler);
        if (!compiler)
            return ~0u;
        static_cast<DVDCompilerInterface*>(compiler.get())->setParentWindow(&window);
        compiler->initWithParams(std::make_shared<DVDProjectCompileSource>(disc->f.project), target.path(), true, false,
                                 nullptr);
        return checkedBuild(*compiler);
    }
    QStringList loopWarnings() const
    {
        return log->texts().filter(QStringLiteral("first play runs into scripts it never leaves"));
    }

    std::unique_ptr<NavMenuDisc> disc;
    QTemporaryDir target;
    QWidget window;
};

} // namespace

TEST_F(FirstPlayLoopBuild, AFirstPlayLoopNothingLeavesIsWarnedOfNamingItsScripts)
{
    using C = DVDScriptCommand;
    const DVDOID a = newScript(QStringLiteral("Intro"));
    const DVDOID b = newScript(QStringLiteral("Check"));
    const DVDOID track = disc->tracks[0];
    const DVDOID menu = disc->menu;
    const DVDOID sixthButton = disc->buttons[5];
    struct Case {
        const char* name;
        DVDOID firstPlay;
        std::vector<Command> a, b;
        DVDOID preScriptOfTrack;
        DVDOID sixthButtonTarget;
        QString warned; // the names in the warning, empty for none
    };
    const Case cases[] = {
        {"a script that jumps to itself", a, {{C::kJump, a}}, {}, 0, menu, QStringLiteral("\"Intro\"")},
        {"a goto loop in one script", a, {{C::kSetGPRM}, {C::kGoto, 0, 1}}, {}, 0, menu, QStringLiteral("\"Intro\"")},
        {"two scripts jumping to each other", a, {{C::kSetGPRM}, {C::kJump, b}}, {{C::kJump, a}}, 0, menu,
         QStringLiteral("\"Intro\", \"Check\"")},
        {"a title whose pre-script comes back to it through another script", track, {{C::kJump, b}}, {{C::kJump, track}},
         a, menu, QStringLiteral("\"Intro\", \"Check\"")},
        // No warning: a menu with buttons comes on the way round, a condition can leave, the title plays.
        {"a loop that passes a menu", a, {{C::kJump, menu}}, {}, 0, a, QString()},
        {"a loop a condition can leave", a, {{C::kSetGPRM}, {C::kJump, track, 0, true}, {C::kJump, a}}, {}, 0, menu,
         QString()},
        {"a pre-script that lets its title play", track, {{C::kJump, track}}, {}, a, menu, QString()},
        {"a script that ends", a, {{C::kSetGPRM}}, {}, 0, menu, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setCommands(a, c.a);
        setCommands(b, c.b.empty() ? std::vector<Command>{{C::kJump, menu}} : c.b);
        DVDTrackInterface(project()).setTrackPreScriptTarget(track, c.preScriptOfTrack);
        DVDButtonInterface(project()).setButtonTarget(sixthButton, c.sixthButtonTarget);
        DVDDiskInterface(project()).setDiskStartupAction(c.firstPlay);
        endTurn();
        ASSERT_EQ(build(), 0u) << buildLog().toStdString();
        const QStringList warnings = loopWarnings();
        if (c.warned.isEmpty()) {
            EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
            continue;
        }
        EXPECT_EQ(warnings.size(), 1) << buildLog().toStdString();
        if (warnings.size() != 1)
            continue;
        EXPECT_EQ(warnings[0],
                  QStringLiteral("The disc's first play runs into scripts it never leaves (%1): no menu, title or Stop "
                                 "comes after them, and a player runs them for ever, showing nothing and taking no key. "
                                 "Let every way through them end in a menu, a title or Stop.")
                      .arg(c.warned));
        bool flagged = false;
        for (const LogLine& line : log->lines())
            if (line.text == warnings[0])
                flagged = line.flag == eDVDLogWarning;
        EXPECT_TRUE(flagged) << "logged as a warning";
    }
}
