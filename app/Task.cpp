#include "app/Task.h"

namespace sabora {

namespace {
// Frame durations are summed in floating point; sixty frames of 1/60 s make one second.
bool reached(double& elapsed, double frameSeconds, double seconds) {
    elapsed += frameSeconds;
    return elapsed + 1e-9 >= seconds;
}
} // namespace

bool WaitSeconds::ready(double frameSeconds) {
    return reached(m_elapsed, frameSeconds, m_seconds);
}

bool Task::step() {
    if (finished())
        return false;
    auto& promise = m_handle.promise();
    if (promise.waiting && !promise.waiting->poll())
        return false;
    promise.waiting = nullptr;
    m_handle.resume();
    return true;
}

void TaskScope::adopt(Task task) {
    if (!task.finished())
        m_tasks.push_back(std::move(task));
    else
        reportFailure(task);
}

void TaskScope::resume() {
    // Tasks adopted while this runs are resumed from the next frame on; their waits began now.
    const std::size_t count = m_tasks.size();
    for (std::size_t i = 0; i < count && i < m_tasks.size(); ++i) {
        Task current = std::move(m_tasks[i]);
        current.step();
        m_tasks[i] = std::move(current);
    }
    dropFinished();
}

void TaskScope::dropFinished() {
    std::erase_if(m_tasks, [this](const Task& task) {
        if (!task.finished())
            return false;
        reportFailure(task);
        return true;
    });
}

void TaskScope::reportFailure(const Task& task) const {
    if (!task.failure() || !m_report)
        return;
    try {
        std::rethrow_exception(task.failure());
    } catch (const std::exception& e) {
        m_report(std::string("a task ended with an error: ") + e.what());
    } catch (...) {
        m_report("a task ended with an error");
    }
}

} // namespace sabora
