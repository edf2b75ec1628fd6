#pragma once
// The real platform a host runs the app on, owned in one place for the whole run.
#include <memory>
#include <optional>
#include <string>

#include "app/platform/Platform.h"
#include "hosts/common/CurlHttp.h"
#include "hosts/common/EventPushClient.h"
#include "hosts/common/LogSink.h"
#include "hosts/common/PictureDecoder.h"
#include "hosts/common/RecordingOpener.h"
#include "hosts/common/RememberingShaper.h"
#include "hosts/common/ScriptedFiles.h"
#include "hosts/common/StdRandom.h"
#include "hosts/common/SystemCalendar.h"
#include "hosts/common/XdgOpener.h"

namespace sabora {

class HostPlatform {
public:
    // How external addresses leave the app: recorded for the driver, or launched on the desktop.
    enum class Opening { Record, Launch };

    HostPlatform(const std::optional<std::string>& logFile, Opening opening);

    LogSink log;
    CurlHttp http;
    RememberingShaper shaper; // the window wraps shaped labels from their logical text
    SystemCalendar calendar;
    StdRandom random;
    EventPushClient push;
    PictureDecoder pictures;
    RecordingOpener recorded;
    XdgOpener launched;
    ScriptedFiles scriptedFiles; // the driver's: saves kept, picks answered by the script
    UserFiles noFiles;           // the window's: no downloads or file picker there
    Platform platform;
};

} // namespace sabora
