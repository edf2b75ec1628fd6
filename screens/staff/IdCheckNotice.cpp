#include "screens/staff/IdCheckNotice.h"

namespace sabora {

std::string idCheckNotice(const Reply& reply) {
    if (reply.status == 0)
        return kIdCheckNoAnswer;
    // A session that ran out answers every check so; telling it as a lost connection would
    // have staff try again for ever.
    if (reply.status == 401)
        return kIdCheckSessionEnded;
    return kIdCheckRefused;
}

} // namespace sabora
