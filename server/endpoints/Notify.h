#pragma once
// What a staff change tells the students it concerns: called inside the change's own write, so
// a message is queued exactly when the change is kept. When one was queued the call says so
// (Call::queuedPush), and the server wakes this process's sender once the write is committed,
// not at its next poll.
#include "server/common/Call.h"
#include "server/push/Outbox.h"
#include "server/store/Db.h"

#include <cstdint>

namespace sabora::server {

// "New <kind> from <teacher>" for every subscribed student linked to the teacher.
void notifyStudentsOf(Call& call, Connection& c, std::int64_t teacherId, push::PushEvent event);
// The same for one student of the teacher (a mark is that student's alone).
void notifyStudent(Call& call, Connection& c, std::int64_t teacherId, std::int64_t studentId,
                   push::PushEvent event);
// The same, for a caller that has already seen that the student has a subscription.
void notifySubscribedStudent(Call& call, Connection& c, std::int64_t teacherId,
                             std::int64_t studentId, push::PushEvent event);

} // namespace sabora::server
