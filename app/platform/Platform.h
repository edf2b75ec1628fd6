#pragma once
// Everything a host supplies to the app, borrowed for the whole run.
#include "app/platform/Files.h"
#include "app/platform/Http.h"
#include "app/platform/Pictures.h"
#include "app/platform/Services.h"

namespace sabora {

struct Platform {
    Http& http;
    Calendar& calendar;
    ExternalOpener& opener;
    Random& random;
    DebugLog& log;
    PushClient& push;
    ArabicShaper& shaper;
    PictureCodec& pictures;
    UserFiles& files;
};

} // namespace sabora
