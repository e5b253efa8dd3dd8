// The encoder server programs: starting and stopping them, sending them requests over their named
// local ports, and the application's client port on which they report progress.
//
// The programs ("VEZI_EncoderServer" for MPEG-2 video, "VEZI_AEncoderServer" for AIFF audio) are
// installed beside the program binary and started with an argument list, never through a shell. A
// progress report is accepted only from the process that the kernel names as its sender, and only
// when that process is one of the servers this application started.
#pragma once

#include "Runtime/LocalMessagePort.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <sys/types.h>

class MPEGEncoderManager;
class AIFFEncoderManager;

namespace ServerManager {

inline const QString gEncoderServerName = QStringLiteral("VEZI_EncoderServer");
inline const QString gAEncoderServerName = QStringLiteral("VEZI_AEncoderServer");

// The waits of the protocol, in seconds. Tests shorten them; the application keeps these values.
struct Timing {
    double sendTimeout = 30;
    double encodeReplyTimeout = 31536000; // 365 days: an encode takes as long as it takes
    double quitReplyTimeout = 1;
    double stopReplyTimeoutWaiting = 10;
    double audioStopReplyTimeoutWaiting = 3;
    double stopReplyTimeoutNotWaiting = 0.1;
    double cancelReplyTimeout = 3;
    double stoppedAssetTry = 1; // waitForStoppedAsset: one try's deadline
    int stoppedAssetTries = 20;
    double watcherPeriod = 4;  // the video server's watcher
    // The longest a server may go without a word of progress while it encodes: then it is taken as
    // stalled, stopped, and its encode fails. VANTARO_ENCODER_STALL_SECONDS sets it for a run.
    double stallLimit = 120;
    // _terminateServers: the audio server's time to quit; the video server's is videoServerQuitPolls times it.
    double serverQuitPoll = 1;
    int videoServerQuitPolls = 3;
    static Timing& current();
};

// The request number of the last request this process sent (0 before the first).
uint64_t lastRequestNumber();
// A request number of its own for a request still to be sent (never 0, never given out again): an
// encode sent with it can be named by a stop before it has even reached its server.
uint64_t newRequestNumber();
// How many requests found their server starting and waited for its port (what tests read to know a
// request really found the port missing).
uint64_t portWaitCount();

// Sends the first size bytes of buffer with messageID to the port called portName, after writing the
// 20-byte request header into the buffer. -50 when size is below 20 or beyond the buffer; -1 when the
// port does not exist; the port's status (time-outs, a receiver that went away) when the send fails;
// else 0. A server port not open yet while its server is starting (a program started here and still
// running, or the video server while the watcher starts it again) is waited for, within sendTimeout;
// with no server on its way, -1 comes at once. When the receiver answered, *answered is set and
// *answer holds the answer's data. The header carries requestNumber when one is given
// (newRequestNumber), else the next one.
int32_t sendDVDServerRequest(QByteArray& buffer, int64_t size, const QString& portName, int32_t messageID,
                             double sendTimeout, double replyTimeout, QByteArray* answer = nullptr,
                             bool* answered = nullptr, uint64_t requestNumber = 0);
// The same to the client port, for a server's progress reports.
int32_t sendDVDClientRequest(QByteArray& buffer, int64_t size, int32_t messageID, double sendTimeout,
                             double replyTimeout, QByteArray* answer = nullptr, bool* answered = nullptr);

// Where the server programs are looked for: the folder of the running program unless set.
void setServerProgramFolder(const QString& folder);
QString serverProgramPath(const QString& name);

// Launch results.
enum LaunchStatus { eLaunchOK = 0, eLaunchNoManagers = 1, eLaunchClientPortTaken = 2, eLaunchClientPortFailed = 3 };
// Creates the managers, starts both servers and opens the client port (main thread). With the client
// port's name held by another process the application must exit with status 2.
LaunchStatus _launchServers();
// The watcher asks the main thread to start the video server again: until _launchEncoderServer has
// run, the server counts as starting and requests wait for its port. False when a relaunch is already
// on its way (one at a time).
bool _markEncoderServerRelaunching();
// Starts the video server again (the watcher's relaunch; performed on the main thread).
void _launchEncoderServer();
bool _isEncoderServerRunning();
bool _isAEncoderServerRunning();
bool _wasEncoderServerLaunched();
void _brutalTerminateEncoderServer();
void _brutalTerminateAEncoderServer();
// Tells the managers to drop their work, asks the servers to quit and waits for them; YES when both
// ended by themselves, NO when one had to be terminated. Releases the managers and closes the port.
bool _terminateServers();

// The client port's handler: message 5 of exactly 32 bytes from a server process sets its asset's
// percentage (on the main thread) and tells the server's manager that it is making progress. Never
// answers.
std::optional<QByteArray> clientCallBack(int32_t messageID, const QByteArray& data, const Platform::PortPeer& peer);
// The process ids of the servers now running (0: none).
pid_t encoderServerPID();
pid_t audioEncoderServerPID();

std::shared_ptr<MPEGEncoderManager> encoderManager();
std::shared_ptr<AIFFEncoderManager> audioEncoderManager();

// For tests: managers and server process ids made by the test itself (a fake server in the test
// process has the test's own id), and the client port without starting programs.
void setManagersForTesting(std::shared_ptr<MPEGEncoderManager> video, std::shared_ptr<AIFFEncoderManager> audio);
void setServerPIDsForTesting(pid_t video, pid_t audio);
bool openClientPort(bool* nameTaken = nullptr);
void closeClientPort();

} // namespace ServerManager
