/*
 * Runs one engine action at a time on a background task and keeps its outcome for the window to
 * read. start() clears the old outcome and hands the request to the task, execute() does the work
 * there and stores a result, a stop flag or an exception, and the task's signals are passed on as
 * this object's own.
 */
#include "ActionController.h"

#include "repair/ObjectIdRepair.h"

namespace mapanalyzer {

ActionController::ActionController(QObject *parent) : QObject(parent)
{
    connect(&task_, &BackgroundTask::finished, this, &ActionController::finished);
    connect(&task_, &BackgroundTask::progressed, this, &ActionController::progressed);
}

// The work writes this object's fields: it is waited for before any of them goes.
ActionController::~ActionController()
{
    task_.stopAndWait();
}

bool ActionController::start(Request request)
{
    // A refused start returns before clear(), so the earlier outcome stays as it was.
    if (busy())
        return false;
    clear();
    action_ = request.action;
    // The lambda owns the request, so the work does not depend on the caller's copy. The action is
    // stored above, before this move.
    return task_.start([this, request = std::move(request)](std::stop_token stop) { execute(request, stop); });
}

bool ActionController::cancelled() const
{
    // Run and comparison report cancellation in their own outcome; the signal index and the save
    // only through the flag. An action that threw has set none of these, so it counts as failed,
    // not cancelled.
    return stoppedEarly_ || (runResult_ && runResult_->outcome == RunResult::Outcome::Cancelled)
        || (comparison_ && comparison_->outcome == MapFileComparison::Outcome::Cancelled);
}

void ActionController::clear()
{
    runResult_.reset();
    comparison_.reset();
    error_ = nullptr;
    stoppedEarly_ = false;
}

// On the task's thread: only the session and the fields read after the end are touched here.
void ActionController::execute(const Request &request, std::stop_token stop)
{
    // Starts from the session's current options and replaces only what belongs to this action; the
    // stop token must be renewed each time.
    RunOptions options = session_.options();
    options.writeRepairs = request.writeRepairs;
    options.stop = stop;
    options.progress = [this](RunPhase phase, double fraction) { task_.report(static_cast<int>(phase), fraction); };
    session_.setOptions(options);
    try {
        switch (request.action) {
        case Action::Run:
            runResult_ = session_.run(request.mapPath);
            break;
        case Action::FixObjectIds:
            runResult_ = session_.fixObjectIdsThenRun(request.mapPath,
                                                      [this](const ObjectIdRepairResult &) { emit repairEnded(); });
            break;
        case Action::SignalIndex:
            stoppedEarly_ = !session_.rebuildSignalIndex(request.mapPath);
            break;
        case Action::SaveReport:
            stoppedEarly_ = !request.save(stop);
            break;
        case Action::Compare:
            comparison_ = compareMapFiles(request.olderPath, request.mapPath, options);
            break;
        }
    } catch (...) {
        // Kept for error() to hand over, so that no exception leaves the work function. The result
        // assignment was skipped, so the result stays empty.
        error_ = std::current_exception();
    }
}

} // namespace mapanalyzer
