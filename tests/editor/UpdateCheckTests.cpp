// The update check: what each server answer means (a table), the check against
// a real HTTP server on the loopback address with the dialogs it shows and the
// message thread kept free meanwhile, and the command as the editor runs it.
#include "AppFixture.h"
#include "DocumentFixture.h"
#include "app/EditorCommands.h"
#include "document/CEditorSettings.h"
#include "prefs/CUpdateCheck.h"
#include "support/LoopbackHttpServer.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace
{

using support::LoopbackHttpServer;

// Judge and the server tests both expect the version 2.55 in this text, so a check must compare
// against 2.55 for these expectations to hold.
const juce::String Unreachable = "Unable to reach update server.";
const juce::String Latest = "You are using the latest version: 2.55";
juce::String OutOfDate(const juce::String& shownReply)
{
    // shownReply is the cleaned first line of the reply, not the parsed number: a body of
    // "2.56\r\nsecond line" is shown as "2.56".
    return "You are out of date, a newer version is available: " + shownReply + "\nGo to update website now?";
}

// One row of the table: the HTTP status and body given to Judge, and the outcome and exact message
// the user must see.
struct ReplyCase
{
    int status;
    std::string body;
    UpdateOutcome outcome;
    juce::String message;
};

// Serves as a 404 body, and after "2.56 " as a 200 body that must still be judged unreachable,
// although it starts with a newer number.
const std::string notFoundPage =
    "<html><head><title>404 Not Found</title></head><body><h1>Not Found</h1></body></html>";

} // namespace

TEST(UpdateReply, EachAnswerMeansWhatTheUserIsTold)
{
    // 105 bytes on one line, so only "2.56 " and the first 59 x's, 64 bytes in all, may be shown.
    const std::string longLine = "2.56 " + std::string(100, 'x');
    // The versions compare as numbers against "2.55": "2.5" and "2.550" equal it, "0.9" is older,
    // while "2.551" and "10.1" are newer, so comparing as text would get "10.1" wrong. In the beta
    // row the BEL and ESC bytes are dropped and the printable "[31m" that followed them stays. A
    // 302 is not followed, and status 0 stands for no reply at all.
    const ReplyCase cases[] = {
        {200, "2.55", UpdateOutcome::upToDate, Latest},
        {200, "2.5", UpdateOutcome::upToDate, Latest},
        {200, "2.550", UpdateOutcome::upToDate, Latest},
        {200, "0.9", UpdateOutcome::upToDate, Latest},
        {200, "2.551", UpdateOutcome::outOfDate, OutOfDate("2.551")},
        {200, "3", UpdateOutcome::outOfDate, OutOfDate("3")},
        {200, "10.1", UpdateOutcome::outOfDate, OutOfDate("10.1")},
        // Only the first line is shown, cut to 64 bytes, without control characters.
        {200, "2.56\n", UpdateOutcome::outOfDate, OutOfDate("2.56")},
        {200, "2.56\r\nsecond line", UpdateOutcome::outOfDate, OutOfDate("2.56")},
        {200, "2.56 beta\x07\x1b[31m", UpdateOutcome::outOfDate, OutOfDate("2.56 beta[31m")},
        {200, longLine, UpdateOutcome::outOfDate, OutOfDate(longLine.substr(0, 64))},
        // Anything but a successful reply starting with a number is no answer.
        {200, "abc", UpdateOutcome::unreachable, Unreachable},
        {200, " 2.56", UpdateOutcome::unreachable, Unreachable},
        {200, "", UpdateOutcome::unreachable, Unreachable},
        {200, "<html><body>Sign in to use this network</body></html>", UpdateOutcome::unreachable,
         Unreachable},
        {200, "2.56 " + notFoundPage, UpdateOutcome::unreachable, Unreachable},
        {404, notFoundPage, UpdateOutcome::unreachable, Unreachable},
        {500, "500 Internal Server Error", UpdateOutcome::unreachable, Unreachable},
        {302, "2.56", UpdateOutcome::unreachable, Unreachable},
        {0, "", UpdateOutcome::unreachable, Unreachable},
    };
    for (const ReplyCase& c : cases)
    {
        const UpdateVerdict verdict = UpdateReply::Judge(c.status, c.body, "2.55");
        // Status and body are streamed so a failure names its row.
        EXPECT_EQ(verdict.outcome, c.outcome) << c.status << " " << c.body;
        EXPECT_EQ(verdict.message, c.message) << c.status << " " << c.body;
    }
}

namespace
{

// Measures the longest pause of the message thread: a 10 ms timer whose ticks
// must keep coming.
class TickGaps : private juce::Timer
{
public:
    // The ticks come only while the message loop runs, so a stalled loop shows up as one long gap.
    TickGaps() { startTimer(10); }
    ~TickGaps() override { stopTimer(); }
    // Also counts the time since the last tick, so a stall that is still going on when this is
    // read is not missed.
    double Longest() const { return std::max(longest, Now() - last); }

private:
    static double Now() { return juce::Time::getMillisecondCounterHiRes(); }
    void timerCallback() override
    {
        // The first gap is measured from construction, because last starts at the time the object
        // is made.
        longest = std::max(longest, Now() - last);
        last = Now();
    }
    double last = Now();
    double longest = 0;
};

struct ServerCase
{
    const char* name;
    std::optional<std::string> response; // nullopt: the server never replies
    bool outOfDate;                      // the answer is a question (else a message)
    juce::String message;
};

// The check's timeout in milliseconds, so the server that never replies ends the check after about
// a second.
constexpr int testTimeout = 1000;
// Below testTimeout, so a check that blocked the message thread until the silent server timed out
// would go over it.
constexpr double longestAllowedPause = 600;

std::vector<ServerCase> ServerCases()
{
    // A 10 MB body that starts with a newer version: it must still be judged, and only its first
    // 64 bytes shown.
    const std::string huge = "2.56 " + std::string(10 * 1024 * 1024, 'x');
    return {
        {"same version", LoopbackHttpServer::Response(200, "OK", "2.55"), false, Latest},
        {"older version", LoopbackHttpServer::Response(200, "OK", "2.5"), false, Latest},
        {"newer with line feed", LoopbackHttpServer::Response(200, "OK", "2.56\n"), true, OutOfDate("2.56")},
        {"major version", LoopbackHttpServer::Response(200, "OK", "3"), true, OutOfDate("3")},
        {"not a number", LoopbackHttpServer::Response(200, "OK", "abc"), false, Unreachable},
        {"HTML 404 page", LoopbackHttpServer::Response(404, "Not Found", notFoundPage, "text/html"), false,
         Unreachable},
        {"server error",
         LoopbackHttpServer::Response(500, "Internal Server Error", "500 Internal Server Error"), false,
         Unreachable},
        {"10 MB reply", LoopbackHttpServer::Response(200, "OK", huge), true,
         OutOfDate(juce::String(huge.substr(0, 64)))},
        {"no reply", std::nullopt, false, Unreachable},
    };
}

} // namespace

class UpdateCheckAgainstServer : public AppFixture
{
protected:
    // Runs a check of address and waits for its verdict; the longest pause of
    // the message thread meanwhile in pause.
    void Check(const juce::String& address, double& pause)
    {
        TickGaps ticks;
        // Start returns true when a check begins; the ticks are already running, so the start
        // itself is measured too.
        ASSERT_TRUE(check.Start(address));
        EXPECT_TRUE(check.IsRunning());
        // A refused second start sends no request, which is why each server later counts exactly
        // one.
        EXPECT_FALSE(check.Start(address)) << "a second check while one runs";
        // 20000 is far beyond testTimeout, so failing here means the check never ended.
        ASSERT_TRUE(RunUntil([this] { return !check.IsRunning(); }, 20000));
        pause = ticks.Longest();
    }

    // One check object serves every call of Check in a test, so it must be able to start again
    // once it has finished.
    CUpdateCheck check{dialogs, testTimeout};
};

TEST_F(UpdateCheckAgainstServer, ShowsTheRightAnswerWithoutFreezingTheEditor)
{
    for (const ServerCase& c : ServerCases())
    {
        SCOPED_TRACE(c.name);
        // Clearing first means shown holds only the dialog of this case.
        dialogs.Clear();
        // Each case has its own server, destroyed at the end of the iteration, so its RequestCount
        // covers this case alone.
        LoopbackHttpServer server(c.response);
        double pause = 0;
        Check(server.Url("/download/tav/update.php"), pause);
        EXPECT_EQ(server.RequestCount(), 1);
        EXPECT_LT(pause, longestAllowedPause);
        ASSERT_EQ(dialogs.shown.size(), 1u);
        // A newer version asks an OK/Cancel question; every other answer is a plain message.
        EXPECT_EQ(dialogs.shown[0].kind,
                  c.outOfDate ? ScriptedDialogs::Kind::okCancel : ScriptedDialogs::Kind::message);
        EXPECT_EQ(dialogs.shown[0].text, c.message);
    }
}

TEST_F(UpdateCheckAgainstServer, ClosedPortIsUnreachableAndOkOpensTheWebsite)
{
    double pause = 0;
    // Nothing listens on ClosedPort, so the connection fails and only the unreachable message
    // appears.
    Check("http://127.0.0.1:" + juce::String(LoopbackHttpServer::ClosedPort()) + "/", pause);
    EXPECT_EQ(dialogs.Messages(), juce::StringArray(Unreachable));

    // Cancel (the script's default) stays; OK opens the project's site.
    juce::StringArray opened;
    // Replaces opening a browser, so OK can be observed as a recorded site.
    check.openWebsite = [&opened](const juce::String& site) { opened.add(site); };
    LoopbackHttpServer server(LoopbackHttpServer::Response(200, "OK", "2.56"));
    Check(server.Url("/"), pause);
    EXPECT_TRUE(opened.isEmpty());
    // Queues an OK for the next question only.
    dialogs.okCancel.push_back(true);
    Check(server.Url("/"), pause);
    // The site opened is the project website constant, not the address of the server that
    // answered.
    EXPECT_EQ(opened, juce::StringArray(CUpdateCheck::ProjectWebsite));
}

TEST_F(UpdateCheckAgainstServer, QuittingDuringACheckEndsItAtOnce)
{
    LoopbackHttpServer server(std::nullopt);
    // No timeout is given, so CUpdateCheck::Timeout applies, and a check that ended on its own
    // would take far longer than the limit below.
    auto running = std::make_unique<CUpdateCheck>(dialogs); // with the full timeout
    ASSERT_TRUE(running->Start(server.Url("/")));
    // Waiting for the request makes sure the check is really waiting on the server when it is
    // destroyed.
    ASSERT_TRUE(RunUntil([&] { return server.RequestCount() == 1; }));
    const double start = juce::Time::getMillisecondCounterHiRes();
    running.reset();
    EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - start, CUpdateCheck::Timeout / 4);
    // Delivers anything the ended check might still have posted; no dialog may come of it.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_TRUE(dialogs.shown.empty());
}

class UpdateCommand : public DocumentFixture
{
};

TEST_F(UpdateCommand, AsksTheServerFromTheSettingsAndIsDisabledMeanwhile)
{
    juce::PropertiesFile& settings = main->GetSettings();
    // By default the check asks a server over HTTPS.
    EXPECT_TRUE(CUpdateCheck::ServerAddress(settings).startsWith("https://"));

    LoopbackHttpServer server(LoopbackHttpServer::Response(200, "OK", "2.56"));
    // Pointing the updateUrl setting at the loopback server makes the command ask it instead.
    settings.setValue(SettingsKey::updateUrl, juce::String(server.Url("/check")));
    EXPECT_EQ(CUpdateCheck::ServerAddress(settings), juce::String(server.Url("/check")));

    ASSERT_TRUE(main->IsCommandEnabled(EditorCommand::checkForUpdates));
    main->PerformCommand(EditorCommand::checkForUpdates);
    // The command is disabled as soon as the check starts, and stays so until its dialog is shown.
    EXPECT_FALSE(main->IsCommandEnabled(EditorCommand::checkForUpdates));
    ASSERT_TRUE(RunUntil([this] { return dialogs.CountOf(ScriptedDialogs::Kind::okCancel) == 1; }));
    EXPECT_EQ(dialogs.ShownOf(ScriptedDialogs::Kind::okCancel)[0].text, OutOfDate("2.56"));
    EXPECT_TRUE(main->IsCommandEnabled(EditorCommand::checkForUpdates));
    EXPECT_EQ(server.RequestCount(), 1);
}
