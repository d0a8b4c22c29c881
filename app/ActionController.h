#pragma once
#include "BackgroundTask.h"
#include "session/AnalysisSession.h"
#include "session/MapFileComparison.h"

#include <QObject>

#include <exception>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

namespace mapanalyzer {

// The engine work the window asks for, one action at a time on a thread of its own: what to
// do, what it gave back and whether it was cancelled. The window decides what to show.
class ActionController : public QObject {
    Q_OBJECT
public:
    enum class Action { Run, FixObjectIds, SignalIndex, SaveReport, Compare };
    struct Request {
        Action action = Action::Run;
        std::string mapPath;
        bool writeRepairs = true;
        std::string olderPath; // the comparison's older map
        // The report's save, on the action's thread; false when it was cancelled.
        std::function<bool(std::stop_token)> save;
    };

    explicit ActionController(QObject *parent = nullptr);
    // Waits for running work: it uses the session.
    ~ActionController() override;

    // The engine state kept across actions; only to be used while no action runs.
    AnalysisSession &session() { return session_; }
    const AnalysisSession &session() const { return session_; }

    bool busy() const { return task_.busy(); }
    bool stopRequested() const { return task_.stopRequested(); }
    // Starts the action after clearing what the last one gave back; refused while one runs.
    bool start(Request request);
    void requestStop() { task_.requestStop(); }
    // Asks running work to stop and returns once it has; finished() is not sent.
    void stopAndWait() { task_.stopAndWait(); }

    // What the last action gave back, to be read after finished().
    Action action() const { return action_; }
    bool cancelled() const;
    std::exception_ptr error() const { return error_; }
    std::optional<RunResult> &runResult() { return runResult_; }
    std::optional<MapFileComparison> &comparison() { return comparison_; }
    // Lets go of what the last action gave back.
    void clear();

signals:
    void progressed(int phase, double fraction);
    // FixObjID's repair is over and its run begins; sent from the action's thread.
    void repairEnded();
    void finished();

private:
    void execute(const Request &request, std::stop_token stop);

    AnalysisSession session_;
    // Declared after the session: on destruction it waits for running work, which uses the session.
    BackgroundTask task_;
    Action action_ = Action::Run;
    // Written by the work, read after it ended.
    std::optional<RunResult> runResult_;
    std::optional<MapFileComparison> comparison_;
    std::exception_ptr error_;
    bool stoppedEarly_ = false; // the signal index or the save was cancelled
};

} // namespace mapanalyzer
