#pragma once
// What a staff change tells the students it concerns: called inside the change's own write, so
// a message is queued exactly when the change is kept; the sender is woken after that write.
#include "server/common/Call.h"
#include "server/push/Outbox.h"
#include "server/store/Db.h"

#include <cstdint>

namespace sabora::server {

// "New <kind> from <teacher>" for every subscribed student linked to the teacher.
void notifyStudentsOf(Connection& c, std::int64_t teacherId, push::PushEvent event);
// The same for one student of the teacher (a mark is that student's alone).
void notifyStudent(Connection& c, std::int64_t teacherId, std::int64_t studentId,
                   push::PushEvent event);
// After the write: the sender of this process looks at the outbox once the write is committed,
// not at its next poll. The server wakes it, after the call (Call::queuedPush).
void wakePushSender(Call& call);

} // namespace sabora::server
